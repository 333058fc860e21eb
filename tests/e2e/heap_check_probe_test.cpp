// Faults that scripts/heapcheck.sh must catch. Disabled in ordinary runs;
// tests/scripts/heapcheck_test.sh runs each alone under Wine's heap checking
// and expects the script to fail on it, so that a clean heap-check run means
// something.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

namespace {

TEST(HeapCheckProbe, DISABLED_DoubleFree) {
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(nullptr, heap);
  void* block = HeapAlloc(heap, 0, 32);
  ASSERT_NE(nullptr, block);
  HeapFree(heap, 0, block);
  HeapFree(heap, 0, block);
  HeapDestroy(heap);
}

TEST(HeapCheckProbe, DISABLED_FreeOfAStackAddress) {
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(nullptr, heap);
  int local[4] = {};
  HeapFree(heap, 0, &local[1]);
  HeapDestroy(heap);
}

TEST(HeapCheckProbe, DISABLED_WriteBeyondTheBlock) {
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(nullptr, heap);
  char* block = static_cast<char*>(HeapAlloc(heap, 0, 32));
  ASSERT_NE(nullptr, block);
  volatile size_t size = 40;
  std::memset(block, 0x55, size);
  HeapValidate(heap, 0, nullptr);
  HeapDestroy(heap);
}

}  // namespace
