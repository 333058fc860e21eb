/*
 * Far 2 viewer commands are sent to the host by handlers that rebuild the caller's record in Far 3
 * form on the stack and copy back what the host answers. Host is the one way to the host's
 * function, so a missing pointer gives a result of 0. The file name alone outlives a call: it lies
 * in a buffer of the instance, which a later information request may overwrite or free.
 */
#include "editor/viewer_control.h"

#include <cstring>

#include "api/far2.h"
#include "api/far3.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "editor/key_bar_command.h"

namespace kestrix {

namespace {

const intptr_t kCurrentViewer = -1;
const wchar_t kUnknownName[] = L"???";

intptr_t Host(WrappedPlugin* wpi, far3::VIEWER_CONTROL_COMMANDS command, void* param2, intptr_t param1 = 0) {
  if (!wpi->psi3.ViewerControl) return 0;
  return wpi->psi3.ViewerControl(kCurrentViewer, command, param1, param2);
}

// For Far 3 records that carry their own size; StructSize is set after the clearing, which would
// wipe it.
template <typename T>
void Zero(T* record) {
  memset(record, 0, sizeof(*record));
  record->StructSize = sizeof(*record);
}

// The name buffer of the instance, grown to hold the current viewer's name;
// null when the host has none or no memory is left.
const wchar_t* FetchFileName(WrappedPlugin* wpi) {
  intptr_t size = Host(wpi, far3::VCTL_GETFILENAME, nullptr);
  if (size <= 0) return nullptr;
  // The host's size is taken to include the terminating null: 12 gives a length of 11 and a buffer
  // of 12 characters.
  size_t length = static_cast<size_t>(size) - 1;
  if (!wpi->mp_ViewerFileName || wpi->mn_ViewerFileNameSize < length) {
    WrapperFree(wpi->mp_ViewerFileName);
    // Zeroed before the allocation, so that a failure leaves a null buffer of size 0 and the next
    // call tries again.
    wpi->mn_ViewerFileNameSize = 0;
    wpi->mp_ViewerFileName = static_cast<wchar_t*>(WrapperCalloc(length + 1, sizeof(wchar_t)));
    if (!wpi->mp_ViewerFileName) return nullptr;
    wpi->mn_ViewerFileNameSize = length;
  }
  // If the second call writes nothing, the result is an empty name and not that of an earlier
  // viewer.
  wpi->mp_ViewerFileName[0] = 0;
  Host(wpi, far3::VCTL_GETFILENAME, wpi->mp_ViewerFileName, static_cast<intptr_t>(wpi->mn_ViewerFileNameSize + 1));
  wpi->mp_ViewerFileName[wpi->mn_ViewerFileNameSize] = 0;
  return wpi->mp_ViewerFileName;
}

int GetInfo(WrappedPlugin* wpi, far2::ViewerInfo* from) {
  if (!from) return 0;
  far3::ViewerInfo to;
  Zero(&to);
  to.ViewerID = from->ViewerID;
  // The result is not tested before copying: if the host refuses and leaves the cleared record
  // alone, the sizes and positions come out as 0.
  intptr_t result = Host(wpi, far3::VCTL_GETINFO, &to);
  from->ViewerID = static_cast<int>(to.ViewerID);
  const wchar_t* name = FetchFileName(wpi);
  // The buffer stays the instance's; a library that wants the name after its next VCTL_GETINFO has
  // to copy it.
  from->FileName = name ? name : kUnknownName;
  from->FileSize = to.FileSize;
  from->FilePos = to.FilePos;
  from->WindowSizeX = static_cast<int>(to.WindowSizeX);
  from->WindowSizeY = static_cast<int>(to.WindowSizeY);
  from->Options = static_cast<DWORD>(to.Options);
  from->TabSize = static_cast<int>(to.TabSize);
  from->CurMode.CodePage = static_cast<UINT>(to.CurMode.CodePage);
  from->CurMode.Wrap = (to.CurMode.Flags & far3::VMF_WRAP) ? 1 : 0;
  from->CurMode.WordWrap = (to.CurMode.Flags & far3::VMF_WORDWRAP) ? 1 : 0;
  from->CurMode.Hex = to.CurMode.ViewMode;
  from->LeftPos = to.LeftPos;
  return static_cast<int>(result);
}

int SetKeyBar(WrappedPlugin* wpi, void* Param) {
  far3::FarSetKeyBarTitles set;
  return static_cast<int>(Host(wpi, far3::VCTL_SETKEYBAR, KeyBarCommandParam(wpi, Param, &set)));
}

int SetPosition(WrappedPlugin* wpi, far2::ViewerSetPosition* from) {
  if (!from) return 0;
  far3::ViewerSetPosition to;
  Zero(&to);
  to.Flags = from->Flags;
  to.StartPos = from->StartPos;
  to.LeftPos = from->LeftPos;
  intptr_t result = Host(wpi, far3::VCTL_SETPOSITION, &to);
  // Written back so that the caller sees any position the host put in the record.
  from->StartPos = to.StartPos;
  from->LeftPos = to.LeftPos;
  return static_cast<int>(result);
}

int Select(WrappedPlugin* wpi, const far2::ViewerSelect* from) {
  // Null is passed on as a request of its own, where SetPosition and SetMode turn it down.
  if (!from) return static_cast<int>(Host(wpi, far3::VCTL_SELECT, nullptr));
  far3::ViewerSelect to;
  Zero(&to);
  to.BlockStartPos = from->BlockStartPos;
  to.BlockLen = from->BlockLen;
  return static_cast<int>(Host(wpi, far3::VCTL_SELECT, &to));
}

int SetMode(WrappedPlugin* wpi, const far2::ViewerSetMode* from) {
  if (!from) return 0;
  far3::ViewerSetMode to;
  Zero(&to);
  to.Type = static_cast<far3::VIEWER_SETMODE_TYPES>(from->Type);
  to.wszParam = from->Param.wszParam;
  to.Flags = from->Flags;
  return static_cast<int>(Host(wpi, far3::VCTL_SETMODE, &to));
}

}  // namespace

int WINAPI ViewerControl(WrappedPlugin* wpi, int Command, void* Param) {
  TraceScope scope(L"psi2.ViewerControl", wpi->ms_PluginFile);
  switch (Command) {
    case far2::VCTL_GETINFO:
      return GetInfo(wpi, static_cast<far2::ViewerInfo*>(Param));
    case far2::VCTL_QUIT:
      return static_cast<int>(Host(wpi, far3::VCTL_QUIT, Param));
    case far2::VCTL_REDRAW:
      return static_cast<int>(Host(wpi, far3::VCTL_REDRAW, Param));
    case far2::VCTL_SETKEYBAR:
      return SetKeyBar(wpi, Param);
    case far2::VCTL_SETPOSITION:
      return SetPosition(wpi, static_cast<far2::ViewerSetPosition*>(Param));
    case far2::VCTL_SELECT:
      return Select(wpi, static_cast<const far2::ViewerSelect*>(Param));
    case far2::VCTL_SETMODE:
      return SetMode(wpi, static_cast<const far2::ViewerSetMode*>(Param));
    default:
      return 0;
  }
}

}  // namespace kestrix
