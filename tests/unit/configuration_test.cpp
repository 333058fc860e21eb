// Reading the INI file next to a loader, finding the Far 2 library, and the
// identity an instance gets from both.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "core/ini_section.h"
#include "core/module_state.h"
#include "core/name_guid.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "file_bytes.h"
#include "support/profile_calls.h"
#include "support/temp_folder.h"

using namespace kestrix;
using testing_support::ProfileCalls;
using testing_support::TempFolder;

namespace {

class ConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override { ModuleStartup(GetModuleHandleW(nullptr)); }
  void TearDown() override {
    if (wpi_) {
      if (wpi_->mh_Dll) FreeLibrary(wpi_->mh_Dll);
      WrapperDelete(wpi_);
    }
    if (loader_) FreeLibrary(loader_);
    ModuleShutdown();
  }
  // A stand-in loader named loader.dll in the folder, and its instance.
  void Load(const wchar_t* ini = nullptr) {
    ASSERT_TRUE(folder_.CopyBinary(L"stubmodule.dll", L"loader.dll"));
    if (ini) {
      ASSERT_TRUE(testing_support::WriteTextFile(folder_.file(L"loader.ini"), ini));
    }
    loader_ = LoadLibraryExW(folder_.file(L"loader.dll").c_str(), nullptr,
                             LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(nullptr, loader_);
    LoaderInfo info = {};
    info.hLoader = loader_;
    wpi_ = WrapperNew<WrappedPlugin>(&info);
  }
  std::wstring Key(const wchar_t* name) {
    wchar_t v[256];
    GetPrivateProfileStringW(L"Plugin", name, L"", v, 256, folder_.file(L"loader.ini").c_str());
    return v;
  }
  std::wstring Ini() const { return folder_.file(L"loader.ini"); }
  std::wstring LoaderFile() const {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(loader_, path, MAX_PATH);
    return path;
  }
  GUID Derived(const wchar_t* key) const { return LoaderKeyGuid(LoaderFile().c_str(), key); }
  // The [Plugin] keys in file order.
  std::vector<std::wstring> Keys() const {
    IniSection section;
    ReadIniSection(&section, Ini().c_str(), L"Plugin", 0);
    std::vector<std::wstring> keys;
    for (int i = 0; i < section.count; ++i) keys.push_back(section.entries[i].key);
    FreeIniSection(&section);
    return keys;
  }
  static bool Same(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }
  static std::wstring Text(const GUID& g) {
    wchar_t b[40];
    return FormatGuid(&g, b, false);
  }

  TempFolder folder_;
  HMODULE loader_ = nullptr;
  WrappedPlugin* wpi_ = nullptr;
};

}  // namespace

TEST_F(ConfigurationTest, KeysAndTheirDefaults) {
  Load(L"[Plugin]\r\nPluginFile=none.dll\r\nAnalyzeMode=7\r\nOldPutFilesParams=5\r\n"
       L"EditorColorPriority=3\r\nTitle=\r\nDescription=\r\nAuthor=Someone\r\nVersion=2.5\r\n"
       L"FakeFarVersion=1.75.2634\r\nMinFarVersion=0x0123\r\nDoNotFreeLibrary=1\r\n"
       L"ForcePrefix=zz\r\n");
  wcscpy(wpi_->ms_Title, L"kept");
  ReadConfiguration(wpi_);
  EXPECT_EQ(folder_.file(L"loader.ini"), wpi_->ms_IniFile);
  EXPECT_EQ(folder_.file(L"none.dll"), wpi_->ms_PluginPath);
  EXPECT_STREQ(L"none.dll", wpi_->ms_PluginFile);
  EXPECT_EQ(2, wpi_->mn_AnalyzeMode);
  EXPECT_EQ(0, wpi_->mn_OldPutFilesParams);
  EXPECT_EQ(3, wpi_->mn_EditorColorPriority);
  // Far 3 refuses a plugin without title, description or author: an empty
  // value gives the default as a missing one does.
  EXPECT_STREQ(L"Sample Far3 plugin", wpi_->ms_Title);
  EXPECT_STREQ(L"Far 2.x plugin", wpi_->ms_Description);
  EXPECT_STREQ(L"Someone", wpi_->ms_Author);
  EXPECT_STREQ(L"Software\\Far Manager\\Plugins", wpi_->ms_RegRoot);  // missing: default
  EXPECT_STREQ(L"zz", wpi_->ms_ForcePrefix);
  EXPECT_EQ(2u, wpi_->m_Version.Major);
  EXPECT_EQ(5u, wpi_->m_Version.Minor);
  EXPECT_EQ(0x0A4A014Bu, wpi_->mn_FakeFarVersion);
  EXPECT_EQ(0x123u, wpi_->mn_MinFarVersion);
  EXPECT_TRUE(wpi_->mb_DoNotFreeLibrary);
  EXPECT_FALSE(wpi_->mb_LoadOnStartup);
  EXPECT_EQ(nullptr, wpi_->mh_Dll);  // a named library is not searched for
}

TEST_F(ConfigurationTest, GuidKeysBrokenEmptyAndValid) {
  Load(L"[Plugin]\r\nPluginFile=none.dll\r\nGUID=not a guid\r\nDialogsGUID=\r\n"
       L"ApiMessage=0123ABCD-4567-89EF-0123-456789ABCDEF\r\n");
  ReadConfiguration(wpi_);
  const GUID zero = {};
  EXPECT_NE(0, memcmp(&zero, &wpi_->m_PluginGuid, sizeof(GUID)));
  EXPECT_EQ(Text(wpi_->m_PluginGuid), Key(L"GUID"));  // regenerated and written back
  // An empty dialogs GUID would make two plugins one for Far 3: made and kept.
  EXPECT_NE(0, memcmp(&zero, &wpi_->m_DialogsGuid, sizeof(GUID)));
  EXPECT_EQ(Text(wpi_->m_DialogsGuid), Key(L"DialogsGUID"));
  EXPECT_EQ(L"0123ABCD-4567-89EF-0123-456789ABCDEF", Text(wpi_->m_ApiMessageGuid));
  EXPECT_EQ(0, memcmp(&zero, &wpi_->m_ApiMenuGuid, sizeof(GUID)));  // missing: unchanged

  // A second run reads the written GUID back instead of making another.
  GUID first = wpi_->m_PluginGuid;
  ReadConfiguration(wpi_);
  EXPECT_EQ(0, memcmp(&first, &wpi_->m_PluginGuid, sizeof(GUID)));
}

TEST_F(ConfigurationTest, SearchSkipsFar3PluginsAndFindsADotDlUnderscoreLibrary) {
  ASSERT_TRUE(folder_.CopyBinary(L"far3probe.dll", L"far3probe.dll"));
  ASSERT_TRUE(folder_.CopyBinary(L"stubmodule.dll", L"helper.dll"));
  ASSERT_TRUE(folder_.CopyBinary(L"far2basic.dll", L"plug.dl_"));
  Load();
  ReadConfiguration(wpi_);
  ASSERT_NE(nullptr, wpi_->mh_Dll);
  EXPECT_STREQ(L"plug.dl_", wpi_->ms_PluginFile);
  EXPECT_EQ(folder_.file(L"plug.dl_"), wpi_->ms_PluginPath);
  EXPECT_EQ(L"plug.dl_", Key(L"PluginFile"));
  EXPECT_EQ(L"plug", Key(L"Title"));
  EXPECT_EQ(Text(wpi_->m_PluginGuid), Key(L"GUID"));
  EXPECT_EQ(Text(wpi_->m_DialogsGuid), Key(L"DialogsGUID"));
  // The candidates that were not taken are not kept loaded.
  EXPECT_EQ(nullptr, GetModuleHandleW(folder_.file(L"far3probe.dll").c_str()));
  EXPECT_EQ(nullptr, GetModuleHandleW(folder_.file(L"helper.dll").c_str()));
}

// Kestrix's own file beside the loader is passed over by the search: here
// a library that would qualify stands in for it and is not taken.
TEST_F(ConfigurationTest, SearchPassesOverKestrixItself) {
  ASSERT_TRUE(folder_.CopyBinary(L"far2basic.dll", L"Kestrix.dll"));
  HMODULE self = LoadLibraryExW(folder_.file(L"Kestrix.dll").c_str(), nullptr,
                                LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(nullptr, self);
  const HMODULE running = g_hModule;
  g_hModule = self;
  Load();
  ReadConfiguration(wpi_);
  EXPECT_EQ(nullptr, wpi_->mh_Dll);
  EXPECT_EQ(folder_.file(L"*.dl_"), wpi_->ms_PluginPath);

  // Any other qualifying library is still found.
  ASSERT_TRUE(folder_.CopyBinary(L"far2basic.dll", L"plug.dll"));
  ReadConfiguration(wpi_);
  g_hModule = running;
  EXPECT_NE(nullptr, wpi_->mh_Dll);
  EXPECT_STREQ(L"plug.dll", wpi_->ms_PluginFile);
  FreeLibrary(self);
}

TEST_F(ConfigurationTest, NothingFoundLeavesAPatternForTheLoadingError) {
  Load();
  ReadConfiguration(wpi_);
  EXPECT_EQ(nullptr, wpi_->mh_Dll);
  EXPECT_STREQ(L"", wpi_->ms_PluginFile);
  EXPECT_EQ(folder_.file(L"*.dl_"), wpi_->ms_PluginPath);
  EXPECT_EQ(L"", Key(L"PluginFile"));  // no defaults without a library
}

// A candidate that was turned down is never named as the library to load.
TEST_F(ConfigurationTest, RejectedCandidatesLeaveThePatternAndAreNotLoaded) {
  ASSERT_TRUE(folder_.CopyBinary(L"far3probe.dll", L"far3.dl_"));
  ASSERT_TRUE(folder_.CopyBinary(L"stubmodule.dll", L"helper.dll"));
  ASSERT_TRUE(testing_support::WriteTextFile(folder_.file(L"broken.dll"), L"MZ not really"));
  Load();
  ProfileCalls calls;
  ASSERT_TRUE(calls.Installed());
  ReadConfiguration(wpi_);
  EXPECT_EQ(nullptr, wpi_->mh_Dll);
  EXPECT_EQ(folder_.file(L"*.dl_"), wpi_->ms_PluginPath);
  EXPECT_TRUE(calls.Loaded().empty());
  // No library, so no defaults; the plugin still has a GUID of its own for
  // the item that reports the error.
  EXPECT_EQ(L"", Key(L"PluginFile"));
  EXPECT_EQ(Text(wpi_->m_PluginGuid), Key(L"GUID"));
  EXPECT_LE(calls.Writes(), 1);
}

TEST_F(ConfigurationTest, UnknownLoaderGetsTheFallbackIdentity) {
  LoaderInfo info = {};
  info.hLoader = reinterpret_cast<HMODULE>(0x7FFF0000);
  wpi_ = WrapperNew<WrappedPlugin>(&info);
  ReadConfiguration(wpi_);
  EXPECT_STREQ(L"Kestrix", wpi_->ms_Title);
  EXPECT_STREQ(L"Far2->Far3 plugin wrapper", wpi_->ms_Description);
  EXPECT_STREQ(L"Vellmora", wpi_->ms_Author);
  EXPECT_STREQ(L"", wpi_->ms_PluginPath);
  GUID first = wpi_->m_PluginGuid;
  ReadConfiguration(wpi_);  // the instance keeps its GUIDs
  EXPECT_EQ(0, memcmp(&first, &wpi_->m_PluginGuid, sizeof(GUID)));
}

// The plugin file name shares the path buffer with the loader's folder.
TEST_F(ConfigurationTest, LongPluginFileIsCutToThePathBuffer) {
  std::wstring name(300, L'p');
  Load((L"[Plugin]\r\nPluginFile=" + name + L"\r\n").c_str());
  ReadConfiguration(wpi_);
  size_t loaderLen = folder_.file(L"loader.dll").size();
  size_t nameChars = 261 - loaderLen - 1;
  EXPECT_EQ(folder_.path() + L"\\" + name.substr(0, nameChars), wpi_->ms_PluginPath);
  EXPECT_EQ(name.substr(0, 63), std::wstring(wpi_->ms_PluginFile));
}

// What a new file holds, and that nothing else is loaded to find it.
TEST_F(ConfigurationTest, NewFileIsUnicodeWrittenInOneCallAndOnlyTheChosenLibraryLoads) {
  ASSERT_TRUE(folder_.CopyBinary(L"far3probe.dll", L"a_far3.dll"));
  ASSERT_TRUE(folder_.CopyBinary(L"stubmodule.dll", L"b_helper.dll"));
  ASSERT_TRUE(folder_.CopyBinary(L"far2basic.dll", L"c_plug.dll"));
  Load();
  ProfileCalls calls;
  ASSERT_TRUE(calls.Installed());
  ReadConfiguration(wpi_);
  ASSERT_NE(nullptr, wpi_->mh_Dll);
  EXPECT_LE(calls.Reads() + calls.Writes(), 2);
  EXPECT_EQ(1, calls.Writes());
  ASSERT_EQ(1u, calls.Loaded().size());
  EXPECT_EQ(folder_.file(L"c_plug.dll"), calls.Loaded()[0]);

  std::wstring raw;
  EXPECT_EQ("\xFF\xFE", testing_support::ReadFileBytes(Ini()).substr(0, 2)) << "UTF-16 byte-order mark";
  const std::vector<std::wstring> expected = {
      L"PluginFile", L"MinFarVersion", L"AnalyzeMode", L"OldPutFilesParams", L"EditorColorPriority",
      L"Title", L"Description", L"Author", L"RegRoot", L"Version", L"ForcePrefix",
      L"FakeFarVersion", L"DoNotFreeLibrary", L"LoadOnStartup", L"GUID", L"DialogsGUID"};
  EXPECT_EQ(expected, Keys());
  EXPECT_EQ(L"c_plug", Key(L"Title"));

  // A title in any script survives the file.
  const wchar_t kTitle[] = L"\x041F\x043B\x0430\x0433\x0438\x043D \x03B1\x03B2 \x65E5\x672C";
  ASSERT_TRUE(WritePrivateProfileStringW(L"Plugin", L"Title", kTitle, Ini().c_str()));
  calls.Reset();
  ReadConfiguration(wpi_);
  EXPECT_STREQ(kTitle, wpi_->ms_Title);
  // A pass over a complete file reads once and writes nothing.
  EXPECT_LE(calls.Reads(), 2);
  EXPECT_EQ(0, calls.Writes());
  EXPECT_TRUE(calls.Loaded().empty());  // the library is loaded already
}

TEST_F(ConfigurationTest, ExistingFileWithoutPluginFileKeepsItsKeysAndGetsTheMissingOnes) {
  ASSERT_TRUE(folder_.CopyBinary(L"far2basic.dll", L"plug.dll"));
  Load(L"[Plugin]\r\nTitle=My title\r\nAuthor=Me\r\nGUID={0123abcd-4567-89ef-0123-456789abcdef}\r\n"
       L"ForcePrefix=mine\r\n[Keep]\r\nThis=stays\r\n");
  ProfileCalls calls;
  ASSERT_TRUE(calls.Installed());
  ReadConfiguration(wpi_);
  ASSERT_NE(nullptr, wpi_->mh_Dll);
  EXPECT_EQ(1, calls.Writes());  // PluginFile and the missing keys together
  EXPECT_STREQ(L"My title", wpi_->ms_Title);
  EXPECT_STREQ(L"Me", wpi_->ms_Author);
  EXPECT_STREQ(L"mine", wpi_->ms_ForcePrefix);
  EXPECT_EQ(L"0123ABCD-4567-89EF-0123-456789ABCDEF", Text(wpi_->m_PluginGuid));
  EXPECT_EQ(L"My title", Key(L"Title"));
  EXPECT_EQ(L"{0123abcd-4567-89ef-0123-456789abcdef}", Key(L"GUID"));  // kept as written
  EXPECT_EQ(L"plug.dll", Key(L"PluginFile"));
  EXPECT_EQ(L"Far 2.x plugin", Key(L"Description"));
  EXPECT_EQ(Text(wpi_->m_DialogsGuid), Key(L"DialogsGUID"));
  const std::vector<std::wstring> expected = {
      L"Title", L"Author", L"GUID", L"ForcePrefix", L"PluginFile", L"MinFarVersion", L"AnalyzeMode",
      L"OldPutFilesParams", L"EditorColorPriority", L"Description", L"RegRoot", L"Version",
      L"FakeFarVersion", L"DoNotFreeLibrary", L"LoadOnStartup", L"DialogsGUID"};
  EXPECT_EQ(expected, Keys());
  wchar_t other[32];
  GetPrivateProfileStringW(L"Keep", L"This", L"", other, 32, Ini().c_str());
  EXPECT_STREQ(L"stays", other);
}

TEST_F(ConfigurationTest, LongLibraryNameIsWrittenWhole) {
  const std::wstring name = std::wstring(80, L'n') + L".dll";
  ASSERT_TRUE(folder_.CopyBinary(L"far2basic.dll", name));
  Load();
  ReadConfiguration(wpi_);
  ASSERT_NE(nullptr, wpi_->mh_Dll);
  EXPECT_EQ(name, Key(L"PluginFile"));
  EXPECT_EQ(name.substr(0, 63), std::wstring(wpi_->ms_PluginFile));
  EXPECT_EQ(folder_.file(name), wpi_->ms_PluginPath);

  // The next start names the file that exists.
  LoaderInfo info = {};
  info.hLoader = loader_;
  WrappedPlugin* next = WrapperNew<WrappedPlugin>(&info);
  ReadConfiguration(next);
  EXPECT_EQ(folder_.file(name), next->ms_PluginPath);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(next->ms_PluginPath));
  WrapperDelete(next);
}

TEST_F(ConfigurationTest, RemovedKeysGiveTheirDefaults) {
  Load(L"[Plugin]\r\nPluginFile=none.dll\r\nForcePrefix=zz\r\nTitle=Mine\r\nAnalyzeMode=3\r\n"
       L"LoadOnStartup=1\r\nVersion=4.5\r\n");
  ReadConfiguration(wpi_);
  ASSERT_STREQ(L"zz", wpi_->ms_ForcePrefix);
  ASSERT_EQ(3, wpi_->mn_AnalyzeMode);
  for (const wchar_t* key : {L"ForcePrefix", L"Title", L"AnalyzeMode", L"LoadOnStartup", L"Version"})
    ASSERT_TRUE(WritePrivateProfileStringW(L"Plugin", key, nullptr, Ini().c_str()));
  ReadConfiguration(wpi_);
  EXPECT_STREQ(L"", wpi_->ms_ForcePrefix);
  EXPECT_STREQ(L"Sample Far3 plugin", wpi_->ms_Title);
  EXPECT_EQ(2, wpi_->mn_AnalyzeMode);
  EXPECT_FALSE(wpi_->mb_LoadOnStartup);
  EXPECT_EQ(1u, wpi_->m_Version.Major);
  EXPECT_EQ(0u, wpi_->m_Version.Minor);
}

TEST_F(ConfigurationTest, GuidsStayTheSameForTheInstancesLife) {
  Load(L"[Plugin]\r\nPluginFile=none.dll\r\nGUID=11111111-2222-3333-4444-555555555555\r\n"
       L"DialogsGUID=66666666-7777-8888-9999-AAAAAAAAAAAA\r\n");
  ReadConfiguration(wpi_);
  const GUID plugin = wpi_->m_PluginGuid, dialogs = wpi_->m_DialogsGuid;
  EXPECT_EQ(L"11111111-2222-3333-4444-555555555555", Text(plugin));
  WritePrivateProfileStringW(L"Plugin", L"GUID", L"99999999-2222-3333-4444-555555555555", Ini().c_str());
  WritePrivateProfileStringW(L"Plugin", L"DialogsGUID", nullptr, Ini().c_str());
  WritePrivateProfileStringW(L"Plugin", L"Title", L"Changed", Ini().c_str());
  ReadConfiguration(wpi_);
  EXPECT_TRUE(Same(plugin, wpi_->m_PluginGuid));
  EXPECT_TRUE(Same(dialogs, wpi_->m_DialogsGuid));
  EXPECT_STREQ(L"Changed", wpi_->ms_Title);  // the other keys are read again
  // A GUID key that went missing gets the instance's GUID back.
  EXPECT_EQ(Text(dialogs), Key(L"DialogsGUID"));
}

// The file exists but another program holds it without sharing.
TEST_F(ConfigurationTest, FileHeldOpenIsNotEmptiedAndTheGuidsAreDerived) {
  ASSERT_TRUE(folder_.CopyBinary(L"far2basic.dll", L"plug.dll"));
  const std::wstring text = L"[Plugin]\r\nPluginFile=plug.dll\r\nGUID=11111111-2222-3333-4444-555555555555\r\n";
  Load(text.c_str());
  HANDLE held = CreateFileW(Ini().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  ProfileCalls calls;
  ASSERT_TRUE(calls.Installed());
  ReadConfiguration(wpi_);
  ASSERT_NE(nullptr, wpi_->mh_Dll);  // found by the search
  EXPECT_EQ(0, calls.Writes());
  EXPECT_TRUE(Same(Derived(L"GUID"), wpi_->m_PluginGuid));
  EXPECT_TRUE(Same(Derived(L"DialogsGUID"), wpi_->m_DialogsGuid));
  EXPECT_EQ(LoaderFile(), std::wstring(wpi_->ms_Title));
  // Later passes neither search again nor change the identity.
  calls.Reset();
  const std::wstring path = wpi_->ms_PluginPath;
  ReadConfiguration(wpi_);
  ReadConfiguration(wpi_);
  EXPECT_TRUE(calls.Loaded().empty());
  EXPECT_EQ(path, wpi_->ms_PluginPath);
  EXPECT_TRUE(Same(Derived(L"GUID"), wpi_->m_PluginGuid));
  CloseHandle(held);
  EXPECT_EQ(text, testing_support::ReadTextFile(Ini()));
}

// Three ways a file cannot keep new GUIDs: a directory in its place, a file
// held open without sharing, a read-only file without GUID keys. Every
// instance gets the same GUIDs, and a menu GUID made later is stable too.
TEST_F(ConfigurationTest, UnwritableFilesGiveTheSameGuidsOnEveryStart) {
  struct Case {
    const char* name;
    int kind;  // 0 directory, 1 held open, 2 read-only
  } cases[] = {{"directory", 0}, {"held open", 1}, {"read-only", 2}};
  ASSERT_TRUE(folder_.CopyBinary(L"far2basic.dll", L"plug.dll"));
  Load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.kind == 0) {
      ASSERT_TRUE(CreateDirectoryW(Ini().c_str(), nullptr));
    } else {
      ASSERT_TRUE(testing_support::WriteTextFile(Ini(), L"[Plugin]\r\nPluginFile=plug.dll\r\n"));
      if (c.kind == 1) {
        held = CreateFileW(Ini().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
      } else {
        ASSERT_TRUE(SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_READONLY));
      }
    }
    GUID first[3];
    for (int start = 0; start < 2; ++start) {
      LoaderInfo info = {};
      info.hLoader = loader_;
      WrappedPlugin* wpi = WrapperNew<WrappedPlugin>(&info);
      ReadConfiguration(wpi);
      ReadConfiguration(wpi);
      GUID menu[2];
      ASSERT_EQ(2, ReadNumberedGuids(wpi, L"PluginMenuGUID%i", 2, menu));
      EXPECT_TRUE(Same(Derived(L"PluginMenuGUID2"), menu[1]));
      GUID got[3] = {wpi->m_PluginGuid, wpi->m_DialogsGuid, menu[0]};
      EXPECT_TRUE(Same(Derived(L"GUID"), got[0]));
      EXPECT_TRUE(Same(Derived(L"DialogsGUID"), got[1]));
      EXPECT_TRUE(Same(Derived(L"PluginMenuGUID1"), got[2]));
      if (start == 0) {
        memcpy(first, got, sizeof(first));
      } else {
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same(first[i], got[i])) << i;
      }
      if (wpi->mh_Dll) FreeLibrary(wpi->mh_Dll);
      WrapperDelete(wpi);
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (c.kind == 0) {
      EXPECT_TRUE(RemoveDirectoryW(Ini().c_str()));
    } else {
      SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_NORMAL);
      EXPECT_EQ(L"[Plugin]\r\nPluginFile=plug.dll\r\n", testing_support::ReadTextFile(Ini()));
      DeleteFileW(Ini().c_str());
    }
  }
}

// Menu GUID keys: one copy of the section for all of them, one write for
// all new ones. The pass before wrote the file (the instance's GUIDs) and
// kept what it wrote, so the copy needs no read here.
TEST_F(ConfigurationTest, NumberedGuidsAreReadAndWrittenOnce) {
  Load(L"[Plugin]\r\nPluginFile=none.dll\r\nPluginMenuGUID1={0123abcd-4567-89ef-0123-456789abcdef}\r\n"
       L"PluginMenuGUID3=broken\r\n");
  ReadConfiguration(wpi_);
  ProfileCalls calls;
  ASSERT_TRUE(calls.Installed());
  GUID menu[4];
  ASSERT_EQ(4, ReadNumberedGuids(wpi_, L"PluginMenuGUID%i", 4, menu));
  EXPECT_EQ(0, calls.Reads());
  EXPECT_EQ(1, calls.Writes());
  EXPECT_EQ(L"0123ABCD-4567-89EF-0123-456789ABCDEF", Text(menu[0]));
  EXPECT_EQ(L"{0123abcd-4567-89ef-0123-456789abcdef}", Key(L"PluginMenuGUID1"));  // as written
  for (int i = 1; i < 4; ++i) {
    wchar_t key[32];
    wsprintfW(key, L"PluginMenuGUID%d", i + 1);
    EXPECT_EQ(Text(menu[i]), Key(key)) << i;
    EXPECT_FALSE(Same(Derived(key), menu[i])) << i;  // random ones, kept in the file
  }
  // Read back: nothing new to write.
  calls.Reset();
  GUID again[4];
  ASSERT_EQ(4, ReadNumberedGuids(wpi_, L"PluginMenuGUID%i", 4, again));
  EXPECT_EQ(0, calls.Writes());
  EXPECT_EQ(0, memcmp(menu, again, sizeof(menu)));
}

// The passes of one start read the file once while it stays as it was; an
// edit between passes (longer, same length with a later write time, marked
// read-only) is seen by the next pass, and a new start reads anew even an
// edit that kept the file's length and write time.
TEST_F(ConfigurationTest, LaterPassesReadTheFileAgainOnlyWhenItChanged) {
  const std::wstring head =
      L"[Plugin]\r\nPluginFile=none.dll\r\nGUID=11111111-2222-3333-4444-555555555555\r\n"
      L"DialogsGUID=21111111-2222-3333-4444-555555555555\r\n"
      L"PluginMenuGUID1=31111111-2222-3333-4444-555555555555\r\n";
  Load((head + L"Title=First\r\n").c_str());
  ReadConfiguration(wpi_);
  EXPECT_STREQ(L"First", wpi_->ms_Title);
  {
    ProfileCalls calls;
    ASSERT_TRUE(calls.Installed());
    ReadConfiguration(wpi_);
    GUID menu[1];
    ASSERT_EQ(1, ReadNumberedGuids(wpi_, L"PluginMenuGUID%i", 1, menu));
    EXPECT_EQ(0, calls.Reads());
    EXPECT_EQ(0, calls.Writes());
    EXPECT_STREQ(L"First", wpi_->ms_Title);
    EXPECT_EQ(L"31111111-2222-3333-4444-555555555555", Text(menu[0]));
  }

  const struct {
    const wchar_t* title;
    bool laterWriteTime;  // the same length: only the write time tells
    bool readOnly;
  } edits[] = {{L"Second one", false, false}, {L"Third", false, false},
               {L"Sixth", true, false}, {L"Sixth", false, true}};
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.title);
    FILETIME written;
    HANDLE h = CreateFileW(Ini().c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    GetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
    if (edit.readOnly) {
      ASSERT_TRUE(SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_READONLY));
    } else {
      ASSERT_TRUE(testing_support::WriteTextFile(Ini(), head + L"Title=" + edit.title + L"\r\n"));
    }
    if (edit.laterWriteTime) {
      ULARGE_INTEGER t = {{written.dwLowDateTime, written.dwHighDateTime}};
      t.QuadPart += 20000000;  // two seconds
      FILETIME later = {t.LowPart, t.HighPart};
      h = CreateFileW(Ini().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, h);
      ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &later));
      CloseHandle(h);
    }
    ReadConfiguration(wpi_);
    EXPECT_STREQ(edit.title, wpi_->ms_Title);
    EXPECT_EQ(edit.readOnly ? TRUE : FALSE, wpi_->mb_IniReadOnly);
  }
  ASSERT_TRUE(SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_NORMAL));

  // An edit of the same length with the write time put back: a new start
  // (a new instance) sees it.
  FILETIME written;
  HANDLE h = CreateFileW(Ini().c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  GetFileTime(h, nullptr, nullptr, &written);
  CloseHandle(h);
  ASSERT_TRUE(testing_support::WriteTextFile(Ini(), head + L"Title=Fifth\r\n"));
  h = CreateFileW(Ini().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  CloseHandle(h);
  LoaderInfo info = {};
  info.hLoader = loader_;
  WrappedPlugin* next = WrapperNew<WrappedPlugin>(&info);
  ReadConfiguration(next);
  EXPECT_STREQ(L"Fifth", next->ms_Title);
  WrapperDelete(next);
}

// What a pass wrote is the next passes' copy: they read nothing and find
// every key written (none is written twice), until the file changes.
TEST_F(ConfigurationTest, WhatAPassWroteIsTheNextPassesCopy) {
  Load(L"[Plugin]\r\nPluginFile=none.dll\r\nTitle=First\r\n");
  ReadConfiguration(wpi_);  // writes the GUIDs
  EXPECT_EQ(Text(wpi_->m_PluginGuid), Key(L"GUID"));
  GUID menu[1];
  {
    ProfileCalls calls;
    ASSERT_TRUE(calls.Installed());
    ASSERT_EQ(1, ReadNumberedGuids(wpi_, L"PluginMenuGUID%i", 1, menu));
    EXPECT_EQ(0, calls.Reads());
    EXPECT_EQ(1, calls.Writes());
    calls.Reset();
    ReadConfiguration(wpi_);
    EXPECT_EQ(0, calls.Reads());
    EXPECT_EQ(0, calls.Writes());
  }
  EXPECT_EQ(Text(menu[0]), Key(L"PluginMenuGUID1"));
  EXPECT_EQ(Text(wpi_->m_DialogsGuid), Key(L"DialogsGUID"));
  ASSERT_TRUE(WritePrivateProfileStringW(L"Plugin", L"Title", L"Edited after", Ini().c_str()));
  ReadConfiguration(wpi_);
  EXPECT_STREQ(L"Edited after", wpi_->ms_Title);
}
