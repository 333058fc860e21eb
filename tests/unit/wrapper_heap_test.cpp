#include <gtest/gtest.h>

#include "core/wrapper_heap.h"

using namespace kestrix;

class WrapperHeapTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateWrapperHeap()); }
};

TEST_F(WrapperHeapTest, CreateTwiceKeepsTheSameHeap) {
  HANDLE first = WrapperHeap;
  EXPECT_TRUE(CreateWrapperHeap());
  EXPECT_EQ(first, WrapperHeap);
}

TEST_F(WrapperHeapTest, StrDupOfNullAndEmptyGivesFreshTerminator) {
  const wchar_t* sources[] = {nullptr, L""};
  for (const wchar_t* src : sources) {
    wchar_t* copy = WrapperStrDup(src);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(src, copy);
    EXPECT_EQ(0, copy[0]);
    EXPECT_EQ(sizeof(wchar_t), HeapSize(WrapperHeap, 0, copy));
    WrapperFree(copy);
  }
}

TEST_F(WrapperHeapTest, StrDupCopiesIntoTheWrapperHeap) {
  wchar_t* copy = WrapperStrDup(L"plugin");
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ(L"plugin", copy);
  EXPECT_TRUE(HeapValidate(WrapperHeap, 0, copy));
  WrapperFree(copy);
}

TEST_F(WrapperHeapTest, CallocZeroesAndAllowsZeroCount) {
  void* none = WrapperCalloc(0, 16);
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(0u, HeapSize(WrapperHeap, 0, none));
  WrapperFree(none);

  unsigned char* block = static_cast<unsigned char*>(WrapperCalloc(10, 16));
  ASSERT_NE(nullptr, block);
  for (int i = 0; i < 160; ++i) ASSERT_EQ(0, block[i]) << i;
  WrapperFree(block);
}

// A count whose product with the element size wraps must not yield a small
// block; it fails the way any impossible allocation on this heap fails.
TEST_F(WrapperHeapTest, CallocOverflowRaisesInsteadOfReturningSmallBlock) {
  static bool raised;
  raised = false;
  struct Guard {
    static LONG CALLBACK Handler(EXCEPTION_POINTERS* ep) {
      if (ep->ExceptionRecord->ExceptionCode != STATUS_NO_MEMORY) return EXCEPTION_CONTINUE_SEARCH;
      raised = true;
      // The raise is continuable; WrapperCalloc then returns null.
      return EXCEPTION_CONTINUE_EXECUTION;
    }
  };
  PVOID h = AddVectoredExceptionHandler(1, Guard::Handler);
  void* p = WrapperCalloc(0x40000001u, 4);
  RemoveVectoredExceptionHandler(h);
  EXPECT_TRUE(raised);
  EXPECT_EQ(nullptr, p);
}

TEST_F(WrapperHeapTest, DeleteBufferIgnoresNullAndFreesBlocks) {
  DeleteBuffer(nullptr);
  void* p = WrapperAlloc(32);
  ASSERT_TRUE(HeapValidate(WrapperHeap, 0, p));
  DeleteBuffer(p);
  EXPECT_TRUE(HeapValidate(WrapperHeap, 0, nullptr));
}

TEST_F(WrapperHeapTest, LiveBlocksCountEachAllocationUntilItsFree) {
  long before = WrapperHeapLiveBlocks();
  void* a = WrapperAlloc(8);
  void* b = WrapperCalloc(4, 4);
  wchar_t* c = WrapperStrDup(L"x");
  EXPECT_EQ(before + 3, WrapperHeapLiveBlocks());
  WrapperFree(a);
  WrapperFree(nullptr);
  DeleteBuffer(b);
  WrapperFree(c);
  EXPECT_EQ(before, WrapperHeapLiveBlocks());
}

TEST(WrapperHeapLifetime, DestroyClearsTheHandleAndCreateMakesANewOne) {
  ASSERT_TRUE(CreateWrapperHeap());
  DestroyWrapperHeap();
  EXPECT_EQ(nullptr, WrapperHeap);
  DestroyWrapperHeap();  // second destroy is harmless
  EXPECT_TRUE(CreateWrapperHeap());
  EXPECT_NE(nullptr, WrapperHeap);
}
