/*
 * Translates console key records to key names and back. A name is a run of modifier prefixes
 * followed by one base key. KeyRecordToName tests the modifier bits itself and gets the base from
 * BaseName, while KeyNameToRecord strips prefixes found in kModifiers and hands the rest to
 * ParseBase. Both directions share kNamedKeys, so an entry added there works both ways, but a new
 * modifier needs a change in both functions.
 */
#include "key_names.h"

#include <cwctype>

namespace simhost {
namespace {

struct NamedKey {
  const wchar_t* name;
  WORD vk;
  wchar_t ch;  // character of the plain key press, 0 for none
};

const NamedKey kNamedKeys[] = {
    {L"Enter", VK_RETURN, L'\r'}, {L"Esc", VK_ESCAPE, 27},   {L"Tab", VK_TAB, L'\t'},
    {L"BS", VK_BACK, 8},          {L"Space", VK_SPACE, L' '}, {L"Ins", VK_INSERT, 0},
    {L"Del", VK_DELETE, 0},       {L"Home", VK_HOME, 0},     {L"End", VK_END, 0},
    {L"PgUp", VK_PRIOR, 0},       {L"PgDn", VK_NEXT, 0},     {L"Up", VK_UP, 0},
    {L"Down", VK_DOWN, 0},        {L"Left", VK_LEFT, 0},     {L"Right", VK_RIGHT, 0},
};

// Modifier prefixes in the order the host writes them.
struct Modifier {
  const wchar_t* name;
  DWORD state;
};
const Modifier kModifiers[] = {
    {L"RCtrl", RIGHT_CTRL_PRESSED}, {L"Ctrl", LEFT_CTRL_PRESSED}, {L"RAlt", RIGHT_ALT_PRESSED},
    {L"Alt", LEFT_ALT_PRESSED},     {L"Shift", SHIFT_PRESSED},
};

// Letter and digit virtual-key codes equal their upper-case character codes, so 0x41 becomes "A"
// without a table. F-keys count from VK_F1: VK_F1 + 4 gives "F5".
std::wstring BaseName(WORD vk) {
  if (vk >= VK_F1 && vk <= VK_F24) return L"F" + std::to_wstring(vk - VK_F1 + 1);
  if ((vk >= L'A' && vk <= L'Z') || (vk >= L'0' && vk <= L'9'))
    return std::wstring(1, static_cast<wchar_t>(vk));
  for (const NamedKey& key : kNamedKeys)
    if (key.vk == vk) return key.name;
  return std::wstring();
}

bool ParseBase(const std::wstring& name, WORD* vk, wchar_t* ch) {
  *ch = 0;
  // A lone "F" is left to the letter branch below. "F" followed only by digits is settled here, so
  // "F25" fails at once.
  if (name.size() >= 2 && (name[0] == L'F' || name[0] == L'f')) {
    bool digits = true;
    for (size_t i = 1; i < name.size(); ++i) digits = digits && iswdigit(name[i]);
    if (digits) {
      int n = _wtoi(name.c_str() + 1);
      if (n < 1 || n > 24) return false;
      *vk = static_cast<WORD>(VK_F1 + n - 1);
      return true;
    }
  }
  if (name.size() == 1) {
    wchar_t c = static_cast<wchar_t>(towupper(name[0]));
    if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) {
      *vk = c;
      *ch = static_cast<wchar_t>(towlower(c));
      return true;
    }
  }
  for (const NamedKey& key : kNamedKeys) {
    if (_wcsicmp(key.name, name.c_str()) == 0) {
      *vk = key.vk;
      *ch = key.ch;
      return true;
    }
  }
  return false;
}

}  // namespace

std::wstring KeyRecordToName(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT) return std::wstring();
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  std::wstring base = BaseName(key.wVirtualKeyCode);
  if (base.empty()) return base;
  std::wstring name;
  DWORD state = key.dwControlKeyState;
  // With both Ctrl keys held, only the right one is named; Alt works the same way.
  if (state & RIGHT_CTRL_PRESSED)
    name += L"RCtrl";
  else if (state & LEFT_CTRL_PRESSED)
    name += L"Ctrl";
  if (state & RIGHT_ALT_PRESSED)
    name += L"RAlt";
  else if (state & LEFT_ALT_PRESSED)
    name += L"Alt";
  if (state & SHIFT_PRESSED) name += L"Shift";
  return name + base;
}

bool KeyNameToRecord(const std::wstring& name, INPUT_RECORD* record) {
  if (!record) return false;
  DWORD state = 0;
  size_t pos = 0;
  // Restarts the table after each match, so modifiers may come in any order, each at most once.
  // "CtrlAltDel" strips "Ctrl" and "Alt" and leaves "Del"; "CtrlCtrlA" leaves "CtrlA", which
  // ParseBase refuses.
  for (bool more = true; more;) {
    more = false;
    for (const Modifier& modifier : kModifiers) {
      size_t length = wcslen(modifier.name);
      // A modifier is a prefix only when a key name follows it.
      if (name.size() > pos + length && _wcsnicmp(name.c_str() + pos, modifier.name, length) == 0 &&
          !(state & modifier.state)) {
        state |= modifier.state;
        pos += length;
        more = true;
        break;
      }
    }
  }
  WORD vk = 0;
  wchar_t ch = 0;
  if (!ParseBase(name.substr(pos), &vk, &ch)) return false;
  // Ctrl or Alt suppresses the character, and Shift raises letters only: "A" carries 'a', "ShiftA"
  // 'A', "CtrlA" 0, "Shift1" still '1'.
  if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED | LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))
    ch = 0;
  else if ((state & SHIFT_PRESSED) && ch >= L'a' && ch <= L'z')
    ch = static_cast<wchar_t>(towupper(ch));
  // Reached only once the name has parsed, so a failed call leaves the caller's record untouched.
  ZeroMemory(record, sizeof(*record));
  record->EventType = KEY_EVENT;
  record->Event.KeyEvent.bKeyDown = TRUE;
  record->Event.KeyEvent.wRepeatCount = 1;
  record->Event.KeyEvent.wVirtualKeyCode = vk;
  record->Event.KeyEvent.uChar.UnicodeChar = ch;
  record->Event.KeyEvent.dwControlKeyState = state;
  return true;
}

}  // namespace simhost
