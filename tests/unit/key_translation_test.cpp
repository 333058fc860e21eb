/*
 * Checks the conversion between console input records and Far 2 key codes in both directions. Two
 * tables feed key and mouse records to InputRecordToFar2Key, and a third feeds key codes to
 * Far2KeyToInputRecord and compares each field of the record. The last test sends a large set of
 * keys through a record and back, where the two functions must undo each other. Expected codes are
 * written as plain numbers. Their upper bits hold the modifiers, for example 0x01000000 for Ctrl,
 * and the rest names the key.
 */
#include "input/key_translation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "api/far2.h"

namespace kestrix {
namespace {

// dwControlKeyState bits, short names for the tables.
constexpr DWORD RA = RIGHT_ALT_PRESSED;
constexpr DWORD LA = LEFT_ALT_PRESSED;
// Left and right modifiers give different codes: A with the left Ctrl key is 0x01000041 and with
// the right one 0x10000041.
constexpr DWORD RC = RIGHT_CTRL_PRESSED;
constexpr DWORD LC = LEFT_CTRL_PRESSED;
constexpr DWORD SH = SHIFT_PRESSED;
// Matters for the numeric pad. With NumLock on, pad 5 types a digit and gives 0x35. With Ctrl
// added it is the pad key again, 0x01010065.
constexpr DWORD NL = NUMLOCK_ON;
// Tells apart keys that share a virtual key. VK_HOME with this bit is the Home key, 0x10024, and
// without it pad 7, 0x10067. VK_RETURN with it is the pad's Enter, 0x2000B, instead of 0x0D.
constexpr DWORD EN = ENHANCED_KEY;
// The result for a record that stands for no key. It is a value of its own, and no row expects 0
// in its place.
constexpr DWORD NONE = far2::KEY_NONE;

// The character is taken as given and not worked out from the virtual key. A row therefore has to
// state what the keyboard would deliver, such as 0x01 for Ctrl+A.
INPUT_RECORD KeyRecord(WORD vk, WCHAR ch, DWORD state, BOOL down = TRUE) {
  INPUT_RECORD r = {};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.wVirtualScanCode = 0;
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

INPUT_RECORD MouseRecord(DWORD buttons, DWORD flags, DWORD state) {
  INPUT_RECORD r = {};
  r.EventType = MOUSE_EVENT;
  // A position other than zero, which must leave no trace in the key code.
  r.Event.MouseEvent.dwMousePosition.X = 12;
  r.Event.MouseEvent.dwMousePosition.Y = 7;
  // The low half holds the pressed buttons. For wheel events the high half is a signed distance:
  // 0x0078 is 120, forward or right, and 0xFF88 is -120, back or left.
  r.Event.MouseEvent.dwButtonState = buttons;
  r.Event.MouseEvent.dwControlKeyState = state;
  r.Event.MouseEvent.dwEventFlags = flags;
  return r;
}

// One key event and the code it must give. The same event is run as a press and as a release.
struct KeyCase {
  const char* what;
  // With 0 here the character alone decides: 0xE9 with Ctrl gives 0x010000E9, and without a
  // character there is no key.
  WORD vk;
  // Without Ctrl or Alt a typed character decides, so Shift+1 gives 0x21 and no Shift bit. With
  // Ctrl or Alt the key mostly counts instead: Alt+Shift+1 gives 0x06000031 although "!" was
  // typed. AltGr on a digit is different again, since superscript two gives 0x210000B2.
  WCHAR ch;
  // For a modifier key itself this says whether it went down or up. Shift with its own bit set is
  // Shift alone, 0x04000000. Released with nothing else held it is no key, and released under Ctrl
  // it gives 0x01000010.
  DWORD state;
  // When set, right Ctrl and right Alt are reported as the left ones, so 0x20010070 becomes
  // 0x02010070. Some rows pin exceptions: right Ctrl+5 stays 0x10000035 and VK_RCONTROL stays
  // 0x10000000. Right Ctrl with a period gives the left code even when this is false.
  bool fold;
  // Keys that type no character are mostly 0x10000 plus the virtual key: F5, 0x74, gives 0x10074.
  // Modifiers are added on top, so Ctrl+Alt+Shift+F24 is 0x07000000 + 0x10087 = 0x07010087.
  DWORD expected;
};

// One row per key event. The groups follow the rows of the modifier-class
// table; within a group the columns none, Shift, Ctrl, Alt, Ctrl+Shift,
// Alt+Shift, Ctrl+Alt, Ctrl+Alt+Shift appear at least once over the table.
const KeyCase kKeyCases[] = {
  // Function keys.
  {"F5", VK_F5, 0, 0, false, 0x10074},
  {"Shift+F1", VK_F1, 0, SH, false, 0x04010070},
  {"RAlt+F1", VK_F1, 0, RA, false, 0x20010070},
  {"RAlt+F1 folded", VK_F1, 0, RA, true, 0x02010070},
  {"Ctrl+Alt+Shift+F24", VK_F24, 0, LC | LA | SH, false, 0x07010087},

  // Letters.
  {"a", 'A', L'a', 0, false, 0x61},
  {"Shift+a", 'A', L'A', SH, false, 0x41},
  {"Ctrl+A", 'A', 0x01, LC, false, 0x01000041},
  {"RCtrl+A", 'A', 0x01, RC, false, 0x10000041},
  {"RCtrl+A folded", 'A', 0x01, RC, true, 0x01000041},
  {"Alt+A", 'A', L'a', LA, false, 0x02000041},
  {"Ctrl+Shift+A", 'A', 0x01, LC | SH, false, 0x05000041},
  {"Alt+Shift+A", 'A', L'A', LA | SH, false, 0x06000041},
  {"AltGr+Q types @", 'Q', L'@', LC | RA, false, 0x21000051},
  {"AltGr+Q folded", 'Q', L'@', LC | RA, true, 0x03000051},
  {"Ctrl+Alt+Shift+Z", 'Z', 0, LC | LA | SH, false, 0x0700005A},

  // Digits.
  {"5", '5', L'5', 0, false, 0x35},
  {"Shift+1 types !", '1', L'!', SH, false, 0x21},
  {"Ctrl+5", '5', 0, LC, false, 0x01000035},
  {"RCtrl+5", '5', 0, RC, false, 0x10000035},
  {"RCtrl+5 folded stays right", '5', 0, RC, true, 0x10000035},
  {"RAlt+5", '5', 0, RA, false, 0x20000035},
  {"Ctrl+Shift+1", '1', 0, LC | SH, false, 0x05000031},
  {"Alt+Shift+1", '1', L'!', LA | SH, false, 0x06000031},
  {"AltGr+2 types superscript two", '2', 0xB2, LC | RA, false, 0x210000B2},
  {"Ctrl+Alt+2 without character", '2', 0, LC | LA, false, 0x03000032},
  {"Ctrl+Alt+Shift+3 with character", '3', 0xB3, LC | LA | SH, false,
   0x070000B3},
  {"Ctrl+Alt+Shift+3 without character", '3', 0, LC | LA | SH, false,
   0x07000033},

  // Navigation / numeric-pad pairs.
  {"pad 5 NumLock", VK_NUMPAD5, L'5', NL, false, 0x35},
  {"Ctrl+pad 5 NumLock", VK_NUMPAD5, 0, NL | LC, false, 0x01010065},
  {"pad 5 NumLock off", VK_CLEAR, 0, 0, false, 0x10065},
  {"Home", VK_HOME, 0, EN, false, 0x10024},
  {"pad 7 NumLock off", VK_HOME, 0, 0, false, 0x10067},
  {"pad 7 NumLock on with Shift", VK_HOME, 0, NL | SH, false, 0x04010067},
  {"Shift+pad 8 NumLock", VK_NUMPAD8, 0, NL | SH, false, 0x04010068},
  {"pad 0 NumLock", VK_NUMPAD0, L'0', NL, false, 0x30},
  {"Ctrl+Up", VK_UP, 0, EN | LC, false, 0x01010026},
  {"PgDn", VK_NEXT, 0, EN, false, 0x10022},
  {"Ins", VK_INSERT, 0, EN, false, 0x1002D},
  {"Del", VK_DELETE, 0, EN, false, 0x1002E},
  {"pad Del NumLock off", VK_DELETE, 0, 0, false, 0x20009},
  {"pad decimal NumLock", VK_DECIMAL, L'.', NL, false, 0x1006E},
  {"Alt+pad decimal NumLock", VK_DECIMAL, 0, NL | LA, false, 0x02020009},

  // Single keys.
  {"Enter", VK_RETURN, L'\r', 0, false, 0x0D},
  {"pad Enter", VK_RETURN, L'\r', EN, false, 0x2000B},
  {"Ctrl+Enter", VK_RETURN, L'\n', LC, false, 0x0100000D},
  {"Esc", VK_ESCAPE, 0x1B, 0, false, 0x1B},
  {"BS", VK_BACK, 0x08, 0, false, 0x08},
  {"Shift+Tab", VK_TAB, L'\t', SH, false, 0x04000009},
  {"CapsLock", VK_CAPITAL, 0, 0, false, 0x10014},
  {"Alt+LWin", VK_LWIN, 0, LA, false, 0x0201005B},
  {"Apps", VK_APPS, 0, EN, false, 0x1005D},
  {"pad +", VK_ADD, L'+', NL, false, 0x1006B},
  {"Ctrl+pad -", VK_SUBTRACT, L'-', LC, false, 0x0101006D},
  {"NumLock", VK_NUMLOCK, 0, EN, false, 0x10090},
  {"ScrollLock", VK_SCROLL, 0, 0, false, 0x10091},
  {"volume up", VK_VOLUME_UP, 0, 0, false, 0x100AF},
  {"browser back", VK_BROWSER_BACK, 0, 0, false, 0x100A6},
  {"launch app 2", VK_LAUNCH_APP2, 0, 0, false, 0x100B7},
  {"VK 0x88 wheel down", 0x88, 0, 0, false, 0x20004},
  {"Shift+VK 0x89 wheel up", 0x89, 0, SH, false, 0x04020003},
  {"VK 0x8A wheel left", 0x8A, 0, 0, false, 0x2000C},
  {"VK 0x8B wheel right", 0x8B, 0, 0, false, 0x2000D},
  {"Space", VK_SPACE, L' ', 0, false, 0x20},
  {"Ctrl+Space", VK_SPACE, L' ', LC, false, 0x01000020},
  {"Ctrl+Space without character", VK_SPACE, 0, LC, false, 0x01000020},
  {"Shift+Space ideographic", VK_SPACE, 0x3000, SH, false, 0x3000},

  // Punctuation.
  {"-", VK_OEM_MINUS, L'-', 0, false, 0x2D},
  {"Shift+-", VK_OEM_MINUS, L'_', SH, false, 0x5F},
  {"Shift+= whatever the layout types", VK_OEM_PLUS, L'*', SH, false, 0x2B},
  {"Shift+; falls back to the character", VK_OEM_1, L':', SH, false, 0x3A},
  {"Ctrl+,", VK_OEM_COMMA, 0, LC, false, 0x0100002C},
  {"RCtrl+,", VK_OEM_COMMA, 0, RC, false, 0x1000002C},
  {"RCtrl+.", VK_OEM_PERIOD, 0, RC, false, 0x0100002E},
  {"Alt+/", VK_OEM_2, L'/', LA, false, 0x0200002F},
  {"Ctrl+Shift+-", VK_OEM_MINUS, 0x1F, LC | SH, false, 0x0500002D},
  {"Alt+Shift+-", VK_OEM_MINUS, L'_', LA | SH, false, 0x0600005F},
  {"Alt+Shift+=", VK_OEM_PLUS, L'+', LA | SH, false, 0x0600003D},
  {"AltGr+[", VK_OEM_4, L'{', LC | RA, false, 0x2100005B},
  {"Ctrl+Alt+Shift+OEM 102", VK_OEM_102, L'|', LC | LA | SH, false,
   0x0700005C},
  {"Ctrl+`", VK_OEM_3, 0, LC, false, 0x01000060},

  // VK_CANCEL.
  {"Break", VK_CANCEL, 0, 0, false, 0x10003},
  {"Shift+Break", VK_CANCEL, 0, SH, false, NONE},
  {"Ctrl+Break", VK_CANCEL, 0x03, LC | EN, false, 0x01010003},
  {"Alt+Break", VK_CANCEL, 0, LA, false, 0x02000003},
  {"Ctrl+Shift+Break", VK_CANCEL, 0, LC | SH, false, 0x05000003},
  {"Alt+Shift+Break with character", VK_CANCEL, 0x03, LA | SH, false,
   0x06000003},
  {"Ctrl+Alt+Break enhanced", VK_CANCEL, 0, LC | LA | EN, false, 0x03010013},
  {"Ctrl+Alt+Break", VK_CANCEL, 0, LC | LA, false, NONE},
  {"Ctrl+Alt+Shift+Break", VK_CANCEL, 0, LC | LA | SH, false, 0x07010013},

  // VK_PAUSE.
  {"Pause", VK_PAUSE, 0, 0, false, 0x10013},
  {"Shift+Pause", VK_PAUSE, 0, SH, false, 0x04010013},
  {"Ctrl+Pause", VK_PAUSE, 0, LC, false, 0x10003},
  {"Ctrl+Pause enhanced", VK_PAUSE, 0, LC | EN, false, 0x01010090},
  {"RCtrl+Pause enhanced", VK_PAUSE, 0, RC | EN, false, 0x10010090},
  {"Alt+Pause", VK_PAUSE, 0, LA, false, 0x02010013},
  {"Ctrl+Shift+Pause", VK_PAUSE, 0, LC | SH, false, 0x05000013},
  {"Alt+Shift+Pause", VK_PAUSE, 0, LA | SH, false, 0x06010013},
  {"Ctrl+Alt+Pause", VK_PAUSE, 0, LC | LA, false, 0x03000013},
  {"Ctrl+Alt+Shift+Pause with character", VK_PAUSE, L'x', LC | LA | SH,
   false, 0x07000078},

  // PrintScreen, Sleep, pad * and pad /.
  {"PrintScreen", VK_SNAPSHOT, 0, 0, false, 0x1002C},
  {"Shift+PrintScreen", VK_SNAPSHOT, 0, SH, false, 0x0401002C},
  {"Ctrl+pad *", VK_MULTIPLY, L'*', LC, false, 0x0101006A},
  {"Alt+pad /", VK_DIVIDE, L'/', LA | EN, false, 0x0201006F},
  {"Ctrl+Alt+Sleep", VK_SLEEP, 0, LC | LA, false, 0x0301005F},
  {"Alt+Shift+pad * with character", VK_MULTIPLY, L'*', LA | SH, false,
   0x0601006A},

  // VK_SHIFT.
  {"Shift released alone", VK_SHIFT, 0, 0, false, NONE},
  {"Shift alone", VK_SHIFT, 0, SH, false, 0x04000000},
  {"Shift released under Ctrl", VK_SHIFT, 0, LC, false, 0x01000010},
  {"Shift released under RAlt", VK_SHIFT, 0, RA, false, 0x20000010},
  {"Shift with Ctrl", VK_SHIFT, 0, LC | SH, false, NONE},
  {"Shift with Alt", VK_SHIFT, 0, LA | SH, false, NONE},
  {"Shift released under Ctrl+Alt", VK_SHIFT, 0, LC | LA, false, 0x03000010},
  {"Shift with Ctrl+Alt", VK_SHIFT, 0, LC | LA | SH, false, 0x07000010},

  // VK_CONTROL.
  {"Ctrl alone", VK_CONTROL, 0, LC, false, 0x01000000},
  {"RCtrl alone", VK_CONTROL, 0, RC | EN, false, 0x10000000},
  {"RCtrl alone folded", VK_CONTROL, 0, RC | EN, true, 0x01000000},
  {"Ctrl released", VK_CONTROL, 0, 0, false, NONE},
  {"Ctrl released under Shift", VK_CONTROL, 0, SH, false, NONE},
  {"Ctrl released under Alt", VK_CONTROL, 0, LA, false, 0x02000011},
  {"Ctrl with Shift", VK_CONTROL, 0, LC | SH, false, NONE},
  {"Ctrl released under Alt+Shift", VK_CONTROL, 0, LA | SH, false,
   0x06000011},
  {"Ctrl with Alt", VK_CONTROL, 0, LC | LA, false, NONE},
  {"Ctrl with Alt+Shift", VK_CONTROL, 0, LC | LA | SH, false, NONE},

  // VK_MENU.
  {"Alt alone", VK_MENU, 0, LA, false, 0x02000000},
  {"RAlt alone", VK_MENU, 0, RA | EN, false, 0x20000000},
  {"RAlt alone folded", VK_MENU, 0, RA | EN, true, 0x02000000},
  {"Alt released under Ctrl", VK_MENU, 0, LC, false, 0x01000012},
  {"Alt released under Ctrl+Shift", VK_MENU, 0, LC | SH, false, 0x05000012},
  {"Alt with Shift", VK_MENU, 0, LA | SH, false, NONE},
  {"AltGr", VK_MENU, 0, LC | RA, false, NONE},
  {"Alt with Ctrl+Shift", VK_MENU, 0, LC | LA | SH, false, NONE},

  // Right-hand modifier keys.
  {"RShift alone", VK_RSHIFT, 0, SH, false, 0x04000000},
  {"RShift released", VK_RSHIFT, 0, 0, false, NONE},
  {"RShift released under Ctrl", VK_RSHIFT, 0, LC, false, 0x010000A1},
  {"VK_RCONTROL with Ctrl", VK_RCONTROL, 0, LC, false, 0x10000000},
  {"VK_RCONTROL with RCtrl folded", VK_RCONTROL, 0, RC, true, 0x10000000},
  {"VK_RCONTROL with Ctrl+Shift", VK_RCONTROL, 0, LC | SH, false, 0x050000A3},
  {"VK_RMENU with Alt", VK_RMENU, 0, LA, false, 0x20000000},
  {"VK_RMENU with RAlt folded", VK_RMENU, 0, RA, true, 0x20000000},
  {"VK_RMENU with Alt+Shift", VK_RMENU, 0, LA | SH, false, 0x060000A5},

  // Any other virtual key (VK_OEM_8).
  {"OEM 8 without character", VK_OEM_8, 0, 0, false, NONE},
  {"OEM 8", VK_OEM_8, L'!', 0, false, 0x21},
  {"Shift+OEM 8", VK_OEM_8, 0xA7, SH, false, 0xA7},
  {"Ctrl+OEM 8", VK_OEM_8, 0x1C, LC, false, 0x010000DF},
  {"RAlt+OEM 8", VK_OEM_8, L'!', RA, false, 0x200000DF},
  {"Ctrl+Shift+OEM 8 with character", VK_OEM_8, 0xA7, LC | SH, false,
   0x050000A7},
  {"Alt+Shift+OEM 8 without character", VK_OEM_8, 0, LA | SH, false,
   0x060000DF},
  {"AltGr+OEM 8", VK_OEM_8, 0xAC, LC | RA, false, 0x210000AC},
  {"Ctrl+Alt+Shift+OEM 8", VK_OEM_8, 0, LC | LA | SH, false, 0x070000DF},

  // No virtual key: the character decides.
  {"VK 0 without character", 0, 0, LC, false, NONE},
  {"VK 0 character", 0, 0xE9, 0, false, 0xE9},
  {"VK 0 character with Shift", 0, 0xC9, SH, false, 0xC9},
  {"VK 0 character with Ctrl", 0, 0xE9, LC, false, 0x010000E9},
  {"VK 0 character with Alt+Shift", 0, 0xC9, LA | SH, false, 0x060000C9},
  {"VK 0 character with AltGr", 0, 0x20AC, LC | RA, false, 0x210020AC},

  // State bits the conversion ignores.
  {"CapsLock and ScrollLock on", 'A', L'A', CAPSLOCK_ON | SCROLLLOCK_ON,
   false, 0x41},
};

TEST(InputRecordToFar2Key, KeyEvents) {
  for (const KeyCase& c : kKeyCases) {
    // Names the row in a failure message until this pass of the loop ends.
    SCOPED_TRACE(c.what);
    INPUT_RECORD press = KeyRecord(c.vk, c.ch, c.state);
    EXPECT_EQ(c.expected, InputRecordToFar2Key(press, c.fold));
    // A release, a repeat count and a scan code do not change the key.
    INPUT_RECORD release = KeyRecord(c.vk, c.ch, c.state, FALSE);
    release.Event.KeyEvent.wRepeatCount = 3;
    release.Event.KeyEvent.wVirtualScanCode = 0x2A;
    // A release gives the same code as the press, so a caller interested in presses alone has to
    // look at bKeyDown itself.
    EXPECT_EQ(c.expected, InputRecordToFar2Key(release, c.fold));
  }
}

// One mouse event and the code it must give.
struct MouseCase {
  const char* what;
  DWORD buttons;
  // Zero means a button changed. Moves and double clicks give no key even while a button is held.
  DWORD flags;
  // Modifiers are added as they are for keys: left click is 0x2000F, and with Ctrl 0x0102000F.
  DWORD state;
  bool fold;
  DWORD expected;
};

// A click counts only if exactly one button is set and nothing else. Two buttons give no key, and
// neither does 0x00780001, where wheel bits are mixed in. With MOUSE_WHEELED the same value is a
// wheel step, and the button is ignored. The wheel looks at the high half alone, so 0x0000FFFF is
// a distance of 0 and no key.
const MouseCase kMouseCases[] = {
  {"left click", FROM_LEFT_1ST_BUTTON_PRESSED, 0, 0, false, 0x2000F},
  {"Ctrl+left click", FROM_LEFT_1ST_BUTTON_PRESSED, 0, LC, false, 0x0102000F},
  {"right click", RIGHTMOST_BUTTON_PRESSED, 0, 0, false, 0x20010},
  {"second button", FROM_LEFT_2ND_BUTTON_PRESSED, 0, 0, false, 0x20011},
  {"third button", FROM_LEFT_3RD_BUTTON_PRESSED, 0, SH, false, 0x04020012},
  {"fourth button", FROM_LEFT_4TH_BUTTON_PRESSED, 0, 0, false, 0x20013},
  {"both buttons", 0x3, 0, 0, false, NONE},
  {"button released", 0, 0, 0, false, NONE},
  {"click with stray wheel bits", 0x00780001, 0, 0, false, NONE},
  {"double click", FROM_LEFT_1ST_BUTTON_PRESSED, DOUBLE_CLICK, 0, false,
   NONE},
  {"move", 0, MOUSE_MOVED, 0, false, NONE},
  {"move with button", FROM_LEFT_1ST_BUTTON_PRESSED, MOUSE_MOVED, 0, false,
   NONE},
  {"wheel forward", 0x00780000, MOUSE_WHEELED, 0, false, 0x20003},
  {"Alt+wheel back", 0xFF880000, MOUSE_WHEELED, LA, false, 0x02020004},
  {"wheel delta 0", 0, MOUSE_WHEELED, 0, false, NONE},
  {"wheel forward with a button", 0x00780001, MOUSE_WHEELED, 0, false,
   0x20003},
  {"tilt right", 0x00780000, MOUSE_HWHEELED, 0, false, 0x2000D},
  {"tilt left", 0xFF880000, MOUSE_HWHEELED, 0, false, 0x2000C},
  {"RCtrl+tilt right", 0x00780000, MOUSE_HWHEELED, RC, false, 0x1002000D},
  {"RCtrl+tilt right folded", 0x00780000, MOUSE_HWHEELED, RC, true,
   0x0102000D},
  {"tilt delta 0", 0x0000FFFF, MOUSE_HWHEELED, 0, false, NONE},
};

TEST(InputRecordToFar2Key, MouseEvents) {
  for (const MouseCase& c : kMouseCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected,
              InputRecordToFar2Key(MouseRecord(c.buttons, c.flags, c.state),
                                   c.fold));
  }
}

TEST(InputRecordToFar2Key, EventTypes) {
  // 0x8001 reads the record as a key event.
  INPUT_RECORD alias = KeyRecord('A', 0x01, LC);
  // This is KEY_EVENT, 1, with the top bit set. The same bit on the mouse type, 0x8002, is not
  // accepted, as the list below shows.
  alias.EventType = 0x8001;
  EXPECT_EQ(0x01000041u, InputRecordToFar2Key(alias, false));

  // Other event types have no key, whatever the union holds.
  const WORD others[] = {0, FOCUS_EVENT, MENU_EVENT, WINDOW_BUFFER_SIZE_EVENT,
                         0x8002};
  for (WORD type : others) {
    SCOPED_TRACE(type);
    // The record holds a complete F1 press, so the event type is the one thing that can lead to no
    // key.
    INPUT_RECORD r = KeyRecord(VK_F1, 0, 0);
    r.EventType = type;
    EXPECT_EQ(NONE, InputRecordToFar2Key(r, false));
  }
}

// One key code with what must come out of it: the result, the control state and the fields of the
// record.
struct ReverseCase {
  const char* what;
  DWORD key;
  // Not the same as recordVk. Pad Del returns the code 0x20009 while its record holds 0x2E, and
  // right Ctrl alone returns 0xA3 while its record holds 0x11. The result is 0 when there is no
  // key, and -1 for a character the layout cannot type.
  int vk;            // result
  // Ctrl counts 1, Alt 2 and Shift 4, with no difference between left and right. A character that
  // needs Shift adds it: Ctrl+! gives 1 + 4 = 5 although the code has no Shift bit.
  DWORD pkf;         // control state
  // Wheel and button codes become mouse events. The other rows give key events, including those
  // without a usable key.
  WORD eventType;
  WORD recordVk;
  // Home and pad 7 have the same scan code, 0x47, and differ in their virtual key and the enhanced
  // bit.
  WORD scan;         // US layout
  // The character is kept even where the layout has no key for it: 0x3042 appears here although
  // the result is -1.
  WCHAR ch;
  // Keeps left and right apart, unlike pkf, and carries the enhanced bit for keys that need it.
  // Two modifiers without a key leave this at 0, while pkf still reports them as 5.
  DWORD state;
  DWORD buttons;
  DWORD flags;
};

// Bits that belong to neither a modifier nor a key are mostly dropped, so 0x40000041 and
// 0x00F00041 both act as 0x41. They still matter when nothing else is left: 0x04000000 is Shift
// alone and gives 0x10, but with a stray bit, 0x04100000, the result is 0.
const ReverseCase kReverseCases[] = {
  {"Ctrl+A", 0x01000041, 0x41, 1, KEY_EVENT, 0x41, 0x1E, L'A', LC, 0, 0},
  {"RCtrl+A", 0x10000041, 0x41, 1, KEY_EVENT, 0x41, 0x1E, L'A', RC, 0, 0},
  {"a", 0x61, 0x41, 0, KEY_EVENT, 0x41, 0x1E, L'a', 0, 0, 0},
  {"Alt+a", 0x02000061, 0x41, 2, KEY_EVENT, 0x41, 0x1E, L'a', LA, 0, 0},
  {"!", 0x21, 0x31, 4, KEY_EVENT, 0x31, 0x02, L'!', SH, 0, 0},
  {"Ctrl+!", 0x01000021, 0x31, 5, KEY_EVENT, 0x31, 0x02, L'!', LC | SH, 0, 0},
  {"RAlt+F1", 0x20010070, 0x70, 2, KEY_EVENT, 0x70, 0x3B, 0, RA, 0, 0},
  {"pad Enter", 0x2000B, 0x0D, 0, KEY_EVENT, 0x0D, 0x1C, 0, EN, 0, 0},
  {"Enter", 0x0D, 0x0D, 0, KEY_EVENT, 0x0D, 0x1C, L'\r', 0, 0, 0},
  {"Shift+Tab", 0x04000009, 0x09, 4, KEY_EVENT, 0x09, 0x0F, L'\t', SH, 0, 0},
  {"Ctrl+Space", 0x01000020, 0x20, 1, KEY_EVENT, 0x20, 0x39, L' ', LC, 0, 0},
  {"Esc", 0x1B, 0x1B, 0, KEY_EVENT, 0x1B, 0x01, 0x1B, 0, 0, 0},
  {"BS", 0x08, 0x08, 0, KEY_EVENT, 0x08, 0x0E, 0x08, 0, 0, 0},
  {"Break", 0x10003, 0x03, 0, KEY_EVENT, 0x03, 0x46, 0, 0, 0, 0},
  {"pad 5", 0x10065, 0x0C, 0, KEY_EVENT, 0x0C, 0x4C, 0, 0, 0, 0},
  {"pad 7", 0x10067, 0x67, 0, KEY_EVENT, 0x67, 0x47, 0, 0, 0, 0},
  {"Home", 0x10024, 0x24, 0, KEY_EVENT, 0x24, 0x47, 0, EN, 0, 0},
  {"Shift+Del", 0x0401002E, 0x2E, 4, KEY_EVENT, 0x2E, 0x53, 0, SH | EN, 0, 0},
  {"Ins", 0x1002D, 0x2D, 0, KEY_EVENT, 0x2D, 0x52, 0, EN, 0, 0},
  {"pad Del", 0x20009, 0x20009, 0, KEY_EVENT, 0x2E, 0x53, 0, 0, 0, 0},
  {"Shift alone", 0x04000000, 0x10, 4, KEY_EVENT, 0x10, 0x2A, 0, SH, 0, 0},
  {"Ctrl alone", 0x01000000, 0x11, 1, KEY_EVENT, 0x11, 0x1D, 0, LC, 0, 0},
  {"Alt alone", 0x02000000, 0x12, 2, KEY_EVENT, 0x12, 0x38, 0, LA, 0, 0},
  {"RCtrl alone", 0x10000000, 0xA3, 1, KEY_EVENT, 0x11, 0x1D, 0, RC, 0, 0},
  {"RAlt alone", 0x20000000, 0xA5, 2, KEY_EVENT, 0x12, 0x38, 0, RA, 0, 0},
  {"Ctrl+Shift alone", 0x05000000, 0, 5, KEY_EVENT, 0, 0, 0, 0, 0, 0},
  {"no key, no modifier", 0, 0, 0, KEY_EVENT, 0, 0, 0, 0, 0, 0},
  {"Ctrl+Shift key", 0x01000010, 0x10, 1, KEY_EVENT, 0x10, 0x2A, 0x10, LC, 0,
   0},
  {"ignored high bits", 0x40000041, 0x41, 0, KEY_EVENT, 0x41, 0x1E, L'A', 0,
   0, 0},
  {"ignored middle bits", 0x00F00041, 0x41, 0, KEY_EVENT, 0x41, 0x1E, L'A', 0,
   0, 0},
  {"ignored bit makes the modifier alone no key", 0x04100000, 0, 4, KEY_EVENT,
   0, 0, 0, 0, 0, 0},
  {"character the layout cannot type", 0x3042, -1, 0, KEY_EVENT, 0, 0, 0x3042,
   0, 0, 0},
  {"KEY_NONE", 0x30001, 0x30001, 0, KEY_EVENT, 0x01, 0, 0, 0, 0, 0},
  {"wheel up", 0x20003, 0x20003, 0, MOUSE_EVENT, 0, 0, 0, 0, 0x00780000,
   MOUSE_WHEELED},
  {"Shift+wheel down", 0x04020004, 0x20004, 4, MOUSE_EVENT, 0, 0, 0, SH,
   0xFF880000, MOUSE_WHEELED},
  {"tilt right", 0x2000D, 0x2000D, 0, MOUSE_EVENT, 0, 0, 0, 0, 0x00780000,
   MOUSE_HWHEELED},
  {"tilt left", 0x2000C, 0x2000C, 0, MOUSE_EVENT, 0, 0, 0, 0, 0xFF880000,
   MOUSE_HWHEELED},
  {"Ctrl+left click", 0x0102000F, 0x2000F, 1, MOUSE_EVENT, 0, 0, 0, LC, 0x1,
   0},
  {"right click", 0x20010, 0x20010, 0, MOUSE_EVENT, 0, 0, 0, 0, 0x2, 0},
  {"RAlt+button 4", 0x20020012, 0x20012, 2, MOUSE_EVENT, 0, 0, 0, RA, 0x8, 0},
  {"button 5", 0x20013, 0x20013, 0, MOUSE_EVENT, 0, 0, 0, 0, 0x10, 0},
};

TEST(Far2KeyToInputRecord, Records) {
  for (const ReverseCase& c : kReverseCases) {
    SCOPED_TRACE(c.what);
    INPUT_RECORD r;
    // With this fill a field that the function forgets shows up as 0xCC bytes. The function has to
    // set or clear each field compared below and may not rely on a cleared record.
    std::memset(&r, 0xCC, sizeof(r));  // whatever the caller left there
    // The control state must be written for each key, also when the result is 0 or -1.
    DWORD pkf = 0xDEAD;
    EXPECT_EQ(c.vk, Far2KeyToInputRecord(c.key, &r, &pkf));
    EXPECT_EQ(c.pkf, pkf);
    // Ends the test on a mismatch, because the event type decides which member of the union may be
    // read below.
    ASSERT_EQ(c.eventType, r.EventType);
    if (c.eventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
      // An empty event goes with the result 0 alone. For -1 the record is still a key press with a
      // repeat count of 1.
      const bool empty = c.vk == 0;
      EXPECT_EQ(empty ? FALSE : TRUE, k.bKeyDown);
      EXPECT_EQ(empty ? 0 : 1, k.wRepeatCount);
      EXPECT_EQ(c.recordVk, k.wVirtualKeyCode);
      EXPECT_EQ(c.scan, k.wVirtualScanCode);
      EXPECT_EQ(c.ch, k.uChar.UnicodeChar);
      EXPECT_EQ(c.state, k.dwControlKeyState);
    } else {
      const MOUSE_EVENT_RECORD& m = r.Event.MouseEvent;
      // The code carries no mouse position, so the fill bytes must have been replaced by 0.
      EXPECT_EQ(0, m.dwMousePosition.X);
      EXPECT_EQ(0, m.dwMousePosition.Y);
      EXPECT_EQ(c.buttons, m.dwButtonState);
      EXPECT_EQ(c.state, m.dwControlKeyState);
      EXPECT_EQ(c.flags, m.dwEventFlags);
    }
    // The same result and control state without a record.
    DWORD pkfOnly = 0xDEAD;
    // Both output pointers are optional, and leaving them out must not change the result.
    EXPECT_EQ(c.vk, Far2KeyToInputRecord(c.key, nullptr, &pkfOnly));
    EXPECT_EQ(c.pkf, pkfOnly);
    EXPECT_EQ(c.vk, Far2KeyToInputRecord(c.key, nullptr, nullptr));
  }
}

TEST(Far2KeyToInputRecord, EmptyKeyWritesOnlyTheEventType) {
  INPUT_RECORD r;
  std::memset(&r, 0xCC, sizeof(r));
  EXPECT_EQ(0, Far2KeyToInputRecord(0x05000000, &r, nullptr));
  INPUT_RECORD expected = {};
  expected.EventType = KEY_EVENT;
  // A comparison of raw bytes, which also covers the gap after EventType. The function has to
  // clear the whole record, not just the fields it knows.
  EXPECT_EQ(0, std::memcmp(&expected, &r, sizeof(r)));
}

// Far 2 key -> record -> Far 2 key gives the key back, for every key the
// record can carry unchanged.
TEST(Far2KeyRoundTrip, ThroughInputRecord) {
  // No entry joins the left and right form of the same modifier. The mixed ones, such as right
  // Ctrl with left Alt, check that each side is kept by itself.
  const DWORD anyModifiers[] = {
    0, far2::KEY_CTRL, far2::KEY_ALT, far2::KEY_SHIFT, far2::KEY_RCTRL,
    far2::KEY_RALT, far2::KEY_CTRL | far2::KEY_SHIFT,
    far2::KEY_ALT | far2::KEY_SHIFT, far2::KEY_CTRL | far2::KEY_ALT,
    far2::KEY_RCTRL | far2::KEY_RALT, far2::KEY_CTRL | far2::KEY_RALT,
    far2::KEY_RCTRL | far2::KEY_ALT | far2::KEY_SHIFT,
  };
  // Codes that survive the round trip with any of the twelve modifier sets. The ranges and the
  // single codes make 90 bases, hence 90 * 12 = 1080 keys.
  std::vector<DWORD> bases;
  for (DWORD k = 0x10070; k <= 0x10087; ++k) bases.push_back(k);  // F1..F24
  for (DWORD k = 0x10021; k <= 0x10028; ++k) bases.push_back(k);  // navigation
  // The record for pad 7 has no NumLock bit and no character, so it has to come back as the pad
  // key 0x10067 and not as the digit 0x37.
  for (DWORD k = 0x10060; k <= 0x10069; ++k) bases.push_back(k);  // pad digits
  for (DWORD k = 0x100A6; k <= 0x100B7; ++k) bases.push_back(k);  // media
  const DWORD singles[] = {
    0x1002D, 0x1002E, 0x20009, 0x2000B, 0x0D, 0x1B, 0x08, 0x09, 0x20,
    0x10014, 0x1005B, 0x1005C, 0x1005D, 0x1006B, 0x1006D, 0x10090, 0x10091,
    0x1002C, 0x1005F, 0x1006A, 0x1006F, 0x20003, 0x20004, 0x2000C, 0x2000D,
    0x2000F, 0x20010, 0x20011, 0x20012, 0x20013,
  };
  // Enter, 0x0D, and pad Enter, 0x2000B, share a virtual key and return correctly only through the
  // enhanced bit. The codes from 0x20003 on, apart from pad Enter and pad Del, travel as mouse
  // events.
  bases.insert(bases.end(), std::begin(singles), std::end(singles));

  std::vector<DWORD> keys;
  for (DWORD base : bases)
    for (DWORD mods : anyModifiers) keys.push_back(mods | base);
  // Letters and digits: Shift alone would type the character instead.
  for (DWORD base : {DWORD('A'), DWORD('Q'), DWORD('Z'), DWORD('0'),
                     DWORD('5'), DWORD('9')})
    for (DWORD mods : anyModifiers)
      if (mods != far2::KEY_SHIFT) keys.push_back(mods | base);
  // Characters typed on their own, and the keys whose modifiers matter.
  const DWORD specific[] = {
    'a', 'z', '!', '@', ';', ':', '+', '_', '=', '-', '/', '\\', '`', '~',
    0x0100003B, 0x0200002C, 0x1000002C, 0x0100005B,
    0x10013, 0x04010013, 0x02010013, 0x06010013, 0x20010013,
    0x10003, 0x01010003, 0x10010003,
    0x04000000, 0x01000000, 0x02000000, 0x10000000, 0x20000000,
  };
  // These are tried just as they stand, because other modifiers would not come back. Ctrl+Pause,
  // for instance, is read as Break, 0x10003, so 0x01010013 is not in the list.
  keys.insert(keys.end(), std::begin(specific), std::end(specific));

  for (DWORD key : keys) {
    INPUT_RECORD r = {};
    // The result is not needed here, since it can differ from the key code. What counts is the
    // record.
    Far2KeyToInputRecord(key, &r, nullptr);
    char what[16];
    // Key codes are easier to read in hexadecimal than in the decimal form GoogleTest prints. Ten
    // characters and the terminator fit the buffer.
    std::snprintf(what, sizeof(what), "0x%08lX", static_cast<unsigned long>(key));
    // Folding must be off, otherwise the right modifiers would come back as left ones and their
    // keys would not match.
    EXPECT_EQ(key, InputRecordToFar2Key(r, false)) << what;
  }
}

}  // namespace
}  // namespace kestrix
