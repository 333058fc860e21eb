// The fsf2 members that differ from their Far 3 counterparts, against the
// simulated host's standard functions: arguments and flags as the host gets
// them, results as the module gets them, the comparator and search
// trampolines (nested and on two threads), and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "core/module_state.h"
#include "core/owned_blocks.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "host_services.h"
#include "services/standard_functions.h"
#include "sim_host.h"
#include "support/host_calls.h"
#include "support/temp_folder.h"
#include "support/wrapped_instance.h"

using namespace kestrix;
using simhost::HostCall;

namespace {

// Calls the Far 2 style functions on a hosted instance and reads back what the simulated host was
// asked. The host records each service call with its arguments, and a test can install a handler
// to decide the answer or to call back into the module. Each test starts the module, then creates
// the instance, then notes the live block count; the end runs in the opposite order. Comparators
// without a user parameter report through globals, so tests reset the counters they read before
// sorting.
class StandardFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    wpi = testing_support::NewHostedInstance(L"fsftest.dll");
    ASSERT_NE(nullptr, wpi);
    liveBlocks = WrapperHeapLiveBlocks();
  }
  void TearDown() override {
    WrapperDelete(wpi);
    ModuleShutdown();
  }
  HostCall Only(const char* service) { return testing_support::OnlyCall(host, service); }

  simhost::SimHost host;
  WrappedPlugin* wpi = nullptr;
  long liveBlocks = 0;
};

// --- comparators as a Far 2 module writes them (cdecl) ---------------------
int g_compares;
// Compares without subtracting, because x - y can overflow for values far apart and give the wrong
// sign.
int __cdecl CompareInts(const void* a, const void* b) {
  ++g_compares;
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

std::vector<void*> g_userParams;
// Records the user pointer of every comparison. Negating is harmless here, as CompareInts returns
// only -1, 0 or 1.
int __cdecl CompareIntsDescending(const void* a, const void* b, void* user) {
  g_userParams.push_back(user);
  return -CompareInts(a, b);
}

// For calls that must not compare anything; being called is itself the failure.
int __cdecl NeverCalled(const void*, const void*) {
  ADD_FAILURE() << "comparator called";
  return 0;
}

// Answers whatever, without regard to the elements.
unsigned g_noise = 12345;
// The sequence starts from a fixed value, so the answers contradict each other but are the same in
// each run.
int __cdecl GarbageCompare(const void*, const void*) {
  g_noise = g_noise * 1103515245u + 12345u;
  return static_cast<int>(g_noise);
}

// Sorts a second array from inside its own comparisons.
WrappedPlugin* g_nestedWpi;
int g_nestedSorts;
// Runs a complete second sort within each outer comparison, through the same instance. If the
// inner sort replaced the outer one's context for good, later outer comparisons would go astray.
int __cdecl CompareAndSortInside(const void* a, const void* b) {
  int inner[4] = {4, 3, 2, 1};
  FarQSort(g_nestedWpi, inner, 4, sizeof(int), &CompareInts);
  if (inner[0] == 1 && inner[1] == 2 && inner[2] == 3 && inner[3] == 4) ++g_nestedSorts;
  return CompareInts(a, b);
}

}  // namespace

TEST_F(StandardFunctions, QSortSortsThroughTheModulesComparator) {
  int values[] = {5, 1, 4, 2, 3};
  g_compares = 0;
  FarQSort(wpi, values, 5, sizeof(int), &CompareInts);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), std::vector<int>(values, values + 5));
  EXPECT_GT(g_compares, 0);
  // The recorded call shows the module's own array being passed on, not a copy, with 5 elements of
  // 4 bytes.
  HostCall call = Only("qsort");
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(values), static_cast<UINT_PTR>(call.Int("base")));
  EXPECT_EQ(5, call.Int("nelem"));
  EXPECT_EQ(4, call.Int("width"));
  // The host gets the trampoline and a context, never the module's function.
  EXPECT_NE(reinterpret_cast<UINT_PTR>(&CompareInts), static_cast<UINT_PTR>(call.Int("fcmp")));
  EXPECT_NE(0, call.Int("userparam"));
  // A call leaves two trace lines with its name, so halving the number of lines counts calls.
  EXPECT_EQ(1u, host.TraceLinesContaining(L"fsf2.FarStdQSort").size() / 2);
}

// An empty array is still a valid request and goes to the host, unlike the missing array or
// comparator tested further down.
TEST_F(StandardFunctions, QSortOfNothingCallsTheHostButNotTheComparator) {
  int value = 7;
  FarQSort(wpi, &value, 0, sizeof(int), &NeverCalled);
  EXPECT_EQ(0, Only("qsort").Int("nelem"));
  EXPECT_EQ(7, value);
}

TEST_F(StandardFunctions, QSortExHandsEveryComparisonTheModulesUserParameter) {
  int values[] = {1, 3, 2, 5, 4};
  int marker = 0;
  g_userParams.clear();
  FarQSortEx(wpi, values, 5, sizeof(int), &CompareIntsDescending, &marker);
  EXPECT_EQ((std::vector<int>{5, 4, 3, 2, 1}), std::vector<int>(values, values + 5));
  ASSERT_FALSE(g_userParams.empty());
  // The module's pointer has to arrive in each comparison, although the host's own user parameter
  // is already taken by the wrapper's context.
  for (void* p : g_userParams) EXPECT_EQ(&marker, p);
  EXPECT_EQ(1u, host.CallsOf("qsort").size());
  // The full name is needed here: "FarStdQSort" is also part of "FarStdQSortEx" and would match
  // both.
  EXPECT_EQ(1u, host.TraceLinesContaining(L"fsf2.FarStdQSortEx").size() / 2);
}

TEST_F(StandardFunctions, BSearchAnswersAnElementOfTheModulesArrayOrNull) {
  const int values[] = {2, 4, 6, 8, 10};
  const int present = 8, absent = 5;
  // Compares addresses: 8 is at index 3, and the answer must point into the module's array and not
  // at the key or a copy.
  EXPECT_EQ(&values[3], FarBSearch(wpi, &present, values, 5, sizeof(int), &CompareInts));
  EXPECT_EQ(nullptr, FarBSearch(wpi, &absent, values, 5, sizeof(int), &CompareInts));
  EXPECT_EQ(nullptr, FarBSearch(wpi, &present, values, 0, sizeof(int), &CompareInts));
  // The search over zero elements reached the host as well, so three calls are recorded.
  EXPECT_EQ(3u, host.CallsOf("bsearch").size());
}

TEST_F(StandardFunctions, AComparatorThatSortsAgainInsideItselfWorks) {
  g_nestedWpi = wpi;
  g_nestedSorts = 0;
  int values[] = {3, 1, 2};
  FarQSort(wpi, values, 3, sizeof(int), &CompareAndSortInside);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), std::vector<int>(values, values + 3));
  EXPECT_GT(g_nestedSorts, 0);
  // One host call for the outer sort and one for each inner sort. With three outer comparisons
  // that makes 3 + 1 = 4; an inner sort with a wrong result is not counted and breaks the
  // equality.
  EXPECT_EQ(static_cast<size_t>(g_nestedSorts) + 1, host.CallsOf("qsort").size());
}

namespace {
// One thread's work and its outcome. The thread writes to it directly, so the job has to outlive
// the thread.
struct SortJob {
  WrappedPlugin* wpi;
  std::vector<int> values;
  bool descending;
  bool sorted = false;
};
// Takes the direction from the user parameter. If the two sorts mixed up their contexts, one array
// would be ordered the wrong way.
int __cdecl ThreadCompare(const void* a, const void* b, void* user) {
  bool descending = *static_cast<bool*>(user);
  int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  Sleep(0);  // let the other thread interleave
  int order = x < y ? -1 : x > y ? 1 : 0;
  return descending ? -order : order;
}
DWORD WINAPI SortThread(void* p) {
  SortJob* job = static_cast<SortJob*>(p);
  FarQSortEx(job->wpi, job->values.data(), job->values.size(), sizeof(int), &ThreadCompare,
             &job->descending);
  // Reading backwards turns the check for ascending order into one for descending order.
  job->sorted = job->descending
                    ? std::is_sorted(job->values.rbegin(), job->values.rend())
                    : std::is_sorted(job->values.begin(), job->values.end());
  return 0;
}
}  // namespace

TEST_F(StandardFunctions, TwoThreadsSortAtOnceEachWithItsOwnComparator) {
  SortJob up{wpi, {}, false}, down{wpi, {}, true};
  for (int i = 0; i < 200; ++i) {
    // 37 and 53 share no factor with 200, so each array holds 0 to 199 exactly once, out of order:
    // for i = 6 the first gets 222 % 200 = 22.
    up.values.push_back((i * 37) % 200);
    down.values.push_back((i * 53) % 200);
  }
  HANDLE threads[2] = {CreateThread(nullptr, 0, SortThread, &up, 0, nullptr),
                       CreateThread(nullptr, 0, SortThread, &down, 0, nullptr)};
  ASSERT_NE(nullptr, threads[0]);
  ASSERT_NE(nullptr, threads[1]);
  // Waits without a limit because both jobs live on this stack; returning earlier would leave the
  // threads writing to dead memory.
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  CloseHandle(threads[0]);
  CloseHandle(threads[1]);
  EXPECT_TRUE(up.sorted);
  EXPECT_TRUE(down.sorted);
}

TEST_F(StandardFunctions, AGarbageComparatorLeavesTheSameElementsInPlace) {
  std::vector<int> values;
  for (int i = 0; i < 50; ++i) values.push_back(i);
  FarQSort(wpi, values.data(), values.size(), sizeof(int), &GarbageCompare);
  // No order can be expected from such a comparator, so a sorted copy is checked instead: each of
  // 0 to 49 must still be there once.
  std::vector<int> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 50; ++i) EXPECT_EQ(i, sorted[i]);
  const int key = 3;
  void* found = FarBSearch(wpi, &key, values.data(), values.size(), sizeof(int), &GarbageCompare);
  // Whether the key is found is left to chance, but a pointer outside the array is not acceptable.
  EXPECT_TRUE(found == nullptr ||
              (found >= values.data() && found < values.data() + values.size()));
}

// A null comparator, a null array and an element width of zero are each refused before the host is
// asked. The search answers null, and the array keeps its order.
TEST_F(StandardFunctions, SortsWithoutComparatorOrArrayDoNotReachTheHost) {
  int values[] = {2, 1};
  const int key = 1;
  FarQSort(wpi, values, 2, sizeof(int), nullptr);
  FarQSort(wpi, nullptr, 2, sizeof(int), &CompareInts);
  FarQSort(wpi, values, 2, 0, &CompareInts);
  FarQSortEx(wpi, values, 2, sizeof(int), nullptr, nullptr);
  EXPECT_EQ(nullptr, FarBSearch(wpi, &key, values, 2, sizeof(int), nullptr));
  EXPECT_EQ(nullptr, FarBSearch(wpi, &key, nullptr, 2, sizeof(int), &CompareInts));
  EXPECT_TRUE(host.CallsOf("qsort").empty());
  EXPECT_TRUE(host.CallsOf("bsearch").empty());
  EXPECT_EQ(2, values[0]);
}

// --- FarRecursiveSearch ----------------------------------------------------
namespace {
// Parallel vectors: index i in each of them describes the i-th item reported. The default limit of
// 1000 lies far above what the tests here produce.
struct Found {
  std::vector<std::wstring> names, fullNames;
  std::vector<unsigned long long> sizes, packSizes;
  std::vector<DWORD> attributes;
  std::vector<DWORD> writeLow;
  int stopAfter = 1000;
};
// Copies the texts, since the caller's strings may be gone after the callback; ThreeItemWalk
// rebuilds the full name for each item.
int WINAPI CollectFound(const far2::FAR_FIND_DATA* data, const wchar_t* fullName, void* param) {
  Found* found = static_cast<Found*>(param);
  found->names.push_back(data->lpwszFileName ? data->lpwszFileName : L"");
  found->fullNames.push_back(fullName ? fullName : L"");
  found->sizes.push_back(data->nFileSize);
  found->packSizes.push_back(data->nPackSize);
  found->attributes.push_back(data->dwFileAttributes);
  found->writeLow.push_back(data->ftLastWriteTime.dwLowDateTime);
  // Nonzero means continue. With stopAfter = 1 the first item gives 1 < 1, which is false, and the
  // walk ends.
  return static_cast<int>(found->names.size()) < found->stopAfter;
}

// The host walks three made-up items, stopping when the callback says so.
long long ThreeItemWalk(const HostCall& call) {
  // The recorded arguments are plain integers, so the callback and its parameter are turned back
  // into pointers. They are the wrapper's, which is why the callback takes a Far 3 item.
  far3::FRSUSERFUNC func = reinterpret_cast<far3::FRSUSERFUNC>(static_cast<UINT_PTR>(call.Int("Func")));
  void* param = reinterpret_cast<void*>(static_cast<UINT_PTR>(call.Int("Param")));
  const wchar_t* names[] = {L"a.txt", L"b.dat", L"sub"};
  for (int i = 0; i < 3; ++i) {
    far3::PluginPanelItem item;
    memset(&item, 0, sizeof(item));
    item.FileName = const_cast<wchar_t*>(names[i]);
    item.AlternateFileName = const_cast<wchar_t*>(L"ALT");
    item.FileSize = 100 + i;
    item.AllocationSize = 4096;
    item.FileAttributes = i == 2 ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    item.LastWriteTime.dwLowDateTime = 77 + i;
    // Differs from the last write time on purpose, so a conversion that reads the wrong field is
    // noticed.
    item.ChangeTime.dwLowDateTime = 999;
    std::wstring full = std::wstring(L"C:\\root\\") + names[i];
    if (!func(&item, full.c_str(), param)) break;
  }
  return 0;
}
}  // namespace

TEST_F(StandardFunctions, RecursiveSearchHandsTheModuleFar2FindData) {
  host.SetHandler("FarRecursiveSearch", &ThreeItemWalk);
  Found found;
  FarRecursiveSearch(wpi, L"C:\\root", L"*.*", &CollectFound, 0xFF, &found);
  HostCall call = Only("FarRecursiveSearch");
  EXPECT_EQ(L"C:\\root", call.Text("InitDir"));
  EXPECT_EQ(L"*.*", call.Text("Mask"));
  // Of the eight bits passed as 0xFF only the lowest three go on to the host.
  EXPECT_EQ(0x7, call.Int("Flags"));
  ASSERT_EQ(3u, found.names.size());
  EXPECT_EQ(L"b.dat", found.names[1]);
  EXPECT_EQ(L"C:\\root\\b.dat", found.fullNames[1]);
  // The second item has i = 1: size 100 + 1, and below a write time of 77 + 1 = 78 and not the
  // change time 999.
  EXPECT_EQ(101u, found.sizes[1]);
  EXPECT_EQ(4096u, found.packSizes[1]);
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), found.attributes[2]);
  EXPECT_EQ(78u, found.writeLow[1]);
}

TEST_F(StandardFunctions, RecursiveSearchStopsWhenTheCallbackAnswersZero) {
  host.SetHandler("FarRecursiveSearch", &ThreeItemWalk);
  Found found;
  found.stopAfter = 1;
  FarRecursiveSearch(wpi, L"C:\\root", L"*", &CollectFound, far2::FRS_RECUR, &found);
  EXPECT_EQ(1u, found.names.size());
  EXPECT_EQ(far2::FRS_RECUR, Only("FarRecursiveSearch").Int("Flags"));
}

TEST_F(StandardFunctions, RecursiveSearchWithoutCallbackDoesNotReachTheHost) {
  FarRecursiveSearch(wpi, L"C:\\root", L"*", nullptr, 0, nullptr);
  EXPECT_TRUE(host.CallsOf("FarRecursiveSearch").empty());
}

// --- flags and modes -------------------------------------------------------
TEST_F(StandardFunctions, MkLinkSplitsTypeAndFlags) {
  // The low three bits are the type, and 0x30000 covers the flags. 0x30002 splits into 2 and
  // 0x30000, 0xFFFFFFFF gives 7 and 0x30000, and 8 lies in neither part and gives 0 and 0.
  struct Case {
    DWORD far2;
    long long type, flags;
  } cases[] = {
      {0x30002, 2, 0x30000}, {0x00001, 1, 0}, {0x10006, 6, 0x10000},
      {0xFFFFFFFF, 7, 0x30000}, {0x00000008, 0, 0},
  };
  for (const Case& c : cases) {
    // Only looks for a single call, so the calls of the previous case are cleared first.
    host.ClearCalls();
    MkLink(wpi, L"src", L"dst", c.far2);
    HostCall call = Only("MkLink");
    EXPECT_EQ(c.type, call.Int("Type")) << std::hex << c.far2;
    EXPECT_EQ(c.flags, call.Int("Flags")) << std::hex << c.far2;
    EXPECT_EQ(L"src", call.Text("Src"));
    EXPECT_EQ(L"dst", call.Text("Dest"));
  }
}

TEST_F(StandardFunctions, ConvertPathPassesTheThreeModesOnly) {
  wchar_t buffer[MAX_PATH];
  for (int mode = 0; mode < 3; ++mode) {
    host.ClearCalls();
    EXPECT_LT(0, ConvertPath(wpi, static_cast<far2::CONVERTPATHMODES>(mode), L"C:\\a\\..\\b",
                             buffer, MAX_PATH));
    EXPECT_EQ(mode, Only("ConvertPath").Int("Mode"));
  }
  // The buffer still holds the answer for mode 2, the last in the loop: the ".." is resolved and
  // the path has its prefix.
  EXPECT_STREQ(L"\\\\?\\C:\\b", buffer);
  host.ClearCalls();
  // The values on either side of the valid modes answer 0 without a host call.
  EXPECT_EQ(0, ConvertPath(wpi, static_cast<far2::CONVERTPATHMODES>(3), L"C:\\b", buffer, MAX_PATH));
  EXPECT_EQ(0, ConvertPath(wpi, static_cast<far2::CONVERTPATHMODES>(-1), L"C:\\b", buffer, MAX_PATH));
  EXPECT_TRUE(host.CallsOf("ConvertPath").empty());
}

TEST_F(StandardFunctions, NegativeBufferSizesReachTheHostAsNoRoom) {
  wchar_t buffer[4] = {L'x', L'x', L'x', 0};
  // The size is signed on the Far 2 side. Passed on as it is, -5 could become a huge unsigned size
  // and let the host write past four characters.
  ConvertPath(wpi, far2::CPM_FULL, L"C:\\long\\path", buffer, -5);
  EXPECT_EQ(0, Only("ConvertPath").Int("DestSize"));
  EXPECT_EQ(L'x', buffer[0]);
  GetPathRoot(wpi, L"C:\\x", buffer, -1);
  EXPECT_EQ(0, Only("GetPathRoot").Int("DestSize"));
  GetFileOwner(wpi, nullptr, L"C:\\x", buffer, -1);
  EXPECT_EQ(0, Only("GetFileOwner").Int("Size"));
  GetReparsePointInfo(wpi, L"C:\\x", buffer, -1);
  EXPECT_EQ(0, Only("GetReparsePointInfo").Int("DestSize"));
}

TEST_F(StandardFunctions, ProcessNameAndXLatFlagsBecomeTheLowHalf) {
  wchar_t name[] = L"file.txt";
  EXPECT_EQ(1, ProcessName(wpi, L"*.txt", name, 0, 0));
  EXPECT_EQ(0, Only("ProcessName").Int("flags"));
  host.ClearCalls();
  ProcessName(wpi, L"*.txt", name, 0, 0x80030000);
  // The high bit must not be extended: as a signed value 0x80030000 would reach the 64-bit flags
  // as a negative number.
  EXPECT_EQ(0x80030000LL, Only("ProcessName").Int("flags"));

  wchar_t line[] = L"ghbdtn";
  // Answers with the address it was given, so the check below shows that the host's pointer comes
  // back unchanged.
  host.SetHandler("XLat", [](const HostCall& call) { return call.Int("Line"); });
  EXPECT_EQ(line, XLat(wpi, line, 1, 4, 0x80000001));
  HostCall call = Only("XLat");
  EXPECT_EQ(1, call.Int("StartPos"));
  EXPECT_EQ(4, call.Int("EndPos"));
  EXPECT_EQ(0x80000001LL, call.Int("Flags"));
}

// The Far 2 member returns an int: the host's count, never an address (an
// address read as an int can be negative or look like a huge length).
TEST_F(StandardFunctions, MkTempAnswersTheHostsCount) {
  wchar_t dest[MAX_PATH] = {};
  host.SetHandler("MkTemp", [](const HostCall&) { return 12LL; });
  EXPECT_EQ(12, MkTemp(wpi, dest, MAX_PATH, L"KX"));
  HostCall call = Only("MkTemp");
  EXPECT_EQ(L"KX", call.Text("Prefix"));
  EXPECT_EQ(MAX_PATH, call.Int("DestSize"));
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(dest), static_cast<UINT_PTR>(call.Int("Dest")));
  host.SetHandler("MkTemp", [](const HostCall&) { return 0LL; });
  EXPECT_EQ(0, MkTemp(wpi, dest, MAX_PATH, L"KX"));
}

TEST_F(StandardFunctions, ClipboardTextCrossesWithTypeZero) {
  host.SetHandler("CopyToClipboard", [](const HostCall&) { return 1LL; });
  EXPECT_EQ(1, CopyToClipboard(wpi, L"hello"));
  HostCall copy = Only("CopyToClipboard");
  EXPECT_EQ(0, copy.Int("Type"));
  EXPECT_EQ(L"hello", copy.Text("Data"));

  // The host reports five characters and fills exactly those.
  host.SetHandler("PasteFromClipboard", [](const HostCall& call) -> long long {
    // The first call passes no buffer and only asks for the length. The second copies five
    // characters without a terminator, so the zero that EXPECT_STREQ needs has to come from the
    // wrapper.
    wchar_t* data = reinterpret_cast<wchar_t*>(static_cast<UINT_PTR>(call.Int("Data")));
    if (data) wmemcpy(data, L"hello", 5);
    return 5;
  });
  wchar_t* pasted = PasteFromClipboard(wpi);
  ASSERT_NE(nullptr, pasted);
  EXPECT_STREQ(L"hello", pasted);
  std::vector<HostCall> calls = host.CallsOf("PasteFromClipboard");
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(0, calls[0].Int("Data"));
  EXPECT_EQ(0, calls[0].Int("Size"));
  EXPECT_EQ(5, calls[1].Int("Size"));
  EXPECT_EQ(0, calls[1].Int("Type"));
  // The text is entered in the list of blocks that DeleteBuffer accepts. The first call takes it
  // out and frees it, which is why the second one finds nothing to free.
  EXPECT_TRUE(IsHandedOut(kDeleteBufferBlocks, pasted));
  DeleteBuffer(pasted);
  EXPECT_EQ(liveBlocks, WrapperHeapLiveBlocks());
  DeleteBuffer(pasted);  // a second time: refused, nothing freed
  EXPECT_EQ(liveBlocks, WrapperHeapLiveBlocks());
}

TEST_F(StandardFunctions, PasteFromAnEmptyClipboardIsNull) {
  EXPECT_EQ(nullptr, PasteFromClipboard(wpi));
  // With nothing to fetch, the length query is the only call and no block is allocated.
  EXPECT_EQ(1u, host.CallsOf("PasteFromClipboard").size());
  EXPECT_EQ(liveBlocks, WrapperHeapLiveBlocks());
}

TEST_F(StandardFunctions, PathHelpersPassTheirArguments) {
  wchar_t buffer[MAX_PATH];
  host.SetHandler("GetPathRoot", [](const HostCall&) { return 4LL; });
  EXPECT_EQ(4, GetPathRoot(wpi, L"C:\\dir\\file", buffer, MAX_PATH));
  EXPECT_EQ(L"C:\\dir\\file", Only("GetPathRoot").Text("Path"));
  // This function takes the size before the buffer, the other way round from GetPathRoot above.
  EXPECT_LT(0u, FarGetCurrentDirectory(wpi, MAX_PATH, buffer));
  EXPECT_EQ(MAX_PATH, Only("GetCurrentDirectory").Int("Size"));
  wchar_t expected[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, expected);
  EXPECT_STREQ(expected, buffer);
}

TEST_F(StandardFunctions, WithoutTheHostsMembersEachAnswersNeutrally) {
  // Clears the instance's copy of the host's function table, so each member is null and must be
  // checked before use.
  memset(&wpi->fsf3, 0, sizeof(wpi->fsf3));
  wchar_t buffer[8] = L"line";
  int values[] = {2, 1};
  EXPECT_EQ(0, GetFileOwner(wpi, nullptr, L"x", buffer, 8));
  EXPECT_EQ(0, GetPathRoot(wpi, L"x", buffer, 8));
  EXPECT_EQ(0, CopyToClipboard(wpi, L"x"));
  EXPECT_EQ(nullptr, PasteFromClipboard(wpi));
  // The neutral answer here is the caller's own line and not null, so a module that goes on using
  // the result still has its text.
  EXPECT_EQ(buffer, XLat(wpi, buffer, 0, 4, 0));
  EXPECT_EQ(0, MkTemp(wpi, buffer, 8, L"x"));
  EXPECT_EQ(0, ProcessName(wpi, L"*", buffer, 0, 0));
  EXPECT_EQ(0, MkLink(wpi, L"a", L"b", 1));
  EXPECT_EQ(0, ConvertPath(wpi, far2::CPM_FULL, L"a", buffer, 8));
  EXPECT_EQ(0, GetReparsePointInfo(wpi, L"a", buffer, 8));
  EXPECT_EQ(0u, FarGetCurrentDirectory(wpi, 8, buffer));
  FarQSort(wpi, values, 2, sizeof(int), &CompareInts);
  EXPECT_EQ(2, values[0]);
  EXPECT_TRUE(host.Calls().empty());
}

// No handler is set, so the host's own walk runs over real files. Without FRS_RECUR only the top
// folder is searched; with it the file in the subfolder is found too.
TEST_F(StandardFunctions, RecursiveSearchOverARealFolder) {
  testing_support::TempFolder folder;
  testing_support::WriteTextFile(folder.file(L"a.txt"), L"aa");
  testing_support::WriteTextFile(folder.file(L"b.log"), L"b");
  ASSERT_TRUE(CreateDirectoryW(folder.file(L"sub").c_str(), nullptr));
  testing_support::WriteTextFile(folder.file(L"sub\\c.txt"), L"ccc");
  Found flat, deep;
  FarRecursiveSearch(wpi, folder.path().c_str(), L"*.txt", &CollectFound, 0, &flat);
  FarRecursiveSearch(wpi, folder.path().c_str(), L"*.txt", &CollectFound, far2::FRS_RECUR, &deep);
  EXPECT_EQ((std::vector<std::wstring>{L"a.txt"}), flat.names);
  ASSERT_EQ(2u, deep.names.size());
  // Sorted before comparing, because the order in which the walk reports the files is not part of
  // the check.
  std::vector<std::wstring> full = deep.fullNames;
  std::sort(full.begin(), full.end());
  EXPECT_EQ(folder.file(L"a.txt"), full[0]);
  EXPECT_EQ(folder.file(L"sub\\c.txt"), full[1]);
  for (size_t i = 0; i < deep.names.size(); ++i)
    EXPECT_EQ(deep.names[i] == L"a.txt" ? 2u : 3u, deep.sizes[i]) << deep.names[i];
  // The file goes first, since RemoveDirectoryW removes only an empty folder.
  DeleteFileW(folder.file(L"sub\\c.txt").c_str());
  RemoveDirectoryW(folder.file(L"sub").c_str());
}
