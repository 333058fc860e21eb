// Seeded random records through the conversions and back: keys, colours and
// palette indexes, panel items, dialog items, and macro texts with
// CALLPLUGIN calls. Every case prints its seed; set KESTRIX_RANDOM_SEED to
// that number to replay a failure.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "core/cell_buffers.h"
#include "core/configuration.h"
#include "core/module_state.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "dialogs/dialog_items.h"
#include "host_services.h"
#include "input/color_translation.h"
#include "input/key_translation.h"
#include "panels/panel_items.h"
#include "services/macro_control.h"
#include "sim_host.h"
#include "support/wrapped_instance.h"

using namespace kestrix;

namespace {

// Draws pseudo-random inputs, sends them through a conversion, and checks either that the way back
// restores them or that the result keeps a fixed rule. Every fixture here builds on one seeded
// base, which restarts its generator before each test body, so a test's inputs depend only on the
// base seed and the test's name. The draws form one sequence: adding, removing or moving a draw
// changes the inputs that follow it for a known seed. The fixtures that use the wrapper heap also
// compare its live block count before and after the body, which turns a forgotten release into a
// failure.
const int kRounds = 20000;

// The base seed: KESTRIX_RANDOM_SEED when set, else a fresh one. Each case
// mixes in its own name, so one case replays alone.
unsigned BaseSeed() {
  // The static is filled once, on the first call, so the tests of one run share a seed and a
  // single printed number replays them.
  static unsigned seed = [] {
    const char* given = getenv("KESTRIX_RANDOM_SEED");
    // Base 0 lets strtoul read the prefix: "16" and "0x10" both give 16, while "010" is octal and
    // gives 8. Text without a number gives seed 0.
    if (given && *given) return (unsigned)strtoul(given, nullptr, 0);
    // The product wraps at 32 bits, which is well defined for unsigned values. The process id
    // keeps programs started on the same tick from sharing a seed.
    return (unsigned)(GetTickCount() * 2654435761u) ^ (unsigned)GetCurrentProcessId();
  }();
  return seed;
}

// Base of the random fixtures. A fixture with its own SetUp has to call this one before it draws
// anything; otherwise rng_ runs from its default seed and Replay names seed 0.
class Seeded : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_ = BaseSeed();
    const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    unsigned mixed = seed_;
    // Folds the test name into the seed, wrapping on overflow. Seed 1 and the name "AB" give
    // 1*31+65 = 96, then 96*31+66 = 3042. Renaming a test therefore changes its inputs for the
    // same seed.
    for (const char* p = name; *p; ++p) mixed = mixed * 31 + (unsigned char)*p;
    rng_.seed(mixed);
    // Prints the base seed and not the mixed one, because SetUp mixes the name in again on a
    // replay.
    printf("[ seed     ] KESTRIX_RANDOM_SEED=%u\n", seed_);
    RecordProperty("seed", std::to_string(seed_));
  }
  unsigned U32() { return (unsigned)rng_(); }
  // Gives 0 to n-1. For n = 0 it returns 0 without a division and without advancing the generator.
  unsigned Below(unsigned n) { return n ? U32() % n : 0; }
  // Below(100) gives 0 to 99, so 0 percent never holds and 100 percent always does.
  bool Chance(unsigned percent) { return Below(100) < percent; }
  // Draws one element of an array whose length the compiler deduces. Repeating a value in the
  // array makes it likelier, which the tables below use as weights.
  template <typename T, size_t N>
  T Pick(const T (&values)[N]) {
    return values[Below((unsigned)N)];
  }
  std::string Replay() const { return "replay with KESTRIX_RANDOM_SEED=" + std::to_string(seed_); }

  unsigned seed_ = 0;
  std::mt19937 rng_;
};

// --- keys --------------------------------------------------------------------

const DWORD kKeyNone = 0x30001;
// Left and right Ctrl, and left and right Alt, have bits of their own, so a test can tell which
// side a code names and that both sides are not set together.
const DWORD kRightCtrl = 0x10000000, kRightAlt = 0x20000000;
const DWORD kCtrl = 0x01000000, kAlt = 0x02000000, kShift = 0x04000000;

// Supplies input records that are often plausible and sometimes nonsense, so the key tests reach
// both the conversion's tables and its fallbacks.
class RandomKeys : public Seeded {
 protected:
  INPUT_RECORD RandomRecord() {
    INPUT_RECORD r;
    // Event is a union and each branch fills only one member; zeroing first keeps the remaining
    // bytes the same on a replay.
    memset(&r, 0, sizeof(r));
    // Four of the eleven entries are key events and two are mouse events. The rest include 0x8001,
    // which the tests treat like a key event, and 0x7777, which must give no key.
    const WORD types[] = {KEY_EVENT, KEY_EVENT, KEY_EVENT, KEY_EVENT, MOUSE_EVENT, MOUSE_EVENT,
                          0x8001, FOCUS_EVENT, MENU_EVENT, WINDOW_BUFFER_SIZE_EVENT, 0x7777};
    r.EventType = Pick(types);
    const DWORD stateBits[] = {RIGHT_ALT_PRESSED, LEFT_ALT_PRESSED, RIGHT_CTRL_PRESSED,
                               LEFT_CTRL_PRESSED, SHIFT_PRESSED, NUMLOCK_ON,
                               ENHANCED_KEY, CAPSLOCK_ON, SCROLLLOCK_ON};
    DWORD state = 0;
    // Each state bit is set on its own with a chance of 20 percent, so combinations appear,
    // opposite sides included; about 13 percent of the records carry no bit (0.8 to the ninth
    // power).
    for (DWORD bit : stateBits)
      if (Chance(20)) state |= bit;
    if (r.EventType == MOUSE_EVENT) {
      // For wheel events the high word is a signed distance: 0x00780000 is +120, 0xFF880000 is
      // -120 and 0x00010000 is just 1. Buttons and flags are drawn separately, so a wheel flag can
      // also meet a distance of 0.
      const DWORD buttons[] = {0, 1, 2, 4, 8, 0x10, 3, 0x00780000, 0xFF880000, 0x00010000};
      const DWORD flags[] = {0, 0, MOUSE_MOVED, DOUBLE_CLICK, MOUSE_WHEELED, MOUSE_HWHEELED};
      r.Event.MouseEvent.dwButtonState = Chance(90) ? Pick(buttons) : U32();
      r.Event.MouseEvent.dwEventFlags = Pick(flags);
      r.Event.MouseEvent.dwControlKeyState = state;
      r.Event.MouseEvent.dwMousePosition.X = (SHORT)Below(200);
      r.Event.MouseEvent.dwMousePosition.Y = (SHORT)Below(60);
      // Leaves before the key fields are written; they share the union's memory and would
      // overwrite the mouse data.
      return r;
    }
    const WORD interesting[] = {0x03, 0x08, 0x09, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14,
                                0x1B, 0x20, 0x21, 0x24, 0x28, 0x2C, 0x2D, 0x2E, '0', '5',
                                '9', 'A', 'Q', 'Z', 0x5B, 0x5D, 0x5F, 0x60, 0x65, 0x69,
                                0x6A, 0x6B, 0x6D, 0x6E, 0x6F, 0x70, 0x87, 0x88, 0x8B, 0x90,
                                0x91, 0xA1, 0xA3, 0xA5, 0xA6, 0xB7, 0xBA, 0xBB, 0xBD, 0xBE,
                                0xC0, 0xDE, 0xE2, 0};
    // The list concentrates on chosen codes; the other fifth of the draws takes any code from 0 to
    // 255.
    WORD vk = Chance(80) ? Pick(interesting) : (WORD)Below(256);
    wchar_t ch = 0;
    // The character is chosen apart from the key: none, one derived from the key code (65 may
    // become 65+32 = 97, 'a'), 0x20 to 0x7E, 1 to 0x1F, or 1 to 0xFFFE. Key and character may
    // therefore contradict each other, and lone surrogates occur.
    switch (Below(5)) {
      case 0: break;
      case 1: ch = (vk >= 'A' && vk <= 'Z') ? (wchar_t)(vk + (Chance(50) ? 32 : 0)) : (wchar_t)vk; break;
      case 2: ch = (wchar_t)(0x20 + Below(0x5F)); break;
      case 3: ch = (wchar_t)(1 + Below(0x1F)); break;
      default: ch = (wchar_t)(1 + Below(0xFFFE)); break;
    }
    r.Event.KeyEvent.bKeyDown = Chance(70);
    r.Event.KeyEvent.wRepeatCount = (WORD)Below(3);
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.wVirtualScanCode = (WORD)Below(128);
    r.Event.KeyEvent.uChar.UnicodeChar = ch;
    r.Event.KeyEvent.dwControlKeyState = state;
    return r;
  }
};

// Checks each code's shape first, then changes fields that must not matter and converts again. The
// mouse and non-key branches leave the round early, because the later checks read the union as a
// key event.
TEST_F(RandomKeys, RecordsGiveWellFormedCodesAndReleasesConvertLikePresses) {
  for (int i = 0; i < kRounds; ++i) {
    INPUT_RECORD r = RandomRecord();
    const bool fold = Chance(50);
    DWORD key = InputRecordToFar2Key(r, fold);
    SCOPED_TRACE("round " + std::to_string(i) + ", key " + std::to_string(key) + "; " + Replay());
    // Never produced: the high bits, bits 18..23, both Ctrl or both Alt bits.
    EXPECT_EQ(0u, key & 0xC0FC0000u);
    EXPECT_NE(kCtrl | kRightCtrl, key & (kCtrl | kRightCtrl));
    EXPECT_NE(kAlt | kRightAlt, key & (kAlt | kRightAlt));
    // These records still had key fields written into the union, so the check also shows that the
    // event type is looked at before the data.
    if (r.EventType != KEY_EVENT && r.EventType != 0x8001 && r.EventType != MOUSE_EVENT) {
      EXPECT_EQ(kKeyNone, key);
      continue;
    }
    if (r.EventType == MOUSE_EVENT) {
      // The low 18 bits hold the code without its modifiers. kKeyNone gives 0x30001 here, outside
      // the mouse range, and so needs its own alternative below.
      DWORD base = key & 0x3FFFF;
      EXPECT_TRUE(key == kKeyNone || (base >= 0x20003 && base <= 0x20013)) << std::hex << key;
      INPUT_RECORD moved = r;
      moved.Event.MouseEvent.dwMousePosition.X = (SHORT)(moved.Event.MouseEvent.dwMousePosition.X + 7);
      EXPECT_EQ(key, InputRecordToFar2Key(moved, fold)) << "the position does not count";
      continue;
    }
    // What the conversion does not look at changes nothing.
    INPUT_RECORD other = r;
    // Each changed field really differs: the press is inverted, the count grows by 5, and the XOR
    // flips bits of the scan code. Pressing and releasing a key must therefore give one and the
    // same code.
    other.Event.KeyEvent.bKeyDown = !r.Event.KeyEvent.bKeyDown;
    other.Event.KeyEvent.wRepeatCount = (WORD)(r.Event.KeyEvent.wRepeatCount + 5);
    other.Event.KeyEvent.wVirtualScanCode = (WORD)(r.Event.KeyEvent.wVirtualScanCode ^ 0x55);
    other.Event.KeyEvent.dwControlKeyState ^= CAPSLOCK_ON | SCROLLLOCK_ON;
    EXPECT_EQ(key, InputRecordToFar2Key(other, fold));
    // Folded, the right-hand bits remain only for the keys that keep them:
    // right Ctrl with a digit, and the right Ctrl and Alt keys themselves.
    if (fold && (key & (kRightCtrl | kRightAlt))) {
      WORD vk = r.Event.KeyEvent.wVirtualKeyCode;
      EXPECT_TRUE((vk >= '0' && vk <= '9') || vk == VK_RCONTROL || vk == VK_RMENU) << std::hex << key;
    }
  }
}

// A code the host's records produce, turned back into a record and
// converted again, is the same code: whatever a Far 2 plugin got as a key it
// can send back (posted keys, dialog keys, editor input) unchanged. Characters
// carried with Ctrl or Alt, and control characters, are left out: the layout
// decides how they are typed, so their record may carry other modifiers.
TEST_F(RandomKeys, CodesFromRecordsSurviveTheWayBack) {
  // Counts the rounds that pass the filters below, since a test that skipped everything would
  // otherwise succeed.
  int checked = 0;
  for (int i = 0; i < kRounds; ++i) {
    INPUT_RECORD r = RandomRecord();
    DWORD key = InputRecordToFar2Key(r, false);
    // Splits the code into the low 18 bits and the modifiers. 0x01000041 gives base 0x41 with the
    // Ctrl bit, a character with a modifier, and is skipped; plain 0x41 goes on.
    DWORD base = key & 0x3FFFF, mods = key & 0xFFF00000u;
    if (base < 0x10000 && (mods || base < 0x20)) continue;
    // Three codes the tables make one-way: numeric-pad Del has no key of its
    // own to go back to, KEY_DECIMAL goes back without NumLock (and so reads
    // as numeric-pad Del), and Pause with Ctrl and Alt is reported from
    // VK_CANCEL but read from VK_PAUSE as the bare character code.
    if (base == 0x20009 || base == 0x1006E) continue;
    if (base == 0x10013 && (mods & (kCtrl | kRightCtrl)) && (mods & (kAlt | kRightAlt))) continue;
    if (base < 0x10000 && VkKeyScanW((wchar_t)base) != (SHORT)-1 && (VkKeyScanW((wchar_t)base) & 0x0600))
      continue;  // typed with Ctrl or Alt on this layout
    INPUT_RECORD back;
    memset(&back, 0, sizeof(back));
    // 7 is the highest state allowed, so the starting value 0xFFFF fails the check below if the
    // conversion leaves the output unwritten.
    DWORD control = 0xFFFF;
    Far2KeyToInputRecord(key, &back, &control);
    SCOPED_TRACE("round " + std::to_string(i) + "; " + Replay());
    EXPECT_LE(control, 7u);
    EXPECT_TRUE(back.EventType == KEY_EVENT || back.EventType == MOUSE_EVENT);
    // Converted without folding, as on the first pass; folding could drop the right-hand bits and
    // make equal keys look different.
    EXPECT_EQ(key, InputRecordToFar2Key(back, false))
        << std::hex << "key " << key << " vk " << r.Event.KeyEvent.wVirtualKeyCode << " ch "
        << (unsigned)r.Event.KeyEvent.uChar.UnicodeChar << " state " << r.Event.KeyEvent.dwControlKeyState;
    ++checked;
  }
  // More than 5000 of the 20000 rounds must have been compared. A new exclusion above that removes
  // too many codes shows up here.
  EXPECT_GT(checked, kRounds / 4);
}

// Any 32-bit value a plugin passes as a key converts without fault; the
// control state has three bits and a record is a key or a mouse event.
TEST_F(RandomKeys, AnyCodeGivesAControlStateAndARecord) {
  for (int i = 0; i < kRounds; ++i) {
    // Half the values are any 32 bits. The other half keeps a random top byte over a code below
    // 0x40000, so bits 18 to 23 are clear and the known code ranges are hit far more often.
    DWORD key = Chance(50) ? U32() : ((U32() & 0xFF000000u) | Below(0x40000));
    INPUT_RECORD r;
    memset(&r, 0, sizeof(r));
    DWORD control = 0xFFFF;
    int vk = Far2KeyToInputRecord(key, &r, &control);
    SCOPED_TRACE("key " + std::to_string(key) + "; " + Replay());
    EXPECT_LE(control, 7u);
    EXPECT_TRUE(r.EventType == KEY_EVENT || r.EventType == MOUSE_EVENT);
    // The second call has no record to fill, and the key it returns and the control state must not
    // depend on that.
    DWORD control2 = 0xFFFF;
    EXPECT_EQ(vk, Far2KeyToInputRecord(key, nullptr, &control2)) << "the same without a record";
    EXPECT_EQ(control, control2);
  }
}

// --- colours -----------------------------------------------------------------

class RandomColours : public Seeded {};

// Takes a colour byte to Far 3 and back, with the top byte of both colours replaced in between.
// That byte must be opaque when written and ignored when read.
TEST_F(RandomColours, EveryColourByteComesBackWhateverTheAlphaBytes) {
  for (int i = 0; i < kRounds; ++i) {
    BYTE byte = (BYTE)Below(256);
    far3::FarColor c;
    // The fill is not zero, so a field that the conversion forgets to set does not pass by luck.
    memset(&c, 0xCC, sizeof(c));
    Far2ColorToFar3(byte, c);
    EXPECT_EQ(far3::FCF_FG_4BIT | far3::FCF_BG_4BIT, c.Flags);
    EXPECT_EQ(0xFF000000u, c.ForegroundColor & 0xFF000000u);
    EXPECT_EQ(0xFF000000u, c.BackgroundColor & 0xFF000000u);
    c.ForegroundColor = (c.ForegroundColor & 0x00FFFFFF) | (U32() & 0xFF000000u);
    c.BackgroundColor = (c.BackgroundColor & 0x00FFFFFF) | (U32() & 0xFF000000u);
    // An ASSERT, so a broken mapping stops at its first byte and does not repeat the failure for
    // thousands of rounds.
    ASSERT_EQ(byte, Far3ColorToFar2(c)) << Replay();
  }
}

// Mixes 4-bit and RGB parts freely and checks the byte they reduce to, that it is stable, and that
// an unrelated conversion in between does not alter it.
TEST_F(RandomColours, RgbColoursReduceToAReadableByteAndAreStable) {
  for (int i = 0; i < kRounds; ++i) {
    far3::FarColor c = {};
    c.Flags = Below(4) & far3::FCF_4BITMASK;
    // A part flagged as 4-bit gets an index from 0 to 15 under a random top byte; an RGB part gets
    // any 32 bits.
    c.ForegroundColor = (c.Flags & far3::FCF_FG_4BIT) ? (U32() & 0xFF000000u) | Below(16) : U32();
    c.BackgroundColor = (c.Flags & far3::FCF_BG_4BIT) ? (U32() & 0xFF000000u) | Below(16) : U32();
    SCOPED_TRACE("round " + std::to_string(i) + "; " + Replay());
    BYTE byte = Far3ColorToFar2(c);
    // A 4-bit foreground stays, brightened only when an RGB background
    // reduced onto it.
    const unsigned fg = c.ForegroundColor & 0x0F;
    // With both parts given as indexes nothing may be adjusted, even if they are equal and the
    // text is invisible. An RGB background is different: foreground 7 may then come back as 7 or
    // as 7|8 = 15.
    if ((c.Flags & far3::FCF_4BITMASK) == far3::FCF_4BITMASK) EXPECT_EQ(fg, byte & 0x0Fu);
    if ((c.Flags & far3::FCF_4BITMASK) == far3::FCF_FG_4BIT)
      EXPECT_TRUE((byte & 0x0Fu) == fg || (byte & 0x0Fu) == (fg | 8)) << (int)byte;
    if (c.Flags & far3::FCF_BG_4BIT) EXPECT_EQ(c.BackgroundColor & 0x0F, (unsigned)byte >> 4);
    if (!(c.Flags & far3::FCF_BG_4BIT)) EXPECT_NE(byte & 0x0F, byte >> 4) << "text stays visible";
    // The reduced byte is a fixed point: through Far 3 and back it stays.
    far3::FarColor again;
    // The byte goes through the 4-bit form, so a second reduction has nothing left to approximate
    // and must return the same value.
    Far2ColorToFar3(byte, again);
    EXPECT_EQ(byte, Far3ColorToFar2(again));
    // The caches only remember; the answer does not depend on the last call.
    far3::FarColor noise = {};
    noise.ForegroundColor = U32();
    noise.BackgroundColor = U32();
    // The result is dropped on purpose; the call is there to replace whatever the conversion
    // remembers of c before c is converted again.
    Far3ColorToFar2(noise);
    EXPECT_EQ(byte, Far3ColorToFar2(c));
  }
}

// The 146 valid Far 2 indexes, 0 to 146 without 71, must land in 0 to 145 and come back unchanged.
// That makes the mapping one-to-one, so giving two indexes the same Far 3 entry breaks this test.
TEST_F(RandomColours, PaletteIndexesComeBackAndOutsidersGetTheNoEntryIndex) {
  for (int i = 0; i < kRounds; ++i) {
    int index = Chance(70) ? (int)Below(147) : (int)U32();
    SCOPED_TRACE("index " + std::to_string(index) + "; " + Replay());
    int far3Index = Far2ColorIndexToFar3(index);
    // Index 71 lies inside the range but has no Far 3 entry, and so answers 146 like a negative or
    // too large index.
    if (index < 0 || index > 146 || index == 71) {
      EXPECT_EQ(146, far3Index);
      continue;
    }
    EXPECT_LE(0, far3Index);
    EXPECT_GE(145, far3Index);
    EXPECT_EQ(index, Far3ColorIndexToFar2(far3Index));
  }
  // The opposite direction has its own answer for outsiders: 147, one past the last Far 2 index.
  // Valid values are skipped because the loop above covers them.
  for (int i = 0; i < 1000; ++i) {
    int index = (int)U32();
    if (index >= 0 && index <= 145) continue;
    EXPECT_EQ(147, Far3ColorIndexToFar2(index)) << index << "; " << Replay();
  }
}

// --- panel items -------------------------------------------------------------

class RandomPanelItems : public Seeded {
 protected:
  // The baseline is read after the heap exists. If creating it fails, the fatal assertion keeps
  // the test body from running.
  void SetUp() override {
    Seeded::SetUp();
    ASSERT_TRUE(CreateWrapperHeap());
    live_ = WrapperHeapLiveBlocks();
  }
  void TearDown() override { EXPECT_EQ(live_, WrapperHeapLiveBlocks()); }
  FILETIME Time() { return FILETIME{U32(), U32()}; }
  // Returns pointers to string literals, which stay valid for the whole run. The tests can
  // therefore compare addresses and tell a passed-on pointer from a copy.
  const wchar_t* Text() {
    static const wchar_t* const texts[] = {nullptr, L"", L"a.txt", L"\x0436\x0443\x043A.dat", L"LONG~1"};
    return Pick(texts);
  }
  far2::PluginPanelItem RandomFar2Item() {
    static const wchar_t* const columns[] = {L"c0", L"c1", L"c2", L"c3"};
    far2::PluginPanelItem it;
    memset(&it, 0, sizeof(it));
    it.FindData.dwFileAttributes = U32();
    it.FindData.ftCreationTime = Time();
    it.FindData.ftLastAccessTime = Time();
    it.FindData.ftLastWriteTime = Time();
    it.FindData.nFileSize = ((unsigned long long)U32() << 32) | U32();
    it.FindData.nPackSize = ((unsigned long long)U32() << 32) | U32();
    it.FindData.lpwszFileName = Text();
    it.FindData.lpwszAlternateFileName = Text();
    // A user-data block must be real memory: random addresses stay plain
    // values (the block copies have tests of their own).
    it.Flags = U32() & ~(DWORD)far2::PPIF_USERDATA;
    it.NumberOfLinks = U32();
    it.Description = Text();
    it.Owner = Text();
    // The array and the count are drawn apart, so a null array can come with a positive count and
    // a real one with a negative count. No count exceeds the four entries of columns.
    it.CustomColumnData = Chance(70) ? columns : nullptr;
    const int counts[] = {0, 1, 4, -1, -100, INT_MIN, 3};
    it.CustomColumnNumber = Pick(counts);
    it.UserData = U32();
    it.CRC32 = U32();
    return it;
  }
  long live_ = 0;
};

// Converts one item each way and compares field by field. The string comparisons are on addresses,
// so the single-item conversions have to pass the plugin's pointers on and not copy the text.
TEST_F(RandomPanelItems, Far2ItemsComeBackFieldByField) {
  for (int i = 0; i < kRounds; ++i) {
    far2::PluginPanelItem src = RandomFar2Item();
    far3::PluginPanelItem mid;
    memset(&mid, 0, sizeof(mid));
    // A marker that the conversion must leave alone; back gets a different one below, so a value
    // carried across in either direction is noticed.
    mid.UserData.Data = reinterpret_cast<void*>(0x5A5A);
    Far2PanelItemToFar3(&src, &mid);
    far2::PluginPanelItem back;
    memset(&back, 0, sizeof(back));
    back.UserData = 0x7777;
    Far3PanelItemToFar2(&mid, &back);
    SCOPED_TRACE("round " + std::to_string(i) + "; " + Replay());
    EXPECT_EQ(reinterpret_cast<void*>(0x5A5A), mid.UserData.Data) << "user data never crosses";
    EXPECT_EQ(0x7777u, back.UserData);
    // The Far 2 item has no change time, so the last write time has to fill both Far 3 fields.
    EXPECT_EQ(0, memcmp(&mid.LastWriteTime, &mid.ChangeTime, sizeof(FILETIME)));
    EXPECT_EQ(src.FindData.dwFileAttributes, back.FindData.dwFileAttributes);
    EXPECT_EQ(0, memcmp(&src.FindData.ftCreationTime, &back.FindData.ftCreationTime, sizeof(FILETIME)));
    EXPECT_EQ(0, memcmp(&src.FindData.ftLastAccessTime, &back.FindData.ftLastAccessTime, sizeof(FILETIME)));
    EXPECT_EQ(0, memcmp(&src.FindData.ftLastWriteTime, &back.FindData.ftLastWriteTime, sizeof(FILETIME)));
    EXPECT_EQ(src.FindData.nFileSize, back.FindData.nFileSize);
    EXPECT_EQ(src.FindData.nPackSize, back.FindData.nPackSize);
    EXPECT_EQ(src.FindData.lpwszFileName, back.FindData.lpwszFileName);
    EXPECT_EQ(src.FindData.lpwszAlternateFileName, back.FindData.lpwszAlternateFileName);
    EXPECT_EQ(src.Flags & kCrossingItemFlags, back.Flags);
    EXPECT_EQ(src.NumberOfLinks, back.NumberOfLinks);
    EXPECT_EQ(src.Description, back.Description);
    EXPECT_EQ(src.Owner, back.Owner);
    EXPECT_EQ(src.CRC32, back.CRC32);
    // The host walks CustomColumnNumber entries: never more than the
    // plugin gave, never without an array.
    const bool columns = src.CustomColumnData && src.CustomColumnNumber > 0;
    // Three columns with an array give 3, while -100 with an array or 4 without one give 0. The
    // size_t on the Far 3 side would turn a negative count into a huge one.
    EXPECT_EQ(columns ? (size_t)src.CustomColumnNumber : 0u, mid.CustomColumnNumber);
    EXPECT_EQ(columns ? src.CustomColumnNumber : 0, back.CustomColumnNumber);
  }
}

// The list forms return one allocated array per call, or null for a missing source or a count that
// is not positive. Unlike the single-item forms they do carry a plain UserData value across.
TEST_F(RandomPanelItems, ArraysConvertItemByItemAndRefuseBadCounts) {
  for (int round = 0; round < 300; ++round) {
    std::vector<far2::PluginPanelItem> items(1 + Below(40));
    for (far2::PluginPanelItem& it : items) it = RandomFar2Item();
    int count = (int)items.size();
    SCOPED_TRACE("round " + std::to_string(round) + "; " + Replay());
    far3::PluginPanelItem* far3Items = Far2PanelItemsToFar3(items.data(), count);
    ASSERT_NE(nullptr, far3Items);
    far2::PluginPanelItem* back = Far3PanelItemsToFar2(far3Items, (size_t)count);
    ASSERT_NE(nullptr, back);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(items[i].FindData.lpwszFileName, back[i].FindData.lpwszFileName);
      EXPECT_EQ(items[i].FindData.nFileSize, back[i].FindData.nFileSize);
      EXPECT_EQ(items[i].Flags & kCrossingItemFlags, back[i].Flags);
      EXPECT_EQ(items[i].UserData, back[i].UserData) << "plain user data crosses the list forms";
    }
    // The caller owns both arrays and frees each with one call; TearDown's block count fails if
    // either is left.
    WrapperFree(back);
    WrapperFree(far3Items);
    // The third entry runs from -1 to -1000000. A refused call must not allocate either, since
    // nothing here would free the block.
    const int bad[] = {0, -1, -(int)Below(1000000) - 1, INT_MIN};
    EXPECT_EQ(nullptr, Far2PanelItemsToFar3(items.data(), Pick(bad)));
    EXPECT_EQ(nullptr, Far2PanelItemsToFar3(nullptr, count));
    EXPECT_EQ(nullptr, Far3PanelItemsToFar2(nullptr, (size_t)count));
  }
}

// --- dialog items ------------------------------------------------------------

class RandomDialogItems : public Seeded {
 protected:
  void SetUp() override {
    Seeded::SetUp();
    ASSERT_TRUE(CreateWrapperHeap());
    live_ = WrapperHeapLiveBlocks();
  }
  void TearDown() override { EXPECT_EQ(live_, WrapperHeapLiveBlocks()); }
  long live_ = 0;
};

TEST_F(RandomDialogItems, Far2ItemsComeBackForEveryType) {
  static const wchar_t* const texts[] = {nullptr, L"", L"&Name:", L"history", L"99.99"};
  // The list entries and cells are made once and outlive the rounds, because the dialog items hold
  // only pointers to them.
  std::vector<far2::FarListItem> listItems(8);
  for (size_t i = 0; i < listItems.size(); ++i) {
    listItems[i].Flags = U32();
    listItems[i].Text = Pick(texts);
    for (DWORD& w : listItems[i].Reserved) w = U32();
  }
  std::vector<CHAR_INFO> cells(64);
  for (CHAR_INFO& c : cells) {
    c.Char.UnicodeChar = (wchar_t)(0x20 + Below(0x5F));
    // Attributes stay within one byte, the part compared after the way back.
    c.Attributes = (WORD)Below(256);
  }
  for (int i = 0; i < kRounds; ++i) {
    far2::FarDialogItem src;
    memset(&src, 0, sizeof(src));
    // 85 percent of the types lie in 0 to 11; the rest is split between 255 and any integer, so
    // unknown types are mapped too.
    src.Type = Chance(85) ? (int)Below(12) : (Chance(50) ? 255 : (int)U32());
    src.X1 = (int)Below(80);
    src.Y1 = (int)Below(25);
    // Adds -1 to 6, so the right edge can lie left of the left edge. The same holds for the
    // height, which brings in empty boxes.
    src.X2 = src.X1 + (int)Below(8) - 1;
    src.Y2 = src.Y1 + (int)Below(8) - 1;
    src.Focus = (int)Below(2);
    src.DefaultButton = (int)Below(2);
    src.Flags = U32();
    src.PtrData = Pick(texts);
    src.MaxLen = Below(512);
    far2::FarList list2 = {};
    // Gives 0 to 8 entries, or a count from -1 to -5. The items pointer is null in a tenth of the
    // rounds, whatever the count says.
    list2.ItemsNumber = Chance(80) ? (int)Below((unsigned)listItems.size() + 1) : -(int)Below(5) - 1;
    list2.Items = Chance(90) ? listItems.data() : nullptr;
    // The mapped type decides which member gets a value. A random number in Param must not reach
    // an item whose type makes the conversion follow a list or cell pointer.
    const int type = MapDialogItemType(src.Type);
    switch (type) {
      case far3::DI_EDIT: src.History = Pick(texts); break;
      case far3::DI_FIXEDIT: src.Mask = Pick(texts); break;
      case far3::DI_CHECKBOX:
      case far3::DI_RADIOBUTTON: src.Selected = (int)Below(3); break;
      case far3::DI_COMBOBOX:
      case far3::DI_LISTBOX: src.ListItems = Chance(90) ? &list2 : nullptr; break;
      case far3::DI_USERCONTROL:
        // Offers the buffer only if it holds as many cells as the box needs; otherwise the
        // conversion would read past the end of cells.
        src.VBuf = UserControlCells(src.X1, src.Y1, src.X2, src.Y2) <= cells.size() ? cells.data() : nullptr;
        break;
      default: src.Param = U32(); break;
    }
    SCOPED_TRACE("round " + std::to_string(i) + ", type " + std::to_string(src.Type) + "; " + Replay());

    far3::FarDialogItem mid;
    memset(&mid, 0, sizeof(mid));
    far3::FarList list3 = {};
    Far3CellBuffer cells3 = {};
    Far2DialogItemToFar3(src, mid, list3, cells3);
    far2::FarDialogItem back;
    memset(&back, 0, sizeof(back));
    far2::FarList backList = {};
    Far2CellBuffer cells2 = {};
    Far3DialogItemToFar2(mid, back, backList, cells2, false);

    // Compared with the mapped type, not with src.Type: an unknown number comes back as the type
    // it was mapped to.
    EXPECT_EQ(type, back.Type);
    EXPECT_EQ(src.X1, back.X1);
    EXPECT_EQ(src.Y1, back.Y1);
    EXPECT_EQ(src.X2, back.X2);
    EXPECT_EQ(src.Y2, back.Y2);
    EXPECT_EQ(src.Focus, back.Focus);
    EXPECT_EQ(src.DefaultButton, back.DefaultButton);
    // The colour bits and the flag that announces them do not survive the trip; the other flag
    // bits must.
    EXPECT_EQ(src.Flags & ~(far2::DIF_COLORMASK | far2::DIF_SETCOLOR), back.Flags);
    EXPECT_EQ(src.PtrData, back.PtrData);
    EXPECT_EQ(src.MaxLen, back.MaxLen);
    switch (type) {
      case far3::DI_EDIT: EXPECT_EQ(src.History, back.History); break;
      case far3::DI_FIXEDIT: EXPECT_EQ(src.Mask, back.Mask); break;
      case far3::DI_CHECKBOX:
      case far3::DI_RADIOBUTTON: EXPECT_EQ(src.Selected, back.Selected); break;
      case far3::DI_COMBOBOX:
      case far3::DI_LISTBOX: {
        if (!src.ListItems) {
          EXPECT_EQ(nullptr, mid.ListItems);
          break;
        }
        // A null array or a count that is not positive means an empty list. The Far 3 list may
        // still be there, but it must not announce entries.
        const size_t count = (list2.Items && list2.ItemsNumber > 0) ? (size_t)list2.ItemsNumber : 0;
        ASSERT_NE(nullptr, mid.ListItems);
        EXPECT_LE(mid.ListItems->ItemsNumber, (size_t)(list2.ItemsNumber > 0 ? list2.ItemsNumber : 0));
        if (count) {
          ASSERT_NE(nullptr, back.ListItems);
          ASSERT_EQ((int)count, back.ListItems->ItemsNumber);
          for (size_t k = 0; k < count; ++k) {
            EXPECT_EQ(listItems[k].Text, back.ListItems->Items[k].Text);
            EXPECT_EQ(listItems[k].Flags, back.ListItems->Items[k].Flags);
            EXPECT_EQ(0, memcmp(listItems[k].Reserved, back.ListItems->Items[k].Reserved,
                                sizeof(listItems[k].Reserved)));
          }
        }
        break;
      }
      case far3::DI_USERCONTROL: {
        const unsigned n = UserControlCells(src.X1, src.Y1, src.X2, src.Y2);
        if (!src.VBuf || !n) break;
        ASSERT_NE(nullptr, back.VBuf);
        for (unsigned k = 0; k < n; ++k) {
          EXPECT_EQ(cells[k].Char.UnicodeChar, back.VBuf[k].Char.UnicodeChar);
          EXPECT_EQ(cells[k].Attributes & 0xFF, back.VBuf[k].Attributes);
        }
        break;
      }
      default: break;
    }
    // Released only after the comparisons, which read through the converted lists and cells.
    // Leaving one out shows in TearDown's count.
    ReleaseListStore(list3);
    ReleaseCellStore(cells3);
    ReleaseListStore(backList);
    ReleaseCellStore(cells2);
  }
}

// --- macro texts with CALLPLUGIN -----------------------------------------------

const GUID kOwnGuid = {0x0A1B2C3D, 0x1111, 0x2222, {3, 4, 5, 6, 7, 8, 9, 10}};
const GUID kOtherGuid = {0xF0E0D0C0, 0x3333, 0x4444, {0xA, 0xB, 0xC, 0xD, 0xE, 0xF, 1, 2}};
const DWORD kOwnSysId = 0x4B585452;  // "KXTR"
const DWORD kOtherSysId = 0x00C0FFEE;

// Builds macro texts piece by piece next to the result expected from them. Two registered
// instances serve as targets: the one that asks for the rewriting and another one.
class RandomMacroTexts : public Seeded {
 protected:
  // The module starts first because NewInstance writes to its table of plugins. The block count is
  // read last, so the instances' own blocks belong to the baseline.
  void SetUp() override {
    Seeded::SetUp();
    ModuleStartup(GetModuleHandleW(nullptr));
    own_ = NewInstance(L"randomown.dll", kOwnGuid, kOwnSysId);
    other_ = NewInstance(L"randomother.dll", kOtherGuid, kOtherSysId);
    live_ = WrapperHeapLiveBlocks();
  }
  // The count is compared before the instances go, since deleting them would lower it. They are
  // deleted before the module shuts down.
  void TearDown() override {
    EXPECT_EQ(live_, WrapperHeapLiveBlocks());
    WrapperDelete(other_);
    WrapperDelete(own_);
    ModuleShutdown();
  }
  WrappedPlugin* NewInstance(const wchar_t* file, const GUID& guid, DWORD sysId) {
    WrappedPlugin* p = testing_support::NewBareInstance(file);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and null returned below.
    EXPECT_NE(nullptr, p);
    if (!p) return nullptr;
    // The rewriting has to get from a SysID in the text to this GUID; the table entry made below
    // links the two.
    p->m_PluginGuid = guid;
    p->m_Info2.SysID = sysId;
    (*g_PluginsBySysId)[sysId] = p;
    return p;
  }
  static std::wstring Quoted(const GUID& guid) {
    wchar_t text[40];
    return FormatGuid(&guid, text, true);
  }
  std::wstring Blanks() {
    std::wstring s;
    for (unsigned n = Below(3); n; --n) s += Chance(50) ? L' ' : L'\t';
    return s;
  }
  // Varies the case of each letter, because the keyword must be recognised in any mix such as
  // "CallPLUGin".
  std::wstring Word() {
    std::wstring w = L"CALLPLUGIN";
    for (wchar_t& c : w)
      if (Chance(40)) c = (wchar_t)towlower(c);
    return w;
  }
  // Writes the value in decimal or hex, with up to two extra zeros. Leading zeros do not mean
  // octal: 0x00C0FFEE may appear as "0012648430" and must still be found.
  std::wstring Number(DWORD value) {
    wchar_t text[32];
    unsigned zeros = Below(3);
    std::wstring lead(zeros, L'0');
    switch (Below(3)) {
      case 0: swprintf(text, 32, L"%u", value); return lead + text;
      case 1: swprintf(text, 32, L"0x%s%X", lead.c_str(), value); return text;
      default: swprintf(text, 32, L"0X%s%x", lead.c_str(), value); return text;
    }
  }
  // Appends one random piece to the text and what the rewriting must make
  // of it to the expected result; true when it names a wrapped plugin.
  bool Piece(std::wstring& text, std::wstring& expected) {
    static const wchar_t* const noise[] = {L" ", L"$if(1) ", L"Keys(\"F5\") ", L"$end ", L"x=1; ",
                                           L"\"text\" ", L"\x0416 ", L"12 ", L"(", L")"};
    static const wchar_t* const ends[] = {L")", L", 1)", L",\"arg\")", L" )", L"\t,2)"};
    // After the keyword, each of these must leave the text as it is: no opening bracket, no
    // number, zero, a negative number or one too large for 32 bits.
    static const wchar_t* const malformed[] = {L"(abc)", L"(0)", L"(0x)", L" 48879", L"x(1)", L"", L"(-5)",
                                               L"(99999999999)"};
    switch (Below(4)) {
      case 0: {
        const wchar_t* n = Pick(noise);
        text += n;
        expected += n;
        return false;
      }
      case 1: {
        std::wstring w = Word(), m = Pick(malformed);
        text += w + m + L" ";
        expected += w + m + L" ";
        return false;
      }
      default: {
        // A call names the asking plugin in 40 percent of the cases, the other one in 36, and an
        // unknown number in the remaining 24.
        const bool own = Chance(40), known = own || Chance(60);
        DWORD value = own ? kOwnSysId : known ? kOtherSysId : 1 + Below(0x7FFFFFFF);
        // A random number that happens to match a registered SysID would be rewritten, so it is
        // replaced by 777.
        if (!known && (value == kOwnSysId || value == kOtherSysId)) value = 777;
        std::wstring head = Word() + Blanks() + L"(" + Blanks(), number = Number(value), end = Pick(ends);
        text += head + number + end;
        // Only the digits change. The keyword's case, the blanks and the arguments stay, and an
        // unknown number keeps its spelling.
        expected += head + (known ? Quoted(own ? kOwnGuid : kOtherGuid) : number) + end;
        return known;
      }
    }
  }
  WrappedPlugin* own_ = nullptr;
  WrappedPlugin* other_ = nullptr;
  long live_ = 0;
};

TEST_F(RandomMacroTexts, CallsOfWrappedPluginsGetTheirGuidsAndTheRestStays) {
  for (int i = 0; i < 3000; ++i) {
    std::wstring text, expected;
    bool rewritten = false;
    for (unsigned n = 1 + Below(30); n; --n) {
      rewritten |= Piece(text, expected);
    }
    SCOPED_TRACE("round " + std::to_string(i) + "; " + Replay());
    // The result may be the very pointer passed in, so text has to stay alive and unchanged until
    // the checks are done.
    const wchar_t* result = RewriteCallPlugin(own_, text.c_str());
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(expected, std::wstring(result));
    // One rewritten call is enough for a new block, which the caller frees. Without one the input
    // pointer comes back and must not be freed.
    if (rewritten) {
      EXPECT_NE(text.c_str(), result);
      WrapperFree(const_cast<wchar_t*>(result));
    } else {
      EXPECT_EQ(text.c_str(), result) << "nothing to rewrite: the plugin's own text";
    }
  }
}

}  // namespace
