// Export names read from a PE file without loading it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "core/pe_exports.h"
#include "file_bytes.h"
#include "support/temp_folder.h"

using namespace kestrix;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;

namespace {

// The order matters: found[i] answers for kNames[i] in each test below.
const char* const kNames[] = {"SetStartupInfoW", "GetGlobalInfoW", "OpenPluginW"};

}  // namespace

TEST(PeExports, NamesOfRealModules) {
  struct Case {
    const wchar_t* module;
    bool found[3];
  } cases[] = {
      {L"far2basic.dll", {true, false, true}},
      {L"far3probe.dll", {true, true, false}},
      {L"stubmodule.dll", {false, false, false}},
  };
  for (const Case& c : cases) {
    std::wstring path = testing_support::BinaryFolder() + L"\\" + c.module;
    // Preset to true, so each expected false has to be written by the call.
    bool found[3] = {true, true, true};
    // The return value tells whether the file could be read as an image, not whether a name was
    // found: stubmodule.dll succeeds with three false entries.
    ASSERT_TRUE(FileExportsNames(path.c_str(), kNames, 3, found)) << c.module;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.found[i], found[i]) << c.module << " " << kNames[i];
  }
}

TEST(PeExports, ReadingDoesNotLoadTheModule) {
  std::wstring path = testing_support::BinaryFolder() + L"\\far2files.dll";
  // If the module were already loaded, the last check could not show that reading leaves it
  // unloaded, so the test stops here.
  ASSERT_EQ(nullptr, GetModuleHandleW(path.c_str()));
  bool found[3];
  ASSERT_TRUE(FileExportsNames(path.c_str(), kNames, 3, found));
  EXPECT_TRUE(found[0]);
  EXPECT_EQ(nullptr, GetModuleHandleW(path.c_str()));
}

TEST(PeExports, FilesThatAreNotUsableImagesGiveNoNames) {
  TempFolder folder;
  std::string real = ReadFileBytes(testing_support::BinaryFolder() + L"\\far2basic.dll");
  ASSERT_GT(real.size(), 4096u);
  std::string badPe = real;
  // The DWORD at 0x3C holds the offset of the NT headers; its low two bytes are combined, so F8 00
  // gives 0xF8. The casts stop bytes above 0x7F from being sign-extended. The write replaces the P
  // of the PE signature.
  badPe[static_cast<unsigned char>(real[0x3C]) + (static_cast<unsigned char>(real[0x3D]) << 8)] = 'X';
  std::string hugeLfanew = real;
  // Three bytes of 0x7F make the offset at least 0x7F7F7F, about 8 million, which is past the end
  // of the file yet still positive as a signed number.
  hugeLfanew[0x3C] = hugeLfanew[0x3D] = hugeLfanew[0x3E] = '\x7F';
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", std::string(5000, 'x')},
      {"only the DOS header", real.substr(0, 64)},
      {"headers without sections", real.substr(0, 1024)},
      {"no PE signature", badPe},
      {"NT headers beyond the file", hugeLfanew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring path = folder.file(L"candidate.dll");
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    // Failure has to clear the results as well, so a caller that looks only at the array does not
    // see stale hits.
    bool found[3] = {true, true, true};
    EXPECT_FALSE(FileExportsNames(path.c_str(), kNames, 3, found));
    for (bool f : found) EXPECT_FALSE(f);
  }
  bool found[3] = {true, true, true};
  EXPECT_FALSE(FileExportsNames(folder.file(L"missing.dll").c_str(), kNames, 3, found));
  EXPECT_FALSE(found[0]);
}

// The export directory's size is only a hint of where the export data ends:
// whatever it says, from too short (names and tables beyond it, a name cut
// at its end) to its true value, the names are the ones the file exports.
TEST(PeExports, NamesDoNotDependOnTheExportDirectorySize) {
  TempFolder folder;
  const std::string real = ReadFileBytes(testing_support::BinaryFolder() + L"\\far2basic.dll");
  ASSERT_GT(real.size(), 4096u);
  const size_t nt = static_cast<unsigned char>(real[0x3C]) |
                    static_cast<unsigned char>(real[0x3D]) << 8;
  // Signature, file header, then the optional header's data directories.
  const size_t sizeField = nt + 4 + sizeof(IMAGE_FILE_HEADER) +
                           offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory) + 4;
  ASSERT_LT(sizeField + 4, real.size());
  DWORD trueSize = 0;
  memcpy(&trueSize, &real[sizeField], 4);
  // Ensures that the loop passes through sizes that end inside the directory structure as well as
  // sizes that end after it.
  ASSERT_GT(trueSize, sizeof(IMAGE_EXPORT_DIRECTORY));
  const std::wstring path = folder.file(L"candidate.dll");
  // The upper bound is included, so the last round uses the unmodified file. The candidate is
  // rewritten in each round, which also requires the reader to have let go of it.
  for (DWORD size = 0; size <= trueSize; ++size) {
    SCOPED_TRACE(size);
    std::string bytes = real;
    memcpy(&bytes[sizeField], &size, 4);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    // Each entry starts as the opposite of its expected answer, so a value left unwritten fails
    // the test.
    bool found[3] = {false, true, false};
    ASSERT_TRUE(FileExportsNames(path.c_str(), kNames, 3, found));
    EXPECT_TRUE(found[0]);
    EXPECT_FALSE(found[1]);
    EXPECT_TRUE(found[2]);
  }
}
