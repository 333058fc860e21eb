// psi2.ViewerControl against the simulated host's viewer: the information
// record with the file name Far 3 keeps apart, positions, selections, modes
// and key bars.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/far2.h"
#include "api/far3.h"
#include "core/module_state.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "editor/viewer_control.h"
#include "editor_windows.h"
#include "host_services.h"
#include "sim_host.h"
#include "support/temp_folder.h"
#include "support/wrapped_instance.h"

using namespace kestrix;
using simhost::HostCall;

namespace {

// Each test gets its own simulated host and temporary folder, and SetUp adds module state and a
// hosted instance whose psi3 services lead to that host. Members are destroyed in reverse order,
// so the host goes before the folder that holds its files.
class ViewerControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    wpi = testing_support::NewHostedInstance(L"viewtest.dll");
    ASSERT_NE(nullptr, wpi);
  }
  void TearDown() override {
    // The instance goes first, because ModuleShutdown takes away the wrapper heap and the maps
    // that its destruction still works with.
    WrapperDelete(wpi);
    ModuleShutdown();
  }

  // A viewer on a new file of `size` bytes.
  simhost::SimViewer& Open(const std::wstring& name, size_t size) {
    std::wstring path = folder.file(name);
    // Each L'v' is expected to take one byte in the file, so `size` is the character count and
    // also the FileSize the host reports: 1000 characters give 1000.
    testing_support::WriteTextFile(path, std::wstring(size, L'v'));
    EXPECT_EQ(TRUE, wpi->psi3.Viewer(path.c_str(), nullptr, 0, 0, -1, -1, 0, CP_UTF8));
    return *host.Model<simhost::HostWindows>().CurrentViewer();
  }
  int Ctl(int command, void* param = nullptr) { return ViewerControl(wpi, command, param); }

  testing_support::TempFolder folder;
  simhost::SimHost host;
  WrappedPlugin* wpi = nullptr;
};

TEST_F(ViewerControlTest, InfoCarriesTheFileNameFromTheHost) {
  std::wstring longName(120, L'n');
  Open(longName + L".txt", 1000);
  far2::ViewerInfo info;
  // The fill makes untouched fields visible: Reserved[0] must still read 0xCCCCCCCC after the
  // call. StructSize is set after it, or the fill would overwrite the size.
  memset(&info, 0xCC, sizeof(info));
  info.StructSize = sizeof(info);
  ASSERT_EQ(TRUE, Ctl(far2::VCTL_GETINFO, &info));
  EXPECT_EQ(folder.file(longName + L".txt"), std::wstring(info.FileName));
  EXPECT_EQ(1000, info.FileSize);
  EXPECT_EQ(0, info.FilePos);
  EXPECT_EQ(80, info.WindowSizeX);
  EXPECT_EQ(8, info.TabSize);
  EXPECT_EQ((UINT)CP_UTF8, info.CurMode.CodePage);
  EXPECT_EQ(1, info.CurMode.Wrap);
  EXPECT_EQ(0, info.CurMode.Hex);
  EXPECT_EQ((int)sizeof(info), info.StructSize) << "the Far 2 size is not touched";
  EXPECT_EQ(0xCCCCCCCCu, info.CurMode.Reserved[0]);
  // FileName points to text kept outside the caller's structure. The next VCTL_GETINFO reuses that
  // buffer, so a plugin that holds on to the pointer sees the new name.
  const wchar_t* first = info.FileName;

  // A second viewer on a shorter name: the same buffer, the new text.
  Open(L"s.txt", 3);
  ASSERT_EQ(TRUE, Ctl(far2::VCTL_GETINFO, &info));
  EXPECT_EQ(first, info.FileName);
  EXPECT_EQ(folder.file(L"s.txt"), std::wstring(info.FileName));
  EXPECT_EQ(3, info.FileSize);
  EXPECT_EQ(0, Ctl(far2::VCTL_GETINFO));
}

TEST_F(ViewerControlTest, ModesArriveAsFar2Flags) {
  simhost::SimViewer& viewer = Open(L"modes.bin", 64);
  viewer.SetModes(false, true, far3::VMT_HEX);
  far2::ViewerInfo info = {};
  info.StructSize = sizeof(info);
  ASSERT_EQ(TRUE, Ctl(far2::VCTL_GETINFO, &info));
  EXPECT_EQ(0, info.CurMode.Wrap);
  EXPECT_EQ(1, info.CurMode.WordWrap);
  EXPECT_EQ(1, info.CurMode.Hex);

  // Far 2 has one hex setting with several values where Far 3 has a view mode: 2 under VSMT_HEX
  // must arrive as VMT_DUMP.
  far2::ViewerSetMode mode = {far2::VSMT_HEX, {2}, 0, 0};
  EXPECT_EQ(TRUE, Ctl(far2::VCTL_SETMODE, &mode));
  EXPECT_EQ(far3::VMT_DUMP, viewer.ViewMode());
  mode.Type = far2::VSMT_WRAP;
  mode.Param.iParam = 1;
  EXPECT_EQ(TRUE, Ctl(far2::VCTL_SETMODE, &mode));
  EXPECT_TRUE(viewer.Wrap());
  mode.Type = 7;
  EXPECT_EQ(0, Ctl(far2::VCTL_SETMODE, &mode));
  EXPECT_EQ(0, Ctl(far2::VCTL_SETMODE));
}

TEST_F(ViewerControlTest, PositionComesBackUnlessAskedNotTo) {
  simhost::SimViewer& viewer = Open(L"pos.txt", 200);
  // 50 percent of the 200 bytes is 100, and that replaces the 50 in StartPos.
  far2::ViewerSetPosition pos = {far2::VSP_PERCENT, 50, 3};
  EXPECT_EQ(TRUE, Ctl(far2::VCTL_SETPOSITION, &pos));
  EXPECT_EQ(100, pos.StartPos) << "the host reports where it went";
  EXPECT_EQ(100, viewer.FilePos());
  // Counts from the 100 reached above, so 10 more gives 110. With VSP_NORETNEWPOS the structure
  // keeps the 10 it was sent with.
  far2::ViewerSetPosition quiet = {far2::VSP_RELATIVE | far2::VSP_NORETNEWPOS, 10, 0};
  EXPECT_EQ(TRUE, Ctl(far2::VCTL_SETPOSITION, &quiet));
  EXPECT_EQ(110, viewer.FilePos());
  EXPECT_EQ(10, quiet.StartPos);
  EXPECT_EQ(0, Ctl(far2::VCTL_SETPOSITION));
}

TEST_F(ViewerControlTest, SelectionLengthIsSignExtendedAndNullClears) {
  simhost::SimViewer& viewer = Open(L"sel.txt", 50);
  // The length widens on its way to the host. Extended with zeros, a 32-bit -5 would turn into
  // 4294967291 instead of a selection of -5.
  far2::ViewerSelect select = {20, -5};
  EXPECT_EQ(TRUE, Ctl(far2::VCTL_SELECT, &select));
  EXPECT_EQ(20, viewer.SelectionStart());
  EXPECT_EQ(-5, viewer.SelectionLength());
  EXPECT_EQ(TRUE, Ctl(far2::VCTL_SELECT));
  EXPECT_EQ(-1, viewer.SelectionStart());
  EXPECT_EQ(0, host.CallsOf("ViewerControl").back().Int("Param2"));
}

TEST_F(ViewerControlTest, KeyBarQuitRedrawAndUnknownCommands) {
  simhost::SimViewer& viewer = Open(L"bar.txt", 5);
  far2::KeyBarTitles bar;
  memset(&bar, 0, sizeof(bar));
  // Index 2 stands for F3, as the titles start at F1. The other entries are null and yield no
  // label, so exactly one arrives.
  bar.AltTitles[2] = const_cast<wchar_t*>(L"Find");
  EXPECT_EQ(TRUE, Ctl(far2::VCTL_SETKEYBAR, &bar));
  ASSERT_EQ(1u, viewer.KeyBar().size());
  EXPECT_EQ(VK_F3, viewer.KeyBar()[0].virtualKey);
  EXPECT_TRUE(viewer.KeyBar()[0].controlState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED));
  // -1 only redraws the key bar; null gives back the viewer's own.
  int redraws = viewer.KeyBarRedraws();
  EXPECT_EQ(TRUE, Ctl(far2::VCTL_SETKEYBAR, reinterpret_cast<void*>(-1)));
  EXPECT_EQ(redraws + 1, viewer.KeyBarRedraws());
  EXPECT_FALSE(viewer.KeyBarIsDefault());
  EXPECT_EQ(1u, viewer.KeyBar().size());
  EXPECT_EQ(TRUE, Ctl(far2::VCTL_SETKEYBAR));
  EXPECT_TRUE(viewer.KeyBarIsDefault());
  far3::KeyBarLabel label = {};
  far3::KeyBarTitles bare = {1, &label};
  EXPECT_EQ(0, wpi->psi3.ViewerControl(-1, far3::VCTL_SETKEYBAR, 0, &bare)) << "a bare key bar is refused";

  EXPECT_EQ(TRUE, Ctl(far2::VCTL_REDRAW));
  EXPECT_EQ(1, viewer.Redraws());
  // Forget the earlier calls, so that the empty list below proves that the unknown commands never
  // reached the host.
  host.ClearCalls();
  for (int command : {7, 8, 100, -1}) EXPECT_EQ(0, Ctl(command)) << command;
  EXPECT_TRUE(host.CallsOf("ViewerControl").empty());
  EXPECT_EQ(TRUE, Ctl(far2::VCTL_QUIT));
  EXPECT_TRUE(viewer.Closed());
  // Even a failed VCTL_GETINFO sets FileName, so a plugin that ignores the result still reads a
  // terminated string.
  far2::ViewerInfo info = {};
  EXPECT_EQ(0, Ctl(far2::VCTL_GETINFO, &info)) << "no viewer is open any more";
  EXPECT_STREQ(L"???", info.FileName);
}

}  // namespace
