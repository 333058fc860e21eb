// A bare instance on the private heap for translator tests, with the heap's
// live-block count taken at the start: a test that hands blocks out and
// takes them back ends where it started.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>

#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"

namespace testing_support {

class WrappedInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kestrix::CreateWrapperHeap());
    live = kestrix::WrapperHeapLiveBlocks();
    kestrix::LoaderInfo info = {};
    info.StructSize = 528;
    wpi = kestrix::WrapperNew<kestrix::WrappedPlugin>(&info);
    ASSERT_NE(nullptr, wpi);
    wcscpy(wpi->ms_PluginFile, L"sample.dll");
  }
  void TearDown() override {
    // Blocks the instance keeps until its end (panel buffers) go with it.
    kestrix::WrapperDelete(wpi);
    wpi = nullptr;
    EXPECT_EQ(live, kestrix::WrapperHeapLiveBlocks()) << "a block was lost or freed twice";
  }

  template <typename Fn>
  static FARPROC Export(Fn fn) {
    return reinterpret_cast<FARPROC>(fn);
  }

  kestrix::WrappedPlugin* wpi = nullptr;
  long live = 0;
};

}  // namespace testing_support
