// The loader handshake: result codes, texts and their buffer rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wiring/init_plugin.h"
#include "core/wrapper_heap.h"
#include "support/temp_folder.h"

using namespace kestrix;
using testing_support::TempFolder;

namespace {

// A loader record together with the buffers it points to. The pointers refer to this object's own
// arrays, so a copied Record would still write into the original. The arrays are larger than any
// size the tests announce, so a write past the announced size stays inside them and can be seen.
struct Record {
  LoaderInfo info;
  wchar_t text[5000];
  wchar_t line[600];

  // The defaults pass the size and build checks, and a test then spoils the one field it is about.
  // The sizes are what InitPlugin is told, not the real array sizes.
  explicit Record(HMODULE loader, int textSize = 1024, int lineSize = 520) {
    memset(&info, 0, sizeof(info));
    info.StructSize = 528;
    info.hLoader = loader;
    info.ErrorText = text;
    info.ErrorTextSize = textSize;
    info.Far3Build = 3000;
    info.ErrorLine = line;
    info.ErrorLineSize = lineSize;
    for (int i = 0; i < SERVICE_COUNT; ++i)
      info.Services[i] = reinterpret_cast<EntryPoint>((UINT_PTR)(0x1000 + i));
    // The fill has no terminator and starts with a character that no expected message starts with,
    // so looking at the first character is enough to tell whether a buffer was written.
    wmemset(text, L'#', 5000);
    wmemset(line, L'#', 600);
  }
  bool TextUntouched() const { return text[0] == L'#'; }
  bool LineUntouched() const { return line[0] == L'#'; }
};

std::wstring ModulePath(HMODULE m) {
  wchar_t path[MAX_PATH + 1];
  // A handle without a module gives length 0 and thus an empty string.
  DWORD n = GetModuleFileNameW(m, path, MAX_PATH + 1);
  return std::wstring(path, n);
}

}  // namespace

TEST(InitPlugin, NullRecordGivesOne) { EXPECT_EQ(1, InitPlugin(nullptr)); }

TEST(InitPlugin, WrongStructSizeWritesTextsOnlyIntoLargeEnoughBuffers) {
  HMODULE self = GetModuleHandleW(nullptr);
  const std::wstring line = L"<" + ModulePath(self) + L"> Incorrect struct size # (527!=528)";
  const std::wstring text =
      L"Kestrix\nInitPlugin failed. Invalid value of pInfo2->StructSize\nRequired: 528, received: 527";
  // The rows pin the limits. The text is written for sizes from 255 to 4096 and left alone at 254
  // and 4097. The line needs at least 255. Each buffer is judged by itself, so one can be written
  // while the other is not.
  struct Case { int textSize, lineSize; bool textWritten, lineWritten; } cases[] = {
    {1024, 100, true, false},
    {1024, 300, true, true},
    {4097, 300, false, true},
    {254, 255, false, true},
    {255, 254, true, false},
    {4096, 520, true, true},
  };
  for (const Case& c : cases) {
    Record r(self, c.textSize, c.lineSize);
    r.info.StructSize = 527;
    // The result is 2 even when neither message could be stored, so a caller cannot infer a
    // written text from it.
    EXPECT_EQ(2, InitPlugin(&r.info));
    EXPECT_EQ(c.textWritten, !r.TextUntouched()) << c.textSize;
    EXPECT_EQ(c.lineWritten, !r.LineUntouched()) << c.lineSize;
    if (c.textWritten) {
      EXPECT_EQ(text, r.text);
    }
    if (c.lineWritten) {
      EXPECT_EQ(line, r.line);
    }
    EXPECT_EQ(nullptr, r.info.Instance);
  }
}

TEST(InitPlugin, WrongBuildGivesThreeAndLeavesInstance) {
  HMODULE self = GetModuleHandleW(nullptr);
  Record r(self);
  r.info.Far3Build = 2999;
  // A marker that is never used as a pointer. It must survive, because a refused build may not
  // touch Instance.
  r.info.Instance = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(3, InitPlugin(&r.info));
  EXPECT_EQ(reinterpret_cast<void*>(0x1234), r.info.Instance);
  EXPECT_EQ(std::wstring(L"Kestrix\nInitPlugin failed. Invalid value of pInfo2->Far3Build\n"
                         L"Required: 3000, received: 2999"),
            r.text);
  EXPECT_EQ(L"<" + ModulePath(self) + L"> Incorrect build # (2999!=3000)", std::wstring(r.line));
  for (int i = 0; i < ENTRY_COUNT; ++i) EXPECT_EQ(nullptr, r.info.Entries[i]);
}

TEST(InitPlugin, UnnamedLoaderIsCalledKestrixInTheLine) {
  Record r(reinterpret_cast<HMODULE>(0x7FFF0000));  // no module there
  // A larger structure is refused as well: the size must be exactly 528. With no module behind the
  // handle, the line falls back to the name in brackets.
  r.info.StructSize = 600;
  EXPECT_EQ(2, InitPlugin(&r.info));
  EXPECT_EQ(std::wstring(L"<[Kestrix]> Incorrect struct size # (600!=528)"), r.line);
}

// A loader path that does not fit the one-line buffer: only its tail is
// used and the finished text still fits.
TEST(InitPlugin, LongLoaderPathIsCutToItsTail) {
  TempFolder root;
  const size_t kDirChars = 246;  // folders may not exceed MAX_PATH - 12
  std::wstring dir = root.path();
  std::vector<std::wstring> made;
  while (dir.size() < kDirChars) {
    // One character is kept back for the backslash. From 200 characters room is 45, so a name of
    // 40 gives 241. Then room is 4 and the path ends at 246. At 245 there is room for no name and
    // the loop stops.
    size_t room = kDirChars - dir.size() - 1;
    if (room < 1) break;
    dir += L"\\" + std::wstring(room > 40 ? 40 : room, L'd');
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr)) << dir.size();
    made.push_back(dir);
  }
  // The added name has 12 characters, so 246 become 258, which still fits MAX_PATH with its
  // terminator.
  std::wstring path = dir + L"\\loaderx.dll";
  ASSERT_TRUE(CopyFileW((testing_support::BinaryFolder() + L"\\stubmodule.dll").c_str(),
                        path.c_str(), FALSE));
  HMODULE loader = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(nullptr, loader);
  const std::wstring full = ModulePath(loader);
  const int lineSize = 255;
  // The test proves nothing unless the path alone is at least as long as the line buffer.
  ASSERT_GE(full.size(), (size_t)lineSize);

  Record r(loader, 1024, lineSize);
  r.info.StructSize = 1;
  EXPECT_EQ(2, InitPlugin(&r.info));
  // The tail takes 254 characters, and the bracket in front pushes the whole text over the limit
  // again. The final cut therefore leaves the bracket and the first 253 characters of the tail,
  // and the message itself falls off.
  const std::wstring tail = full.substr(full.size() - (lineSize - 1));
  const std::wstring expected =
      (L"<" + tail + L"> Incorrect struct size # (1!=528)").substr(0, lineSize - 1);
  EXPECT_EQ(expected, std::wstring(r.line));
  EXPECT_EQ(L'#', r.line[lineSize]);  // nothing written past the buffer

  // Windows does not delete the file of a loaded module, so it is unloaded first. The folders go
  // from the innermost outwards, since each must be empty.
  FreeLibrary(loader);
  DeleteFileW(path.c_str());
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
}

TEST(InitPlugin, LoaderWithoutPathFailsWithFourAndNoInstance) {
  Record r(reinterpret_cast<HMODULE>(0x7FFF0000));
  // Size and build are right here, so the call gets past both checks and fails on the loader's
  // path.
  EXPECT_EQ(4, InitPlugin(&r.info));
  EXPECT_EQ(nullptr, r.info.Instance);
  EXPECT_TRUE(r.LineUntouched());
  for (int i = 0; i < ENTRY_COUNT; ++i) EXPECT_EQ(nullptr, r.info.Entries[i]);
}

TEST(InitPlugin, FolderWithoutPluginReportsModuleNotFound) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyBinary(L"stubmodule.dll", L"loader.dll"));
  HMODULE loader = LoadLibraryExW(folder.file(L"loader.dll").c_str(), nullptr,
                                  LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(nullptr, loader);
  // The expected messages use the path as Windows reports it for the loaded module, which can be
  // spelled differently from the one passed in.
  const std::wstring loaderPath = ModulePath(loader);
  {
    Record r(loader);
    EXPECT_EQ(4, InitPlugin(&r.info));
    EXPECT_EQ(nullptr, r.info.Instance);
    std::wstring dir = loaderPath.substr(0, loaderPath.find_last_of(L'\\') + 1);
    EXPECT_EQ(L"Kestrix\nPlugin module not found: \n" + dir + L"*.dl_", std::wstring(r.text));
    EXPECT_EQ(L"[" + loaderPath + L"] Plugin not found", std::wstring(r.line));
  }
  {
    // A small text buffer receives the message cut to its size.
    Record r(loader, 20, 10);
    EXPECT_EQ(4, InitPlugin(&r.info));
    // Eight characters up to the line break and eleven after it make 19, plus the terminator.
    // Unlike the size and build errors, this one cuts its text to a small buffer instead of
    // leaving it out.
    EXPECT_EQ(std::wstring(L"Kestrix\nPlugin modu"), r.text);
    EXPECT_EQ(std::wstring(L"[") + loaderPath.substr(0, 8), r.line);
  }
  FreeLibrary(loader);
}
