// Reads of the other side's arrays that stop at memory that is not there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/guarded_read.h"
#include "edge_page.h"
#include "trace_capture.h"

using namespace kestrix;

namespace {

// The readable page of an EdgePage: a read that runs over its end faults.
class EdgeOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(page_.ok());
    base_ = page_.base();
    pageSize_ = page_.size();
  }
  // The last `bytes` bytes of the readable page.
  char* Tail(size_t bytes) { return page_.Tail<char>(bytes); }
  testing_support::EdgePage page_;
  char* base_ = nullptr;
  size_t pageSize_ = 0;
};

}  // namespace

TEST_F(EdgeOfMemory, CanReadMemoryStopsAtTheEndOfTheCommittedPage) {
  EXPECT_TRUE(CanReadMemory(base_, pageSize_));
  EXPECT_TRUE(CanReadMemory(Tail(4), 4));
  EXPECT_FALSE(CanReadMemory(Tail(4), 5));
  EXPECT_FALSE(CanReadMemory(base_ + pageSize_, 1));
  EXPECT_TRUE(CanReadMemory(base_ + pageSize_, 0));
  EXPECT_FALSE(CanReadMemory(nullptr, 1));
  EXPECT_FALSE(CanReadMemory(reinterpret_cast<void*>(~(ULONG_PTR)0 - 2), 8));  // wraps
  EXPECT_EQ(base_ + pageSize_, ReadableEnd(Tail(1)));
  EXPECT_EQ(nullptr, ReadableEnd(base_ + pageSize_));
}

TEST_F(EdgeOfMemory, GuardedCopyCopiesAllOrNothing) {
  memset(Tail(8), 0x5A, 8);
  char to[16];
  memset(to, 0, sizeof(to));
  EXPECT_FALSE(GuardedCopy(to, Tail(8), 16));
  for (char c : to) EXPECT_EQ(0, c);
  EXPECT_TRUE(GuardedCopy(to, Tail(8), 8));
  EXPECT_EQ(0x5A, to[7]);
  EXPECT_EQ(0, to[8]);
}

TEST_F(EdgeOfMemory, CountUntilZeroFindsTheTerminatorOrRefuses) {
  struct Case {
    const char* what;
    size_t elements;     // ints written at the page's end
    bool terminated;     // the last of them is 0
    size_t maxCount;
    bool ok;
    size_t count;
  } cases[] = {
      {"terminator at the page end", 3, true, 100, true, 2},
      {"only the terminator", 1, true, 100, true, 0},
      {"no terminator before the page ends", 3, false, 100, false, 0},
      {"terminator beyond the limit", 3, true, 1, false, 0},
      {"terminator exactly at the limit", 3, true, 2, true, 2},
  };
  for (const Case& c : cases) {
    int* keys = reinterpret_cast<int*>(Tail(c.elements * sizeof(int)));
    for (size_t i = 0; i < c.elements; ++i) keys[i] = (int)(i + 1);
    if (c.terminated) keys[c.elements - 1] = 0;
    size_t count = 12345;
    EXPECT_EQ(c.ok, CountUntilZero(keys, sizeof(int), c.maxCount, &count)) << c.what;
    if (c.ok) {
      EXPECT_EQ(c.count, count) << c.what;
    }
  }
  size_t count = 0;
  EXPECT_FALSE(CountUntilZero(nullptr, sizeof(int), 10, &count));
}

TEST_F(EdgeOfMemory, AnElementAcrossThePageEndIsNotRead) {
  // A 16-byte element whose last 8 bytes lie past the readable page.
  char* element = Tail(8);
  memset(element, 0, 8);
  size_t count = 0;
  EXPECT_FALSE(CountUntilZero(element, 16, 10, &count));
  // Wide strings: the terminator is the last readable character.
  wchar_t* s = reinterpret_cast<wchar_t*>(Tail(3 * sizeof(wchar_t)));
  s[0] = L'a';
  s[1] = L'b';
  s[2] = 0;
  EXPECT_TRUE(CountUntilZero(s, sizeof(wchar_t), 100, &count));
  EXPECT_EQ(2u, count);
}

TEST(GuardedReadTrace, RefusedReadWritesOneLineNamingTheCallAndPlugin) {
  simhost::StartTraceCapture();
  simhost::ClearCapturedTrace();
  TraceUnreadable(L"far2ui.dll", L"psi2.Menu: items");
  std::vector<std::wstring> lines = simhost::CapturedTraceLines();
  simhost::StopTraceCapture();
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(0u, lines[0].find(L"far2ui.dll"));
  EXPECT_NE(std::wstring::npos, lines[0].find(L"psi2.Menu: items"));
}
