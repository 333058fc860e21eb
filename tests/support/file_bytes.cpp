/*
 * Moves whole files to and from strings through Win32 handles, with no text conversion in either
 * direction.
 */
#include "file_bytes.h"

#include <windows.h>

namespace testing_support {

std::string ReadFileBytes(const std::wstring& path) {
  std::string bytes;
  // Sharing for writing lets a file be read while another handle still has it open for writing.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got) bytes.append(buffer, got);
  CloseHandle(h);
  return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
  // A write can succeed yet be short, so the count is compared too.
  return ok && put == bytes.size();
}

}  // namespace testing_support
