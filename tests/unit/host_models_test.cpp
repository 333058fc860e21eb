// The simulated host's editor, viewer, settings and macro models on their
// own: they read the Far 3 build 3000 records the way the real host does,
// refuse records whose StructSize is too small, answer size-first queries
// with the size and write only into room they were given, and act on keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/far3.h"
#include "editor_windows.h"
#include "macro_engine.h"
#include "settings_store.h"
#include "sim_host.h"

namespace {

using simhost::SimEditor;

// Drives the simulated host's models through the control calls a plugin would make and checks both
// the answer and the memory handed in. Editor tests start from Open(), while the others fetch a
// model by type from the host. gtest builds a new fixture object per test, so windows, stored
// settings and macro errors do not carry over from one test to the next. The size tests fill their
// buffers with a marker (0xAB or '#') beforehand, which makes a write into too little room, or
// past the stated size, visible afterwards.
class HostModels : public ::testing::Test {
 protected:
  // The fixed name C:\m.txt is 8 characters long, and the file name test counts on that length.
  SimEditor& Open(const std::wstring& text) {
    return host.Model<simhost::HostWindows>().OpenEditorText(L"C:\\m.txt", text);
  }
  simhost::SimHost host;
};

TEST_F(HostModels, EditorRecordsWithTooSmallAStructSizeAreRefused) {
  SimEditor& editor = Open(L"abc");
  far3::EditorGetString get;
  // Zeroed first, so that a StringText still null after the call shows that the refusal wrote
  // nothing into the record.
  memset(&get, 0, sizeof(get));
  get.StructSize = sizeof(get) - 4;
  get.StringNumber = 0;
  EXPECT_EQ(0, editor.Control(far3::ECTL_GETSTRING, 0, &get));
  EXPECT_EQ(nullptr, get.StringText);
  far3::EditorInfo info;
  memset(&info, 0, sizeof(info));
  info.StructSize = 8;
  EXPECT_EQ(0, editor.Control(far3::ECTL_GETINFO, 0, &info));
  EXPECT_EQ(0, info.TotalLines);
  // The first value is StructSize: 4 bytes cannot cover the position fields behind it, so the
  // otherwise valid move must be refused.
  far3::EditorSetPosition pos = {4, 0, 2, -1, -1, -1, -1};
  EXPECT_EQ(0, editor.Control(far3::ECTL_SETPOSITION, 0, &pos));
  far3::EditorColor color;
  memset(&color, 0, sizeof(color));
  color.StructSize = 20;  // a Far 2 EditorColor's size
  EXPECT_EQ(0, editor.Control(far3::ECTL_ADDCOLOR, 0, &color));
  EXPECT_TRUE(editor.Colors().empty());
  far3::EditorUndoRedo undo = {4, far3::EUR_UNDO};
  EXPECT_EQ(0, editor.Control(far3::ECTL_UNDOREDO, 0, &undo));
  // A missing record gets the same 0 as a short one, and so does the command number 999 that the
  // editor does not know.
  EXPECT_EQ(0, editor.Control(far3::ECTL_GETSTRING, 0, nullptr));
  EXPECT_EQ(0, editor.Control(999, 0, nullptr));
}

TEST_F(HostModels, BookmarksAnswerTheirSizeAndWriteOnlyIntoRoomGiven) {
  SimEditor& editor = Open(L"a\nb");
  // Ten bookmarks with four arrays of intptr_t behind the record. With a 4-byte intptr_t that is
  // 10 * 4 * 4 = 160 bytes, which fits into the 256 of block.rest.
  const size_t needed = sizeof(far3::EditorBookmarks) + 10 * 4 * sizeof(intptr_t);
  EXPECT_EQ((intptr_t)needed, editor.Control(far3::ECTL_GETBOOKMARKS, 0, nullptr));
  struct {
    far3::EditorBookmarks marks;
    unsigned char rest[256];
  } block;
  memset(&block, 0xAB, sizeof(block));
  block.marks.StructSize = sizeof(far3::EditorBookmarks);
  // One byte short of enough. The answer is still the full size, so a caller can tell from it how
  // much room to provide before asking again.
  block.marks.Size = needed - 1;
  EXPECT_EQ((intptr_t)needed, editor.Control(far3::ECTL_GETBOOKMARKS, 0, &block.marks));
  EXPECT_EQ(0xABu, block.rest[0]) << "too small: nothing written";
  block.marks.Size = needed;
  EXPECT_EQ((intptr_t)needed, editor.Control(far3::ECTL_GETBOOKMARKS, 0, &block.marks));
  EXPECT_EQ(10u, block.marks.Count);
  EXPECT_EQ(reinterpret_cast<intptr_t*>(&block.marks + 1), block.marks.Line) << "arrays follow the record";
  // No bookmark has been set in this editor, and an empty slot reads as line -1 instead of 0,
  // which would be a real line.
  EXPECT_EQ(-1, block.marks.Line[0]);
  EXPECT_EQ(0xABu, block.rest[needed - sizeof(far3::EditorBookmarks)]) << "nothing past the size";
  // The session stack is empty: just the record.
  EXPECT_EQ((intptr_t)sizeof(far3::EditorBookmarks), editor.Control(far3::ECTL_GETSESSIONBOOKMARKS, 0, nullptr));
  block.marks.StructSize = 4;
  EXPECT_EQ(0, editor.Control(far3::ECTL_GETBOOKMARKS, 0, &block.marks));
}

TEST_F(HostModels, TheFileNameIsCopiedOnlyWhenTheSizeIsLargerThanTheName) {
  SimEditor& editor = Open(L"");
  wchar_t buffer[16];
  wmemset(buffer, L'#', 16);
  // The name needs 8 characters and a terminator, so 9 is the answer whether or not it was copied.
  // A size of 8 would lose the terminator and must leave the buffer alone.
  EXPECT_EQ(9, editor.Control(far3::ECTL_GETFILENAME, 8, buffer));
  EXPECT_EQ(L'#', buffer[0]);
  EXPECT_EQ(9, editor.Control(far3::ECTL_GETFILENAME, 9, buffer));
  EXPECT_STREQ(L"C:\\m.txt", buffer);
}

TEST_F(HostModels, TheEditorActsOnKeysNoPluginTook) {
  SimEditor& editor = Open(L"ab\ncd");
  // The text goes "ab" to "abX", Enter opens an empty second line, and Y lands there: "abX", "Y",
  // "cd".
  editor.PressKey(VK_END);
  editor.TypeText(L"X");
  editor.PressKey(VK_RETURN);
  editor.TypeText(L"Y");
  ASSERT_EQ(3u, editor.Lines().size());
  EXPECT_EQ(L"abX", editor.Lines()[0].text);
  EXPECT_EQ(L"Y", editor.Lines()[1].text);
  editor.PressKey(VK_HOME);
  editor.PressKey(VK_BACK);
  EXPECT_EQ(L"abXY", editor.Lines()[0].text) << "Backspace at the start joins the lines";
  EXPECT_EQ(2u, editor.Lines().size());
  // Backspace left the cursor at the joint between "abX" and "Y". End moves it behind the Y, where
  // Delete has no character left in the line and pulls up "cd".
  editor.PressKey(VK_END);
  editor.PressKey(VK_DELETE);
  EXPECT_EQ(L"abXYcd", editor.Lines()[0].text) << "Delete at the end of a line joins the next one";
  EXPECT_EQ(1u, editor.Lines().size());
  EXPECT_TRUE(editor.Modified());
  std::wstring shown = editor.Render();
  // The bar marks the cursor, which stays at column 4 while "cd" is joined on behind it.
  EXPECT_NE(std::wstring::npos, shown.find(L">   1 abXY|cd")) << shown;
  EXPECT_NE(std::wstring::npos, shown.find(L"*modified*")) << shown;
  // Every change went out as EE_CHANGE, every key was followed by a redraw.
  size_t changes = 0, redraws = 0;
  for (const simhost::EditorEventSent& e : editor.EventsSent()) {
    if (e.event == far3::EE_CHANGE) ++changes;
    if (e.event == far3::EE_REDRAW) ++redraws;
  }
  // Five inputs change the text: X, Enter, Y, Backspace and Delete. Home and End only move the
  // cursor, so they add redraws but no changes.
  EXPECT_GE(changes, 5u);
  EXPECT_GE(redraws, 7u);
}

TEST_F(HostModels, SelectionsShowInTheTextAndInGetString) {
  SimEditor& editor = Open(L"one two\nthree four\nfive");
  far3::EditorSelect select = {sizeof(select), far3::BTYPE_STREAM, 0, 4, 5, 2};
  ASSERT_EQ(TRUE, editor.Control(far3::ECTL_SELECT, 0, &select));
  intptr_t s, e;
  editor.LineSelection(0, &s, &e);
  EXPECT_EQ(4, s);
  EXPECT_EQ(-1, e);
  editor.LineSelection(1, &s, &e);
  EXPECT_EQ(0, s);
  EXPECT_EQ(5, e);
  editor.LineSelection(2, &s, &e);
  EXPECT_EQ(-1, s);
  std::wstring shown = editor.Render();
  EXPECT_NE(std::wstring::npos, shown.find(L"one [two]")) << shown;
  EXPECT_NE(std::wstring::npos, shown.find(L"[three] four")) << shown;
  far3::EditorSelect column = {sizeof(column), far3::BTYPE_COLUMN, 1, 1, 2, 2};
  ASSERT_EQ(TRUE, editor.Control(far3::ECTL_SELECT, 0, &column));
  ASSERT_EQ(TRUE, editor.Control(far3::ECTL_DELETEBLOCK, 0, nullptr));
  EXPECT_EQ(L"tee four", editor.Lines()[1].text);
  EXPECT_EQ(L"fe", editor.Lines()[2].text);
}

TEST_F(HostModels, ViewerNameOnlyThroughItsOwnQueryAndRecordsBySize) {
  simhost::HostWindows& windows = host.Model<simhost::HostWindows>();
  wchar_t self[MAX_PATH];
  // The running test executable serves as a file that is sure to exist, so the test needs no
  // sample of its own.
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_EQ(TRUE, windows.Viewer(self, nullptr, 0, CP_UTF8));
  EXPECT_EQ(0, windows.Viewer(L"Z:\\missing\\file", nullptr, 0, 0));
  EXPECT_EQ(0, windows.Viewer(nullptr, nullptr, 0, 0));
  // The size counts the terminator, hence the + 1 below. The ID -1 stands for the current viewer.
  intptr_t size = windows.ViewerControl(-1, far3::VCTL_GETFILENAME, 0, nullptr);
  EXPECT_EQ((intptr_t)wcslen(self) + 1, size);
  far3::ViewerInfo info;
  memset(&info, 0, sizeof(info));
  info.StructSize = 40;
  EXPECT_EQ(0, windows.ViewerControl(-1, far3::VCTL_GETINFO, 0, &info));
  info.StructSize = sizeof(info);
  EXPECT_EQ(TRUE, windows.ViewerControl(-1, far3::VCTL_GETINFO, 0, &info));
  EXPECT_GT(info.FileSize, 0);
  far3::ViewerSetMode mode = {sizeof(mode), far3::VSMT_VIEWMODE, {3}, 0};
  EXPECT_EQ(0, windows.ViewerControl(-1, far3::VCTL_SETMODE, 0, &mode)) << "no view mode 3";
  EXPECT_EQ(0, windows.ViewerControl(77, far3::VCTL_GETINFO, 0, &info)) << "no viewer of that ID";
  // One of the three open calls worked, so the failed ones must not have left a window behind.
  EXPECT_EQ(2u, windows.Count());
  EXPECT_EQ(far3::MACROAREA_VIEWER, host.MacroArea());
  EXPECT_EQ(TRUE, windows.ViewerControl(-1, far3::VCTL_QUIT, 0, nullptr));
  EXPECT_EQ(nullptr, windows.CurrentViewer());
  EXPECT_EQ(far3::MACROAREA_SHELL, host.MacroArea());
}

TEST_F(HostModels, PluginSettingsAreAskedByTypeTheHostsSayTheirType) {
  simhost::SettingsStore& store = host.Model<simhost::SettingsStore>();
  const GUID plugin = {0x1234, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // The handle goes in as INVALID_HANDLE_VALUE and SCTL_CREATE replaces it with the one that the
  // later calls need.
  far3::FarSettingsCreate create = {sizeof(create), plugin, INVALID_HANDLE_VALUE};
  ASSERT_EQ(TRUE, store.Control(INVALID_HANDLE_VALUE, far3::SCTL_CREATE, 0, &create));
  far3::FarSettingsItem item;
  memset(&item, 0, sizeof(item));
  item.StructSize = sizeof(item);
  item.Name = L"Count";
  item.Type = far3::FST_QWORD;
  item.Number = 42;
  EXPECT_EQ(TRUE, store.Control(create.Handle, far3::SCTL_SET, 0, &item));
  // Cleared so that the 42 read back below can only come from the store, not from what the record
  // still held.
  item.Number = 0;
  item.Type = far3::FST_STRING;
  EXPECT_EQ(0, store.Control(create.Handle, far3::SCTL_GET, 0, &item)) << "asked for another type";
  item.Type = far3::FST_QWORD;
  EXPECT_EQ(TRUE, store.Control(create.Handle, far3::SCTL_GET, 0, &item));
  EXPECT_EQ(42u, item.Number);
  item.Root = 17;
  EXPECT_EQ(0, store.Control(create.Handle, far3::SCTL_GET, 0, &item)) << "a plugin has root 0 only";
  EXPECT_EQ(TRUE, store.Control(create.Handle, far3::SCTL_FREE, 0, nullptr));
  EXPECT_EQ(0, store.Control(create.Handle, far3::SCTL_GET, 0, &item)) << "a freed handle";
  // A size of 8 does not reach the handle field, so the request that worked above is now refused.
  create.StructSize = 8;
  EXPECT_EQ(0, store.Control(INVALID_HANDLE_VALUE, far3::SCTL_CREATE, 0, &create));
}

TEST_F(HostModels, MacroErrorsAreAnsweredSizeFirst) {
  simhost::MacroEngine& engine = host.Model<simhost::MacroEngine>();
  far3::MacroSendMacroText send;
  memset(&send, 0, sizeof(send));
  send.StructSize = sizeof(send);
  // The unclosed bracket makes the text fail the check, which leaves the error that is queried
  // next.
  send.SequenceText = L"Keys(";
  EXPECT_EQ(0, engine.Control(nullptr, far3::MCTL_SENDSTRING, far3::MSSC_CHECK, &send));
  intptr_t size = engine.Control(nullptr, far3::MCTL_GETLASTERROR, 0, nullptr);
  // The faulty source follows the record: "Keys(" is 5 characters, 6 with the terminator.
  EXPECT_EQ((intptr_t)(sizeof(far3::MacroParseResult) + 6 * sizeof(wchar_t)), size);
  // Eight spare bytes behind the answer keep the marker, so a write past the stated size would
  // show.
  std::vector<unsigned char> block((size_t)size + 8, 0xAB);
  far3::MacroParseResult* result = reinterpret_cast<far3::MacroParseResult*>(block.data());
  result->StructSize = sizeof(*result);
  // Here the room is passed as a parameter of its own, while StructSize only describes the fixed
  // part of the record.
  EXPECT_EQ(size, engine.Control(nullptr, far3::MCTL_GETLASTERROR, size - 1, result));
  EXPECT_EQ(0xABu, block[sizeof(far3::MacroParseResult)]) << "too small: nothing written";
  EXPECT_EQ(size, engine.Control(nullptr, far3::MCTL_GETLASTERROR, size, result));
  EXPECT_STREQ(L"Keys(", result->ErrSrc);
  EXPECT_EQ(0xABu, block[(size_t)size]);
  send.StructSize = 16;
  EXPECT_EQ(0, engine.Control(nullptr, far3::MCTL_SENDSTRING, far3::MSSC_POST, &send));
  // Neither the check nor the refused post may leave a macro waiting.
  EXPECT_TRUE(engine.Posted().empty());
}

}  // namespace
