// The handshake between the host, the loader and Kestrix: the loader
// starts Kestrix when the host loads it, InitPlugin's result and texts
// reach the loader, and the host sees either the wrapped plugin or the
// loader's own failure display.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/loader_fixture.h"

namespace e2e {
namespace {

using simhost::SameGuid;

const GUID kZeroGuid = {};

// Exports the loader may offer only when the wrapped library can serve them.
const char* const kOptionalExports[] = {
    "AnalyseW",     "GetCustomDataW", "FreeCustomDataW", "ProcessDialogEventW", "ProcessEditorEventW",
    "ProcessEditorInputW", "SetFindListW", "ProcessViewerEventW", "GetFilesW", "PutFilesW", "DeleteFilesW",
};

class Handshake : public LoaderTest {};

TEST_F(Handshake, LoaderStartsKestrixWhichWrapsTheFar2Plugin) {
  Prepare(FolderSpec().Plugin(L"far2basic.dll"));
  EXPECT_EQ(0, InitPluginResult());
  Start();
  // The identity comes from the INI file Kestrix created, not from the
  // loader's fallback.
  std::wstring guid = IniValue(L"GUID");
  ASSERT_FALSE(guid.empty()) << "no GUID in " << IniFile();
  EXPECT_EQ(guid, simhost::GuidText(global.Guid));
  EXPECT_NE(loaderName, global.Title);
  EXPECT_EQ(L"far2basic.dll", IniValue(L"PluginFile"));
  // The host's calls went through the slots to the wrapped library.
  std::wstring log = SampleLog();
  EXPECT_TRUE(Contains(log, L"SetStartupInfoW StructSize=132")) << log;
  EXPECT_TRUE(Contains(log, L"GetPluginInfoW")) << log;
  EXPECT_EQ(2u, info.PluginMenu.Count);
}

TEST_F(Handshake, OptionalExportsTheWrappedLibraryCannotServeAreHidden) {
  Prepare(FolderSpec().Plugin(L"far2basic.dll"));
  ASSERT_EQ(0, InitPluginResult());
  for (const char* name : kOptionalExports) EXPECT_FALSE(plugin->HasExport(name)) << name;
  for (const char* name : {"GetGlobalInfoW", "SetStartupInfoW", "GetPluginInfoW", "OpenW", "ExitFARW",
                           "ClosePanelW", "CloseAnalyseW", "GetOpenPanelInfoW"})
    EXPECT_TRUE(plugin->HasExport(name)) << name;
}

TEST_F(Handshake, ExitFarEndsTheInstanceAndTheLoaderStopsForwarding) {
  Prepare(FolderSpec().Plugin(L"far2basic.dll"));
  Start();
  plugin->ExitFAR();
  EXPECT_TRUE(Contains(SampleLog(), L"ExitFARW"));
  // Whatever the host still calls now gets a neutral answer, not a crash.
  far3::PluginInfo late = {};
  late.StructSize = sizeof(late);
  bool found = false;
  plugin->Call("GetPluginInfoW", &late, &found);
  EXPECT_TRUE(found);
  EXPECT_EQ(0u, late.PluginMenu.Count);
  EXPECT_FALSE(plugin->GetGlobalInfo().hasTitle);
  host.ClearCalls();
  EXPECT_EQ(nullptr, plugin->Open(far3::OPEN_PLUGINSMENU, nullptr));
  EXPECT_TRUE(host.Calls().empty());
}

// ---------------------------------------------------------------------------
// The loader's failure display

struct FailureCase {
  const char* name;
  FolderSpec layout;
  int initPluginResult;        // kNoInitPluginResult when InitPlugin is never reached
  const wchar_t* lineFragment;  // in the one-line text (the menu item)
  const wchar_t* textFragment;  // in the multi-line text (the message)
};

std::string NotAnImage() { return std::string("This is not a module at all.\r\n", 30); }

const FailureCase kFailureCases[] = {
    {"NoFar2PluginInTheFolder", FolderSpec().Loader(L"lonelyLoader.dll"), 4, L"Plugin not found",
     L"Plugin module not found"},
    {"KestrixIsNotAModule", FolderSpec().Loader(L"brokenLoader.dll").KestrixBytes(NotAnImage()),
     kNoInitPluginResult, L"Kestrix.dll load failed", L"Kestrix.dll loading failed!"},
    {"KestrixHasNoInitPlugin", FolderSpec().Loader(L"strangerLoader.dll").KestrixFrom(L"far2basic.dll"),
     kNoInitPluginResult, L"InitPlugin not found", L"InitPlugin not found"},
};

class LoaderFailure : public LoaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoaderFailure, ShowsTheTextsThroughTheHost) {
  const FailureCase& c = GetParam();
  Prepare(c.layout);
  EXPECT_EQ(c.initPluginResult, InitPluginResult());
  Start();

  // A fixed identity named after the loader.
  EXPECT_EQ(loaderName, global.Title);
  EXPECT_FALSE(SameGuid(kZeroGuid, global.Guid));
  EXPECT_EQ(3u, global.MinFarVersion.Major);

  // One plugins-menu item carrying the one-line text.
  ASSERT_EQ(1u, info.PluginMenu.Count);
  ASSERT_EQ(1u, info.PluginMenu.Strings.size());
  ASSERT_EQ(1u, info.PluginMenu.Guids.size());
  EXPECT_TRUE(SameGuid(global.Guid, info.PluginMenu.Guids[0]));
  EXPECT_TRUE(Contains(info.PluginMenu.Strings[0], c.lineFragment)) << info.PluginMenu.Strings[0];
  EXPECT_TRUE(Contains(info.PluginMenu.Strings[0], loaderName)) << info.PluginMenu.Strings[0];
  EXPECT_EQ(0u, info.DiskMenu.Count);
  EXPECT_EQ(0u, info.PluginConfig.Count);
  EXPECT_EQ(0u, info.Flags);

  // Opening it shows the multi-line text as a warning and opens nothing.
  host.ClearCalls();
  GUID item = info.PluginMenu.Guids[0];
  EXPECT_EQ(nullptr, plugin->Open(far3::OPEN_PLUGINSMENU, &item));
  std::vector<simhost::HostCall> messages = host.CallsOf("Message");
  ASSERT_EQ(1u, messages.size());
  const simhost::HostCall& message = messages[0];
  EXPECT_EQ(static_cast<long long>(far3::FMSG_WARNING | far3::FMSG_ALLINONE | far3::FMSG_MB_OK),
            message.Int("Flags"));
  EXPECT_TRUE(SameGuid(global.Guid, message.Guid("PluginId")));
  ASSERT_GE(message.items.size(), 2u);
  EXPECT_EQ(L"Kestrix", message.items[0]);
  EXPECT_TRUE(Contains(JoinLines(message.items), c.textFragment)) << JoinLines(message.items);

  // Nothing else is served: neutral answers, optional exports withheld.
  far3::OpenPanelInfo panel = {};
  EXPECT_EQ(0, plugin->Call("GetOpenPanelInfoW", &panel));
  EXPECT_EQ(-2, plugin->Call("CompareW", nullptr));
  typedef FARPROC(WINAPI * Lookup)(HMODULE, const char*);
  Lookup lookup = reinterpret_cast<Lookup>(GetProcAddress(plugin->module, "KestrinGetProcAddress"));
  ASSERT_NE(nullptr, lookup);
  for (const char* name : kOptionalExports) EXPECT_EQ(nullptr, lookup(plugin->module, name)) << name;
  EXPECT_NE(nullptr, lookup(plugin->module, "OpenW"));
  plugin->ExitFAR();
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderFailure, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

TEST_F(Handshake, FailureIdentityIsStablePerLoaderName) {
  Prepare(FolderSpec().Loader(L"lonelyLoader.dll"));
  GUID first = plugin->GetGlobalInfo().Guid;
  EXPECT_TRUE(SameGuid(first, plugin->GetGlobalInfo().Guid));
  simhost::PluginFolder other;
  ASSERT_TRUE(other.Create(L"othername"));
  ASSERT_TRUE(other.CopyIn(BinFolder() + L"KestrixLoader.dll", L"otherLoader.dll"));
  ASSERT_TRUE(other.CopyIn(BinFolder() + L"Kestrix.dll"));
  simhost::HostedPlugin* second = host.Load(other.File(L"otherLoader.dll"));
  ASSERT_TRUE(second->Loaded());
  EXPECT_FALSE(SameGuid(first, second->GetGlobalInfo().Guid));
  host.UnloadAll();
}

// No Kestrix.dll next to the loader nor next to the host executable: only
// a host outside the test's folder can show this, so a copy of kxhost runs
// the demo on a folder holding itself and a loader.
TEST_F(Handshake, NoKestrixAnywhereShowsTheLoaderFailure) {
  ASSERT_TRUE(folder.Create(L"nokestrix"));
  ASSERT_TRUE(folder.CopyIn(BinFolder() + L"kxhost.exe"));
  ASSERT_TRUE(folder.CopyIn(BinFolder() + L"KestrixLoader.dll", L"aloneLoader.dll"));
  std::wstring output;
  int code = RunProcess(L"\"" + folder.File(L"kxhost.exe") + L"\" demo --folder \"" + folder.Path() + L"\"",
                        &output);
  EXPECT_EQ(3, code) << "the plugin could not start\n" << output;
  EXPECT_TRUE(Contains(output, L"Title         aloneLoader.dll")) << output;
  EXPECT_TRUE(Contains(output, L"Kestrix.dll not found")) << output;
  EXPECT_TRUE(Contains(output, L"box \"Kestrix\" | \"Kestrix.dll not found:\"")) << output;
  EXPECT_TRUE(Contains(output, L") -> nothing opened")) << output;
}

}  // namespace
}  // namespace e2e
