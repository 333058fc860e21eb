// A fresh folder under the temporary directory, removed with its files.
#pragma once

#include <string>

namespace testing_support {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::wstring& path() const { return path_; }
  std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }
  // Copies a binary from the folder of the running test executable.
  bool CopyBinary(const std::wstring& builtName, const std::wstring& asName) const;

 private:
  std::wstring path_;
};

std::wstring BinaryFolder();
std::wstring ReadTextFile(const std::wstring& path);
bool WriteTextFile(const std::wstring& path, const std::wstring& text);

}  // namespace testing_support
