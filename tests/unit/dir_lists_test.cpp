// Directory lists against the simulated host's lists: a real folder tree
// and a scripted plugin panel. The Far 2 arrays point into the host's list,
// the host gets its own list and count back, and foreign, doubly freed or
// refused lists reach neither the heap nor the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "core/module_state.h"
#include "core/owned_blocks.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "host_dir_lists.h"
#include "host_services.h"
#include "panels/dir_lists.h"
#include "sim_host.h"
#include "support/temp_folder.h"
#include "support/wrapped_instance.h"

using namespace kestrix;
using simhost::HostCall;

namespace {

// A recognisable identity, compared later with the PluginId that the host receives.
const GUID kPluginGuid = {0x7E57D151, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// SetUp records how many heap blocks and handed-out lists exist, and TearDown demands the same
// numbers again. A leak or a wrong free therefore fails a test even if its own body does not look
// for it.
class DirLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    wpi = testing_support::NewHostedInstance(L"dirlist.dll");
    ASSERT_NE(nullptr, wpi);
    wpi->m_PluginGuid = kPluginGuid;
    // Clears lists and counters left by an earlier test, so that the zeros TearDown expects
    // concern this test alone.
    simhost::ResetHostLists();
    // The files hold one, two and three characters, which gives sizes of 1, 2 and 3 bytes.
    // FolderOfThreeFiles relies on these numbers to match names with sizes.
    testing_support::WriteTextFile(folder.file(L"one.txt"), L"1");
    testing_support::WriteTextFile(folder.file(L"two.txt"), L"22");
    testing_support::WriteTextFile(folder.file(L"three.txt"), L"333");
    // Taken after the instance exists, so its own blocks are part of the starting number. TearDown
    // must therefore compare before WrapperDelete.
    liveBlocks = WrapperHeapLiveBlocks();
    handedOut = HandedOutCount();
  }
  void TearDown() override {
    // Three ways to go wrong with the host's memory: a list never given back, a free of something
    // that is no live list, and a free with a count other than the list's own.
    EXPECT_EQ(0u, simhost::LiveHostLists());
    EXPECT_EQ(0u, simhost::StrayListFrees());
    EXPECT_EQ(0u, simhost::MiscountedListFrees());
    EXPECT_EQ(liveBlocks, WrapperHeapLiveBlocks()) << "private heap back where it started";
    EXPECT_EQ(handedOut, HandedOutCount());
    simhost::ResetHostLists();
    // The reverse of SetUp: the instance goes first, then the module it was created under.
    WrapperDelete(wpi);
    ModuleShutdown();
  }
  simhost::SimHost host;
  testing_support::TempFolder folder;
  WrappedPlugin* wpi = nullptr;
  long liveBlocks = 0;
  size_t handedOut = 0;
};

simhost::ScriptedPluginItem Scripted(const wchar_t* name, unsigned long long flags, void* user) {
  simhost::ScriptedPluginItem item;
  item.entry.name = name;
  item.entry.size = 10;
  item.flags = flags;
  item.userData = user;
  item.description = L"scripted";
  return item;
}

}  // namespace

TEST_F(DirLists, FolderOfThreeFiles) {
  far2::FAR_FIND_DATA* list = nullptr;
  int count = 0;
  EXPECT_NE(0, GetDirList(wpi, folder.path().c_str(), &list, &count));
  // Stops the test on a mismatch, as the loop below indexes the array by this count.
  ASSERT_EQ(3, count);
  ASSERT_NE(nullptr, list);
  std::vector<std::wstring> names;
  for (int i = 0; i < count; ++i) {
    names.push_back(list[i].lpwszFileName);
    unsigned long long expected = names.back() == L"one.txt" ? 1 : names.back() == L"two.txt" ? 2 : 3;
    EXPECT_EQ(expected, list[i].nFileSize) << names.back();
  }
  // The order in which the folder is listed is not part of the contract, so the names are sorted
  // before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::wstring>{L"one.txt", L"three.txt", L"two.txt"}), names);
  HostCall get = host.CallsOf("GetDirList")[0];
  EXPECT_EQ(folder.path(), get.Text("Dir"));
  // The names point into the host's list, which is still alive when the
  // host gets it back.
  static const wchar_t* firstHostName;
  // Static so that the handler can reach it without a capture, and reset here because a static
  // keeps its value if the test runs again in the same process.
  firstHostName = nullptr;
  host.SetHandler("FreeDirList", [](const HostCall& call) -> long long {
    far3::PluginPanelItem* items =
        reinterpret_cast<far3::PluginPanelItem*>(static_cast<UINT_PTR>(call.Int("PanelItem")));
    // Read before the list is freed; afterwards items may no longer be touched.
    firstHostName = items[0].FileName;
    // This handler replaces the host's own FreeDirList, so it has to release the list itself, or
    // TearDown would find it still alive.
    simhost::HostFreeList(items, static_cast<size_t>(call.Int("nItemsNumber")));
    return 0;
  });
  // Saved now because list is gone after FreeDirList. Only the pointer values are compared, not
  // the text behind them: equal addresses prove that the name was not copied.
  const wchar_t* firstName = list[0].lpwszFileName;
  FreeDirList(wpi, list, count);
  EXPECT_EQ(firstHostName, firstName);
  std::vector<HostCall> frees = host.CallsOf("FreeDirList");
  ASSERT_EQ(1u, frees.size());
  EXPECT_EQ(3, frees[0].Int("nItemsNumber"));
}

TEST_F(DirLists, FoldersAreWalkedWithRelativeNames) {
  CreateDirectoryW(folder.file(L"sub").c_str(), nullptr);
  testing_support::WriteTextFile(folder.file(L"sub\\deep.txt"), L"d");
  far2::FAR_FIND_DATA* list = nullptr;
  int count = 0;
  EXPECT_NE(0, GetDirList(wpi, folder.path().c_str(), &list, &count));
  // The three files from SetUp, the folder sub and the file inside it.
  ASSERT_EQ(5, count);
  bool deep = false, sub = false;
  for (int i = 0; i < count; ++i) {
    if (!wcscmp(list[i].lpwszFileName, L"sub\\deep.txt")) deep = true;
    if (!wcscmp(list[i].lpwszFileName, L"sub"))
      sub = (list[i].dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  EXPECT_TRUE(deep);
  EXPECT_TRUE(sub);
  FreeDirList(wpi, list, count);
  // The file goes first, since RemoveDirectoryW only removes an empty directory.
  DeleteFileW(folder.file(L"sub\\deep.txt").c_str());
  RemoveDirectoryW(folder.file(L"sub").c_str());
}

TEST_F(DirLists, ARefusedListLeavesTheModulesPointerAlone) {
  // Markers that are never dereferenced. The pointer must survive the refusal, while the 9 is
  // replaced by the host's count.
  far2::FAR_FIND_DATA* list = reinterpret_cast<far2::FAR_FIND_DATA*>(0x1234);
  int count = 9;
  EXPECT_EQ(0, GetDirList(wpi, folder.file(L"missing").c_str(), &list, &count));
  EXPECT_EQ(reinterpret_cast<far2::FAR_FIND_DATA*>(0x1234), list);
  EXPECT_EQ(0, count);  // what the host reported
  EXPECT_EQ(1u, host.CallsOf("GetDirList").size());
  EXPECT_TRUE(host.CallsOf("FreeDirList").empty());
}

TEST_F(DirLists, ANullListPointerGivesTheHostsListBack) {
  // The folder exists, so the host does build a list. With nowhere to store it, the wrapper must
  // hand it back at once and report failure.
  int count = 0;
  EXPECT_EQ(0, GetDirList(wpi, folder.path().c_str(), nullptr, &count));
  EXPECT_EQ(1u, host.CallsOf("FreeDirList").size());
  EXPECT_EQ(0, count);
}

TEST_F(DirLists, AnEmptyFolderIsStillAListToFree) {
  testing_support::TempFolder empty;
  far2::FAR_FIND_DATA* list = nullptr;
  // Starts at 5 so that the 0 below proves the count was written.
  int count = 5;
  EXPECT_NE(0, GetDirList(wpi, empty.path().c_str(), &list, &count));
  EXPECT_EQ(0, count);
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(1u, simhost::LiveHostLists());
  // The count is 0, yet the host holds a live list for the empty folder, so this call still has to
  // reach it.
  FreeDirList(wpi, list, 0);
  EXPECT_EQ(1u, host.CallsOf("FreeDirList").size());
}

TEST_F(DirLists, ForeignAndDoublyFreedListsReachNeitherHeapNorHost) {
  // The array is never filled, so there is nothing in it to go by; the address alone must show
  // that it was not handed out.
  far2::FAR_FIND_DATA stack[2];
  FreeDirList(wpi, stack, 2);
  FreeDirList(wpi, nullptr, 0);
  // A live block of Kestrix's own heap that no list call handed out.
  void* own = WrapperAlloc(3 * sizeof(far2::PluginPanelItem));
  // Counted with the block included: neither free call below may lower this number.
  const long withOwn = WrapperHeapLiveBlocks();
  FreeDirList(wpi, static_cast<far2::FAR_FIND_DATA*>(own), 3);
  FreePluginDirList(wpi, static_cast<far2::PluginPanelItem*>(own), 3);
  EXPECT_EQ(withOwn, WrapperHeapLiveBlocks());
  EXPECT_TRUE(HeapValidate(WrapperHeap, 0, own));
  WrapperFree(own);

  far2::FAR_FIND_DATA* list = nullptr;
  int count = 0;
  // From here a real list is freed twice, with a new block of the same size allocated in between.
  // The heap may well reuse the address, and the checks hold whether it does or not.
  ASSERT_NE(0, GetDirList(wpi, folder.path().c_str(), &list, &count));
  FreeDirList(wpi, list, count);
  // Freed again once its address belongs to another block: that block stays.
  void* reused = WrapperCalloc((size_t)count, sizeof(far2::FAR_FIND_DATA));
  const long withReused = WrapperHeapLiveBlocks();
  FreeDirList(wpi, list, count);
  EXPECT_EQ(withReused, WrapperHeapLiveBlocks());
  EXPECT_TRUE(HeapValidate(WrapperHeap, 0, reused));
  WrapperFree(reused);
  // A disk list is not a plugin list, and the other way round.
  ASSERT_NE(0, GetDirList(wpi, folder.path().c_str(), &list, &count));
  const long withList = WrapperHeapLiveBlocks();
  // The wrong kind of free must also leave the list registered, because the matching FreeDirList
  // below still has to work.
  FreePluginDirList(wpi, reinterpret_cast<far2::PluginPanelItem*>(list), count);
  EXPECT_EQ(withList, WrapperHeapLiveBlocks());
  EXPECT_TRUE(host.CallsOf("FreePluginDirList").empty());
  // This one call comes from the list freed earlier in the test, not from the live one.
  EXPECT_EQ(1u, host.CallsOf("FreeDirList").size());
  FreeDirList(wpi, list, count);
  EXPECT_EQ(2u, host.CallsOf("FreeDirList").size());
}

TEST_F(DirLists, AWrongCountStillGivesTheHostItsOwnCount) {
  far2::FAR_FIND_DATA* list = nullptr;
  int count = 0;
  ASSERT_NE(0, GetDirList(wpi, folder.path().c_str(), &list, &count));
  // The list holds 3 items. The caller's 1000 must not reach the host, which would otherwise free
  // by a count that is not its own.
  FreeDirList(wpi, list, 1000);
  EXPECT_EQ(3, host.CallsOf("FreeDirList")[0].Int("nItemsNumber"));
}

TEST_F(DirLists, PluginListItemsCarryOnlyTheCrossingFlagsAndNoUserData) {
  // Besides PPIF_SELECTED the first item has the extra bit 0x10, and the second has bit 32, which
  // does not fit a 32-bit DWORD. Only PPIF_SELECTED may cross, so the flags end as that one bit
  // and 0. The user data 0x99 must become 0 as well.
  simhost::ScriptPluginDirList({Scripted(L"a.dat", far3::PPIF_SELECTED | 0x10, reinterpret_cast<void*>(0x99)),
                                Scripted(L"b.dat", 0x0000000100000000ULL, nullptr)});
  far2::PluginPanelItem* list = nullptr;
  int count = 0;
  HANDLE panel = reinterpret_cast<HANDLE>(0x4242);
  // The plugin number 77 does not identify the plugin to the host; the GUID stored in the instance
  // does, as checked below.
  EXPECT_NE(0, GetPluginDirList(wpi, 77, panel, L"\\inside", &list, &count));
  ASSERT_EQ(2, count);
  EXPECT_STREQ(L"a.dat", list[0].FindData.lpwszFileName);
  EXPECT_STREQ(L"scripted", list[0].Description);
  EXPECT_EQ(static_cast<DWORD>(far2::PPIF_SELECTED), list[0].Flags);
  EXPECT_EQ(0u, list[0].UserData);
  EXPECT_EQ(0u, list[1].Flags);
  EXPECT_EQ(10u, list[1].FindData.nFileSize);
  HostCall get = host.CallsOf("GetPluginDirList")[0];
  EXPECT_TRUE(simhost::SameGuid(kPluginGuid, get.Guid("PluginId")));
  EXPECT_EQ(0x4242, get.Int("hPanel"));
  EXPECT_EQ(L"\\inside", get.Text("Dir"));

  FreePluginDirList(wpi, list, count);
  HostCall free = host.CallsOf("FreePluginDirList")[0];
  EXPECT_EQ(0xFFFFFFFFLL, free.Int("hPanel"));  // always the active-panel handle
  EXPECT_EQ(2, free.Int("nItemsNumber"));
  // A second free of the same list: the host's call count has to stay at one.
  FreePluginDirList(wpi, list, count);
  EXPECT_EQ(1u, host.CallsOf("FreePluginDirList").size());
}

TEST_F(DirLists, ARefusedPluginListLeavesThePointerAlone) {
  far2::PluginPanelItem* list = reinterpret_cast<far2::PluginPanelItem*>(0x5678);
  int count = 0;
  // Nothing was scripted for this test and SetUp cleared earlier lists, so the host has no plugin
  // list to give and refuses.
  EXPECT_EQ(0, GetPluginDirList(wpi, 0, nullptr, L"x", &list, &count));
  EXPECT_EQ(reinterpret_cast<far2::PluginPanelItem*>(0x5678), list);
  EXPECT_TRUE(host.CallsOf("FreePluginDirList").empty());
}
