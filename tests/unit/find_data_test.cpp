// The panel's file list and the found-files list: who owns which array.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/owned_blocks.h"
#include "panels/find_data.h"
#include "support/wrapped_instance.h"

using namespace kestrix;

namespace {

// Checks that a listing's two arrays go back to their owners. GetFindDataW takes the library's Far
// 2 array, gives the host a converted one and notes the pair in m_FindDataMap; FreeFindDataW uses
// that entry to return the library's array and release the host's. The fakes hand out g_give with
// g_giveCount and log every call in g_log, which SetUp resets along with them. A heap count of
// live + 1 means that the instance alone is left.
struct Far2Log {
  std::vector<std::string> calls;
  int opMode = -1;
  HANDLE handle = nullptr;
  far2::PluginPanelItem* freedItems = nullptr;
  int freedCount = -1;
  std::vector<far2::PluginPanelItem> listed;  // SetFindListW's items
} g_log;

far2::PluginPanelItem g_items[3];
far2::PluginPanelItem* g_give;
int g_giveCount;
int g_result;

int WINAPI FakeGetFindData(HANDLE h, far2::PluginPanelItem** items, int* count, int opMode) {
  g_log.calls.push_back("GetFindDataW");
  g_log.handle = h;
  g_log.opMode = opMode;
  // The translator has to clear both outputs before the call, so a library that returns without
  // writing them leaves an empty list and not stray values.
  EXPECT_EQ(nullptr, *items);
  EXPECT_EQ(0, *count);
  *items = g_give;
  *count = g_giveCount;
  return g_result;
}

void WINAPI FakeFreeFindData(HANDLE h, far2::PluginPanelItem* items, int count) {
  g_log.calls.push_back("FreeFindDataW");
  g_log.handle = h;
  g_log.freedItems = items;
  g_log.freedCount = count;
}

int WINAPI FakeSetFindList(HANDLE h, const far2::PluginPanelItem* items, int count) {
  g_log.calls.push_back("SetFindListW");
  g_log.handle = h;
  // Copied during the call, because the array is temporary and released once the translator
  // returns.
  g_log.listed.assign(items, items + count);
  return g_result;
}

const HANDLE kPanel = reinterpret_cast<HANDLE>(0x7700);

class FindDataTest : public testing_support::WrappedInstanceTest {
 protected:
  void SetUp() override {
    WrappedInstanceTest::SetUp();
    g_log = Far2Log();
    memset(g_items, 0, sizeof(g_items));
    g_items[0].FindData.lpwszFileName = L"a.txt";
    g_items[1].FindData.lpwszFileName = L"b.txt";
    // The second bit is expected to be dropped: the host's item carries 0x40000000 alone.
    g_items[1].Flags = 0x40000000 | 0x20000000;
    g_items[2].FindData.lpwszFileName = L"dir";
    g_items[2].FindData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    g_give = g_items;
    g_giveCount = 3;
    g_result = 1;
    wpi->m_Far2Exports.GetFindDataW = Export(&FakeGetFindData);
    wpi->m_Far2Exports.FreeFindDataW = Export(&FakeFreeFindData);
    wpi->m_Far2Exports.SetFindListW = Export(&FakeSetFindList);
    memset(&get, 0, sizeof(get));
    get.StructSize = sizeof(get);
    get.hPanel = kPanel;
  }
  // Builds the request as the host would, from the handle, array and count it was given by the
  // listing.
  far3::FreeFindDataInfo FreeInfoFor(const far3::GetFindDataInfo& g) {
    far3::FreeFindDataInfo f = {sizeof(f), g.hPanel, g.PanelItem, g.ItemsNumber};
    return f;
  }
  far3::GetFindDataInfo get;
};

TEST_F(FindDataTest, ListThenFreeHandsBothArraysBackToTheirOwners) {
  get.OpMode = 0x10 | 0x100;  // top level, and a bit Far 2 does not know
  EXPECT_EQ(1, GetFindDataW(wpi, &get));
  EXPECT_EQ(0x10, g_log.opMode);
  EXPECT_EQ(kPanel, g_log.handle);
  ASSERT_EQ(3u, get.ItemsNumber);
  ASSERT_NE(nullptr, get.PanelItem);
  EXPECT_STREQ(L"a.txt", get.PanelItem[0].FileName);
  EXPECT_EQ(0x40000000u, get.PanelItem[1].Flags);
  EXPECT_EQ((uintptr_t)FILE_ATTRIBUTE_DIRECTORY, get.PanelItem[2].FileAttributes);
  // One entry for each listing still held by the host.
  EXPECT_EQ(1u, wpi->m_FindDataMap.size());
  EXPECT_EQ(std::vector<std::string>{"GetFindDataW"}, g_log.calls) << "nothing freed yet";

  far3::FreeFindDataInfo f = FreeInfoFor(get);
  FreeFindDataW(wpi, &f);
  ASSERT_EQ(2u, g_log.calls.size());
  EXPECT_EQ("FreeFindDataW", g_log.calls[1]);
  // The library gets its own array back, not the converted one the host passed in, and with its
  // own count of 3.
  EXPECT_EQ(g_items, g_log.freedItems);
  EXPECT_EQ(3, g_log.freedCount);
  EXPECT_TRUE(wpi->m_FindDataMap.empty());
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());

  // The same array again is not this instance's any more: nothing is freed twice.
  FreeFindDataW(wpi, &f);
  EXPECT_EQ(2u, g_log.calls.size());
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
}

TEST_F(FindDataTest, TwoListingsLiveSideBySide) {
  // Copied before the first listing fills the record, so both start out empty.
  far3::GetFindDataInfo second = get;
  ASSERT_EQ(1, GetFindDataW(wpi, &get));
  // The second listing starts one item further on, which gives the two library arrays different
  // addresses. They are freed in the opposite order, so each free has to find its own entry and
  // not simply the latest or the first.
  g_give = g_items + 1;
  g_giveCount = 2;
  ASSERT_EQ(1, GetFindDataW(wpi, &second));
  EXPECT_EQ(2u, wpi->m_FindDataMap.size());
  far3::FreeFindDataInfo f1 = FreeInfoFor(get), f2 = FreeInfoFor(second);
  FreeFindDataW(wpi, &f2);
  EXPECT_EQ(g_items + 1, g_log.freedItems);
  FreeFindDataW(wpi, &f1);
  EXPECT_EQ(g_items, g_log.freedItems);
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
}

TEST_F(FindDataTest, FailureOrNoExportLeavesTheHostRecordAlone) {
  // Its address is all that is used, to see whether the translator touched the record.
  far3::PluginPanelItem marker;
  get.PanelItem = &marker;
  get.ItemsNumber = 42;
  // The fake still writes its array and count when it answers 0, so the translator must look at
  // the result before it fills the host's record.
  g_result = 0;
  EXPECT_EQ(0, GetFindDataW(wpi, &get));
  EXPECT_EQ(&marker, get.PanelItem);
  EXPECT_EQ(42u, get.ItemsNumber);
  wpi->m_Far2Exports.GetFindDataW = nullptr;
  g_result = 1;
  EXPECT_EQ(0, GetFindDataW(wpi, &get));
  EXPECT_EQ(&marker, get.PanelItem);
  EXPECT_EQ(0, GetFindDataW(wpi, nullptr));
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
}

TEST_F(FindDataTest, EmptyListingsGiveTheLibraryItsArrayBackAtOnce) {
  struct Case {
    int count;
    bool array;
    bool freedAtOnce;
  } cases[] = {{0, true, true}, {-4, true, true}, {0, false, false}, {5, false, false}};
  for (const Case& c : cases) {
    g_log = Far2Log();
    g_give = c.array ? g_items : nullptr;
    g_giveCount = c.count;
    get.PanelItem = nullptr;
    get.ItemsNumber = 0;
    // An empty listing is still a success; a failure would answer 0.
    EXPECT_EQ(1, GetFindDataW(wpi, &get)) << c.count;
    EXPECT_EQ(nullptr, get.PanelItem) << c.count;
    EXPECT_EQ(0u, get.ItemsNumber) << c.count;
    // Two calls are the listing and its immediate free; one is the listing alone.
    EXPECT_EQ(c.freedAtOnce ? 2u : 1u, g_log.calls.size()) << c.count;
    if (c.freedAtOnce) {
      EXPECT_EQ(g_items, g_log.freedItems);
    }
    EXPECT_TRUE(wpi->m_FindDataMap.empty());
  }
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
}

TEST_F(FindDataTest, FreeOfNothingOrOfAForeignArrayCallsNothing) {
  far3::FreeFindDataInfo f = {sizeof(f), kPanel, nullptr, 3};
  FreeFindDataW(wpi, &f);
  FreeFindDataW(wpi, nullptr);
  // Lies on the stack and was not handed out by a listing, so it must be neither passed to the
  // library nor released to the heap.
  far3::PluginPanelItem foreign[2] = {};
  f.PanelItem = foreign;
  FreeFindDataW(wpi, &f);
  EXPECT_TRUE(g_log.calls.empty());
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
}

TEST_F(FindDataTest, WithoutAFar2FreeTheHostArrayIsStillReleased) {
  wpi->m_Far2Exports.FreeFindDataW = nullptr;
  ASSERT_EQ(1, GetFindDataW(wpi, &get));
  // instance, host array, map entry, hand-out register entry
  EXPECT_EQ(live + 4, WrapperHeapLiveBlocks());
  // The register tells the wrapper's own arrays from foreign ones. Its entry has to go with the
  // array, as the block count below confirms.
  EXPECT_TRUE(IsHandedOut(kFindDataArrays, get.PanelItem));
  far3::FreeFindDataInfo f = FreeInfoFor(get);
  FreeFindDataW(wpi, &f);
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
  EXPECT_TRUE(wpi->m_FindDataMap.empty());
}

TEST_F(FindDataTest, ACountPastTheEndOfTheLibrarysArrayIsRefused) {
  // One item at the very end of a committed page, and a count of two.
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  // A single committed page; the addresses right behind it are not readable, so an unguarded read
  // past its end would fault.
  BYTE* page = static_cast<BYTE*>(VirtualAlloc(nullptr, si.dwPageSize, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(nullptr, page);
  // Placed so that the item ends exactly where the page does. Item 1 of the claimed two would
  // begin on the first byte behind it.
  far2::PluginPanelItem* last =
      reinterpret_cast<far2::PluginPanelItem*>(page + si.dwPageSize - sizeof(far2::PluginPanelItem));
  *last = g_items[0];
  g_give = last;
  g_giveCount = 2;
  // The whole listing is refused; the one readable item is not handed over as a shorter list.
  EXPECT_EQ(0, GetFindDataW(wpi, &get));
  EXPECT_EQ(nullptr, get.PanelItem);
  EXPECT_EQ(0u, get.ItemsNumber);
  ASSERT_EQ(2u, g_log.calls.size());
  EXPECT_EQ("FreeFindDataW", g_log.calls[1]) << "the library's array goes back at once";
  EXPECT_EQ(last, g_log.freedItems);
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
  // The same item with a true count is accepted, so it was the count and not the item's position
  // that caused the refusal.
  g_giveCount = 1;
  EXPECT_EQ(1, GetFindDataW(wpi, &get));
  EXPECT_STREQ(L"a.txt", get.PanelItem[0].FileName);
  far3::FreeFindDataInfo f = FreeInfoFor(get);
  FreeFindDataW(wpi, &f);
  // Released last, because the library's item lies in this page while the listing is held.
  VirtualFree(page, 0, MEM_RELEASE);
}

TEST_F(FindDataTest, FindListReachesTheLibraryAsATemporaryFar2Array) {
  far3::PluginPanelItem found[2] = {};
  found[0].FileName = const_cast<wchar_t*>(L"x");
  found[0].UserData.Data = reinterpret_cast<void*>(0x99);
  found[1].FileName = const_cast<wchar_t*>(L"y");
  // The bit above the low 32 is lost on the way to Far 2, which leaves 0x40000000.
  found[1].Flags = 0x40000000ULL | 0x100000000ULL;
  far3::SetFindListInfo s = {sizeof(s), kPanel, found, 2};
  g_result = 7;
  EXPECT_EQ(7, SetFindListW(wpi, &s));
  ASSERT_EQ(2u, g_log.listed.size());
  EXPECT_STREQ(L"y", g_log.listed[1].FindData.lpwszFileName);
  EXPECT_EQ(0x40000000u, g_log.listed[1].Flags);
  EXPECT_EQ(0x99u, g_log.listed[0].UserData);
  EXPECT_EQ(0u, g_log.listed[1].UserData);
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
}

TEST_F(FindDataTest, FindListWithNothingToListDoesNotCallTheLibrary) {
  far3::PluginPanelItem one[1] = {};
  far3::SetFindListInfo cases[] = {
      {sizeof(far3::SetFindListInfo), kPanel, one, 0},
      {sizeof(far3::SetFindListInfo), kPanel, nullptr, 3},
  };
  for (const far3::SetFindListInfo& s : cases) EXPECT_EQ(0, SetFindListW(wpi, &s));
  EXPECT_EQ(0, SetFindListW(wpi, nullptr));
  wpi->m_Far2Exports.SetFindListW = nullptr;
  // A list that would be passed on, so the missing export alone accounts for the 0.
  far3::SetFindListInfo s = {sizeof(s), kPanel, one, 1};
  EXPECT_EQ(0, SetFindListW(wpi, &s));
  EXPECT_TRUE(g_log.calls.empty());
}

// Neither a record without items nor a null record may reach the library's FreeFindDataW, though
// the fixture has it installed.
TEST_F(FindDataTest, FreeVirtualFindDataCallsNothing) {
  far3::FreeFindDataInfo f = {sizeof(f), kPanel, nullptr, 0};
  FreeVirtualFindDataW(wpi, &f);
  FreeVirtualFindDataW(wpi, nullptr);
  EXPECT_TRUE(g_log.calls.empty());
}

}  // namespace
