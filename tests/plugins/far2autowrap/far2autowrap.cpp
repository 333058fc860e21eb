// Sample Far 2 editor plugin: wraps the line while the user types, as the
// classic auto-wrap plugins do. ProcessEditorInputW lets the editor take the
// typed character (ECTL_PROCESSINPUT), and when the line has grown past the
// right margin it moves the last word to a new line (ECTL_SETPOSITION,
// ECTL_INSERTSTRING) and keeps the cursor after what was typed.
#include <windows.h>

#include "api/far2.h"

namespace {

far2::PluginStartupInfo g_Psi;
bool g_Started = false;
bool g_Busy = false;
int g_Wraps = 0;
int g_Inputs = 0;
const int kRightMargin = 30;

void WrapCurrentLine() {
  far2::EditorInfo ei;
  if (!g_Psi.EditorControl(far2::ECTL_GETINFO, &ei)) return;
  far2::EditorGetString egs;
  egs.StringNumber = -1;
  if (!g_Psi.EditorControl(far2::ECTL_GETSTRING, &egs) || egs.StringLength <= kRightMargin) return;
  // The last blank at or before the margin starts the word that moves.
  int blank = kRightMargin;
  while (blank > 0 && egs.StringText[blank] != L' ') --blank;
  if (blank <= 0) return;
  int moved = ei.CurPos - (blank + 1);
  far2::EditorSetPosition esp = {ei.CurLine, blank + 1, -1, -1, -1, -1};
  g_Psi.EditorControl(far2::ECTL_SETPOSITION, &esp);
  int indent = 0;
  g_Psi.EditorControl(far2::ECTL_INSERTSTRING, &indent);
  // The blank before the moved word goes.
  far2::EditorGetString prev;
  prev.StringNumber = ei.CurLine;
  if (g_Psi.EditorControl(far2::ECTL_GETSTRING, &prev) && prev.StringLength > 0 &&
      prev.StringText[prev.StringLength - 1] == L' ') {
    far2::EditorSetString ess = {ei.CurLine, prev.StringText, prev.StringEOL, prev.StringLength - 1};
    g_Psi.EditorControl(far2::ECTL_SETSTRING, &ess);
  }
  far2::EditorSetPosition back = {ei.CurLine + 1, moved > 0 ? moved : 0, -1, -1, -1, -1};
  g_Psi.EditorControl(far2::ECTL_SETPOSITION, &back);
  ++g_Wraps;
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  g_Psi = *info;
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  info->StructSize = sizeof(*info);
  info->Flags = far2::PF_DISABLEPANELS;
}

int WINAPI ProcessEditorInputW(const INPUT_RECORD* rec) {
  ++g_Inputs;
  // ECTL_PROCESSINPUT offers the key to the plugins again: not ours then.
  if (!g_Started || g_Busy || !rec || rec->EventType != KEY_EVENT || !rec->Event.KeyEvent.bKeyDown) return 0;
  const KEY_EVENT_RECORD& key = rec->Event.KeyEvent;
  if (key.uChar.UnicodeChar < L' ' ||
      (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED | LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)))
    return 0;
  g_Busy = true;
  g_Psi.EditorControl(far2::ECTL_PROCESSINPUT, const_cast<INPUT_RECORD*>(rec));
  WrapCurrentLine();
  g_Busy = false;
  return 1;
}

int WINAPI AutoWrapCount() { return g_Wraps; }
int WINAPI AutoWrapInputs() { return g_Inputs; }

}  // extern "C"
