/*
 * Console key and mouse records become Far 2 key codes here, and codes become records again. On
 * the way in the modifiers are decoded once, then a key is tried as a function key, as a fixed key
 * and last by its class and modifier column; the order matters, because the last step would answer
 * the earlier keys differently. On the way out a code is split into modifier bits and a base, the
 * base selects a virtual key, and the record is filled from both. No state is kept between calls.
 */
#include "input/key_translation.h"

#include "api/far2.h"

namespace kestrix {

namespace {

// Far 2 key code layout.
constexpr DWORD kBaseMask = 0x3FFFF;
// Bits 18 and 19 are in neither this mask nor kBaseMask, so they are dropped when a code is split.
constexpr DWORD kModifierMask = 0xFFF00000;
constexpr DWORD kExtended = far2::EXTENDED_KEY_BASE;  // + virtual key
constexpr WORD kKeyEventAlias = 0x8001;  // converted like KEY_EVENT

// The character of an OEM punctuation key, or 0.
DWORD PunctuationChar(WORD vk) {
  // These are the unshifted characters of the US layout, whatever the active layout types, so a
  // shortcut keeps its code when the layout changes.
  switch (vk) {
    case 0xBA: return L';';
    case 0xBB: return L'=';
    case 0xBC: return L',';
    case 0xBD: return L'-';
    case 0xBE: return L'.';
    case 0xBF: return L'/';
    case 0xC0: return L'`';
    case 0xDB: return L'[';
    case 0xDC: return L'\\';
    case 0xDD: return L']';
    case 0xDE: return L'\'';
    case 0xE2: return L'\\';
    default: return 0;
  }
}

// A navigation key and its numeric-pad twin: which code each gives and what
// the pad key means with NumLock on and no modifier down.
struct PadPair {
  WORD navigationVk;
  WORD padVk;
  DWORD navigationCode;
  DWORD padCode;
  DWORD numLockCode;
};

// The rows may stand in any order, but a virtual key may appear in one row only, since the index
// holds a single entry for it. The middle pad key has no separate navigation code, so its row
// repeats KEY_NUMPAD5.
constexpr PadPair kPadPairs[] = {
  {VK_PRIOR, VK_NUMPAD9, far2::KEY_PGUP, far2::KEY_NUMPAD9, L'9'},
  {VK_NEXT, VK_NUMPAD3, far2::KEY_PGDN, far2::KEY_NUMPAD3, L'3'},
  {VK_END, VK_NUMPAD1, far2::KEY_END, far2::KEY_NUMPAD1, L'1'},
  {VK_HOME, VK_NUMPAD7, far2::KEY_HOME, far2::KEY_NUMPAD7, L'7'},
  {VK_LEFT, VK_NUMPAD4, far2::KEY_LEFT, far2::KEY_NUMPAD4, L'4'},
  {VK_UP, VK_NUMPAD8, far2::KEY_UP, far2::KEY_NUMPAD8, L'8'},
  {VK_RIGHT, VK_NUMPAD6, far2::KEY_RIGHT, far2::KEY_NUMPAD6, L'6'},
  {VK_DOWN, VK_NUMPAD2, far2::KEY_DOWN, far2::KEY_NUMPAD2, L'2'},
  {VK_INSERT, VK_NUMPAD0, far2::KEY_INS, far2::KEY_NUMPAD0, L'0'},
  {VK_DELETE, VK_DECIMAL, far2::KEY_DEL, far2::KEY_NUMDEL, far2::KEY_DECIMAL},
  {VK_CLEAR, VK_NUMPAD5, far2::KEY_NUMPAD5, far2::KEY_NUMPAD5, L'5'},
};

// Virtual key -> 1 + its entry in kPadPairs, or 0: one load instead of a
// search on every key event.
struct PadPairIndex {
  unsigned char of[256];
};

constexpr PadPairIndex MakePadPairIndex() {
  PadPairIndex index{};
  for (unsigned i = 0; i < sizeof(kPadPairs) / sizeof(kPadPairs[0]); ++i) {
    // Both keys of a pair get the same number, so VK_PRIOR and VK_NUMPAD9 each hold 1; the zeros
    // left by the initialiser mean no pair.
    index.of[kPadPairs[i].navigationVk] = static_cast<unsigned char>(i + 1);
    index.of[kPadPairs[i].padVk] = static_cast<unsigned char>(i + 1);
  }
  return index;
}

constexpr PadPairIndex kPadPairIndex = MakePadPairIndex();

// Modifier state of one key event, decoded once.
struct Modifiers {
  bool ctrl, alt, shift;
  DWORD c;  // KEY_CTRL, KEY_RCTRL or 0
  DWORD a;  // KEY_ALT, KEY_RALT or 0
  DWORD m;  // c | a | KEY_SHIFT when Shift is down
};

// Folding reports a right Ctrl or Alt as the plain one in c, a and m; the three flags cover both
// sides either way. Without folding the right key wins when both are held: left and right Ctrl
// together give KEY_RCTRL alone.
Modifiers DecodeModifiers(DWORD state, bool foldRightModifiers) {
  Modifiers mod;
  mod.ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  mod.alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  mod.shift = (state & SHIFT_PRESSED) != 0;
  const bool rctrl = !foldRightModifiers && (state & RIGHT_CTRL_PRESSED);
  const bool ralt = !foldRightModifiers && (state & RIGHT_ALT_PRESSED);
  mod.c = rctrl ? DWORD(far2::KEY_RCTRL) : mod.ctrl ? DWORD(far2::KEY_CTRL) : 0;
  mod.a = ralt ? DWORD(far2::KEY_RALT) : mod.alt ? DWORD(far2::KEY_ALT) : 0;
  mod.m = mod.c | mod.a | (mod.shift ? DWORD(far2::KEY_SHIFT) : 0);
  return mod;
}

DWORD MouseEventToKey(const MOUSE_EVENT_RECORD& ev, const Modifiers& mod) {
  const DWORD buttons = ev.dwButtonState;
  // The wheel distance is the signed high word: 0x00780000 gives 120 and 0xFF880000 gives -120.
  const short delta = static_cast<short>(HIWORD(buttons));
  switch (ev.dwEventFlags) {
    case 0:
      switch (buttons) {
        case FROM_LEFT_1ST_BUTTON_PRESSED: return mod.m | far2::KEY_MSLCLICK;
        case RIGHTMOST_BUTTON_PRESSED: return mod.m | far2::KEY_MSRCLICK;
        case FROM_LEFT_2ND_BUTTON_PRESSED: return mod.m | far2::KEY_MSM1CLICK;
        case FROM_LEFT_3RD_BUTTON_PRESSED: return mod.m | far2::KEY_MSM2CLICK;
        case FROM_LEFT_4TH_BUTTON_PRESSED: return mod.m | far2::KEY_MSM3CLICK;
        default: return far2::KEY_NONE;  // no button, or several at once
      }
    case MOUSE_WHEELED:
      if (delta > 0) return mod.m | far2::KEY_MSWHEEL_UP;
      if (delta < 0) return mod.m | far2::KEY_MSWHEEL_DOWN;
      return far2::KEY_NONE;
    case MOUSE_HWHEELED:
      if (delta > 0) return mod.m | far2::KEY_MSWHEEL_RIGHT;
      if (delta < 0) return mod.m | far2::KEY_MSWHEEL_LEFT;
      return far2::KEY_NONE;
    default:  // moves and double clicks have no Far 2 key
      return far2::KEY_NONE;
  }
}

// Navigation and single-meaning keys; false when vk is none of them.
bool FixedKey(WORD vk, WCHAR ch, DWORD state, const Modifiers& mod,
              DWORD* key) {
  const bool enhanced = (state & ENHANCED_KEY) != 0;
  if (const unsigned entry = vk < 256 ? kPadPairIndex.of[vk] : 0) {
    // The console marks the separate navigation block as enhanced and the pad as not. So the
    // separate Home key gives KEY_HOME, the pad key with NumLock off arrives as a plain VK_HOME
    // and gives KEY_NUMPAD7, and with NumLock on it arrives as VK_NUMPAD7 and gives the character
    // 7.
    const PadPair& pair = kPadPairs[entry - 1];
    if (enhanced) {
      *key = mod.m | pair.navigationCode;
    } else if ((state & NUMLOCK_ON) && !mod.ctrl && !mod.alt && !mod.shift &&
               vk == pair.padVk) {
      *key = pair.numLockCode;
    } else {
      *key = mod.m | pair.padCode;
    }
    return true;
  }
  switch (vk) {
    case VK_BACK: *key = mod.m | far2::KEY_BS; return true;
    case VK_TAB: *key = mod.m | far2::KEY_TAB; return true;
    // Enter is the reverse of the pairs above: here the pad's key is the one marked enhanced.
    case VK_RETURN:
      *key = mod.m | (enhanced ? far2::KEY_NUMENTER : far2::KEY_ENTER);
      return true;
    case VK_ESCAPE: *key = mod.m | far2::KEY_ESC; return true;
    // The typed character is ignored for these, so the pad's plus and minus stay apart from the
    // same characters on the main keys.
    case VK_CAPITAL: case VK_LWIN: case VK_RWIN: case VK_APPS: case VK_ADD:
    case VK_SUBTRACT: case VK_NUMLOCK: case VK_SCROLL:
      *key = mod.m | (kExtended + vk);
      return true;
    // Unassigned virtual keys some consoles use for the wheel.
    case 0x88: *key = mod.m | far2::KEY_MSWHEEL_DOWN; return true;
    case 0x89: *key = mod.m | far2::KEY_MSWHEEL_UP; return true;
    case 0x8A: *key = mod.m | far2::KEY_MSWHEEL_LEFT; return true;
    case 0x8B: *key = mod.m | far2::KEY_MSWHEEL_RIGHT; return true;
    case VK_SPACE:
      // A layout that types something else on the space bar (ideographic
      // space) wins over the modifiers.
      *key = (ch != 0 && ch != L' ') ? DWORD(ch) : (mod.m | far2::KEY_SPACE);
      return true;
    default:
      break;
  }
  // The browser, volume, media and launch keys are one unbroken run, 0xA6 to 0xB7, just below the
  // punctuation keys, which must not be caught here.
  if (vk >= VK_BROWSER_BACK && vk <= VK_LAUNCH_APP2) {
    *key = mod.m | (kExtended + vk);
    return true;
  }
  return false;
}

// Which of Ctrl, Alt and Shift are down: the columns of the decision table.
enum Column { kNone, kShift, kCtrl, kAlt, kCtrlShift, kAltShift, kCtrlAlt,
              kCtrlAltShift };

// Left and right count alike, so AltGr, which Windows reports as left Ctrl with right Alt, lands
// in kCtrlAlt.
Column ColumnOf(const Modifiers& mod) {
  if (mod.ctrl && mod.alt) return mod.shift ? kCtrlAltShift : kCtrlAlt;
  if (mod.ctrl) return mod.shift ? kCtrlShift : kCtrl;
  if (mod.alt) return mod.shift ? kAltShift : kAlt;
  return mod.shift ? kShift : kNone;
}

// Expects a key that FixedKey has turned down. Without Ctrl or Alt the typed character mostly
// decides; with them the virtual key mostly does, so that shortcuts do not depend on the layout.
// Digits, letters and punctuation come first, then keys with rules of their own, then the rest.
DWORD KeyFromClassTable(WORD vk, WCHAR ch, DWORD state, const Modifiers& mod) {
  // Shift alone adds no bit, because the character already shows it: Shift+A gives plain 'A',
  // while Ctrl or Alt puts the whole of m in front of the character. No character gives KEY_NONE.
  const DWORD fallback = ch == 0 ? DWORD(far2::KEY_NONE)
                         : (mod.ctrl || mod.alt) ? (mod.m | ch)
                                                 : DWORD(ch);
  // "ch or X": the typed character with all modifiers when there is one.
  auto chOr = [&](DWORD other) { return ch != 0 ? (mod.m | ch) : other; };
  const Column col = ColumnOf(mod);
  // An event without a virtual key, such as a character put straight into the input, has nothing
  // but its character to go by.
  if (vk == 0) return fallback;

  if (vk >= L'0' && vk <= L'9') {
    switch (col) {
      case kNone: case kShift: return fallback;
      // Right Ctrl+digit stays right even when right modifiers are folded.
      case kCtrl:
        return ((state & RIGHT_CTRL_PRESSED) ? far2::KEY_RCTRL
                                             : far2::KEY_CTRL) | vk;
      case kAlt: return mod.a | vk;
      case kCtrlShift: case kAltShift: return mod.m | vk;
      default: return chOr(mod.m | vk);  // AltGr digits type characters
    }
  }
  if (vk >= L'A' && vk <= L'Z') {
    switch (col) {
      case kNone: case kShift: return fallback;
      // The virtual key supplies the letter because the console delivers a control character with
      // Ctrl: Ctrl+A types 1, yet the code is KEY_CTRL | 'A'.
      case kCtrl: return mod.c | vk;
      case kAlt: return mod.a | vk;
      default: return mod.m | vk;
    }
  }
  if (const DWORD p = PunctuationChar(vk)) {
    switch (col) {
      case kNone: return fallback;
      case kShift:
        // These two answer by key, so the result is the same whatever character came with the
        // event, or if none did.
        if (vk == VK_OEM_PLUS) return L'+';
        if (vk == VK_OEM_MINUS) return L'_';
        return fallback;
      case kCtrl:
        // Ctrl+period is given as the plain Ctrl for either side, even when right modifiers are
        // kept apart; the other keys of this class keep the side.
        if (vk == VK_OEM_PERIOD) return far2::KEY_CTRL | p;
        return mod.c | p;
      case kAlt: return mod.a | p;
      case kAltShift:
        return mod.m | (vk == VK_OEM_MINUS ? DWORD(L'_') : p);
      default: return mod.m | p;
    }
  }
  switch (vk) {
    // Windows sends VK_CANCEL for Ctrl+Break, so Ctrl is the usual column here, and its bit stays
    // in the code beside KEY_BREAK.
    case VK_CANCEL:
      switch (col) {
        case kNone: return far2::KEY_BREAK;
        case kShift: return fallback;
        case kCtrl: return mod.c | far2::KEY_BREAK;
        case kAlt: return mod.a | VK_CANCEL;
        case kCtrlShift: case kAltShift: return chOr(mod.m | VK_CANCEL);
        case kCtrlAlt:
          return (state & ENHANCED_KEY) ? (mod.m | far2::KEY_PAUSE)
                                        : DWORD(far2::KEY_NONE);
        default: return mod.m | far2::KEY_PAUSE;
      }
    case VK_PAUSE:
      switch (col) {
        case kNone: return far2::KEY_PAUSE;
        case kShift: return far2::KEY_SHIFT | far2::KEY_PAUSE;
        // Ctrl+NumLock also arrives as VK_PAUSE, and the enhanced flag is what tells it from the
        // Pause key.
        case kCtrl:
          return (state & ENHANCED_KEY) ? (mod.c | far2::KEY_NUMLOCK)
                                        : DWORD(far2::KEY_BREAK);
        case kAlt: return mod.a | far2::KEY_PAUSE;
        case kAltShift: return mod.m | far2::KEY_PAUSE;
        default: return chOr(mod.m | VK_PAUSE);
      }
    case VK_SNAPSHOT: case VK_SLEEP: case VK_MULTIPLY: case VK_DIVIDE:
      return mod.m | (kExtended + vk);
    // Pressing a modifier also sets its state bit, so Shift alone falls in the kShift column and
    // gives the bare KEY_SHIFT. On release the bit is gone, the column is kNone, and with no
    // character the result is KEY_NONE. VK_CONTROL and VK_MENU work the same way.
    case VK_SHIFT:
      switch (col) {
        case kNone: return fallback;
        case kShift: return far2::KEY_SHIFT;
        case kCtrl: return mod.c | VK_SHIFT;
        case kAlt: return mod.a | VK_SHIFT;
        case kCtrlShift: case kAltShift: return chOr(far2::KEY_NONE);
        default: return chOr(mod.m | VK_SHIFT);
      }
    case VK_CONTROL:
      switch (col) {
        case kNone: case kShift: return fallback;
        case kCtrl: return mod.c;
        case kAlt: return mod.a | VK_CONTROL;
        case kAltShift: return chOr(mod.m | VK_CONTROL);
        default: return chOr(far2::KEY_NONE);
      }
    case VK_MENU:
      switch (col) {
        case kNone: case kShift: return fallback;
        case kCtrl: return mod.c | VK_MENU;
        case kAlt: return mod.a;
        case kCtrlShift: return chOr(mod.m | VK_MENU);
        default: return chOr(far2::KEY_NONE);
      }
    // The right-hand modifier keys pressed alone name the right modifier,
    // whatever the caller folds.
    case VK_RSHIFT:
      if (col == kShift) return far2::KEY_SHIFT;
      break;
    case VK_RCONTROL:
      if (col == kCtrl) return far2::KEY_RCTRL;
      break;
    case VK_RMENU:
      if (col == kAlt) return far2::KEY_RALT;
      break;
    default:
      break;
  }
  // Keys without a rule above end here, as do the right-hand modifiers held with others. One of
  // Ctrl or Alt takes the virtual key number as the base; with two or three modifiers a typed
  // character goes first, so that what AltGr types is kept.
  switch (col) {
    case kNone: case kShift: return fallback;
    case kCtrl: return mod.c | vk;
    case kAlt: return mod.a | vk;
    default: return chOr(mod.m | vk);
  }
}

// bKeyDown is not looked at, so a release converts like a press and a caller that wants presses
// only has to filter.
DWORD KeyEventToKey(const KEY_EVENT_RECORD& ev, const Modifiers& mod) {
  const WORD vk = ev.wVirtualKeyCode;
  const WCHAR ch = ev.uChar.UnicodeChar;
  const DWORD state = ev.dwControlKeyState;
  // The function keys run without a gap from 0x70 to 0x87, so one sum covers them: F5 gives
  // kExtended + 0x74.
  if (vk >= VK_F1 && vk <= VK_F24) return mod.m | (kExtended + vk);
  DWORD key;
  if (FixedKey(vk, ch, state, mod, &key)) return key;
  return KeyFromClassTable(vk, ch, state, mod);
}

// Control state of a set of Far 2 modifier bits: right modifiers count as
// the plain ones.
DWORD ControlStateOf(DWORD mods) {
  // The shift by 4 lays right Ctrl and Alt over the plain bits, and the shift by 24 brings those
  // down to the PKF values: KEY_RCTRL, 0x10000000, becomes 0x01000000 and then 1, which is
  // PKF_CONTROL.
  return ((mods | ((mods >> 4) & (far2::KEY_CTRL | far2::KEY_ALT))) >> 24) &
         (far2::PKF_CONTROL | far2::PKF_ALT | far2::PKF_SHIFT);
}

// Here the sides stay apart, and a plain modifier is shown as the left key.
DWORD ConsoleStateOf(DWORD mods) {
  DWORD state = 0;
  if (mods & far2::KEY_RALT) state |= RIGHT_ALT_PRESSED;
  if (mods & far2::KEY_ALT) state |= LEFT_ALT_PRESSED;
  if (mods & far2::KEY_RCTRL) state |= RIGHT_CTRL_PRESSED;
  if (mods & far2::KEY_CTRL) state |= LEFT_CTRL_PRESSED;
  if (mods & far2::KEY_SHIFT) state |= SHIFT_PRESSED;
  return state;
}

bool IsMouseBase(DWORD base) {
  return base == far2::KEY_MSWHEEL_UP || base == far2::KEY_MSWHEEL_DOWN ||
         base == far2::KEY_MSWHEEL_LEFT || base == far2::KEY_MSWHEEL_RIGHT ||
         (base >= far2::KEY_MSLCLICK && base <= far2::KEY_MSM3CLICK);
}

bool IsEnhancedBase(DWORD base) {
  // Codes from KEY_PGUP to KEY_DOWN follow the virtual key order, so End, Home, Left, Up and Right
  // lie between them. Without the flag a record made from KEY_HOME would read back as KEY_NUMPAD7.
  return (base >= far2::KEY_PGUP && base <= far2::KEY_DOWN) ||
         base == far2::KEY_INS || base == far2::KEY_DEL ||
         base == far2::KEY_NUMENTER;
}

void FillMouseEvent(DWORD base, DWORD mods, MOUSE_EVENT_RECORD* ev) {
  constexpr DWORD kWheelForward = 0x00780000;   // +WHEEL_DELTA
  constexpr DWORD kWheelBackward = 0xFF880000;  // -WHEEL_DELTA
  // A key code holds no mouse position, so the event is placed at the origin.
  ev->dwMousePosition.X = 0;
  ev->dwMousePosition.Y = 0;
  ev->dwControlKeyState = ConsoleStateOf(mods);
  DWORD buttons = 0, flags = 0;
  switch (base) {
    case far2::KEY_MSWHEEL_UP: buttons = kWheelForward; flags = MOUSE_WHEELED; break;
    case far2::KEY_MSWHEEL_DOWN: buttons = kWheelBackward; flags = MOUSE_WHEELED; break;
    case far2::KEY_MSWHEEL_RIGHT: buttons = kWheelForward; flags = MOUSE_HWHEELED; break;
    case far2::KEY_MSWHEEL_LEFT: buttons = kWheelBackward; flags = MOUSE_HWHEELED; break;
    case far2::KEY_MSLCLICK: buttons = FROM_LEFT_1ST_BUTTON_PRESSED; break;
    case far2::KEY_MSRCLICK: buttons = RIGHTMOST_BUTTON_PRESSED; break;
    case far2::KEY_MSM1CLICK: buttons = FROM_LEFT_2ND_BUTTON_PRESSED; break;
    case far2::KEY_MSM2CLICK: buttons = FROM_LEFT_3RD_BUTTON_PRESSED; break;
    case far2::KEY_MSM3CLICK: buttons = FROM_LEFT_4TH_BUTTON_PRESSED; break;
    default: break;
  }
  ev->dwButtonState = buttons;
  ev->dwEventFlags = flags;
}

}  // namespace

DWORD InputRecordToFar2Key(const INPUT_RECORD& record,
                           bool foldRightModifiers) {
  switch (record.EventType) {
    case KEY_EVENT:
    case kKeyEventAlias: {
      const KEY_EVENT_RECORD& ev = record.Event.KeyEvent;
      return KeyEventToKey(ev,
                           DecodeModifiers(ev.dwControlKeyState, foldRightModifiers));
    }
    case MOUSE_EVENT: {
      const MOUSE_EVENT_RECORD& ev = record.Event.MouseEvent;
      return MouseEventToKey(
          ev, DecodeModifiers(ev.dwControlKeyState, foldRightModifiers));
    }
    default:
      return far2::KEY_NONE;
  }
}

// Returns the virtual key, 0 for a code that is no key, or -1 when the layout has no key for the
// character. Either output pointer may be null, and controlState is filled in all these cases. The
// returned key can differ from the recorded one: KEY_RCTRL returns VK_RCONTROL but records
// VK_CONTROL.
int Far2KeyToInputRecord(DWORD key, INPUT_RECORD* record,
                         DWORD* controlState) {
  DWORD mods = key & kModifierMask;
  const DWORD base = key & kBaseMask;
  DWORD pkf = ControlStateOf(mods);
  int vk = 0;
  bool mouse = false;

  switch (base) {
    case far2::KEY_BREAK: vk = VK_CANCEL; break;
    case far2::KEY_BS: vk = VK_BACK; break;
    case far2::KEY_TAB: vk = VK_TAB; break;
    case far2::KEY_ENTER: vk = VK_RETURN; break;
    // The same virtual key as the main Enter; the enhanced flag added at the end keeps the two
    // apart.
    case far2::KEY_NUMENTER: vk = VK_RETURN; break;
    case far2::KEY_ESC: vk = VK_ESCAPE; break;
    case far2::KEY_SPACE: vk = VK_SPACE; break;
    case far2::KEY_NUMPAD5: vk = VK_CLEAR; break;
    default:
      if ((base >= L'0' && base <= L'9') || (base >= L'A' && base <= L'Z')) {
        vk = int(base);
      } else if (base > kExtended && base < kExtended + 0xFFFF) {
        vk = int(base - kExtended);
      } else if (base == VK_SHIFT || base == VK_CONTROL || base == VK_MENU) {
        // Takes back codes such as KEY_CTRL | VK_MENU, which the class table gives for a modifier
        // pressed while another is held; the character lookup below would take the base for a
        // control character.
        vk = int(base);
      } else if (base == 0) {
        // A modifier pressed alone; any combination of them is no key.
        switch (mods) {
          case far2::KEY_SHIFT: vk = VK_SHIFT; break;
          case far2::KEY_CTRL: vk = VK_CONTROL; break;
          case far2::KEY_ALT: vk = VK_MENU; break;
          case far2::KEY_RCTRL: vk = VK_RCONTROL; break;
          case far2::KEY_RALT: vk = VK_RMENU; break;
          default: vk = 0; break;
        }
      } else if (base >= 0xFFFF) {
        // Codes beyond the extended range have no virtual key, so the code itself is returned, and
        // those of the wheel and buttons are marked for a mouse record.
        vk = int(base);
        mouse = IsMouseBase(base);
      } else {
        // The answer depends on the current keyboard layout: the low byte is the key, the high
        // byte the modifiers needed to type the character. On a US layout '!' gives 0x0131, so the
        // key is 0x31, the 1 key, and Shift is added.
        const SHORT scan = VkKeyScanW(WCHAR(base));
        if (scan == -1) {
          vk = -1;
        } else {
          vk = LOBYTE(scan);
          const BYTE shifts = HIBYTE(scan);
          if (shifts & 0x1) mods |= far2::KEY_SHIFT;
          if (shifts & 0x2) mods |= far2::KEY_CTRL;
          if (shifts & 0x4) mods |= far2::KEY_ALT;
          // The layout may have added modifiers since the first computation; the record is filled
          // from the same mods, so both outputs agree.
          if (shifts != 0) pkf = ControlStateOf(mods);
        }
      }
      break;
  }

  if (controlState) *controlState = pkf;
  if (!record) return vk;

  ZeroMemory(record, sizeof(*record));
  if (mouse) {
    record->EventType = MOUSE_EVENT;
    FillMouseEvent(base, mods, &record->Event.MouseEvent);
    return vk;
  }
  record->EventType = KEY_EVENT;
  // The record is left as a key event of zeros, with bKeyDown false.
  if (vk == 0) return vk;

  // A character that no key types is still recorded, with virtual key and scan code 0; reading
  // such a record back goes by the character alone.
  WORD recordVk = vk == -1 ? 0 : WORD(vk & 0xFFFF);
  // Console records name the plain key and show the side in the control state, here through
  // RIGHT_CTRL_PRESSED or RIGHT_ALT_PRESSED.
  if (recordVk == VK_RCONTROL) recordVk = VK_CONTROL;
  if (recordVk == VK_RMENU) recordVk = VK_MENU;
  // KEY_NUMDEL is what the numeric-pad Del gives with NumLock off: a plain,
  // not enhanced VK_DELETE (its low bits would read as Tab).
  if (base == far2::KEY_NUMDEL) recordVk = VK_DELETE;
  KEY_EVENT_RECORD& ev = record->Event.KeyEvent;
  ev.bKeyDown = TRUE;
  ev.wRepeatCount = 1;
  ev.wVirtualKeyCode = recordVk;
  ev.wVirtualScanCode =
      vk == -1 ? 0 : WORD(MapVirtualKeyW(recordVk, MAPVK_VK_TO_VSC));
  // Only a base within 16 bits is a character; an extended code such as that of F1 lies above it
  // and gets 0.
  ev.uChar.UnicodeChar = base <= 0xFFFF ? WCHAR(base) : 0;
  ev.dwControlKeyState =
      ConsoleStateOf(mods) | (IsEnhancedBase(base) ? ENHANCED_KEY : 0);
  return vk;
}

}  // namespace kestrix
