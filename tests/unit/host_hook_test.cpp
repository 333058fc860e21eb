// The host-side GetProcAddress hook, installed into this test executable
// (the "host" of this process). Hooks stay for the life of the process, so
// every test installs it first and expects the same outcome whatever ran
// before.
#include "core/host_hook.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "../plugins/fakeloader/fakeloader.h"
#include "../plugins/hookprobe/hookprobe.h"

namespace {

class HostHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hookprobe_ = hookprobe::LoadSample(L"hookprobe.dll");
    fakeloader_ = hookprobe::LoadSample(L"fakeloader.dll");
    ASSERT_NE(nullptr, hookprobe_);
    ASSERT_NE(nullptr, fakeloader_);
    // hookprobe has no KestrinGetProcAddress, so this lookup is the same
    // hooked or not; its own import table is never hooked in this process,
    // which makes ProbeLookup the reference for unhooked answers.
    probeLookup_ = reinterpret_cast<hookprobe::LookupFn>(::GetProcAddress(hookprobe_, "ProbeLookup"));
    ASSERT_NE(nullptr, probeLookup_);
    ASSERT_TRUE(fakeloader::ResolveControls(fakeloader_, probeLookup_, &loader_));
    ASSERT_TRUE(kestrix::HookHostGetProcAddress());
  }

  FARPROC Real(HMODULE module, LPCSTR name) { return probeLookup_(module, name); }

  HMODULE hookprobe_ = nullptr;
  HMODULE fakeloader_ = nullptr;
  hookprobe::LookupFn probeLookup_ = nullptr;
  fakeloader::Controls loader_ = {};
};

TEST_F(HostHookTest, ReplacesTheHostImportOnceAndRemembersTheRealFunction) {
  // &::GetProcAddress reads this executable's import entry.
  EXPECT_EQ(reinterpret_cast<FARPROC>(&kestrix::HookedHostGetProcAddress),
            reinterpret_cast<FARPROC>(&::GetProcAddress));
  // hookprobe's import entry holds what the system bound: the real function.
  hookprobe::ImportValueFn probeImport =
      reinterpret_cast<hookprobe::ImportValueFn>(Real(hookprobe_, "ProbeImportedGetProcAddress"));
  ASSERT_NE(nullptr, probeImport);
  const FARPROC real = probeImport();
  EXPECT_EQ(real, kestrix::ReplacedHostGetProcAddress());

  // Installing again finds the replacement in place and leaves all as it was.
  EXPECT_TRUE(kestrix::HookHostGetProcAddress());
  EXPECT_EQ(reinterpret_cast<FARPROC>(&kestrix::HookedHostGetProcAddress),
            reinterpret_cast<FARPROC>(&::GetProcAddress));
  EXPECT_EQ(real, kestrix::ReplacedHostGetProcAddress());
}

TEST_F(HostHookTest, LoaderLookupsByNameAreAnsweredByItsFilter) {
  const FARPROC sentinel = Real(fakeloader_, "OpenW");
  ASSERT_NE(nullptr, sentinel);
  loader_.setAnswer("AnalyseW", nullptr);   // wrapped library cannot serve it
  loader_.setAnswer("GetFilesW", sentinel);

  struct Case {
    const char* name;
    FARPROC expected;
  } const cases[] = {
      {"AnalyseW", nullptr},
      {"GetFilesW", sentinel},
      {"OpenW", Real(fakeloader_, "OpenW")},  // the filter's plain lookup
      {"NoSuchExport", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LONG before = loader_.callCount(fakeloader::kFilterCalls);
    EXPECT_EQ(c.expected, ::GetProcAddress(fakeloader_, c.name));
    EXPECT_EQ(before + 1, loader_.callCount(fakeloader::kFilterCalls));
    EXPECT_EQ(fakeloader_, loader_.lastModule(fakeloader::kFilterCalls));
    EXPECT_STREQ(c.name, loader_.lastName(fakeloader::kFilterCalls));
  }
  // The loader really has the export that the filter hid.
  EXPECT_NE(nullptr, Real(fakeloader_, "AnalyseW"));
}

TEST_F(HostHookTest, OrdinalLookupsBypassTheFilter) {
  loader_.setAnswer("AnalyseW", nullptr);
  const LPCSTR analyseOrdinal = MAKEINTRESOURCEA(12);  // AnalyseW in fakeloader.def
  const FARPROC real = Real(fakeloader_, analyseOrdinal);
  ASSERT_NE(nullptr, real);
  ASSERT_EQ(Real(fakeloader_, "AnalyseW"), real);

  const LONG before = loader_.callCount(fakeloader::kFilterCalls);
  EXPECT_EQ(real, ::GetProcAddress(fakeloader_, analyseOrdinal));
  EXPECT_EQ(real, kestrix::HookedHostGetProcAddress(fakeloader_, analyseOrdinal));
  EXPECT_EQ(before, loader_.callCount(fakeloader::kFilterCalls));
}

TEST_F(HostHookTest, ModulesWithoutAFilterAnswerAsBefore) {
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  ASSERT_NE(nullptr, kernel32);
  struct Case {
    HMODULE module;
    LPCSTR name;
    bool exists;
  } const cases[] = {
      {kernel32, "GetTickCount", true},
      {kernel32, "GetProcAddress", true},
      {kernel32, "NoSuchExport", false},
      {hookprobe_, "GetPluginInfoW", true},
      {hookprobe_, MAKEINTRESOURCEA(1), true},
  };
  for (const Case& c : cases) {
    const FARPROC real = Real(c.module, c.name);
    EXPECT_EQ(c.exists, real != nullptr);
    EXPECT_EQ(real, ::GetProcAddress(c.module, c.name));
    EXPECT_EQ(real, kestrix::HookedHostGetProcAddress(c.module, c.name));
  }
}

}  // namespace
