/*
 * Host editor and viewer events are recast here into the arguments that the wrapped library's Far
 * 2 exports take, while the library's own requests to open an editor or viewer go the other way,
 * to the host's function table. The editor events share one flag of the instance,
 * mb_EditorChanged: a change event sets it and the next redraw that is passed on spends it. A null
 * export or host pointer ends the call with 0.
 */
#include "editor/editor_events.h"

#include "api/far2.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"

namespace kestrix {

namespace {

typedef far2::PFN_ProcessEditorEventW Far2EventExport;
typedef far2::PFN_ProcessEditorInputW Far2InputExport;

// Far 2 knows the editor events up to EE_KILLFOCUS.
const intptr_t kLastFar2EditorEvent = far3::EE_KILLFOCUS;

}  // namespace

intptr_t WINAPI ProcessEditorEventW(WrappedPlugin* wpi, const far3::ProcessEditorEventInfo* Info) {
  wchar_t text[40];
  FormatText(text, 40, L"ProcessEditorEventW(%i)", Info ? (int)Info->Event : -1);
  TraceScope scope(text, wpi->ms_PluginFile);
  if (!Info) return 0;
  // Handled before the export is looked up, so the change is noted whether or not the library
  // takes editor events.
  if (Info->Event == far3::EE_CHANGE) {
    wpi->mb_EditorChanged = true;
    return 0;
  }
  Far2EventExport fn = reinterpret_cast<Far2EventExport>(wpi->m_Far2Exports.ProcessEditorEventW);
  if (!fn || Info->Event < 0 || Info->Event > kLastFar2EditorEvent) return 0;
  void* param = Info->Param;
  switch (Info->Event) {
    case far3::EE_CLOSE:
    case far3::EE_GOTFOCUS:
    case far3::EE_KILLFOCUS:
      // No copy is made: the pointer reaches into the host's record and is good only as long as
      // Info is.
      param = const_cast<intptr_t*>(&Info->EditorID);
      break;
    case far3::EE_REDRAW:
      // The redraw kind travels as a number in the pointer argument itself, not as an address to
      // read from.
      param = reinterpret_cast<void*>(static_cast<INT_PTR>(wpi->mb_EditorChanged ? far2::EEREDRAW_CHANGE
                                                                                  : far2::EEREDRAW_ALL));
      // Cleared before the export runs, so that a change made during the redraw counts for the
      // next one.
      wpi->mb_EditorChanged = false;
      break;
    default:
      break;
  }
  return fn(static_cast<int>(Info->Event), param);
}

intptr_t WINAPI ProcessEditorInputW(WrappedPlugin* wpi, const far3::ProcessEditorInputInfo* Info) {
  TraceScope scope(L"ProcessEditorInputW", wpi->ms_PluginFile);
  Far2InputExport fn = reinterpret_cast<Far2InputExport>(wpi->m_Far2Exports.ProcessEditorInputW);
  // A key the library itself handed to the editor is the editor's.
  if (!fn || !Info || wpi->mb_ProcessingKey) return 0;
  return fn(&Info->Rec);
}

intptr_t WINAPI ProcessViewerEventW(WrappedPlugin* wpi, const far3::ProcessViewerEventInfo* Info) {
  TraceScope scope(L"ProcessViewerEventW", wpi->ms_PluginFile);
  far2::PFN_ProcessViewerEventW fn = reinterpret_cast<far2::PFN_ProcessViewerEventW>(wpi->m_Far2Exports.ProcessViewerEventW);
  if (!fn || !Info) return 0;
  void* param = Info->Param;
  if (Info->Event == far3::VE_CLOSE || Info->Event == far3::VE_GOTFOCUS || Info->Event == far3::VE_KILLFOCUS)
    param = const_cast<intptr_t*>(&Info->ViewerID);
  return fn(static_cast<int>(Info->Event), param);
}

int WINAPI Editor(WrappedPlugin* wpi, const wchar_t* FileName, const wchar_t* Title, int X1, int Y1, int X2,
                  int Y2, DWORD Flags, int StartLine, int StartChar, UINT CodePage) {
  TraceScope scope(L"psi2.Editor", wpi->ms_PluginFile);
  if (!wpi->psi3.Editor) return 0;
  // CodePage goes through int so that it is sign-extended: 0xFFFFFFFF reaches a 64-bit host as -1,
  // not as 4294967295.
  return static_cast<int>(wpi->psi3.Editor(FileName, Title, X1, Y1, X2, Y2,
                                           static_cast<far3::EDITOR_FLAGS>(Flags & kEditorFlagsKept), StartLine,
                                           StartChar, static_cast<uintptr_t>(static_cast<int>(CodePage))));
}

int WINAPI Viewer(WrappedPlugin* wpi, const wchar_t* FileName, const wchar_t* Title, int X1, int Y1, int X2,
                  int Y2, DWORD Flags, UINT CodePage) {
  TraceScope scope(L"psi2.Viewer", wpi->ms_PluginFile);
  if (!wpi->psi3.Viewer) return 0;
  return static_cast<int>(wpi->psi3.Viewer(FileName, Title, X1, Y1, X2, Y2,
                                           static_cast<far3::VIEWER_FLAGS>(Flags & kViewerFlagsKept),
                                           static_cast<uintptr_t>(static_cast<int>(CodePage))));
}

}  // namespace kestrix
