// The register of blocks handed to the other side: only a block handed out,
// of the kind a free call frees, is taken back, and only once.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/owned_blocks.h"
#include "core/wrapper_heap.h"

using namespace kestrix;

namespace {

const OwnedKind kLists = {L"list"};
const OwnedKind kHandles = {L"handle"};

class OwnedBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateWrapperHeap());
    handedOut_ = HandedOutCount();
    live_ = WrapperHeapLiveBlocks();
  }
  void TearDown() override {
    EXPECT_EQ(handedOut_, HandedOutCount());
    EXPECT_EQ(live_, WrapperHeapLiveBlocks());
  }
  size_t handedOut_ = 0;
  long live_ = 0;
};

}  // namespace

TEST_F(OwnedBlocksTest, ABlockIsTakenBackOnceUnderItsOwnKind) {
  void* block = WrapperAlloc(24);
  HandOutBlock(kLists, block);
  EXPECT_TRUE(IsHandedOut(kLists, block));
  EXPECT_FALSE(IsHandedOut(kHandles, block));
  EXPECT_FALSE(TakeBackBlock(kHandles, block));  // another kind's free call
  EXPECT_TRUE(IsHandedOut(kLists, block));       // ... does not disturb it
  EXPECT_TRUE(TakeBackBlock(kLists, block));
  EXPECT_FALSE(TakeBackBlock(kLists, block));  // second time
  EXPECT_FALSE(IsHandedOut(kLists, block));
  WrapperFree(block);
}

TEST_F(OwnedBlocksTest, ForeignPointersAreRefused) {
  int onStack = 0;
  static int inImage = 0;
  void* processHeap = HeapAlloc(GetProcessHeap(), 0, 32);
  void* ours = WrapperAlloc(32);  // Kestrix's, but never handed out
  const void* pointers[] = {nullptr, &onStack, &inImage, processHeap, ours,
                            static_cast<char*>(ours) + 8, reinterpret_cast<void*>(0x10)};
  for (const void* p : pointers) {
    EXPECT_FALSE(IsHandedOut(kLists, p)) << p;
    EXPECT_FALSE(TakeBackBlock(kLists, p)) << p;
    EXPECT_FALSE(FreeHandedOut(kLists, const_cast<void*>(p))) << p;
  }
  EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, processHeap));
  EXPECT_TRUE(HeapValidate(WrapperHeap, 0, ours));
  HeapFree(GetProcessHeap(), 0, processHeap);
  WrapperFree(ours);
  HandOutBlock(kLists, nullptr);  // ignored
}

TEST_F(OwnedBlocksTest, AllocatingHelpersHandOutAndFreeHandedOutFreesOnce) {
  long live = WrapperHeapLiveBlocks();
  void* a = HandOutAlloc(kLists, 40);
  void* b = HandOutCalloc(kLists, 3, 8);
  wchar_t* c = HandOutStrDup(kHandles, L"text");
  ASSERT_TRUE(a && b && c);
  EXPECT_STREQ(L"text", c);
  EXPECT_EQ(handedOut_ + 3, HandedOutCount());
  EXPECT_LT(live + 2, WrapperHeapLiveBlocks());  // the blocks and their entries
  EXPECT_FALSE(FreeHandedOut(kHandles, a));
  EXPECT_TRUE(FreeHandedOut(kLists, a));
  EXPECT_FALSE(FreeHandedOut(kLists, a));  // would be a double free
  EXPECT_TRUE(FreeHandedOut(kLists, b));
  EXPECT_TRUE(FreeHandedOut(kHandles, c));
  EXPECT_EQ(live, WrapperHeapLiveBlocks());
}

// An address freed and handed out again (the heap reuses it) is accepted
// again, once, under its new kind.
TEST_F(OwnedBlocksTest, AReusedAddressBelongsToItsNewHandOut) {
  void* a = HandOutAlloc(kLists, 16);
  ASSERT_TRUE(FreeHandedOut(kLists, a));
  HandOutBlock(kHandles, a);  // same address, another block now
  EXPECT_FALSE(TakeBackBlock(kLists, a));
  EXPECT_TRUE(TakeBackBlock(kHandles, a));
}

TEST_F(OwnedBlocksTest, DeleteBufferFreesOnlyItsOwnBuffersEachOnce) {
  DeleteBuffer(nullptr);
  void* buffer = HandOutAlloc(kDeleteBufferBlocks, 64);
  void* list = HandOutAlloc(kLists, 64);
  void* plain = WrapperAlloc(64);
  long live = WrapperHeapLiveBlocks();
  DeleteBuffer(list);   // handed out, but not as a buffer
  DeleteBuffer(plain);  // never handed out
  EXPECT_EQ(live, WrapperHeapLiveBlocks());
  DeleteBuffer(buffer);
  EXPECT_GT(live, WrapperHeapLiveBlocks());
  live = WrapperHeapLiveBlocks();
  DeleteBuffer(buffer);  // again
  EXPECT_EQ(live, WrapperHeapLiveBlocks());
  EXPECT_TRUE(HeapValidate(WrapperHeap, 0, nullptr));
  EXPECT_TRUE(FreeHandedOut(kLists, list));
  WrapperFree(plain);
}

namespace {
DWORD WINAPI HandOutAndTakeBack(void* refused) {
  std::vector<void*> blocks;
  for (int i = 0; i < 500; ++i) blocks.push_back(HandOutAlloc(kLists, 8));
  for (void* b : blocks)
    if (!FreeHandedOut(kLists, b)) ++*static_cast<std::atomic<int>*>(refused);
  return 0;
}
}  // namespace

TEST_F(OwnedBlocksTest, ThreadsHandOutAndTakeBackTogether) {
  const int kThreads = 4;
  std::atomic<int> refused{0};
  HANDLE threads[kThreads];
  for (HANDLE& t : threads) {
    t = CreateThread(nullptr, 0, HandOutAndTakeBack, &refused, 0, nullptr);
    ASSERT_NE(nullptr, t);
  }
  WaitForMultipleObjects(kThreads, threads, TRUE, 60000);
  for (HANDLE t : threads) CloseHandle(t);
  EXPECT_EQ(0, refused.load());
}

// A heap made anew (the module started again) starts with an empty register:
// addresses of the old heap are not accepted on the new one.
TEST(OwnedBlocksLifetime, ANewHeapForgetsTheOldBlocks) {
  ASSERT_TRUE(CreateWrapperHeap());
  void* old = HandOutAlloc(kLists, 16);
  DestroyWrapperHeap();
  ASSERT_TRUE(CreateWrapperHeap());
  EXPECT_FALSE(IsHandedOut(kLists, old));
  EXPECT_FALSE(TakeBackBlock(kLists, old));
  EXPECT_EQ(0u, HandedOutCount());
}
