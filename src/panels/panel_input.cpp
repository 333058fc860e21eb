/*
 * Passes panel key presses and panel events from the host to the wrapped library's Far 2 exports.
 * Keys are translated on the way, while events keep their number and parameter. Both handlers
 * answer 0 when the export or the info record is absent.
 */
#include "panels/panel_input.h"

#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "input/key_translation.h"
#include "panels/far2_panel_exports.h"

namespace kestrix {

intptr_t WINAPI ProcessPanelInputW(WrappedPlugin* wpi, const far3::ProcessPanelInputInfo* info) {
  wchar_t text[80];
  if (info) {
    // For a record that is not a key event these values are merely other bytes of the union; they
    // are used only in the trace text.
    const KEY_EVENT_RECORD& key = info->Rec.Event.KeyEvent;
    FormatText(text, 80, L"ProcessPanelInputW(%ls,0x%X,0x%X)",
               info->Rec.EventType == KEY_EVENT ? L"Key" : L"???", (unsigned)key.wVirtualKeyCode,
               (unsigned)key.dwControlKeyState);
  } else {
    FormatText(text, 80, L"ProcessPanelInputW(???,0x0,0x0)");
  }
  TraceScope scope(text, wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.ProcessKeyW || !info) return 0;

  INPUT_RECORD record = info->Rec;
  DWORD key2 = InputRecordToFar2Key(record, false);
  DWORD controlState = 0;
  // The record is first reduced to a single Far 2 key code, then split into the virtual key and
  // control state ProcessKeyW takes. No input record is needed back, hence the null.
  int virtualKey = Far2KeyToInputRecord(key2, nullptr, &controlState);
  return reinterpret_cast<far2fn::ProcessKey>(wpi->m_Far2Exports.ProcessKeyW)(
      info->hPanel, virtualKey, controlState);
}

intptr_t WINAPI ProcessPanelEventW(WrappedPlugin* wpi, const far3::ProcessPanelEventInfo* info) {
  wchar_t text[48];
  FormatText(text, 48, L"ProcessEventW(%i)", info ? (int)info->Event : 0);
  TraceScope scope(text, wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.ProcessEventW || !info) return 0;
  return reinterpret_cast<far2fn::ProcessEvent>(wpi->m_Far2Exports.ProcessEventW)(
      info->hPanel, (int)info->Event, info->Param);
}

}  // namespace kestrix
