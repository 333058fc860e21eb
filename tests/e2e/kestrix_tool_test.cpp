// The kestrix tool as a Far user and a plugin author run it: check tells
// what a file is and whether Kestrix can wrap it; install puts the loader
// and Kestrix.dll next to a plugin and refuses what it must not touch;
// uninstall takes back exactly what install added.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>

#include "support/loader_fixture.h"

namespace e2e {
namespace {

ToolRun Kestrix(const std::wstring& arguments) { return RunTool(L"kestrix.exe", arguments); }

// Keeps a path with blanks together as one argument. The path must not end in a backslash, because
// \" would be read as a quote inside the argument.
std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// Names and sizes of the files in a folder: what "unchanged" means here.
std::map<std::wstring, DWORD> Listing(const simhost::PluginFolder& folder) {
  std::map<std::wstring, DWORD> files;
  for (const std::wstring& name : folder.List(L"*")) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The lock file is skipped, so two listings do not differ by it. A file whose attributes
    // cannot be read is left out as well. Only the low 32 bits of the size are kept, and a rewrite
    // that leaves the size the same does not show.
    if (name != L".kestrix-host-lock" &&
        GetFileAttributesExW(folder.File(name).c_str(), GetFileExInfoStandard, &data))
      files[name] = data.nFileSizeLow;
  }
  return files;
}

TEST(KestrixCheck, TellsWhatEachFileIs) {
  simhost::PluginFolder folder;
  ASSERT_TRUE(folder.Create(L"checkkinds"));
  ASSERT_TRUE(folder.WriteBytes(L"readme.txt", "Just text, not a module.\r\n"));
  struct Case {
    // The path is a std::wstring because it is put together at run time; the verdict and the
    // reason are literals that can be held by pointer.
    std::wstring path;
    int code;
    const wchar_t* verdict;
    const wchar_t* reason;
  } const kCases[] = {
      {BinFolder() + L"far2basic.dll", 0, L"a Far 2 Unicode plugin", L"exports SetStartupInfoW and no GetGlobalInfoW"},
      {BinFolder() + L"far2ui.dll", 0, L"a Far 2 Unicode plugin", L"Kestrix can wrap it."},
      {BinFolder() + L"far2files.dll", 0, L"a Far 2 Unicode plugin", L"Kestrix can wrap it."},
      {BinFolder() + L"hookprobe.dll", 0, L"a Far 2 Unicode plugin", L"Kestrix can wrap it."},
      {BinFolder() + L"far3probe.dll", 1, L"a Far 3 plugin", L"Far 3 loads it as it is"},
      {BinFolder() + L"far1ansi.dll", 1, L"an ANSI Far 1 plugin", L"SetStartupInfo without the W"},
      {BinFolder() + L"stubmodule.dll", 1, L"a library that is not a Far plugin", L"exports none of"},
      {BinFolder() + L"Kestrix.dll", 1, L"Kestrix.dll itself", L"exports InitPlugin"},
      {BinFolder() + L"fakekestrix.dll", 1, L"Kestrix.dll itself", L"exports InitPlugin"},
      {BinFolder() + L"KestrixLoader.dll", 1, L"a Kestrix loader (a Far 3 plugin)", L"KestrinGetProcAddress"},
      {BinFolder() + L"fakeloader.dll", 1, L"a Kestrix loader (a Far 3 plugin)", L"KestrinGetProcAddress"},
      {BinFolder() + L"kxhost.exe", 1, L"a program, not a library", L"Kestrix cannot wrap it."},
      {folder.File(L"readme.txt"), 1, L"not a Windows module", L"no MZ and PE headers"},
      {folder.File(L"nosuch.dll"), 1, L"no such file or folder.", L"Kestrix cannot wrap it."},
  };
  for (const Case& c : kCases) {
    // The exit code is 0 only for the modules Kestrix can wrap; every other kind gives 1, down to
    // a text file and a path that does not exist. The fake DLLs in the table get the same verdict
    // as the real ones, since it rests on what a module exports and not on its file name.
    ToolRun run = Kestrix(L"check " + Quoted(c.path));
    EXPECT_EQ(c.code, run.code) << c.path << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.path + L": " + c.verdict)) << c.path << "\n" << run.output;
    EXPECT_TRUE(Contains(run.output, c.reason)) << c.path << "\n" << run.output;
  }
}

// Every sample Far 2 plugin of the build, in one folder and one run: each
// is told a Far 2 Unicode plugin Kestrix can wrap, and each is started in
// the simulated host for its menu items.
TEST(KestrixCheck, EverySampleFar2PluginIsWrappable) {
  simhost::PluginFolder bin;
  ASSERT_TRUE(bin.Adopt(BinFolder()));
  std::vector<std::wstring> samples = bin.List(L"far2*.dll");
  // This sample is a Far 2 plugin too, but its name does not match the far2*.dll pattern.
  samples.push_back(L"hookprobe.dll");
  // Without a lower limit, an empty or wrong build folder would let the loops below pass with next
  // to nothing checked.
  ASSERT_GT(samples.size(), 10u);
  simhost::PluginFolder folder;
  ASSERT_TRUE(folder.Create(L"checksamples"));
  // The samples are copied to a folder of their own because the build folder also holds modules
  // that cannot be wrapped, such as far3probe.dll.
  for (const std::wstring& name : samples) ASSERT_TRUE(folder.CopyIn(BinFolder() + name, name)) << name;

  ToolRun run = Kestrix(L"check " + Quoted(folder.Path()));
  EXPECT_EQ(0, run.code) << run.output;
  // The summary is cut off from its heading to the end of the output. If the heading is missing,
  // substr throws std::out_of_range for npos and the test fails here.
  std::wstring summary = run.output.substr(run.output.find(L"Kestrix can wrap: "));
  for (const std::wstring& name : samples) {
    SCOPED_TRACE(name);
    size_t verdict = run.output.find(folder.File(name) + L": a Far 2 Unicode plugin");
    ASSERT_NE(std::wstring::npos, verdict) << run.output;
    // A module's part runs from its verdict to the next line that starts with the folder's path,
    // or to the end of the output for the last one. Searching only that part keeps the menu or
    // verdict of one sample from passing for that of another.
    size_t next = run.output.find(L"\n" + folder.Path(), verdict + 1);
    std::wstring part = run.output.substr(verdict, next == std::wstring::npos ? std::wstring::npos : next - verdict);
    EXPECT_TRUE(Contains(part, L"  Kestrix can wrap it.")) << part;
    EXPECT_TRUE(Contains(part, L"Menu items, as GetPluginInfoW reports them in the simulated host")) << part;
    // The blank in front keeps a name from matching as the tail of a longer one.
    EXPECT_TRUE(Contains(summary, L" " + name)) << summary;
  }
}

TEST(KestrixCheck, ListsExportsVersionImportsIniAndMenus) {
  ToolRun basic = Kestrix(L"check " + Quoted(BinFolder() + L"far2basic.dll"));
  ASSERT_EQ(0, basic.code) << basic.output;
  // The exports are listed in alphabetical order, so the whole line can be compared as one text.
  EXPECT_TRUE(Contains(basic.output, L"Far 2 exports (4): ExitFARW GetPluginInfoW OpenPluginW SetStartupInfoW"))
      << basic.output;
  // far2basic serves no optional export, so the loader hides all eleven.
  EXPECT_TRUE(Contains(basic.output, L"so hidden (11): GetFilesW PutFilesW DeleteFilesW")) << basic.output;
  EXPECT_TRUE(Contains(basic.output, L"Minimum Far version: none asked")) << basic.output;
  EXPECT_TRUE(Contains(basic.output, L"\"Basic sample: first\"")) << basic.output;
  EXPECT_TRUE(Contains(basic.output, L"\"Basic sample disk\"")) << basic.output;
  EXPECT_TRUE(Contains(basic.output, L"\"Basic sample settings\"")) << basic.output;

  // OpenFilePluginW lets the loader offer AnalyseW.
  ToolRun files = Kestrix(L"check " + Quoted(BinFolder() + L"far2files.dll"));
  ASSERT_EQ(0, files.code) << files.output;
  EXPECT_TRUE(Contains(files.output, L"offers for it (20):")) << files.output;
  EXPECT_TRUE(Contains(files.output, L" AnalyseW CloseAnalyseW")) << files.output;
  // The high word of the number is the build and the low word the version: 0x0708 is 7 * 256 + 8 =
  // 1800, and 0x0200 is major 2, minor 0.
  EXPECT_TRUE(Contains(files.output, L"Minimum Far version: 2.0 build 1800 (0x07080200")) << files.output;

  ToolRun probe = Kestrix(L"check " + Quoted(BinFolder() + L"hookprobe.dll"));
  EXPECT_TRUE(Contains(probe.output, L"Imports GetProcAddress: yes")) << probe.output;
}

TEST(KestrixCheck, AFolderNamesTheIniFileTheLoaderHasWritten) {
  simhost::PluginFolder folder;
  ASSERT_TRUE(folder.Create(L"checkfolder"));
  ASSERT_TRUE(folder.CopyIn(BinFolder() + L"far2basic.dll"));
  ToolRun before = Kestrix(L"check " + Quoted(folder.Path()));
  ASSERT_EQ(0, before.code) << before.output;
  // There is no loader in the folder yet, so the INI name is the one the default loader name would
  // lead to: far2basic.dll gives far2basicLoader.dll and from that far2basicLoader.ini.
  EXPECT_TRUE(Contains(before.output, folder.File(L"far2basicLoader.ini") + L" (Kestrix writes it on the first start)"))
      << before.output;
  EXPECT_FALSE(folder.Exists(L"far2basicLoader.ini")) << "check must not write into the folder";
  // Without the INI file the GUIDs shown are not those Far 3 will get.
  EXPECT_TRUE(Contains(before.output, L"GUIDs were made for this check only")) << before.output;

  // The loader gets a name unlike the default, so check has to find it in the folder and derive
  // Basic.ini from it instead of expecting far2basicLoader.ini.
  ASSERT_TRUE(folder.CopyIn(BinFolder() + L"KestrixLoader.dll", L"Basic.dll"));
  // The GUID is a pattern that would not be generated by chance; finding it beside the first menu
  // item proves that it was read from this file.
  const std::string ini =
      "[Plugin]\r\nPluginFile=far2basic.dll\r\nTitle=Basic\r\n"
      "PluginMenuGUID1=11111111-2222-3333-4444-555555555555\r\n";
  ASSERT_TRUE(folder.WriteBytes(L"Basic.ini", ini));
  ToolRun after = Kestrix(L"check " + Quoted(folder.Path()));
  // The line break right after the name matters: it shows that Basic.dll, the loader, is not
  // listed as a second plugin to wrap.
  EXPECT_TRUE(Contains(after.output, L"Kestrix can wrap: far2basic.dll\n")) << after.output;
  EXPECT_TRUE(Contains(after.output, folder.File(L"Basic.dll") + L": a Kestrix loader")) << after.output;
  EXPECT_TRUE(Contains(after.output, folder.File(L"Basic.ini") + L" (written already")) << after.output;
  // The menus are those Far 3 will show: with the GUIDs of that file.
  EXPECT_TRUE(Contains(after.output, L"\"Basic sample: first\"  11111111-2222-3333-4444-555555555555")) << after.output;
  EXPECT_TRUE(Contains(after.output, L"(title \"Basic\")")) << after.output;
  EXPECT_FALSE(Contains(after.output, L"made for this check only")) << after.output;
  // The loader is the installation, not a plugin that failed the check.
  EXPECT_TRUE(Contains(after.output, L"KestrinGetProcAddress: a loader that wraps the Far 2 plugin beside it.\n"
                                     L"  Nothing to wrap: it is part of how Kestrix is installed.")) << after.output;
  simhost::PluginFolder same;
  ASSERT_TRUE(same.Adopt(folder.Path()));
  // The whole text is compared. The plugin has more menu items than the one GUID in this file, so
  // a check that stored GUIDs for the others would be caught here.
  EXPECT_EQ(L"[Plugin]\r\nPluginFile=far2basic.dll\r\nTitle=Basic\r\nPluginMenuGUID1=11111111-2222-3333-4444-555555555555\r\n",
            same.ReadText(L"Basic.ini"))
      << "check must leave the INI file alone";
}

TEST(KestrixCheck, JsonForScripts) {
  ToolRun run = Kestrix(L"check --json " + Quoted(BinFolder() + L"far2ui.dll"));
  ASSERT_EQ(0, run.code) << run.output;
  ASSERT_FALSE(run.output.empty());
  // The first character must already be the brace, because any line printed ahead of it would
  // break a JSON parser. The check for empty output above makes the index valid.
  EXPECT_EQ(L'{', run.output[0]) << run.output;
  EXPECT_TRUE(Contains(run.output, L"\"wrappable\":true,\"modules\":[{")) << run.output;
  EXPECT_TRUE(Contains(run.output, L"\"kind\":\"far2\"")) << run.output;
  EXPECT_TRUE(Contains(run.output, L"\"far2Exports\":[\"GetPluginInfoW\",\"OpenPluginW\",\"SetStartupInfoW\"]"))
      << run.output;
  EXPECT_TRUE(Contains(run.output, L"\"menus\":{\"plugins\":[{\"text\":")) << run.output;

  // A module that cannot be wrapped still gives complete JSON, with exit code 1, so a script can
  // read the reason from the output instead of relying on the code.
  ToolRun far3 = Kestrix(L"check --json " + Quoted(BinFolder() + L"far3probe.dll"));
  EXPECT_EQ(1, far3.code);
  EXPECT_TRUE(Contains(far3.output, L"{\"wrappable\":false,\"modules\":[{")) << far3.output;
  EXPECT_TRUE(Contains(far3.output, L"\"kind\":\"far3\"")) << far3.output;
}

// Every test starts from a fresh folder with one Far 2 plugin and a language file. The language
// file is a neighbour that install and uninstall have no business with, and it is part of the
// listings that are compared. If a step of SetUp fails, the test body is not run.
class KestrixInstall : public ::testing::Test {
 protected:
  simhost::PluginFolder folder;
  void SetUp() override {
    ASSERT_TRUE(folder.Create(L"install"));
    ASSERT_TRUE(folder.CopyIn(BinFolder() + L"far2basic.dll"));
    ASSERT_TRUE(folder.WriteBytes(L"far2basic.lng", ".Language=English,English\r\n\"Basic\"\r\n"));
  }
};

TEST_F(KestrixInstall, InstallRefuseAgainThenUninstallLeavesTheFolderAsBefore) {
  // Two snapshots carry this test: this one is what uninstall has to restore, and the one taken
  // after the install is what the refused second install must leave unchanged.
  std::map<std::wstring, DWORD> original = Listing(folder);

  ToolRun install = Kestrix(L"install " + Quoted(folder.Path()));
  ASSERT_EQ(0, install.code) << install.output;
  EXPECT_TRUE(Contains(install.output, L"copied KestrixLoader.dll as far2basicLoader.dll")) << install.output;
  EXPECT_TRUE(folder.Exists(L"far2basicLoader.dll"));
  EXPECT_TRUE(folder.Exists(L"Kestrix.dll"));
  std::map<std::wstring, DWORD> installed = Listing(folder);

  ToolRun again = Kestrix(L"install " + Quoted(folder.Path()));
  EXPECT_EQ(1, again.code) << again.output;
  EXPECT_TRUE(Contains(again.output, L"already holds a loader, far2basicLoader.dll")) << again.output;
  EXPECT_TRUE(Contains(again.output, L"Nothing was changed.")) << again.output;
  EXPECT_TRUE(Contains(again.output, L"The plugin is installed already; kestrix uninstall " + folder.Path() +
                                         L" takes it out.")) << again.output;
  EXPECT_EQ(installed, Listing(folder));

  // The installed folder works: the host sees the wrapped plugin's menu.
  ToolRun check = Kestrix(L"check " + Quoted(folder.Path()));
  EXPECT_TRUE(Contains(check.output, L"far2basicLoader.dll: a Kestrix loader")) << check.output;

  // The user deleted Kestrix.dll by hand: uninstall says so and takes the rest.
  ASSERT_TRUE(DeleteFileW(folder.File(L"Kestrix.dll").c_str()));
  ToolRun uninstall = Kestrix(L"uninstall " + Quoted(folder.Path()));
  // A file that is already missing is reported but is no failure: the code stays 0 and the loader
  // is still removed.
  ASSERT_EQ(0, uninstall.code) << uninstall.output;
  EXPECT_TRUE(Contains(uninstall.output, L"removed far2basicLoader.dll")) << uninstall.output;
  EXPECT_TRUE(Contains(uninstall.output, L"Kestrix.dll was gone already")) << uninstall.output;
  // The comparison covers every listed file, so anything else the install had put into the folder
  // would show up here too.
  EXPECT_EQ(original, Listing(folder));

  ToolRun twice = Kestrix(L"uninstall " + Quoted(folder.Path()));
  // There is nothing left to take back, so the second run is refused with 1 and must not touch the
  // plugin's own files.
  EXPECT_EQ(1, twice.code) << twice.output;
  EXPECT_EQ(original, Listing(folder));
}

TEST_F(KestrixInstall, AFolderWithALoaderAlreadyIsLeftAlone) {
  // This is an installation made by hand. The loader is recognised under any name, so the refusal
  // cannot depend on the ending "Loader.dll".
  ASSERT_TRUE(folder.CopyIn(BinFolder() + L"KestrixLoader.dll", L"MyOwnName.dll"));
  std::map<std::wstring, DWORD> before = Listing(folder);
  ToolRun run = Kestrix(L"install " + Quoted(folder.Path()));
  EXPECT_EQ(1, run.code) << run.output;
  EXPECT_TRUE(Contains(run.output, L"already holds a loader, MyOwnName.dll")) << run.output;
  EXPECT_TRUE(Contains(run.output, L"set up for Far 3 already (by hand)")) << run.output;
  EXPECT_EQ(before, Listing(folder));
  // uninstall does not take away a loader it did not install.
  EXPECT_EQ(1, Kestrix(L"uninstall " + Quoted(folder.Path())).code);
  EXPECT_EQ(before, Listing(folder));
}

TEST(KestrixInstallRefusals, NoFar2PluginSeveralPluginsOrNoFolder) {
  simhost::PluginFolder empty;
  ASSERT_TRUE(empty.Create(L"noplugin"));
  // Both DLLs are valid modules but neither is a Far 2 plugin: one is for Far 3 and the other is
  // no Far plugin at all. The count of 2 in the verdict is these two files.
  ASSERT_TRUE(empty.CopyIn(BinFolder() + L"far3probe.dll"));
  ASSERT_TRUE(empty.CopyIn(BinFolder() + L"stubmodule.dll"));
  std::map<std::wstring, DWORD> before = Listing(empty);
  ToolRun verdict = Kestrix(L"check " + Quoted(empty.Path()));
  EXPECT_EQ(1, verdict.code);
  EXPECT_TRUE(Contains(verdict.output, L"Kestrix can wrap none of the 2 DLLs here.")) << verdict.output;
  ToolRun none = Kestrix(L"install " + Quoted(empty.Path()));
  EXPECT_EQ(1, none.code);
  EXPECT_TRUE(Contains(none.output, L"holds no Far 2 plugin")) << none.output;
  EXPECT_EQ(before, Listing(empty));

  simhost::PluginFolder two;
  ASSERT_TRUE(two.Create(L"twoplugins"));
  ASSERT_TRUE(two.CopyIn(BinFolder() + L"far2basic.dll"));
  ASSERT_TRUE(two.CopyIn(BinFolder() + L"far2ui.dll"));
  ToolRun several = Kestrix(L"install " + Quoted(two.Path()));
  // With two candidates install does not pick one; it lists both and stops until --plugin names
  // the one to use.
  EXPECT_EQ(1, several.code);
  EXPECT_TRUE(Contains(several.output, L"several Far 2 plugins: far2basic.dll far2ui.dll; name one with --plugin"))
      << several.output;
  // The state with only the two plugins, which the uninstall below has to bring back.
  std::map<std::wstring, DWORD> pair = Listing(two);
  ToolRun chosen = Kestrix(L"install --plugin far2ui.dll " + Quoted(two.Path()));
  EXPECT_EQ(0, chosen.code) << chosen.output;
  // The loader and its INI file take their names from the chosen plugin, far2ui.dll, while the
  // title is the bare name without an ending.
  EXPECT_TRUE(two.Exists(L"far2uiLoader.dll"));
  // The INI file names the chosen plugin, else Kestrix would take the first.
  EXPECT_TRUE(Contains(chosen.output, L"wrote far2uiLoader.ini, naming far2ui.dll")) << chosen.output;
  std::wstring ini = two.ReadText(L"far2uiLoader.ini");
  EXPECT_TRUE(Contains(ini, L"PluginFile=far2ui.dll")) << ini;
  EXPECT_TRUE(Contains(ini, L"Title=far2ui")) << ini;
  // Not started yet: uninstall takes the INI file back too.
  ToolRun undo = Kestrix(L"uninstall " + Quoted(two.Path()));
  EXPECT_EQ(0, undo.code) << undo.output;
  EXPECT_EQ(pair, Listing(two)) << undo.output;

  // Started once, the INI file holds the plugin's GUIDs and is kept.
  ASSERT_EQ(0, Kestrix(L"install --plugin far2ui.dll " + Quoted(two.Path())).code);
  std::wstring output;
  // This run in the simulated host is the first start, during which Kestrix adds the GUIDs to the
  // INI file. That addition is what makes the next uninstall keep the file, while the loader still
  // goes.
  ASSERT_EQ(0, RunProcess(L"\"" + BinFolder() + L"kxhost.exe\" demo --folder " + Quoted(two.Path()), &output));
  EXPECT_TRUE(Contains(output, L"Title         far2ui")) << output;
  ToolRun later = Kestrix(L"uninstall " + Quoted(two.Path()));
  EXPECT_EQ(0, later.code) << later.output;
  EXPECT_TRUE(Contains(later.output, L"kept far2uiLoader.ini")) << later.output;
  EXPECT_FALSE(two.Exists(L"far2uiLoader.dll"));
  EXPECT_TRUE(Contains(two.ReadText(L"far2uiLoader.ini"), L"GUID=")) << "the GUIDs stay";

  ToolRun missing = Kestrix(L"install C:\\no\\such\\folder");
  EXPECT_EQ(1, missing.code);
  EXPECT_TRUE(Contains(missing.output, L"no such folder: C:\\no\\such\\folder")) << missing.output;
}

TEST_F(KestrixInstall, AKestrixNextToFarIsUsedInsteadOfACopy) {
  simhost::PluginFolder notFar;
  ASSERT_TRUE(notFar.Create(L"notfar"));
  // The folder given with --far must contain Far.exe, and an empty one is refused. The plugin
  // folder stays without a loader, which the second install below needs in order to succeed.
  ToolRun wrong = Kestrix(L"install --far " + Quoted(notFar.Path()) + L" " + Quoted(folder.Path()));
  EXPECT_EQ(1, wrong.code);
  EXPECT_TRUE(Contains(wrong.output, L"there is no Far.exe in")) << wrong.output;

  simhost::PluginFolder farFolder;
  ASSERT_TRUE(farFolder.Create(L"far"));
  // A copy of the simulated host under the name Far.exe is enough for install to accept the
  // folder. Kestrix.dll is placed beside it, since that is the copy to be used.
  ASSERT_TRUE(farFolder.CopyIn(BinFolder() + L"kxhost.exe", L"Far.exe"));
  ASSERT_TRUE(farFolder.CopyIn(BinFolder() + L"Kestrix.dll"));
  ToolRun run = Kestrix(L"install --far " + Quoted(farFolder.Path()) + L" " + Quoted(folder.Path()));
  ASSERT_EQ(0, run.code) << run.output;
  EXPECT_TRUE(folder.Exists(L"far2basicLoader.dll"));
  // Only the loader is added to the plugin's folder; a second Kestrix.dll there would mean that
  // the one beside Far.exe was not taken into account.
  EXPECT_FALSE(folder.Exists(L"Kestrix.dll")) << run.output;
  EXPECT_TRUE(Contains(run.output, L"Kestrix.dll next to Far.exe")) << run.output;
}

TEST(KestrixTool, WrongCommandLines) {
  // Code 2 is for a command line that cannot be understood: no command, a command without its
  // path, or an unknown option. The last one is refused even though a plugin name follows it.
  EXPECT_EQ(2, Kestrix(L"").code);
  EXPECT_EQ(2, Kestrix(L"check").code);
  EXPECT_EQ(2, Kestrix(L"install").code);
  EXPECT_EQ(2, Kestrix(L"check --colour x far2basic.dll").code);
  // A script file that is not there is a missing file, as for kxhost.
  EXPECT_EQ(1, Kestrix(L"check --script C:\\no\\such\\options.kxs far2basic.dll").code);
  ToolRun help = Kestrix(L"install --help");
  // Asking for help is a successful run, so it gives 0 although no folder is named, unlike the
  // bare install above.
  EXPECT_EQ(0, help.code);
  EXPECT_TRUE(Contains(help.output, L"example: kestrix install --far")) << help.output;
}

}  // namespace
}  // namespace e2e
