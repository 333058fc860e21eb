/*
 * Checks how Far 2 key codes and key names are turned into each other with the help of two
 * functions supplied by the host. The tests hand in fake host functions, which note their
 * arguments in g_Log and answer from it, and then look at both the result and the log. The
 * registered functions and the log outlive a single test, so the fixture clears both. Converting
 * an input record straight to a key code works without any host function.
 */
#include "input/key_names.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "api/far2.h"

namespace kestrix {
namespace {

// Fake host functions: they record what they were given and answer from
// the fixture's settings.
struct HostLog {
  int toNameCalls = 0;
  INPUT_RECORD toNameRecord = {};
  wchar_t* toNameText = nullptr;
  size_t toNameSize = 0;

  int toRecordCalls = 0;
  const wchar_t* toRecordName = nullptr;
  INPUT_RECORD answerRecord = {};
  // The result of FakeNameToInputRecord. The record is filled in either way, so with FALSE a
  // caller must go by the result and ignore the record.
  BOOL answer = TRUE;
};
// Global because the host functions are plain function pointers and receive no context through
// which they could reach the fixture.
HostLog g_Log;

// Answers "CtrlA" for whatever key it is given and returns 6, the five letters and the terminator.
// A buffer that is null or too small is left alone, but the needed size is still returned.
size_t WINAPI FakeInputRecordToName(const INPUT_RECORD* key, wchar_t* text,
                                    size_t size) {
  ++g_Log.toNameCalls;
  g_Log.toNameRecord = *key;
  g_Log.toNameText = text;
  g_Log.toNameSize = size;
  const wchar_t name[] = L"CtrlA";
  if (text && size >= sizeof(name) / sizeof(name[0]))
    std::wmemcpy(text, name, sizeof(name) / sizeof(name[0]));
  return sizeof(name) / sizeof(name[0]);
}

// Returns 99, which the other fake never does, so a result shows which of the two was called.
size_t WINAPI OtherInputRecordToName(const INPUT_RECORD*, wchar_t*, size_t) {
  return 99;
}

BOOL WINAPI FakeNameToInputRecord(const wchar_t* name, INPUT_RECORD* key) {
  ++g_Log.toRecordCalls;
  g_Log.toRecordName = name;
  *key = g_Log.answerRecord;
  return g_Log.answer;
}

// Answers F9 for every name. If it replaced the first function, a test expecting F2 would notice.
BOOL WINAPI OtherNameToInputRecord(const wchar_t*, INPUT_RECORD* key) {
  key->EventType = KEY_EVENT;
  key->Event.KeyEvent.wVirtualKeyCode = VK_F9;
  return TRUE;
}

INPUT_RECORD KeyRecord(WORD vk, WCHAR ch, DWORD state) {
  INPUT_RECORD r = {};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = TRUE;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  r.Event.KeyEvent.dwControlKeyState = state;
  return r;
}

class KeyNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration keeps the first function it gets, so one left over from an earlier test would
    // block the fake of the next.
    ResetHostKeyNameFunctions();
    g_Log = HostLog();
  }
  void TearDown() override { ResetHostKeyNameFunctions(); }
};

TEST_F(KeyNames, BeforeTheHostFunctionsAreKnown) {
  EXPECT_EQ(-1, FarNameToKey(L"F1"));

  wchar_t text[8];
  std::wmemset(text, L'x', 8);
  // Without a host function the result is 0 and the buffer becomes an empty string, so a caller
  // that ignores the result still has a terminated text.
  EXPECT_EQ(0u, FarKeyToName(far2::KEY_F1, text, 8));
  EXPECT_EQ(L'\0', text[0]);

  // No buffer, or no room in it: nothing is written.
  EXPECT_EQ(0u, FarKeyToName(far2::KEY_F1, nullptr, 8));
  // The call above has stored a terminator, so the buffer is filled again to make a write visible.
  std::wmemset(text, L'x', 8);
  EXPECT_EQ(0u, FarKeyToName(far2::KEY_F1, text, 0));
  EXPECT_EQ(L'x', text[0]);
}

TEST_F(KeyNames, KeyToNameAsksTheHostWithTheKeysRecord) {
  SetHostKeyNameFunctions(FakeInputRecordToName, FakeNameToInputRecord);
  wchar_t text[16] = {};
  EXPECT_EQ(6u, FarKeyToName(int(far2::KEY_CTRL | 'A'), text, 16));
  EXPECT_STREQ(L"CtrlA", text);
  ASSERT_EQ(1, g_Log.toNameCalls);
  // The caller's own buffer and size reach the host, not a copy in between.
  EXPECT_EQ(text, g_Log.toNameText);
  EXPECT_EQ(16u, g_Log.toNameSize);
  const KEY_EVENT_RECORD& k = g_Log.toNameRecord.Event.KeyEvent;
  EXPECT_EQ(KEY_EVENT, g_Log.toNameRecord.EventType);
  EXPECT_EQ('A', k.wVirtualKeyCode);
  EXPECT_EQ(L'A', k.uChar.UnicodeChar);
  EXPECT_EQ(DWORD(LEFT_CTRL_PRESSED), k.dwControlKeyState);

  // A size query passes straight through.
  EXPECT_EQ(6u, FarKeyToName(int(far2::KEY_F1), nullptr, 0));
  EXPECT_EQ(nullptr, g_Log.toNameText);
  EXPECT_EQ(0u, g_Log.toNameSize);
  EXPECT_EQ(VK_F1, g_Log.toNameRecord.Event.KeyEvent.wVirtualKeyCode);
}

TEST_F(KeyNames, NameToKeyConvertsTheHostsRecord) {
  SetHostKeyNameFunctions(FakeInputRecordToName, FakeNameToInputRecord);
  // Right modifiers are kept apart.
  g_Log.answerRecord = KeyRecord(VK_F1, 0, RIGHT_ALT_PRESSED);
  const wchar_t* name = L"RAltF1";
  // Made up of 0x20000000 for the right Alt key and 0x10070 for F1. The left Alt key would give
  // 0x02010070.
  EXPECT_EQ(0x20010070, FarNameToKey(name));
  EXPECT_EQ(1, g_Log.toRecordCalls);
  EXPECT_EQ(name, g_Log.toRecordName);

  g_Log.answer = FALSE;
  EXPECT_EQ(-1, FarNameToKey(L"NoSuchKey"));

  // A null name never reaches the host.
  g_Log.answer = TRUE;
  EXPECT_EQ(-1, FarNameToKey(nullptr));
  // Two calls came from the names above, and the null name added none.
  EXPECT_EQ(2, g_Log.toRecordCalls);
}

TEST_F(KeyNames, FirstHostFunctionsStay) {
  // Only the name-to-record half known: the other one stays unset.
  SetHostKeyNameFunctions(nullptr, FakeNameToInputRecord);
  wchar_t text[4] = L"abc";
  EXPECT_EQ(0u, FarKeyToName(far2::KEY_F1, text, 4));
  EXPECT_EQ(L'\0', text[0]);

  // A later instance fills the missing one and replaces nothing.
  SetHostKeyNameFunctions(FakeInputRecordToName, OtherNameToInputRecord);
  // The result 6 comes from the first fake, now filled in. A result of 0 would mean it is still
  // missing.
  EXPECT_EQ(6u, FarKeyToName(far2::KEY_F1, nullptr, 0));
  g_Log.answerRecord = KeyRecord(VK_F2, 0, 0);
  EXPECT_EQ(int(far2::KEY_F2), FarNameToKey(L"F2"));
  SetHostKeyNameFunctions(OtherInputRecordToName, OtherNameToInputRecord);
  // Still 6 and not 99: once both functions are set, a further call changes neither.
  EXPECT_EQ(6u, FarKeyToName(far2::KEY_F1, nullptr, 0));
  EXPECT_EQ(int(far2::KEY_F2), FarNameToKey(L"F2"));
}

TEST_F(KeyNames, InputRecordToKey) {
  const INPUT_RECORD rctrlA = KeyRecord('A', 0x01, RIGHT_CTRL_PRESSED);
  // The control character 0x01 is not used: with Ctrl held the key gives the letter, 0x41, and the
  // right Ctrl bit is added.
  EXPECT_EQ(0x10000041, FarInputRecordToKey(&rctrlA));
  const INPUT_RECORD shiftA = KeyRecord('A', L'A', SHIFT_PRESSED);
  // For a shifted letter the character already says it, so the code has no Shift bit.
  EXPECT_EQ(0x41, FarInputRecordToKey(&shiftA));
  INPUT_RECORD focus = {};
  focus.EventType = FOCUS_EVENT;
  EXPECT_EQ(int(far2::KEY_NONE), FarInputRecordToKey(&focus));
  EXPECT_EQ(int(far2::KEY_NONE), FarInputRecordToKey(nullptr));
}

}  // namespace
}  // namespace kestrix
