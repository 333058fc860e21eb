/*
 * Answers the host's request for a panel description by asking the wrapped library for its Far 2
 * record and translating that field by field. Flags and sort mode are converted by value, and most
 * strings pass as the library's own pointers. Info lines and panel modes have a different layout
 * in Far 3, so they are rebuilt in heap arrays owned by the plugin instance. Each new request
 * frees and replaces those arrays, so the host must not use an earlier description's arrays after
 * asking again.
 */
#include "panels/panel_info.h"

#include <cstdint>
#include <cstring>

#include "core/guarded_read.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "panels/far2_panel_exports.h"
#include "panels/key_bar.h"

namespace kestrix {

namespace {

// Far 2 bits that mean the same in Far 3: OPIF_ADDDOTS .. OPIF_SHOWPRESERVECASE,
// OPIF_COMPAREFATTIME .. OPIF_USEATTRHIGHLIGHTING and OPIF_USECRC32.
// OPIF_FINDFOLDERS (0x200) has no Far 3 counterpart; bits above 0x10000
// mean other things in Far 3.
const DWORD kSharedPanelFlags = 0x0001FDF8u;

const DWORD kFar2UseFilter = 0x1;
const DWORD kFar2UseSortGroups = 0x2;
const DWORD kFar2UseHighlighting = 0x4;

const far3::InfoPanelLine* ConvertInfoLines(WrappedPlugin* wpi, const far2::InfoPanelLine* lines,
                                            int count) {
  // The old array goes and the count is zeroed before any check, so every early return leaves a
  // matching null array and zero count for GetOpenPanelInfoW to report.
  WrapperFree(wpi->mp_InfoLines);
  wpi->mp_InfoLines = nullptr;
  wpi->mn_InfoLines = 0;
  if (!lines || count <= 0) return nullptr;
  // The division test comes first because a huge count could wrap the byte size computed in the
  // second half.
  if ((size_t)count > SIZE_MAX / sizeof(far3::InfoPanelLine) ||
      !CanReadMemory(lines, (size_t)count * sizeof(*lines))) {
    TraceUnreadable(wpi->ms_PluginFile, L"GetOpenPluginInfoW: info lines");
    return nullptr;
  }
  far3::InfoPanelLine* out =
      static_cast<far3::InfoPanelLine*>(WrapperCalloc((size_t)count, sizeof(*out)));
  if (!out) return nullptr;
  for (int i = 0; i < count; ++i) {
    // Only the pointers are copied; the text stays in the library's memory and must outlive the
    // host's use of it.
    out[i].Text = lines[i].Text;
    out[i].Data = lines[i].Data;
    out[i].Flags = lines[i].Separator ? far3::IPLFLAGS_SEPARATOR : 0;
  }
  wpi->mp_InfoLines = out;
  wpi->mn_InfoLines = (size_t)count;
  return out;
}

const far3::PanelMode* ConvertPanelModes(WrappedPlugin* wpi, const far2::PanelMode* modes,
                                         int count) {
  WrapperFree(wpi->mp_PanelModes);
  wpi->mp_PanelModes = nullptr;
  wpi->mn_PanelModes = 0;
  if (!modes || count <= 0) return nullptr;
  // Clamping precedes the memory check, so of 12 modes only the first 10 need to be readable.
  if (count > kFar3PanelModeSlots) count = kFar3PanelModeSlots;
  if (!CanReadMemory(modes, (size_t)count * sizeof(*modes))) {
    TraceUnreadable(wpi->ms_PluginFile, L"GetOpenPluginInfoW: panel modes");
    return nullptr;
  }
  far3::PanelMode* out = static_cast<far3::PanelMode*>(WrapperCalloc((size_t)count, sizeof(*out)));
  if (!out) return nullptr;
  for (int i = 0; i < count; ++i) {
    const far2::PanelMode& m = modes[i];
    out[i].ColumnTypes = m.ColumnTypes;
    out[i].ColumnWidths = m.ColumnWidths;
    out[i].ColumnTitles = m.ColumnTitles;
    out[i].StatusColumnTypes = m.StatusColumnTypes;
    out[i].StatusColumnWidths = m.StatusColumnWidths;
    // Far 2 keeps each of these as a separate field, where any non-zero value counts as set; Far 3
    // wants one bit for each.
    out[i].Flags = (m.FullScreen ? far3::PMFLAGS_FULLSCREEN : 0) |
                   (m.DetailedStatus ? far3::PMFLAGS_DETAILEDSTATUS : 0) |
                   (m.AlignExtensions ? far3::PMFLAGS_ALIGNEXTENSIONS : 0) |
                   (m.CaseConversion ? far3::PMFLAGS_CASECONVERSION : 0);
  }
  wpi->mp_PanelModes = out;
  wpi->mn_PanelModes = (size_t)count;
  return out;
}

}  // namespace

far3::OPENPANELINFO_FLAGS Far2PanelFlagsToFar3(DWORD flags) {
  far3::OPENPANELINFO_FLAGS out = flags & kSharedPanelFlags;
  // The sense is inverted: a bit missing in Far 2 becomes a bit set in Far 3. For example, 0x205
  // has filter and highlighting on, so only OPIF_DISABLESORTGROUPS is added here; 0x200 is dropped
  // by the mask, and OPIF_SHORTCUT joins at the end.
  if (!(flags & kFar2UseFilter)) out |= far3::OPIF_DISABLEFILTER;
  if (!(flags & kFar2UseSortGroups)) out |= far3::OPIF_DISABLESORTGROUPS;
  if (!(flags & kFar2UseHighlighting)) out |= far3::OPIF_DISABLEHIGHLIGHTING;
  return out | far3::OPIF_SHORTCUT;
}

far3::OPENPANELINFO_SORTMODES Far2SortModeToFar3(int mode) {
  return (mode >= 1 && mode <= 14) ? (far3::OPENPANELINFO_SORTMODES)mode : far3::SM_DEFAULT;
}

// A mode outside the range, such as 15, reaches the Far 2 side as 0.
int Far3SortModeToFar2(int mode) { return (mode >= 1 && mode <= 14) ? mode : 0; }

void WINAPI GetOpenPanelInfoW(WrappedPlugin* wpi, far3::OpenPanelInfo* info) {
  TraceScope scope(L"GetOpenPluginInfoW", wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.GetOpenPluginInfoW || !info) return;

  far2::OpenPluginInfo opi;
  // Fields the library does not fill stay zero, which reads below as no arrays, the default sort
  // mode and all three "disable" flags set.
  memset(&opi, 0, sizeof(opi));
  opi.StructSize = sizeof(opi);
  reinterpret_cast<far2fn::GetOpenPluginInfo>(wpi->m_Far2Exports.GetOpenPluginInfoW)(info->hPanel,
                                                                                     &opi);

  info->Flags = Far2PanelFlagsToFar3(opi.Flags);
  info->HostFile = opi.HostFile;
  info->CurDir = opi.CurDir;
  info->Format = opi.Format;
  info->PanelTitle = opi.PanelTitle;
  info->InfoLines = ConvertInfoLines(wpi, opi.InfoLines, opi.InfoLinesNumber);
  // Must follow the conversion above, which sets this count; the library's own number may be
  // larger than what was converted.
  info->InfoLinesNumber = wpi->mn_InfoLines;
  info->DescrFiles = opi.DescrFiles;
  // A count without an array, or past its end, would send the host reading
  // through memory that is not there.
  info->DescrFilesNumber = 0;
  if (opi.DescrFiles && opi.DescrFilesNumber > 0) {
    if (CanReadMemory(opi.DescrFiles, (size_t)opi.DescrFilesNumber * sizeof(opi.DescrFiles[0])))
      info->DescrFilesNumber = (size_t)opi.DescrFilesNumber;
    else
      TraceUnreadable(wpi->ms_PluginFile, L"GetOpenPluginInfoW: description files");
  }
  info->PanelModesArray = ConvertPanelModes(wpi, opi.PanelModesArray, opi.PanelModesNumber);
  // Taken from the instance for the same reason: it is already limited to the ten slots, or 0 if
  // the conversion failed.
  info->PanelModesNumber = wpi->mn_PanelModes;
  info->StartPanelMode = opi.StartPanelMode;
  info->StartSortMode = Far2SortModeToFar3(opi.StartSortMode);
  info->StartSortOrder = opi.StartSortOrder;
  info->KeyBar = Far2KeyBarToFar3(wpi, opi.KeyBar);
  info->ShortcutData = opi.ShortcutData;
  info->FreeSize = 0;
}

}  // namespace kestrix
