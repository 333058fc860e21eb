// A shorter soak run (bench/soak.cpp makes the long one): loads and
// unloads of one wrapped plugin beside a resident one, then a mix of
// translated calls; afterwards Kestrix's private heap holds exactly the
// blocks it held before, its committed size is within 64 KiB of where it
// was, nothing is left handed out, and the process has no handle more.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "soak_driver.h"

namespace {

// Under Wine's heap checking (scripts/heapcheck.sh) freed blocks are held
// back to catch late writes: a walk then counts them as busy and the
// committed size grows, so only Kestrix's own count and the handles compare.
bool HeapCheckingOn() {
  char value[256] = {};
  DWORD n = GetEnvironmentVariableA("WINEDEBUG", value, sizeof(value));
  return n > 0 && n < sizeof(value) && std::string(value).find("heap") != std::string::npos &&
         std::string(value).find("-heap") == std::string::npos;
}

std::string Text(const simhost::SoakFigures& f) {
  return "live " + std::to_string(f.liveBlocks) + ", walked " + std::to_string(f.walkedBlocks) + ", committed " +
         std::to_string(f.committed) + ", handles " + std::to_string(f.handles) + ", private " +
         std::to_string(f.privateBytes);
}

TEST(SoakAccounting, AShortRunComesBackToWhereItStarted) {
  simhost::SoakDriver soak;
  std::wstring error;
  ASSERT_TRUE(soak.Prepare(L"soakshort", &error)) << std::string(error.begin(), error.end());
  // One round first: the host's models and Kestrix's one-time blocks.
  ASSERT_TRUE(soak.LoadUnload(1));
  ASSERT_TRUE(soak.MixedCalls(500));
  const simhost::SoakFigures start = soak.Measure();
  ASSERT_GE(start.liveBlocks, 0);
  ASSERT_GE(start.walkedBlocks, 0);
  ASSERT_GT(start.committed, 0u);

  ASSERT_TRUE(soak.LoadUnload(40)) << std::string(soak.Error().begin(), soak.Error().end());
  const simhost::SoakFigures afterLoads = soak.Measure();
  EXPECT_EQ(start.liveBlocks, afterLoads.liveBlocks) << Text(start) << " / " << Text(afterLoads);
  ASSERT_TRUE(soak.MixedCalls(20000)) << std::string(soak.Error().begin(), soak.Error().end());
  const simhost::SoakFigures end = soak.Measure();
  SCOPED_TRACE("start: " + Text(start) + "; end: " + Text(end));

  EXPECT_EQ(start.liveBlocks, end.liveBlocks);
  EXPECT_EQ(0u, end.handedOut);
  EXPECT_TRUE(end.heapValid);
  EXPECT_EQ(start.handles, end.handles);
  if (!HeapCheckingOn()) {
    EXPECT_EQ(start.walkedBlocks, end.walkedBlocks);
    EXPECT_LE((long long)end.committed, (long long)start.committed + 64 * 1024);
  }
}

}  // namespace
