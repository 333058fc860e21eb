// Reading the INI file next to a loader, finding the Far 2 library, and the
// identity an instance gets from both.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/configuration.h"
#include "core/module_state.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "support/temp_folder.h"

using namespace kestrix;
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

TEST_F(ConfigurationTest, NothingFoundLeavesAPatternForTheLoadingError) {
  Load();
  ReadConfiguration(wpi_);
  EXPECT_EQ(nullptr, wpi_->mh_Dll);
  EXPECT_STREQ(L"", wpi_->ms_PluginFile);
  EXPECT_EQ(folder_.file(L"*.dl_"), wpi_->ms_PluginPath);
  EXPECT_EQ(L"", Key(L"PluginFile"));  // no defaults without a library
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
