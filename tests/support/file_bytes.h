// A file's bytes read and written whole, as the tests prepare and inspect
// the files the code under test reads and writes.
#pragma once

#include <string>

namespace testing_support {

// The whole file; empty when it cannot be opened. Other openers may be
// reading or writing it meanwhile.
std::string ReadFileBytes(const std::wstring& path);
// Creates or replaces the file with `bytes`; whether all of them were written.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

}  // namespace testing_support
