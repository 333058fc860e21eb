// psi2.EditorControl against the simulated host's editor, which reads the
// Far 3 build 3000 records as the real host does: what reaches the editor,
// what comes back into the Far 2 records, and that the host never writes
// past what the Far 2 plugin handed in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "core/module_state.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "editor/editor_control.h"
#include "editor/editor_events.h"
#include "editor_windows.h"
#include "host_services.h"
#include "input/color_translation.h"
#include "sim_host.h"
#include "support/temp_folder.h"
#include "support/wrapped_instance.h"

using namespace kestrix;
using simhost::HostCall;
using simhost::SameGuid;

namespace {

// SetUp gives this owner to the wrapped plugin. The colour test looks for it on ranges added
// through EditorControl, and uses kOtherGuid for a range that must outlive their removal.
const GUID kPluginGuid = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kOtherGuid = {0x99999999, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};

// Each test sends Far 2 commands through EditorControl with wpi and checks two sides: the Far 2
// record that comes back, and the simulated editor's own state. The host is a member, so it is
// constructed before SetUp runs and destroyed only after TearDown.
class EditorControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    wpi = testing_support::NewHostedInstance(L"edittest.dll");
    // A fatal failure here leaves SetUp before the fields below are written, and GoogleTest then
    // skips the test body.
    ASSERT_NE(nullptr, wpi);
    wpi->m_PluginGuid = kPluginGuid;
    // An arbitrary number that the colour test expects to find again as the priority of an added
    // range.
    wpi->mn_EditorColorPriority = 77;
  }
  void TearDown() override {
    // The instance goes before the module state, the reverse of the order in SetUp.
    WrapperDelete(wpi);
    ModuleShutdown();
  }

  // The reference leads to the host's own editor object, so a test can see what a command did
  // without reading it back through the wrapper it is testing.
  simhost::SimEditor& Open(const std::wstring& text, const std::wstring& name = L"C:\\text\\sample.txt") {
    return host.Model<simhost::HostWindows>().OpenEditorText(name, text);
  }
  int Ctl(int command, void* param = nullptr) { return EditorControl(wpi, command, param); }
  // Some commands carry a number in the pointer argument itself: a key code, -1 for a key bar
  // redraw, or the index of a stack bookmark. Such a value must not be dereferenced.
  int CtlValue(int command, INT_PTR value) { return Ctl(command, reinterpret_cast<void*>(value)); }
  std::wstring Line(simhost::SimEditor& editor, size_t i) { return editor.Lines()[i].text; }

  simhost::SimHost host;
  WrappedPlugin* wpi = nullptr;
};

TEST_F(EditorControlTest, InfoArrivesInTheFar2Positions) {
  simhost::SimEditor& editor = Open(L"one\r\ntwo\r\nthree");
  far2::EditorSetPosition pos = {2, 3, -1, -1, -1, -1};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_SETPOSITION, &pos));
  far2::EditorInfo info;
  // The fill makes a field the wrapper forgets to write stand out, so even the zero expected in
  // CurState proves a write. It also lets the reserved words be checked as untouched.
  memset(&info, 0xCC, sizeof(info));
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_GETINFO, &info));
  EXPECT_EQ(editor.Id(), info.EditorID);
  EXPECT_EQ(80, info.WindowSizeX);
  EXPECT_EQ(3, info.TotalLines);
  EXPECT_EQ(2, info.CurLine);
  EXPECT_EQ(3, info.CurPos);
  EXPECT_EQ(3, info.CurTabPos);
  EXPECT_EQ(8, info.TabSize);
  EXPECT_EQ(10, info.BookMarkCount) << "Far 3's BookmarkCount";
  EXPECT_EQ(0u, info.CurState);
  EXPECT_EQ((UINT)CP_UTF8, info.CodePage);
  // CurState and CodePage are words 16 and 17 of the Far 2 record.
  const DWORD* words = reinterpret_cast<const DWORD*>(&info);
  // Word 17 counted from one is index 16. Going through raw words checks the layout itself, which
  // a named field cannot do because it moves along with the declaration.
  EXPECT_EQ((DWORD)CP_UTF8, words[16]);
  EXPECT_EQ(0xCCCCCCCCu, info.Reserved[0]) << "reserved words are not touched";

  far2::EditorSetString set = {0, L"ONE", nullptr, 3};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_SETSTRING, &set));
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_GETINFO, &info));
  EXPECT_EQ((DWORD)far3::ECSTATE_MODIFIED, info.CurState);
  EXPECT_EQ(0, Ctl(far2::ECTL_GETINFO));
}

TEST_F(EditorControlTest, StringsGoBothWaysAndBadLinesGiveZero) {
  simhost::SimEditor& editor = Open(L"alpha beta\ngamma");
  far2::EditorGetString get = {1, nullptr, nullptr, 0, 0, 0};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_GETSTRING, &get));
  EXPECT_EQ(1, get.StringNumber);
  EXPECT_EQ(5, get.StringLength);
  // The copy is bounded by StringLength, so the check does not rely on a terminating zero after
  // the text.
  EXPECT_EQ(std::wstring(L"gamma"), std::wstring(get.StringText, (size_t)get.StringLength));
  EXPECT_STREQ(L"", get.StringEOL);
  EXPECT_EQ(-1, get.SelStart);

  get.StringNumber = -1;  // the cursor line
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_GETSTRING, &get));
  EXPECT_EQ(-1, get.StringNumber) << "the host leaves the number as given";
  EXPECT_STREQ(L"\n", get.StringEOL);
  // The same record asked again follows the cursor.
  far2::EditorSetPosition down = {1, 0, -1, -1, -1, -1};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_SETPOSITION, &down));
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_GETSTRING, &get));
  EXPECT_EQ(std::wstring(L"gamma"), std::wstring(get.StringText, (size_t)get.StringLength));

  // The length wins over the terminating zero: 5 of the 7 characters are taken, so "DELTA!!" is
  // stored as "DELTA". The line had no ending before and gets the one given here.
  far2::EditorSetString set = {1, L"DELTA!!", L"\r\n", 5};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_SETSTRING, &set));
  EXPECT_EQ(L"DELTA", Line(editor, 1));
  EXPECT_EQ(L"\r\n", editor.Lines()[1].eol);

  for (int number : {2, 100, -2, -100000}) {
    far2::EditorGetString bad = {number, L"keep", nullptr, 4, 9, 9};
    EXPECT_EQ(0, Ctl(far2::ECTL_GETSTRING, &bad)) << number;
    EXPECT_EQ(number, bad.StringNumber) << "the record comes back as the host left it";
    EXPECT_STREQ(L"keep", bad.StringText);
    far2::EditorSetString badSet = {number, L"x", nullptr, 1};
    EXPECT_EQ(0, Ctl(far2::ECTL_SETSTRING, &badSet)) << number;
  }
  far2::EditorSetString negative = {0, L"x", nullptr, -1};
  EXPECT_EQ(0, Ctl(far2::ECTL_SETSTRING, &negative));
  EXPECT_EQ(0, Ctl(far2::ECTL_GETSTRING));
  EXPECT_EQ(0, Ctl(far2::ECTL_SETSTRING));
  EXPECT_EQ(L"alpha beta", Line(editor, 0));
}

TEST_F(EditorControlTest, NoEditorOpenMeansZeroForEveryCommand) {
  far2::EditorGetString get = {0, nullptr, nullptr, 0, 0, 0};
  EXPECT_EQ(0, Ctl(far2::ECTL_GETSTRING, &get));
  far2::EditorInfo info = {};
  EXPECT_EQ(0, Ctl(far2::ECTL_GETINFO, &info));
  // The name is filled beforehand, so the check after the call shows that a failed request leaves
  // the plugin's buffer alone.
  wchar_t name[16] = L"x";
  EXPECT_EQ(0, Ctl(far2::ECTL_GETFILENAME, name));
  EXPECT_STREQ(L"x", name);
  long lines[10];
  far2::EditorBookMarks marks = {lines, nullptr, nullptr, nullptr, {}};
  EXPECT_EQ(0, Ctl(far2::ECTL_GETBOOKMARKS, &marks));
}

TEST_F(EditorControlTest, PositionSelectionAndTabConversions) {
  simhost::SimEditor& editor = Open(L"\tab\nline two\nthree");
  far2::EditorSetPosition pos = {1, 4, -1, -1, -1, -1};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_SETPOSITION, &pos));
  EXPECT_EQ(1, editor.CurLine());
  EXPECT_EQ(4, editor.CurPos());
  // Negative fields leave the position alone; a line past the end goes to the last.
  far2::EditorSetPosition keep = {-1, -5, -1, -1, -1, -1};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_SETPOSITION, &keep));
  EXPECT_EQ(1, editor.CurLine());
  EXPECT_EQ(4, editor.CurPos());
  far2::EditorSetPosition past = {50, 0, -1, -1, -1, -1};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_SETPOSITION, &past));
  EXPECT_EQ(2, editor.CurLine());

  far2::EditorSelect select = {far2::BTYPE_STREAM, 1, 5, 3, 1};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_SELECT, &select));
  far2::EditorGetString get = {1, nullptr, nullptr, 0, 0, 0};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_GETSTRING, &get));
  EXPECT_EQ(5, get.SelStart);
  EXPECT_EQ(8, get.SelEnd);
  far2::EditorInfo info;
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_GETINFO, &info));
  EXPECT_EQ(far2::BTYPE_STREAM, info.BlockType);
  EXPECT_EQ(1, info.BlockStartLine);
  far2::EditorSelect outside = {far2::BTYPE_STREAM, 9, 0, 1, 1};
  EXPECT_EQ(0, Ctl(far2::ECTL_SELECT, &outside));
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_DELETEBLOCK));
  EXPECT_EQ(L"line ", Line(editor, 1));

  far2::EditorConvertPos convert = {0, 9, -7};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_TABTOREAL, &convert));
  EXPECT_EQ(2, convert.DestPos) << "tab position 9 is after the tab and 'a'";
  convert.SrcPos = 1;
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_REALTOTAB, &convert));
  EXPECT_EQ(8, convert.DestPos);
  for (int command : {(int)far2::ECTL_SETPOSITION, (int)far2::ECTL_SELECT, (int)far2::ECTL_TABTOREAL,
                      (int)far2::ECTL_REALTOTAB, (int)far2::ECTL_ADDCOLOR, (int)far2::ECTL_GETCOLOR,
                      (int)far2::ECTL_SETPARAM, (int)far2::ECTL_UNDOREDO}) {
    // The log is emptied for each command, so an empty list afterwards proves that the wrapper
    // itself turned the null record away without asking the host.
    host.ClearCalls();
    EXPECT_EQ(0, Ctl(command)) << command;
    EXPECT_TRUE(host.CallsOf("EditorControl").empty()) << command;
  }
}

TEST_F(EditorControlTest, ColoursCarryTheConfiguredPriorityAndThePluginAsOwner) {
  simhost::SimEditor& editor = Open(L"coloured text");
  // Of 0x11F only the low byte 0x1F counts: foreground 0xF in the low four bits, background 0x1 in
  // the high four. The host must receive them as two separate colours flagged as 4-bit indexes.
  far2::EditorColor add = {0, 0, 2, 5, 0x11F};  // bits above the low byte are ignored
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_ADDCOLOR, &add));
  ASSERT_EQ(1u, editor.Colors().size());
  const simhost::EditorColorRange& range = editor.Colors()[0];
  EXPECT_EQ(2, range.start);
  EXPECT_EQ(5, range.end);
  EXPECT_EQ(77u, range.priority);
  EXPECT_TRUE(SameGuid(kPluginGuid, range.owner));
  EXPECT_EQ(far3::FCF_4BITMASK, range.color.Flags & far3::FCF_4BITMASK);
  // The mask drops the top byte, which is not part of the colour index.
  EXPECT_EQ(0xFu, range.color.ForegroundColor & 0xFFFFFF);
  EXPECT_EQ(0x1u, range.color.BackgroundColor & 0xFFFFFF);

  // Another plugin's colour from the same position stays when ours goes.
  far3::EditorColor theirs;
  memset(&theirs, 0, sizeof(theirs));
  theirs.StructSize = sizeof(theirs);
  theirs.StringNumber = 0;
  theirs.StartPos = 2;
  theirs.EndPos = 3;
  // Red is the lowest byte of the colour value. Its nearest console colour is bright red, 0xC, and
  // the black background gives 0, so the Far 2 attribute expected below is 0x0C.
  theirs.Color.ForegroundColor = 0xFF0000FF;  // RGB red text
  theirs.Color.BackgroundColor = 0xFF000000;
  theirs.Owner = kOtherGuid;
  // This goes straight to the host's Far 3 function, because the wrapper would put in the plugin's
  // own GUID, and a Far 2 record has no room for an RGB colour.
  ASSERT_EQ(TRUE, wpi->psi3.EditorControl(-1, far3::ECTL_ADDCOLOR, 0, &theirs));

  far2::EditorColor get = {0, 1, 0, 0, 0};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_GETCOLOR, &get));
  EXPECT_EQ(2, get.StartPos);
  EXPECT_EQ(3, get.EndPos);
  EXPECT_EQ(Far3ColorToFar2(theirs.Color), get.Color) << "RGB comes back as the nearest console colours";
  EXPECT_EQ(0x0C, get.Color);
  far2::EditorColor missing = {0, 5, -1, -1, 0x77};
  EXPECT_EQ(0, Ctl(far2::ECTL_GETCOLOR, &missing));
  EXPECT_EQ(-1, missing.StartPos) << "nothing comes back for a colour that is not there";
  EXPECT_EQ(0x77, missing.Color);

  // Colour 0 asks for removal, which has to become Far 3's separate ECTL_DELCOLOR command. Both
  // ranges start at position 2, so the owner alone decides which of them goes.
  far2::EditorColor remove = {0, 0, 2, 0, 0};
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_ADDCOLOR, &remove));
  ASSERT_EQ(1u, editor.Colors().size());
  EXPECT_TRUE(SameGuid(kOtherGuid, editor.Colors()[0].owner));
  EXPECT_EQ(far3::ECTL_DELCOLOR, host.CallsOf("EditorControl").back().Int("Command"));
}

TEST_F(EditorControlTest, AKeyCodeReachesTheEditorAsAKeyEvent) {
  Open(L"");
  INPUT_RECORD seen;
  memset(&seen, 0, sizeof(seen));
  // The handler answers in the host's place and copies the record during the call, since the
  // pointer in Param2 need not stay valid once the call returns.
  host.SetHandler("EditorControl", [&](const HostCall& call) -> long long {
    if (call.Int("Command") == far3::ECTL_PROCESSINPUT)
      seen = *reinterpret_cast<const INPUT_RECORD*>(static_cast<UINT_PTR>(call.Int("Param2")));
    return TRUE;
  });
  // The low part 0x41 must arrive as the virtual key code, and the bit 0x01000000 as a pressed
  // Ctrl.
  EXPECT_EQ(TRUE, CtlValue(far2::ECTL_PROCESSKEY, 0x01000041));
  EXPECT_EQ(KEY_EVENT, seen.EventType);
  EXPECT_TRUE(seen.Event.KeyEvent.bKeyDown);
  EXPECT_EQ(0x41, seen.Event.KeyEvent.wVirtualKeyCode);
  // Both Ctrl bits are masked in, so the comparison also demands that the right Ctrl is not
  // reported.
  EXPECT_EQ((DWORD)LEFT_CTRL_PRESSED, seen.Event.KeyEvent.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED));
}

// A Far 2 plugin that hands a key it caught back to the editor, as Far 2
// plugins do from ProcessEditorInputW (Far 2 gives ECTL_PROCESSKEY to the
// editor alone).
WrappedPlugin* g_KeyPlugin = nullptr;
// The counter and the plugin pointer are globals because an export is a plain function that
// receives nothing but the input record.
int g_KeyPluginInputs = 0;
// Stands in for the library's input export. It calls EditorControl while ProcessEditorInputW is
// still running, which is the nesting the test needs, and its 1 claims the typed key.
int WINAPI HandKeyBack(const INPUT_RECORD* rec) {
  ++g_KeyPluginInputs;
  EditorControl(g_KeyPlugin, far2::ECTL_PROCESSKEY, reinterpret_cast<void*>(static_cast<INT_PTR>(far2::KEY_ENTER)));
  return 1;
}

// The typed key goes to the export, which sends Enter through ECTL_PROCESSKEY. The host handler
// then offers that record to ProcessEditorInputW again, inside the first call. This inner call
// must answer 0 without entering the export, or the two would call each other without end.
TEST_F(EditorControlTest, AKeyTheLibraryHandsBackDoesNotComeBackToItsInput) {
  Open(L"x");
  g_KeyPlugin = wpi;
  g_KeyPluginInputs = 0;
  wpi->m_Far2Exports.ProcessEditorInputW = reinterpret_cast<FARPROC>(&HandKeyBack);
  // Far 3's ECTL_PROCESSINPUT offers the record to the plugins' input first.
  int depth = 0, reachedEditor = 0;
  host.SetHandler("EditorControl", [&](const HostCall& call) -> long long {
    if (call.Int("Command") != far3::ECTL_PROCESSINPUT) return 0;
    // The depth counts entries and is not lowered on return, so it is set back before the second
    // round. Without this stop a loop would exhaust the stack instead of failing an expectation.
    if (++depth > 4) return TRUE;  // far enough to show a loop
    far3::ProcessEditorInputInfo info;
    memset(&info, 0, sizeof(info));
    info.StructSize = sizeof(info);
    info.Rec = *reinterpret_cast<const INPUT_RECORD*>(static_cast<UINT_PTR>(call.Int("Param2")));
    // Zero means that no plugin took the key, so it goes on to the editor.
    if (!ProcessEditorInputW(wpi, &info)) ++reachedEditor;
    return TRUE;
  });
  far3::ProcessEditorInputInfo typed;
  memset(&typed, 0, sizeof(typed));
  typed.StructSize = sizeof(typed);
  typed.Rec.EventType = KEY_EVENT;
  typed.Rec.Event.KeyEvent.bKeyDown = TRUE;
  typed.Rec.Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
  EXPECT_EQ(1, ProcessEditorInputW(wpi, &typed));
  EXPECT_EQ(1, g_KeyPluginInputs) << "the key handed back is the editor's, not the plugin's again";
  EXPECT_EQ(1, reachedEditor);
  // Afterwards typed keys reach the plugin again.
  depth = 0;
  EXPECT_EQ(1, ProcessEditorInputW(wpi, &typed));
  // The count rises by exactly one: the second typed key enters the export, and the Enter it hands
  // back again does not. A guard left set after the first round would keep the count at 1.
  EXPECT_EQ(2, g_KeyPluginInputs);
}

// The steps build on one another. With the cursor at 2, 'c' and "de" turn "ab" into "abcde" and
// move the cursor to the end, so the inserted line break adds a second line. Deleting brings the
// count to 1 and undo brings it back to 2; setting the title in between does not use up an undo
// step.
TEST_F(EditorControlTest, TypedCharactersAndPassedCommandsChangeTheText) {
  simhost::SimEditor& editor = Open(L"ab");
  far2::EditorSetPosition end = {0, 2, -1, -1, -1, -1};
  Ctl(far2::ECTL_SETPOSITION, &end);
  EXPECT_EQ(TRUE, CtlValue(far2::ECTL_PROCESSKEY, 'c'));
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_INSERTTEXT, const_cast<wchar_t*>(L"de")));
  EXPECT_EQ(L"abcde", Line(editor, 0));
  int indent = 0;
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_INSERTSTRING, &indent));
  EXPECT_EQ(2u, editor.Lines().size());
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_DELETESTRING));
  EXPECT_EQ(1u, editor.Lines().size());
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_SETTITLE, const_cast<wchar_t*>(L"Title")));
  EXPECT_EQ(L"Title", editor.Title());
  far2::EditorUndoRedo undo = {far2::EUR_UNDO, {}};
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_UNDOREDO, &undo));
  EXPECT_EQ(2u, editor.Lines().size()) << "the deleted line is back";
  EXPECT_EQ(0, Ctl(far2::ECTL_TURNOFFMARKINGBLOCK));
  // An editor is open here, so these zeros come from the command numbers and not from a missing
  // editor.
  for (int command : {34, 35, 100, -1}) EXPECT_EQ(0, Ctl(command)) << command;
}

TEST_F(EditorControlTest, ParametersOfKnownTypesOnly) {
  simhost::SimEditor& editor = Open(L"x");
  far2::EditorSetParameter tab = {far2::ESPT_TABSIZE, {4}, 0, 0};
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_SETPARAM, &tab));
  EXPECT_EQ(4, editor.TabSize());
  // Clearing the log first lets the last check of this part show that neither type 12 nor type -1
  // reached the host.
  host.ClearCalls();
  far2::EditorSetParameter unknown = {12, {4}, 0, 0};
  EXPECT_EQ(0, Ctl(far2::ECTL_SETPARAM, &unknown));
  unknown.Type = -1;
  EXPECT_EQ(0, Ctl(far2::ECTL_SETPARAM, &unknown));
  EXPECT_TRUE(host.CallsOf("EditorControl").empty());

  wchar_t div[64];
  // The 64 is the size of div in characters. The answer counts the terminating zero, hence the
  // length plus one.
  far2::EditorSetParameter word = {far2::ESPT_GETWORDDIV, {0}, 0, 64};
  // Braces initialise only the first member of a union, here the number, so the pointer needs its
  // own assignment.
  word.Param.wszParam = div;
  const wchar_t* expected = L"~!%^&*()+|{}:\"<>?`-=\\[];',./";
  EXPECT_EQ((int)wcslen(expected) + 1, Ctl(far2::ECTL_SETPARAM, &word));
  EXPECT_STREQ(expected, div) << "the host writes into the plugin's buffer";
}

// A Far 2 key bar: the host shows the converted labels; -1 only redraws
// them, null gives back the host's own.
TEST_F(EditorControlTest, KeyBarsReachTheHostInsideASizedRecord) {
  simhost::SimEditor& editor = Open(L"x");
  far2::KeyBarTitles bar;
  memset(&bar, 0, sizeof(bar));
  // The index is one less than the key number: entry 0 is F1 and entry 6 is F7. Entries left null
  // produce no label, so exactly three reach the host, with the plain ones ahead of the Ctrl one.
  bar.Titles[0] = const_cast<wchar_t*>(L"Help");
  bar.Titles[6] = const_cast<wchar_t*>(L"Upper");
  bar.CtrlTitles[6] = const_cast<wchar_t*>(L"Lower");
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_SETKEYBAR, &bar));
  ASSERT_EQ(3u, editor.KeyBar().size());
  EXPECT_EQ(VK_F1, editor.KeyBar()[0].virtualKey);
  EXPECT_EQ(L"Help", editor.KeyBar()[0].text);
  EXPECT_EQ(VK_F7, editor.KeyBar()[1].virtualKey);
  EXPECT_EQ(L"Upper", editor.KeyBar()[1].text);
  EXPECT_EQ(L"Lower", editor.KeyBar()[2].text);
  EXPECT_TRUE(editor.KeyBar()[2].controlState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED));
  EXPECT_FALSE(editor.KeyBarIsDefault());
  // Redraws are compared with a count taken here, because setting the labels may already have
  // caused some.
  int redraws = editor.KeyBarRedraws();
  EXPECT_EQ(TRUE, CtlValue(far2::ECTL_SETKEYBAR, -1));
  EXPECT_EQ(redraws + 1, editor.KeyBarRedraws());
  EXPECT_FALSE(editor.KeyBarIsDefault()) << "-1 keeps the plugin's labels";
  EXPECT_EQ(3u, editor.KeyBar().size());
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_SETKEYBAR, nullptr));
  EXPECT_TRUE(editor.KeyBarIsDefault());
  EXPECT_TRUE(editor.KeyBar().empty());

  // The host reads a bare key bar's label count as a record size and refuses it.
  far3::KeyBarLabel labels[3] = {};
  far3::KeyBarTitles bare = {3, labels};
  EXPECT_EQ(0, wpi->psi3.EditorControl(-1, far3::ECTL_SETKEYBAR, 0, &bare));
}

// The Far 2 record with room after it, so a write past it shows.
struct FencedBookmarks {
  far2::EditorBookMarks marks;
  // The fence must follow the record directly. A host that took the record for the larger Far 3
  // one would then change the fill pattern here and not unrelated stack memory.
  DWORD fence[64];
};

TEST_F(EditorControlTest, BookmarksAreFetchedIntoABlockOfOurOwnAndCopiedOut) {
  simhost::SimEditor& editor = Open(L"0\n1\n2\n3\n4\n5\n6\n7");
  simhost::EditorBookmark mark;
  mark.line = 3;
  mark.cursor = 1;
  mark.screenLine = 2;
  mark.leftPos = 0;
  editor.SetBookmark(4, mark);
  // The arrays have one entry more than the editor's ten bookmarks, so entry 10 must keep its fill
  // value.
  long line[11], cursor[11], screen[11];
  for (int i = 0; i < 11; ++i) line[i] = cursor[i] = screen[i] = 0x5A5A;
  FencedBookmarks fenced;
  memset(&fenced, 0xAB, sizeof(fenced));
  fenced.marks.Line = line;
  fenced.marks.Cursor = cursor;
  fenced.marks.ScreenLine = screen;
  fenced.marks.LeftPos = nullptr;  // Far 2 skips an array not given
  // The count is taken right before the call and compared after it, so a temporary block left
  // behind shows as a difference.
  long blocks = WrapperHeapLiveBlocks();
  ASSERT_EQ(TRUE, Ctl(far2::ECTL_GETBOOKMARKS, &fenced.marks));
  EXPECT_EQ(3, line[4]);
  EXPECT_EQ(1, cursor[4]);
  EXPECT_EQ(2, screen[4]);
  EXPECT_EQ(-1, line[0]);
  EXPECT_EQ(0x5A5A, line[10]) << "no more entries than the editor's bookmark count";
  for (DWORD word : fenced.fence) ASSERT_EQ(0xABABABABu, word) << "nothing written past the Far 2 record";
  EXPECT_EQ(blocks, WrapperHeapLiveBlocks()) << "the block is freed";
  EXPECT_EQ(0, Ctl(far2::ECTL_GETBOOKMARKS));
}

// Without a record the command answers how many bookmarks there are, which lets a plugin size its
// arrays. With a record it fills the arrays that are given and answers the same count.
TEST_F(EditorControlTest, StackBookmarksCountFirstThenTheEntries) {
  simhost::SimEditor& editor = Open(L"0\n1\n2\n3");
  EXPECT_EQ(0, Ctl(far2::ECTL_GETSTACKBOOKMARKS));
  far2::EditorSetPosition pos = {2, 1, -1, -1, -1, -1};
  Ctl(far2::ECTL_SETPOSITION, &pos);
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_ADDSTACKBOOKMARK));
  pos.CurLine = 3;
  Ctl(far2::ECTL_SETPOSITION, &pos);
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_ADDSTACKBOOKMARK));
  ASSERT_EQ(2u, editor.SessionBookmarks().size());
  EXPECT_EQ(2, Ctl(far2::ECTL_GETSTACKBOOKMARKS));
  long line[2] = {-9, -9}, cursor[2] = {-9, -9};
  FencedBookmarks fenced;
  memset(&fenced, 0xAB, sizeof(fenced));
  fenced.marks.Line = line;
  fenced.marks.Cursor = cursor;
  fenced.marks.ScreenLine = nullptr;
  fenced.marks.LeftPos = nullptr;
  EXPECT_EQ(2, Ctl(far2::ECTL_GETSTACKBOOKMARKS, &fenced.marks));
  EXPECT_EQ(2, line[0]);
  EXPECT_EQ(3, line[1]);
  EXPECT_EQ(1, cursor[1]);
  for (DWORD word : fenced.fence) ASSERT_EQ(0xABABABABu, word);
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_PREVSTACKBOOKMARK));
  EXPECT_EQ(2, editor.CurLine());
  EXPECT_EQ(TRUE, CtlValue(far2::ECTL_DELETESTACKBOOKMARK, 0));
  EXPECT_EQ(1, Ctl(far2::ECTL_GETSTACKBOOKMARKS));
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_CLEARSTACKBOOKMARKS));
  EXPECT_EQ(0, Ctl(far2::ECTL_GETSTACKBOOKMARKS));
}

// The Far 2 call passes a bare pointer with no size, while the host copies nothing when the size
// is 0. The length therefore has to be asked for before the copy.
TEST_F(EditorControlTest, TheFileNameIsAskedForByLengthFirst) {
  Open(L"", L"C:\\Documents\\a rather long file name.txt");
  const std::wstring name = L"C:\\Documents\\a rather long file name.txt";
  EXPECT_EQ((int)name.size() + 1, Ctl(far2::ECTL_GETFILENAME));
  std::vector<wchar_t> buffer(name.size() + 8, L'#');
  EXPECT_EQ((int)name.size() + 1, Ctl(far2::ECTL_GETFILENAME, buffer.data()));
  EXPECT_EQ(name, std::wstring(buffer.data()));
  // The name has 40 characters, so the answer is 41. The zero lands at index 40, and index 41 must
  // still hold the fill character.
  EXPECT_EQ(L'#', buffer[name.size() + 1]);
  // Given no size the host copies nothing.
  wchar_t untouched[4] = L"abc";
  EXPECT_EQ((intptr_t)name.size() + 1, wpi->psi3.EditorControl(-1, far3::ECTL_GETFILENAME, 0, untouched));
  EXPECT_STREQ(L"abc", untouched);
}

TEST_F(EditorControlTest, SavingWithoutARecordUsesTheEditorsOwnFile) {
  testing_support::TempFolder folder;
  simhost::SimEditor& editor = Open(L"saved text\r\nline 2", folder.file(L"saved.txt"));
  // The null line ending keeps the one already there, as the "\r\n" in the saved file shows.
  far2::EditorSetString set = {0, L"SAVED text", nullptr, 10};
  Ctl(far2::ECTL_SETSTRING, &set);
  EXPECT_TRUE(editor.Modified());
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_SAVEFILE));
  EXPECT_FALSE(editor.Modified());
  EXPECT_EQ(L"SAVED text\r\nline 2", testing_support::ReadTextFile(folder.file(L"saved.txt")));
  far2::EditorSaveFile as = {folder.file(L"other.txt").c_str(), L"\n", CP_UTF8};
  std::wstring other = folder.file(L"other.txt");
  as.FileName = other.c_str();
  // The ending given in the record replaces the "\r\n" between the two lines. The last line had
  // none and gets none.
  EXPECT_EQ(TRUE, Ctl(far2::ECTL_SAVEFILE, &as));
  EXPECT_EQ(L"SAVED text\nline 2", testing_support::ReadTextFile(other));
}

}  // namespace
