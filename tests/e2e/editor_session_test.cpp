// Editor, viewer, advanced-control and macro plugins from end to end: Far 2
// sample plugins behind the loader and Kestrix, in the simulated host's
// editor and viewer, which read the Far 3 build 3000 records as the real
// host does.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "api/far3.h"
#include "editor_windows.h"
#include "macro_engine.h"
#include "support/loader_fixture.h"

namespace e2e {
namespace {

using simhost::HostCall;
using simhost::SameGuid;

std::wstring GuidText(const GUID& guid) { return simhost::GuidText(guid); }

// Each test calls StartSample before anything else: it creates the plugin folder, has the host
// load the loader, and sets sample, which the export lookups depend on. The tests then drive the
// plugin through the host's menus and compare two views of the result, the state of the simulated
// window and the counters or reports that the sample DLL exports.
class EditorSession : public LoaderTest {
 protected:
  // The sample behind its loader, started by the host.
  void StartSample(const std::wstring& dll) {
    Prepare(FolderSpec().Plugin(dll).Ini("[Plugin]\r\nPluginFile=" + Narrow(dll) + "\r\n"));
    Start();
    // The full path keeps a DLL of the same name in another folder from matching. GetModuleHandleW
    // finds only modules that are already loaded and adds no reference, so null means the wrapping
    // did not happen, and the handle must not be freed.
    sample = GetModuleHandleW(folder.File(dll).c_str());
    ASSERT_NE(nullptr, sample) << "Kestrix did not load " << Narrow(dll);
  }
  // A second wrapped plugin in the same folder, behind a loader of its own
  // and the same Kestrix.dll.
  simhost::HostedPlugin* AddSample(const std::wstring& dll, simhost::GlobalInfoCopy* global2,
                                   simhost::PluginInfoCopy* info2) {
    // StartSample must have run already, since only the plugin, its loader and the INI file are
    // copied here. The INI file is named after the loader, not after the plugin. The checks are
    // EXPECT_ because ASSERT_ cannot be used in a function that returns a value.
    std::wstring loader = simhost::LoaderNameFor(dll);
    EXPECT_TRUE(folder.CopyIn(BinFolder() + dll));
    EXPECT_TRUE(folder.CopyIn(BinFolder() + L"KestrixLoader.dll", loader));
    EXPECT_TRUE(folder.WriteBytes(simhost::IniNameFor(loader), "[Plugin]\r\nPluginFile=" + Narrow(dll) + "\r\n"));
    simhost::HostedPlugin* p = host.Load(folder.File(loader));
    EXPECT_TRUE(p->Loaded());
    *global2 = p->GetGlobalInfo();
    // The calls keep the order of a host start: global info, then the startup info, then the
    // plugin info, whose menu GUIDs are usable only once the plugin has been started.
    p->SetStartupInfo();
    *info2 = p->GetPluginInfo();
    return p;
  }
  template <typename Fn>
  Fn SampleExport(const char* name, HMODULE module = nullptr) {
    FARPROC fn = GetProcAddress(module ? module : sample, name);
    EXPECT_NE(nullptr, fn) << name;
    return reinterpret_cast<Fn>(fn);
  }
  // Cuts each wchar_t down to a char, so it is right for ASCII only; the DLL names used here are
  // ASCII.
  static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

  simhost::HostWindows& Windows() { return host.Model<simhost::HostWindows>(); }
  void OpenFromEditorMenu(size_t item) {
    // Far 3 identifies a menu item by its GUID, so the index only selects which GUID to send. The
    // check keeps a short menu from being read past its end.
    ASSERT_LT(item, info.PluginMenu.Guids.size());
    plugin->Open(far3::OPEN_EDITOR, &info.PluginMenu.Guids[item]);
  }
  void MoveTo(simhost::SimEditor& editor, intptr_t line, intptr_t pos) {
    // The first member is the structure size. The four -1 values leave the tab position, top line,
    // left position and overtype mode as they are, so only the line and the column change.
    far3::EditorSetPosition to = {sizeof(to), line, pos, -1, -1, -1, -1};
    editor.Control(far3::ECTL_SETPOSITION, 0, &to);
  }

  HMODULE sample = nullptr;
};

TEST_F(EditorSession, CaseConversionChangesTheWordUnderTheCursorAndPutsTheCursorBack) {
  StartSample(L"far2editcase.dll");
  ASSERT_EQ(3u, info.PluginMenu.Guids.size());
  EXPECT_TRUE(info.Flags & far3::PF_EDITOR);
  simhost::SimEditor& editor = Windows().OpenEditorText(L"C:\\notes.txt", L"hello world\r\nsecond line");
  // Column 8 is inside "world", which covers columns 6 to 10, so the plugin has to find both ends
  // of the word itself. The line end and the cursor are checked as well, because replacing a
  // line's text could disturb either.
  MoveTo(editor, 0, 8);
  OpenFromEditorMenu(0);
  EXPECT_EQ(L"hello WORLD", editor.Lines()[0].text);
  EXPECT_EQ(L"\r\n", editor.Lines()[0].eol);
  EXPECT_EQ(0, editor.CurLine());
  EXPECT_EQ(8, editor.CurPos());
  EXPECT_TRUE(editor.Modified());

  MoveTo(editor, 1, 0);
  OpenFromEditorMenu(2);
  EXPECT_EQ(L"Second line", editor.Lines()[1].text);

  // A selection on the line is converted instead of the word.
  far3::EditorSelect select = {sizeof(select), far3::BTYPE_STREAM, 0, 2, 7, 1};
  // The block starts at column 2 and is 7 wide, so it covers columns 2 to 8, "llo wor" in lower
  // case. The cursor then goes to column 0, where converting the word would give "HELLO"; "heLLO"
  // shows that the selection won. The second conversion sets no new selection, so the first must
  // have left it in place, and L and D at columns 9 and 10 stay upper case.
  ASSERT_EQ(TRUE, editor.Control(far3::ECTL_SELECT, 0, &select));
  MoveTo(editor, 0, 0);
  OpenFromEditorMenu(0);
  EXPECT_EQ(L"heLLO WORLD", editor.Lines()[0].text);
  OpenFromEditorMenu(1);
  EXPECT_EQ(L"hello worLD", editor.Lines()[0].text);
  // Four menu picks were made above: items 0, 2, 0 and 1.
  EXPECT_EQ(4, SampleExport<int(WINAPI*)()>("EditCaseConversions")());
  EXPECT_FALSE(host.TraceLinesContaining(L"psi2.EditorControl(1)").empty());
}

TEST_F(EditorSession, AutoWrapMovesTheLastWordWhileTheUserTypes) {
  StartSample(L"far2autowrap.dll");
  simhost::SimEditor& editor = Windows().OpenEditorText(L"C:\\letter.txt", L"");
  editor.TypeText(L"the quick brown fox jumps over the lazy dog and a cat");
  // The 53 typed characters become 30 on the first line and 22 on the second; the missing one is
  // the blank at the break, which the wrap removes. The cursor follows the moved text and ends at
  // column 22, behind "cat".
  ASSERT_EQ(2u, editor.Lines().size()) << editor.Render();
  EXPECT_EQ(L"the quick brown fox jumps over", editor.Lines()[0].text);
  EXPECT_EQ(L"the lazy dog and a cat", editor.Lines()[1].text);
  EXPECT_EQ(1, editor.CurLine());
  EXPECT_EQ(22, editor.CurPos());
  EXPECT_EQ(0, editor.KeysActedOn()) << "the plugin took every typed key";
  EXPECT_EQ(1, SampleExport<int(WINAPI*)()>("AutoWrapCount")());
  // Each key came twice: typed, and offered again by the ECTL_PROCESSINPUT
  // the plugin passed it on with, as Far 3 does.
  EXPECT_EQ(2 * 53, SampleExport<int(WINAPI*)()>("AutoWrapInputs")());

  // A long word crossing the margin moves whole, the cursor stays after it.
  editor.TypeText(L" supercalifragilistic");
  // With the blank and the 20 letters the second line would have reached 43 columns. The word goes
  // down as a whole, the blank before it disappears again, and column 20 is the end of the word.
  ASSERT_EQ(3u, editor.Lines().size()) << editor.Render();
  EXPECT_EQ(L"the lazy dog and a cat", editor.Lines()[1].text);
  EXPECT_EQ(L"supercalifragilistic", editor.Lines()[2].text);
  EXPECT_EQ(2, editor.CurLine());
  EXPECT_EQ(20, editor.CurPos());
  // Keys that are not characters reach the editor itself.
  editor.PressKey(VK_HOME);
  // The counter was still 0 after all the typing, so the 1 comes from this Home key alone.
  EXPECT_EQ(0, editor.CurPos());
  EXPECT_EQ(1, editor.KeysActedOn());
}

TEST_F(EditorSession, ColourKeyBarFileNameBookmarksAndTheClosingEditor) {
  StartSample(L"far2colorbar.dll");
  simhost::SimEditor& editor =
      Windows().OpenEditorText(L"C:\\Projects\\kestrix\\a file with a long name.txt", L"first words\nline two\nthree");
  simhost::EditorBookmark mark;
  mark.line = 2;
  mark.cursor = 3;
  // The bookmark is set before the plugin is opened, so that it is there to be read. Only number 1
  // is set; number 0 stays empty and has to come back as line -1.
  editor.SetBookmark(1, mark);
  MoveTo(editor, 0, 0);
  OpenFromEditorMenu(0);

  ASSERT_EQ(1u, editor.Colors().size()) << editor.Render();
  const simhost::EditorColorRange& range = editor.Colors()[0];
  EXPECT_EQ(0, range.line);
  EXPECT_EQ(0, range.start);
  // The end column is inclusive: 0 to 4 are the five letters of "first".
  EXPECT_EQ(4, range.end);
  // Both bits of the mask must be set, one for the foreground and one for the background, so the
  // two colours are palette indexes and not RGB values. The 0xFFFFFF masks below drop the alpha
  // byte before comparing.
  EXPECT_EQ(far3::FCF_4BITMASK, range.color.Flags & far3::FCF_4BITMASK);
  EXPECT_EQ(0xFu, range.color.ForegroundColor & 0xFFFFFF);
  EXPECT_EQ(0x1u, range.color.BackgroundColor & 0xFFFFFF);
  EXPECT_TRUE(SameGuid(global.Guid, range.owner)) << "the plugin's GUID owns its colours";

  ASSERT_EQ(4u, editor.KeyBar().size());
  EXPECT_EQ(VK_F1, editor.KeyBar()[0].virtualKey);
  EXPECT_EQ(L"Help", editor.KeyBar()[0].text);
  EXPECT_EQ(L"Mark", editor.KeyBar()[1].text);
  EXPECT_EQ(L"Quit", editor.KeyBar()[2].text);
  // The fourth entry is Shift+F5, not F4: the list holds the labels that were set and is not
  // indexed by key number.
  EXPECT_EQ(VK_F5, editor.KeyBar()[3].virtualKey);
  EXPECT_EQ((DWORD)SHIFT_PRESSED, editor.KeyBar()[3].controlState);
  EXPECT_EQ(L"Clear", editor.KeyBar()[3].text);

  EXPECT_STREQ(L"C:\\Projects\\kestrix\\a file with a long name.txt",
               SampleExport<const wchar_t*(WINAPI*)()>("ColorBarFileName")());
  long lines[32];
  ASSERT_EQ(10, SampleExport<int(WINAPI*)(long*)>("ColorBarBookmarks")(lines));
  EXPECT_EQ(-1, lines[0]);
  EXPECT_EQ(2, lines[1]);

  // Every redraw recolours: the old colour goes, the new one comes.
  int redraws = SampleExport<int(WINAPI*)()>("ColorBarRedraws")();
  // The count is compared with the one taken before the key press, since the number of redraws up
  // to then is not fixed. A colour that was added without removing the old one would make the list
  // two long.
  editor.PressKey(VK_DOWN);
  EXPECT_GT(SampleExport<int(WINAPI*)()>("ColorBarRedraws")(), redraws);
  EXPECT_EQ(1u, editor.Colors().size());

  // The id is read before the editor is told to quit, while the editor is still there to ask.
  intptr_t id = editor.Id();
  editor.Control(far3::ECTL_QUIT, 0, nullptr);
  EXPECT_EQ(id, SampleExport<int(WINAPI*)()>("ColorBarClosedEditor")());
}

TEST_F(EditorSession, AViewerOpenedByThePluginAnswersItsQueries) {
  StartSample(L"far2viewer.dll");
  // The file goes into the folder that StartSample created, so it has to be written after that
  // call and before the plugin opens it. Its 100 bytes are the size in the report.
  ASSERT_TRUE(folder.WriteBytes(L"far2viewer.txt", std::string(100, 'v')));
  plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[0]);
  simhost::SimViewer* viewer = Windows().CurrentViewer();
  ASSERT_NE(nullptr, viewer);
  HostCall open = host.CallsOf("Viewer").back();
  EXPECT_EQ(static_cast<long long>(far3::VF_NONMODAL | far3::VF_IMMEDIATERETURN | far3::VF_ENABLE_F6),
            open.Int("Flags"));
  std::wstring file = folder.File(L"far2viewer.txt");
  // No viewer has closed yet, so the last field still holds -100. After VCTL_QUIT the same report
  // must carry the viewer's id there, with the other fields unchanged.
  EXPECT_EQ(L"open=1 name=" + file + L" size=100 pos=50 wrap=0 wordwrap=1 hex=1 closed=-100",
            std::wstring(SampleExport<const wchar_t*(WINAPI*)()>("ViewerReport")()));
  EXPECT_EQ(50, viewer->FilePos());
  ASSERT_EQ(1u, viewer->KeyBar().size());
  EXPECT_EQ(VK_F7, viewer->KeyBar()[0].virtualKey);
  EXPECT_EQ(L"Search", viewer->KeyBar()[0].text);
  intptr_t id = viewer->Id();
  viewer->Control(far3::VCTL_QUIT, 0, nullptr);
  EXPECT_EQ(L"open=1 name=" + file + L" size=100 pos=50 wrap=0 wordwrap=1 hex=1 closed=" + std::to_wstring(id),
            std::wstring(SampleExport<const wchar_t*(WINAPI*)()>("ViewerReport")()));
}

TEST_F(EditorSession, AdvancedControlReportsVersionWindowsAndSettings) {
  StartSample(L"far2adv.dll");
  Windows().OpenEditorText(L"C:\\open.txt", L"");
  // The answer is queued first because the plugin shows its message box during Open. The editor
  // opened above is the second of the two windows in the report, next to the panels.
  host.AnswerMessage(0);
  plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[0]);
  std::wstring report = SampleExport<const wchar_t*(WINAPI*)()>("AdvReport")();
  EXPECT_NE(std::wstring::npos, report.find(L"version 3.0 build 3000")) << report;
  EXPECT_NE(std::wstring::npos, report.find(L"windows 2, Panels ")) << report;
  EXPECT_NE(std::wstring::npos, report.find(L", Edit* C:\\open.txt")) << report;
  EXPECT_NE(std::wstring::npos, report.find(L"system 0x5EF")) << report;
  EXPECT_NE(std::wstring::npos, report.find(L"word delimiters ~!%^&*()+|{}:\"<>?`-=\\[];',./")) << report;
  ASSERT_FALSE(host.CallsOf("Message").empty());
  EXPECT_EQ(report, host.CallsOf("Message").back().items.at(1));
}

TEST_F(EditorSession, KeySequencesAndMacrosReachTheMacroEngine) {
  StartSample(L"far2adv.dll");
  simhost::GlobalInfoCopy caseGlobal;
  simhost::PluginInfoCopy caseInfo;
  // The second plugin is loaded only to be called: the macro posted by menu item 2 must contain
  // its GUID, which is known here from caseGlobal.
  AddSample(L"far2editcase.dll", &caseGlobal, &caseInfo);
  simhost::MacroEngine& engine = host.Model<simhost::MacroEngine>();

  plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[1]);
  ASSERT_EQ(1u, engine.Posted().size());
  EXPECT_EQ(L"Keys('CtrlA Enter X F10')", engine.Posted()[0].text);
  EXPECT_EQ(far3::KMFLAGS_DISABLEOUTPUT, engine.Posted()[0].flags);
  EXPECT_TRUE(SameGuid(global.Guid, engine.Posted()[0].plugin));

  plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[2]);
  ASSERT_EQ(2u, engine.Posted().size());
  EXPECT_EQ(L"callplugin(\"" + GuidText(caseGlobal.Guid) + L"\", 0)", engine.Posted()[1].text)
      << "the other wrapped plugin's SysID became its GUID";
  std::wstring report = SampleExport<const wchar_t*(WINAPI*)()>("AdvReport")();
  // The position 12 is the length of Keys('Enter', the point where the closing parenthesis is
  // missing. The faulty text is only checked, so it shows up in Checked() and the posted macros
  // stay at two.
  EXPECT_EQ(L"macro: 1; check: 0 error 1 at 12 in Keys('Enter'; area 1", report);
  ASSERT_EQ(1u, engine.Checked().size());
  EXPECT_EQ(L"Keys('Enter'", engine.Checked()[0].text);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST(EditorDemo, KxhostPlaysAnEditorSessionAndPrintsTheEditor) {
  std::wstring output;
  std::wstring bin = BinFolder();
  // The steps run from left to right. After the first menu pick the bar stands at column 8, behind
  // "hello WO"; the typing then starts at column 11, the end of the line, and is long enough for
  // the wrap plugin to move "fill the line" down.
  int code = RunProcess(L"\"" + bin + L"kxhost.exe\" editor --text \"hello world\" --at 0:8 --menu far2editcase.dll:0 "
                        L"--at 0:11 --type \" and more words to fill the line\" --menu far2adv.dll:1 far2editcase.dll "
                        L"far2autowrap.dll far2adv.dll",
                        &output);
  ASSERT_EQ(0, code) << std::string(output.begin(), output.end());
  EXPECT_TRUE(Contains(output, L">   1 hello WO|RLD")) << std::string(output.begin(), output.end());
  EXPECT_TRUE(Contains(output, L"picks \"Word to upper case\" (far2editcase.dll)"));
  EXPECT_TRUE(Contains(output, L"    1 hello WORLD and more words to"));
  EXPECT_TRUE(Contains(output, L">   2 fill the line|"));
  EXPECT_TRUE(Contains(output, L"  Keys('CtrlA Enter X F10')"));
  EXPECT_EQ(2, RunProcess(L"\"" + bin + L"kxhost.exe\" editor --menu nothere.dll:0 far2editcase.dll", &output));
}

// A wrong step or a missing plugin is refused before the editor opens, and a
// bare name is looked for in the current folder first, as for every command.
TEST(EditorDemo, WrongStepsAndMissingPluginsStopBeforeTheSession) {
  const std::wstring kxhost = L"\"" + BinFolder() + L"kxhost.exe\" editor ";
  struct Case {
    const wchar_t* arguments;
    int code;
    const wchar_t* says;
  } const kCases[] = {
      {L"--key PgDn far2editcase.dll", 2, L"unknown key PgDn"},
      {L"--at 3 far2editcase.dll", 2, L"--at wants LINE:POS, not 3"},
      {L"--menu nothere.dll:0 far2editcase.dll", 2, L"--menu wants DLL:N"},
      {L"nosuch.dll", 1, L"no such file: nosuch.dll"},
  };
  for (const Case& c : kCases) {
    std::wstring output;
    // Code 2 stands for a wrong command line and code 1 for a file that is not there. The missing
    // "Far 3 opens" shows that the refusal came before the session.
    EXPECT_EQ(c.code, RunProcess(kxhost + c.arguments, &output)) << c.arguments;
    EXPECT_TRUE(Contains(output, c.says)) << std::string(output.begin(), output.end());
    EXPECT_FALSE(Contains(output, L"Far 3 opens")) << std::string(output.begin(), output.end());
  }

  simhost::PluginFolder here;
  ASSERT_TRUE(here.Create(L"editorcwd"));
  // The copy gets a name of its own, so that finding MyEditor.dll cannot be put down to the
  // far2editcase.dll in the build folder.
  ASSERT_TRUE(here.CopyIn(BinFolder() + L"far2editcase.dll", L"MyEditor.dll"));
  wchar_t previous[MAX_PATH];
  ASSERT_NE(0u, GetCurrentDirectoryW(MAX_PATH, previous));
  ASSERT_TRUE(SetCurrentDirectoryW(here.Path().c_str()));
  std::wstring output;
  int code = RunProcess(kxhost + L"--text \"hello world\" --menu MyEditor.dll:0 MyEditor.dll", &output);
  // The current folder belongs to the whole process, so it is put back before any check can leave
  // the test. No ASSERT_ may be placed between the two SetCurrentDirectoryW calls.
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(0, code) << std::string(output.begin(), output.end());
  EXPECT_TRUE(Contains(output, L"picks \"Word to upper case\" (MyEditor.dll)")) << std::string(output.begin(), output.end());
}

}  // namespace
}  // namespace e2e
