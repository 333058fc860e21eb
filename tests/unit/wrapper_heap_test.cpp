/*
 * Exercises the private heap that the adapter allocates from: creation and destruction, the
 * allocation helpers and the count of live blocks. The fixture creates the heap if there is none
 * and leaves it in place, so tests share one heap and compare counters with values read at their
 * start. Failures are observed through vectored exception handlers, because this heap raises
 * STATUS_NO_MEMORY where others return null. One handler continues the raise; the other ends the
 * thread that allocated.
 */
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
    // A lone terminator takes 2 bytes, the exact size asked for, and null is treated like an empty
    // text.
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
  // A count of 0 still gives a real block, of size 0, that has to be freed.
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
  // Static, as the handler is a plain callback without access to ordinary locals; it is reset by
  // hand for repeated runs in one process.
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
  // 0x40000001 * 4 is 0x100000004, which wraps to 4 in 32 bits, so an unchecked multiplication
  // would return a 4-byte block.
  void* p = WrapperCalloc(0x40000001u, 4);
  RemoveVectoredExceptionHandler(h);
  EXPECT_TRUE(raised);
  EXPECT_EQ(nullptr, p);
}

TEST_F(WrapperHeapTest, LiveBlocksCountEachAllocationUntilItsFree) {
  long before = WrapperHeapLiveBlocks();
  void* a = WrapperAlloc(8);
  void* b = WrapperCalloc(4, 4);
  wchar_t* c = WrapperStrDup(L"x");
  EXPECT_EQ(before + 3, WrapperHeapLiveBlocks());
  WrapperFree(a);
  // Freeing null must not lower the count, which here stands at before + 2.
  WrapperFree(nullptr);
  WrapperFree(b);
  WrapperFree(c);
  EXPECT_EQ(before, WrapperHeapLiveBlocks());
}

// Wine raises on a failed allocation only when the allocation itself asks
// for it. The exception cannot be continued, so the allocation runs on a
// thread of its own, which the handler ends.
namespace {
struct FailedAllocation {
  DWORD thread = 0;
  bool raised = false;
  bool returned = false;
};
FailedAllocation g_failed;

LONG CALLBACK EndAllocatingThread(EXCEPTION_POINTERS* ep) {
  // Vectored handlers see the exceptions of every thread in the process, so those of other threads
  // are passed on.
  if (GetCurrentThreadId() != g_failed.thread ||
      ep->ExceptionRecord->ExceptionCode != STATUS_NO_MEMORY)
    return EXCEPTION_CONTINUE_SEARCH;
  g_failed.raised = true;
  // Does not return, so control never gets back to AllocateTooMuch and `returned` stays false.
  ExitThread(0);
}

DWORD WINAPI AllocateTooMuch(void* which) {
  g_failed.thread = GetCurrentThreadId();
  // Just under 2 GB: times 1 it does not overflow, so the failure has to come from the heap
  // itself.
  void* p = which ? WrapperCalloc(1, 0x7FFF0000u) : WrapperAlloc(0x7FFF0000u);
  g_failed.returned = true;
  WrapperFree(p);
  return 0;
}
}  // namespace

TEST_F(WrapperHeapTest, FailedAllocationRaisesInsteadOfReturningNull) {
  for (int which = 0; which < 2; ++which) {
    g_failed = FailedAllocation();
    long before = WrapperHeapLiveBlocks();
    PVOID h = AddVectoredExceptionHandler(1, EndAllocatingThread);
    HANDLE t = CreateThread(nullptr, 0, AllocateTooMuch, reinterpret_cast<void*>(which), 0,
                            nullptr);
    ASSERT_NE(nullptr, t);
    WaitForSingleObject(t, 30000);
    CloseHandle(t);
    RemoveVectoredExceptionHandler(h);
    EXPECT_TRUE(g_failed.raised) << (which ? "WrapperCalloc" : "WrapperAlloc");
    EXPECT_FALSE(g_failed.returned) << (which ? "WrapperCalloc" : "WrapperAlloc");
    // A failed allocation must not count as a live block.
    EXPECT_EQ(before, WrapperHeapLiveBlocks());
    // The heap is still usable afterwards.
    void* p = WrapperAlloc(16);
    EXPECT_TRUE(HeapValidate(WrapperHeap, 0, p));
    WrapperFree(p);
  }
}

TEST_F(WrapperHeapTest, GenerationCountsHeapsCreated) {
  unsigned before = WrapperHeapGeneration();
  EXPECT_TRUE(CreateWrapperHeap());  // exists already: no new heap
  EXPECT_EQ(before, WrapperHeapGeneration());
  DestroyWrapperHeap();
  ASSERT_TRUE(CreateWrapperHeap());
  // Only a creation raises the number; the destroy above adds nothing.
  EXPECT_EQ(before + 1, WrapperHeapGeneration());
}

TEST(WrapperHeapLifetime, DestroyClearsTheHandleAndCreateMakesANewOne) {
  ASSERT_TRUE(CreateWrapperHeap());
  DestroyWrapperHeap();
  EXPECT_EQ(nullptr, WrapperHeap);
  DestroyWrapperHeap();  // second destroy is harmless
  EXPECT_TRUE(CreateWrapperHeap());
  EXPECT_NE(nullptr, WrapperHeap);
}
