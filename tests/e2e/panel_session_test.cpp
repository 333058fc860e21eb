// Far 2 panel plugins working as Far 3 panels through loader and Kestrix:
// the virtual panel (far2panel) and the container plugin in both of its
// forms (far2archive: OpenFilePluginW only; far2analyser: its own AnalyseW),
// driven by the simulated host's panel the way a Far 3 user drives it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "plugin_folder.h"
#include "plugin_panel.h"
#include "sim_host.h"
#include "support/loader_fixture.h"

using e2e::Contains;
using simhost::PanelItemView;
using simhost::PanelSession;
using simhost::PluginPanel;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

namespace {

// Drives Far 2 panel plugins end to end. Install builds a folder of loaders and plugins and loads
// them into the simulated host, PanelSession turns key strings such as "F5" or "goto:docs" into
// panel actions, and the tests check three views of the outcome: the text Press returns, the
// panel's description and items, and the log the plugin writes. Install has to run first, because
// it creates the session and fills the list of loaded plugins. TearDown then drops the session
// before the plugins are unloaded.
std::wstring ReadFileText(const std::wstring& path) {
  // A missing file yields a marker text, so a comparison with expected content fails with a
  // readable message.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return L"(missing)";
  std::string bytes = ReadFileBytes(path);
  // Each byte becomes one wide character without decoding, which suits the ASCII contents used
  // here. Line ends stay as they are, so expected texts must spell out "\r\n".
  return std::wstring(bytes.begin(), bytes.end());
}

// Keeps the panel's own order and includes the dots entry, so comparing the result checks the
// order of the items as well as which ones are there.
std::vector<std::wstring> Names(const PluginPanel* panel) {
  std::vector<std::wstring> names;
  for (const PanelItemView& item : panel->Items()) names.push_back(item.name);
  return names;
}

// Finds the first item whose name matches exactly, case included, or returns null. The pointer
// leads into the panel's list, so look the item up again after a key that may re-read the panel.
const PanelItemView* Item(const PluginPanel* panel, const std::wstring& name) {
  for (const PanelItemView& item : panel->Items())
    if (item.name == name) return &item;
  return nullptr;
}

// Members are destroyed in reverse order, so the session goes before the host and the host before
// the folder its modules were loaded from. Keep that order when adding members.
class PanelSessionTest : public ::testing::Test {
 protected:
  simhost::PluginFolder folder;
  simhost::SimHost host;
  // Pairs a plugin with what the host learned about it. The hosted pointer is not owned here and
  // must not be used after UnloadAll; info supplies the menu and configuration GUIDs by which
  // tests open things.
  struct Loaded {
    std::wstring plugin;
    simhost::HostedPlugin* hosted = nullptr;
    simhost::PluginInfoCopy info;
  };
  // Follows the order of the list given to Install, so loaded[0] is the first plugin named there.
  std::vector<Loaded> loaded;
  // Held by pointer because its two folder paths are known only once Install has created the test
  // folder.
  std::unique_ptr<PanelSession> session;

  // One loader per plugin in one folder, each told its plugin by its INI
  // file (extra lines appended), all sharing the one Kestrix.dll.
  void Install(const std::vector<std::pair<std::wstring, std::string>>& plugins) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test->name();
    // The folder is named after the first 20 characters of the test name, and min keeps a shorter
    // name from being read past its end. FoundFilesBecomeAPanel, for one, gives
    // FoundFilesBecomeAPan.
    ASSERT_TRUE(folder.Create(std::wstring(name.begin(), name.begin() + (long)std::min<size_t>(20, name.size()))));
    std::wstring bin = e2e::BinFolder();
    ASSERT_TRUE(folder.CopyIn(bin + L"Kestrix.dll"));
    for (const auto& p : plugins) {
      // The loader's name comes from the plugin's: far2archive.dll gets far2archiveLoader.dll, the
      // name the tests later expect in the session's texts.
      std::wstring loader = simhost::LoaderNameFor(p.first);
      // Each plugin needs a loader copy under its own name, since the INI file that names the
      // plugin is found through the loader's name.
      ASSERT_TRUE(folder.CopyIn(bin + L"KestrixLoader.dll", loader));
      ASSERT_TRUE(folder.CopyIn(bin + p.first)) << "no " << std::string(p.first.begin(), p.first.end());
      std::string file(p.first.begin(), p.first.end());
      // The extra lines follow PluginFile directly and so belong to the [Plugin] section. Each
      // must bring its own line end, as "AnalyzeMode=3\r\n" does.
      ASSERT_TRUE(folder.WriteBytes(simhost::IniNameFor(loader), "[Plugin]\r\nPluginFile=" + file + "\r\n" + p.second));
    }
    // "other" plays the folder on the opposite side: F5 and F6 write there and "put:" reads from
    // there. "temp" receives virtual files that have to exist on disk before a container plugin
    // can open them.
    CreateDirectoryW(folder.File(L"other").c_str(), nullptr);
    CreateDirectoryW(folder.File(L"temp").c_str(), nullptr);
    session.reset(new PanelSession(host, folder.File(L"other"), folder.File(L"temp")));
    // Loading starts after all files are in place, so no loader starts before its INI file, its
    // plugin and Kestrix.dll are there.
    for (const auto& p : plugins) {
      Loaded l;
      l.plugin = p.first;
      l.hosted = host.Load(folder.File(simhost::LoaderNameFor(p.first)));
      ASSERT_TRUE(l.hosted->Loaded());
      // These three calls keep the order in which Far 3 addresses a newly loaded plugin: global
      // info, startup info, plugin info.
      l.hosted->GetGlobalInfo();
      l.hosted->SetStartupInfo();
      l.info = l.hosted->GetPluginInfo();
      session->AddPlugin(l.hosted);
      loaded.push_back(l);
    }
  }
  void TearDown() override {
    session.reset();  // closes what is still open
    // Closing panels calls into the plugins, so their modules have to stay loaded until the
    // session is gone.
    host.UnloadAll();
  }
  // Opens the first installed plugin through its first menu entry, so a test using this must name
  // the virtual panel plugin first in Install.
  PluginPanel* OpenVirtualPanel() {
    EXPECT_FALSE(loaded.empty());
    EXPECT_FALSE(loaded[0].info.PluginMenu.Guids.empty());
    // The expectations above report the failure but do not stop. A failed ASSERT inside Install
    // leaves Install alone, so a test can arrive here with nothing loaded, and indexing would then
    // go out of bounds.
    if (loaded.empty() || loaded[0].info.PluginMenu.Guids.empty()) return nullptr;
    return session->OpenFromPluginsMenu(loaded[0].hosted, &loaded[0].info.PluginMenu.Guids[0]);
  }
  // Swaps the extension, far2panel.dll to far2panel.log, and reads the file anew on each call. A
  // text kept in a variable lacks whatever the plugin logs afterwards, so call this again after
  // further keys.
  std::wstring Log(const std::wstring& plugin) {
    return folder.ReadText(plugin.substr(0, plugin.find_last_of(L'.')) + L".log");
  }
  std::wstring Other(const std::wstring& name) { return folder.File(L"other\\" + name); }
};

TEST_F(PanelSessionTest, OpenedPanelShowsWhatThePluginDescribed) {
  Install({{L"far2panel.dll", ""}});
  PluginPanel* panel = OpenVirtualPanel();
  ASSERT_NE(nullptr, panel);
  const simhost::PanelDescription& d = panel->Description();
  EXPECT_EQ(L"far2panel:\\", d.title);
  EXPECT_EQ(L"", d.curDir);
  // Filter, sort groups and highlighting in use: none of the "disable" bits;
  // dots, preserved case and the checksum pass; the shortcut bit is added.
  EXPECT_EQ(0x8ULL | 0x100 | 0x10000 | 0x40000, d.flags);
  // ASSERT rather than EXPECT, because the indexes below would run past a shorter list. The same
  // goes for the mode and key bar counts.
  ASSERT_EQ(7u, d.infoLines.size());
  EXPECT_EQ(L"Items", d.infoLines[2].text);
  EXPECT_EQ(L"3", d.infoLines[2].data);
  EXPECT_TRUE(d.infoLines[3].separator);
  EXPECT_FALSE(d.infoLines[4].separator);
  ASSERT_EQ(2u, d.modes.size());
  EXPECT_EQ(L"N,Z,C0", d.modes[1].columnTypes);
  // Titles belong to column types by position: N is File, Z is Description and C0 is Tag.
  EXPECT_EQ((std::vector<std::wstring>{L"File", L"Description", L"Tag"}), d.modes[1].columnTitles);
  EXPECT_EQ(0x3u, d.modes[1].flags);
  EXPECT_EQ(0u, d.modes[0].flags);
  // The start mode travels as the character '1', not the number 1; another test sees the same
  // panel report ViewMode() as 1.
  EXPECT_EQ(L'1', d.startPanelMode);
  EXPECT_EQ(2, d.startSortMode);
  // Far 2 keeps one array of titles per modifier, while Far 3 wants a flat list of labels, each
  // with its key. The expected order is plain keys, then Ctrl (0x08), Alt (0x02) and Shift (0x10),
  // the Windows control-key bits.
  ASSERT_EQ(7u, d.keyBar.size());
  struct Label {
    WORD key;
    DWORD state;
    const wchar_t* text;
  } labels[] = {{VK_F5, 0, L"Copy"},       {VK_F6, 0, L"Move"},         {VK_F7, 0, L"MkFold"},
                {VK_F8, 0, L"Delete"},     {VK_F12, 0x08, L"Sort"},     {VK_F6, 0x02, L"Revers"},
                {VK_F8, 0x10, L"Wipe"}};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(labels[i].key, d.keyBar[i].key) << i;
    EXPECT_EQ(labels[i].state, d.keyBar[i].controlState) << i;
    EXPECT_EQ(labels[i].text, d.keyBar[i].text) << i;
  }

  // The plugin lists three items, as the log line checked at the end shows; the dots make a fourth
  // entry, placed first.
  EXPECT_EQ((std::vector<std::wstring>{L"..", L"docs", L"report.txt", L"bundle.kxa"}), Names(panel));
  const PanelItemView* report = Item(panel, L"report.txt");
  ASSERT_NE(nullptr, report);
  EXPECT_EQ(L"Quarterly report", report->description);
  EXPECT_EQ(L"bob", report->owner);
  // One value for the one custom column, C0, which the view mode titles Tag.
  EXPECT_EQ(std::vector<std::wstring>{L"draft"}, report->columns);
  // The size of "Revenue went up.\r\n", 16 characters and a line end of two, which the copy test
  // reads back from disk.
  EXPECT_EQ(18u, report->size);
  EXPECT_EQ(0xC0DE0001u, report->crc32);
  EXPECT_EQ(0u, report->flags) << "the Far 2 user-data flag does not cross";
  // Far 2 find data has no change time, so the last write time is expected in its place.
  EXPECT_EQ(report->lastWrite.dwLowDateTime, report->change.dwLowDateTime);
  EXPECT_TRUE(Item(panel, L"docs")->IsFolder());

  std::wstring picture = panel->Render();
  EXPECT_TRUE(Contains(picture, L"far2panel:\\")) << std::string(picture.begin(), picture.end());
  EXPECT_TRUE(Contains(picture, L"Description"));
  EXPECT_TRUE(Contains(picture, L"Quarterly report"));
  // The key bar is drawn one row per modifier, with the function key's number before its label:
  // 6Revers is Alt+F6.
  EXPECT_TRUE(Contains(picture, L"Alt      : 6Revers"));
  // Both lists went back to the plugin, each once, with the count it gave.
  std::wstring log = Log(L"far2panel.dll");
  EXPECT_TRUE(Contains(log, L"GetFindDataW 3 opmode 0x0"));
  EXPECT_TRUE(Contains(log, L"FreeFindDataW 3 ok"));
  EXPECT_FALSE(Contains(log, L"unknown"));
}

TEST_F(PanelSessionTest, EnterAFolderAndComeBackWithDots) {
  Install({{L"far2panel.dll", ""}});
  PluginPanel* panel = OpenVirtualPanel();
  ASSERT_NE(nullptr, panel);
  // "goto:" just moves the cursor; Enter then acts on the item under it.
  session->Press(L"goto:docs");
  EXPECT_EQ(L"entered \"docs\"", session->Press(L"Enter"));
  EXPECT_EQ(L"far2panel:\\docs", panel->Description().title);
  EXPECT_EQ((std::vector<std::wstring>{L"..", L"readme.txt", L"plan.txt"}), Names(panel));
  // Home puts the cursor on the dots, so Enter goes up instead of opening an item.
  session->Press(L"Home");
  session->Press(L"Enter");
  EXPECT_EQ(L"far2panel:\\", panel->Description().title);
  ASSERT_NE(nullptr, panel->Current());
  EXPECT_EQ(L"docs", panel->Current()->name) << "the cursor comes back to the folder left";
  std::wstring log = Log(L"far2panel.dll");
  EXPECT_TRUE(Contains(log, L"SetDirectoryW docs opmode 0x0"));
  EXPECT_TRUE(Contains(log, L"SetDirectoryW .. opmode 0x0"));
  // Dots at the root leave the plugin: its panel closes.
  session->Press(L"Home");
  EXPECT_EQ(L"closed the panel", session->Press(L"Enter"));
  // The session holds no panel any more, so the panel pointer must not be used from here on. The
  // log is read afresh below because the earlier text was taken before the close.
  EXPECT_EQ(0u, session->Depth());
  EXPECT_TRUE(Contains(Log(L"far2panel.dll"), L"ClosePluginW ok"));
}

TEST_F(PanelSessionTest, CopyMoveMakeFolderDeleteAndPutIn) {
  Install({{L"far2panel.dll", ""}});
  PluginPanel* panel = OpenVirtualPanel();
  ASSERT_NE(nullptr, panel);

  session->Press(L"goto:report.txt");
  EXPECT_TRUE(Contains(session->Press(L"F5"), L"copied"));
  EXPECT_EQ(L"Revenue went up.\r\n", ReadFileText(Other(L"report.txt")));
  // Copying leaves the item in the panel, in contrast to the F6 move further down.
  EXPECT_NE(nullptr, Item(panel, L"report.txt"));

  EXPECT_EQ(L"made folder \"NewFolder\"", session->Press(L"F7"));
  EXPECT_EQ(L"NewFolder", panel->Current()->name);
  // The plugin picks another name for a taken one; the host sees the new name.
  EXPECT_EQ(L"made folder \"NewFolder2\"", session->Press(L"mkdir:NewFolder"));
  EXPECT_TRUE(Item(panel, L"NewFolder2")->IsFolder());

  session->Press(L"select:NewFolder");
  session->Press(L"select:NewFolder2");
  EXPECT_EQ(L"deleted", session->Press(L"F8"));
  EXPECT_EQ(nullptr, Item(panel, L"NewFolder"));
  EXPECT_EQ(nullptr, Item(panel, L"NewFolder2"));
  // Both names appear in one DeleteFilesW line, each marked selected: a selection reaches the
  // plugin as a single call with two items, not as two calls.
  EXPECT_TRUE(Contains(Log(L"far2panel.dll"), L"DeleteFilesW NewFolder(selected),NewFolder2(selected)"));

  session->Press(L"goto:report.txt");
  EXPECT_TRUE(Contains(session->Press(L"F6"), L"moved"));
  EXPECT_EQ(nullptr, Item(panel, L"report.txt"));

  // The file has to lie in the other folder before "put:" is pressed, as that is where the session
  // takes it from.
  ASSERT_TRUE(WriteFileBytes(Other(L"incoming.txt"), "fresh data"));
  EXPECT_EQ(L"copied \"incoming.txt\" in", session->Press(L"put:incoming.txt"));
  const PanelItemView* incoming = Item(panel, L"incoming.txt");
  ASSERT_NE(nullptr, incoming);
  // "fresh data" is 10 characters, so the size shown is that of the file put in.
  EXPECT_EQ(10u, incoming->size);
  EXPECT_EQ(L"put in from " + folder.File(L"other"), incoming->description);
  EXPECT_TRUE(Contains(Log(L"far2panel.dll"), L"PutFilesW incoming.txt from " + folder.File(L"other")));
  // Items come back with the user data the plugin listed them with: a
  // file's block (the host's copy of it), a folder's plain number.
  EXPECT_TRUE(Contains(Log(L"far2panel.dll"), L"GetFilesW report.txt+data 0x50"));
  // By now the log covers both the copy and the move of report.txt, so neither may have handed
  // over a block of another size.
  EXPECT_FALSE(Contains(Log(L"far2panel.dll"), L"+data of wrong size"));
  session->Press(L"goto:docs");
  EXPECT_TRUE(Contains(session->Press(L"F5"), L"copied"));
  EXPECT_TRUE(Contains(Log(L"far2panel.dll"), L"GetFilesW docs+value 0x70"));
}

TEST_F(PanelSessionTest, OwnKeyViewModesRedrawAndCommandLine) {
  Install({{L"far2panel.dll", ""}});
  PluginPanel* panel = OpenVirtualPanel();
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ(L"the plugin handled Alt+F6", session->Press(L"Alt+F6"));
  // The dots stay first while the three plugin items turn round: docs, report.txt, bundle.kxa
  // becomes bundle.kxa, report.txt, docs.
  EXPECT_EQ((std::vector<std::wstring>{L"..", L"bundle.kxa", L"report.txt", L"docs"}), Names(panel));
  EXPECT_EQ(L"nothing for Shift+F2", session->Press(L"Shift+F2"));
  session->Press(L"RCtrl+F12");
  std::wstring log = Log(L"far2panel.dll");
  // ProcessKeyW gets a virtual key code and Far 2's own modifier bits: Ctrl 1, Alt 2, Shift 4.
  // They differ from the Windows bits in the key bar, where Shift is 0x10. Shift+F2 therefore
  // arrives as 0x71 0x4.
  EXPECT_TRUE(Contains(log, L"ProcessKeyW 0x75 0x2"));
  EXPECT_TRUE(Contains(log, L"ProcessKeyW 0x71 0x4"));
  EXPECT_TRUE(Contains(log, L"ProcessKeyW 0x7B 0x1")) << "right Ctrl counts as Ctrl";

  EXPECT_EQ(1, panel->ViewMode());
  EXPECT_EQ(L"view mode 0", session->Press(L"Ctrl+0"));
  // The info lines come from the plugin, so finding the new mode's column types there shows that
  // the change reached it and that the description was fetched again.
  EXPECT_EQ(L"N,S,O", panel->Description().infoLines[5].data);
  session->Press(L"Ctrl+R");
  EXPECT_EQ(L"1", panel->Description().infoLines[4].data);

  EXPECT_EQ(L"the plugin ran \"cd docs\"", session->Press(L"cmd:cd docs"));
  EXPECT_EQ(L"far2panel:\\docs", panel->Description().title);
  // The plugin declines this command, so the session reports what a host would do next without
  // running anything.
  EXPECT_EQ(L"the host would run \"dir\"", session->Press(L"cmd:dir"));

  // A mouse click reaches ProcessKeyW as the Far 2 left-click code; the
  // plugin leaves it to the host, which moves the cursor.
  EXPECT_EQ(L"cursor on \"plan.txt\"", session->Press(L"click:plan.txt"));
  EXPECT_EQ(L"plan.txt", panel->Current()->name);
  EXPECT_TRUE(Contains(Log(L"far2panel.dll"), L"ProcessKeyW 0x2000F 0x0"));
}

TEST_F(PanelSessionTest, ACarelessPanelGetsNeutralAnswersAndItsListsBack) {
  Install({{L"far2badpanel.dll", ""}});
  PluginPanel* panel = OpenVirtualPanel();
  ASSERT_NE(nullptr, panel);
  const simhost::PanelDescription& d = panel->Description();
  EXPECT_EQ(0x10000ULL | 0x7 | 0x40000, d.flags);
  EXPECT_EQ(L"", d.title);
  EXPECT_TRUE(d.infoLines.empty());
  EXPECT_TRUE(d.descrFiles.empty());
  ASSERT_EQ(10u, d.modes.size()) << "Far 3 has ten view modes";
  EXPECT_EQ(0, d.startSortMode);
  // Having a key bar and having labels in it are separate facts: this panel has the bar with no
  // label.
  EXPECT_TRUE(d.hasKeyBar);
  EXPECT_TRUE(d.keyBar.empty());
  // The plugin answers with a count of -3, as the log shows. The host sees a successful listing of
  // no items, yet the array still goes back with the plugin's own count.
  EXPECT_EQ(1, panel->LastListResult());
  EXPECT_TRUE(panel->Items().empty());
  // The listing failed from here on: the panel shows nothing, nothing is freed.
  session->Press(L"cmd:x");  // re-read once more while listings still succeed
  // Entering "fail" makes this plugin's next listing fail, which the last log check confirms.
  panel->SetDirectory(L"fail");
  EXPECT_FALSE(panel->Refresh());
  EXPECT_TRUE(panel->Items().empty());
  std::wstring log = Log(L"far2badpanel.dll");
  EXPECT_TRUE(Contains(log, L"FreeFindDataW -3 outstanding 0"));
  EXPECT_FALSE(Contains(log, L"outstanding -1")) << "an array came back twice";
  // The line end is part of the search text, so that a longer number starting with 1 would not
  // match.
  EXPECT_FALSE(Contains(log, L"outstanding 1\n")) << "an array was not given back";
  EXPECT_TRUE(Contains(log, L"GetFindDataW fails"));
}

TEST_F(PanelSessionTest, FoundFilesBecomeAPanel) {
  Install({{L"far2panel.dll", ""}});
  // No menu entry is involved: the plugin is opened for a find list (open kind 2 in Far 2) and
  // then handed the names.
  PluginPanel* panel = session->OpenFindList(loaded[0].hosted, {L"found1.txt", L"found2.txt"});
  ASSERT_NE(nullptr, panel);
  EXPECT_NE(nullptr, Item(panel, L"found1.txt"));
  EXPECT_EQ(L"found", Item(panel, L"found2.txt")->description);
  EXPECT_TRUE(Contains(Log(L"far2panel.dll"), L"OpenPluginW 2"));
  EXPECT_TRUE(Contains(Log(L"far2panel.dll"), L"SetFindListW 2"));
  // The session's record shows the host's side of the call, while the log above shows what arrived
  // at the plugin.
  EXPECT_TRUE(Contains(e2e::JoinLines(session->CallTexts()), L"SetFindListW(2 files) -> 1"));
}

TEST_F(PanelSessionTest, ConfigurationEntryByItsGuid) {
  Install({{L"far2panel.dll", ""}});
  ASSERT_EQ(2u, loaded[0].info.PluginConfig.Guids.size());
  far3::ConfigureInfo ci = {sizeof(ci), &loaded[0].info.PluginConfig.Guids[1]};
  // Far 3 names a configuration entry by GUID, Far 2 by its position. The second GUID must
  // therefore reach the plugin as item 1.
  EXPECT_EQ(1, loaded[0].hosted->Call("ConfigureW", &ci));
  GUID unknown = {0x12345678, 1, 2, {3}};
  ci.Guid = &unknown;
  EXPECT_EQ(0, loaded[0].hosted->Call("ConfigureW", &ci));
  std::wstring log = Log(L"far2panel.dll");
  EXPECT_TRUE(Contains(log, L"ConfigureW 1"));
  // A GUID the plugin does not own must not fall back to the first entry: the call returns 0 and
  // the plugin is not asked.
  EXPECT_FALSE(Contains(log, L"ConfigureW 0"));
  PluginPanel* panel = OpenVirtualPanel();
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ(L"far2panel: columns", panel->Description().infoLines[6].data);
}

TEST_F(PanelSessionTest, EnteringAContainerOpensItThroughOpenFilePlugin) {
  Install({{L"far2panel.dll", ""}, {L"far2archive.dll", ""}});
  PluginPanel* panel = OpenVirtualPanel();
  ASSERT_NE(nullptr, panel);
  session->Press(L"goto:bundle.kxa");
  EXPECT_EQ(L"opened \"bundle.kxa\" as a panel of far2archiveLoader.dll", session->Press(L"Enter"));
  // The container's panel lies on top of the virtual one, which stays open beneath it and keeps
  // its pointer valid.
  ASSERT_EQ(2u, session->Depth());
  PluginPanel* archive = session->Top();
  EXPECT_EQ(L"KXA:bundle.kxa", archive->Description().title);
  EXPECT_EQ(L"KXA", archive->Description().format);
  // The virtual file has no place on disk, so the host file is the copy made in the temp folder.
  EXPECT_EQ(folder.File(L"temp\\bundle.kxa"), archive->Description().hostFile);
  EXPECT_EQ((std::vector<std::wstring>{L"..", L"alpha.txt", L"beta.txt"}), Names(archive));
  // The virtual file was copied out silently first, then analysed.
  EXPECT_TRUE(Contains(Log(L"far2panel.dll"), L"GetFilesW bundle.kxa+data 0x50"));
  EXPECT_TRUE(Contains(Log(L"far2panel.dll"), L" copy opmode 0x1"));
  EXPECT_TRUE(Contains(Log(L"far2archive.dll"), L"OpenFilePluginW " + folder.File(L"temp\\bundle.kxa")));

  session->Press(L"goto:beta.txt");
  EXPECT_EQ(L"the plugin ran its commands on the host file", session->Press(L"Shift+F3"));
  // The plugin gets the container's name and one item, the file under the cursor, as nothing was
  // selected.
  EXPECT_TRUE(Contains(Log(L"far2archive.dll"), L"ProcessHostFileW bundle.kxa 1 beta.txt opmode 0"));
  session->Press(L"F5");
  EXPECT_EQ(L"Beta member, longer", ReadFileText(Other(L"beta.txt")));
  session->Press(L"Home");
  EXPECT_EQ(L"closed the panel", session->Press(L"Enter"));
  EXPECT_EQ(1u, session->Depth());
  // Dots at the container's root close just the top panel, and the very same virtual panel comes
  // back.
  EXPECT_EQ(panel, session->Top());
  std::wstring log = Log(L"far2archive.dll");
  EXPECT_TRUE(Contains(log, L"ClosePluginW bundle.kxa"));
  EXPECT_TRUE(Contains(log, L"FreeFindDataW 2 ok"));
  EXPECT_FALSE(Contains(log, L"unknown"));
}

TEST_F(PanelSessionTest, OwnAnalyseIsChosenAndTheOtherHandleIsReleased) {
  Install({{L"far2analyser.dll", ""}, {L"far2archive.dll", ""}});
  // After the KXA1 line each line holds one member as name=content, so this container has the
  // single member only.txt.
  ASSERT_TRUE(WriteFileBytes(Other(L"pack.kxa"), "KXA1\nonly.txt=one\n"));
  PluginPanel* archive = session->AnalyseAndOpen(Other(L"pack.kxa"));
  ASSERT_NE(nullptr, archive);
  // Both plugins recognise the file; the panel must belong to far2analyser, the first one
  // installed.
  EXPECT_EQ(loaded[0].hosted, archive->Plugin());
  EXPECT_EQ((std::vector<std::wstring>{L"..", L"only.txt"}), Names(archive));
  std::vector<std::wstring> calls = session->CallTexts();
  std::wstring all = e2e::JoinLines(calls);
  EXPECT_TRUE(Contains(all, L"AnalyseW(pack.kxa) of far2analyserLoader.dll -> 0x1"));
  EXPECT_TRUE(Contains(all, L"CloseAnalyseW("));
  EXPECT_TRUE(Contains(Log(L"far2analyser.dll"), L"AnalyseW " + Other(L"pack.kxa") + L" yes"));
  EXPECT_TRUE(Contains(Log(L"far2analyser.dll"), L"OpenPluginW 9"));
  // far2archive had opened the file in its analysis; the host chose the
  // other plugin, so that handle was closed.
  EXPECT_TRUE(Contains(Log(L"far2archive.dll"), L"ClosePluginW pack.kxa"));
  // A file neither recognises opens nothing.
  ASSERT_TRUE(WriteFileBytes(Other(L"plain.txt"), "just text"));
  EXPECT_EQ(nullptr, session->AnalyseAndOpen(Other(L"plain.txt")));
  // The failed attempt leaves the panel opened before untouched, hence a depth of 1 and not 0.
  EXPECT_EQ(1u, session->Depth());
}

TEST_F(PanelSessionTest, AFileTheLibraryDealtWithStopsTheOthers) {
  // far2archive comes first so that it is asked first; its stop answer has to be known before
  // far2analyser's turn.
  Install({{L"far2archive.dll", "AnalyzeMode=3\r\n"}, {L"far2analyser.dll", ""}});
  std::wstring posted;
  host.SetHandler("MacroControl", [&](const simhost::HostCall& call) -> long long {
    const far3::MacroSendMacroText* m = reinterpret_cast<const far3::MacroSendMacroText*>(call.Int("Param2"));
    // The text is copied while the call is running, since the pointer belongs to the caller and
    // may not outlive the call.
    if (call.Int("Command") == far3::MCTL_SENDSTRING && m && m->SequenceText) posted = m->SequenceText;
    return 1;
  });
  ASSERT_TRUE(WriteFileBytes(Other(L"done.kxa"), "KXA!handled"));
  EXPECT_EQ(nullptr, session->AnalyseAndOpen(Other(L"done.kxa")));
  EXPECT_EQ(0u, session->Depth());
  EXPECT_EQ(L"if Area.Menu then Keys('Esc') end", posted);
  std::wstring all = e2e::JoinLines(session->CallTexts());
  EXPECT_TRUE(Contains(all, L"OpenW(OPEN_ANALYSE) of far2archiveLoader.dll -> PANEL_STOP")) << all;
  // The host still asks the second loader. That loader answers 0 by itself, and the plugin's own
  // log stays without an AnalyseW line.
  EXPECT_TRUE(Contains(all, L"AnalyseW(done.kxa) of far2analyserLoader.dll -> 0x0"));
  EXPECT_FALSE(Contains(Log(L"far2analyser.dll"), L"AnalyseW")) << "not asked about the same file";
  // Another file: the stop name is gone and both are asked again.
  ASSERT_TRUE(WriteFileBytes(Other(L"next.kxa"), "KXA1\nx=y\n"));
  PluginPanel* opened = session->AnalyseAndOpen(Other(L"next.kxa"));
  ASSERT_NE(nullptr, opened);
  EXPECT_TRUE(Contains(Log(L"far2analyser.dll"), L"AnalyseW " + Other(L"next.kxa")));
}

}  // namespace
