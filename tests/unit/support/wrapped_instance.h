// Instances on the private heap for translator tests: a bare one in a
// fixture that takes the heap's live-block count at the start (a test that
// hands blocks out and takes them back ends where it started), and one whose
// Far 3 service tables are the simulated host's.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>

#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "host_services.h"

namespace testing_support {

// A new instance for `pluginFile` on the private heap, its service tables
// empty; the caller deletes it with WrapperDelete. Null when the private
// heap refuses it.
inline kestrix::WrappedPlugin* NewBareInstance(const wchar_t* pluginFile) {
  kestrix::LoaderInfo info = {};
  info.StructSize = kestrix::LOADERINFO_SIZE;
  kestrix::WrappedPlugin* wpi = kestrix::WrapperNew<kestrix::WrappedPlugin>(&info);
  if (wpi) wcscpy(wpi->ms_PluginFile, pluginFile);
  return wpi;
}

// The same with psi3 and fsf3 reaching the simulated host; the caller has
// started the module.
inline kestrix::WrappedPlugin* NewHostedInstance(const wchar_t* pluginFile) {
  kestrix::WrappedPlugin* wpi = NewBareInstance(pluginFile);
  if (!wpi) return nullptr;
  simhost::FillStandardFunctions(&wpi->fsf3);
  simhost::FillStartupInfo(&wpi->psi3, pluginFile, &wpi->fsf3);
  return wpi;
}

class WrappedInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kestrix::CreateWrapperHeap());
    live = kestrix::WrapperHeapLiveBlocks();
    wpi = NewBareInstance(L"sample.dll");
    ASSERT_NE(nullptr, wpi);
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
