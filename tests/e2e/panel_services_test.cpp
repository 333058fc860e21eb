// The panel-control, directory-list and standard-function services from end
// to end: sample Far 2 plugins run from the plugins menu call their psi and
// fsf members, the loader forwards them to Kestrix, and Kestrix drives the
// simulated host's two file panels, folder lists, file filters, regular
// expressions and sorting.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/far2.h"
#include "file_panels.h"
#include "host_controls.h"
#include "host_dir_lists.h"
#include "support/loader_fixture.h"

namespace e2e {
namespace {

using simhost::HostCall;

// Writes a file with a fixed last-write time, so that equal files compare
// equal whatever the clock did between them.
void WriteFile(const simhost::PluginFolder& folder, const std::wstring& name, const std::string& bytes,
               DWORD stamp = 1000) {
  // The cast is legal because the callers pass folders that are not const themselves. A failed
  // ASSERT returns from this helper only, and the calling test goes on.
  ASSERT_TRUE(const_cast<simhost::PluginFolder&>(folder).WriteBytes(name, bytes));
  // Reopened after the write, since writing would set the time again. FILE_WRITE_ATTRIBUTES is all
  // the access SetFileTime needs.
  HANDLE file = CreateFileW(folder.File(name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  // `stamp` is the low half, in units of 100 ns. Stamps 1000 and 2000 are thus only 100
  // microseconds apart, a difference that NTFS keeps but FAT would round away.
  FILETIME time = {stamp, 0x01D00000};
  SetFileTime(file, &time, &time, &time);
  CloseHandle(file);
}

// Fixture that brackets each test with leak checks. Host lists are reset and must be back at zero
// at the end, while filters and regular expressions are compared with the counts found at the
// start.
class PanelServices : public LoaderTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(left.Create(L"left"));
    ASSERT_TRUE(right.Create(L"right"));
    simhost::ResetHostLists();
    // The mask is set through a free function and could outlast a test that narrowed it, so each
    // test starts from one that lets everything through.
    simhost::SetFilterMask(L"*");
    filters = simhost::LiveFileFilters();
    regexps = simhost::LiveRegExps();
  }
  void TearDown() override {
    EXPECT_EQ(0u, simhost::LiveHostLists()) << "every host list came back";
    EXPECT_EQ(0u, simhost::StrayListFrees());
    EXPECT_EQ(filters, simhost::LiveFileFilters());
    EXPECT_EQ(regexps, simhost::LiveRegExps());
  }
  void StartSample(const std::wstring& dll) {
    Prepare(FolderSpec().Plugin(dll));
    Start();
    sample = GetModuleHandleW(folder.File(dll).c_str());
    ASSERT_NE(nullptr, sample) << "Kestrix did not load " << std::string(dll.begin(), dll.end());
    // RunFromPluginsMenu uses the first GUID without checking, so a sample must offer exactly one
    // item.
    ASSERT_EQ(1u, info.PluginMenu.Guids.size());
  }
  void RunFromPluginsMenu() { plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[0]); }
  // Calls an export that takes no arguments. If the sample is not loaded or lacks the export, the
  // failure is recorded and R() comes back, 0 or a null pointer, so the test does not jump through
  // a null address.
  template <typename R>
  R SampleCall(const char* name) {
    FARPROC fn = sample ? GetProcAddress(sample, name) : nullptr;
    EXPECT_NE(nullptr, fn) << name;
    return fn ? reinterpret_cast<R(WINAPI*)()>(fn)() : R();
  }
  // Names come in panel order, so the lists the tests compare with must follow that order too.
  static std::vector<std::wstring> Selected(const simhost::FilePanel& panel) {
    std::vector<std::wstring> names;
    for (const simhost::PanelEntry& e : panel.items)
      if (e.selected) names.push_back(e.name);
    return names;
  }

  simhost::PluginFolder left, right;
  HMODULE sample = nullptr;
  size_t filters = 0, regexps = 0;
};

TEST_F(PanelServices, ComparePluginSelectsTheDifferencesInBothPanels) {
  WriteFile(left, L"same.txt", "abc");
  WriteFile(left, L"size.txt", "1");
  WriteFile(left, L"time.txt", "tt", 1000);
  WriteFile(left, L"only-left.txt", "L");
  WriteFile(left, L"skipped.log", "log");
  WriteFile(right, L"SAME.TXT", "abc");
  WriteFile(right, L"size.txt", "22");
  WriteFile(right, L"time.txt", "tt", 2000);
  WriteFile(right, L"only-right.txt", "R");
  simhost::SetFilterMask(L"*.txt");
  simhost::FilePanels panels(left.Path(), right.Path());
  StartSample(L"far2compare.dll");
  RunFromPluginsMenu();

  // size.txt and time.txt count once on each side, which makes four, and only-left.txt and
  // only-right.txt add one each. same.txt and SAME.TXT match despite their case, and skipped.log
  // is filtered out.
  EXPECT_EQ(6, SampleCall<int>("CompareDifferences"));
  EXPECT_EQ((std::vector<std::wstring>{L"only-left.txt", L"size.txt", L"time.txt"}), Selected(panels.Left()))
      << panels.Describe();
  EXPECT_EQ((std::vector<std::wstring>{L"only-right.txt", L"size.txt", L"time.txt"}), Selected(panels.Right()));
  // One redraw per panel although three items were selected in each.
  EXPECT_EQ(1, panels.Left().redraws);
  EXPECT_EQ(1, panels.Right().redraws);
  // Item queries at their Far 3 numbers, filters created and freed per panel.
  std::vector<HostCall> control = host.CallsOf("PanelControl");
  size_t items = 0, selections = 0;
  for (const HostCall& c : control) {
    items += c.Int("Command") == far3::FCTL_GETPANELITEM ? 1 : 0;
    selections += c.Int("Command") == far3::FCTL_SETSELECTION ? 1 : 0;
  }
  // The module asks for each item's size, then for the item, which Kestrix
  // asks the host for in two steps.
  EXPECT_EQ(3u * (panels.Left().items.size() + panels.Right().items.size()), items);
  // Four .txt files on each side. The count exceeds the six selected because the plugin also sets
  // the state of same.txt in both panels.
  EXPECT_EQ(8u, selections);  // the files the filter let through
  std::vector<HostCall> filterCalls = host.CallsOf("FileFilterControl");
  ASSERT_FALSE(filterCalls.empty());
  EXPECT_EQ(far3::FFCTL_CREATEFILEFILTER, filterCalls.front().Int("Command"));
  std::vector<HostCall> message = host.CallsOf("Message");
  ASSERT_EQ(1u, message.size());
  EXPECT_EQ(L"6 files differ", message[0].items.at(1));
}

TEST_F(PanelServices, FileCasePluginWalksTheTreeWithGetDirList) {
  // A folder of its own inside the test's folder, without the lock file.
  ASSERT_TRUE(CreateDirectoryW(left.File(L"tree").c_str(), nullptr));
  simhost::PluginFolder tree;
  ASSERT_TRUE(tree.Adopt(left.File(L"tree")));
  WriteFile(tree, L"README.TXT", "r");
  WriteFile(tree, L"Keep.Doc", "k");
  ASSERT_TRUE(CreateDirectoryW(tree.File(L"Sub").c_str(), nullptr));
  WriteFile(tree, L"Sub\\Notes.Txt", "n");
  simhost::FilePanels panels(tree.Path(), right.Path());
  StartSample(L"far2filecase.dll");
  RunFromPluginsMenu();

  // README.TXT, Keep.Doc, the folder Sub and Sub\Notes.Txt. The two .txt files are the ones
  // renamed.
  EXPECT_EQ(4, SampleCall<int>("FileCaseListed"));
  EXPECT_EQ(2, SampleCall<int>("FileCaseRenamed"));
  std::vector<std::wstring> top = tree.List(L"*");
  // The comparison is case-sensitive, so finding the lower-case name proves the rename.
  EXPECT_NE(top.end(), std::find(top.begin(), top.end(), L"readme.txt"));
  EXPECT_NE(top.end(), std::find(top.begin(), top.end(), L"Keep.Doc"));
  WIN32_FIND_DATAW data;
  // The search itself ignores case and would match the old name too; only the comparison with
  // cFileName shows the new spelling.
  HANDLE find = FindFirstFileW(tree.File(L"Sub\\*.txt").c_str(), &data);
  ASSERT_NE(INVALID_HANDLE_VALUE, find);
  EXPECT_STREQ(L"notes.txt", data.cFileName);
  FindClose(find);
  ASSERT_EQ(1u, host.CallsOf("GetDirList").size());
  EXPECT_EQ(tree.Path(), host.CallsOf("GetDirList")[0].Text("Dir"));
  std::vector<HostCall> frees = host.CallsOf("FreeDirList");
  ASSERT_EQ(1u, frees.size());
  // The list must be given back with the same count that GetDirList reported.
  EXPECT_EQ(4, frees[0].Int("nItemsNumber"));
  EXPECT_EQ(1, panels.Left().updates);
  bool renamedInPanel = false;
  // Looks at the panel's own items, which show the new name only if the panel reread the folder
  // after the rename.
  for (const simhost::PanelEntry& e : panels.Left().items) renamedInPanel |= e.name == L"readme.txt";
  EXPECT_TRUE(renamedInPanel) << panels.Describe();
}

TEST_F(PanelServices, SorterPluginOrdersAndFindsItsRecordsThroughItsComparators) {
  StartSample(L"far2sorter.dll");
  RunFromPluginsMenu();
  // Kiwi is fourth by name but third by weight, so the two orders cannot be confused. The searches
  // cover both a hit (kiwi) and a miss (mango).
  EXPECT_STREQ(L"by name: apple,banana,fig,kiwi,plum; kiwi weighs 70; no mango; "
               L"heaviest first: apple,banana,kiwi,fig,plum; direction seen",
               SampleCall<const wchar_t*>("SorterReport"));
  EXPECT_EQ(2u, host.CallsOf("qsort").size());
  EXPECT_EQ(2u, host.CallsOf("bsearch").size());
  EXPECT_FALSE(host.TraceLinesContaining(L"fsf2.FarStdQSortEx").empty());
}

TEST_F(PanelServices, RegexPluginFindsAddressesInTheCommandLine) {
  simhost::FilePanels panels(left.Path(), right.Path());
  panels.CommandLine() = L"mail Ann@Example.com and bob@site.org, not carl@host.net";
  StartSample(L"far2regex.dll");
  RunFromPluginsMenu();
  EXPECT_STREQ(L"2 found: Ann@Example.com(Ann),bob@site.org(bob)", SampleCall<const wchar_t*>("RegexReport"));
  EXPECT_EQ(L"Ann@Example.com(Ann),bob@site.org(bob)", panels.CommandLine());
  std::vector<HostCall> calls = host.CallsOf("RegExpControl");
  ASSERT_FALSE(calls.empty());
  for (const HostCall& c : calls) EXPECT_EQ(0, c.Int("Param1")) << c.Describe();
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The demo's panels scene as a user runs it: both panels before and after,
// with the plugin's selection marked.
TEST(PanelsScene, ShowsBothPanelsAndTheItemsTheComparePluginSelected) {
  std::wstring output;
  int code = RunProcess(L"\"" + BinFolder() + L"kxhost.exe\" twopanels --filter *.txt far2compare.dll", &output);
  ASSERT_EQ(0, code) << std::string(output.begin(), output.end());
  EXPECT_TRUE(Contains(output, L"Far 3 shows its panels"));
  EXPECT_TRUE(Contains(output, L"picks \"Compare panels\" in the plugins menu"));
  EXPECT_TRUE(Contains(output, L"FCTL_GETPANELITEM"));
  EXPECT_TRUE(Contains(output, L"FFCTL_ISFILEINFILTER"));
  EXPECT_TRUE(Contains(output, L"| 4 files differ"));
  size_t after = output.find(L"Far 3's panels afterwards");
  ASSERT_NE(std::wstring::npos, after);
  // Cut to the final picture, because the panels are also drawn before the plugin runs and the
  // same names appear there.
  std::wstring panels = output.substr(after);
  EXPECT_TRUE(Contains(panels, L"* todo.txt"));
  EXPECT_TRUE(Contains(panels, L"* plan.txt"));
  EXPECT_TRUE(Contains(panels, L"* budget.txt"));
  EXPECT_FALSE(Contains(panels, L"* notes.txt"));
  EXPECT_FALSE(Contains(panels, L"* draft.log"));  // the filter kept it out
  EXPECT_TRUE(Contains(output, L"host lists still out: 0, filters still open: 0"));
}

TEST(PanelsScene, BadFileOptionIsAnError) {
  std::wstring output;
  // "nocontent" has no equals sign, so it cannot be split into a name and a text.
  EXPECT_EQ(2, RunProcess(L"\"" + BinFolder() + L"kxhost.exe\" twopanels --left nocontent far2compare.dll", &output));
  EXPECT_TRUE(Contains(output, L"NAME=TEXT"));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A comparator that ignores its arguments and gives inconsistent answers from a fixed starting
// state, so a failing run can be repeated. The state is unsigned because its multiplication
// overflows and must wrap.
int __cdecl Noise(const void*, const void*) {
  static unsigned state = 7;
  state = state * 1103515245u + 12345u;
  return static_cast<int>(state);
}

// Calls a careless Far 2 plugin makes, through the loader's service entry
// points: each gets its neutral answer and the host's lists come back.
TEST_F(PanelServices, CarelessCallsGetNeutralAnswersThroughTheLoader) {
  WriteFile(left, L"one.txt", "1");
  simhost::FilePanels panels(left.Path(), right.Path());
  StartSample(L"far2compare.dll");
  const far2::PluginStartupInfo* psi = SampleCall<const far2::PluginStartupInfo*>("CompareStartupInfo");
  ASSERT_NE(nullptr, psi);
  // Drops the calls made while the plugin started, so the counts below cover only this test's own.
  host.ClearCalls();

  EXPECT_EQ(0, psi->Control(far2::PANEL_ACTIVE, 35, 0, 0));
  EXPECT_EQ(0, psi->Control(far2::PANEL_ACTIVE, -1, 0, 0));
  EXPECT_EQ(0, psi->Control(far2::PANEL_ACTIVE, far2::FCTL_GETPANELINFO, 0, 0));
  std::vector<char> buffer(512, 'x');
  // The folder holds a single file, so index 99 is far past the end. The host is asked, yet the
  // buffer must keep its fill, as the next check on its first byte shows.
  EXPECT_EQ(0, psi->Control(far2::PANEL_ACTIVE, far2::FCTL_GETPANELITEM, 99, reinterpret_cast<LONG_PTR>(buffer.data())));
  EXPECT_EQ('x', buffer[0]);
  EXPECT_TRUE(host.CallsOf("PanelControl").size() == 1u);  // only the item query reached the host

  // An array that GetDirList never handed out. Freeing it must not reach the host, nor may the
  // null list after it.
  far2::FAR_FIND_DATA stack[1];
  psi->FreeDirList(stack, 1);
  psi->FreeDirList(nullptr, 0);
  far2::FAR_FIND_DATA* list = nullptr;
  int count = 0;
  ASSERT_NE(0, psi->GetDirList(left.Path().c_str(), &list, &count));
  psi->FreeDirList(list, count);
  // The second free of the same list must be dropped: the host sees one FreeDirList, and TearDown
  // expects no stray frees.
  psi->FreeDirList(list, count);
  psi->FreePluginDirList(reinterpret_cast<far2::PluginPanelItem*>(stack), 1);
  EXPECT_EQ(1u, host.CallsOf("FreeDirList").size());
  EXPECT_TRUE(host.CallsOf("FreePluginDirList").empty());

  HANDLE re = nullptr;
  ASSERT_EQ(1, psi->RegExpControl(nullptr, far2::RECTL_CREATE, reinterpret_cast<LONG_PTR>(&re)));
  // The parenthesis is never closed, so compiling fails. The handle has to survive that, because
  // the free below must still succeed.
  EXPECT_EQ(0, psi->RegExpControl(re, far2::RECTL_COMPILE, reinterpret_cast<LONG_PTR>(L"/(broken/")));
  EXPECT_EQ(0, psi->RegExpControl(re, 7, 0));
  EXPECT_EQ(1, psi->RegExpControl(re, far2::RECTL_FREE, 0));
  // Its address serves as a handle that no filter creation returned.
  int notAFilter = 0;
  EXPECT_EQ(0, psi->FileFilterControl(&notAFilter, far2::FFCTL_FREEFILEFILTER, 0, 0));
  EXPECT_EQ(0, psi->PluginsControl(nullptr, 3, 0, 0));

  int values[32];
  for (int i = 0; i < 32; ++i) values[i] = i;
  psi->FSF->qsort(values, 32, sizeof(int), &Noise);
  // The noisy order is unpredictable, so the values are sorted again: they read 0 to 31 only if
  // the first sort neither lost nor duplicated an element.
  std::sort(values, values + 32);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(i, values[i]);
  // A null comparator must be stopped before the host, so its qsort count stays at the one call
  // made above.
  psi->FSF->qsort(values, 32, sizeof(int), nullptr);
  EXPECT_EQ(1u, host.CallsOf("qsort").size());
}

}  // namespace
}  // namespace e2e
