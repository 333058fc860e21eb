// File operations and navigation of a plugin panel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "panels/file_operations.h"
#include "support/temp_folder.h"
#include "support/wrapped_instance.h"

using namespace kestrix;

namespace {

// Runs the panel's file operations against fake Far 2 exports and checks what reaches them. A test
// fills a Far 3 record and calls the translator; the fake behind it logs its Far 2 arguments in
// g_calls and answers g_result, and the test then compares the log with the record. The fixture
// installs the fakes and clears the shared globals before each test. Many tests end on live + 1
// heap blocks, the instance alone, which shows that the temporary item arrays were released.
struct Call {
  std::string what;
  HANDLE handle = nullptr;
  // Copied while the call runs, because the translated array is gone when the test looks. The name
  // pointers inside are copied as pointers, so the strings must outlive that array.
  std::vector<far2::PluginPanelItem> items;
  // Kept apart from an empty items list, so a null array can be told from an array with a count of
  // 0.
  bool nullItems = false;
  int count = -1;
  // Stays -1 for exports that take no such argument, as do the mode fields that a fake does not
  // set.
  int move = -1;
  int opMode = -1;
  std::wstring path;
  // The process's folder during the call, which is how the old PutFilesW form learns its source.
  std::wstring currentDir;
  unsigned mode = 0;
};
std::vector<Call> g_calls;
int g_result;
const wchar_t* g_newPath;  // written into the destination by GetFilesW / MakeDirectoryW

// The reference points into g_calls and is good until the next call is recorded, since the vector
// may then move. The fakes fill in their remaining fields at once.
Call& Record(const char* what, HANDLE h, const far2::PluginPanelItem* items, int count) {
  Call c;
  c.what = what;
  c.handle = h;
  c.nullItems = items == nullptr;
  if (items && count > 0) c.items.assign(items, items + count);
  c.count = count;
  wchar_t dir[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, dir);
  c.currentDir = dir;
  g_calls.push_back(c);
  return g_calls.back();
}

void WINAPI FakeClose(HANDLE h) { Record("ClosePluginW", h, nullptr, 0); }
int WINAPI FakeCompare(HANDLE h, const far2::PluginPanelItem* a, const far2::PluginPanelItem* b,
                       unsigned mode) {
  // The export gets two separate pointers; joined into one array, they land in items[0] and
  // items[1] of the log.
  far2::PluginPanelItem two[2] = {*a, *b};
  Record("CompareW", h, two, 2).mode = mode;
  return g_result;
}
int WINAPI FakeDelete(HANDLE h, far2::PluginPanelItem* items, int count, int opMode) {
  Record("DeleteFilesW", h, items, count).opMode = opMode;
  return g_result;
}
int WINAPI FakeGet(HANDLE h, far2::PluginPanelItem* items, int count, int move,
                   const wchar_t** dest, int opMode) {
  Call& c = Record("GetFilesW", h, items, count);
  c.move = move;
  c.opMode = opMode;
  // The incoming path is logged before the fake replaces it, so a test can check both directions
  // of this in-out argument.
  c.path = *dest ? *dest : L"(null)";
  if (g_newPath) *dest = g_newPath;
  return g_result;
}
int WINAPI FakePut(HANDLE h, far2::PluginPanelItem* items, int count, int move, const wchar_t* src,
                   int opMode) {
  Call& c = Record("PutFilesW", h, items, count);
  c.move = move;
  c.opMode = opMode;
  c.path = src ? src : L"(null)";
  return g_result;
}
// The older form has no source argument; everything after the count shifts by one compared with
// FakePut.
int WINAPI FakePutOld(HANDLE h, far2::PluginPanelItem* items, int count, int move, int opMode) {
  Call& c = Record("PutFilesW(old)", h, items, count);
  c.move = move;
  c.opMode = opMode;
  return g_result;
}
int WINAPI FakeMkDir(HANDLE h, const wchar_t** name, int opMode) {
  Call& c = Record("MakeDirectoryW", h, nullptr, 0);
  c.path = *name ? *name : L"(null)";
  c.opMode = opMode;
  if (g_newPath) *name = g_newPath;
  return g_result;
}
int WINAPI FakeHostFile(HANDLE h, far2::PluginPanelItem* items, int count, int opMode) {
  Record("ProcessHostFileW", h, items, count).opMode = opMode;
  return g_result;
}
int WINAPI FakeSetDir(HANDLE h, const wchar_t* dir, int opMode) {
  Call& c = Record("SetDirectoryW", h, nullptr, 0);
  c.path = dir ? dir : L"(null)";
  c.opMode = opMode;
  return g_result;
}

const HANDLE kPanel = reinterpret_cast<HANDLE>(0x4242);

class FileOperationsTest : public testing_support::WrappedInstanceTest {
 protected:
  void SetUp() override {
    WrappedInstanceTest::SetUp();
    // The globals outlive a test, so leftovers from the previous one are dropped here.
    g_calls.clear();
    g_result = 1;
    g_newPath = nullptr;
    Far2Exports& e = wpi->m_Far2Exports;
    e.ClosePluginW = Export(&FakeClose);
    e.CompareW = Export(&FakeCompare);
    e.DeleteFilesW = Export(&FakeDelete);
    e.GetFilesW = Export(&FakeGet);
    e.PutFilesW = Export(&FakePut);
    e.MakeDirectoryW = Export(&FakeMkDir);
    e.ProcessHostFileW = Export(&FakeHostFile);
    e.SetDirectoryW = Export(&FakeSetDir);
    memset(items, 0, sizeof(items));
    items[0].FileName = const_cast<wchar_t*>(L"one");
    items[0].UserData.Data = reinterpret_cast<void*>(0x5);
    // One flag within the low 32 bits and one above them; the Far 2 item is expected to carry just
    // 0x40000000.
    items[0].Flags = 0x40000000ULL | 0x800000000ULL;
    items[1].FileName = const_cast<wchar_t*>(L"two");
    items[1].FileSize = 77;
  }
  far3::PluginPanelItem items[2];
};

TEST_F(FileOperationsTest, ItemListExportsGetTemporaryFar2Items) {
  // 0x81 has to arrive as 0x1. The 0x80 would fit into Far 2's int, so cutting the value to 32
  // bits is not enough and the mode needs a real mask.
  far3::DeleteFilesInfo del = {sizeof(del), kPanel, items, 2, 0x1 | 0x80};
  // Neither 0 nor 1, so the translators must return the library's own answer and not a plain
  // success value.
  g_result = 5;
  EXPECT_EQ(5, DeleteFilesW(wpi, &del));
  far3::GetFilesInfo get = {sizeof(get), kPanel, items, 1, TRUE, L"C:\\out", 0x20};
  EXPECT_EQ(5, GetFilesW(wpi, &get));
  far3::PutFilesInfo put = {sizeof(put), kPanel, items, 2, FALSE, L"C:\\in", 0x100000000ULL | 0x2};
  EXPECT_EQ(5, PutFilesW(wpi, &put));
  ASSERT_EQ(3u, g_calls.size());
  EXPECT_EQ("DeleteFilesW", g_calls[0].what);
  EXPECT_EQ(kPanel, g_calls[0].handle);
  EXPECT_EQ(2, g_calls[0].count);
  EXPECT_EQ(0x1, g_calls[0].opMode);
  EXPECT_STREQ(L"one", g_calls[0].items[0].FindData.lpwszFileName);
  EXPECT_EQ(0x40000000u, g_calls[0].items[0].Flags);
  EXPECT_EQ(5u, g_calls[0].items[0].UserData) << "the library's own value comes back";
  EXPECT_EQ(77u, g_calls[0].items[1].FindData.nFileSize);
  EXPECT_EQ("GetFilesW", g_calls[1].what);
  EXPECT_EQ(1, g_calls[1].count);
  EXPECT_EQ(TRUE, g_calls[1].move);
  EXPECT_EQ(L"C:\\out", g_calls[1].path);
  EXPECT_EQ(0x20, g_calls[1].opMode);
  EXPECT_EQ("PutFilesW", g_calls[2].what);
  EXPECT_EQ(L"C:\\in", g_calls[2].path);
  EXPECT_EQ(0x2, g_calls[2].opMode);
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
}

TEST_F(FileOperationsTest, NoItemsOrNoExportMeansNoCall) {
  // Three kinds of nothing: items with a count of 0, a count without items, and neither.
  far3::DeleteFilesInfo del = {sizeof(del), kPanel, items, 0, 0};
  far3::GetFilesInfo get = {sizeof(get), kPanel, nullptr, 2, FALSE, L"x", 0};
  far3::PutFilesInfo put = {sizeof(put), kPanel, nullptr, 0, FALSE, L"x", 0};
  EXPECT_EQ(0, DeleteFilesW(wpi, &del));
  EXPECT_EQ(0, GetFilesW(wpi, &get));
  EXPECT_EQ(0, PutFilesW(wpi, &put));
  EXPECT_EQ(0, DeleteFilesW(wpi, nullptr));
  EXPECT_EQ(0, GetFilesW(wpi, nullptr));
  EXPECT_EQ(0, PutFilesW(wpi, nullptr));
  EXPECT_EQ(0, MakeDirectoryW(wpi, nullptr));
  EXPECT_EQ(0, SetDirectoryW(wpi, nullptr));
  EXPECT_EQ(0, ProcessHostFileW(wpi, nullptr));
  ClosePanelW(wpi, nullptr);
  EXPECT_TRUE(g_calls.empty());

  memset(&wpi->m_Far2Exports, 0, sizeof(wpi->m_Far2Exports));
  // The two records become valid here, so from now on the missing export is the one reason for an
  // answer of 0.
  del.ItemsNumber = 1;
  get.PanelItem = items;
  far3::MakeDirectoryInfo mk = {sizeof(mk), kPanel, L"new", 0};
  far3::SetDirectoryInfo cd = {sizeof(cd), kPanel, L"sub", 0, 0};
  far3::ProcessHostFileInfo hf = {sizeof(hf), kPanel, items, 1, 0};
  far3::ClosePanelInfo cl = {sizeof(cl), kPanel};
  far3::CompareInfo cmp = {sizeof(cmp), kPanel, &items[0], &items[1], far3::SM_NAME};
  EXPECT_EQ(0, DeleteFilesW(wpi, &del));
  EXPECT_EQ(0, GetFilesW(wpi, &get));
  EXPECT_EQ(0, MakeDirectoryW(wpi, &mk));
  EXPECT_EQ(0, SetDirectoryW(wpi, &cd));
  EXPECT_EQ(0, ProcessHostFileW(wpi, &hf));
  // Comparison answers -2 and not 0, because 0 is itself a result and would call the items equal.
  EXPECT_EQ(-2, CompareW(wpi, &cmp));
  ClosePanelW(wpi, &cl);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
}

TEST_F(FileOperationsTest, DestinationsTheLibraryReplacesReachTheHost) {
  // Static because the records end up holding this very pointer: the checks below compare
  // addresses, so the translators must hand over the library's string and not a copy.
  static const wchar_t kElsewhere[] = L"D:\\elsewhere";
  g_newPath = kElsewhere;
  far3::GetFilesInfo get = {sizeof(get), kPanel, items, 1, FALSE, L"C:\\out", 0};
  GetFilesW(wpi, &get);
  EXPECT_EQ(kElsewhere, get.DestPath);
  far3::MakeDirectoryInfo mk = {sizeof(mk), kPanel, L"new", 0x1};
  EXPECT_EQ(1, MakeDirectoryW(wpi, &mk));
  EXPECT_EQ(kElsewhere, mk.Name);
  EXPECT_EQ(L"new", g_calls[1].path);
  EXPECT_EQ(1, g_calls[1].opMode);
}

TEST_F(FileOperationsTest, CompareConvertsBothItemsAndTheMode) {
  far3::CompareInfo cmp = {sizeof(cmp), kPanel, &items[0], &items[1], far3::SM_FULLNAME};
  g_result = -1;
  EXPECT_EQ(-1, CompareW(wpi, &cmp));
  // An unmatched mode still reaches the library, as 0; it does not stop the call.
  cmp.Mode = far3::SM_CHTIME;  // no Far 2 counterpart
  g_result = 1;
  EXPECT_EQ(1, CompareW(wpi, &cmp));
  ASSERT_EQ(2u, g_calls.size());
  EXPECT_EQ(14u, g_calls[0].mode);
  EXPECT_EQ(0u, g_calls[1].mode);
  EXPECT_STREQ(L"one", g_calls[0].items[0].FindData.lpwszFileName);
  EXPECT_STREQ(L"two", g_calls[0].items[1].FindData.lpwszFileName);
  EXPECT_EQ(5u, g_calls[0].items[0].UserData);
  EXPECT_EQ(0u, g_calls[0].items[1].UserData);
  // Without a second item the library is not called, so the log stays at two entries.
  cmp.Item2 = nullptr;
  EXPECT_EQ(-2, CompareW(wpi, &cmp)) << "nothing to compare: the host sorts";
  EXPECT_EQ(2u, g_calls.size());
}

TEST_F(FileOperationsTest, HostFileIsProcessedEvenWithoutItems) {
  // Unlike delete, get and put, this call goes through with no items; the library then sees a null
  // array and a count of 0. The mode 0x100 is masked to 0.
  far3::ProcessHostFileInfo hf = {sizeof(hf), kPanel, items, 0, 0x100};
  EXPECT_EQ(1, ProcessHostFileW(wpi, &hf));
  hf.PanelItem = nullptr;
  hf.ItemsNumber = 3;  // a count without items is not handed on
  EXPECT_EQ(1, ProcessHostFileW(wpi, &hf));
  hf.PanelItem = items;
  hf.ItemsNumber = 2;
  EXPECT_EQ(1, ProcessHostFileW(wpi, &hf));
  ASSERT_EQ(3u, g_calls.size());
  EXPECT_TRUE(g_calls[0].nullItems);
  EXPECT_EQ(0, g_calls[0].count);
  EXPECT_EQ(0, g_calls[0].opMode);
  EXPECT_TRUE(g_calls[1].nullItems);
  EXPECT_EQ(0, g_calls[1].count);
  EXPECT_FALSE(g_calls[2].nullItems);
  EXPECT_EQ(2, g_calls[2].count);
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
}

TEST_F(FileOperationsTest, ChangeFolderAndClose) {
  // The mode 0x210 arrives as 0x10. The 0x1234 has no place in the Far 2 call, which takes a
  // handle, a folder and a mode.
  far3::SetDirectoryInfo cd = {sizeof(cd), kPanel, L"..", 0x1234, 0x10 | 0x200};
  // A missing export would answer 0 as well, so it is the log that proves the call was made.
  g_result = 0;
  EXPECT_EQ(0, SetDirectoryW(wpi, &cd));
  far3::ClosePanelInfo cl = {sizeof(cl), kPanel};
  ClosePanelW(wpi, &cl);
  ASSERT_EQ(2u, g_calls.size());
  EXPECT_EQ(L"..", g_calls[0].path);
  EXPECT_EQ(0x10, g_calls[0].opMode);
  EXPECT_EQ("ClosePluginW", g_calls[1].what);
  EXPECT_EQ(kPanel, g_calls[1].handle);
}

TEST_F(FileOperationsTest, OldPutFormRunsInTheSourceFolderAndRestoresTheCurrentOne) {
  testing_support::TempFolder source;
  // Selects the call without a source argument. It has to change together with the fake installed
  // below, or the arguments would be passed in the wrong places.
  wpi->mn_OldPutFilesParams = 1;
  wpi->m_Far2Exports.PutFilesW = Export(&FakePutOld);
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  far3::PutFilesInfo put = {sizeof(put), kPanel, items, 2, TRUE, source.path().c_str(), 0x1};
  g_result = 3;
  EXPECT_EQ(3, PutFilesW(wpi, &put));
  put.SrcPath = nullptr;
  EXPECT_EQ(3, PutFilesW(wpi, &put));
  wchar_t after[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, after);
  // The change of folder affects the whole process, so the translator has to undo it before it
  // returns.
  EXPECT_STREQ(before, after);
  ASSERT_EQ(2u, g_calls.size());
  EXPECT_EQ("PutFilesW(old)", g_calls[0].what);
  // Ignores case, since the system may spell the same folder differently.
  EXPECT_EQ(0, _wcsicmp(source.path().c_str(), g_calls[0].currentDir.c_str()))
      << std::string(g_calls[0].currentDir.begin(), g_calls[0].currentDir.end());
  EXPECT_EQ(TRUE, g_calls[0].move);
  EXPECT_EQ(1, g_calls[0].opMode);
  EXPECT_EQ(std::wstring(before), g_calls[1].currentDir) << "no source path: folder untouched";
}

}  // namespace
