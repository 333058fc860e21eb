// Far 3 with its plugin cache filled: the wrapped plugin is loaded only when
// the user chooses its menu item, and Far 3 then calls GetGlobalInfoW,
// SetStartupInfoW and OpenW with the menu GUID it cached, never asking
// GetPluginInfoW first. The item the Far 2 plugin gets must still be the one
// the user chose. And Far 3 refuses a plugin whose title, description or
// author comes back empty.
#include <windows.h>

#include "support/loader_fixture.h"

namespace e2e {
namespace {

class StartupCacheTest : public LoaderTest {
 protected:
  // The folder as the user installed it; the fixture's own load is undone,
  // the host below starts the loader the way Far 3 does.
  std::wstring Install(const FolderSpec& layout) {
    Prepare(layout);
    host.UnloadAll();
    return folder.File(loaderName);
  }

  // First start fills the cache; on the next start the user picks the
  // second item of the cached menu.
  void CachedStartOpensTheChosenItem(bool readOnlyIniWithoutMenuGuids) {
    FolderSpec layout = FolderSpec().Plugin(L"far2basic.dll");
    if (readOnlyIniWithoutMenuGuids)
      layout.Ini("[Plugin]\r\nPluginFile=far2basic.dll\r\nTitle=Basic\r\nDescription=Basic sample\r\n"
                 "Author=Kestrix\r\nGUID=6D3F0A1C-2B4E-4F5A-8C7D-9E0F1A2B3C4D\r\n"
                 "DialogsGUID=7E4A1B2D-3C5F-4A6B-9D8E-0F1A2B3C4D5E\r\n");
    const std::wstring path = Install(layout);
    const std::wstring ini = folder.File(IniFile());
    if (readOnlyIniWithoutMenuGuids) {
      ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    }

    simhost::PluginInfoCopy first;
    ASSERT_TRUE(host.Start(path, nullptr, &first)->Loaded());
    ASSERT_EQ(2u, first.PluginMenu.Guids.size());
    host.UnloadAll();  // Far 3 quits

    host.AnswerMessage(0);
    simhost::HostedPlugin* again = nullptr;
    HANDLE panel = host.OpenFromCache(path, 1, &again);
    ASSERT_NE(nullptr, again);
    EXPECT_NE(nullptr, panel);
    EXPECT_EQ(1u, host.CallsOf("Message").size()) << "the plugin ran its item";
    host.UnloadAll();
    EXPECT_TRUE(Contains(SampleLog(), L"OpenPluginW OpenFrom=1 Item=1")) << SampleLog();
    EXPECT_FALSE(Contains(SampleLog(), L"OpenPluginW OpenFrom=1 Item=0")) << SampleLog();
    if (readOnlyIniWithoutMenuGuids) SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
};

TEST_F(StartupCacheTest, ACachedStartOpensTheItemTheUserChose) { CachedStartOpensTheChosenItem(false); }

TEST_F(StartupCacheTest, ACachedStartFindsTheItemWhenTheMenuGuidsCannotBeStored) {
  CachedStartOpensTheChosenItem(true);
}

TEST_F(StartupCacheTest, EmptyIdentityKeysStillGiveAPluginFar3Accepts) {
  const std::wstring path =
      Install(FolderSpec().Plugin(L"far2basic.dll").Ini("[Plugin]\r\nPluginFile=far2basic.dll\r\n"
                                                          "Title=\r\nDescription=\r\nAuthor=\r\n"));
  simhost::GlobalInfoCopy global;
  simhost::HostedPlugin* started = host.Start(path, &global);
  EXPECT_TRUE(started->Loaded()) << "Far 3 refused the plugin";
  EXPECT_TRUE(simhost::Far3AcceptsPlugin(global));
  EXPECT_FALSE(global.Title.empty());
  EXPECT_FALSE(global.Description.empty());
  EXPECT_FALSE(global.Author.empty());
  EXPECT_EQ(1u, simhost::SimHost::PluginCache().count(path));
}

TEST(Far3Refusal, AnEmptyTitleDescriptionOrAuthorIsRefused) {
  simhost::GlobalInfoCopy global;
  global.Title = L"T";
  global.Description = L"D";
  global.Author = L"A";
  EXPECT_TRUE(simhost::Far3AcceptsPlugin(global));
  for (std::wstring simhost::GlobalInfoCopy::*field :
       {&simhost::GlobalInfoCopy::Title, &simhost::GlobalInfoCopy::Description,
        &simhost::GlobalInfoCopy::Author}) {
    simhost::GlobalInfoCopy empty = global;
    (empty.*field).clear();
    EXPECT_FALSE(simhost::Far3AcceptsPlugin(empty));
  }
}

}  // namespace
}  // namespace e2e
