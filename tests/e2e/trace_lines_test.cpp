// The trace through the real DLLs: when the main thread is found, and the
// lines of a call that a structured exception ended.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "exception_guard.h"
#include "first_thread.h"
#include "support/loader_fixture.h"

namespace e2e {
namespace {

const wchar_t kMainThreadVariable[] = L"KESTRIX_MAIN_THREAD";

std::wstring SharedMainThread() {
  wchar_t value[64] = L"";
  GetEnvironmentVariableW(kMainThreadVariable, value, 64);
  return value;
}

using testing_support::SnapshotFirstThread;

// The part of a line after the "(h:mm:ss) " stamp.
std::wstring Body(const std::wstring& line) { return line.substr(line.find(L") ") + 2); }

class TraceLines : public LoaderTest {};

struct OpenCall {
  simhost::HostedPlugin* plugin;
  const GUID* item;
};

void OpenItem(void* context) {
  OpenCall* call = static_cast<OpenCall*>(context);
  call->plugin->Open(far3::OPEN_PLUGINSMENU, call->item);
}

}  // namespace

TEST_F(TraceLines, MainThreadIsFoundAtTheFirstTracedCallNotWhileLoading) {
  SetEnvironmentVariableW(kMainThreadVariable, nullptr);
  Prepare(FolderSpec().Plugin(L"far2basic.dll"));
  ASSERT_EQ(0, InitPluginResult());
  EXPECT_EQ(L"", SharedMainThread());  // nothing looked up in DllMain
  Start();
  wchar_t expected[64];
  wsprintfW(expected, L"%lu:%lu", GetCurrentProcessId(), SnapshotFirstThread());
  EXPECT_EQ(std::wstring(expected), SharedMainThread());
  // The host's main thread counts the nesting: SetStartupInfoW began at
  // depth 0 and ended there.
  std::vector<std::wstring> lines = host.TraceLinesContaining(L"SetStartupInfoW");
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(L"SetStartupInfoW", Body(lines[0]));
  EXPECT_EQ(L"-end- SetStartupInfoW", Body(lines[1]));
}

TEST_F(TraceLines, CallEndedByAStructuredExceptionHasItsEndLine) {
#if !(defined(__GNUC__) && defined(__i386__))
  GTEST_SKIP() << "Kestrix built without exception frames";
#endif
  Prepare(FolderSpec().Plugin(L"far2fault.dll"));
  Start();
  ASSERT_EQ(2u, info.PluginMenu.Guids.size());
  host.ClearTrace();
  OpenCall faulting = {plugin, &info.PluginMenu.Guids[1]};
  EXPECT_EQ(0xE0F2F001u, simhost::CallCatchingExceptions(&OpenItem, &faulting));
  OpenCall fine = {plugin, &info.PluginMenu.Guids[0]};
  EXPECT_EQ(0u, simhost::CallCatchingExceptions(&OpenItem, &fine));
  std::vector<std::wstring> lines = host.TraceLinesContaining(L"OpenW(");
  ASSERT_EQ(4u, lines.size()) << JoinLines(host.TraceLines());
  EXPECT_EQ(L"OpenW(0x00000001)", Body(lines[0]));
  EXPECT_EQ(L"-end- OpenW(0x00000001) (ended by an exception)", Body(lines[1]));
  EXPECT_EQ(L"OpenW(0x00000001)", Body(lines[2]));  // the depth is back at 0
  EXPECT_EQ(L"-end- OpenW(0x00000001)", Body(lines[3]));
}

}  // namespace e2e
