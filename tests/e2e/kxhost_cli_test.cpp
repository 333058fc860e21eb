// kxhost as a user runs it: its help, its errors, the folders it leaves
// behind (none, unless asked), loaders found by what they export, and
// script files.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/loader_fixture.h"

namespace e2e {
namespace {

ToolRun Kxhost(const std::wstring& arguments) { return RunTool(L"kxhost.exe", arguments); }

// The folder the demo laid out, as it printed it.
std::wstring DemoFolder(const std::wstring& output) {
  const std::wstring marker = L"into a fresh folder, ";
  size_t at = output.find(marker);
  if (at == std::wstring::npos) return std::wstring();
  at += marker.size();
  size_t end = output.find(L":\n", at);
  return end == std::wstring::npos ? std::wstring() : output.substr(at, end - at);
}

bool FolderExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(KxhostCli, HelpExplainsEveryDemoOptionWithAnExample) {
  ToolRun run = Kxhost(L"demo --help");
  ASSERT_EQ(0, run.code) << run.output;
  EXPECT_FALSE(Contains(run.output, L"no such file")) << run.output;
  for (const wchar_t* option : {L"answer", L"menu", L"input", L"msg", L"item", L"key", L"dialog", L"folder", L"keep",
                                L"again", L"script"}) {
    EXPECT_TRUE(Contains(run.output, L"  --" + std::wstring(option))) << option << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, L"example: kxhost demo --" + std::wstring(option))) << option;
  }
  // The top-level help holds every command with all its options.
  ToolRun top = Kxhost(L"--help");
  EXPECT_EQ(0, top.code);
  EXPECT_TRUE(Contains(top.output, L"usage: kxhost demo ")) << top.output;
  EXPECT_TRUE(Contains(top.output, L"usage: kxhost run ")) << top.output;
  EXPECT_TRUE(Contains(top.output, L"example: kxhost demo --answer 1")) << top.output;
  EXPECT_TRUE(Contains(top.output, L"example: kxhost demo --folder ")) << top.output;
}

TEST(KxhostCli, WrongCommandLinesAreErrors) {
  struct Case {
    const wchar_t* arguments;
    int code;
    const wchar_t* says;
  } const kCases[] = {
      {L"demo --answer x far2basic.dll", 2, L"--answer wants a number, not \"x\""},
      {L"demo --answer 1x far2basic.dll", 2, L"--answer wants a number, not \"1x\""},
      {L"demo --menu far2basic.dll", 2, L"--menu wants a number, not \"far2basic.dll\""},
      {L"demo --item", 2, L"--item needs a value"},
      {L"demo --item -1 far2basic.dll", 2, L"--item wants an item number from 0, not -1"},
      {L"demo --dialog \"type 2=x; click two\" far2basic.dll", 2, L"--dialog step \"click two\" is none of"},
      {L"demo --dialog \"jump 3\" far2basic.dll", 2, L"--dialog step \"jump 3\" is none of"},
      {L"demo --dialog \"type 2 x\" far2basic.dll", 2, L"--dialog step \"type 2 x\" is none of"},
      {L"demo --dialog \"key NoKey\" far2basic.dll", 2, L"--dialog step \"key NoKey\""},
      {L"demo --key Nonsense far2basic.dll", 2, L"--key wants a key name like F5, CtrlA or ShiftF2, not \"Nonsense\""},
      {L"demo --colour red far2basic.dll", 2, L"unknown option --colour"},
      {L"demo", 2, L"name the Far 2 plugin DLLs"},
      {L"demo --folder C:\\ far2basic.dll", 2, L"name the Far 2 plugin DLLs, or one folder"},
      {L"frobnicate", 2, L"unknown command \"frobnicate\""},
      {L"run", 2, L"name one script file"},
      {L"run C:\\no\\such\\session.kxs", 1, L"cannot read the script file C:\\no\\such\\session.kxs"},
      {L"demo --script C:\\no\\such\\session.kxs far2basic.dll", 1,
       L"cannot read the script file C:\\no\\such\\session.kxs"},
  };
  for (const Case& c : kCases) {
    ToolRun run = Kxhost(c.arguments);
    EXPECT_EQ(c.code, run.code) << c.arguments << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.says)) << c.arguments << "\n" << run.output;
    EXPECT_FALSE(Contains(run.output, L"--- ")) << "nothing may run: " << c.arguments;
  }
}

TEST(KxhostCli, AMissingDllIsReportedUnderThePathTyped) {
  for (const wchar_t* typed : {L"nosuch.dll", L"sub\\dir\\far2basic.dll", L"C:\\nowhere\\far2basic.dll"}) {
    ToolRun run = Kxhost(L"demo " + std::wstring(typed));
    EXPECT_EQ(1, run.code) << run.output;
    EXPECT_TRUE(Contains(run.output, L"no such file: " + std::wstring(typed))) << run.output;
  }
  ToolRun folder = Kxhost(L"demo --folder C:\\no\\such\\folder");
  EXPECT_EQ(1, folder.code);
  EXPECT_TRUE(Contains(folder.output, L"no such folder: C:\\no\\such\\folder")) << folder.output;
}

TEST(KxhostCli, TheDemoRemovesItsFolderUnlessKept) {
  ToolRun run = Kxhost(L"demo far2basic.dll");
  ASSERT_EQ(0, run.code) << run.output;
  std::wstring path = DemoFolder(run.output);
  ASSERT_FALSE(path.empty()) << run.output;
  EXPECT_FALSE(FolderExists(path)) << path;
  EXPECT_TRUE(Contains(run.output, L"The folder is removed again")) << run.output;

  ToolRun kept = Kxhost(L"demo --keep far2basic.dll");
  ASSERT_EQ(0, kept.code) << kept.output;
  std::wstring keptPath = DemoFolder(kept.output);
  ASSERT_TRUE(FolderExists(keptPath)) << kept.output;
  EXPECT_TRUE(Contains(kept.output, L"Run again with: kxhost demo --folder " + keptPath));
  simhost::PluginFolder adopted;
  ASSERT_TRUE(adopted.Adopt(keptPath));
  EXPECT_TRUE(adopted.Exists(L"far2basicLoader.ini"));
  EXPECT_TRUE(adopted.Remove());
}

// CI reads the exit code: a session that ran but in which a plugin did not
// do its job ends with 3, and the error output names the module and what
// went wrong; a plugin that did its job still ends with 0.
TEST(KxhostCli, APluginThatDidNotDoItsJobEndsWithThree) {
  simhost::PluginFolder noPlugin;  // a loader and Kestrix, no Far 2 plugin: the error item
  ASSERT_TRUE(noPlugin.Create(L"noplugin"));
  ASSERT_TRUE(noPlugin.CopyIn(BinFolder() + L"KestrixLoader.dll", L"lonelyLoader.dll"));
  ASSERT_TRUE(noPlugin.CopyIn(BinFolder() + L"Kestrix.dll"));
  simhost::PluginFolder anonymous;  // a Far 3 module whose GetGlobalInfoW says nothing
  ASSERT_TRUE(anonymous.Create(L"anonymous"));
  ASSERT_TRUE(anonymous.CopyIn(BinFolder() + L"far3probe.dll"));
  struct Case {
    std::wstring arguments;
    int code;
    const wchar_t* says;  // on the error output, after "kxhost: "
  } const kCases[] = {
      {L"demo far2basic.dll", 0, nullptr},
      {L"demo --item 0 far2fault.dll", 0, nullptr},
      {L"demo --item 1 far2fault.dll", 3, L"far2faultLoader.dll: OpenW faulted (exception 0xE0F2F001)"},
      {L"demo --item 9 far2ui.dll", 3, L"far2uiLoader.dll: has no plugins-menu item 9 (--item 9)"},
      {L"demo --again --item 1 far2fault.dll", 3, L"far2faultLoader.dll: OpenW faulted (exception 0xE0F2F001)"},
      {L"dialog --item 1 far2fault.dll", 3, L"far2faultLoader.dll: OpenW faulted (exception 0xE0F2F001)"},
      {L"dialog --click 5 far2ui.dll", 3, L"far2uiLoader.dll: showed no dialog for its plugins-menu item 0"},
      {L"dialog --click 5 far2dialog.dll", 0, nullptr},
      {L"panels --key F5 far2ui.dll", 3, L"far2uiLoader.dll: opened no panel from its plugins-menu item"},
      {L"panels far2panel.dll", 0, nullptr},
      {L"demo --folder \"" + noPlugin.Path() + L"\"", 3, L"lonelyLoader.dll: could not start: ["},
      {L"demo --folder \"" + anonymous.Path() + L"\"", 3,
       L"far3probe.dll: Far 3 refused it: its title, description or author is empty"},
  };
  for (const Case& c : kCases) {
    ToolRun run = Kxhost(c.arguments);
    EXPECT_EQ(c.code, run.code) << c.arguments << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, L"=== ")) << "the session runs: " << c.arguments;
    if (c.says)
      EXPECT_TRUE(Contains(run.output, L"kxhost: " + std::wstring(c.says))) << c.arguments << "\n" << run.output;
    else
      EXPECT_FALSE(Contains(run.output, L"kxhost: ")) << c.arguments << "\n" << run.output;
  }
  EXPECT_TRUE(Contains(Kxhost(L"--help").output, L"3 the session ran but a plugin did not do its job"));

  // A file that is no Far 2 plugin is laid out as given, and called what it is.
  ToolRun ansi = Kxhost(L"demo far1ansi.dll");
  EXPECT_EQ(3, ansi.code) << ansi.output;
  EXPECT_TRUE(Contains(ansi.output, L"(far1ansi.dll is an ANSI Far 1 plugin, not a Far 2 plugin")) << ansi.output;
  EXPECT_FALSE(Contains(ansi.output, L"far1ansi.dll, the Far 2 plugin")) << ansi.output;
}

// The user named the loader freely; kxhost finds it by its exports, and
// skips the Far 2 plugin and Kestrix.dll beside it.
TEST(KxhostCli, FolderRunsTheLoaderWhateverItsName) {
  simhost::PluginFolder folder;
  ASSERT_TRUE(folder.Create(L"anyname"));
  ASSERT_TRUE(folder.CopyIn(BinFolder() + L"KestrixLoader.dll", L"Basic.dll"));
  ASSERT_TRUE(folder.CopyIn(BinFolder() + L"Kestrix.dll"));
  ASSERT_TRUE(folder.CopyIn(BinFolder() + L"far2basic.dll"));
  ToolRun run = Kxhost(L"demo --folder \"" + folder.Path() + L"\"");
  ASSERT_EQ(0, run.code) << run.output;
  EXPECT_TRUE(Contains(run.output, L"--- Basic.dll ---")) << run.output;
  EXPECT_FALSE(Contains(run.output, L"--- far2basic.dll ---")) << run.output;
  EXPECT_FALSE(Contains(run.output, L"--- Kestrix.dll ---")) << run.output;
  EXPECT_TRUE(Contains(run.output, L"\"Basic sample: first\"")) << run.output;
  EXPECT_TRUE(folder.Exists(L"Basic.ini"));
}

// An INI file that is not text is described, never dumped.
TEST(KxhostCli, ABinaryIniFileIsNotShown) {
  simhost::PluginFolder folder;
  ASSERT_TRUE(folder.Create(L"binaryini"));
  ASSERT_TRUE(folder.CopyIn(BinFolder() + L"KestrixLoader.dll", L"Basic.dll"));
  ASSERT_TRUE(folder.CopyIn(BinFolder() + L"Kestrix.dll"));
  ASSERT_TRUE(folder.CopyIn(BinFolder() + L"far2basic.dll"));
  ASSERT_TRUE(folder.WriteBytes(L"Basic.ini", std::string("PK\x03\x04\x00\x01\x02\xFF\xFEjunk\x00\x00\x1B[31m", 20)));
  ToolRun run = Kxhost(L"demo --folder \"" + folder.Path() + L"\"");
  ASSERT_EQ(0, run.code) << run.output;
  EXPECT_TRUE(Contains(run.output, L"The INI file Basic.ini is not text; not shown.")) << run.output;
  EXPECT_EQ(std::wstring::npos, run.output.find(L'\x1B')) << run.output;
  EXPECT_FALSE(Contains(run.output, L"junk")) << run.output;
}

TEST(KxhostCli, AScriptFileFeedsTheSameSessionAsOptions) {
  simhost::PluginFolder folder;
  ASSERT_TRUE(folder.Create(L"script"));
  ASSERT_TRUE(folder.WriteBytes(L"ask.kxs",
                                "# far2ui asks; the user says No\r\n"
                                "title Scripted question\r\n"
                                "plugin far2ui.dll\r\n"
                                "msg Greet the user\r\nmsg Ask a question\r\nmsg far2ui asks\r\n"
                                "msg Do you like menus?\r\nmsg &Yes\r\nmsg &No\r\n"
                                "\r\n"
                                "answer 1\r\n"));
  ToolRun run = Kxhost(L"run \"" + folder.File(L"ask.kxs") + L"\"");
  ASSERT_EQ(0, run.code) << run.output;
  EXPECT_TRUE(Contains(run.output, L"=== Scripted question ===")) << run.output;
  EXPECT_TRUE(Contains(run.output, L"\"Do you like menus?\" [Yes] [No] -> the user chose [No]")) << run.output;
  EXPECT_TRUE(Contains(run.output, L"\"Your answer: &No\"")) << run.output;

  ToolRun options = Kxhost(L"demo --script \"" + folder.File(L"ask.kxs") + L"\" --answer 0");
  ASSERT_EQ(0, options.code) << options.output;
  // The script's answer comes first; the option's answers the second box.
  EXPECT_TRUE(Contains(options.output, L"-> the user chose [No]")) << options.output;
  EXPECT_TRUE(Contains(options.output, L"\"Your answer: &No\" [OK] -> the user chose [OK]")) << options.output;

  // A line without its value is an empty value, never the next line: the
  // empty title leaves the first language entry where it belongs.
  ASSERT_TRUE(folder.WriteBytes(L"bare.kxs", "plugin far2ui.dll\r\ntitle\r\nmsg Greet the user\r\nagain\r\n"));
  ToolRun bare = Kxhost(L"run \"" + folder.File(L"bare.kxs") + L"\"");
  ASSERT_EQ(0, bare.code) << bare.output;
  EXPECT_TRUE(Contains(bare.output, L"[0] \"Greet the user\"")) << bare.output;
  EXPECT_TRUE(Contains(bare.output, L"Far 3 starts again from the same folder")) << bare.output;
  ASSERT_TRUE(folder.WriteBytes(L"novalue.kxs", "answer\r\nplugin far2ui.dll\r\n"));
  ToolRun novalue = Kxhost(L"run \"" + folder.File(L"novalue.kxs") + L"\"");
  EXPECT_EQ(2, novalue.code);
  EXPECT_TRUE(Contains(novalue.output, L"--answer wants a number, not \"\"")) << novalue.output;

  ASSERT_TRUE(folder.WriteBytes(L"bad.kxs", "plugin far2ui.dll\r\nanswer maybe\r\n"));
  ToolRun bad = Kxhost(L"run \"" + folder.File(L"bad.kxs") + L"\"");
  EXPECT_EQ(2, bad.code);
  EXPECT_TRUE(Contains(bad.output, L"--answer wants a number, not \"maybe\"")) << bad.output;
}

TEST(KxhostCli, TheDemoTellsTheStoryWithNamesAndTexts) {
  ToolRun run = Kxhost(L"demo far2basic.dll");
  ASSERT_EQ(0, run.code) << run.output;
  EXPECT_TRUE(Contains(run.output, L"The user picks \"Basic sample: first\" in the plugins menu (F11).")) << run.output;
  EXPECT_TRUE(Contains(run.output, L"OpenW(OPEN_PLUGINSMENU, item 0 \"Basic sample: first\") -> panel handle 0x"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, L"Message box \"far2basic\" | \"Open the far2basic panel?\" [Yes] [No] -> the user chose [Yes]"))
      << run.output;
  // Host calls are told, not dumped: no pointer-valued arguments.
  EXPECT_FALSE(Contains(run.output, L"Items=0x")) << run.output;
  size_t open = run.output.find(L"The user picks");
  size_t quit = run.output.find(L"The user quits Far 3");
  size_t trace = run.output.find(L"Kestrix's trace");
  size_t ini = run.output.find(L"The INI file next to the loader");
  EXPECT_TRUE(open < quit && quit < trace && trace < ini) << run.output;

  // A dialog: the user's steps from --dialog, messages by name, handles in hex.
  ToolRun dialog = Kxhost(L"demo --dialog \"click 5; type 2=build-01; click 16\" far2dialog.dll");
  ASSERT_EQ(0, dialog.code) << dialog.output;
  EXPECT_TRUE(Contains(dialog.output, L"DialogInit: a dialog of ")) << dialog.output;
  EXPECT_TRUE(Contains(dialog.output, L"the dialog shows; it closed with item 16")) << dialog.output;
  EXPECT_TRUE(Contains(dialog.output, L", DM_GETCHECK, item 5) -> 1")) << dialog.output;
  EXPECT_TRUE(Contains(dialog.output, L"DefDlgProc, Far 3's default handling, for ")) << dialog.output;
  EXPECT_FALSE(Contains(dialog.output, L"Msg=")) << dialog.output;

  // Keys reach the panel the plugin opened, in order, before it is closed.
  ToolRun keys = Kxhost(L"demo --key F5 --key CtrlA far2basic.dll");
  ASSERT_EQ(0, keys.code) << keys.output;
  size_t f5 = keys.output.find(L"ProcessPanelInputW(F5) -> ");
  size_t ctrlA = keys.output.find(L"ProcessPanelInputW(CtrlA) -> ");
  size_t close = keys.output.find(L"The user closes the panel (ClosePanelW).");
  EXPECT_TRUE(f5 != std::wstring::npos && f5 < ctrlA && ctrlA < close && close != std::wstring::npos) << keys.output;
  // Keys are written as for kxhost panels too: "Alt+F6" is AltF6.
  ToolRun plus = Kxhost(L"demo --key Alt+F6 far2basic.dll");
  ASSERT_EQ(0, plus.code) << plus.output;
  EXPECT_TRUE(Contains(plus.output, L"ProcessPanelInputW(Alt+F6) -> ")) << plus.output;
}

// What a session scripted but the plugin never asked for is named, as
// typed, so a script that does not fit its plugin shows; a plugin that asks
// for texts without a language table is told why they are empty.
TEST(KxhostCli, AnswersThePluginNeverAskedForAreNamed) {
  ToolRun run = Kxhost(L"demo --answer 1 --answer 0 --answer -1 --menu 2 --input \"C:\\Temp\" "
                       L"--dialog \"click 5\" --key F5 far2ui.dll");
  ASSERT_EQ(0, run.code) << run.output;
  EXPECT_TRUE(Contains(run.output, L"Language file: none, so GetMsg answers \"\"")) << run.output;
  EXPECT_TRUE(Contains(run.output, L"No panel is open, so the user's keys (--key F5) are not pressed.")) << run.output;
  EXPECT_TRUE(Contains(run.output, L"Not used, since the plugin did not ask for them: --answer -1, --menu 2, "
                                   L"--input \"C:\\Temp\", --dialog \"click 5\".")) << run.output;

  // Everything used, and the first box's default answer: nothing to name.
  ToolRun used = Kxhost(L"demo --msg \"Greet the user\" far2basic.dll");
  ASSERT_EQ(0, used.code) << used.output;
  EXPECT_FALSE(Contains(used.output, L"Not used")) << used.output;
  EXPECT_TRUE(Contains(used.output, L"Language file: 1 message for this GUID")) << used.output;
}

// kxhost dialog tells the plugin's messages to its dialog with texts, not
// pointers: the text DM_GETCONSTTEXTPTR pointed to is kept from the moment
// it answered, since the dialog is gone when the story is printed.
TEST(KxhostCli, DialogMessagesShowTextsNotPointers) {
  ToolRun run = Kxhost(L"dialog --click 5 --type 2=build-01 --click 16 far2dialog.dll");
  ASSERT_EQ(0, run.code) << run.output;
  size_t messages = run.output.find(L"The plugin's messages to its dialog");
  ASSERT_NE(std::wstring::npos, messages) << run.output;
  std::wstring part = run.output.substr(messages, run.output.find(L"The plugin then shows") - messages);
  EXPECT_TRUE(Contains(part, L"DM_GETCONSTTEXTPTR(4) -> \"8080\"")) << part;
  EXPECT_TRUE(Contains(part, L"DM_LISTGETDATA(12) -> the host's copy of the item's data")) << part;
  EXPECT_TRUE(Contains(part, L"DM_GETCHECK(5) -> 1")) << part;
  EXPECT_FALSE(Contains(part, L"pointer")) << part;
  EXPECT_TRUE(Contains(run.output, L"Name: build-01, port 8080")) << run.output;
}

// Steps aimed at items or list entries the dialog lacks are told as doing
// nothing, next to the steps that did something.
TEST(KxhostCli, DialogStepsAtMissingItemsSayNothingHappens) {
  ToolRun run = Kxhost(L"dialog --click 99 --type 99=x --pick 12=9 --pick 3=1 --pick 12=1 far2dialog.dll");
  ASSERT_EQ(0, run.code) << run.output;
  const wchar_t* const kLines[] = {
      L"  clicks item 99 (the dialog has no item 99; nothing happens)\n",
      L"  types \"x\" into item 99 (the dialog has no item 99; nothing happens)\n",
      L"  picks entry 9 in item 12 \"Colour\" (its list has 3 entries; nothing happens)\n",
      L"  picks entry 1 in item 3 \"Port:\" (it has no list entries; nothing happens)\n",
      L"  picks \"Green\" in item 12 \"Colour\"\n",
  };
  for (const wchar_t* line : kLines) EXPECT_TRUE(Contains(run.output, line)) << line << "\n" << run.output;
}

// The text after `marker` up to the end of its line; empty when absent.
std::wstring RestOfLine(const std::wstring& text, const std::wstring& marker, size_t from = 0) {
  size_t at = text.find(marker, from);
  if (at == std::wstring::npos) return std::wstring();
  at += marker.size();
  return text.substr(at, text.find(L'\n', at) - at);
}

// The second start with Far 3's plugin cache filled: the menus come from the
// cache before anything is loaded; opening an item loads the plugin and
// calls GetGlobalInfoW, SetStartupInfoW and OpenW with the cached GUID, and
// Far 3 does not ask for the menus again.
TEST(KxhostCli, AgainStartsFromThePluginCache) {
  ToolRun run = Kxhost(L"demo --again far2basic.dll");
  ASSERT_EQ(0, run.code) << run.output;
  size_t second = run.output.find(L"=== Far 3 starts again from the same folder, with its plugin cache filled ===");
  ASSERT_NE(std::wstring::npos, second) << run.output;
  std::wstring first = run.output.substr(0, second);
  std::wstring again = run.output.substr(second);

  std::wstring cachedItem = RestOfLine(first, L"[0] \"Basic sample: first\"  ");
  ASSERT_EQ(36u, cachedItem.size()) << first;
  size_t shown = again.find(L"[0] \"Basic sample: first\"  " + cachedItem);
  size_t notLoaded = again.find(L"Not loaded yet: far2basicLoader.dll");
  size_t picked = again.find(L"The user picks \"Basic sample: first\"");
  EXPECT_TRUE(shown < notLoaded && notLoaded < picked && picked != std::wstring::npos) << again;
  EXPECT_TRUE(Contains(again, L"OpenW(OPEN_PLUGINSMENU, item GUID " + cachedItem +
                                  L" \"Basic sample: first\") -> panel handle 0x"))
      << again;
  EXPECT_TRUE(Contains(again, L"Message box \"far2basic\" | \"Open the far2basic panel?\"")) << again;
  EXPECT_TRUE(Contains(again, L"are those Far 3 cached")) << again;
  EXPECT_EQ(cachedItem, RestOfLine(again, L"PluginMenuGUID1=")) << again;
  // No Far 3 menus request, no menus printed from the module.
  EXPECT_FALSE(Contains(again, L"Far 3 asks for the menu items (GetPluginInfoW)")) << again;

  // Kestrix's trace of the second start: its own look at the plugin's menus
  // inside SetStartupInfoW, then OpenW; no GetPluginInfoW from Far 3.
  size_t trace = again.find(L"Kestrix's trace of all this");
  ASSERT_NE(std::wstring::npos, trace) << again;
  std::wstring lines = again.substr(trace);
  size_t startup = lines.find(L") SetStartupInfoW\n");
  size_t open = lines.find(L") OpenW(");
  EXPECT_TRUE(startup < open && open != std::wstring::npos) << lines;
  EXPECT_FALSE(Contains(lines, L") GetPluginInfoW\n")) << lines;
  EXPECT_TRUE(Contains(first.substr(first.find(L"Kestrix's trace of all this")), L") GetPluginInfoW\n")) << first;

  // The language table is found under the cached GUID before the plugin is
  // loaded: the opened item's message box has its texts.
  ToolRun ui = Kxhost(L"demo --again --answer 1 --answer 0 --msg \"Greet the user\" --msg \"Ask a question\" "
                      L"--msg \"far2ui asks\" --msg \"Do you like menus?\" --msg \"&Yes\" --msg \"&No\" far2ui.dll");
  ASSERT_EQ(0, ui.code) << ui.output;
  std::wstring uiAgain = ui.output.substr(ui.output.find(L"=== Far 3 starts again"));
  EXPECT_TRUE(Contains(uiAgain, L"[0] \"Greet the user\"")) << uiAgain;
  EXPECT_TRUE(Contains(uiAgain, L"box \"far2ui asks\" | \"Do you like menus?\" [Yes] [No]")) << uiAgain;
}

}  // namespace
}  // namespace e2e
