// The end-to-end tests run the kestrix tool and the simulated host as child
// processes. A child that hangs, or that leaves a process of its own holding
// its output pipe, must end the wait at the deadline with a failure that says
// so, never block the test until something outside kills it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "support/loader_fixture.h"

namespace e2e {
namespace {

std::wstring Self() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

std::wstring ChildLine(const char* test) {
  std::wstring name(test, test + strlen(test));
  return L"\"" + Self() + L"\" --gtest_also_run_disabled_tests --gtest_filter=RunProcessChild.DISABLED_" + name;
}

// Starts this program again as a sleeper that inherits the output pipe,
// prints its process id and returns.
DWORD StartSleeper() {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  std::wstring line = ChildLine("Sleeps");
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) return 0;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  printf("sleeper %lu\n", static_cast<unsigned long>(process.dwProcessId));
  fflush(stdout);
  return process.dwProcessId;
}

// The children, run only through RunProcess below.
TEST(RunProcessChild, DISABLED_Sleeps) { Sleep(60000); }
TEST(RunProcessChild, DISABLED_StartsASleeperAndEnds) { ASSERT_NE(0u, StartSleeper()); }

// The sleeper's process id from the output, and whether it is gone.
bool SleeperGone(const std::wstring& output) {
  size_t at = output.find(L"sleeper ");
  if (at == std::wstring::npos) return false;
  DWORD id = static_cast<DWORD>(wcstoul(output.c_str() + at + 8, nullptr, 10));
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!h) return true;
  bool gone = WaitForSingleObject(h, 5000) == WAIT_OBJECT_0;
  CloseHandle(h);
  return gone;
}

TEST(RunProcess, AChildPastItsDeadlineIsEnded) {
  const DWORD start = GetTickCount();
  std::wstring output;
  EXPECT_EQ(-1, RunProcess(ChildLine("Sleeps"), &output, 2000));
  EXPECT_LT(GetTickCount() - start, 30000u) << "the wait did not end at the deadline";
  EXPECT_TRUE(Contains(output, L"did not end within 2 s and was ended")) << output;
}

// The sleeper holds the pipe after the child has ended: it is ended a few
// seconds later, with the child's own output and exit code kept.
TEST(RunProcess, AChildThatEndsIsNotWaitedForPastWhatItLeftRunning) {
  const DWORD start = GetTickCount();
  std::wstring output;
  EXPECT_EQ(0, RunProcess(ChildLine("StartsASleeperAndEnds"), &output));
  EXPECT_LT(GetTickCount() - start, 40000u) << "the wait lasted as long as the left-over process";
  EXPECT_TRUE(Contains(output, L"[  PASSED  ] 1 test")) << output;
  EXPECT_TRUE(SleeperGone(output)) << output;
}

}  // namespace
}  // namespace e2e
