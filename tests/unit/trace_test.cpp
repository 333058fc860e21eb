// Trace lines on the debugger output: format, nesting, threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "core/trace.h"
#include "debug_viewer.h"
#include "exception_guard.h"
#include "first_thread.h"
#include "trace_capture.h"

using namespace kestrix;

namespace {

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_MainThreadId = GetCurrentThreadId();
    g_TraceDepth = 0;
    simhost::StartTraceCapture();
    simhost::ClearCapturedTrace();
  }
  void TearDown() override { simhost::StopTraceCapture(); }
  static std::vector<std::wstring> Lines() { return simhost::CapturedTraceLines(); }
  // The part of a line after the "(h:mm:ss) " stamp.
  static std::wstring Body(const std::wstring& line) { return line.substr(line.find(L") ") + 2); }
  static std::wstring Head(const std::wstring& line) { return line.substr(0, line.find(L':')); }
};

DWORD WINAPI TracingWorker(LPVOID) {
  TraceScope scope(L"worker", L"p");
  return (DWORD)g_TraceDepth;
}

}  // namespace

TEST_F(TraceTest, LineFormatPadsOrCutsTheTitle) {
  SYSTEMTIME t = {};
  t.wHour = 7;
  t.wMinute = 5;
  t.wSecond = 9;
  wchar_t line[1024];
  FormatTraceLine(line, 1024, false, L"plug.dll", 42, t, L"  ", L"OpenW(0x00000001)");
  EXPECT_STREQ(L"plug.dll                :T42(7:05:09)   OpenW(0x00000001)\n", line);
  FormatTraceLine(line, 1024, true, L"averyveryverylongpluginname.dll", 42, t, L"", L"ExitFARW");
  EXPECT_STREQ(L"averyveryverylongpluginn:T42(7:05:09) -end- ExitFARW\n", line);
  // An overlong description is cut, the line stays terminated.
  std::wstring huge(3000, L'x');
  FormatTraceLine(line, 1024, false, L"p", 1, t, L"", huge.c_str());
  EXPECT_EQ(1023u, wcslen(line));
}

TEST_F(TraceTest, ScopesWriteBeginAndEndAndNest) {
  {
    TraceScope outer(L"outer", L"plug.dll");
    EXPECT_EQ(1, g_TraceDepth);
    { TraceScope inner(L"inner", L"plug.dll"); }
  }
  EXPECT_EQ(0, g_TraceDepth);
  std::vector<std::wstring> lines = Lines();
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(L"outer", Body(lines[0]));
  EXPECT_EQ(L"  inner", Body(lines[1]));
  EXPECT_EQ(L"  -end- inner", Body(lines[2]));
  EXPECT_EQ(L"-end- outer", Body(lines[3]));
  wchar_t tid[32];
  wsprintfW(tid, L":T%lu(", GetCurrentThreadId());
  EXPECT_NE(std::wstring::npos, lines[0].find(tid));
  EXPECT_EQ(L"plug.dll                ", lines[0].substr(0, 24));
}

TEST_F(TraceTest, IndentationStopsAt63Levels) {
  g_TraceDepth = 100;
  { TraceScope deep(L"deep", L"p"); }
  std::vector<std::wstring> lines = Lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(std::wstring(126, L' ') + L"deep", Body(lines[0]));
  EXPECT_EQ(100, g_TraceDepth);
}

TEST_F(TraceTest, OtherThreadsLeaveTheDepthAlone) {
  g_TraceDepth = 2;
  HANDLE t = CreateThread(nullptr, 0, &TracingWorker, nullptr, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  DWORD insideDepth = 0;
  GetExitCodeThread(t, &insideDepth);
  CloseHandle(t);
  EXPECT_EQ(2u, insideDepth);
  EXPECT_EQ(2, g_TraceDepth);
  std::vector<std::wstring> lines = Lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(L"    worker", Body(lines[0]));  // the main thread's indentation
}

TEST_F(TraceTest, EndAtDepthZeroStaysZeroAndTitleIsACopy) {
  wchar_t title[64] = L"gone.dll";
  {
    TraceScope scope(L"ExitFARW", title);
    g_TraceDepth = 0;
    wcscpy(title, L"overwritten");  // the instance died inside the scope
  }
  EXPECT_EQ(0, g_TraceDepth);
  std::vector<std::wstring> lines = Lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(L"gone.dll", Head(lines[1]).substr(0, 8));
  EXPECT_EQ(L"-end- ExitFARW", Body(lines[1]));
}

TEST_F(TraceTest, MissingInstanceIsNamedInTheTitle) {
  { TraceScope scope(L"psi2.Message", nullptr); }
  std::vector<std::wstring> lines = Lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(L"<wpi==NULL>             ", lines[0].substr(0, 24));
}

// --- structured exceptions leaving a scope ------------------------------------

namespace {

constexpr DWORD kPluginFault = 0xE0001234;

void RaiseInsideTwoScopes(void*) {
  TraceScope outer(L"OpenW(0x00000001)", L"plug.dll");
  TraceScope inner(L"psi2.Message", L"plug.dll");
  RaiseException(kPluginFault, 0, 0, nullptr);
}

void FaultInsideScope(void*) {
  TraceScope scope(L"ProcessKeyW", L"plug.dll");
  *static_cast<int* volatile*>(nullptr)[0] = 1;  // access violation
}

// The inner call faults and is caught inside the outer scope, which then
// ends as usual.
void CatchInsideScope(void* code) {
  TraceScope scope(L"ProcessDialogEventW", L"plug.dll");
  *static_cast<DWORD*>(code) = simhost::CallCatchingExceptions(&RaiseInsideTwoScopes, nullptr);
  TraceScope after(L"after", L"plug.dll");
}

DWORD WINAPI RaiseOnWorker(LPVOID) {
  return simhost::CallCatchingExceptions(&RaiseInsideTwoScopes, nullptr);
}

const std::wstring kNote = kEndedByExceptionNote;

}  // namespace

TEST_F(TraceTest, StructuredExceptionEndsTheScopesAndRestoresTheDepth) {
  if (!kTraceScopesEndOnStructuredExceptions) GTEST_SKIP() << "built without exception frames";
  g_TraceDepth = 1;
  EXPECT_EQ(kPluginFault, simhost::CallCatchingExceptions(&RaiseInsideTwoScopes, nullptr));
  EXPECT_EQ(1, g_TraceDepth);
  { TraceScope next(L"GetPluginInfoW", L"plug.dll"); }
  EXPECT_EQ(1, g_TraceDepth);
  std::vector<std::wstring> lines = Lines();
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ(L"  OpenW(0x00000001)", Body(lines[0]));
  EXPECT_EQ(L"    psi2.Message", Body(lines[1]));
  EXPECT_EQ(L"    -end- psi2.Message" + kNote, Body(lines[2]));
  EXPECT_EQ(L"  -end- OpenW(0x00000001)" + kNote, Body(lines[3]));
  EXPECT_EQ(L"  GetPluginInfoW", Body(lines[4]));
  EXPECT_EQ(L"  -end- GetPluginInfoW", Body(lines[5]));
}

TEST_F(TraceTest, AccessViolationEndsTheScope) {
  if (!kTraceScopesEndOnStructuredExceptions) GTEST_SKIP() << "built without exception frames";
  EXPECT_EQ(DWORD(EXCEPTION_ACCESS_VIOLATION),
            simhost::CallCatchingExceptions(&FaultInsideScope, nullptr));
  EXPECT_EQ(0, g_TraceDepth);
  std::vector<std::wstring> lines = Lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(L"-end- ProcessKeyW" + kNote, Body(lines[1]));
}

TEST_F(TraceTest, ExceptionCaughtInsideAScopeEndsOnlyTheScopesItLeft) {
  if (!kTraceScopesEndOnStructuredExceptions) GTEST_SKIP() << "built without exception frames";
  DWORD code = 0;
  EXPECT_EQ(0u, simhost::CallCatchingExceptions(&CatchInsideScope, &code));
  EXPECT_EQ(kPluginFault, code);
  EXPECT_EQ(0, g_TraceDepth);
  std::vector<std::wstring> lines = Lines();
  ASSERT_EQ(8u, lines.size());
  EXPECT_EQ(L"ProcessDialogEventW", Body(lines[0]));
  EXPECT_EQ(L"    -end- psi2.Message" + kNote, Body(lines[3]));
  EXPECT_EQ(L"  -end- OpenW(0x00000001)" + kNote, Body(lines[4]));
  EXPECT_EQ(L"  after", Body(lines[5]));
  EXPECT_EQ(L"  -end- after", Body(lines[6]));
  EXPECT_EQ(L"-end- ProcessDialogEventW", Body(lines[7]));
}

TEST_F(TraceTest, ExceptionOnAnotherThreadLeavesTheDepthAlone) {
  if (!kTraceScopesEndOnStructuredExceptions) GTEST_SKIP() << "built without exception frames";
  g_TraceDepth = 3;
  HANDLE t = CreateThread(nullptr, 0, &RaiseOnWorker, nullptr, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  CloseHandle(t);
  EXPECT_EQ(kPluginFault, code);
  EXPECT_EQ(3, g_TraceDepth);
  std::vector<std::wstring> lines = Lines();
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(L"      -end- OpenW(0x00000001)" + kNote, Body(lines[3]));
}

#if defined(__GNUC__) && defined(__i386__)
namespace {

NT_TIB* ThreadBlock() {
  NT_TIB* tib;
  __asm__("movl %%fs:0x18, %0" : "=r"(tib));
  return tib;
}

}  // namespace

TEST_F(TraceTest, FramesLeftInsideAScopeGoWithIt) {
  EXCEPTION_REGISTRATION_RECORD* before = ThreadBlock()->ExceptionList;
  {
    TraceScope scope(L"ProcessEventW", L"plug.dll");
    EXPECT_EQ(static_cast<void*>(&scope), ThreadBlock()->ExceptionList);
    // A call inside the scope that registered a frame further down the
    // stack and never took it off.
    static EXCEPTION_REGISTRATION_RECORD model;
    auto* leftOver = static_cast<EXCEPTION_REGISTRATION_RECORD*>(
        __builtin_alloca(sizeof(EXCEPTION_REGISTRATION_RECORD)));
    ASSERT_LT(static_cast<void*>(leftOver), static_cast<void*>(&scope));
    leftOver->Next = ThreadBlock()->ExceptionList;
    leftOver->Handler = model.Handler;
    ThreadBlock()->ExceptionList = leftOver;
  }
  EXPECT_EQ(before, ThreadBlock()->ExceptionList);
  EXPECT_EQ(2u, Lines().size());
}
#endif

// --- who is listening ------------------------------------------------------------

namespace {

DWORD g_FakeNow = 0;
DWORD WINAPI FakeClock() { return g_FakeNow; }

// No in-process capture: lines go out only to a debugger or a viewer.
class UncapturedTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_MainThreadId = GetCurrentThreadId();
    g_TraceDepth = 0;
    g_FakeNow = 100000;
    SetTraceClock(&FakeClock);
  }
  void TearDown() override {
    viewer.Stop();
    SetTraceClock(nullptr);
  }
  // Everything written before the marker has reached the viewer once the
  // marker has: a writer waits until the viewer took the previous text.
  std::vector<std::wstring> Received() {
    wchar_t marker[32];
    wsprintfW(marker, L"marker %u", ++markers);
    OutputDebugStringW(marker);
    EXPECT_TRUE(viewer.WaitFor(marker, 10000));
    std::vector<std::wstring> traced;
    for (const std::wstring& m : viewer.Messages())
      if (m.rfind(L"marker ", 0) != 0) traced.push_back(m.substr(m.find(L") ") + 2));
    return traced;
  }
  simhost::DebugOutputViewer viewer;
  unsigned markers = 0;
};

}  // namespace

TEST_F(UncapturedTraceTest, NobodyListeningMeansNoLines) {
  EXPECT_FALSE(IsDebuggerPresent());
  EXPECT_FALSE(TraceListened());
  simhost::StartTraceCapture();
  EXPECT_TRUE(TraceListened());  // a capture is seen at once
  simhost::StopTraceCapture();
  EXPECT_FALSE(TraceListened());
}

TEST_F(UncapturedTraceTest, ViewerStartedAfterTheFirstCallsReceivesTheLaterLines) {
  { TraceScope early(L"GetGlobalInfoW", L"plug.dll"); }
  ASSERT_TRUE(viewer.Start(GetCurrentProcessId())) << "another debug-output viewer is running";
  // The answer "no viewer" is kept for a while.
  g_FakeNow += kTraceViewerCheckMs - 1;
  { TraceScope soon(L"SetStartupInfoW", L"plug.dll"); }
  EXPECT_TRUE(Received().empty());
  // From then on every line arrives, in order, nesting intact.
  g_FakeNow += 1;
  {
    TraceScope outer(L"OpenW(0x00000001)", L"plug.dll");
    g_FakeNow += 5000;
    { TraceScope inner(L"psi2.Message", L"plug.dll"); }
  }
  std::vector<std::wstring> expected = {L"OpenW(0x00000001)", L"  psi2.Message",
                                        L"  -end- psi2.Message", L"-end- OpenW(0x00000001)"};
  EXPECT_EQ(expected, Received());
  EXPECT_TRUE(TraceListened());
}

TEST_F(UncapturedTraceTest, ViewerGoneIsNoticedAtTheNextCheck) {
  ASSERT_TRUE(viewer.Start(GetCurrentProcessId())) << "another debug-output viewer is running";
  EXPECT_TRUE(TraceListened());
  viewer.Stop();
  EXPECT_TRUE(TraceListened());  // the answer is kept
  g_FakeNow += kTraceViewerCheckMs;
  EXPECT_FALSE(TraceListened());
}

// --- the test-side viewer ---------------------------------------------------------

// The viewer shares one named buffer with every process of the Wine prefix
// (so its tests live here, in one process). A process that was writing to
// the last viewer may hold that buffer a moment after the viewer stopped; a
// new viewer waits for it instead of taking it for another viewer, and still
// refuses to run beside a viewer that stays.
namespace {

struct HeldBuffer {
  HANDLE mapping;
  DWORD holdMs;
};

DWORD WINAPI ReleaseLater(void* p) {
  HeldBuffer* held = static_cast<HeldBuffer*>(p);
  Sleep(held->holdMs);
  CloseHandle(held->mapping);
  return 0;
}

}  // namespace

TEST(DebugOutputViewerTest, StartsOnceAWriterOfThePreviousViewerLetsGoAndNotBesideALiveViewer) {
  simhost::DebugOutputViewer first;
  ASSERT_TRUE(first.Start(GetCurrentProcessId()));
  simhost::DebugOutputViewer second;
  EXPECT_FALSE(second.Start(GetCurrentProcessId(), true, 300)) << "two viewers of one buffer";

  // A writer opened the buffer of the first viewer and lets go 300 ms after
  // that viewer has stopped.
  HeldBuffer held = {OpenFileMappingW(FILE_MAP_READ, FALSE, L"DBWIN_BUFFER"), 300};
  ASSERT_NE(nullptr, held.mapping);
  first.Stop();
  HANDLE releaser = CreateThread(nullptr, 0, &ReleaseLater, &held, 0, nullptr);
  ASSERT_NE(nullptr, releaser);
  EXPECT_TRUE(second.Start(GetCurrentProcessId()));
  WaitForSingleObject(releaser, INFINITE);
  CloseHandle(releaser);

  // It receives what is written from then on.
  OutputDebugStringW(L"after the hand-over\n");
  EXPECT_TRUE(second.WaitFor(L"after the hand-over", 5000));
}

// --- the main thread --------------------------------------------------------------

namespace {

using testing_support::SnapshotFirstThread;

DWORD WINAPI MainThreadFromWorker(LPVOID) { return GetMainThreadId(); }

std::wstring SharedValue() {
  wchar_t value[64] = L"";
  GetEnvironmentVariableW(kMainThreadVariable, value, 64);
  return value;
}

void SetShared(DWORD pid, DWORD thread) {
  wchar_t value[64];
  wsprintfW(value, L"%lu:%lu", pid, thread);
  SetEnvironmentVariableW(kMainThreadVariable, value);
}

}  // namespace

TEST(MainThread, IsTheFirstThreadOfTheProcessFromAnyThread) {
  SetEnvironmentVariableW(kMainThreadVariable, nullptr);
  const DWORD expected = SnapshotFirstThread();
  ASSERT_NE(0u, expected);
  EXPECT_EQ(expected, GetMainThreadId());
  SetEnvironmentVariableW(kMainThreadVariable, nullptr);
  HANDLE t = CreateThread(nullptr, 0, &MainThreadFromWorker, nullptr, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  DWORD fromWorker = 0;
  GetExitCodeThread(t, &fromWorker);
  CloseHandle(t);
  EXPECT_EQ(expected, fromWorker);
}

TEST(MainThread, FoundOncePerProcessAndSharedThroughTheEnvironment) {
  SetEnvironmentVariableW(kMainThreadVariable, nullptr);
  const DWORD id = GetMainThreadId();
  wchar_t expected[64];
  wsprintfW(expected, L"%lu:%lu", GetCurrentProcessId(), id);
  EXPECT_EQ(std::wstring(expected), SharedValue());
  // Another copy in this process takes the answer found before.
  SetShared(GetCurrentProcessId(), 4242);
  EXPECT_EQ(4242u, GetMainThreadId());
  // A value inherited from the parent process names another process.
  SetShared(GetCurrentProcessId() + 4, 4242);
  EXPECT_EQ(SnapshotFirstThread(), GetMainThreadId());
  EXPECT_EQ(std::wstring(expected), SharedValue());
  for (const wchar_t* junk : {L"", L"12", L":5", L"x:5"}) {
    SetEnvironmentVariableW(kMainThreadVariable, junk);
    EXPECT_EQ(SnapshotFirstThread(), GetMainThreadId()) << junk;
  }
  SetEnvironmentVariableW(kMainThreadVariable, nullptr);
}

TEST(MainThread, DeterminedOnFirstUse) {
  SetEnvironmentVariableW(kMainThreadVariable, nullptr);
  g_MainThreadId = 0;
  EXPECT_EQ(SnapshotFirstThread(), MainThreadId());
  EXPECT_EQ(SnapshotFirstThread(), g_MainThreadId);
  g_MainThreadId = 77;
  EXPECT_EQ(77u, MainThreadId());
  g_MainThreadId = 0;
}
