// Opening from every source the host has, and the end of an instance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/module_state.h"
#include "plugin/open_exit.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "support/temp_folder.h"

using namespace kestrix;

namespace {

// One recorded call into the fake plugin. Both opening fakes append to g_calls, and a test reads
// the entry back after Open returns. Which fields are filled depends on the entry point and on the
// source: analyse, dialog and name stay empty unless the call carried that kind of data.
struct Far2Call {
  std::string what;
  int from;
  INT_PTR item;
  std::wstring name;
  std::vector<unsigned char> data;
  int opMode;
  far2::AnalyseData analyse;
  far2::OpenDlgPluginData dialog;
};
// The fakes are plain exported-style functions with no context argument, so what they record and
// what they answer lives in globals. SetUp resets all of them but g_exitCalls, which the ExitFar
// test clears itself.
std::vector<Far2Call> g_calls;
HANDLE g_openResult;
intptr_t g_macroArea;
int g_exitCalls;

// The meaning of item depends on from: a record, a text or a plain number. Records and texts are
// copied during the call, so the checks do not depend on how long the caller keeps them.
HANDLE WINAPI FakeOpenPlugin(int from, INT_PTR item) {
  Far2Call c{"OpenPluginW", from, item, L"", {}, 0, {}, {}};
  if ((from & 0xFF) == far2::OPEN_ANALYSE) c.analyse = *reinterpret_cast<far2::AnalyseData*>(item);
  if (from == far2::OPEN_DIALOG) c.dialog = *reinterpret_cast<far2::OpenDlgPluginData*>(item);
  // A null command line leaves the name empty, so only the raw item tells null from an empty text.
  if (from == far2::OPEN_COMMANDLINE && item) c.name = reinterpret_cast<const wchar_t*>(item);
  g_calls.push_back(c);
  return g_openResult;
}

// The size goes into item as well as into the length of data, so a call with no bytes can still be
// checked.
HANDLE WINAPI FakeOpenFilePlugin(const wchar_t* name, const unsigned char* data, int size, int opMode) {
  Far2Call c{"OpenFilePluginW", 0, 0, name ? name : L"", {}, opMode, {}, {}};
  if (data && size > 0) c.data.assign(data, data + size);
  c.item = size;
  g_calls.push_back(c);
  return g_openResult;
}

int WINAPI FakeAnalyse(const far2::AnalyseData*) { return 0; }
int WINAPI FakeSetFindList(HANDLE, const far2::PluginPanelItem*, int) { return 1; }
void WINAPI FakeExit() { ++g_exitCalls; }
int WINAPI FakeGetGlobalInfo() { return 0; }

intptr_t WINAPI FakeMacroControl(const GUID*, far3::FAR_MACRO_CONTROL_COMMANDS cmd, intptr_t, void*) {
  return cmd == far3::MCTL_GETAREA ? g_macroArea : 0;
}

// Returns the size needed with the terminator and copies only when the buffer is large enough, so
// a caller can ask first with no buffer: "abc" needs 4. The path itself comes back unchanged.
size_t WINAPI FakeConvertPath(far3::CONVERTPATHMODES, const wchar_t* src, wchar_t* dest, size_t size) {
  size_t need = wcslen(src) + 1;
  if (dest && size >= need) wcscpy(dest, src);
  return need;
}

// The two GUIDs of a pair differ only in the first byte of Data4, so a lookup that compared just
// the leading fields would take item 1 for item 0.
const GUID kPlugin0 = {0x11111111, 0, 0, {1}};
const GUID kPlugin1 = {0x11111111, 0, 0, {2}};
const GUID kDisk0 = {0x22222222, 0, 0, {1}};
const GUID kDisk1 = {0x22222222, 0, 0, {2}};
const GUID kOther = {0x33333333, 0, 0, {9}};
const GUID kZero = {};

// Builds a wrapped plugin with two plugins-menu items, two disk-menu items and OpenPluginW as its
// opening export. Tests add or remove exports on wpi_ before calling Open, which sends a Far 3
// opening through OpenW; the fakes then show what reached the Far 2 side. Each test gets a new
// object, so such changes do not carry over.
class OpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module is started before the first wrapper allocation, and TearDown goes the other way
    // round: the object is deleted first, then the module is shut down.
    ModuleStartup(GetModuleHandleW(nullptr));
    LoaderInfo info = {};
    info.StructSize = 528;
    wpi_ = WrapperNew<WrappedPlugin>(&info);
    wpi_->m_Far2Exports.OpenPluginW = reinterpret_cast<FARPROC>(&FakeOpenPlugin);
    static GUID plugin[] = {kPlugin0, kPlugin1};
    static GUID disk[] = {kDisk0, kDisk1};
    // The GUID arrays are copied into wrapper-heap blocks instead of pointing at the static
    // arrays, and the fixture does not free them itself. The counts must match the copied arrays,
    // because a GUID's position in them is the item index the tests expect.
    wpi_->mp_PluginMenuGuids = static_cast<GUID*>(WrapperAlloc(sizeof(plugin)));
    memcpy(wpi_->mp_PluginMenuGuids, plugin, sizeof(plugin));
    wpi_->mn_PluginMenuGuids = 2;
    wpi_->mp_DiskMenuGuids = static_cast<GUID*>(WrapperAlloc(sizeof(disk)));
    memcpy(wpi_->mp_DiskMenuGuids, disk, sizeof(disk));
    wpi_->mn_DiskMenuGuids = 2;
    wpi_->psi3.MacroControl = &FakeMacroControl;
    wpi_->fsf3.ConvertPath = &FakeConvertPath;
    g_calls.clear();
    // An arbitrary value that is neither null nor one of the negative failure values, so a test
    // can see the plugin's own handle come through.
    g_openResult = reinterpret_cast<HANDLE>(0x4242);
    g_macroArea = 0;
  }
  void TearDown() override {
    WrapperDelete(wpi_);
    ModuleShutdown();
  }
  // The source is taken as an int and cast, so tests can also pass values outside the enumeration,
  // such as 12 or 0x101. The OpenInfo lives only for the duration of the call.
  HANDLE Open(int from, const GUID* guid, intptr_t data) {
    far3::OpenInfo oi = {sizeof(far3::OpenInfo), (far3::OPENFROM)from, guid, data};
    return OpenW(wpi_, &oi);
  }
  WrappedPlugin* wpi_;
};

}  // namespace

// The index is the GUID's position in the array for that menu, so kDisk1 gives 1. A GUID that is
// missing from that array, zero or null falls back to item 0, and the plugin is still called.
TEST_F(OpenTest, MenuOpeningsTurnGuidsBackIntoIndexes) {
  struct Case { int from; const GUID* guid; int far2From; INT_PTR item; } cases[] = {
    {far3::OPEN_RIGHTDISKMENU, &kDisk1, far2::OPEN_DISKMENU, 1},
    {far3::OPEN_LEFTDISKMENU, &kDisk0, far2::OPEN_DISKMENU, 0},
    {far3::OPEN_LEFTDISKMENU, &kPlugin1, far2::OPEN_DISKMENU, 0},  // not a disk item
    {far3::OPEN_PLUGINSMENU, &kPlugin1, far2::OPEN_PLUGINSMENU, 1},
    {far3::OPEN_PLUGINSMENU, &kOther, far2::OPEN_PLUGINSMENU, 0},
    {far3::OPEN_PLUGINSMENU, &kZero, far2::OPEN_PLUGINSMENU, 0},
    {far3::OPEN_PLUGINSMENU, nullptr, far2::OPEN_PLUGINSMENU, 0},
    {0x101, &kPlugin1, far2::OPEN_PLUGINSMENU, 1},  // only the low byte selects
  };
  for (const Case& c : cases) {
    g_calls.clear();
    EXPECT_EQ(reinterpret_cast<HANDLE>(0x4242), Open(c.from, c.guid, 0)) << c.from;
    // An assertion that ends the test, because the next lines read g_calls[0].
    ASSERT_EQ(1u, g_calls.size()) << c.from;
    EXPECT_EQ(c.far2From, g_calls[0].from) << c.from;
    EXPECT_EQ(c.item, g_calls[0].item) << c.from;
  }
}

// A file panel value goes through as it is, while a command line is taken out of its Far 3 record:
// the item must be the very CommandLine pointer, not a copy and not the record's address.
TEST_F(OpenTest, SourcesPassTheirData) {
  far3::OpenCommandLineInfo cmd = {sizeof(cmd), L"cmd args"};
  struct Case { int from; intptr_t data; int far2From; INT_PTR item; } cases[] = {
    {far3::OPEN_FILEPANEL, 0x7007, far2::OPEN_FILEPANEL, 0x7007},
    {far3::OPEN_COMMANDLINE, reinterpret_cast<intptr_t>(&cmd), far2::OPEN_COMMANDLINE,
     reinterpret_cast<INT_PTR>(cmd.CommandLine)},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    Open(c.from, nullptr, c.data);
    ASSERT_EQ(1u, g_calls.size()) << c.from;
    EXPECT_EQ(c.far2From, g_calls[0].from);
    EXPECT_EQ(c.item, g_calls[0].item);
  }
}

// From the editor or the viewer the host names the chosen plugins-menu item
// by GUID and passes no data; the plugin gets the item's index.
TEST_F(OpenTest, EditorAndViewerMenusPassTheItemIndexFromTheGuid) {
  struct Case { int from; const GUID* guid; int far2From; INT_PTR item; } cases[] = {
    {far3::OPEN_EDITOR, &kPlugin1, far2::OPEN_EDITOR, 1},
    {far3::OPEN_EDITOR, &kPlugin0, far2::OPEN_EDITOR, 0},
    {far3::OPEN_VIEWER, &kPlugin1, far2::OPEN_VIEWER, 1},
    {far3::OPEN_VIEWER, &kDisk1, far2::OPEN_VIEWER, 0},  // not a plugins-menu item
    {far3::OPEN_VIEWER, nullptr, far2::OPEN_VIEWER, 0},
  };
  // The data is 0 in each case, so an index of 1 can only have come from the GUID.
  for (const Case& c : cases) {
    g_calls.clear();
    Open(c.from, c.guid, 0);
    ASSERT_EQ(1u, g_calls.size()) << c.from;
    EXPECT_EQ(c.far2From, g_calls[0].from) << c.from;
    EXPECT_EQ(c.item, g_calls[0].item) << c.from;
  }
}

TEST_F(OpenTest, UnservableSourcesGiveNullWithoutACall) {
  EXPECT_EQ(nullptr, Open(far3::OPEN_FINDLIST, nullptr, 0x1234));  // no SetFindListW
  EXPECT_EQ(nullptr, Open(12, nullptr, 0));
  // Without OpenPluginW even a valid menu item gives null. The export is put back below, because
  // the find list is delivered through OpenPluginW and SetFindListW only has to be present.
  wpi_->m_Far2Exports.OpenPluginW = nullptr;
  EXPECT_EQ(nullptr, Open(far3::OPEN_PLUGINSMENU, &kPlugin0, 0));
  EXPECT_TRUE(g_calls.empty());

  wpi_->m_Far2Exports.OpenPluginW = reinterpret_cast<FARPROC>(&FakeOpenPlugin);
  wpi_->m_Far2Exports.SetFindListW = reinterpret_cast<FARPROC>(&FakeSetFindList);
  Open(far3::OPEN_FINDLIST, nullptr, 0x1234);
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(far2::OPEN_FINDLIST, g_calls[0].from);
  EXPECT_EQ(0x1234, g_calls[0].item);
}

// A menu opening has one failure value for the host: -1 (INVALID_HANDLE_VALUE), -2 and null from
// the plugin all become null. Any other handle passes unchanged.
TEST_F(OpenTest, Far2ResultsMapToHostHandles) {
  struct Case { int from; HANDLE far2; HANDLE host; } cases[] = {
    {far3::OPEN_PLUGINSMENU, INVALID_HANDLE_VALUE, nullptr},
    {far3::OPEN_PLUGINSMENU, reinterpret_cast<HANDLE>(-2), nullptr},
    {far3::OPEN_PLUGINSMENU, nullptr, nullptr},
    {far3::OPEN_PLUGINSMENU, reinterpret_cast<HANDLE>(0x99), reinterpret_cast<HANDLE>(0x99)},
  };
  for (const Case& c : cases) {
    g_openResult = c.far2;
    EXPECT_EQ(c.host, Open(c.from, nullptr, 0));
  }
}

TEST_F(OpenTest, MacroCallsUseTheHostAreaAndTheFirstValue) {
  // The record refers to this one-element array, so the loop changes type and value in place
  // without rebuilding the record.
  far3::FarMacroValue values[1];
  far3::OpenMacroInfo macro = {sizeof(macro), 1, values};
  wpi_->m_Info2.SysID = 0x5678;
  // The low word of the expected source follows the macro area: 3 gives 5, 1 gives 7, 2 gives 6,
  // 16 gives 8 and 7 gives 0. The high word follows the value type: a string adds 0x20000 to the
  // 0x10000 of the other types, so area 3 with a string is 0x30005.
  struct Case { intptr_t area; far3::FARMACROVARTYPE type; int far2From; } cases[] = {
    {3, far3::FMVT_STRING, 0x30005},
    {1, far3::FMVT_INTEGER, 0x10007},
    {2, far3::FMVT_DOUBLE, 0x10006},
    {16, far3::FMVT_INTEGER, 0x10008},
    {7, far3::FMVT_BOOLEAN, 0x10000},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    g_macroArea = c.area;
    values[0].Type = c.type;
    INT_PTR expectedItem = 0;
    if (c.type == far3::FMVT_STRING) {
      values[0].String = L"arg";
      expectedItem = reinterpret_cast<INT_PTR>(values[0].String);
    } else if (c.type == far3::FMVT_INTEGER) {
      // Wider than 32 bits on purpose: only the low half, 7, reaches the plugin.
      values[0].Integer = 0x100000007LL;
      expectedItem = 7;
    } else if (c.type == far3::FMVT_DOUBLE) {
      // The fraction is cut off, not rounded, so 12.9 arrives as 12.
      values[0].Double = 12.9;
      expectedItem = 12;
    } else {
      // A boolean is not passed on: the value is 1, yet the expected item stays 0.
      values[0].Integer = 1;
    }
    EXPECT_EQ(reinterpret_cast<HANDLE>(0x4242),
              Open(far3::OPEN_FROMMACRO, nullptr, reinterpret_cast<intptr_t>(&macro)));
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(c.far2From, g_calls[0].from) << c.area;
    EXPECT_EQ(expectedItem, g_calls[0].item) << c.area;
  }
}

// Far 3 reads a macro-call answer from 0x10000 up as a FarMacroCall record;
// the plugin's answer becomes what Far 2 gave the macro.
TEST_F(OpenTest, MacroCallAnswersAreNeverPointersForTheHost) {
  wpi_->m_Info2.SysID = 0x5678;
  // The limit lies between 0xFFFF, which passes unchanged, and 0x10000, which becomes 1. Here -2
  // counts as an answer and gives 1, although a menu opening turns it into null.
  struct Case { HANDLE far2; HANDLE host; } cases[] = {
    {INVALID_HANDLE_VALUE, nullptr},
    {nullptr, nullptr},
    {reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(1)},
    {reinterpret_cast<HANDLE>(0xFFFF), reinterpret_cast<HANDLE>(0xFFFF)},
    {reinterpret_cast<HANDLE>(0x10000), reinterpret_cast<HANDLE>(1)},
    {reinterpret_cast<HANDLE>(0x00A41230), reinterpret_cast<HANDLE>(1)},  // a panel handle
    {reinterpret_cast<HANDLE>(-2), reinterpret_cast<HANDLE>(1)},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    g_openResult = c.far2;
    EXPECT_EQ(c.host, Open(far3::OPEN_FROMMACRO, nullptr, 0)) << c.far2;
    EXPECT_EQ(1u, g_calls.size());
  }
}

// A zero SysID stops the call before the plugin is reached. The answer is INVALID_HANDLE_VALUE,
// not the null that other unservable sources give.
TEST_F(OpenTest, MacroCallWithoutSysIdIsNotMade) {
  wpi_->m_Info2.SysID = 0;
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(far3::OPEN_FROMMACRO, nullptr, 0));
  EXPECT_TRUE(g_calls.empty());
}

// What happens depends on the handle in the record. A null handle opens the plugin with the
// analysed file, INVALID_HANDLE_VALUE is returned at once, and any other handle is returned as the
// already opened panel, with the kept analysis copy released.
TEST_F(OpenTest, AnalysisHandOver) {
  wpi_->m_Far2Exports.AnalyseW = reinterpret_cast<FARPROC>(&FakeAnalyse);
  unsigned char buffer[4] = {1, 2, 3, 4};
  // The low half of the mode is 0x100 + 0x80 + 0x01, and only 0x01 arrives at the plugin.
  far3::AnalyseInfo ai = {sizeof(ai), L"arc.zip", buffer, 4, 0xFFFFFFFF00000181ULL};
  far3::OpenAnalyseInfo oa = {sizeof(oa), &ai, nullptr};

  EXPECT_EQ(reinterpret_cast<HANDLE>(0x4242),
            Open(far3::OPEN_ANALYSE, nullptr, reinterpret_cast<intptr_t>(&oa)));
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(far2::OPEN_ANALYSE, g_calls[0].from);
  EXPECT_EQ(20, g_calls[0].analyse.StructSize);
  EXPECT_STREQ(L"arc.zip", g_calls[0].analyse.lpwszFileName);
  EXPECT_EQ(4u, g_calls[0].analyse.dwBufferSize);
  EXPECT_EQ(0x01, g_calls[0].analyse.OpMode);  // 0x80 and the high word dropped

  g_calls.clear();
  g_openResult = reinterpret_cast<HANDLE>(-2);
  // For an analysis a plugin result of -2 becomes INVALID_HANDLE_VALUE, where a menu opening would
  // give null.
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(far3::OPEN_ANALYSE, nullptr, reinterpret_cast<intptr_t>(&oa)));

  g_calls.clear();
  oa.Handle = INVALID_HANDLE_VALUE;
  // Any block will do here; the test only watches whether the field is kept or cleared.
  wpi_->mp_AnalyseCopy = WrapperAlloc(8);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Open(far3::OPEN_ANALYSE, nullptr, reinterpret_cast<intptr_t>(&oa)));
  EXPECT_NE(nullptr, wpi_->mp_AnalyseCopy);  // the early return keeps it
  oa.Handle = reinterpret_cast<HANDLE>(0x777);
  EXPECT_EQ(reinterpret_cast<HANDLE>(0x777),
            Open(far3::OPEN_ANALYSE, nullptr, reinterpret_cast<intptr_t>(&oa)));
  EXPECT_EQ(nullptr, wpi_->mp_AnalyseCopy);
  EXPECT_EQ(nullptr, Open(far3::OPEN_ANALYSE, nullptr, 0));
  // The list was last cleared before the two ready handles and the null data were tried, so this
  // covers all three openings.
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(OpenTest, ShortcutsOpenTheHostFileOrTheMenu) {
  testing_support::TempFolder folder;
  std::wstring file = folder.file(L"host.bin");
  {
    // Share mode 0 keeps others from opening the file while this handle is open, so it must be
    // closed before the shortcut is opened.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::vector<unsigned char> bytes(10000);
    // The pattern makes each position checkable: byte 8191 is 57337 modulo 256, which is 249, so a
    // buffer left at zero past some point would be noticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)(i * 7);
    DWORD put;
    WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr);
    CloseHandle(h);
  }
  wpi_->m_Far2Exports.OpenFilePluginW = reinterpret_cast<FARPROC>(&FakeOpenFilePlugin);
  far3::OpenShortcutInfo sc = {sizeof(sc), file.c_str(), L"data", 0};
  Open(far3::OPEN_SHORTCUT, nullptr, reinterpret_cast<intptr_t>(&sc));
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ("OpenFilePluginW", g_calls[0].what);
  EXPECT_EQ(file, g_calls[0].name);
  // The file has 10000 bytes but the plugin is offered only the first 8192.
  ASSERT_EQ(8192u, g_calls[0].data.size());
  EXPECT_EQ((unsigned char)(8191 * 7), g_calls[0].data[8191]);
  EXPECT_EQ(0, g_calls[0].opMode);

  g_calls.clear();
  sc.HostFile = folder.file(L"missing.bin").c_str();
  std::wstring missing = sc.HostFile;
  sc.HostFile = missing.c_str();
  Open(far3::OPEN_SHORTCUT, nullptr, reinterpret_cast<intptr_t>(&sc));
  ASSERT_EQ(1u, g_calls.size());
  EXPECT_EQ(0, g_calls[0].item);  // a file that does not open is offered with 0 bytes

  // No host file: the shortcut's own data goes to OpenPluginW, as Far 2
  // passes it, whether or not the module opens files.
  sc.HostFile = nullptr;
  g_calls.clear();
  // OpenFilePluginW is still set and there is one menu string, which are the conditions for
  // opening from the menu further down. The shortcut's data takes precedence over that. A null and
  // an empty host file count the same.
  wpi_->m_Info2.PluginMenuStringsNumber = 1;
  Open(far3::OPEN_SHORTCUT, nullptr, reinterpret_cast<intptr_t>(&sc));
  sc.HostFile = L"";
  Open(far3::OPEN_SHORTCUT, nullptr, reinterpret_cast<intptr_t>(&sc));
  ASSERT_EQ(2u, g_calls.size());
  for (const Far2Call& c : g_calls) {
    EXPECT_EQ("OpenPluginW", c.what);
    EXPECT_EQ(far2::OPEN_SHORTCUT, c.from);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(sc.ShortcutData), c.item);
  }

  // Neither a host file nor data: a module that opens files is opened from
  // its menu or with an empty command line.
  const wchar_t* const noData[] = {nullptr, L""};
  // Each pass makes three openings. With file opening and exactly one menu string the plugin is
  // opened as menu item 0; with two strings there is no single item to pick, so it gets an empty
  // command line. Without OpenFilePluginW the shortcut itself is passed on, and its item is the
  // data pointer as given, null or empty.
  for (const wchar_t* data : noData) {
    sc.HostFile = nullptr;
    sc.ShortcutData = data;
    g_calls.clear();
    // Set again in each pass, because the end of the pass clears it.
    wpi_->m_Far2Exports.OpenFilePluginW = reinterpret_cast<FARPROC>(&FakeOpenFilePlugin);
    wpi_->m_Info2.PluginMenuStringsNumber = 1;
    Open(far3::OPEN_SHORTCUT, nullptr, reinterpret_cast<intptr_t>(&sc));
    wpi_->m_Info2.PluginMenuStringsNumber = 2;
    Open(far3::OPEN_SHORTCUT, nullptr, reinterpret_cast<intptr_t>(&sc));
    wpi_->m_Far2Exports.OpenFilePluginW = nullptr;
    Open(far3::OPEN_SHORTCUT, nullptr, reinterpret_cast<intptr_t>(&sc));
    ASSERT_EQ(3u, g_calls.size());
    EXPECT_EQ(far2::OPEN_PLUGINSMENU, g_calls[0].from);
    EXPECT_EQ(0, g_calls[0].item);
    EXPECT_EQ(far2::OPEN_COMMANDLINE, g_calls[1].from);
    EXPECT_EQ(L"", g_calls[1].name);
    EXPECT_EQ(far2::OPEN_SHORTCUT, g_calls[2].from);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(data), g_calls[2].item);
  }
}

// A forced prefix sends the whole command line to OpenFilePluginW as a file name, but only while
// the plugin has no CommandPrefix of its own. With "own" set, the same command goes to
// OpenPluginW.
TEST_F(OpenTest, ForcedPrefixOpensTheCommandLineAsAFile) {
  wcscpy(wpi_->ms_ForcePrefix, L"zz");
  wpi_->m_Far2Exports.OpenFilePluginW = reinterpret_cast<FARPROC>(&FakeOpenFilePlugin);
  far3::OpenCommandLineInfo cmd = {sizeof(cmd), L"archive.zz"};
  Open(far3::OPEN_COMMANDLINE, nullptr, reinterpret_cast<intptr_t>(&cmd));
  wpi_->m_Info2.CommandPrefix = L"own";
  Open(far3::OPEN_COMMANDLINE, nullptr, reinterpret_cast<intptr_t>(&cmd));
  ASSERT_EQ(2u, g_calls.size());
  EXPECT_EQ("OpenFilePluginW", g_calls[0].what);
  EXPECT_EQ(L"archive.zz", g_calls[0].name);
  EXPECT_EQ("OpenPluginW", g_calls[1].what);  // the plugin's own prefix wins
}

TEST_F(OpenTest, DialogOpeningNamesTheWrapperTheLibraryKnows) {
  // Only the address matters; it shows that the plugin receives the mapped pointer instead of the
  // host's handle.
  int wrapperStandIn = 0;
  HANDLE hostDialog = reinterpret_cast<HANDLE>(0xD1A1);
  (*g_WrapperByFar3Dialog)[hostDialog] = &wrapperStandIn;
  // Three openings in turn: a handle found in the map is replaced by its wrapper, an unknown
  // handle passes unchanged, and missing data still reaches the plugin, with a null dialog. The
  // item number comes from the GUID, so kPlugin1 gives 1.
  far3::OpenDlgPluginData dlg = {sizeof(dlg), hostDialog};
  Open(far3::OPEN_DIALOG, &kPlugin1, reinterpret_cast<intptr_t>(&dlg));
  dlg.hDlg = reinterpret_cast<HANDLE>(0xBEEF);
  Open(far3::OPEN_DIALOG, nullptr, reinterpret_cast<intptr_t>(&dlg));
  Open(far3::OPEN_DIALOG, nullptr, 0);
  ASSERT_EQ(3u, g_calls.size());
  EXPECT_EQ(1, g_calls[0].dialog.ItemNumber);
  EXPECT_EQ(&wrapperStandIn, g_calls[0].dialog.hDlg);
  EXPECT_EQ(reinterpret_cast<HANDLE>(0xBEEF), g_calls[1].dialog.hDlg);
  EXPECT_EQ(nullptr, g_calls[2].dialog.hDlg);
}

// Goes through the four combinations of keeping the library and exporting GetGlobalInfoW. That
// export suppresses the Far 2 exit call, while unloading depends only on the keep flag. The test
// does not use the fixture, so it starts and stops the module itself.
TEST(ExitFar, CallsTheFar2ExitAndUnloadsUnlessKept) {
  ModuleStartup(GetModuleHandleW(nullptr));
  const std::wstring dll = testing_support::BinaryFolder() + L"\\stubmodule.dll";
  for (int keep = 0; keep < 2; ++keep) {
    for (int far3Plugin = 0; far3Plugin < 2; ++far3Plugin) {
      LoaderInfo info = {};
      WrappedPlugin* wpi = WrapperNew<WrappedPlugin>(&info);
      // Takes one reference to the library. If the exit code releases it, the module leaves the
      // process, which GetModuleHandleW shows below without adding a reference of its own.
      wpi->mh_Dll = LoadLibraryW(dll.c_str());
      ASSERT_NE(nullptr, wpi->mh_Dll);
      wpi->mb_DoNotFreeLibrary = keep;
      wpi->m_Far2Exports.ExitFARW = reinterpret_cast<FARPROC>(&FakeExit);
      if (far3Plugin) wpi->m_Far2Exports.GetGlobalInfoW = reinterpret_cast<FARPROC>(&FakeGetGlobalInfo);
      g_exitCalls = 0;
      ExitFARW(wpi, nullptr);
      EXPECT_EQ(far3Plugin ? 0 : 1, g_exitCalls);
      HMODULE still = GetModuleHandleW(L"stubmodule.dll");
      EXPECT_EQ(keep != 0, still != nullptr);
      // Drops the reference that was kept, so the next pass starts with the library unloaded and
      // its result is not affected by this one.
      if (still) FreeLibrary(still);
    }
  }
  ModuleShutdown();
}
