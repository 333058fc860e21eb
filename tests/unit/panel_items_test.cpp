// Panel item conversions both ways and their array forms.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "core/wrapper_heap.h"
#include "panels/panel_items.h"

using namespace kestrix;

namespace {

FILETIME Time(DWORD low, DWORD high) { return FILETIME{low, high}; }

const wchar_t* const kColumns[] = {L"c0", L"c1", L"c2"};

// Each field gets its own value, and the two halves of a time differ, so a swapped or skipped
// field shows up in the comparisons. The initial memset also fixes the padding bytes, which
// matters where whole items are compared with memcmp.
far2::PluginPanelItem SampleFar2Item() {
  far2::PluginPanelItem it;
  memset(&it, 0, sizeof(it));
  it.FindData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
  it.FindData.ftCreationTime = Time(1, 2);
  it.FindData.ftLastAccessTime = Time(3, 4);
  it.FindData.ftLastWriteTime = Time(5, 6);
  it.FindData.nFileSize = 0x123456789ULL;
  it.FindData.nPackSize = 0x987654321ULL;
  it.FindData.lpwszFileName = L"report.txt";
  it.FindData.lpwszAlternateFileName = L"REPORT~1.TXT";
  // Two bits that both item formats share and two that must be dropped: what survives is
  // 0x80000000 | 0x40000000 = 0xC0000000.
  it.Flags = 0x80000000u | 0x40000000u | 0x20000000u | 0x1u;
  it.NumberOfLinks = 3;
  it.Description = L"quarterly";
  it.Owner = L"alice";
  it.CustomColumnData = kColumns;
  it.CustomColumnNumber = 3;
  it.UserData = 0xDEADBEEF;
  it.CRC32 = 0xCAFEF00D;
  it.Reserved[0] = 7;
  it.Reserved[1] = 8;
  return it;
}

// Compares the wrapper heap's live block count before and after each test. Arrays returned by the
// conversions belong to the test, which has to release them with WrapperFree or TearDown fails.
class PanelItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The heap has to exist before its live blocks are counted.
    ASSERT_TRUE(CreateWrapperHeap());
    live_ = WrapperHeapLiveBlocks();
  }
  void TearDown() override { EXPECT_EQ(live_, WrapperHeapLiveBlocks()); }
  long live_ = 0;
};

TEST_F(PanelItemsTest, Far2ItemBecomesFar3ItemFieldByField) {
  far2::PluginPanelItem src = SampleFar2Item();
  far3::PluginPanelItem dst;
  // Filling the target with a pattern tells a field that was written from one that was skipped,
  // including fields whose right value is 0.
  memset(&dst, 0xAB, sizeof(dst));
  Far2PanelItemToFar3(&src, &dst);
  EXPECT_EQ(src.FindData.dwFileAttributes, dst.FileAttributes);
  EXPECT_EQ(1u, dst.CreationTime.dwLowDateTime);
  EXPECT_EQ(2u, dst.CreationTime.dwHighDateTime);
  EXPECT_EQ(3u, dst.LastAccessTime.dwLowDateTime);
  EXPECT_EQ(5u, dst.LastWriteTime.dwLowDateTime);
  EXPECT_EQ(6u, dst.LastWriteTime.dwHighDateTime);
  // Far 2 has no change time: the last-write time stands in for it.
  EXPECT_EQ(5u, dst.ChangeTime.dwLowDateTime);
  EXPECT_EQ(6u, dst.ChangeTime.dwHighDateTime);
  EXPECT_EQ(0x123456789ULL, dst.FileSize);
  EXPECT_EQ(0x987654321ULL, dst.AllocationSize);
  // Strings and columns are compared by address: the conversion copies the pointers only, so the
  // source's strings must outlive the converted item.
  EXPECT_EQ(src.FindData.lpwszFileName, dst.FileName);
  EXPECT_EQ(src.FindData.lpwszAlternateFileName, dst.AlternateFileName);
  EXPECT_EQ(0xC0000000ULL, dst.Flags);
  EXPECT_EQ(3u, dst.NumberOfLinks);
  EXPECT_EQ(src.Description, dst.Description);
  EXPECT_EQ(src.Owner, dst.Owner);
  EXPECT_EQ(kColumns, dst.CustomColumnData);
  EXPECT_EQ(3u, dst.CustomColumnNumber);
  EXPECT_EQ(0xCAFEF00Du, dst.CRC32);
  // User data and the reserved words are the caller's.
  unsigned char pattern[8];
  memset(pattern, 0xAB, sizeof(pattern));
  EXPECT_EQ(0, memcmp(&dst.UserData, pattern, sizeof(dst.UserData)));
  EXPECT_EQ(0, memcmp(dst.Reserved, pattern, sizeof(dst.Reserved)));
}

TEST_F(PanelItemsTest, RoundTripKeepsEverythingButUserData) {
  far2::PluginPanelItem src = SampleFar2Item();
  far3::PluginPanelItem* mid = Far2PanelItemsToFar3(&src, 1);
  ASSERT_NE(nullptr, mid);
  // The sample's 0xDEADBEEF arrives neither as a value nor as a block, which is why the expected
  // item below has its user data set to 0.
  EXPECT_EQ(nullptr, mid->UserData.Data);
  EXPECT_EQ(nullptr, mid->UserData.FreeData);
  far2::PluginPanelItem* back = Far3PanelItemsToFar2(mid, 1);
  ASSERT_NE(nullptr, back);
  far2::PluginPanelItem expected = src;
  expected.Flags = 0xC0000000u;
  expected.UserData = 0;
  expected.Reserved[0] = expected.Reserved[1] = 0;
  // Comparing raw bytes covers all fields at once and also demands that the string pointers are
  // the original ones; an equal copy of a name would fail.
  EXPECT_EQ(0, memcmp(&expected, back, sizeof(expected)));
  WrapperFree(back);
  WrapperFree(mid);
}

TEST_F(PanelItemsTest, Far3FlagsKeepOnlyTheTwoSharedBits) {
  far3::PluginPanelItem src;
  memset(&src, 0, sizeof(src));
  // Only 0x40000000 may survive. 0x100000000 lies beyond the 32 bits of the Far 2 field and must
  // not disturb the lower ones.
  src.Flags = 0x40000000ULL | 0x100000000ULL | 0x20000000ULL | 0x2ULL;
  // The two times differ on purpose: Far 2 has no field for the change time, so the 9s must vanish
  // and the last-write 1 must arrive.
  src.ChangeTime = Time(9, 9);
  src.LastWriteTime = Time(1, 1);
  far2::PluginPanelItem dst;
  memset(&dst, 0, sizeof(dst));
  // The single-item form does not touch this field; filling it in is the job of the array form.
  dst.UserData = 77;
  Far3PanelItemToFar2(&src, &dst);
  EXPECT_EQ(0x40000000u, dst.Flags);
  EXPECT_EQ(1u, dst.FindData.ftLastWriteTime.dwLowDateTime);
  EXPECT_EQ(77u, dst.UserData) << "the destination's user data is left alone";
}

TEST_F(PanelItemsTest, CustomColumnCountsThatCannotBeReadGiveNoColumns) {
  struct Case {
    const wchar_t* const* data;
    int count;
    // The Far 2 count is a signed int and the Far 3 one a size_t. A plain cast would turn -1 into
    // a huge count and send a reader far past the three columns, so negative counts become 0, as
    // does a count of 3 without an array.
    size_t expected;
  } cases[] = {{kColumns, -1, 0}, {kColumns, INT_MIN, 0}, {nullptr, 3, 0}, {kColumns, 0, 0},
               {kColumns, 2, 2}};
  for (const Case& c : cases) {
    far2::PluginPanelItem src = SampleFar2Item();
    src.CustomColumnData = c.data;
    src.CustomColumnNumber = c.count;
    far3::PluginPanelItem dst = {};
    Far2PanelItemToFar3(&src, &dst);
    EXPECT_EQ(c.expected, dst.CustomColumnNumber) << c.count;
  }
  far3::PluginPanelItem src3 = {};
  src3.CustomColumnData = kColumns;
  // One more than an int can hold: narrowed without a check it would come out negative, so the
  // count becomes 0 instead.
  src3.CustomColumnNumber = (size_t)INT_MAX + 1;
  far2::PluginPanelItem dst2 = {};
  Far3PanelItemToFar2(&src3, &dst2);
  EXPECT_EQ(0, dst2.CustomColumnNumber);
}

TEST_F(PanelItemsTest, FindDataFillsOnlyFindFieldsOfAZeroedItem) {
  far2::PluginPanelItem src = SampleFar2Item();
  far3::PluginPanelItem dst;
  // Unlike Far2PanelItemToFar3, this form has to clear the whole item itself. The 0xCD fill would
  // otherwise show in the flags, description and user data, for which find data has no source.
  memset(&dst, 0xCD, sizeof(dst));
  Far2FindDataToFar3Item(&src.FindData, &dst);
  EXPECT_EQ(src.FindData.lpwszFileName, dst.FileName);
  EXPECT_EQ(5u, dst.ChangeTime.dwLowDateTime);
  EXPECT_EQ(0x987654321ULL, dst.AllocationSize);
  EXPECT_EQ(0u, dst.Flags);
  EXPECT_EQ(nullptr, dst.Description);
  EXPECT_EQ(0u, dst.CustomColumnNumber);
  EXPECT_EQ(0u, dst.CRC32);
  EXPECT_EQ(nullptr, dst.UserData.Data);
}

TEST_F(PanelItemsTest, ArrayFormsRefuseWhatCannotBeConverted) {
  far2::PluginPanelItem two2[2] = {SampleFar2Item(), SampleFar2Item()};
  far3::PluginPanelItem two3[2] = {};
  EXPECT_EQ(nullptr, Far2PanelItemsToFar3(nullptr, 2));
  // An empty array gives null just like a refused one, so a caller can't tell the two apart by the
  // result alone.
  EXPECT_EQ(nullptr, Far2PanelItemsToFar3(two2, 0));
  EXPECT_EQ(nullptr, Far2PanelItemsToFar3(two2, -5));
  EXPECT_EQ(nullptr, Far3PanelItemsToFar2(nullptr, 2));
  EXPECT_EQ(nullptr, Far3PanelItemsToFar2(two3, 0));
  // Counts the Far 2 side cannot hold, or that overflow the allocation size.
  EXPECT_EQ(nullptr, Far3PanelItemsToFar2(two3, (size_t)INT_MAX + 1));
  // SIZE_MAX times the item size wraps around to a small number. The count has to be refused
  // before allocating, or a short block would be filled with far too many items.
  EXPECT_EQ(nullptr, Far3PanelItemsToFar2(two3, SIZE_MAX));
}

TEST_F(PanelItemsTest, ArrayFormsConvertEveryItemIntoZeroedPrivateBlocks) {
  far2::PluginPanelItem items[3] = {SampleFar2Item(), SampleFar2Item(), SampleFar2Item()};
  // Distinct names reveal an item that was converted twice or from the wrong index.
  items[1].FindData.lpwszFileName = L"second";
  items[2].FindData.lpwszFileName = L"third";
  far3::PluginPanelItem* out = Far2PanelItemsToFar3(items, 3);
  ASSERT_NE(nullptr, out);
  // The exact size shows that the returned pointer is the start of one heap block holding just the
  // three items, which is why a single WrapperFree releases them all.
  EXPECT_EQ(3 * sizeof(far3::PluginPanelItem), HeapSize(WrapperHeap, 0, out));
  EXPECT_STREQ(L"second", out[1].FileName);
  EXPECT_STREQ(L"third", out[2].FileName);
  EXPECT_EQ(0, out[2].Reserved[0]);
  far2::PluginPanelItem* back = Far3PanelItemsToFar2(out, 3);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(3 * sizeof(far2::PluginPanelItem), HeapSize(WrapperHeap, 0, back));
  EXPECT_STREQ(L"third", back[2].FindData.lpwszFileName);
  EXPECT_EQ(0u, back[0].UserData);
  WrapperFree(back);
  WrapperFree(out);
}

// User data the library gave its items comes back to it in the items the
// host hands over: a plain value as it was, a PPIF_USERDATA block as a copy
// the host owns and frees through the item's callback.
TEST_F(PanelItemsTest, UserDataComesBackToTheLibrary) {
  // The leading DWORD gives the size of the whole block, here 4 + 8 = 12 bytes. It is what tells
  // the conversion how much to copy.
  struct Block {
    DWORD size;
    char text[8];
  } block = {sizeof(Block), "pid 42"};
  far2::PluginPanelItem items[4] = {SampleFar2Item(), SampleFar2Item(), SampleFar2Item(),
                                    SampleFar2Item()};
  items[0].Flags = 0;
  items[0].UserData = 0x1234;
  items[1].Flags = far2::PPIF_USERDATA;
  items[1].UserData = reinterpret_cast<DWORD_PTR>(&block);
  items[2].Flags = far2::PPIF_USERDATA;  // a block that cannot be read
  // An address this low is not mapped in a Windows process, so the conversion has to survive a
  // failed read and leave the item without user data.
  items[2].UserData = 0x10;
  items[3].Flags = far2::PPIF_USERDATA;  // a size too small to hold itself
  // The size field alone takes 4 bytes, so a block claiming 2 is malformed and is not copied.
  DWORD tiny = 2;
  items[3].UserData = reinterpret_cast<DWORD_PTR>(&tiny);
  // Taken as a baseline because the checks are relative: of the four items only the second makes a
  // copy, so the count rises by one.
  const size_t handedOut = HandedOutCount();
  far3::PluginPanelItem* host = Far2PanelItemsToFar3(items, 4);
  ASSERT_NE(nullptr, host);
  EXPECT_EQ(reinterpret_cast<void*>(0x1234), host[0].UserData.Data);
  EXPECT_EQ(nullptr, host[0].UserData.FreeData);
  ASSERT_NE(nullptr, host[1].UserData.Data);
  EXPECT_NE(static_cast<void*>(&block), host[1].UserData.Data) << "the host has its own copy";
  EXPECT_EQ(0, memcmp(&block, host[1].UserData.Data, sizeof(block)));
  ASSERT_NE(nullptr, host[1].UserData.FreeData);
  EXPECT_EQ(0u, host[1].Flags) << "PPIF_USERDATA is not a Far 3 flag";
  for (int i = 2; i < 4; ++i) {
    EXPECT_EQ(nullptr, host[i].UserData.Data) << i;
    EXPECT_EQ(nullptr, host[i].UserData.FreeData) << i;
  }
  EXPECT_EQ(handedOut + 1, HandedOutCount());

  far2::PluginPanelItem* back = Far3PanelItemsToFar2(host, 4);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0x1234u, back[0].UserData);
  EXPECT_EQ(0u, back[0].Flags);
  // The library gets the address of the host's copy, not of its own block, so this value is good
  // only until the host frees that copy. PPIF_USERDATA is set again although the host's item
  // carries no flags.
  EXPECT_EQ(reinterpret_cast<DWORD_PTR>(host[1].UserData.Data), back[1].UserData);
  EXPECT_EQ((DWORD)far2::PPIF_USERDATA, back[1].Flags);
  EXPECT_EQ(0u, back[2].UserData);
  EXPECT_EQ(0u, back[2].Flags);
  // Releases the Far 2 array only. The copied block stays with the host until FreeData is called
  // below.
  WrapperFree(back);

  // The host frees the copy once; a second call or a foreign pointer is ignored.
  far3::FarPanelItemFreeInfo freeInfo = {sizeof(freeInfo), nullptr};
  host[1].UserData.FreeData(host[1].UserData.Data, &freeInfo);
  EXPECT_EQ(handedOut, HandedOutCount());
  host[1].UserData.FreeData(host[1].UserData.Data, &freeInfo);
  host[1].UserData.FreeData(&block, &freeInfo);
  // A lower count here would mean that the repeated or the foreign pointer had been taken for a
  // live copy.
  EXPECT_EQ(handedOut, HandedOutCount());
  WrapperFree(host);
}

}  // namespace
