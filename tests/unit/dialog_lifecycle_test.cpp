// DialogInit, DialogRun and DialogFree: one record per Far 2 dialog, the
// host dialog made when first needed with the plugin's GUIDs and Kestrix's
// procedure, the check states copied back after the run, and every bad
// handle answered without reaching the host.
#include <gtest/gtest.h>

#include <algorithm>

#include "plugin/open_exit.h"
#include "support/dialog_fixture.h"

using namespace dialog_test;
using simhost::DialogInput;
using simhost::HostCall;

namespace {

class DialogLifecycle : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    items[0] = Item(far2::DI_DOUBLEBOX, 3, 1, 38, 8, L"Options");
    items[1] = Item(far2::DI_CHECKBOX, 5, 2, 0, 2, L"&Check");
    items[2] = Item(far2::DI_BUTTON, 5, 3, 0, 3, L"OK");
    items[2].MaxLen = 10;
    items[3] = Item(far2::DI_COMBOBOX, 5, 4, 30, 4, L"");
    items[3].MaxLen = 20;
    items[4] = Item(far2::DI_LISTBOX, 5, 5, 30, 6, L"");
    items[4].MaxLen = 20;
    items[5] = Item(far2::DI_EDIT, 5, 7, 30, 7, L"text");
    items[5].MaxLen = 30;
  }
  // No host call ever names the refused handle as a dialog.
  void ExpectNoCallOnInvalidHandle() {
    for (const HostCall& c : host.Calls()) {
      if (c.Find("hDlg")) {
        EXPECT_NE((long long)(UINT_PTR)INVALID_HANDLE_VALUE, c.Int("hDlg")) << c.service;
      }
    }
  }
  far2::FarDialogItem items[6];
};

TEST_F(DialogLifecycle, InitKeepsTheRecordAndCallsNothingInTheHost) {
  HANDLE h = Init(items, 6);
  ASSERT_NE(nullptr, h);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(0, items[2].MaxLen);   // a button has no text length
  EXPECT_EQ(20u, items[3].MaxLen); // a combo box keeps it
  EXPECT_EQ(0u, items[4].MaxLen);  // a list box loses it
  EXPECT_EQ(30u, items[5].MaxLen);
  EXPECT_TRUE(host.Calls().empty());
  kestrix::DialogFree(wpi, h);
  EXPECT_TRUE(host.Calls().empty());  // never made, nothing to free
}

TEST_F(DialogLifecycle, RunMakesTheHostDialogWithThePluginsIdentity) {
  HANDLE h = Init(items, 6, true, far2::FDLG_WARNING | far2::FDLG_SMALLDIALOG | 0x30, 0x5150);
  Engine().ScriptRun({DialogInput::Click(2)});
  EXPECT_EQ(2, kestrix::DialogRun(wpi, h));
  std::vector<HostCall> made = host.CallsOf("DialogInit");
  ASSERT_EQ(1u, made.size());
  const HostCall& c = made[0];
  EXPECT_TRUE(simhost::SameGuid(kPluginGuid, c.Guid("PluginId")));
  EXPECT_TRUE(simhost::SameGuid(kDialogsGuid, c.Guid("Id")));
  EXPECT_EQ(3, c.Int("X1"));
  EXPECT_EQ(14, c.Int("Y2"));
  EXPECT_EQ(L"Topic", c.Text("HelpTopic"));
  EXPECT_EQ(6, c.Int("ItemsNumber"));
  EXPECT_EQ(0x3, c.Int("Flags"));  // only the four flags Far 3 has
  EXPECT_EQ((long long)(UINT_PTR)&kestrix::WrapperDlgProc, c.Int("DlgProc"));
  EXPECT_EQ(0x5150, c.Int("Param"));
  // The host's own copy holds the items as converted.
  simhost::HostDialog* d = HostOf(h);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(L"&Check", d->Items[1].Text);
  EXPECT_EQ(L"text", d->Items[5].Text);
  kestrix::DialogFree(wpi, h);
  EXPECT_EQ(1u, host.CallsOf("DialogFree").size());
  EXPECT_EQ(0u, Engine().LiveDialogs());
}

TEST_F(DialogLifecycle, AfterTheRunThePluginsArrayShowsTheFinalCheckState) {
  items[1].Selected = 0;
  HANDLE h = Init(items, 6);
  Engine().ScriptRun({DialogInput::Click(1), DialogInput::Click(2)});
  EXPECT_EQ(2, kestrix::DialogRun(wpi, h));
  EXPECT_EQ(1, items[1].Selected);
  // The list box keeps its own list pointer; no list position lands there.
  EXPECT_EQ(0u, items[4].Param);
  kestrix::DialogFree(wpi, h);
}

TEST_F(DialogLifecycle, AMessageBeforeTheRunMakesTheHostDialogEarly) {
  HANDLE h = Init(items, 6);
  EXPECT_EQ(0, Send(h, far2::DM_GETCHECK, 1, 0));
  ASSERT_EQ(1u, host.CallsOf("DialogInit").size());
  HANDLE early = HostHandle(h);
  Engine().ScriptRun({DialogInput::Escape()});
  EXPECT_EQ(-1, kestrix::DialogRun(wpi, h));
  EXPECT_EQ(1u, host.CallsOf("DialogInit").size());
  std::vector<HostCall> runs = host.CallsOf("DialogRun");
  ASSERT_EQ(1u, runs.size());
  EXPECT_EQ((long long)(UINT_PTR)early, runs[0].Int("hDlg"));
  kestrix::DialogFree(wpi, h);
}

TEST_F(DialogLifecycle, FreeAfterAMessageWithoutARunFreesTheHostDialog) {
  HANDLE h = Init(items, 6);
  Send(h, far2::DM_GETFOCUS, 0, 0);
  HANDLE early = HostHandle(h);
  kestrix::DialogFree(wpi, h);
  std::vector<HostCall> freed = host.CallsOf("DialogFree");
  ASSERT_EQ(1u, freed.size());
  EXPECT_EQ((long long)(UINT_PTR)early, freed[0].Int("hDlg"));
  EXPECT_TRUE(host.CallsOf("DialogRun").empty());
}

// The host refuses a dialog of no items or with a null item array, as Far 3
// does, with INVALID_HANDLE_VALUE: that is a failure everywhere.
TEST_F(DialogLifecycle, ARefusedHostDialogIsNeverUsed) {
  struct Case {
    far2::FarDialogItem* items;
    unsigned count;
  } cases[] = {{items, 0}, {nullptr, 3}, {nullptr, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    host.ClearCalls();
    HANDLE h = Init(k.items, k.count);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(-1, kestrix::DialogRun(wpi, h));
    EXPECT_EQ(0, Send(h, far2::DM_GETCHECK, 0, 0));
    EXPECT_EQ(nullptr, HostHandle(h));
    kestrix::DialogFree(wpi, h);
    std::vector<HostCall> made = host.CallsOf("DialogInit");
    ASSERT_EQ(2u, made.size());  // the run and the message each tried
    EXPECT_EQ((long long)(UINT_PTR)INVALID_HANDLE_VALUE, made[0].result);
    EXPECT_TRUE(host.CallsOf("DialogRun").empty());
    EXPECT_TRUE(host.CallsOf("SendDlgMessage").empty());
    EXPECT_TRUE(host.CallsOf("DialogFree").empty());
    ExpectNoCallOnInvalidHandle();
  }
}

// Far 3 makes a dialog only for a plugin it has loaded; an instance whose
// GUID the host does not know gets INVALID_HANDLE_VALUE, and its record
// stays a plain Far 2 handle that fails to run and frees cleanly.
TEST_F(DialogLifecycle, ADialogOfAPluginTheHostDoesNotKnowIsRefused) {
  wpi->m_PluginGuid = {0x0BADF00D, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}};
  HANDLE h = Init(items, 6);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(-1, kestrix::DialogRun(wpi, h));
  EXPECT_EQ(nullptr, HostHandle(h));
  std::vector<HostCall> made = host.CallsOf("DialogInit");
  ASSERT_FALSE(made.empty());
  EXPECT_EQ((long long)(UINT_PTR)INVALID_HANDLE_VALUE, made.back().result);
  EXPECT_TRUE(host.CallsOf("DialogRun").empty());
  kestrix::DialogFree(wpi, h);
  EXPECT_TRUE(host.CallsOf("DialogFree").empty());
  EXPECT_TRUE(received.empty());  // the plugin's procedure never ran
}

TEST_F(DialogLifecycle, HandlesThatAreNotLiveDialogsOfTheInstance) {
  HANDLE freed = Init(items, 6);
  kestrix::DialogFree(wpi, freed);

  kestrix::LoaderInfo info;
  memset(&info, 0, sizeof(info));
  kestrix::WrappedPlugin* other = kestrix::WrapperNew<kestrix::WrappedPlugin>(&info);
  other->psi3 = wpi->psi3;
  other->m_PluginGuid = dialog_test::kSecondPluginGuid;
  host.AddKnownPlugin(dialog_test::kSecondPluginGuid);
  HANDLE foreign = kestrix::DialogInit(other, 0, 0, 0, 10, 10, nullptr, items, 6, 0, 0, nullptr, 0);
  int local = 0;
  HANDLE garbage = &local;

  host.ClearCalls();
  const HANDLE bad[] = {nullptr, INVALID_HANDLE_VALUE, freed, foreign};
  for (HANDLE h : bad) {
    SCOPED_TRACE(h);
    EXPECT_EQ(-1, kestrix::DialogRun(wpi, h));
    EXPECT_EQ(0, Send(h, far2::DM_GETCHECK, 1, 0));
    EXPECT_EQ(0, kestrix::DefDlgProc(wpi, h, far2::DM_GETCHECK, 1, 0));
    kestrix::DialogFree(wpi, h);
  }
  EXPECT_EQ(-1, kestrix::DialogRun(wpi, garbage));
  kestrix::DialogFree(wpi, garbage);
  EXPECT_EQ(0, local);
  EXPECT_TRUE(host.Calls().empty());
  EXPECT_EQ(1u, kestrix::LiveDialogWrappers());  // the other instance's is untouched
  kestrix::DialogFree(other, foreign);
  kestrix::WrapperDelete(other);
}

// A count larger than the plugin's array: nothing is read or written, the
// dialog is refused as Far 2 refuses one.
TEST_F(DialogLifecycle, AnItemArrayShorterThanItsCountIsRefused) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  BYTE* page = static_cast<BYTE*>(VirtualAlloc(nullptr, si.dwPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(nullptr, page);
  far2::FarDialogItem* last =
      reinterpret_cast<far2::FarDialogItem*>(page + si.dwPageSize - sizeof(far2::FarDialogItem));
  *last = Item(far2::DI_BUTTON, 1, 1, 0, 1, L"OK");
  last->MaxLen = 10;
  EXPECT_EQ(INVALID_HANDLE_VALUE, Init(last, 5));
  EXPECT_EQ(10u, last->MaxLen);
  EXPECT_EQ(INVALID_HANDLE_VALUE, Init(items, 0x7FFFFFFF));
  EXPECT_TRUE(host.Calls().empty());

  // The same for list entries: the count crosses, no entry is read.
  far2::FarListItem* entry = reinterpret_cast<far2::FarListItem*>(page + si.dwPageSize - sizeof(far2::FarListItem));
  entry->Flags = 0;
  entry->Text = L"only";
  far2::FarList shortList = {10, entry};
  items[4].ListItems = &shortList;
  HANDLE h = Init(items, 6);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(0, Send(h, far2::DM_LISTADD, 4, &shortList));
  EXPECT_TRUE(HostMessages("SendDlgMessage", far3::DM_LISTADD).empty());
  simhost::HostDialog* d = HostOf(h);
  ASSERT_NE(nullptr, d);
  EXPECT_TRUE(d->Items[4].ListTexts.empty());
  kestrix::DialogFree(wpi, h);
  VirtualFree(page, 0, MEM_RELEASE);
}

TEST_F(DialogLifecycle, RunningTwiceAndRunningFromInsideTheProcedure) {
  HANDLE h = Init(items, 6);
  int inner = 0;
  handler = [&](HANDLE hDlg, int msg, int p1, LONG_PTR p2) -> LONG_PTR {
    if (msg == far2::DN_INITDIALOG) inner = kestrix::DialogRun(wpi, hDlg);
    return kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
  };
  Engine().ScriptRun({DialogInput::Click(2)});
  Engine().ScriptRun({DialogInput::Escape()});
  EXPECT_EQ(2, kestrix::DialogRun(wpi, h));
  EXPECT_EQ(-1, inner);  // refused while the dialog runs
  EXPECT_EQ(-1, kestrix::DialogRun(wpi, h));  // a second run after the first is a new run
  EXPECT_EQ(2u, host.CallsOf("DialogRun").size());
  EXPECT_EQ(2, HostOf(h)->Runs);
  kestrix::DialogFree(wpi, h);
}

TEST_F(DialogLifecycle, FreedFromInsideItsOwnProcedure) {
  HANDLE h = Init(items, 6);
  handler = [&](HANDLE hDlg, int msg, int p1, LONG_PTR p2) -> LONG_PTR {
    if (msg == far2::DN_BTNCLICK) {
      kestrix::DialogFree(wpi, hDlg);
      // Later messages of the plugin to the freed dialog are answered here.
      EXPECT_EQ(0, Send(hDlg, far2::DM_GETCHECK, 1, 0));
      return TRUE;
    }
    return kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
  };
  Engine().ScriptRun({DialogInput::Click(1), DialogInput::Click(2), DialogInput::Click(1)});
  EXPECT_EQ(-1, kestrix::DialogRun(wpi, h));
  EXPECT_EQ(1, CountOf(far2::DN_BTNCLICK));  // nothing reached the plugin after the free
  EXPECT_EQ(0u, kestrix::LiveDialogWrappers());
  EXPECT_EQ(1u, host.CallsOf("DialogFree").size());
  EXPECT_EQ(0u, Engine().LiveDialogs());
  // The handle is gone for good.
  EXPECT_EQ(-1, kestrix::DialogRun(wpi, h));
}

TEST_F(DialogLifecycle, DialogsOfTwoInstancesOpenAtOnceAreToldApart) {
  kestrix::LoaderInfo info;
  memset(&info, 0, sizeof(info));
  kestrix::WrappedPlugin* other = kestrix::WrapperNew<kestrix::WrappedPlugin>(&info);
  other->psi3 = wpi->psi3;
  other->m_PluginGuid = dialog_test::kSecondPluginGuid;
  host.AddKnownPlugin(dialog_test::kSecondPluginGuid);
  far2::FarDialogItem inner[2] = {Item(far2::DI_CHECKBOX, 1, 1, 0, 1, L"inner"),
                                  Item(far2::DI_BUTTON, 1, 2, 0, 2, L"Close")};
  HANDLE outer = Init(items, 6);
  HANDLE innerHandle = nullptr;
  int innerResult = 0;
  handler = [&](HANDLE hDlg, int msg, int p1, LONG_PTR p2) -> LONG_PTR {
    if (msg == far2::DN_BTNCLICK && hDlg == outer && p1 == 1) {
      innerHandle = kestrix::DialogInit(other, 0, 0, 0, 20, 5, nullptr, inner, 2, 0, 0, &Proc, 0);
      innerResult = kestrix::DialogRun(other, innerHandle);
      kestrix::DialogFree(other, innerHandle);
      return TRUE;
    }
    if (hDlg == innerHandle) return kestrix::DefDlgProc(other, hDlg, msg, p1, p2);
    return kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
  };
  Engine().ScriptRun({DialogInput::Click(1), DialogInput::Click(2)});
  Engine().ScriptRun({DialogInput::Click(0), DialogInput::Click(1)});
  EXPECT_EQ(2, kestrix::DialogRun(wpi, outer));
  EXPECT_EQ(1, innerResult);
  EXPECT_EQ(1, inner[0].Selected);
  EXPECT_EQ(1, items[1].Selected);
  bool sawInner = false;
  for (const Received& r : received) {
    EXPECT_TRUE(r.hDlg == outer || r.hDlg == innerHandle);
    sawInner |= r.hDlg == innerHandle && r.Msg == far2::DN_BTNCLICK && r.Param1 == 0;
  }
  EXPECT_TRUE(sawInner);
  kestrix::DialogFree(wpi, outer);
  kestrix::WrapperDelete(other);
}

TEST_F(DialogLifecycle, ThePluginsUserControlCellsAreNeverReleased) {
  CHAR_INFO cells[6] = {};
  far2::FarDialogItem user[2] = {Item(far2::DI_USERCONTROL, 1, 1, 3, 2, nullptr),
                                 Item(far2::DI_BUTTON, 1, 3, 0, 3, L"OK")};
  user[0].VBuf = cells;
  HANDLE h = Init(user, 2);
  kestrix::DialogWrapper* d = static_cast<kestrix::DialogWrapper*>(h);
  EXPECT_EQ(cells, d->mp_Cells2[0].mp_Cells);
  EXPECT_EQ(6u, d->mp_Cells2[0].mn_Cells);
  EXPECT_EQ(1, d->mp_Cells2[0].mb_PluginOwned);
  Engine().ScriptRun({DialogInput::Click(1)});
  EXPECT_EQ(1, kestrix::DialogRun(wpi, h));
  kestrix::DialogFree(wpi, h);  // the fixture checks that the Far 3 cells went
}

// A library that ends without freeing its dialogs: its instance's end frees
// each of them, the host dialogs through the host's DialogFree, and leaves
// no map entry pointing at a record that is gone. Another instance's dialog
// lives on untouched.
TEST_F(DialogLifecycle, DialogsNeverFreedGoWithTheirInstance) {
  kestrix::LoaderInfo info;
  memset(&info, 0, sizeof(info));
  kestrix::WrappedPlugin* ending = kestrix::WrapperNew<kestrix::WrappedPlugin>(&info);
  ASSERT_NE(nullptr, ending);
  ending->psi3 = wpi->psi3;
  ending->m_PluginGuid = dialog_test::kSecondPluginGuid;
  host.AddKnownPlugin(dialog_test::kSecondPluginGuid);
  far2::FarDialogItem theirs[3][2];
  for (auto& pair : theirs) {
    pair[0] = Item(far2::DI_CHECKBOX, 1, 1, 0, 1, L"box");
    pair[1] = Item(far2::DI_BUTTON, 1, 2, 0, 2, L"OK");
  }
  // Only made; made in the host by a message; run to the end.
  HANDLE onlyInit = kestrix::DialogInit(ending, 0, 0, 0, 20, 5, nullptr, theirs[0], 2, 0, 0, nullptr, 0);
  HANDLE early = kestrix::DialogInit(ending, 0, 0, 0, 20, 5, nullptr, theirs[1], 2, 0, 0, nullptr, 0);
  HANDLE ran = kestrix::DialogInit(ending, 0, 0, 0, 20, 5, nullptr, theirs[2], 2, 0, 0, nullptr, 0);
  ASSERT_TRUE(kestrix::IsHostDialog(onlyInit) && kestrix::IsHostDialog(early) &&
              kestrix::IsHostDialog(ran));
  EXPECT_EQ(0, kestrix::SendDlgMessage(ending, early, far2::DM_GETCHECK, 0, 0));
  Engine().ScriptRun({DialogInput::Click(1)});
  EXPECT_EQ(1, kestrix::DialogRun(ending, ran));
  HANDLE hostEarly = HostHandle(early), hostRan = HostHandle(ran);

  HANDLE mine = Init(items, 6);
  Send(mine, far2::DM_GETFOCUS, 0, 0);
  HANDLE hostMine = HostHandle(mine);
  ASSERT_EQ(3u, Engine().LiveDialogs());
  ASSERT_EQ(4u, kestrix::LiveDialogWrappers());

  host.ClearCalls();
  kestrix::ExitFARW(ending, nullptr);  // the instance is gone with it

  std::vector<HostCall> freed = host.CallsOf("DialogFree");
  ASSERT_EQ(2u, freed.size());
  std::vector<long long> freedHandles = {freed[0].Int("hDlg"), freed[1].Int("hDlg")};
  std::sort(freedHandles.begin(), freedHandles.end());
  std::vector<long long> expected = {(long long)(UINT_PTR)hostEarly, (long long)(UINT_PTR)hostRan};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, freedHandles);
  EXPECT_EQ(1u, Engine().LiveDialogs());
  EXPECT_EQ(1u, kestrix::LiveDialogWrappers());
  // Both maps hold only the live dialog, both ways.
  ASSERT_EQ(1u, kestrix::g_Far3DialogByWrapper->size());
  ASSERT_EQ(1u, kestrix::g_WrapperByFar3Dialog->size());
  EXPECT_EQ(hostMine, kestrix::g_Far3DialogByWrapper->begin()->second);
  EXPECT_EQ(mine, kestrix::g_WrapperByFar3Dialog->begin()->second);
  EXPECT_EQ(nullptr, kestrix::WrapperOfHostDialog(hostEarly));
  EXPECT_EQ(nullptr, kestrix::FindAnyDialogWrapper(onlyInit));
  EXPECT_TRUE(kestrix::IsFreedDialogWrapper(ran));

  // The surviving dialog still works; the fixture checks the heap.
  Engine().ScriptRun({DialogInput::Click(1), DialogInput::Click(2)});
  EXPECT_EQ(2, kestrix::DialogRun(wpi, mine));
  EXPECT_EQ(1, items[1].Selected);
  kestrix::DialogFree(wpi, mine);
}

}  // namespace
