// The test folders under %TEMP%\kestrix-host: many test programs make and
// remove them at once, and each Create first removes what ended processes
// left behind. A folder that is being made or is still owned is never taken
// for a leftover, and its owner's Remove reports it gone once it is.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "plugin_folder.h"

namespace {

bool FolderExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A folder beside the test folders, as a process leaves it that ended (or
// has not yet made its lock file): no lock file, unchanged for
// `ageSeconds`.
std::wstring MakeUnlockedFolder(const std::wstring& root, const std::wstring& name, int ageSeconds) {
  std::wstring path = root + L"\\" + name;
  CreateDirectoryW(path.c_str(), nullptr);
  HANDLE file = CreateFileW((path + L"\\left.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  HANDLE dir = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir != INVALID_HANDLE_VALUE) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= static_cast<unsigned long long>(ageSeconds) * 10000000ull;
    FILETIME made = {t.LowPart, t.HighPart};
    SetFileTime(dir, nullptr, nullptr, &made);
    CloseHandle(dir);
  }
  return path;
}

std::wstring RootOf(const simhost::PluginFolder& folder) {
  return folder.Path().substr(0, folder.Path().find_last_of(L'\\'));
}

TEST(PluginFolder, ALiveOrNewFolderSurvivesAnotherCreateAndALeftoverGoes) {
  simhost::PluginFolder owned;
  ASSERT_TRUE(owned.Create(L"owned"));
  ASSERT_TRUE(owned.WriteBytes(L"data.txt", "kept while owned"));
  const std::wstring root = RootOf(owned);
  const std::wstring young = MakeUnlockedFolder(root, L"young-" + std::to_wstring(GetCurrentProcessId()), 2);
  const std::wstring old = MakeUnlockedFolder(root, L"old-" + std::to_wstring(GetCurrentProcessId()), 600);
  ASSERT_TRUE(FolderExists(young));
  ASSERT_TRUE(FolderExists(old));

  simhost::PluginFolder other;  // what another test program does at its start
  ASSERT_TRUE(other.Create(L"other"));
  EXPECT_TRUE(owned.Exists(L"data.txt")) << "a folder whose owner lives was emptied";
  EXPECT_TRUE(FolderExists(young)) << "a folder just made, before its lock file, was taken for a leftover";
  EXPECT_FALSE(FolderExists(old)) << "a leftover without a lock file stayed";

  const std::wstring path = owned.Path();
  EXPECT_TRUE(owned.Remove());
  EXPECT_FALSE(FolderExists(path));
  EXPECT_TRUE(other.Remove());
  DeleteFileW((young + L"\\left.txt").c_str());
  RemoveDirectoryW(young.c_str());
}

}  // namespace
