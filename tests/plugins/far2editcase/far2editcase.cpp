// Sample Far 2 editor plugin: changes the case of the word under the cursor
// (or of the selection on the cursor line), the way the classic case
// conversion plugins do: ECTL_GETINFO and ECTL_GETSTRING to read,
// ECTL_SETSTRING to write back, ECTL_SETPOSITION to put the cursor back.
// Its SysID lets macros call it (CALLPLUGIN); the macro's argument picks the
// conversion.
#include <windows.h>

#include <string>

#include "api/far2.h"

namespace {

far2::PluginStartupInfo g_Psi;
far2::FarStandardFunctions g_Fsf;
bool g_Started = false;
int g_Conversions = 0;
const wchar_t* const kMenu[] = {L"Word to upper case", L"Word to lower case", L"Word to title case"};
const DWORD kSysId = 0x45435331;  // "ECS1"

bool IsWordChar(wchar_t c, const std::wstring& delimiters) {
  return c > L' ' && delimiters.find(c) == std::wstring::npos;
}

void Convert(int mode) {
  far2::EditorInfo ei;
  if (!g_Psi.EditorControl(far2::ECTL_GETINFO, &ei)) return;
  far2::EditorGetString egs;
  egs.StringNumber = -1;
  if (!g_Psi.EditorControl(far2::ECTL_GETSTRING, &egs)) return;
  std::wstring line(egs.StringText, (size_t)egs.StringLength);
  int start, end;
  if (ei.BlockType != far2::BTYPE_NONE && egs.SelStart >= 0) {
    start = egs.SelStart;
    end = egs.SelEnd < 0 || egs.SelEnd > egs.StringLength ? egs.StringLength : egs.SelEnd;
  } else {
    wchar_t delimiters[260] = L"";
    g_Psi.AdvControl(g_Psi.ModuleNumber, far2::ACTL_GETSYSWORDDIV, delimiters);
    std::wstring div = delimiters;
    start = end = ei.CurPos < egs.StringLength ? ei.CurPos : egs.StringLength;
    while (start > 0 && IsWordChar(line[(size_t)start - 1], div)) --start;
    while (end < egs.StringLength && IsWordChar(line[(size_t)end], div)) ++end;
  }
  if (start >= end) return;
  for (int i = start; i < end; ++i) {
    wchar_t& c = line[(size_t)i];
    bool upper = mode == 0 || (mode == 2 && (i == start || !IsCharAlphaW(line[(size_t)i - 1])));
    c = upper ? g_Fsf.LUpper(c) : g_Fsf.LLower(c);
  }
  far2::EditorSetString ess;
  ess.StringNumber = -1;
  ess.StringText = line.c_str();
  ess.StringEOL = egs.StringEOL;
  ess.StringLength = (int)line.size();
  g_Psi.EditorControl(far2::ECTL_SETSTRING, &ess);
  // Back where the user was.
  far2::EditorSetPosition esp;
  esp.CurLine = ei.CurLine;
  esp.CurPos = ei.CurPos;
  esp.CurTabPos = -1;
  esp.TopScreenLine = ei.TopScreenLine;
  esp.LeftPos = ei.LeftPos;
  esp.Overtype = -1;
  g_Psi.EditorControl(far2::ECTL_SETPOSITION, &esp);
  g_Psi.EditorControl(far2::ECTL_REDRAW, nullptr);
  ++g_Conversions;
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  g_Psi = *info;
  g_Fsf = *info->FSF;
  g_Psi.FSF = &g_Fsf;
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  info->StructSize = sizeof(*info);
  info->Flags = far2::PF_EDITOR | far2::PF_DISABLEPANELS;
  info->PluginMenuStrings = kMenu;
  info->PluginMenuStringsNumber = 3;
  info->SysID = kSysId;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  if (!g_Started) return INVALID_HANDLE_VALUE;
  if (openFrom == far2::OPEN_EDITOR) Convert((int)item);
  // From a macro: CALLPLUGIN(SysID, mode).
  if (openFrom == far2::OPEN_PLUGINSMENU) Convert((int)item);
  return INVALID_HANDLE_VALUE;
}

int WINAPI EditCaseConversions() { return g_Conversions; }

}  // extern "C"
