// The simulated host's own behaviour, which every end-to-end test and the
// demo build on: scripted answers and their empty-queue defaults, the
// language tables, the macro area, the size-first ConvertPath, ProcessName
// masks, the key-name pair and the recorded calls. Everything is called
// through the service tables the host hands to a plugin.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "api/far3.h"
#include "host_services.h"
#include "sim_host.h"

namespace {

using simhost::HostCall;
using simhost::SameGuid;

// Checks the simulated host by playing the plugin: the fixture fills a startup table and the tests
// call its function pointers directly. A test queues answers or sets a handler on the host first,
// makes the call, then compares the return value, the output buffers and the recorded calls. The
// table does not bind a call to the host that filled it; the most recently created live host
// answers and records. The helpers fix the arguments that do not matter to a test, so each test
// varies just the ones it is about.
const GUID kPluginA = {0x0A11CE00, 0x1111, 0x4111, {1, 2, 3, 4, 5, 6, 7, 8}};
// A second plugin identity, used to show that message tables are kept per plugin and that a record
// holds the caller's own GUID.
const GUID kPluginB = {0x0B0B0B00, 0x2222, 0x4222, {8, 7, 6, 5, 4, 3, 2, 1}};
const GUID kDialogId = {0x0D1A1000, 0x3333, 0x4333, {9, 9, 9, 9, 9, 9, 9, 9}};

class SimHostServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // No probe.dll is loaded; the path is just the module name put into the table.
    simhost::FillStartupInfo(&psi, L"C:\\plugins\\probe.dll", &host.StandardFunctions());
    fsf = psi.FSF;
  }

  // The final argument is a button count of 1, which the handler test relies on for its result.
  intptr_t Message(const wchar_t* const* items, size_t count, far3::FARMESSAGEFLAGS flags = 0) {
    return psi.Message(&kPluginA, &kDialogId, flags, L"Topic", items, count, 1);
  }
  // Break keys, items and the break code pointer may all be null, and the tests use each of these
  // forms.
  intptr_t Menu(intptr_t* breakCode, const far3::FarMenuItem* items = nullptr, size_t count = 0,
                const far3::FarKey* breakKeys = nullptr) {
    return psi.Menu(&kPluginA, &kDialogId, -1, -1, 0, far3::FMENU_WRAPMODE, L"Title", L"Bottom", L"Help",
                    breakKeys, breakCode, items, count);
  }
  // "seed" is the initial text offered to the user. The host must not return it as an answer,
  // which is why no test expects it in the buffer.
  intptr_t InputBox(wchar_t* dest, size_t size) {
    return psi.InputBox(&kPluginA, &kDialogId, L"Title", L"Prompt", L"History", L"seed", dest, size, L"Help", 0);
  }
  std::wstring Convert(far3::CONVERTPATHMODES mode, const wchar_t* src, size_t size, size_t* needed) {
    // The buffer is one element larger than the size passed on and is filled with '#', so text in
    // it ends where the host put the terminator. Size 0 passes a null pointer and asks for the
    // needed length alone.
    std::vector<wchar_t> buffer(size + 1, L'#');
    *needed = fsf->ConvertPath(mode, src, size ? buffer.data() : nullptr, size);
    return size ? std::wstring(buffer.data()) : std::wstring();
  }

  // Declared before the tables so that it outlives them; they point at the standard functions this
  // host provides.
  simhost::SimHost host;
  far3::PluginStartupInfo psi = {};
  far3::FarStandardFunctions* fsf = nullptr;
};

TEST_F(SimHostServices, AnswersComeInOrderFromTheirOwnQueueThenTheDefaults) {
  host.AnswerMessage(2);
  host.AnswerMessage(0);
  // The second argument is the break code. Without it, as in the next line, the menu reports -1.
  host.AnswerMenu(3, 7);
  host.AnswerMenu(1);
  host.AnswerInputBox(L"typed");
  const wchar_t* lines[] = {L"Title", L"Text"};
  wchar_t dest[32] = L"untouched";

  // Message and Menu do not eat each other's answers.
  intptr_t breakCode = 99;
  // The menu is called first although the messages were queued first, so a shared queue would
  // return 2 here.
  EXPECT_EQ(3, Menu(&breakCode));
  EXPECT_EQ(7, breakCode);
  EXPECT_EQ(2, Message(lines, 2));
  EXPECT_EQ(1, Menu(&breakCode));
  EXPECT_EQ(-1, breakCode);
  EXPECT_EQ(0, Message(lines, 2));
  EXPECT_EQ(1, InputBox(dest, 32));
  EXPECT_STREQ(L"typed", dest);

  // Empty queues: Message -1, Menu -1 with break code -1, InputBox 0
  // (cancelled) without touching the buffer.
  EXPECT_EQ(-1, Message(lines, 2));
  // Set to a value the host would not give, so that -1 afterwards proves the call wrote it.
  breakCode = 99;
  EXPECT_EQ(-1, Menu(&breakCode));
  EXPECT_EQ(-1, breakCode);
  EXPECT_EQ(-1, Menu(nullptr));
  wcscpy(dest, L"untouched");
  EXPECT_EQ(0, InputBox(dest, 32));
  EXPECT_STREQ(L"untouched", dest);

  // CallsOf picks one service's records, oldest first, so the Menu and InputBox calls in between
  // do not shift the indexes.
  std::vector<HostCall> messages = host.CallsOf("Message");
  ASSERT_EQ(3u, messages.size());
  EXPECT_EQ(2, messages[0].result);
  EXPECT_EQ(0, messages[1].result);
  EXPECT_EQ(-1, messages[2].result);
}

TEST_F(SimHostServices, InputBoxCopiesTheAnswerCutToTheBufferOnlyWhenConfirmed) {
  // The optional second argument is the return value: 0 means cancelled, and another number comes
  // back unchanged. The three answers are used up in this order.
  host.AnswerInputBox(L"abcdefgh");
  host.AnswerInputBox(L"not copied", 0);
  host.AnswerInputBox(L"returned as is", 5);
  wchar_t dest[16];
  // The filler makes a write beyond the given size visible.
  wmemset(dest, L'#', 16);
  // A size of 4 leaves room for three characters and the terminator, so "abcdefgh" is cut to "abc"
  // and dest[4] must still hold the filler.
  EXPECT_EQ(1, InputBox(dest, 4));
  EXPECT_STREQ(L"abc", dest);
  EXPECT_EQ(L'#', dest[4]) << "wrote past DestSize";
  wcscpy(dest, L"kept");
  EXPECT_EQ(0, InputBox(dest, 16));
  EXPECT_STREQ(L"kept", dest);
  EXPECT_EQ(5, InputBox(dest, 16));
  EXPECT_STREQ(L"returned as is", dest);
  // Null buffer: the answer still comes back, nothing is written.
  host.AnswerInputBox(L"nowhere");
  EXPECT_EQ(1, InputBox(nullptr, 16));
}

TEST_F(SimHostServices, MessageAndMenuRecordWhatThePluginShowed) {
  const wchar_t* lines[] = {L"Title", L"first line", nullptr, L"OK"};
  Message(lines, 4);
  // With FMSG_ALLINONE the items parameter carries one string instead of an array, hence the cast
  // and the count of 0. The host splits it at line breaks and keeps the empty line, giving four
  // items again.
  Message(reinterpret_cast<const wchar_t* const*>(L"Title\nall in one\n\nOK"), 0, far3::FMSG_ALLINONE);
  std::vector<HostCall> calls = host.CallsOf("Message");
  ASSERT_EQ(2u, calls.size());
  // A null line is recorded as an empty string, so the positions of the later lines are kept.
  EXPECT_EQ((std::vector<std::wstring>{L"Title", L"first line", L"", L"OK"}), calls[0].items);
  EXPECT_EQ((std::vector<std::wstring>{L"Title", L"all in one", L"", L"OK"}), calls[1].items);

  far3::FarMenuItem items[2] = {};
  items[0].Flags = far3::MIF_SELECTED;
  items[0].Text = L"One";
  items[0].AccelKey.VirtualKeyCode = 'O';
  items[0].AccelKey.ControlKeyState = LEFT_CTRL_PRESSED;
  items[0].UserData = 0x1234;
  items[1].Flags = far3::MIF_SEPARATOR;
  items[1].Text = nullptr;
  // The list ends at the all-zero entry. F5 stands after it to show that nothing further is read.
  const far3::FarKey breakKeys[] = {{VK_F4, 0}, {VK_DELETE, SHIFT_PRESSED}, {0, 0}, {VK_F5, 0}};
  intptr_t breakCode = 0;
  Menu(&breakCode, items, 2, breakKeys);
  HostCall menu = host.CallsOf("Menu").at(0);
  ASSERT_EQ(2u, menu.menuItems.size());
  EXPECT_EQ(far3::MIF_SELECTED, menu.menuItems[0].Flags);
  EXPECT_EQ(L"One", menu.menuItems[0].Text);
  EXPECT_EQ('O', menu.menuItems[0].VirtualKeyCode);
  EXPECT_EQ(static_cast<DWORD>(LEFT_CTRL_PRESSED), menu.menuItems[0].ControlKeyState);
  EXPECT_EQ(0x1234, menu.menuItems[0].UserData);
  // hasText tells a null text from an empty one, which the recorded string alone could not.
  EXPECT_FALSE(menu.menuItems[1].hasText);
  ASSERT_TRUE(menu.hasBreakKeys);
  ASSERT_EQ(2u, menu.breakKeys.size()) << "break keys end at the all-zero entry";
  EXPECT_EQ(VK_DELETE, menu.breakKeys[1].VirtualKeyCode);
  EXPECT_EQ(static_cast<DWORD>(SHIFT_PRESSED), menu.breakKeys[1].ControlKeyState);
  EXPECT_EQ(static_cast<long long>(far3::FMENU_WRAPMODE), menu.Int("Flags"));
  EXPECT_EQ(L"Title", menu.Text("Title"));
}

TEST_F(SimHostServices, GetMsgAnswersFromThePluginsLanguageTable) {
  host.SetMessages(kPluginA, {L"Zero", L"One"});
  host.SetMessages(kPluginB, {L"B zero"});
  struct Case {
    const GUID* plugin;
    intptr_t id;
    // Null and an empty string are different answers: a plugin with a table gets null for an id
    // outside it, while an unknown or null GUID gets "".
    const wchar_t* expected;  // null: no such message in the plugin's table
  };
  const GUID unknown = {0x0BADBAD0, 0, 0, {0}};
  const Case cases[] = {
      {&kPluginA, 0, L"Zero"}, {&kPluginA, 1, L"One"}, {&kPluginA, 2, nullptr}, {&kPluginA, -1, nullptr},
      {&kPluginB, 0, L"B zero"}, {&kPluginB, 1, nullptr}, {&unknown, 0, L""}, {nullptr, 0, L""},
  };
  for (const Case& c : cases) {
    const wchar_t* text = psi.GetMsg(c.plugin, c.id);
    if (c.expected) {
      // ASSERT stops before a null pointer reaches the string comparison.
      ASSERT_NE(nullptr, text) << c.id;
      EXPECT_STREQ(c.expected, text) << c.id;
    } else {
      EXPECT_EQ(nullptr, text) << c.id;
    }
  }
  // A second table for the same plugin replaces the first; others stay.
  host.SetMessages(kPluginA, {L"New"});
  EXPECT_STREQ(L"New", psi.GetMsg(&kPluginA, 0));
  // The new table replaces the old one as a whole. Id 1 existed before and is gone now, not left
  // over from the first table.
  EXPECT_EQ(nullptr, psi.GetMsg(&kPluginA, 1));
  EXPECT_STREQ(L"B zero", psi.GetMsg(&kPluginB, 0));
}

TEST_F(SimHostServices, MacroControlReportsTheAreaAndNothingElse) {
  // The shell is the area before a test sets one.
  EXPECT_EQ(far3::MACROAREA_SHELL, psi.MacroControl(&kPluginA, far3::MCTL_GETAREA, 0, nullptr));
  host.SetMacroArea(far3::MACROAREA_EDITOR);
  EXPECT_EQ(far3::MACROAREA_EDITOR, psi.MacroControl(&kPluginA, far3::MCTL_GETAREA, 0, nullptr));
  EXPECT_EQ(far3::MACROAREA_EDITOR, host.MacroArea());
  // A command without a scripted meaning answers 0 but is still recorded, so it is the third call
  // below.
  EXPECT_EQ(0, psi.MacroControl(&kPluginA, far3::MCTL_GETSTATE, 0, nullptr));
  std::vector<HostCall> calls = host.CallsOf("MacroControl");
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ(far3::MCTL_GETSTATE, calls[2].Int("Command"));
  EXPECT_TRUE(SameGuid(kPluginA, calls[2].Guid("PluginId")));
}

TEST_F(SimHostServices, ConvertPathTellsTheSizeFirstAndCutsToTheBuffer) {
  size_t needed = 0;
  // Size 0 passes no buffer and just learns the length: "C:\file.txt" has 11 characters, so 12
  // with the terminator.
  Convert(far3::CPM_FULL, L"C:\\dir\\..\\file.txt", 0, &needed);
  EXPECT_EQ(wcslen(L"C:\\file.txt") + 1, needed);
  EXPECT_EQ(L"C:\\file.txt", Convert(far3::CPM_FULL, L"C:\\dir\\..\\file.txt", needed, &needed));
  // Five elements hold four characters and the terminator, which gives "C:\f".
  EXPECT_EQ(L"C:\\f", Convert(far3::CPM_FULL, L"C:\\dir\\..\\file.txt", 5, &needed));
  EXPECT_EQ(wcslen(L"C:\\file.txt") + 1, needed) << "a short buffer still learns the full size";

  struct Case {
    const wchar_t* src;
    const wchar_t* native;
  };
  const Case cases[] = {
      {L"C:\\a\\b", L"\\\\?\\C:\\a\\b"},
      {L"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
      {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.native, Convert(far3::CPM_NATIVE, c.src, 64, &needed)) << c.src;
    EXPECT_EQ(wcslen(c.native) + 1, needed) << c.src;
  }
  EXPECT_EQ(0u, fsf->ConvertPath(far3::CPM_FULL, nullptr, nullptr, 0));
}

TEST_F(SimHostServices, ProcessNameMatchesMasksAndMaskLists) {
  struct Case {
    const wchar_t* mask;
    const wchar_t* name;
    far3::PROCESSNAME_FLAGS flags;
    size_t expected;
  };
  // The rows fix the finer rules. Case is ignored, "?" stands for exactly one character, and ".*"
  // also matches a name without a dot. The path counts as part of the name unless PN_SKIPPATH is
  // set. Lists split at commas and semicolons, and a list of empty masks matches nothing.
  // PN_CHECKMASK looks at the mask alone, and PN_GENERATENAME answers 0.
  const Case cases[] = {
      {L"*.txt", L"Readme.TXT", far3::PN_CMPNAME, TRUE},
      {L"*.txt", L"readme.doc", far3::PN_CMPNAME, FALSE},
      {L"read?e", L"readme", far3::PN_CMPNAME, TRUE},
      {L"read?e", L"reade", far3::PN_CMPNAME, FALSE},
      {L"*.*", L"readme", far3::PN_CMPNAME, TRUE},
      {L"readme.*", L"readme", far3::PN_CMPNAME, TRUE},
      {L"file.*", L"C:\\dir\\file.doc", far3::PN_CMPNAME, FALSE},
      {L"file.*", L"C:\\dir\\file.doc", far3::PN_CMPNAME | far3::PN_SKIPPATH, TRUE},
      {L"*.c,*.h", L"x.h", far3::PN_CMPNAMELIST, TRUE},
      {L"*.c;*.h", L"x.c", far3::PN_CMPNAMELIST, TRUE},
      {L"*.c,*.h", L"x.cpp", far3::PN_CMPNAMELIST, FALSE},
      {L",,", L"x", far3::PN_CMPNAMELIST, FALSE},
      {L"*.c", L"", far3::PN_CHECKMASK, TRUE},
      {L"", L"", far3::PN_CHECKMASK, FALSE},
      {L"*.c", L"x.c", far3::PN_GENERATENAME, 0},
  };
  for (const Case& c : cases) {
    // ProcessName takes a writable name, so the literal is copied into a buffer, terminator
    // included.
    std::vector<wchar_t> name(c.name, c.name + wcslen(c.name) + 1);
    EXPECT_EQ(c.expected, fsf->ProcessName(c.mask, name.data(), name.size(), c.flags))
        << "mask \"" << c.mask << "\" name \"" << c.name << "\" flags 0x" << std::hex << c.flags;
  }
}

TEST_F(SimHostServices, KeyNamesAndRecordsConvertBothWays) {
  struct Case {
    const wchar_t* name;       // as given
    const wchar_t* canonical;  // as the host writes it back
    WORD vk;
    DWORD state;
    wchar_t ch;
  };
  // Modifiers may come in another order or in lower case but are written back in one form:
  // ShiftAltF12 becomes AltShiftF12 and ctrlf5 becomes CtrlF5. The character follows the modifiers
  // too: A gives 'a', ShiftA gives 'A' and CtrlA gives none.
  const Case cases[] = {
      {L"F1", L"F1", VK_F1, 0, 0},
      {L"F24", L"F24", VK_F24, 0, 0},
      {L"A", L"A", 'A', 0, L'a'},
      {L"ShiftA", L"ShiftA", 'A', SHIFT_PRESSED, L'A'},
      {L"CtrlA", L"CtrlA", 'A', LEFT_CTRL_PRESSED, 0},
      {L"CtrlAltDel", L"CtrlAltDel", VK_DELETE, LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED, 0},
      {L"RCtrlEnter", L"RCtrlEnter", VK_RETURN, RIGHT_CTRL_PRESSED, 0},
      {L"ShiftAltF12", L"AltShiftF12", VK_F12, LEFT_ALT_PRESSED | SHIFT_PRESSED, 0},
      {L"ctrlf5", L"CtrlF5", VK_F5, LEFT_CTRL_PRESSED, 0},
      {L"Space", L"Space", VK_SPACE, 0, L' '},
  };
  for (const Case& c : cases) {
    INPUT_RECORD record = {};
    ASSERT_TRUE(fsf->FarNameToInputRecord(c.name, &record)) << c.name;
    EXPECT_EQ(KEY_EVENT, record.EventType) << c.name;
    EXPECT_TRUE(record.Event.KeyEvent.bKeyDown) << c.name;
    EXPECT_EQ(c.vk, record.Event.KeyEvent.wVirtualKeyCode) << c.name;
    EXPECT_EQ(c.state, record.Event.KeyEvent.dwControlKeyState) << c.name;
    EXPECT_EQ(c.ch, record.Event.KeyEvent.uChar.UnicodeChar) << c.name;
    wchar_t text[32] = {};
    // The result counts the terminator, so "F1" returns 3.
    EXPECT_EQ(wcslen(c.canonical) + 1, fsf->FarInputRecordToName(&record, text, 32)) << c.name;
    EXPECT_STREQ(c.canonical, text) << c.name;
  }
  INPUT_RECORD record = {};
  // F25 lies past the last function key, and a modifier without a key is not a key name either.
  for (const wchar_t* unknown : {L"F25", L"Ctrl", L"Bogus", L""})
    EXPECT_FALSE(fsf->FarNameToInputRecord(unknown, &record)) << unknown;

  // Size first: a short buffer is cut and still learns the full size.
  ASSERT_TRUE(fsf->FarNameToInputRecord(L"CtrlA", &record));
  wchar_t small[4];
  // "CtrlA" needs 6 elements with its terminator. The buffer has 4, so three characters fit, but
  // the full size is still returned.
  EXPECT_EQ(6u, fsf->FarInputRecordToName(&record, small, 4));
  EXPECT_STREQ(L"Ctr", small);
  EXPECT_EQ(6u, fsf->FarInputRecordToName(&record, nullptr, 0));
  // Not a key of the table, or not a key at all: 0.
  record.Event.KeyEvent.wVirtualKeyCode = VK_LWIN;
  EXPECT_EQ(0u, fsf->FarInputRecordToName(&record, small, 4));
  record.EventType = MOUSE_EVENT;
  EXPECT_EQ(0u, fsf->FarInputRecordToName(&record, small, 4));
}

TEST_F(SimHostServices, CallsAreRecordedInOrderWithCopiesOfTheirArguments) {
  wchar_t topic[] = L"Topic";
  psi.ShowHelp(L"module.dll", topic, far3::FHELP_USECONTENTS);
  topic[0] = L'X';  // the record keeps what the call saw
  // The pointer argument is recorded as a plain number, so an address that leads nowhere can be
  // used here.
  psi.AdvControl(&kPluginB, far3::ACTL_GETWINDOWTYPE, 17, reinterpret_cast<void*>(0x4000));
  std::vector<HostCall> calls = host.Calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("ShowHelp", calls[0].service);
  EXPECT_EQ(L"Topic", calls[0].Text("Topic"));
  EXPECT_EQ(static_cast<long long>(far3::FHELP_USECONTENTS), calls[0].Int("Flags"));
  EXPECT_EQ(TRUE, calls[0].result);
  EXPECT_EQ(GetCurrentThreadId(), calls[0].threadId);
  EXPECT_EQ("AdvControl", calls[1].service);
  EXPECT_TRUE(SameGuid(kPluginB, calls[1].Guid("PluginId")));
  EXPECT_EQ(far3::ACTL_GETWINDOWTYPE, calls[1].Int("Command"));
  EXPECT_EQ(17, calls[1].Int("Param1"));
  EXPECT_EQ(0x4000, calls[1].Int("Param2"));
  EXPECT_FALSE(calls[1].HasText("Missing"));
  // A missing number reads as 0, the same as a recorded 0.
  EXPECT_EQ(0, calls[1].Int("Missing"));
  host.ClearCalls();
  EXPECT_TRUE(host.Calls().empty());
}

TEST_F(SimHostServices, AHandlerAnswersInsteadOfTheScriptUntilRemoved) {
  host.AnswerMessage(4);
  // One button gives 1 * 10 + 1 = 11, which shows that the handler sees the recorded arguments and
  // that its result becomes the call's result.
  host.SetHandler("Message", [](const HostCall& call) { return call.Int("ButtonsNumber") * 10 + 1; });
  const wchar_t* lines[] = {L"Title"};
  EXPECT_EQ(11, Message(lines, 1));
  EXPECT_EQ(11, host.CallsOf("Message").at(0).result);
  // Setting a null handler removes it, and the service goes back to its queue.
  host.SetHandler("Message", nullptr);
  EXPECT_EQ(4, Message(lines, 1)) << "the handler must not have used up the scripted answer";
}

TEST_F(SimHostServices, TheMostRecentLiveHostRecordsTheCalls) {
  const wchar_t* lines[] = {L"Title"};
  {
    simhost::SimHost inner;
    EXPECT_EQ(&inner, simhost::SimHost::Current());
    inner.AnswerMessage(8);
    // The table was filled from the outer host, yet the call lands at the inner one: the host is
    // looked up at call time.
    EXPECT_EQ(8, Message(lines, 1));
    EXPECT_EQ(1u, inner.CallsOf("Message").size());
  }
  EXPECT_EQ(&host, simhost::SimHost::Current());
  // With the inner host gone the outer one answers again. Its queue is empty, hence -1, and the
  // inner host's call is not among its records.
  EXPECT_EQ(-1, Message(lines, 1));
  EXPECT_EQ(1u, host.CallsOf("Message").size());
}

}  // namespace
