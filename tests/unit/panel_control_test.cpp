// psi2 Control against the simulated host's two file panels: command
// numbers as the host gets them, the records rebuilt with StructSize, panel
// items packed into the module's buffer, the folder and command-line
// queries, the late Far 2 commands, and bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "core/module_state.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "file_panels.h"
#include "host_services.h"
#include "panels/panel_control.h"
#include "panels/panel_items.h"
#include "sim_host.h"
#include "support/temp_folder.h"
#include "support/wrapped_instance.h"

using namespace kestrix;
using simhost::HostCall;

namespace {

// Pseudo handles that name a panel by number: -1 is the active panel and -2 the passive one.
// Neither points to anything.
const HANDLE kActive = reinterpret_cast<HANDLE>(-1);
const HANDLE kPassive = reinterpret_cast<HANDLE>(-2);

// Tests look at Control from two sides: what the module gets back, and what the host recorded or
// changed in its panels. The active panel shows the left folder and the passive one the right.
// Item 0 is "..", so alpha.txt and beta.txt are items 1 and 2, and gamma.txt is item 1 of the
// passive panel; the indexes below rest on this.
class PanelControl : public ::testing::Test {
 protected:
  // The trace is cleared and the heap blocks are counted last, so that startup calls cannot shift
  // the positions tests read with [0], and blocks held by the setup itself belong to the baseline.
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    wpi = testing_support::NewHostedInstance(L"panelctl.dll");
    ASSERT_NE(nullptr, wpi);
    testing_support::WriteTextFile(left.file(L"alpha.txt"), L"aaaa");
    testing_support::WriteTextFile(left.file(L"beta.txt"), L"bb");
    testing_support::WriteTextFile(right.file(L"gamma.txt"), L"g");
    panels.reset(new simhost::FilePanels(left.path(), right.path()));
    host.ClearTrace();
    liveBlocks = WrapperHeapLiveBlocks();
  }
  // The count is compared while the instance still exists, because the baseline was taken with it.
  // A test that allocates wrapper memory has to release it before its body ends.
  void TearDown() override {
    EXPECT_EQ(liveBlocks, WrapperHeapLiveBlocks()) << "every temporary block is freed";
    panels.reset();
    WrapperDelete(wpi);
    ModuleShutdown();
  }
  // The last argument is cast as it stands, so it can carry a record, a text, a null or a plain
  // number such as the TRUE given to FCTL_SETSELECTION.
  int Ctl(HANDLE h, int command, int param1, const void* param2) {
    return Control(wpi, h, command, param1, reinterpret_cast<LONG_PTR>(param2));
  }
  // The Far 3 commands the host got, in order.
  std::vector<long long> HostCommands() {
    std::vector<long long> commands;
    for (const HostCall& c : host.CallsOf("PanelControl")) commands.push_back(c.Int("Command"));
    return commands;
  }

  simhost::SimHost host;
  testing_support::TempFolder left, right;
  std::unique_ptr<simhost::FilePanels> panels;
  WrappedPlugin* wpi = nullptr;
  long liveBlocks = 0;
};

}  // namespace

// The calls are cleared before each row, so a count of one proves that the command is passed on
// once, with Param1 and the panel handle unchanged.
TEST_F(PanelControl, CommandsReachTheHostRenumbered) {
  struct Case {
    int far2;
    int far3;
  } cases[] = {
      {far2::FCTL_CLOSEPLUGIN, 0},         {far2::FCTL_UPDATEPANEL, 2},
      {far2::FCTL_SETVIEWMODE, 7},         {far2::FCTL_SETSORTMODE, 13},
      {far2::FCTL_SETSORTORDER, 14},       {far2::FCTL_CHECKPANELSEXIST, 17},
      {far2::FCTL_SETNUMERICSORT, 18},     {far2::FCTL_GETUSERSCREEN, 19},
      {far2::FCTL_ISACTIVEPANEL, 20},      {far2::FCTL_BEGINSELECTION, 27},
      {far2::FCTL_ENDSELECTION, 28},       {far2::FCTL_SETDIRECTORIESFIRST, 30},
      {far2::FCTL_SETCASESENSITIVESORT, 33},
  };
  for (const Case& c : cases) {
    host.ClearCalls();
    Ctl(kActive, c.far2, 1, nullptr);
    std::vector<HostCall> calls = host.CallsOf("PanelControl");
    ASSERT_EQ(1u, calls.size()) << c.far2;
    EXPECT_EQ(c.far3, calls[0].Int("Command")) << c.far2;
    EXPECT_EQ(1, calls[0].Int("Param1")) << c.far2;
    EXPECT_EQ(0xFFFFFFFFLL, calls[0].Int("hPanel")) << c.far2;  // PANEL_ACTIVE
  }
  // The last row set this sort with Param1 1, so the renumbering is checked by its effect as well
  // as by the trace.
  EXPECT_TRUE(panels->Active().caseSensitiveSort);
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_ISACTIVEPANEL, 0, nullptr));
  EXPECT_EQ(0, Ctl(kPassive, far2::FCTL_ISACTIVEPANEL, 0, nullptr));
}

// The last Far 2 number is 34, so 35 is the first one out of range. None of these may reach the
// host, where a number passed on unchanged could mean another command.
TEST_F(PanelControl, CommandsPastTheLastFar2OneCallNothing) {
  const int commands[] = {35, 36, 100, -1, -35, 0x7FFFFFFF};
  for (int command : commands) EXPECT_EQ(0, Ctl(kActive, command, 0, nullptr)) << command;
  EXPECT_TRUE(host.CallsOf("PanelControl").empty());
  // -1 means that no single Far 3 command matches. The selected text gets it too, although Control
  // answers that command: it is put together from two host queries.
  EXPECT_EQ(-1, Far3PanelCommand(35));
  EXPECT_EQ(-1, Far3PanelCommand(far2::FCTL_GETCMDLINESELECTEDTEXT));
  EXPECT_EQ(far3::FCTL_GETPANELFORMAT, Far3PanelCommand(far2::FCTL_GETPANELFORMAT));
}

// The plugin bit turns into the record's Plugin field and the CRC32 bit stays a flag. The two raw
// bits must vanish; 0x100000000 would not even fit the 32-bit Flags.
TEST_F(PanelControl, PanelInformationInTheFar2Record) {
  panels->Active().extraFlags = far3::PFLAGS_PLUGIN | far3::PFLAGS_USECRC32 | 0x8000 | 0x100000000ULL;
  panels->Active().caseSensitiveSort = true;
  panels->Active().viewMode = 4;
  far2::PanelInfo info;
  // The 0xCD fill exposes a field that is not written: ShortNames and Reserved must come back as
  // 0.
  memset(&info, 0xCD, sizeof(info));
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_GETPANELINFO, 0, &info));
  EXPECT_EQ(far2::PTYPE_FILEPANEL, info.PanelType);
  EXPECT_EQ(1, info.Plugin);
  EXPECT_EQ(1, info.Visible);
  EXPECT_EQ(1, info.Focus);
  EXPECT_EQ(0, info.ShortNames);
  EXPECT_EQ(3, info.ItemsNumber);  // "..", alpha.txt, beta.txt
  EXPECT_EQ(4, info.ViewMode);
  EXPECT_EQ(far3::SM_NAME, info.SortMode);
  EXPECT_EQ(0, info.PanelRect.left);
  EXPECT_EQ(39, info.PanelRect.right);
  EXPECT_EQ(0u, info.Reserved);
  EXPECT_EQ(static_cast<DWORD>(far2::PFLAGS_HIGHLIGHT | far2::PFLAGS_PANELLEFT |
                               far2::PFLAGS_DIRECTORIESFIRST | far2::PFLAGS_USECRC32 |
                               far2::PFLAGS_CASESENSITIVESORT),
            info.Flags);
  HostCall call = host.CallsOf("PanelControl")[0];
  EXPECT_EQ(far3::FCTL_GETPANELINFO, call.Int("Command"));

  // The record is reused without clearing it. Focus and Plugin still hold 1 from the active panel,
  // so they must be written as 0 and not skipped when false.
  EXPECT_EQ(1, Ctl(kPassive, far2::FCTL_GETPANELINFO, 0, &info));
  EXPECT_EQ(0, info.Focus);
  EXPECT_EQ(0, info.Plugin);
  EXPECT_EQ(40, info.PanelRect.left);
  EXPECT_EQ(2, info.ItemsNumber);
  EXPECT_EQ(0u, info.Flags & (far2::PFLAGS_PANELLEFT | far2::PFLAGS_USECRC32));
}

// Nothing selected: the current item counts as the selection, unless it is
// "..", which the host never hands out as an item to work on.
TEST_F(PanelControl, SelectedCountWithoutASelectionIsTheCurrentFileOrNone) {
  far2::PanelInfo info;
  panels->Active().current = 0;  // ".."
  ASSERT_EQ(1, Ctl(kActive, far2::FCTL_GETPANELINFO, 0, &info));
  EXPECT_EQ(0, info.SelectedItemsNumber);
  std::vector<BYTE> buffer(512, 0xEE);
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETSELECTEDPANELITEM, 0, buffer.data()));
  // Item 2 is beta.txt. Count and item query have to agree, because a module that loops up to
  // SelectedItemsNumber asks for selected item 0 when the count is 1.
  panels->Active().current = 2;
  ASSERT_EQ(1, Ctl(kActive, far2::FCTL_GETPANELINFO, 0, &info));
  EXPECT_EQ(1, info.SelectedItemsNumber);
  ASSERT_LT(0, Ctl(kActive, far2::FCTL_GETSELECTEDPANELITEM, 0, buffer.data()));
  EXPECT_STREQ(L"beta.txt", reinterpret_cast<far2::PluginPanelItem*>(buffer.data())->FindData.lpwszFileName);
}

// When the host answers 0, nothing is copied, so PanelType still reads as four 0xCD bytes. With a
// null record there is nowhere to put an answer, and the host is not asked.
TEST_F(PanelControl, RefusedOrNullPanelInformationLeavesTheRecordAlone) {
  far2::PanelInfo info;
  memset(&info, 0xCD, sizeof(info));
  host.SetHandler("PanelControl", [](const HostCall&) { return 0LL; });
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETPANELINFO, 0, &info));
  EXPECT_EQ(static_cast<int>(0xCDCDCDCD), info.PanelType);
  host.ClearCalls();
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETPANELINFO, 0, nullptr));
  EXPECT_TRUE(host.CallsOf("PanelControl").empty());
}

// The Far 2 record has just the current and top item, so Control hands the host a record of its
// own, at another address than &redraw. That address is compared and not followed, since the
// record may be gone by then. A null stays null and still redraws.
TEST_F(PanelControl, RedrawRecordGetsItsStructSize) {
  far2::PanelRedrawInfo redraw = {2, 1};
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_REDRAWPANEL, 0, &redraw));
  EXPECT_EQ(2u, panels->Active().current);
  EXPECT_EQ(1u, panels->Active().top);
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_REDRAWPANEL, 0, nullptr));
  EXPECT_EQ(2, panels->Active().redraws);
  std::vector<HostCall> calls = host.CallsOf("PanelControl");
  ASSERT_EQ(2u, calls.size());
  EXPECT_NE(0, calls[0].Int("Param2"));
  EXPECT_NE(reinterpret_cast<UINT_PTR>(&redraw), static_cast<UINT_PTR>(calls[0].Int("Param2")));
  EXPECT_EQ(0, calls[1].Int("Param2"));
}

// A module first asks with a null buffer for the size, then calls again with a buffer. That second
// call carries an index and a pointer but no length, so the buffer must be at least as large as
// the size just answered.
TEST_F(PanelControl, PanelItemsComeBackPackedInTheModulesBuffer) {
  int size = Ctl(kActive, far2::FCTL_GETPANELITEM, 1, nullptr);
  ASSERT_GT(size, static_cast<int>(sizeof(far2::PluginPanelItem)));
  std::vector<BYTE> buffer(size, 0xEE);
  far2::PluginPanelItem* item = reinterpret_cast<far2::PluginPanelItem*>(buffer.data());
  item->UserData = 0x1234;
  EXPECT_EQ(size, Ctl(kActive, far2::FCTL_GETPANELITEM, 1, item));
  ASSERT_NE(nullptr, item->FindData.lpwszFileName);
  EXPECT_STREQ(L"alpha.txt", item->FindData.lpwszFileName);
  EXPECT_EQ(4u, item->FindData.nFileSize);
  EXPECT_EQ(0u, item->UserData);  // files on disk carry none; the module's value is overwritten
  // The name has to lie in the module's buffer, behind the record. A pointer into the temporary
  // block that held the host's answer would dangle.
  const BYTE* name = reinterpret_cast<const BYTE*>(item->FindData.lpwszFileName);
  EXPECT_GE(name, buffer.data() + sizeof(far2::PluginPanelItem));
  EXPECT_LT(name, buffer.data() + size);
  std::vector<HostCall> calls = host.CallsOf("PanelControl");
  // One host call for the module's size query and two for the fill, which asks for the size again
  // before it reads the item.
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ(far3::FCTL_GETPANELITEM, calls[2].Int("Command"));

  // Selected and current items go to their own commands.
  panels->Active().items[2].selected = true;
  // Selection and current item are different files, so a command mapped to the wrong query returns
  // the wrong name. Index 0 now means the first selected item, not "..".
  panels->Active().current = 1;
  buffer.assign(size + 64, 0);
  item = reinterpret_cast<far2::PluginPanelItem*>(buffer.data());
  EXPECT_LT(0, Ctl(kActive, far2::FCTL_GETSELECTEDPANELITEM, 0, item));
  EXPECT_STREQ(L"beta.txt", item->FindData.lpwszFileName);
  EXPECT_EQ(static_cast<DWORD>(far2::PPIF_SELECTED), item->Flags);
  EXPECT_LT(0, Ctl(kActive, far2::FCTL_GETCURRENTPANELITEM, 0, item));
  EXPECT_STREQ(L"alpha.txt", item->FindData.lpwszFileName);
}

// Items run from 0 to 2, so 3 is the first index past the end, and nothing is selected. The whole
// buffer is checked because a failed call must not leave a half-built record.
TEST_F(PanelControl, ItemIndexPastTheEndLeavesTheBufferAlone) {
  std::vector<BYTE> buffer(512, 0xEE);
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETPANELITEM, 3, buffer.data()));
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETPANELITEM, -1, buffer.data()));
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETSELECTEDPANELITEM, 5, buffer.data()));
  for (BYTE b : buffer) ASSERT_EQ(0xEE, b);
}

namespace {
// A host whose current item has three custom columns.
const wchar_t* const kColumns[] = {L"x", L"", nullptr};
// A null request asks for the size, and one with a buffer is filled. The name sits right behind
// the item, while the description and columns lie outside the block, so packing has to follow
// pointers to both places. "cols.dat" takes 9 * 2 = 18 of the 64 extra bytes.
long long ItemWithColumns(const HostCall& call) {
  if (call.Int("Command") != far3::FCTL_GETPANELITEM) return 0;
  const size_t needed = sizeof(far3::PluginPanelItem) + 64;
  far3::FarGetPluginPanelItem* request =
      reinterpret_cast<far3::FarGetPluginPanelItem*>(static_cast<UINT_PTR>(call.Int("Param2")));
  if (!request) return needed;
  memset(request->Item, 0, sizeof(far3::PluginPanelItem));
  wchar_t* text = reinterpret_cast<wchar_t*>(request->Item + 1);
  wcscpy(text, L"cols.dat");
  request->Item->FileName = text;
  request->Item->Description = L"described";
  request->Item->CustomColumnData = kColumns;
  request->Item->CustomColumnNumber = 3;
  request->Item->UserData.Data = reinterpret_cast<void*>(0x5555);
  return needed;
}
long long ShortItem(const HostCall& call) { return 20; }
}  // namespace

TEST_F(PanelControl, CustomColumnsArePackedAfterTheStrings) {
  host.SetHandler("PanelControl", &ItemWithColumns);
  // This size must already count the texts outside the host's block, or the fill would not fit.
  int size = Ctl(kActive, far2::FCTL_GETPANELITEM, 0, nullptr);
  std::vector<BYTE> buffer(size, 0);
  far2::PluginPanelItem* item = reinterpret_cast<far2::PluginPanelItem*>(buffer.data());
  ASSERT_EQ(size, Ctl(kActive, far2::FCTL_GETPANELITEM, 0, item));
  EXPECT_STREQ(L"cols.dat", item->FindData.lpwszFileName);
  EXPECT_EQ(nullptr, item->FindData.lpwszAlternateFileName);
  EXPECT_STREQ(L"described", item->Description);
  EXPECT_EQ(nullptr, item->Owner);
  EXPECT_EQ(0x5555u, item->UserData);
  EXPECT_EQ(0u, item->Flags);
  ASSERT_EQ(3, item->CustomColumnNumber);
  ASSERT_NE(nullptr, item->CustomColumnData);
  EXPECT_STREQ(L"x", item->CustomColumnData[0]);
  // Same text at another address: the column was copied. The empty string and the null both come
  // back as null pointers, which leaves this one column to check against the buffer's bounds.
  EXPECT_NE(kColumns[0], item->CustomColumnData[0]);
  EXPECT_EQ(nullptr, item->CustomColumnData[1]);
  EXPECT_EQ(nullptr, item->CustomColumnData[2]);
  for (int i = 0; i < 1; ++i) {
    const BYTE* p = reinterpret_cast<const BYTE*>(item->CustomColumnData[i]);
    EXPECT_TRUE(p > buffer.data() && p < buffer.data() + size);
  }
}

// A library that reads the items of its own panel gets back the user data
// it listed them with: the items go to the host as GetFindDataW hands them
// over, and the host answers the item queries with them as Far 3 does.
TEST_F(PanelControl, ItemsOfTheLibrarysOwnPanelCarryTheirUserData) {
  // With PPIF_USERDATA, UserData is the address of a block whose first DWORD is its size in bytes,
  // here 4 + 12 = 16.
  struct Block {
    DWORD size;
    char text[12];
  } block = {sizeof(Block), "process 42"};
  far2::PluginPanelItem listed[2];
  memset(listed, 0, sizeof(listed));
  listed[0].FindData.lpwszFileName = L"plain.txt";
  listed[0].UserData = 0x7001;
  listed[1].FindData.lpwszFileName = L"block.txt";
  listed[1].Flags = far2::PPIF_USERDATA | far2::PPIF_SELECTED;
  listed[1].UserData = reinterpret_cast<DWORD_PTR>(&block);
  far3::PluginPanelItem* hosted = Far2PanelItemsToFar3(listed, 2);
  ASSERT_NE(nullptr, hosted);
  // Plays a host that holds the converted items; the current one is fixed at item 1. For
  // "plain.txt" it needs the record plus (9 + 1) * 2 = 20 bytes. The handler keeps the raw
  // pointer, so no item query may follow once hosted is freed.
  host.SetHandler("PanelControl", [hosted](const HostCall& call) -> long long {
    const long long command = call.Int("Command");
    const long long index = call.Int("Param1");
    if (command != far3::FCTL_GETPANELITEM && command != far3::FCTL_GETCURRENTPANELITEM) return 0;
    const far3::PluginPanelItem& from = hosted[command == far3::FCTL_GETCURRENTPANELITEM ? 1 : index];
    const size_t needed = sizeof(far3::PluginPanelItem) + (wcslen(from.FileName) + 1) * sizeof(wchar_t);
    far3::FarGetPluginPanelItem* request =
        reinterpret_cast<far3::FarGetPluginPanelItem*>(static_cast<UINT_PTR>(call.Int("Param2")));
    if (!request) return needed;
    if (request->Size < needed) return 0;
    *request->Item = from;
    wchar_t* name = reinterpret_cast<wchar_t*>(request->Item + 1);
    wcscpy(name, from.FileName);
    // The struct copy left FileName pointing into hosted, so it is moved to the copy behind the
    // item. UserData keeps its pointer, which is the value the cases expect back.
    request->Item->FileName = name;
    return needed;
  });
  // The first row carries a bare number without a flag, the others the flagged block, by index and
  // as current item. The expected pointer is the converted item's and not &block; the byte
  // comparison shows that the content is the same.
  struct Case {
    int command;
    int index;
    DWORD_PTR userData;
    DWORD flags;
  } cases[] = {
      {far2::FCTL_GETPANELITEM, 0, 0x7001, 0},
      {far2::FCTL_GETPANELITEM, 1, reinterpret_cast<DWORD_PTR>(hosted[1].UserData.Data),
       far2::PPIF_USERDATA | far2::PPIF_SELECTED},
      {far2::FCTL_GETCURRENTPANELITEM, 0, reinterpret_cast<DWORD_PTR>(hosted[1].UserData.Data),
       far2::PPIF_USERDATA | far2::PPIF_SELECTED},
  };
  for (const Case& c : cases) {
    int size = Ctl(kActive, c.command, c.index, nullptr);
    ASSERT_GT(size, static_cast<int>(sizeof(far2::PluginPanelItem))) << c.command << "/" << c.index;
    std::vector<BYTE> buffer(size, 0xEE);
    far2::PluginPanelItem* item = reinterpret_cast<far2::PluginPanelItem*>(buffer.data());
    ASSERT_EQ(size, Ctl(kActive, c.command, c.index, item)) << c.command << "/" << c.index;
    EXPECT_STREQ(listed[c.command == far2::FCTL_GETCURRENTPANELITEM ? 1 : c.index].FindData.lpwszFileName,
                 item->FindData.lpwszFileName);
    EXPECT_EQ(c.userData, item->UserData) << c.command << "/" << c.index;
    EXPECT_EQ(c.flags, item->Flags) << c.command << "/" << c.index;
    // 0x7001 is a number and no address, so the flag decides whether UserData may be followed.
    if (item->Flags & far2::PPIF_USERDATA) {
      ASSERT_NE(0u, item->UserData);
      EXPECT_EQ(0, memcmp(&block, reinterpret_cast<const void*>(item->UserData), sizeof(block)));
    }
  }
  // The user data goes first, because its pointer and the function that frees it are both read
  // from hosted.
  far3::FarPanelItemFreeInfo freeInfo = {sizeof(freeInfo), nullptr};
  hosted[1].UserData.FreeData(hosted[1].UserData.Data, &freeInfo);
  WrapperFree(hosted);
}

// The size query passes the host's 20 on as it is. With a buffer, 20 bytes cannot hold a Far 3
// item, so the answer is 0 and nothing is packed.
TEST_F(PanelControl, AnItemSizeTooSmallForAnItemIsRefused) {
  host.SetHandler("PanelControl", &ShortItem);
  std::vector<BYTE> buffer(256, 0xEE);
  EXPECT_EQ(20, Ctl(kActive, far2::FCTL_GETPANELITEM, 0, nullptr));
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETPANELITEM, 0, buffer.data()));
  EXPECT_EQ(0xEE, buffer[0]);
}

// The capacity covers the record and 10 bytes, but the name needs (27 + 1) * 2 = 56, so packing
// must report false. The last 8 bytes lie beyond that capacity and have to keep their 0xEE.
TEST_F(PanelControl, PackingNeverWritesPastTheCapacity) {
  far3::PluginPanelItem from;
  memset(&from, 0, sizeof(from));
  from.FileName = const_cast<wchar_t*>(L"a-rather-long-file-name.txt");
  std::vector<BYTE> buffer(sizeof(far2::PluginPanelItem) + 10 + 8, 0xEE);
  EXPECT_FALSE(PackFar2PanelItem(from, reinterpret_cast<far2::PluginPanelItem*>(buffer.data()),
                                 buffer.size() - 8));
  for (size_t i = buffer.size() - 8; i < buffer.size(); ++i) EXPECT_EQ(0xEE, buffer[i]) << i;
  EXPECT_FALSE(PackFar2PanelItem(from, reinterpret_cast<far2::PluginPanelItem*>(buffer.data()), 50));
}

TEST_F(PanelControl, PanelFolderIsCopiedCutToTheModulesBuffer) {
  // The first call brings no record and gets a size in bytes. The second must bring that size in
  // Param1 and a record with StructSize already set.
  host.SetHandler("PanelControl", [](const HostCall& call) -> long long {
    const size_t needed = sizeof(far3::FarPanelDirectory) + 16;
    far3::FarPanelDirectory* dir =
        reinterpret_cast<far3::FarPanelDirectory*>(static_cast<UINT_PTR>(call.Int("Param2")));
    if (!dir) return needed;
    EXPECT_EQ(sizeof(far3::FarPanelDirectory), dir->StructSize);
    EXPECT_EQ(static_cast<long long>(needed), call.Int("Param1"));
    wchar_t* name = reinterpret_cast<wchar_t*>(dir + 1);
    wcscpy(name, L"C:\\X");
    dir->Name = name;
    return needed;
  });
  // The size query counts the terminator, 4 + 1 = 5, while a copy answers the characters written
  // without it. Room for 3 gives "C:" and 2. Room for 0 writes nothing, so small still begins with
  // the C of the call before.
  EXPECT_EQ(5, Ctl(kActive, far2::FCTL_GETPANELDIR, 0, nullptr));
  wchar_t small[4] = {L'q', L'q', L'q', L'q'};
  EXPECT_EQ(2, Ctl(kActive, far2::FCTL_GETPANELDIR, 3, small));
  EXPECT_STREQ(L"C:", small);
  EXPECT_EQ(L'q', small[3]);
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETPANELDIR, 0, small));
  EXPECT_EQ(L'C', small[0]);
  for (long long command : HostCommands()) EXPECT_EQ(far3::FCTL_GETPANELDIRECTORY, command);
}

TEST_F(PanelControl, PanelFolderOfTheRealPanel) {
  wchar_t folder[MAX_PATH];
  int length = Ctl(kPassive, far2::FCTL_GETPANELDIR, MAX_PATH, folder);
  EXPECT_EQ(right.path(), std::wstring(folder));
  EXPECT_EQ(static_cast<int>(right.path().size()), length);
}

// The folder is made after the panels, so deep.txt can be listed only if the panel reads its new
// folder. A missing folder brings back the host's 0, and a null text is turned down before the
// host is called.
TEST_F(PanelControl, SettingTheFolderPassesARecordAndParam1Zero) {
  CreateDirectoryW(left.file(L"inner").c_str(), nullptr);
  testing_support::WriteTextFile(left.file(L"inner\\deep.txt"), L"d");
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_SETPANELDIR, 77, left.file(L"inner").c_str()));
  HostCall call = host.CallsOf("PanelControl")[0];
  EXPECT_EQ(far3::FCTL_SETPANELDIRECTORY, call.Int("Command"));
  EXPECT_EQ(0, call.Int("Param1"));
  EXPECT_EQ(left.file(L"inner"), panels->Active().folder);
  ASSERT_EQ(2u, panels->Active().items.size());
  EXPECT_EQ(L"deep.txt", panels->Active().items[1].name);
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_SETPANELDIR, 0, left.file(L"missing").c_str()));
  host.ClearCalls();
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_SETPANELDIR, 0, nullptr));
  EXPECT_TRUE(host.CallsOf("PanelControl").empty());
  DeleteFileW(left.file(L"inner\\deep.txt").c_str());
  RemoveDirectoryW(left.file(L"inner").c_str());
}

// The text has 23 characters and the query answers 24, with the terminator. Inserting "/y" at
// position 4 moves the cursor to 4 + 2 = 6.
TEST_F(PanelControl, CommandLineTextPositionAndSelection) {
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_SETCMDLINE, 0, L"copy alpha.txt beta.txt"));
  wchar_t line[64];
  EXPECT_EQ(24, Ctl(kActive, far2::FCTL_GETCMDLINE, 64, line));
  EXPECT_STREQ(L"copy alpha.txt beta.txt", line);
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_SETCMDLINEPOS, 4, nullptr));
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_INSERTCMDLINE, 0, L"/y"));
  EXPECT_EQ(L"copy/y alpha.txt beta.txt", panels->CommandLine());
  int pos = 0;
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_GETCMDLINEPOS, 0, &pos));
  EXPECT_EQ(6, pos);

  far2::CmdLineSelect select = {7, 12};
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_SETCMDLINESELECTION, 0, &select));
  far2::CmdLineSelect back = {0, 0};
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_GETCMDLINESELECTION, 0, &back));
  EXPECT_EQ(7, back.SelStart);
  EXPECT_EQ(12, back.SelEnd);
  EXPECT_EQ((std::vector<long long>{5, 4, 11, 8, 12, 15, 16}), HostCommands());
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_SETCMDLINESELECTION, 0, nullptr));
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETCMDLINESELECTION, 0, nullptr));
}

// The host's selection ends before SelEnd: "notes" in "edit notes.txt now"
// is 5..10, and the text is exactly those characters. With a buffer the
// answer is the text's length plus one, as the command line's text command
// answers; cut to the buffer, the text is still counted whole.
TEST_F(PanelControl, SelectedCommandLineTextIsMadeFromTheSelectionAndTheLine) {
  panels->CommandLine() = L"edit notes.txt now";
  panels->SelectCommandLine(5, 10);  // span 5, n = 6
  // Without a buffer the answer is a size in bytes, 2 * 6 + 2 = 14. With one it counts characters,
  // 5 + 1 = 6, and stays 6 when a buffer of 3 cuts the text to "no".
  EXPECT_EQ(14, Ctl(kActive, far2::FCTL_GETCMDLINESELECTEDTEXT, 0, nullptr));
  wchar_t text[32];
  wmemset(text, L'#', 32);
  EXPECT_EQ(6, Ctl(kActive, far2::FCTL_GETCMDLINESELECTEDTEXT, 32, text));
  EXPECT_STREQ(L"notes", text);
  wmemset(text, L'#', 32);
  EXPECT_EQ(6, Ctl(kActive, far2::FCTL_GETCMDLINESELECTEDTEXT, 3, text));
  EXPECT_STREQ(L"no", text);
  EXPECT_EQ(L'#', text[3]);
  wmemset(text, L'#', 32);
  EXPECT_EQ(6, Ctl(kActive, far2::FCTL_GETCMDLINESELECTEDTEXT, 0, text));
  EXPECT_EQ(L'#', text[0]);  // no room, nothing written

  // The line has 18 characters, and bounds outside it must be settled before copying. An end of -1
  // counts as open only with a valid start; a start of -1 means no selection. An empty result
  // answers 1 and still writes the terminator.
  struct Case {
    intptr_t start, end;
    const wchar_t* text;
  } cases[] = {
      {10, 5, L"notes"},        // reversed bounds read the same text
      {0, 18, L"edit notes.txt now"},  // the whole line
      {15, -1, L"now"},         // an end of -1 runs to the end of the line
      {7, 7, L""},              // an empty selection
      {-1, -1, L""},            // none
      {-1, 0, L""},             // none, as the command line's editor reports it
      {40, 45, L""},            // past the end
      {15, 30, L"now"},         // cut at the end of the line
  };
  for (const Case& c : cases) {
    panels->SelectCommandLine(c.start, c.end);
    wmemset(text, L'#', 32);
    EXPECT_EQ(static_cast<int>(wcslen(c.text)) + 1, Ctl(kActive, far2::FCTL_GETCMDLINESELECTEDTEXT, 32, text))
        << c.start << "," << c.end;
    EXPECT_STREQ(c.text, text) << c.start << "," << c.end;
  }
  // The size asked for a selection to the end covers the rest of the line.
  panels->SelectCommandLine(5, -1);
  // "notes.txt now" has 13 characters, which makes 30 bytes. The end of -1 has to be measured
  // against the line even when no buffer is given.
  EXPECT_EQ(2 * (13 + 1) + 2, Ctl(kActive, far2::FCTL_GETCMDLINESELECTEDTEXT, 0, nullptr));
  for (long long command : HostCommands())
    EXPECT_TRUE(command == far3::FCTL_GETCMDLINESELECTION || command == far3::FCTL_GETCMDLINE);
}

// TRUE travels in the parameter that elsewhere is a pointer, so it must be passed on and not read
// from. Item 9 does not exist, and the host's 0 comes back.
TEST_F(PanelControl, SelectionChangesAndRedrawReachTheRealPanel) {
  EXPECT_EQ(1, Ctl(kPassive, far2::FCTL_BEGINSELECTION, 0, nullptr));
  EXPECT_EQ(1, Ctl(kPassive, far2::FCTL_SETSELECTION, 1, reinterpret_cast<const void*>(TRUE)));
  EXPECT_EQ(1, Ctl(kPassive, far2::FCTL_ENDSELECTION, 0, nullptr));
  EXPECT_TRUE(panels->Passive().items[1].selected);
  EXPECT_EQ(1, Ctl(kPassive, far2::FCTL_CLEARSELECTION, 1, nullptr));
  EXPECT_FALSE(panels->Passive().items[1].selected);
  EXPECT_EQ(0, Ctl(kPassive, far2::FCTL_SETSELECTION, 9, reinterpret_cast<const void*>(TRUE)));
  EXPECT_EQ(1, Ctl(kPassive, far2::FCTL_SETSORTORDER, 1, nullptr));
  EXPECT_TRUE(panels->Passive().reverseOrder);
}

// Six characters of format answer 7, and the 15 of the path answer 16. Cut to "C:\" by a room of
// 4, the path still answers 16, which tells a module that its buffer was too small.
TEST_F(PanelControl, LateCommandsFillTheirBuffersAsFar2Does) {
  panels->Active().format = L"N,SC,D";
  panels->Active().hostFile = L"C:\\arc\\pack.zip";
  wchar_t buffer[64];
  EXPECT_EQ(7, Ctl(kActive, far2::FCTL_GETPANELFORMAT, 0, nullptr));
  EXPECT_EQ(7, Ctl(kActive, far2::FCTL_GETPANELFORMAT, 64, buffer));
  EXPECT_STREQ(L"N,SC,D", buffer);
  EXPECT_EQ(16, Ctl(kActive, far2::FCTL_GETPANELHOSTFILE, 64, buffer));
  EXPECT_STREQ(L"C:\\arc\\pack.zip", buffer);
  EXPECT_EQ(16, Ctl(kActive, far2::FCTL_GETPANELHOSTFILE, 4, buffer));
  EXPECT_STREQ(L"C:\\", buffer);
  EXPECT_EQ(1, Ctl(kActive, far2::FCTL_SETCASESENSITIVESORT, 1, nullptr));
  // Five module calls make five host calls, so no separate size query comes before these texts.
  EXPECT_EQ((std::vector<long long>{31, 31, 32, 32, 33}), HostCommands());
  EXPECT_EQ(1u, host.TraceLinesContaining(L"psi2.Control(34,1,0)").size() / 2);
}

// The host reads a buffer size unsigned; a negative one from the module
// reaches it as no room, so only the size comes back and nothing is written.
TEST_F(PanelControl, NegativeBufferSizesWriteNothing) {
  panels->CommandLine() = L"a command line longer than the buffer";
  panels->Active().format = L"N,SC,D";
  panels->Active().hostFile = L"C:\\arc\\pack.zip";
  // Read as unsigned, -2 would be 0xFFFFFFFE, a nearly endless buffer. An answer above 1 shows
  // that a size beyond the bare terminator still comes back.
  const int commands[] = {far2::FCTL_GETCMDLINE, far2::FCTL_GETCOLUMNTYPES, far2::FCTL_GETCOLUMNWIDTHS,
                          far2::FCTL_GETPANELFORMAT, far2::FCTL_GETPANELHOSTFILE};
  for (int command : commands) {
    wchar_t buffer[64];  // room for what a host without the limit would write
    wmemset(buffer, L'#', 64);
    host.ClearCalls();
    EXPECT_LT(1, Ctl(kActive, command, -2, buffer)) << command;
    for (wchar_t c : buffer) EXPECT_EQ(L'#', c) << command;
    ASSERT_EQ(1u, host.CallsOf("PanelControl").size()) << command;
    EXPECT_EQ(0, host.CallsOf("PanelControl")[0].Int("Param1")) << command;
  }
}

// These commands take different routes: a record, an item size, and a text built from two queries.
// Each has to notice the null pointer before calling it. It is set in this test's own instance, so
// nothing needs restoring.
TEST_F(PanelControl, WithoutTheHostsPanelControlEveryCommandAnswersZero) {
  wpi->psi3.PanelControl = nullptr;
  far2::PanelInfo info;
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETPANELINFO, 0, &info));
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETPANELITEM, 0, nullptr));
  EXPECT_EQ(0, Ctl(kActive, far2::FCTL_GETCMDLINESELECTEDTEXT, 0, nullptr));
}
