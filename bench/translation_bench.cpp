// Cost of one key or colour conversion against a plain copy of the 20-byte
// input record, measured in the same run. Prints nanoseconds per operation
// and each conversion's ratio to the copy.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "api/far3.h"
#include "input/color_translation.h"
#include "input/key_translation.h"

namespace {

constexpr size_t kMixSize = 4096;  // power of two
constexpr double kMinSeconds = 0.25;
constexpr int kRounds = 5;  // best of

volatile DWORD g_Sink;
// Read back through a volatile pointer so the copies cannot be dropped.
INPUT_RECORD* volatile g_CopyTarget;

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

// Small deterministic generator, so every run measures the same mix.
struct Lcg {
  DWORD state = 12345;
  DWORD Next() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  }
};

INPUT_RECORD Key(WORD vk, WCHAR ch, DWORD state, BOOL down = TRUE) {
  INPUT_RECORD r = {};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.wVirtualScanCode = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

INPUT_RECORD Mouse(DWORD buttons, DWORD flags, DWORD state) {
  INPUT_RECORD r = {};
  r.EventType = MOUSE_EVENT;
  r.Event.MouseEvent.dwButtonState = buttons;
  r.Event.MouseEvent.dwEventFlags = flags;
  r.Event.MouseEvent.dwControlKeyState = state;
  return r;
}

// What a panel or dialog sees in a working session: mostly typing and
// navigation, some shortcuts, modifier presses, releases and the mouse.
std::vector<INPUT_RECORD> KeyMix() {
  const DWORD NL = NUMLOCK_ON, EN = ENHANCED_KEY, LC = LEFT_CTRL_PRESSED,
              LA = LEFT_ALT_PRESSED, RA = RIGHT_ALT_PRESSED,
              SH = SHIFT_PRESSED;
  std::vector<INPUT_RECORD> kinds;
  for (WCHAR c = L'a'; c <= L'z'; ++c) {  // typing, weighted up
    kinds.push_back(Key(WORD(c - L'a' + 'A'), c, NL));
    kinds.push_back(Key(WORD(c - L'a' + 'A'), c, NL, FALSE));
  }
  for (WCHAR c = L'A'; c <= L'F'; ++c) kinds.push_back(Key(WORD(c), c, NL | SH));
  for (WCHAR c = L'0'; c <= L'9'; ++c) kinds.push_back(Key(WORD(c), c, NL));
  const INPUT_RECORD others[] = {
    Key(VK_SPACE, L' ', NL), Key(VK_SPACE, L' ', NL), Key(VK_RETURN, L'\r', NL),
    Key(VK_BACK, 8, NL), Key(VK_TAB, L'\t', NL), Key(VK_ESCAPE, 27, NL),
    Key(VK_OEM_PERIOD, L'.', NL), Key(VK_OEM_MINUS, L'_', NL | SH),
    Key(VK_UP, 0, NL | EN), Key(VK_DOWN, 0, NL | EN), Key(VK_DOWN, 0, NL | EN),
    Key(VK_LEFT, 0, NL | EN), Key(VK_RIGHT, 0, NL | EN),
    Key(VK_PRIOR, 0, NL | EN), Key(VK_NEXT, 0, NL | EN),
    Key(VK_HOME, 0, NL | EN), Key(VK_END, 0, NL | EN),
    Key(VK_INSERT, 0, NL | EN), Key(VK_DELETE, 0, NL | EN),
    Key(VK_F3, 0, NL), Key(VK_F4, 0, NL), Key(VK_F5, 0, NL | SH),
    Key(VK_F10, 0, NL), Key('R', 0x12, NL | LC), Key('C', 0x03, NL | LC),
    Key(VK_NEXT, 0, NL | EN | LC), Key('F', L'f', NL | LA),
    Key('Q', L'@', NL | LC | RA), Key(VK_NUMPAD5, L'5', NL),
    Key(VK_SHIFT, 0, NL | SH), Key(VK_SHIFT, 0, NL, FALSE),
    Key(VK_CONTROL, 0, NL | LC), Key(VK_MENU, 0, NL | LA),
    Mouse(FROM_LEFT_1ST_BUTTON_PRESSED, 0, NL),
    Mouse(0x00780000, MOUSE_WHEELED, NL), Mouse(0xFF880000, MOUSE_WHEELED, NL),
    Mouse(0, MOUSE_MOVED, NL),
  };
  kinds.insert(kinds.end(), std::begin(others), std::end(others));
  std::vector<INPUT_RECORD> mix(kMixSize);
  Lcg rng;
  for (INPUT_RECORD& r : mix) r = kinds[rng.Next() % kinds.size()];
  return mix;
}

// Colours as editors and dialogs send them: runs of one RGB theme colour on
// a shared background, palette colours given as RGB, and 4-bit pairs.
std::vector<far3::FarColor> ColorMix() {
  const COLORREF theme[] = {0x839496, 0x2AA198, 0x268BD2, 0xB58900,
                            0xCB4B16, 0xDC322F, 0x859900, 0xEEE8D5};
  const COLORREF backgrounds[] = {0x362B00, 0x423607, 0x000000};
  const COLORREF palette[] = {0x000000, 0x800000, 0xC0C0C0, 0xFFFFFF,
                              0x00FFFF, 0x808080};
  std::vector<far3::FarColor> mix;
  Lcg rng;
  while (mix.size() < kMixSize) {
    far3::FarColor c = {};
    const DWORD kind = rng.Next() % 10;
    if (kind < 6) {
      c.Flags = 0;
      c.ForegroundColor = 0xFF000000 | theme[rng.Next() % 8];
      c.BackgroundColor = 0xFF000000 | backgrounds[rng.Next() % 3];
    } else if (kind < 8) {
      c.Flags = 0;
      c.ForegroundColor = 0xFF000000 | palette[rng.Next() % 6];
      c.BackgroundColor = 0xFF000000 | palette[rng.Next() % 6];
    } else {
      kestrix::Far2ColorToFar3(BYTE(rng.Next()), c);
    }
    const DWORD run = 1 + rng.Next() % 8;  // a token of several cells
    for (DWORD i = 0; i < run && mix.size() < kMixSize; ++i) mix.push_back(c);
  }
  return mix;
}

// Runs body(i) over the mix until kMinSeconds have passed, kRounds times;
// returns the best nanoseconds per call.
template <typename Body>
double NanosecondsPerCall(Body body) {
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    size_t calls = 0;
    const double start = Seconds();
    double elapsed = 0;
    do {
      for (size_t i = 0; i < kMixSize; ++i) body(i);
      calls += kMixSize;
      elapsed = Seconds() - start;
    } while (elapsed < kMinSeconds);
    const double ns = elapsed * 1e9 / double(calls);
    if (ns < best) best = ns;
  }
  return best;
}

void Report(const char* what, double ns, double copyNs) {
  std::printf("%-44s %8.2f ns   %6.2fx copy\n", what, ns, ns / copyNs);
}

}  // namespace

int main() {
  using namespace kestrix;
  const std::vector<INPUT_RECORD> keys = KeyMix();
  const std::vector<far3::FarColor> colors = ColorMix();
  std::vector<DWORD> far2Keys(kMixSize);
  std::vector<BYTE> far2Colors(kMixSize);
  for (size_t i = 0; i < kMixSize; ++i) {
    far2Keys[i] = InputRecordToFar2Key(keys[i], false);
    far2Colors[i] = Far3ColorToFar2(colors[i]);
  }
  std::vector<INPUT_RECORD> copies(kMixSize);
  g_CopyTarget = copies.data();

  const double copyNs = NanosecondsPerCall([&](size_t i) {
    std::memcpy(&g_CopyTarget[i], &keys[i], sizeof(INPUT_RECORD));
  });
  const double toFar2Ns = NanosecondsPerCall([&](size_t i) {
    g_Sink = InputRecordToFar2Key(keys[i], (i & 1) != 0);
  });
  const double toRecordNs = NanosecondsPerCall([&](size_t i) {
    INPUT_RECORD r;
    g_Sink = DWORD(Far2KeyToInputRecord(far2Keys[i], &r, nullptr)) +
             r.Event.KeyEvent.wVirtualScanCode;
  });
  const double toVkNs = NanosecondsPerCall([&](size_t i) {
    DWORD pkf;
    g_Sink = DWORD(Far2KeyToInputRecord(far2Keys[i], nullptr, &pkf)) + pkf;
  });
  // The layout queries the reverse conversion makes, alone: the part of its
  // cost that belongs to the system.
  std::vector<WORD> recordVks(kMixSize);
  for (size_t i = 0; i < kMixSize; ++i) {
    INPUT_RECORD r = {};
    Far2KeyToInputRecord(far2Keys[i], &r, nullptr);
    recordVks[i] = r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown
                       ? r.Event.KeyEvent.wVirtualKeyCode
                       : WORD(0xFFFF);  // mouse event or no key: no query
  }
  const double layoutNs = NanosecondsPerCall([&](size_t i) {
    if (recordVks[i] == 0xFFFF) return;
    const DWORD base = far2Keys[i] & 0x3FFFF;
    DWORD v = MapVirtualKeyW(recordVks[i], MAPVK_VK_TO_VSC);
    if (base > 0x20 && base < 0xFFFF && !(base >= L'0' && base <= L'9') &&
        !(base >= L'A' && base <= L'Z'))
      v += DWORD(VkKeyScanW(WCHAR(base)));
    g_Sink = v;
  });
  const double toFar2ColorNs = NanosecondsPerCall([&](size_t i) {
    g_Sink = Far3ColorToFar2(colors[i]);
  });
  const double toFar3ColorNs = NanosecondsPerCall([&](size_t i) {
    far3::FarColor c;
    Far2ColorToFar3(far2Colors[i], c);
    g_Sink = c.ForegroundColor ^ c.BackgroundColor;
  });

  std::printf("mix of %u key/mouse events and %u colours (%s), best of %d\n",
              unsigned(kMixSize), unsigned(kMixSize),
              "60% RGB theme runs, 20% RGB palette, 20% 4-bit", kRounds);
  std::printf("%-44s %8.2f ns\n", "INPUT_RECORD copy (20 bytes)", copyNs);
  Report("InputRecordToFar2Key", toFar2Ns, copyNs);
  Report("Far2KeyToInputRecord, with record", toRecordNs, copyNs);
  Report("  of which VkKeyScanW + MapVirtualKeyW", layoutNs, copyNs);
  Report("Far2KeyToInputRecord, virtual key only", toVkNs, copyNs);
  Report("Far3ColorToFar2 (RGB mix)", toFar2ColorNs, copyNs);
  Report("Far2ColorToFar3", toFar3ColorNs, copyNs);
  return 0;
}
