// The INI file a loader gets when the library is named for it: the same
// defaults Kestrix writes after finding the library itself, in UTF-16LE
// with a byte-order mark; an existing file is never touched.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/configuration.h"
#include "core/wrapper_heap.h"
#include "file_bytes.h"
#include "support/temp_folder.h"

namespace {

class DefaultIni : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kestrix::CreateWrapperHeap()); }
  void TearDown() override { kestrix::DestroyWrapperHeap(); }
  testing_support::TempFolder folder;
};

std::wstring Value(const std::wstring& ini, const wchar_t* key) {
  wchar_t text[256] = {};
  GetPrivateProfileStringW(L"Plugin", key, L"(missing)", text, 256, ini.c_str());
  return text;
}

TEST_F(DefaultIni, HoldsThePluginFileAndEveryDefault) {
  std::wstring ini = folder.file(L"MyLoader.ini");
  ASSERT_TRUE(kestrix::CreateDefaultIni(ini.c_str(), L"My.Plugin.dll"));
  EXPECT_EQ("\xFF\xFE", testing_support::ReadFileBytes(ini).substr(0, 2)) << "UTF-16 byte-order mark";
  struct Case {
    const wchar_t* key;
    const wchar_t* value;
  } const kCases[] = {
      {L"PluginFile", L"My.Plugin.dll"}, {L"Title", L"My.Plugin"},   {L"Description", L"Far 2.x plugin"},
      {L"Author", L"<Unknown>"},         {L"Version", L"1.0.0.0"},    {L"MinFarVersion", L"0x00000000"},
      {L"AnalyzeMode", L"2"},            {L"OldPutFilesParams", L"0"}, {L"EditorColorPriority", L"0"},
      {L"RegRoot", L"Software\\Far Manager\\Plugins"}, {L"ForcePrefix", L""}, {L"FakeFarVersion", L""},
      {L"DoNotFreeLibrary", L"0"},       {L"LoadOnStartup", L"0"},
      {L"GUID", L"(missing)"},  // made on the first start
  };
  for (const Case& c : kCases) EXPECT_EQ(c.value, Value(ini, c.key)) << c.key;
}

TEST_F(DefaultIni, AnExistingFileIsLeftAlone) {
  std::wstring ini = folder.file(L"MyLoader.ini");
  ASSERT_TRUE(testing_support::WriteTextFile(ini, L"[Plugin]\r\nPluginFile=other.dll\r\n"));
  EXPECT_FALSE(kestrix::CreateDefaultIni(ini.c_str(), L"mine.dll"));
  EXPECT_EQ(L"other.dll", Value(ini, L"PluginFile"));
  EXPECT_EQ(L"(missing)", Value(ini, L"Title"));
  // A folder that is not there: nothing made.
  EXPECT_FALSE(kestrix::CreateDefaultIni(folder.file(L"no\\such\\x.ini").c_str(), L"mine.dll"));
}

}  // namespace
