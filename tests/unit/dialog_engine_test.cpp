// The simulated host's dialog manager used the way a Far 3 plugin uses it:
// what it refuses (as Far 3 build 3000 does), the events of a run, the
// size-first item query, records checked by their StructSize, a dialog
// freed while it runs, and the text rendering.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/far3.h"
#include "dialog_engine.h"
#include "host_services.h"
#include "sim_host.h"

namespace {

using simhost::DialogInput;

// Serves as both the owner's GUID and the dialog's own id in these tests.
const GUID kId = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

class DialogEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    simhost::FillStandardFunctions(&fsf);
    simhost::FillStartupInfo(&psi, L"native.dll", &fsf);
    // Without this registration DialogInit would refuse the owner and Make would return
    // INVALID_HANDLE_VALUE.
    host.AddKnownPlugin(kId);
    memset(items, 0, sizeof(items));
    items[0].Type = far3::DI_DOUBLEBOX;
    items[0].X1 = 3;
    items[0].Y1 = 1;
    items[0].X2 = 30;
    items[0].Y2 = 6;
    items[0].Data = L"Native";
    items[1].Type = far3::DI_CHECKBOX;
    items[1].X1 = 5;
    items[1].Y1 = 2;
    items[1].Data = L"&Tick";
    items[2].Type = far3::DI_EDIT;
    items[2].X1 = 5;
    items[2].Y1 = 3;
    items[2].X2 = 20;
    items[2].Y2 = 3;
    items[2].Data = L"abc";
    // Focus starts in the edit, not on the button, so Enter has to find the default button, item
    // 3, by its flag.
    items[2].Flags = far3::DIF_FOCUS;
    items[3].Type = far3::DI_BUTTON;
    items[3].X1 = 5;
    items[3].Y1 = 4;
    items[3].Data = L"OK";
    items[3].Flags = far3::DIF_DEFAULTBUTTON;
  }
  // Position -1, -1 asks for a centred dialog, and 34 and 8 are then its width and height. The
  // frame in columns 3 to 30 and rows 1 to 6 leaves three columns and one row free on each side.
  // The caller frees the handle with DialogFree.
  HANDLE Make(far3::FARWINDOWPROC proc = nullptr) {
    return psi.DialogInit(&kId, &kId, -1, -1, 34, 8, nullptr, items, 4, 0, 0, proc, nullptr);
  }
  simhost::SimHost host;
  far3::FarStandardFunctions fsf;
  far3::PluginStartupInfo psi;
  far3::FarDialogItem items[4];
};

TEST_F(DialogEngine, RefusesWhatFar3Refuses) {
  // Two broken item lists: an array with a count of 0, then a count of 3 with no array.
  EXPECT_EQ(INVALID_HANDLE_VALUE, psi.DialogInit(&kId, &kId, 0, 0, 10, 10, nullptr, items, 0, 0, 0, nullptr, nullptr));
  EXPECT_EQ(INVALID_HANDLE_VALUE, psi.DialogInit(&kId, &kId, 0, 0, 10, 10, nullptr, nullptr, 3, 0, 0, nullptr, nullptr));
  // The owner is looked up among the loaded plugins: a GUID Far 3 does not
  // know, or none, gets no dialog.
  const GUID stranger = {0x87654321, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
  EXPECT_EQ(INVALID_HANDLE_VALUE, psi.DialogInit(&stranger, &kId, 0, 0, 10, 10, nullptr, items, 4, 0, 0, nullptr, nullptr));
  EXPECT_EQ(INVALID_HANDLE_VALUE, psi.DialogInit(nullptr, &kId, 0, 0, 10, 10, nullptr, items, 4, 0, 0, nullptr, nullptr));
  EXPECT_EQ(0u, host.Dialogs().LiveDialogs());
  // The address of a local is a valid pointer but no dialog. The host has to look handles up
  // instead of writing through them, and the final check that local is still 0 shows that
  // DialogFree left the memory alone.
  int local = 0;
  EXPECT_EQ(-1, psi.DialogRun(&local));
  EXPECT_EQ(0, psi.SendDlgMessage(&local, far3::DM_GETCHECK, 1, nullptr));
  EXPECT_EQ(0, psi.SendDlgMessage(INVALID_HANDLE_VALUE, far3::DM_GETCHECK, 1, nullptr));
  psi.DialogFree(&local);
  EXPECT_EQ(0, local);
}

TEST_F(DialogEngine, ARunSendsWhatFar3Sends) {
  HANDLE h = Make();
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(-1, host.Dialogs().Find(h)->ExitCode);
  // The input is queued before DialogRun, which then plays it without a user: the click ticks the
  // checkbox and Enter closes the dialog.
  host.Dialogs().ScriptRun({DialogInput::Click(1), DialogInput::Enter()});
  EXPECT_EQ(3, psi.DialogRun(h));  // Enter in the edit: the default button
  simhost::HostDialog* d = host.Dialogs().Find(h);
  ASSERT_NE(nullptr, d);
  std::vector<intptr_t> order;
  for (const simhost::DialogEvent& e : d->Events) order.push_back(e.Msg);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(far3::DN_INITDIALOG, order[0]);
  EXPECT_EQ(far3::DN_DRAWDIALOG, order[1]);
  EXPECT_EQ(far3::DN_CTLCOLORDIALOG, order[2]);
  // Each comparison adds 0 or 1. Four of each means one colour request and one draw per item over
  // the whole run.
  int colors = 0, draws = 0;
  for (intptr_t m : order) {
    colors += m == far3::DN_CTLCOLORDLGITEM;
    draws += m == far3::DN_DRAWDLGITEM;
  }
  EXPECT_EQ(4, colors);
  EXPECT_EQ(4, draws);
  EXPECT_EQ(far3::DN_CLOSE, order.back());
  // The dialog outlives its run, so item state can be read until DialogFree.
  EXPECT_EQ(1, psi.SendDlgMessage(h, far3::DM_GETCHECK, 1, nullptr));
  // The caller's array is not written: Far 3 keeps its own copy.
  EXPECT_EQ(0, items[1].Selected);
  psi.DialogFree(h);
  EXPECT_EQ(0u, host.Dialogs().LiveDialogs());
}

TEST_F(DialogEngine, RecordsAreReadByTheirStructSize) {
  HANDLE h = Make();
  far3::FarListPos pos = {0, 1, 1};
  EXPECT_EQ(0, psi.SendDlgMessage(h, far3::DM_LISTSETCURPOS, 2, &pos));
  wchar_t buffer[16];
  // The same request as the next one except for a StructSize of 0, which is enough to have it
  // refused.
  far3::FarDialogItemData bare = {0, 15, buffer};
  EXPECT_EQ(0, psi.SendDlgMessage(h, far3::DM_GETTEXT, 2, &bare));
  far3::FarDialogItemData data = {sizeof(data), 15, buffer};
  EXPECT_EQ(3, psi.SendDlgMessage(h, far3::DM_GETTEXT, 2, &data));
  EXPECT_STREQ(L"abc", buffer);
  // The length counts characters without the terminator: 2 yields "ab" and a null, so the buffer
  // needs room for three.
  far3::FarDialogItemData shortBuffer = {sizeof(data), 2, buffer};
  EXPECT_EQ(2, psi.SendDlgMessage(h, far3::DM_GETTEXT, 2, &shortBuffer));
  EXPECT_STREQ(L"ab", buffer);
  // A Far 2 item where the host wants its FarGetDialogItem: refused.
  far3::FarGetDialogItem wrong = {4, 64, nullptr};
  EXPECT_EQ(0, psi.SendDlgMessage(h, far3::DM_GETDLGITEM, 2, &wrong));
  psi.DialogFree(h);
}

TEST_F(DialogEngine, ItemQueriesAskForTheSizeFirst) {
  HANDLE h = Make();
  // A null record asks just for the size. The lower bound is the item itself plus four characters,
  // "abc" and its null.
  intptr_t size = psi.SendDlgMessage(h, far3::DM_GETDLGITEM, 2, nullptr);
  ASSERT_GE(size, (intptr_t)(sizeof(far3::FarDialogItem) + 4 * sizeof(wchar_t)));
  // Eight-byte elements give the item record suitable alignment, and the extra element rounds the
  // size up: 100 bytes would take 13 elements, 104 bytes. The fill pattern shows whether anything
  // was written.
  std::vector<unsigned long long> buffer((size_t)size / 8 + 1, 0xABABABABABABABABULL);
  // Sixteen bytes cannot hold the item. The answer is still the full size, so a caller can
  // allocate that much and ask again.
  far3::FarGetDialogItem small = {sizeof(small), 16, reinterpret_cast<far3::FarDialogItem*>(buffer.data())};
  EXPECT_EQ(size, psi.SendDlgMessage(h, far3::DM_GETDLGITEM, 2, &small));
  EXPECT_EQ(0xABABABABABABABABULL, buffer[0]);  // too small: nothing written
  far3::FarGetDialogItem big = {sizeof(big), (size_t)size, reinterpret_cast<far3::FarDialogItem*>(buffer.data())};
  EXPECT_EQ(size, psi.SendDlgMessage(h, far3::DM_GETDLGITEM, 2, &big));
  const far3::FarDialogItem* item = big.Item;
  EXPECT_EQ(far3::DI_EDIT, item->Type);
  EXPECT_STREQ(L"abc", item->Data);
  const char* start = reinterpret_cast<const char*>(buffer.data());
  // The text lies in the same block as the item, so Data is valid only as long as the buffer is
  // and needs no release of its own.
  EXPECT_TRUE(reinterpret_cast<const char*>(item->Data) > start &&
              reinterpret_cast<const char*>(item->Data) < start + size);
  EXPECT_EQ(0, psi.SendDlgMessage(h, far3::DM_GETDLGITEM, 9, nullptr));
  psi.DialogFree(h);
}

// Refuses every DN_CLOSE and frees the dialog on DN_BTNCLICK; other messages get the default
// handling. It reaches the host through SimHost::Current because a dialog procedure has no access
// to the fixture.
intptr_t WINAPI RefusingProc(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2) {
  if (Msg == far3::DN_CLOSE) return FALSE;
  if (Msg == far3::DN_BTNCLICK) {
    simhost::SimHost::Current()->Dialogs().Free(hDlg);  // freed inside its own run
    return TRUE;
  }
  return simhost::SimHost::Current()->Dialogs().Default(hDlg, Msg, Param1, Param2);
}

TEST_F(DialogEngine, ARunEndsEvenWhenTheProcedureRefusesToClose) {
  HANDLE h = Make(&RefusingProc);
  // Enter leads to the refused DN_CLOSE and not to the freeing branch, as the dialog can still be
  // found afterwards. With no input left the run returns -1 instead of waiting.
  host.Dialogs().ScriptRun({DialogInput::Enter()});
  EXPECT_EQ(-1, psi.DialogRun(h));
  EXPECT_NE(nullptr, host.Dialogs().Find(h));
  host.Dialogs().ScriptRun({DialogInput::Click(1), DialogInput::Click(3)});
  EXPECT_EQ(-1, psi.DialogRun(h));
  // The procedure has already released the dialog, so h is dead here and the test makes no
  // DialogFree call.
  EXPECT_EQ(0u, host.Dialogs().LiveDialogs());  // the free waited for the run
}

TEST_F(DialogEngine, PrintsTheDialog) {
  HANDLE h = Make();
  // DM_SETCHECK takes the new state in the pointer argument itself; 1 means checked and nothing is
  // dereferenced.
  psi.SendDlgMessage(h, far3::DM_SETCHECK, 1, reinterpret_cast<void*>(1));
  std::wstring text = host.Dialogs().Render(h);
  EXPECT_NE(std::wstring::npos, text.find(L" Native ")) << text;
  // The ampersand in "&Tick" marks the hotkey and is not printed.
  EXPECT_NE(std::wstring::npos, text.find(L"[x] Tick")) << text;
  // The field spans columns 5 to 20, wider than its text, and the unused cells show as
  // underscores.
  EXPECT_NE(std::wstring::npos, text.find(L">abc___")) << text;
  EXPECT_NE(std::wstring::npos, text.find(L"{ OK }")) << text;
  psi.DialogFree(h);
  // A freed handle gives a fixed text, so rendering after the end of a dialog is allowed.
  EXPECT_EQ(L"(no dialog)\n", host.Dialogs().Render(h));
}

}  // namespace
