/*
 * Gives tests a uniquely named folder for their files, finds the folder of the running executable,
 * and converts text files to and from wide strings.
 */
#include "support/temp_folder.h"

#include <windows.h>

#include <string>

#include "file_bytes.h"

namespace testing_support {

std::wstring BinaryFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path, n);
  // Cuts at the last backslash: C:\t\a.exe gives C:\t.
  return s.substr(0, s.find_last_of(L'\\'));
}

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  static unsigned counter = 0;
  for (;;) {
    wchar_t name[64];
    wsprintfW(name, L"kxt%lu_%u_%lu", GetCurrentProcessId(), ++counter, GetTickCount());
    path_ = std::wstring(base) + name;
    // Creation fails if the name exists, so the folder is new; each try uses another counter
    // value.
    if (CreateDirectoryW(path_.c_str(), nullptr)) break;
  }
}

TempFolder::~TempFolder() {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((path_ + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name != L"." && name != L"..") DeleteFileW(file(name).c_str());
    } while (FindNextFileW(h, &fd));
    // The search handle must be closed before the folder can be removed.
    FindClose(h);
  }
  RemoveDirectoryW(path_.c_str());
}

bool TempFolder::CopyBinary(const std::wstring& builtName, const std::wstring& asName) const {
  return CopyFileW((BinaryFolder() + L"\\" + builtName).c_str(), file(asName).c_str(), FALSE) != 0;
}

std::wstring ReadTextFile(const std::wstring& path) {
  const std::string bytes = ReadFileBytes(path);
  const size_t got = bytes.size();
  // FF FE marks UTF-16: the bytes FF FE 41 00 give (4 - 2) / 2 = 1 character, "A".
  if (got >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE)
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (got - 2) / 2);
  std::wstring text;
  // Without the unsigned cast, byte E9 would be sign-extended to FFE9.
  for (char c : bytes) text += (wchar_t)(unsigned char)c;
  return text;
}

bool WriteTextFile(const std::wstring& path, const std::wstring& text) {
  // Keeps only the low byte of each character, so text above U+00FF does not survive.
  return WriteFileBytes(path, std::string(text.begin(), text.end()));
}

}  // namespace testing_support
