// Global information, the Far 2 tables handed to the library, plugin
// information and its menu GUIDs kept in the INI file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/configuration.h"
#include "core/module_state.h"
#include "core/name_guid.h"
#include "core/owned_blocks.h"
#include "plugin/startup_info.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "input/key_names.h"
#include "edge_page.h"
#include "support/profile_calls.h"
#include "support/temp_folder.h"

using namespace kestrix;

namespace {

// The answer the fake library gives. A test fills in what it needs before calling Ask(). The
// string pointers in it may come back to the test unchanged, so the arrays behind them must stay
// alive as long as the results are read.
far2::PluginInfo g_reported;
// Counts calls into the fake library. A test that expects 0 here proves that the answer was made
// without asking the library at all.
int g_infoCalls;

// Plays the library's GetPluginInfoW export. The assignment overwrites the caller's whole
// structure, and g_reported.StructSize is 0 after SetUp, so the caller's size is saved first and
// put back afterwards.
void WINAPI FakeGetPluginInfo(far2::PluginInfo* info) {
  ++g_infoCalls;
  int size = info->StructSize;
  *info = g_reported;
  info->StructSize = size;
}

// CommandPrefixRule only needs a non-null OpenFilePluginW export, so the address of this function
// matters and its result does not.
HANDLE WINAPI FakeOpenFilePlugin(const wchar_t*, const unsigned char*, int, int) { return nullptr; }

// One static array serves several menus. Its address is compared directly, and kThree + 1 or
// kThree + 2 gives another menu a start address of its own, so mixed-up menus would show.
const wchar_t* const kThree[] = {L"one", L"two", L"three"};

class StartupInfoTest : public ::testing::Test {
 protected:
  // Builds an instance whose library counts as loaded and started. ModuleStartup comes before the
  // instance is created, and TearDown undoes the two in reverse order.
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    LoaderInfo info = {};
    info.StructSize = 528;
    // Each service gets its own made-up address, for example 0x7014 for service 5. No code lies
    // behind these values, so they can be compared but not called. Being distinct, they reveal two
    // services that were swapped.
    for (int i = 0; i < SERVICE_COUNT; ++i)
      info.Services[i] = reinterpret_cast<EntryPoint>((UINT_PTR)(0x7000 + 4 * i));
    wpi_ = WrapperNew<WrappedPlugin>(&info);
    wcscpy(wpi_->ms_IniFile, folder_.file(L"loader.ini").c_str());
    wcscpy(wpi_->ms_PluginFile, L"plug.dll");
    // A module handle together with lbPsi2 makes the library count as usable. Without either of
    // them GetPluginInfoW reports a diagnostic item instead, as
    // DiagnosticItemWhenTheLibraryCannotStart shows.
    wpi_->mh_Dll = GetModuleHandleW(nullptr);
    wpi_->lbPsi2 = TRUE;
    wpi_->m_Far2Exports.GetPluginInfoW = reinterpret_cast<FARPROC>(&FakeGetPluginInfo);
    // The fake's answer and its call counter are globals and outlive a test, so they are cleared
    // here. This also gives the tests null string arrays and zero counts to start from.
    memset(&g_reported, 0, sizeof(g_reported));
    g_infoCalls = 0;
  }
  void TearDown() override {
    // The instance goes before the module state, since deleting it also takes its entry out of
    // g_PluginsBySysId.
    WrapperDelete(wpi_);
    ModuleShutdown();
  }
  // Asks as a host would, with a zeroed structure. StructSize has to be set, because a size of
  // zero makes GetPluginInfoW write nothing. Flags start at zero, so a test of bits already set by
  // the host must make the call itself.
  far3::PluginInfo Ask() {
    far3::PluginInfo pi = {};
    pi.StructSize = sizeof(pi);
    GetPluginInfoW(wpi_, &pi);
    return pi;
  }
  // Reads a value back from the INI file, independently of the wrapper's own reading. A missing
  // key gives an empty string, which the tests use to prove that no key was made.
  std::wstring Key(const wchar_t* name) {
    wchar_t v[128];
    GetPrivateProfileStringW(L"Plugin", name, L"", v, 128, wpi_->ms_IniFile);
    return v;
  }
  // Formats a GUID the way the wrapper stores it, so that the result can be compared directly with
  // Key(). Forty characters are enough even for the 38-character form with braces and its
  // terminator.
  static std::wstring Text(const GUID& g) {
    wchar_t b[40];
    return FormatGuid(&g, b, false);
  }

  testing_support::TempFolder folder_;
  // Comes from WrapperNew and is therefore released with WrapperDelete, not with plain delete.
  WrappedPlugin* wpi_;
};

}  // namespace

TEST_F(StartupInfoTest, MenuGuidsAreWrittenOnceAndStable) {
  g_reported.PluginMenuStrings = kThree;
  // Only two of the three strings are reported at first, which leaves one for the menu to grow by
  // later.
  g_reported.PluginMenuStringsNumber = 2;
  far3::PluginInfo first = Ask();
  ASSERT_EQ(2u, first.PluginMenu.Count);
  EXPECT_EQ(kThree, first.PluginMenu.Strings);
  EXPECT_EQ(Text(first.PluginMenu.Guids[0]), Key(L"PluginMenuGUID1"));
  EXPECT_EQ(Text(first.PluginMenu.Guids[1]), Key(L"PluginMenuGUID2"));
  EXPECT_NE(Text(first.PluginMenu.Guids[0]), Text(first.PluginMenu.Guids[1]));
  // Copied by value, so that the later comparisons do not depend on how long the array behind
  // first.PluginMenu.Guids lives. The instance's own GUID array is freed further down.
  const GUID g0 = first.PluginMenu.Guids[0], g1 = first.PluginMenu.Guids[1];

  far3::PluginInfo again = Ask();
  EXPECT_EQ(0, memcmp(&g0, &again.PluginMenu.Guids[0], sizeof(GUID)));
  EXPECT_EQ(0, memcmp(&g1, &again.PluginMenu.Guids[1], sizeof(GUID)));
  EXPECT_EQ(0u, again.DiskMenu.Count);  // groups without items stay untouched

  // The menu grows: keys 1 and 2 are read back, key 3 is new.
  g_reported.PluginMenuStringsNumber = 3;
  far3::PluginInfo grown = Ask();
  ASSERT_EQ(3u, grown.PluginMenu.Count);
  EXPECT_EQ(0, memcmp(&g0, &grown.PluginMenu.Guids[0], sizeof(GUID)));
  EXPECT_EQ(0, memcmp(&g1, &grown.PluginMenu.Guids[1], sizeof(GUID)));
  EXPECT_EQ(Text(grown.PluginMenu.Guids[2]), Key(L"PluginMenuGUID3"));

  // A new instance (a restart) reads the same GUIDs from the file.
  WrapperFree(wpi_->mp_PluginMenuGuids);
  // The pointer and the count are cleared together. The freed block can then no longer be used,
  // and the next Ask() finds no GUIDs in memory and has to take them from the INI file.
  wpi_->mp_PluginMenuGuids = nullptr;
  wpi_->mn_PluginMenuGuids = 0;
  far3::PluginInfo restarted = Ask();
  EXPECT_EQ(0, memcmp(&g1, &restarted.PluginMenu.Guids[1], sizeof(GUID)));
}

// The GUIDs of all three menus come with one read and one write of the
// file; where the file cannot keep them, each menu's new keys get the GUIDs
// derived from the loader's path and that menu's key.
TEST_F(StartupInfoTest, AllMenusShareOneReadAndOneWrite) {
  g_reported.PluginMenuStrings = kThree;
  g_reported.PluginMenuStringsNumber = 2;
  g_reported.DiskMenuStrings = kThree;
  g_reported.DiskMenuStringsNumber = 1;
  // Starts at the last string, so a count of 1 ends exactly at the end of kThree.
  g_reported.PluginConfigStrings = kThree + 2;
  g_reported.PluginConfigStringsNumber = 1;
  {
    // The inner block ends the life of this counter before a second one is created for the restart
    // below.
    testing_support::ProfileCalls calls;
    ASSERT_TRUE(calls.Installed());
    far3::PluginInfo pi = Ask();
    // The counts are checked before any Key() call, because Key() reads the file through the
    // profile functions too and could add to them.
    EXPECT_EQ(1, calls.Reads());
    EXPECT_EQ(1, calls.Writes());
    ASSERT_EQ(2u, pi.PluginMenu.Count);
    ASSERT_EQ(1u, pi.DiskMenu.Count);
    ASSERT_EQ(1u, pi.PluginConfig.Count);
    EXPECT_EQ(Text(pi.PluginMenu.Guids[1]), Key(L"PluginMenuGUID2"));
    EXPECT_EQ(Text(pi.DiskMenu.Guids[0]), Key(L"DiskMenuGUID1"));
    EXPECT_EQ(Text(pi.PluginConfig.Guids[0]), Key(L"PluginConfigGUID1"));
    EXPECT_EQ(kThree + 2, pi.PluginConfig.Strings);
  }

  // A restart whose file cannot be written.
  for (GUID** guids : {&wpi_->mp_PluginMenuGuids, &wpi_->mp_DiskMenuGuids,
                       &wpi_->mp_PluginConfigGuids}) {
    WrapperFree(*guids);
    *guids = nullptr;
  }
  // With the pointers cleared and the counts at zero, none of the four GUIDs can be carried over
  // from the first Ask().
  wpi_->mn_PluginMenuGuids = wpi_->mn_DiskMenuGuids = wpi_->mn_PluginConfigGuids = 0;
  // A file name not used before, so there are no stored keys to read. Together with the read-only
  // flag this leaves derivation as the only source for the GUIDs.
  wcscpy(wpi_->ms_IniFile, folder_.file(L"kept-elsewhere.ini").c_str());
  wpi_->mb_IniReadOnly = TRUE;
  testing_support::ProfileCalls calls;
  ASSERT_TRUE(calls.Installed());
  far3::PluginInfo pi = Ask();
  EXPECT_EQ(0, calls.Writes());
  wchar_t loader[MAX_PATH];
  // The expected GUIDs are calculated from the same loader path, so the test depends on getting it
  // successfully.
  ASSERT_NE(0u, LoaderPath(wpi_->mh_Loader, loader, MAX_PATH));
  // The menus are held by reference into pi. Items count from 0 while key names count from 1, so
  // item 1 of the plugin menu belongs to PluginMenuGUID2.
  const struct {
    const far3::PluginMenuItem& menu;
    size_t item;
    const wchar_t* key;
  } derived[] = {{pi.PluginMenu, 0, L"PluginMenuGUID1"},
                 {pi.PluginMenu, 1, L"PluginMenuGUID2"},
                 {pi.DiskMenu, 0, L"DiskMenuGUID1"},
                 {pi.PluginConfig, 0, L"PluginConfigGUID1"}};
  for (const auto& d : derived) {
    // Checked before indexing, because a menu without items has a null Guids pointer.
    ASSERT_GT(d.menu.Count, d.item) << d.key;
    EXPECT_EQ(Text(LoaderKeyGuid(loader, d.key)), Text(d.menu.Guids[d.item])) << d.key;
  }
}

TEST_F(StartupInfoTest, BrokenMenuKeyIsReplacedAndGroupsUseTheirOwnKeys) {
  // A value that is not a GUID must be treated like a missing one and overwritten. The later
  // comparison with Key() proves both, since the file then holds the text of the GUID that was
  // reported.
  WritePrivateProfileStringW(L"Plugin", L"DiskMenuGUID1", L"not a guid", wpi_->ms_IniFile);
  g_reported.DiskMenuStrings = kThree;
  g_reported.DiskMenuStringsNumber = 1;
  g_reported.PluginConfigStrings = kThree + 1;
  g_reported.PluginConfigStringsNumber = 2;
  far3::PluginInfo pi = Ask();
  ASSERT_EQ(1u, pi.DiskMenu.Count);
  EXPECT_EQ(Text(pi.DiskMenu.Guids[0]), Key(L"DiskMenuGUID1"));
  ASSERT_EQ(2u, pi.PluginConfig.Count);
  EXPECT_EQ(kThree + 1, pi.PluginConfig.Strings);
  EXPECT_EQ(Text(pi.PluginConfig.Guids[1]), Key(L"PluginConfigGUID2"));
  // The plugin menu reported no strings, so the keys written for the other two groups must not
  // bring one along for it.
  EXPECT_EQ(L"", Key(L"PluginMenuGUID1"));
}

// A count without its string array: the group has no items for the host,
// and no GUID keys are made for it.
TEST_F(StartupInfoTest, MenuCountsWithoutStringsAreNoItems) {
  // Only the counts are set. The string pointers of these two menus are still null from SetUp.
  g_reported.PluginMenuStringsNumber = 2;
  g_reported.DiskMenuStringsNumber = 1;
  g_reported.PluginConfigStrings = kThree;
  g_reported.PluginConfigStringsNumber = 1;
  far3::PluginInfo pi = Ask();
  EXPECT_EQ(0u, pi.PluginMenu.Count);
  EXPECT_EQ(nullptr, pi.PluginMenu.Strings);
  EXPECT_EQ(nullptr, pi.PluginMenu.Guids);
  EXPECT_EQ(0u, pi.DiskMenu.Count);
  EXPECT_EQ(nullptr, pi.DiskMenu.Strings);
  EXPECT_EQ(1u, pi.PluginConfig.Count);  // the group with strings is unaffected
  EXPECT_EQ(L"", Key(L"PluginMenuGUID1"));
  EXPECT_EQ(L"", Key(L"DiskMenuGUID1"));
  EXPECT_NE(L"", Key(L"PluginConfigGUID1"));
}

// A string array that ends before its count (the rest of the memory is not
// there) is no items either.
TEST_F(StartupInfoTest, MenuStringsShorterThanTheirCountAreNoItems) {
  testing_support::EdgePage page;
  ASSERT_TRUE(page.ok());
  // Room for two pointers right at the end of the readable memory. A count of 3 makes strings[2]
  // the first element that cannot be read.
  const wchar_t** strings = page.Tail<const wchar_t*>(2);
  strings[0] = L"one";
  strings[1] = L"two";
  g_reported.PluginMenuStrings = strings;
  g_reported.PluginMenuStringsNumber = 3;
  EXPECT_EQ(0u, Ask().PluginMenu.Count);
  EXPECT_EQ(L"", Key(L"PluginMenuGUID1"));
  // The same array with its true count is accepted, so the refusal just before has left nothing
  // behind that blocks the menu.
  g_reported.PluginMenuStringsNumber = 2;
  far3::PluginInfo pi = Ask();
  EXPECT_EQ(2u, pi.PluginMenu.Count);
  EXPECT_EQ(strings, pi.PluginMenu.Strings);
}

// Menus whose arrays lie apart, with memory that cannot be read between
// them: each readable one keeps its items, an unreadable one has none.
TEST_F(StartupInfoTest, MenusApartAreEachJudgedOnTheirOwn) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const size_t page = si.dwPageSize;
  char* base = static_cast<char*>(VirtualAlloc(nullptr, 4 * page, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(nullptr, base);
  // Of the four reserved pages only 0 and 2 are committed. With pages of 4096 bytes, offsets 0 and
  // 8192 can be read, while 4096 and 12288 cannot.
  ASSERT_NE(nullptr, VirtualAlloc(base, page, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(nullptr, VirtualAlloc(base + 2 * page, page, MEM_COMMIT, PAGE_READWRITE));
  const wchar_t** first = reinterpret_cast<const wchar_t**>(base);
  const wchar_t** second = reinterpret_cast<const wchar_t**>(base + 2 * page);
  const wchar_t** missing = reinterpret_cast<const wchar_t**>(base + 3 * page);
  first[0] = L"plugins";
  second[0] = L"settings";
  g_reported.PluginMenuStrings = first;
  g_reported.PluginMenuStringsNumber = 1;
  g_reported.PluginConfigStrings = second;
  g_reported.PluginConfigStringsNumber = 1;
  // Both arrays are readable but page 1 between them is not. Probing the whole span from first to
  // second as one range would wrongly drop both menus.
  far3::PluginInfo pi = Ask();
  EXPECT_EQ(1u, pi.PluginMenu.Count);
  EXPECT_EQ(1u, pi.PluginConfig.Count);
  // Now one menu points into reserved memory. It must lose its items without taking the two
  // readable menus with it.
  g_reported.DiskMenuStrings = missing;
  g_reported.DiskMenuStringsNumber = 1;
  pi = Ask();
  EXPECT_EQ(1u, pi.PluginMenu.Count);
  EXPECT_EQ(1u, pi.PluginConfig.Count);
  EXPECT_EQ(0u, pi.DiskMenu.Count);
  g_reported.DiskMenuStrings = nullptr;
  g_reported.DiskMenuStringsNumber = 0;
  VirtualFree(base, 0, MEM_RELEASE);
}

TEST_F(StartupInfoTest, FlagsPassOnlyTheFar3Bits) {
  g_reported.Flags = 0x3F | 0x40 | 0x80000000;
  // Ask() would clear Flags, so the structure is prepared here with a bit already set.
  far3::PluginInfo pi = {};
  pi.StructSize = sizeof(pi);
  pi.Flags = 0x100000000ULL;  // bits the host already set stay
  GetPluginInfoW(wpi_, &pi);
  // Of the reported bits only 0x3F passes, while 0x40 and 0x80000000 are dropped. Joined with the
  // host's 0x100000000 this gives 0x10000003F.
  EXPECT_EQ(0x10000003FULL, pi.Flags);
}

// Without the export there is no library to ask, and the preload flag depends on mb_LoadOnStartup
// alone.
TEST_F(StartupInfoTest, LoadOnStartupWithoutGetPluginInfo) {
  wpi_->m_Far2Exports.GetPluginInfoW = nullptr;
  wpi_->mb_LoadOnStartup = TRUE;
  far3::PluginInfo pi = Ask();
  EXPECT_EQ(far3::PF_PRELOAD, pi.Flags);
  EXPECT_EQ(0u, pi.PluginMenu.Count);
  wpi_->mb_LoadOnStartup = FALSE;
  far3::PluginInfo none = Ask();
  EXPECT_EQ(0u, none.Flags);
}

TEST_F(StartupInfoTest, StructSizeZeroWritesNothing) {
  far3::PluginInfo pi;
  // The fill pattern makes any write visible. StructSize is set to zero after it, and Flags must
  // still hold eight 0xCC bytes once the call returns.
  memset(&pi, 0xCC, sizeof(pi));
  pi.StructSize = 0;
  GetPluginInfoW(wpi_, &pi);
  EXPECT_EQ(0, g_infoCalls);
  EXPECT_EQ(0xCCCCCCCCCCCCCCCCULL, pi.Flags);
}

// The forced prefix fills in only for a library that exports OpenFilePluginW and reports a null or
// empty prefix of its own. A prefix from the library wins.
TEST_F(StartupInfoTest, CommandPrefixRule) {
  wpi_->m_Far2Exports.OpenFilePluginW = reinterpret_cast<FARPROC>(&FakeOpenFilePlugin);
  wcscpy(wpi_->ms_ForcePrefix, L"force");
  EXPECT_STREQ(L"force", Ask().CommandPrefix);
  g_reported.CommandPrefix = L"";
  EXPECT_STREQ(L"force", Ask().CommandPrefix);
  g_reported.CommandPrefix = L"own";
  EXPECT_STREQ(L"own", Ask().CommandPrefix);
  // ms_ForcePrefix still holds its text, but without OpenFilePluginW it is not used and the prefix
  // stays null.
  wpi_->m_Far2Exports.OpenFilePluginW = nullptr;
  g_reported.CommandPrefix = nullptr;
  EXPECT_EQ(nullptr, Ask().CommandPrefix);
}

TEST_F(StartupInfoTest, SysIdChangeMovesTheMapEntry) {
  g_reported.SysID = 0x1111;
  Ask();
  EXPECT_EQ(wpi_, (*g_PluginsBySysId)[0x1111]);
  g_reported.SysID = 0x2222;
  Ask();
  // count() is used because operator[] would itself insert the missing key. In the checks for wpi_
  // that does no harm, since an inserted entry is null and fails the comparison.
  EXPECT_EQ(0u, g_PluginsBySysId->count(0x1111));
  EXPECT_EQ(wpi_, (*g_PluginsBySysId)[0x2222]);
}

// Another living instance reported the same SysID last: moving this
// instance to a new SysID leaves the other one's entry in place.
TEST_F(StartupInfoTest, SysIdChangeLeavesAnotherInstancesEntry) {
  g_reported.SysID = 0x1111;
  Ask();
  LoaderInfo info = {};
  WrappedPlugin* other = WrapperNew<WrappedPlugin>(&info);
  // The second instance gets just what makes it count as started and lets it ask the same fake. It
  // has no INI path, and none is needed as g_reported holds no menus.
  other->mh_Dll = wpi_->mh_Dll;
  other->lbPsi2 = TRUE;
  other->m_Far2Exports.GetPluginInfoW = wpi_->m_Far2Exports.GetPluginInfoW;
  far3::PluginInfo pi = {};
  pi.StructSize = sizeof(pi);
  GetPluginInfoW(other, &pi);
  // Both instances reported 0x1111 and the later one took over the entry. When wpi_ moves on, the
  // entry may therefore be removed only if it still points to wpi_.
  ASSERT_EQ(other, (*g_PluginsBySysId)[0x1111]);
  g_reported.SysID = 0x2222;
  Ask();
  EXPECT_EQ(other, (*g_PluginsBySysId)[0x1111]);
  EXPECT_EQ(wpi_, (*g_PluginsBySysId)[0x2222]);
  WrapperDelete(other);
  // Deleting an instance removes its own entry and leaves that of wpi_ alone.
  EXPECT_EQ(0u, g_PluginsBySysId->count(0x1111));
  EXPECT_EQ(wpi_, (*g_PluginsBySysId)[0x2222]);
}

TEST_F(StartupInfoTest, DiagnosticItemWhenTheLibraryCannotStart) {
  // The text names what is missing: lbPsi2 when the library is loaded but not started, mh_Dll when
  // it is not loaded. An error line that is already present is shown unchanged in place of either.
  struct Case { bool loaded; const wchar_t* preset; const wchar_t* text; } cases[] = {
    {true, L"", L"[plug.dll] lbPsi2 x00000000"},
    {false, L"", L"[plug.dll] mh_Dll x00000000"},
    {false, L"[plug.dll] Load plugin failed x7E", L"[plug.dll] Load plugin failed x7E"},
  };
  wpi_->m_PluginGuid = GUID{0xABCDEF01, 1, 2, {3}};
  for (const Case& c : cases) {
    wpi_->lbPsi2 = FALSE;
    wpi_->mh_Dll = c.loaded ? GetModuleHandleW(nullptr) : nullptr;
    // Set in each round, so that no message from the round before can decide the text.
    wcscpy(wpi_->ms_ErrorLine, c.preset);
    far3::PluginInfo pi = Ask();
    ASSERT_EQ(1u, pi.PluginMenu.Count);
    EXPECT_STREQ(c.text, pi.PluginMenu.Strings[0]);
    // The diagnostic item carries the plugin's own GUID rather than one made for a menu key.
    EXPECT_EQ(0, memcmp(&wpi_->m_PluginGuid, pi.PluginMenu.Guids, sizeof(GUID)));
    EXPECT_EQ(0, g_infoCalls);
  }
}

TEST_F(StartupInfoTest, GlobalInfoComesFromTheInstance) {
  wpi_->mh_Loader = reinterpret_cast<HMODULE>(0x7FFF0000);  // fallback identity
  far3::GlobalInfo gi = {};
  // An arbitrary size, chosen to show that the call leaves StructSize as the host set it.
  gi.StructSize = 1234;
  GetGlobalInfoW(wpi_, &gi);
  EXPECT_EQ(1234u, gi.StructSize);
  EXPECT_EQ(3u, gi.MinFarVersion.Major);
  EXPECT_EQ(2949u, gi.MinFarVersion.Build);
  EXPECT_EQ(0, memcmp(&wpi_->m_PluginGuid, &gi.Guid, sizeof(GUID)));
  // This compares addresses: Title points at the instance's own buffer and is valid only as long
  // as the instance.
  EXPECT_EQ(wpi_->ms_Title, gi.Title);
  EXPECT_STREQ(L"Kestrix", gi.Title);
  EXPECT_STREQ(L"Far2->Far3 plugin wrapper", gi.Description);
  EXPECT_STREQ(L"Vellmora", gi.Author);
}

// Every member of psi2 and fsf2 is the loader's service, the host's own
// function or Kestrix's, by the tables the Far 2 library relies on.
TEST_F(StartupInfoTest, Far2TablesMemberByMember) {
  far3::FarStandardFunctions& h = wpi_->fsf3;
  unsigned char* hb = reinterpret_cast<unsigned char*>(&h);
  // Gives each pointer slot of the host's table a value of its own, 0x90000000 plus its offset, so
  // the slot at offset 16 holds 0x90000010. Steps of four fit the pointers of a 32-bit build, and
  // the first four bytes are left alone. This must happen before BuildFar2Tables takes the host's
  // functions over.
  for (size_t off = 4; off < sizeof(h); off += 4)
    *reinterpret_cast<UINT_PTR*>(hb + off) = 0x90000000 + off;
  BuildFar2Tables(wpi_);
  const EntryPoint* s = wpi_->m_Services;
  // P and S turn functions of different types into plain integers, so that one table can compare
  // them all.
  auto P = [](const void* f) { return reinterpret_cast<UINT_PTR>(f); };
  auto S = [&](int i) { return reinterpret_cast<UINT_PTR>(s[i]); };

  const far2::FarStandardFunctions& f = wpi_->fsf2;
  // With 4-byte pointers this is 4 for the size, 192 for the 48 functions listed below and 32 for
  // the eight reserved fields, 228 in all.
  EXPECT_EQ(228, f.StructSize);
  // The rows follow the three sources: the host's functions up to AddEndSlash, then the loader's
  // services from qsort on, and last the four functions that Kestrix supplies itself.
  struct Host { UINT_PTR got, want; const char* name; } host[] = {
    {P((void*)f.atoi), P((void*)h.atoi), "atoi"}, {P((void*)f.atoi64), P((void*)h.atoi64), "atoi64"},
    {P((void*)f.itoa), P((void*)h.itoa), "itoa"}, {P((void*)f.itoa64), P((void*)h.itoa64), "itoa64"},
    {P((void*)f.sprintf), P((void*)h.sprintf), "sprintf"}, {P((void*)f.sscanf), P((void*)h.sscanf), "sscanf"},
    {P((void*)f.snprintf), P((void*)h.snprintf), "snprintf"},
    {P((void*)f.LIsLower), P((void*)h.LIsLower), "LIsLower"}, {P((void*)f.LIsUpper), P((void*)h.LIsUpper), "LIsUpper"},
    {P((void*)f.LIsAlpha), P((void*)h.LIsAlpha), "LIsAlpha"}, {P((void*)f.LIsAlphanum), P((void*)h.LIsAlphanum), "LIsAlphanum"},
    {P((void*)f.LUpper), P((void*)h.LUpper), "LUpper"}, {P((void*)f.LLower), P((void*)h.LLower), "LLower"},
    {P((void*)f.LUpperBuf), P((void*)h.LUpperBuf), "LUpperBuf"}, {P((void*)f.LLowerBuf), P((void*)h.LLowerBuf), "LLowerBuf"},
    {P((void*)f.LStrupr), P((void*)h.LStrupr), "LStrupr"}, {P((void*)f.LStrlwr), P((void*)h.LStrlwr), "LStrlwr"},
    {P((void*)f.LStricmp), P((void*)h.LStricmp), "LStricmp"}, {P((void*)f.LStrnicmp), P((void*)h.LStrnicmp), "LStrnicmp"},
    {P((void*)f.Unquote), P((void*)h.Unquote), "Unquote"}, {P((void*)f.LTrim), P((void*)h.LTrim), "LTrim"},
    {P((void*)f.RTrim), P((void*)h.RTrim), "RTrim"}, {P((void*)f.Trim), P((void*)h.Trim), "Trim"},
    {P((void*)f.TruncStr), P((void*)h.TruncStr), "TruncStr"}, {P((void*)f.TruncPathStr), P((void*)h.TruncPathStr), "TruncPathStr"},
    {P((void*)f.QuoteSpaceOnly), P((void*)h.QuoteSpaceOnly), "QuoteSpaceOnly"},
    {P((void*)f.PointToName), P((void*)h.PointToName), "PointToName"},
    {P((void*)f.AddEndSlash), P((void*)h.AddEndSlash), "AddEndSlash"},
    {P((void*)f.qsort), S(SVC_qsort), "qsort"}, {P((void*)f.bsearch), S(SVC_bsearch), "bsearch"},
    {P((void*)f.qsortex), S(SVC_qsortex), "qsortex"}, {P((void*)f.GetPathRoot), S(SVC_GetPathRoot), "GetPathRoot"},
    {P((void*)f.CopyToClipboard), S(SVC_CopyToClipboard), "CopyToClipboard"},
    {P((void*)f.PasteFromClipboard), S(SVC_PasteFromClipboard), "PasteFromClipboard"},
    {P((void*)f.XLat), S(SVC_XLat), "XLat"}, {P((void*)f.GetFileOwner), S(SVC_GetFileOwner), "GetFileOwner"},
    {P((void*)f.GetNumberOfLinks), S(SVC_GetNumberOfLinks), "GetNumberOfLinks"},
    {P((void*)f.FarRecursiveSearch), S(SVC_FarRecursiveSearch), "FarRecursiveSearch"},
    {P((void*)f.MkTemp), S(SVC_MkTemp), "MkTemp"}, {P((void*)f.ProcessName), S(SVC_ProcessName), "ProcessName"},
    {P((void*)f.MkLink), S(SVC_MkLink), "MkLink"}, {P((void*)f.ConvertPath), S(SVC_ConvertPath), "ConvertPath"},
    {P((void*)f.GetReparsePointInfo), S(SVC_GetReparsePointInfo), "GetReparsePointInfo"},
    {P((void*)f.GetCurrentDirectory), S(SVC_GetCurrentDirectory), "GetCurrentDirectory"},
    {P((void*)f.FarKeyToName), P((void*)&FarKeyToName), "FarKeyToName"},
    {P((void*)f.FarNameToKey), P((void*)&FarNameToKey), "FarNameToKey"},
    {P((void*)f.FarInputRecordToKey), P((void*)&FarInputRecordToKey), "FarInputRecordToKey"},
    {P((void*)f.DeleteBuffer), P((void*)&DeleteBuffer), "DeleteBuffer"},
  };
  for (const Host& m : host) EXPECT_EQ(m.want, m.got) << m.name;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(0u, f.Reserved[i]);

  const far2::PluginStartupInfo& p = wpi_->psi2;
  // The 27 services below and the six other members take 4 bytes each, which makes 132.
  EXPECT_EQ(132, p.StructSize);
  // These members point into the instance itself, so the library may use the tables only while the
  // instance exists.
  EXPECT_EQ(wpi_->ms_PluginPath, p.ModuleName);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(wpi_->mh_Dll), p.ModuleNumber);
  EXPECT_EQ(wpi_->ms_RegRoot, p.RootKey);
  EXPECT_EQ(&wpi_->fsf2, p.FSF);
  EXPECT_EQ(0u, p.Reserved);
  // Only the service number is stored with each row. S() looks up the expected address when the
  // rows are compared.
  struct Svc { UINT_PTR got; int svc; const char* name; } svc[] = {
    {P((void*)p.Menu), SVC_Menu, "Menu"}, {P((void*)p.Message), SVC_Message, "Message"},
    {P((void*)p.GetMsg), SVC_GetMsg, "GetMsg"}, {P((void*)p.Control), SVC_Control, "Control"},
    {P((void*)p.SaveScreen), SVC_SaveScreen, "SaveScreen"},
    {P((void*)p.RestoreScreen), SVC_RestoreScreen, "RestoreScreen"},
    {P((void*)p.GetDirList), SVC_GetDirList, "GetDirList"},
    {P((void*)p.GetPluginDirList), SVC_GetPluginDirList, "GetPluginDirList"},
    {P((void*)p.FreeDirList), SVC_FreeDirList, "FreeDirList"},
    {P((void*)p.FreePluginDirList), SVC_FreePluginDirList, "FreePluginDirList"},
    {P((void*)p.Viewer), SVC_Viewer, "Viewer"}, {P((void*)p.Editor), SVC_Editor, "Editor"},
    {P((void*)p.CmpName), SVC_CmpName, "CmpName"}, {P((void*)p.Text), SVC_Text, "Text"},
    {P((void*)p.EditorControl), SVC_EditorControl, "EditorControl"},
    {P((void*)p.ShowHelp), SVC_ShowHelp, "ShowHelp"}, {P((void*)p.AdvControl), SVC_AdvControl, "AdvControl"},
    {P((void*)p.InputBox), SVC_InputBox, "InputBox"}, {P((void*)p.DialogInit), SVC_DialogInit, "DialogInit"},
    {P((void*)p.DialogRun), SVC_DialogRun, "DialogRun"}, {P((void*)p.DialogFree), SVC_DialogFree, "DialogFree"},
    {P((void*)p.SendDlgMessage), SVC_SendDlgMessage, "SendDlgMessage"},
    {P((void*)p.DefDlgProc), SVC_DefDlgProc, "DefDlgProc"},
    {P((void*)p.ViewerControl), SVC_ViewerControl, "ViewerControl"},
    {P((void*)p.PluginsControl), SVC_PluginsControl, "PluginsControl"},
    {P((void*)p.FileFilterControl), SVC_FileFilterControl, "FileFilterControl"},
    {P((void*)p.RegExpControl), SVC_RegExpControl, "RegExpControl"},
  };
  for (const Svc& m : svc) EXPECT_EQ(S(m.svc), m.got) << m.name;
}
