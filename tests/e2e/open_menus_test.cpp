// Opening from the menus the host shows in the editor and the viewer,
// through the loader: the host names the chosen item by GUID only, and the
// Far 2 plugin gets that item's index.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/loader_fixture.h"

namespace e2e {
namespace {

class OpenMenus : public LoaderTest {};

TEST_F(OpenMenus, EditorAndViewerMenusOpenTheChosenItem) {
  Prepare(FolderSpec().Plugin(L"far2ui.dll").Ini("[Plugin]\r\nPluginFile=far2ui.dll\r\n"));
  Start();
  ASSERT_EQ(2u, info.PluginMenu.Guids.size());
  HMODULE sample = GetModuleHandleW(folder.File(L"far2ui.dll").c_str());
  ASSERT_NE(nullptr, sample);
  auto lastItem = reinterpret_cast<int(WINAPI*)()>(GetProcAddress(sample, "UiLastItem"));
  ASSERT_NE(nullptr, lastItem);
  const far3::OPENFROM sources[] = {far3::OPEN_EDITOR, far3::OPEN_VIEWER};
  for (far3::OPENFROM from : sources) {
    for (int item = 1; item >= 0; --item) {
      SCOPED_TRACE(testing::Message() << "from " << from << ", item " << item);
      host.AnswerMessage(0);
      plugin->Open(from, &info.PluginMenu.Guids[item]);
      EXPECT_EQ(item, lastItem());
    }
  }
}

}  // namespace
}  // namespace e2e
