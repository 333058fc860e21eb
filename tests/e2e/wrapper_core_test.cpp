// The wrapper core seen from the host: the INI file and plugin identity,
// loading and its failure texts, which optional exports the host sees,
// menus with stable GUIDs, opening, exiting, and the import hooks of the
// wrapped library.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "support/loader_fixture.h"

namespace e2e {
namespace {

using simhost::GuidText;
using simhost::SameGuid;

// Keys of the [Plugin] section in file order.
std::vector<std::pair<std::wstring, std::wstring>> IniEntries(const std::wstring& text) {
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  size_t pos = 0;
  // The text is cut at each newline. When the last line has none, end becomes text.size(), so pos
  // ends one past the size and the loop stops.
  while (pos < text.size()) {
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    size_t eq = line.find(L'=');
    // Lines without an equals sign, such as the [Plugin] header, are skipped. The split is at the
    // first equals sign, so a value may contain others, and "ForcePrefix=" gives an entry with an
    // empty value.
    if (eq != std::wstring::npos) entries.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    pos = end + 1;
  }
  return entries;
}

// Accepts the bare form without braces: 36 characters, dashes at 8, 13, 18 and 23, and upper-case
// hex digits elsewhere. Lower-case digits are refused, because the tests compare these strings
// character by character with GuidText.
bool IsGuidText(const std::wstring& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != L'-' : !iswxdigit(s[i]) || iswlower(s[i])) return false;
  }
  return true;
}

class WrapperCore : public LoaderTest {};

// The file is read before Start, so the defaults must already be there once the plugin is loaded
// and initialised.
TEST_F(WrapperCore, FirstStartWritesTheSixteenDefaultsInOrder) {
  Prepare(FolderSpec().Plugin(L"far2basic.dll"));
  ASSERT_EQ(0, InitPluginResult());
  auto entries = IniEntries(folder.ReadText(IniFile()));
  // The order of this table matters, since entry i is compared with line i of the file. A null
  // value marks a GUID, which cannot be known beforehand and is checked for its form alone.
  const std::pair<const wchar_t*, const wchar_t*> expected[] = {
    {L"PluginFile", L"far2basic.dll"}, {L"MinFarVersion", L"0x00000000"}, {L"AnalyzeMode", L"2"},
    {L"OldPutFilesParams", L"0"}, {L"EditorColorPriority", L"0"}, {L"Title", L"far2basic"},
    {L"Description", L"Far 2.x plugin"}, {L"Author", L"<Unknown>"},
    {L"RegRoot", L"Software\\Far Manager\\Plugins"}, {L"Version", L"1.0.0.0"}, {L"ForcePrefix", L""},
    {L"FakeFarVersion", L""}, {L"DoNotFreeLibrary", L"0"}, {L"LoadOnStartup", L"0"},
    {L"GUID", nullptr}, {L"DialogsGUID", nullptr},
  };
  // This has to stop the test on failure, because the loop and the checks below index entries up
  // to 15.
  ASSERT_EQ(16u, entries.size());
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(expected[i].first, entries[i].first) << i;
    if (expected[i].second) {
      EXPECT_EQ(expected[i].second, entries[i].second) << expected[i].first;
    } else {
      EXPECT_TRUE(IsGuidText(entries[i].second)) << entries[i].second;
    }
  }
  EXPECT_NE(entries[14].second, entries[15].second);

  Start();
  EXPECT_EQ(entries[14].second, GuidText(global.Guid));
  EXPECT_EQ(L"far2basic", global.Title);
  EXPECT_EQ(L"<Unknown>", global.Author);
  EXPECT_EQ(1u, global.Version.Major);
}

// An empty ini means that no INI file is written. It also selects the expected message: "not
// found" without an INI file, "loading failed" with one that names a missing library.
struct NotStartingCase {
  const char* name;
  std::vector<std::wstring> plugins;
  std::string ini;
  const wchar_t* line;  // what the plugins menu shows
};

TEST_F(WrapperCore, FoldersWithoutAUsableFar2Library) {
  const NotStartingCase cases[] = {
    {"only a Far 3 plugin", {L"far3probe.dll"}, "", L"] Plugin not found"},
    {"nothing but the loader", {}, "", L"] Plugin not found"},
    {"library that does not load", {}, "[Plugin]\r\nPluginFile=missing.dll\r\n",
     L"[missing.dll] Load plugin failed x7E"},
  };
  for (const NotStartingCase& c : cases) {
    SCOPED_TRACE(c.name);
    simhost::PluginFolder local;
    ASSERT_TRUE(local.Create(L"nostart"));
    ASSERT_TRUE(local.CopyIn(BinFolder() + L"KestrixLoader.dll", L"probeLoader.dll"));
    ASSERT_TRUE(local.CopyIn(BinFolder() + L"Kestrix.dll"));
    for (const std::wstring& p : c.plugins) ASSERT_TRUE(local.CopyIn(BinFolder() + p));
    if (!c.ini.empty()) {
      ASSERT_TRUE(local.WriteBytes(L"probeLoader.ini", c.ini));
    }
    host.ClearTrace();
    simhost::HostedPlugin* p = host.Load(local.File(L"probeLoader.dll"));
    // The loader itself loads in every case. The problem shows up later, as the text of the single
    // plugins menu item and as a message when that item is opened.
    ASSERT_TRUE(p->Loaded());
    p->GetGlobalInfo();
    p->SetStartupInfo();
    simhost::PluginInfoCopy pi = p->GetPluginInfo();
    ASSERT_EQ(1u, pi.PluginMenu.Strings.size());
    EXPECT_TRUE(Contains(pi.PluginMenu.Strings[0], c.line)) << pi.PluginMenu.Strings[0];
    // The answer is scripted before Open, which raises the message, and the call list is emptied
    // so that the count below covers Open alone.
    host.AnswerMessage(0);
    host.ClearCalls();
    EXPECT_EQ(nullptr, p->Open(far3::OPEN_PLUGINSMENU, nullptr));
    auto shown = host.CallsOf("Message");
    ASSERT_EQ(1u, shown.size());
    std::wstring text = JoinLines(shown[0].items);
    if (c.ini.empty()) {
      EXPECT_TRUE(Contains(text, L"Plugin module not found")) << text;
    } else {
      EXPECT_TRUE(Contains(text, L"Plugin loading failed!")) << text;
      // The system's own words for the error follow the code, on one line.
      size_t code = text.find(L"ErrCode=0x0000007E\n");
      ASSERT_NE(std::wstring::npos, code) << text;
      // 19 is the length of the text searched for: 8 for "ErrCode=", 10 for "0x0000007E" and 1 for
      // the newline. Change both together.
      std::wstring system = text.substr(code + 19);
      EXPECT_GT(system.size(), 3u) << text;
      EXPECT_EQ(std::wstring::npos, system.find(L'\r')) << text;
    }
    // Windows does not delete the file of a DLL that is still loaded, so the modules are released
    // while the folder object still exists.
    host.UnloadAll();
  }
}

TEST_F(WrapperCore, HostSeesOnlyTheOptionalExportsTheLibraryServes) {
  // far2files opens files by name (AnalyseW can be served) but has no
  // panel file operations.
  Prepare(FolderSpec().Plugin(L"far2files.dll"));
  ASSERT_EQ(0, InitPluginResult());
  EXPECT_TRUE(plugin->HasExport("AnalyseW"));
  EXPECT_TRUE(plugin->HasExport("CloseAnalyseW"));
  for (const char* hidden : {"GetFilesW", "PutFilesW", "DeleteFilesW", "SetFindListW",
                             "ProcessDialogEventW", "ProcessEditorEventW", "ProcessViewerEventW",
                             "GetCustomDataW", "FreeCustomDataW"})
    EXPECT_FALSE(plugin->HasExport(hidden)) << hidden;
  // The loader exports them all; only the host's view is filtered.
  HMODULE raw = LoadLibraryExW(folder.File(loaderName).c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(nullptr, raw);
  typedef FARPROC(WINAPI * Lookup)(HMODULE, LPCSTR);
  Lookup kestrin = reinterpret_cast<Lookup>(GetProcAddress(raw, "KestrinGetProcAddress"));
  // The export is looked up but not called, so only its presence is checked here.
  EXPECT_NE(nullptr, kestrin);
  FreeLibrary(raw);
}

TEST_F(WrapperCore, MinFarVersionOfTheLibraryIsWrittenBackOnce) {
  Prepare(FolderSpec().Plugin(L"far2files.dll"));
  ASSERT_EQ(0, InitPluginResult());
  // The default is 0x00000000, so this value shows that the library's own minimum has replaced it
  // during the load.
  EXPECT_EQ(L"0x07080200", IniValue(L"MinFarVersion"));
  host.UnloadAll();

  // Same value in another spelling: nothing is rewritten.
  WritePrivateProfileStringW(L"Plugin", L"MinFarVersion", L"0x7080200", folder.File(IniFile()).c_str());
  host.Load(folder.File(loaderName));
  // 0x7080200 and 0x07080200 are the same number. If the wrapper compared them as text, it would
  // write the padded form back and this would fail.
  EXPECT_EQ(L"0x7080200", IniValue(L"MinFarVersion"));
}

TEST_F(WrapperCore, MenuGuidsAreKeptInTheIniFileAcrossRestarts) {
  Prepare(FolderSpec().Plugin(L"far2basic.dll"));
  Start();
  ASSERT_EQ(2u, info.PluginMenu.Guids.size());
  ASSERT_EQ(1u, info.DiskMenu.Guids.size());
  ASSERT_EQ(1u, info.PluginConfig.Guids.size());
  // The INI keys count from 1 and the GUID lists from 0, so PluginMenuGUID1 belongs to element 0.
  EXPECT_EQ(IniValue(L"PluginMenuGUID1"), GuidText(info.PluginMenu.Guids[0]));
  EXPECT_EQ(IniValue(L"PluginMenuGUID2"), GuidText(info.PluginMenu.Guids[1]));
  EXPECT_EQ(IniValue(L"DiskMenuGUID1"), GuidText(info.DiskMenu.Guids[0]));
  EXPECT_EQ(IniValue(L"PluginConfigGUID1"), GuidText(info.PluginConfig.Guids[0]));
  simhost::PluginInfoCopy again = plugin->GetPluginInfo();
  EXPECT_TRUE(SameGuid(info.PluginMenu.Guids[1], again.PluginMenu.Guids[1]));

  host.UnloadAll();  // ExitFARW, then the host lets go of the loader
  // The variables info and global still hold the first session's values, and the restarted
  // plugin's answers are compared with them.
  simhost::HostedPlugin* restarted = host.Load(folder.File(loaderName));
  simhost::GlobalInfoCopy g = restarted->GetGlobalInfo();
  restarted->SetStartupInfo();
  simhost::PluginInfoCopy after = restarted->GetPluginInfo();
  EXPECT_TRUE(SameGuid(global.Guid, g.Guid));
  ASSERT_EQ(2u, after.PluginMenu.Guids.size());
  EXPECT_TRUE(SameGuid(info.PluginMenu.Guids[0], after.PluginMenu.Guids[0]));
  EXPECT_TRUE(SameGuid(info.PluginMenu.Guids[1], after.PluginMenu.Guids[1]));
  EXPECT_TRUE(SameGuid(info.DiskMenu.Guids[0], after.DiskMenu.Guids[0]));
}

TEST_F(WrapperCore, MenuItemsOpenWithTheirFar2Index) {
  Prepare(FolderSpec().Plugin(L"far2basic.dll"));
  Start();
  // The host passes only a GUID, which the wrapper has to turn back into a position. The second
  // plugins menu item must arrive as Item=1 and the first disk menu item as Item=0.
  plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[1]);
  plugin->Open(far3::OPEN_RIGHTDISKMENU, &info.DiskMenu.Guids[0]);
  std::wstring log = SampleLog();
  EXPECT_TRUE(Contains(log, L"OpenPluginW OpenFrom=1 Item=1")) << log;
  EXPECT_TRUE(Contains(log, L"OpenPluginW OpenFrom=0 Item=0")) << log;
  EXPECT_FALSE(host.TraceLinesContaining(L"OpenW(0x00000001)").empty());
}

TEST_F(WrapperCore, ExitFarUnloadsTheLibraryUnlessToldNotTo) {
  for (int keep = 0; keep < 2; ++keep) {
    SCOPED_TRACE(keep ? "DoNotFreeLibrary=1" : "DoNotFreeLibrary=0");
    simhost::PluginFolder local;
    ASSERT_TRUE(local.Create(L"exit"));
    ASSERT_TRUE(local.CopyIn(BinFolder() + L"KestrixLoader.dll", L"far2basicLoader.dll"));
    ASSERT_TRUE(local.CopyIn(BinFolder() + L"Kestrix.dll"));
    ASSERT_TRUE(local.CopyIn(BinFolder() + L"far2basic.dll"));
    ASSERT_TRUE(local.WriteBytes(L"far2basicLoader.ini",
                                 std::string("[Plugin]\r\nPluginFile=far2basic.dll\r\nDoNotFreeLibrary=") +
                                     (keep ? "1" : "0") + "\r\n"));
    simhost::HostedPlugin* p = host.Load(local.File(L"far2basicLoader.dll"));
    p->GetGlobalInfo();
    p->SetStartupInfo();
    // Without this check the pass with DoNotFreeLibrary=0 could succeed merely because the library
    // had never been loaded.
    ASSERT_NE(nullptr, GetModuleHandleW(local.File(L"far2basic.dll").c_str()));
    host.ClearTrace();
    p->ExitFAR();
    // GetModuleHandleW adds no reference, so asking does not keep the library in memory. The full
    // path limits the question to this pass's own copy.
    EXPECT_EQ(keep != 0, GetModuleHandleW(local.File(L"far2basic.dll").c_str()) != nullptr);
    EXPECT_EQ(1u, host.TraceLinesContaining(L"-end- ExitFARW").size());
    host.UnloadAll();
  }
}

// Lookups the wrapped library makes at run time through its own
// GetProcAddress import.
TEST_F(WrapperCore, WrappedLibraryLookupsGoThroughTheImportHook) {
  Prepare(FolderSpec().Plugin(L"hookprobe.dll"));
  ASSERT_EQ(0, InitPluginResult());
  Start();  // SetStartupInfoW loads (and hooks) the library a second time

  simhost::PluginFolder other;
  ASSERT_TRUE(other.Create(L"other"));
  ASSERT_TRUE(other.CopyIn(BinFolder() + L"KestrixLoader.dll", L"far2basicLoader.dll"));
  ASSERT_TRUE(other.CopyIn(BinFolder() + L"Kestrix.dll"));
  ASSERT_TRUE(other.CopyIn(BinFolder() + L"far2basic.dll"));
  simhost::HostedPlugin* basic = host.Load(other.File(L"far2basicLoader.dll"));
  ASSERT_TRUE(basic->Loaded());

  HMODULE probe = GetModuleHandleW(folder.File(L"hookprobe.dll").c_str());
  ASSERT_NE(nullptr, probe);
  typedef FARPROC(WINAPI * LookupFn)(HMODULE, LPCSTR);
  typedef FARPROC(WINAPI * ImportFn)();
  LookupFn lookup = reinterpret_cast<LookupFn>(GetProcAddress(probe, "ProbeLookup"));
  ImportFn imported = reinterpret_cast<ImportFn>(GetProcAddress(probe, "ProbeImportedGetProcAddress"));
  ASSERT_NE(nullptr, lookup);
  ASSERT_NE(nullptr, imported);

  HMODULE basicLoader = GetModuleHandleW(other.File(L"far2basicLoader.dll").c_str());
  // SetStartupInfo is not called for this second plugin, so its library has to be in memory from
  // the load alone.
  HMODULE basicDll = GetModuleHandleW(other.File(L"far2basic.dll").c_str());
  ASSERT_NE(nullptr, basicDll);
  // Asked for a Far 2 name in another plugin's loader, the hook answers with the function of the
  // library behind that loader. The test's own GetProcAddress calls supply the addresses to
  // compare with.
  EXPECT_EQ(GetProcAddress(basicDll, "OpenPluginW"), lookup(basicLoader, "OpenPluginW"));
  EXPECT_NE(GetProcAddress(basicLoader, "OpenW"), nullptr);

  HMODULE far3 = LoadLibraryW((BinFolder() + L"far3probe.dll").c_str());
  ASSERT_NE(nullptr, far3);
  // For this Far 3 library the hook answers null for these two names, while GetGlobalInfoW below
  // gets its ordinary address.
  EXPECT_EQ(nullptr, lookup(far3, "GetPluginInfoW"));
  EXPECT_EQ(nullptr, lookup(far3, "GetOpenPluginInfoW"));
  EXPECT_EQ(GetProcAddress(far3, "GetGlobalInfoW"), lookup(far3, "GetGlobalInfoW"));
  // An ordinal is a small number in place of a string pointer, here 3. The hook must pass it on
  // without reading it as text, since address 3 is not readable.
  EXPECT_EQ(GetProcAddress(far3, MAKEINTRESOURCEA(3)), lookup(far3, MAKEINTRESOURCEA(3)));
  // Rules out that the two results above were equal only because both were null.
  EXPECT_NE(nullptr, lookup(far3, MAKEINTRESOURCEA(3)));

  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  FARPROC real = GetProcAddress(kernel, "GetProcAddress");
  // A library that looks up GetProcAddress itself must get the replacement too, or its later
  // lookups would bypass the hook.
  FARPROC replacement = lookup(kernel, "GetProcAddress");
  EXPECT_NE(real, replacement);
  EXPECT_EQ(imported(), replacement);  // the import entry holds the replacement
  MEMORY_BASIC_INFORMATION mbi;
  // For an address inside a loaded module, AllocationBase is the module's base, which is also its
  // HMODULE. That leads from the function to the file that owns it.
  ASSERT_NE(0u, VirtualQuery(reinterpret_cast<void*>(replacement), &mbi, sizeof(mbi)));
  wchar_t owner[MAX_PATH] = {};
  GetModuleFileNameW(static_cast<HMODULE>(mbi.AllocationBase), owner, MAX_PATH);
  // The name tells the two DLLs apart, because "KestrixLoader.dll" does not contain "Kestrix.dll".
  EXPECT_TRUE(Contains(owner, L"Kestrix.dll")) << owner;
  FreeLibrary(far3);
}

}  // namespace
}  // namespace e2e
