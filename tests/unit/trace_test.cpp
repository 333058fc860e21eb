// Trace lines on the debugger output: format, nesting, threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/trace.h"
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

TEST(MainThread, IsAThreadOfThisProcess) {
  DWORD id = GetMainThreadId();
  EXPECT_NE(0u, id);
  HANDLE h = OpenThread(THREAD_QUERY_INFORMATION, FALSE, id);
  ASSERT_NE(nullptr, h);
  CloseHandle(h);
}
