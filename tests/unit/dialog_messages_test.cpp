// The plugin's messages to its dialog: renumbering, Far 3 records built
// from the Far 2 ones, results copied back, the event shortcut and the
// close and key markers, and the item and list-data messages.
#include <gtest/gtest.h>

#include "core/owned_blocks.h"
#include "dialogs/dialog_procedure.h"
#include "support/dialog_fixture.h"

using namespace dialog_test;
using simhost::DialogInput;
using simhost::HostCall;

namespace {

// Item positions, used both as indexes into items and as Param1 of the messages. A new item goes
// before kCount, which sizes the array and is the count given to Init.
enum {
  kBox, kCheck, kEdit, kList, kCombo, kUser, kFixed, kOk, kCount
};

// Fixture with one dialog of eight item types whose host dialog already exists and whose call log
// is empty when a test starts. Tests send Far 2 messages through Send or DefDlgProc, then compare
// three things: the answer, the calls the simulated host recorded, and the host's own dialog
// reached through HostOf.
class DialogMessages : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    listItems[0] = {0, L"alpha", {}};
    // The selected entry makes 1 the first list position, which ListPositionsItemsAndInfo expects.
    listItems[1] = {far2::LIF_SELECTED, L"beta", {}};
    listItems[2] = {0, L"gamma", {}};
    // The list box and the combo box share this list. It and its entries are members, so they last
    // as long as the test does.
    list = {3, listItems};
    items[kBox] = Item(far2::DI_DOUBLEBOX, 3, 1, 38, 10, L"Title");
    // The only item with a fixed colour; the item queries expect 0x1E back from it and no colour
    // from the edit.
    items[kCheck] = Item(far2::DI_CHECKBOX, 5, 2, 0, 2, L"Check", far2::DIF_SETCOLOR | 0x1E);
    items[kEdit] = Item(far2::DI_EDIT, 5, 3, 30, 3, L"hello");
    items[kEdit].History = L"MyHistory";
    items[kList] = Item(far2::DI_LISTBOX, 5, 4, 30, 6, L"");
    items[kList].ListItems = &list;
    // This start state is what the first DM_LISTSETMOUSEREACTION reports as LMRT_ONLYFOCUS.
    items[kList].Flags = 0x800000;  // tracks the mouse only when focused
    items[kCombo] = Item(far2::DI_COMBOBOX, 5, 7, 30, 7, L"");
    items[kCombo].ListItems = &list;
    items[kUser] = Item(far2::DI_USERCONTROL, 32, 2, 35, 3, nullptr);
    items[kFixed] = Item(far2::DI_FIXEDIT, 5, 8, 12, 8, L"12", 0);
    items[kFixed].Mask = L"99";
    items[kOk] = Item(far2::DI_BUTTON, 5, 9, 0, 9, L"OK");
    items[kOk].DefaultButton = 1;
    h = Init(items, kCount);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    // Made now, so the messages below reach a host dialog.
    Send(h, far2::DM_GETFOCUS, 0, 0);
    ASSERT_NE(nullptr, HostOf(h));
    // Drops the calls made by the setup, so a test counts only its own.
    host.ClearCalls();
  }
  void TearDown() override {
    // The dialog must go before the base fixture makes its closing checks. After a failed Init the
    // handle is INVALID_HANDLE_VALUE, which DialogFree ignores.
    if (h) kestrix::DialogFree(wpi, h);
    DialogFixture::TearDown();
  }
  // Returns the newest call of a service, or null if there was none. The pointer leads into the
  // calls member, so it survives host.ClearCalls but not another Last.
  const HostCall* Last(const char* service) {
    calls = host.CallsOf(service);
    return calls.empty() ? nullptr : &calls.back();
  }

  far2::FarListItem listItems[3];
  far2::FarList list;
  far2::FarDialogItem items[kCount];
  HANDLE h = nullptr;
  std::vector<HostCall> calls;
};

TEST_F(DialogMessages, PlainMessagesKeepNumberAndParam2) {
  // Messages with the same number in both forms. The last three stand for numbers with no
  // conversion of their own, a negative one included; they must pass through as they are.
  const int same[] = {far2::DM_ENABLE, far2::DM_GETDLGDATA, far2::DM_SETFOCUS, far2::DM_REDRAW,
                      far2::DM_SHOWITEM, far2::DM_GETCHECK, far2::DM_SETCHECK, far2::DM_LISTSORT,
                      far2::DM_GETITEMDATA, far2::DM_SETITEMDATA, far2::DM_USER + 5, 0x500, -3};
  for (int msg : same) {
    host.ClearCalls();
    Send(h, msg, kCheck, 1);
    const HostCall* c = Last("SendDlgMessage");
    ASSERT_NE(nullptr, c) << msg;
    EXPECT_EQ(msg, c->Int("Msg"));
    EXPECT_EQ(kCheck, c->Int("Param1"));
    // Param2 is a plain number for these messages and must not be read as an address.
    EXPECT_EQ(1, c->Int("Param2")) << msg;
  }
  const struct {
    // In each pair the Far 3 number is one lower, for example 55 becomes 54. A number passed on
    // unchanged would therefore reach the host as a different message.
    int far2, far3;
  } renumbered[] = {{55, 54}, {56, 55}, {57, 56}, {62, 61}, {63, 62}, {64, 63}, {67, 66}, {8, 7}};
  for (auto r : renumbered) {
    host.ClearCalls();
    // The zero Param2 also shows that these messages still go to the host when they carry no
    // record.
    Send(h, r.far2, kEdit, 0);
    const HostCall* c = Last("SendDlgMessage");
    ASSERT_NE(nullptr, c) << r.far2;
    EXPECT_EQ(r.far3, c->Int("Msg")) << r.far2;
  }
}

TEST_F(DialogMessages, CheckStatesAndTexts) {
  EXPECT_EQ(0, Send(h, far2::DM_GETCHECK, kCheck, 0));
  EXPECT_EQ(0, Send(h, far2::DM_SETCHECK, kCheck, 1));
  EXPECT_EQ(1, Send(h, far2::DM_GETCHECK, kCheck, 0));

  // The length query travels as DM_GETTEXT with a null record, and the host's answer to that is
  // the length.
  EXPECT_EQ(5, Send(h, far2::DM_GETTEXTLENGTH, kEdit, 0));
  const HostCall* c = Last("SendDlgMessage");
  EXPECT_EQ(far3::DM_GETTEXT, c->Int("Msg"));
  EXPECT_EQ(0, c->Int("Param2"));

  // The length field decides how much is taken: 5 of the 7 characters, so the item holds "world"
  // without the exclamation marks.
  far2::FarDialogItemData set = {5, const_cast<wchar_t*>(L"world!!")};
  EXPECT_EQ(5, Send(h, far2::DM_SETTEXT, kEdit, &set));
  EXPECT_EQ(0, Send(h, far2::DM_SETTEXT, kEdit, 0));

  wchar_t buffer[32];
  // One less than the buffer, which leaves room for the terminator.
  far2::FarDialogItemData get = {31, buffer};
  EXPECT_EQ(5, Send(h, far2::DM_GETTEXT, kEdit, &get));
  EXPECT_STREQ(L"world", buffer);

  // DM_GETTEXTPTR asks for the length of the same item, then fetches it.
  host.ClearCalls();
  // With every character set to '#', the string comparison below succeeds only if the call wrote
  // the terminator itself.
  wmemset(buffer, L'#', 32);
  EXPECT_EQ(5, Send(h, far2::DM_GETTEXTPTR, kEdit, buffer));
  EXPECT_STREQ(L"world", buffer);
  std::vector<HostCall> asked = host.CallsOf("SendDlgMessage");
  // The first call carries a null record and gets the length; the second fetches the text.
  ASSERT_EQ(2u, asked.size());
  EXPECT_EQ(far3::DM_GETTEXT, asked[0].Int("Msg"));
  EXPECT_EQ(kEdit, asked[0].Int("Param1"));
  EXPECT_EQ(0, asked[0].Int("Param2"));
  EXPECT_EQ(kEdit, asked[1].Int("Param1"));

  // Here the text comes back as the result itself, with no buffer from the caller.
  const wchar_t* text = reinterpret_cast<const wchar_t*>(Send(h, far2::DM_GETCONSTTEXTPTR, kEdit, 0));
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ(L"world", text);
}

TEST_F(DialogMessages, ListPositionsItemsAndInfo) {
  // Values no list would report, so both fields must have been overwritten.
  far2::FarListPos pos = {-7, -7};
  EXPECT_EQ(1, Send(h, far2::DM_LISTGETCURPOS, kList, &pos));
  EXPECT_EQ(1, pos.SelectPos);
  EXPECT_EQ(0, pos.TopPos);
  host.ClearCalls();
  EXPECT_EQ(1, Send(h, far2::DM_LISTGETCURPOS, kList, 0));  // null goes to the host as null
  EXPECT_EQ(1u, host.CallsOf("SendDlgMessage").size());
  host.ClearCalls();
  EXPECT_EQ(0, Send(h, far2::DM_LISTSETCURPOS, kList, 0));  // null: refused here
  EXPECT_TRUE(host.CallsOf("SendDlgMessage").empty());
  far2::FarListPos to = {2, 0};
  EXPECT_EQ(2, Send(h, far2::DM_LISTSETCURPOS, kList, &to));

  far2::FarListGetItem get;
  memset(&get, 0, sizeof(get));
  // The index is the input; the entry beside it is filled by the call.
  get.ItemIndex = 2;
  EXPECT_EQ(TRUE, Send(h, far2::DM_LISTGETITEM, kList, &get));
  EXPECT_STREQ(L"gamma", get.Item.Text);

  far2::FarListInfo info;
  memset(&info, 0, sizeof(info));
  EXPECT_EQ(TRUE, Send(h, far2::DM_LISTINFO, kList, &info));
  EXPECT_EQ(3, info.ItemsNumber);
  // The position set above with DM_LISTSETCURPOS. The 5 below is the length of "alpha" and
  // "gamma", the longest entries.
  EXPECT_EQ(2, info.SelectPos);
  EXPECT_EQ(5, info.MaxLength);

  // DM_LISTADD reuses its array when a later list is smaller.
  far2::FarListItem more[10];
  for (int i = 0; i < 10; ++i) more[i] = {0, L"more", {}};
  far2::FarList ten = {10, more};
  // The answer is the new number of entries: 3 + 10 = 13 here, then 13 + 3 = 16 after the shorter
  // list.
  EXPECT_EQ(13, Send(h, far2::DM_LISTADD, kList, &ten));
  // The conversion array belongs to the plugin instance rather than to one call, so its address
  // can be compared across calls.
  far3::FarListItem* first = wpi->mp_ListItems3;
  far2::FarList three = {3, more};
  EXPECT_EQ(16, Send(h, far2::DM_LISTADD, kList, &three));
  EXPECT_EQ(first, wpi->mp_ListItems3);
  // A count without an array, and no record, never reach the host.
  host.ClearCalls();
  far2::FarList broken = {5, nullptr};
  EXPECT_EQ(0, Send(h, far2::DM_LISTADD, kList, &broken));
  EXPECT_EQ(0, Send(h, far2::DM_LISTSET, kList, 0));
  EXPECT_TRUE(host.CallsOf("SendDlgMessage").empty());

  // The search ignores case: "GAMMA" finds "gamma" at index 2, still in place because the added
  // entries went to the end.
  far2::FarListFind find = {0, L"GAMMA", 0, 0};
  EXPECT_EQ(2, Send(h, far2::DM_LISTFINDSTRING, kList, &find));
  // One entry from index 0 is deleted, and the answer is the number left: 16 - 1 = 15.
  far2::FarListDelete del = {0, 1};
  EXPECT_EQ(15, Send(h, far2::DM_LISTDELETE, kList, &del));

  far2::FarListTitles titles = {0, L"Top", 0, L"Bottom"};
  EXPECT_EQ(TRUE, Send(h, far2::DM_LISTSETTITLES, kList, &titles));
  far2::FarListTitles read;
  memset(&read, 0, sizeof(read));
  EXPECT_EQ(TRUE, Send(h, far2::DM_LISTGETTITLES, kList, &read));
  EXPECT_STREQ(L"Top", read.Title);
  EXPECT_STREQ(L"Bottom", read.Bottom);
  // The length read back is one more than the three letters of "Top", although it was sent as 0.
  EXPECT_EQ(4, read.TitleLen);
}

TEST_F(DialogMessages, RecordsTheHostReadsCarryTheirStructSize) {
  // The host refuses the bare Far 2 records; every one reaching it here is
  // in Far 3 form, so these all work.
  far2::FarListPos pos = {0, 0};
  Send(h, far2::DM_LISTGETCURPOS, kList, &pos);
  const HostCall* c = Last("SendDlgMessage");
  ASSERT_NE(nullptr, c);
  // The host got a different address from the plugin's, so a record of its own was built for the
  // call.
  EXPECT_NE(reinterpret_cast<long long>(&pos), c->Int("Param2"));
  far2::DialogInfo info;
  memset(&info, 0, sizeof(info));
  info.StructSize = sizeof(info);
  EXPECT_EQ(TRUE, Send(h, far2::DM_GETDIALOGINFO, 0, &info));
  EXPECT_TRUE(simhost::SameGuid(kDialogsGuid, info.Id));
  far2::DialogInfo small;
  memset(&small, 0, sizeof(small));
  // The plugin's StructSize limits what is written. At 16 the call still succeeds, but the Id
  // field must stay zero.
  small.StructSize = 16;
  EXPECT_EQ(TRUE, Send(h, far2::DM_GETDIALOGINFO, 0, &small));
  GUID zero = {};
  EXPECT_TRUE(simhost::SameGuid(zero, small.Id));
}

TEST_F(DialogMessages, KeysSentByThePluginAreItsKeyArray) {
  // Tab moves the focus from the edit: two keys, both reach the host.
  Send(h, far2::DM_SETFOCUS, kEdit, 0);
  // For DM_KEY Param1 is the number of keys and Param2 the address of the array.
  DWORD keys[2] = {far2::KEY_TAB, far2::KEY_TAB};
  host.ClearCalls();
  EXPECT_EQ(TRUE, Send(h, far2::DM_KEY, 2, keys));
  const HostCall* c = Last("SendDlgMessage");
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(far3::DM_KEY, c->Int("Msg"));
  EXPECT_EQ(2, c->Int("Param1"));
  host.ClearCalls();
  // With no keys or no array the answer is 0 and the host is not called.
  EXPECT_EQ(0, Send(h, far2::DM_KEY, 0, keys));
  EXPECT_EQ(0, Send(h, far2::DM_KEY, 3, 0));
  EXPECT_TRUE(host.CallsOf("SendDlgMessage").empty());
}

// The common remapping: on DN_KEY the plugin sends other keys with DM_KEY.
TEST_F(DialogMessages, KeysSentFromInsideAKeyEventAreStillAnArray) {
  DWORD tab = far2::KEY_TAB;
  handler = [&](HANDLE hDlg, int msg, int p1, LONG_PTR p2) -> LONG_PTR {
    // In DN_KEY Param2 is the key code itself, while DM_KEY takes an address. A DM_KEY sent while
    // the key event is open must therefore not be mistaken for that event being handed back.
    if (msg == far2::DN_KEY && p2 == (LONG_PTR)far2::KEY_F4) {
      Send(hDlg, far2::DM_KEY, 1, &tab);
      // TRUE stops F4 here, so only the Tab goes on to the host.
      return TRUE;
    }
    return kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
  };
  Send(h, far2::DM_SETFOCUS, kEdit, 0);
  Engine().ScriptRun({DialogInput::Key(VK_F4), DialogInput::Escape()});
  kestrix::DialogRun(wpi, h);
  std::vector<HostCall> sent = HostMessages("SendDlgMessage", far3::DM_KEY);
  // Exactly one DM_KEY with a count of 1: the single Tab, not the F4 of the event.
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(1, sent[0].Int("Param1"));
  // Tab moved the focus on from the edit.
  bool moved = false;
  for (const simhost::DialogEvent& e : HostOf(h)->Events)
    moved |= e.Msg == far3::DN_KILLFOCUS && e.Param1 == kEdit;
  EXPECT_TRUE(moved);
}

TEST_F(DialogMessages, GetDialogItemAsksTheSizeThenConvertsIntoThePluginsItem) {
  // A null record: the host's size, nothing converted.
  LONG_PTR size = Send(h, far2::DM_GETDLGITEM, kEdit, 0);
  // The host needs more than the bare record, so a buffer of sizeof(FarDialogItem) would be too
  // small; hence the size query before the fetch.
  EXPECT_GT(size, (LONG_PTR)sizeof(far3::FarDialogItem));
  EXPECT_EQ(nullptr, wpi->m_GetDlgItem.Item);

  far2::FarDialogItem item;
  memset(&item, 0, sizeof(item));
  // The answer is the host's size again, not TRUE as with the short query.
  EXPECT_EQ(size, Send(h, far2::DM_GETDLGITEM, kEdit, &item));
  EXPECT_EQ(far2::DI_EDIT, item.Type);
  EXPECT_STREQ(L"hello", item.PtrData);
  EXPECT_STREQ(L"MyHistory", item.History);
  EXPECT_EQ(5, item.X1);

  // The list comes along, in the instance's store.
  far2::FarDialogItem listItem;
  memset(&listItem, 0, sizeof(listItem));
  EXPECT_GT(Send(h, far2::DM_GETDLGITEM, kList, &listItem), 0);
  ASSERT_NE(nullptr, listItem.ListItems);
  ASSERT_EQ(3, listItem.ListItems->ItemsNumber);
  EXPECT_STREQ(L"beta", listItem.ListItems->Items[1].Text);

  // One buffer serves a bigger and then a smaller item.
  far3::FarDialogItem* buffer = wpi->m_GetDlgItem.Item;
  size_t capacity = wpi->m_GetDlgItem.Size;
  EXPECT_GT(Send(h, far2::DM_GETDLGITEM, kCheck, &item), 0);
  EXPECT_EQ(buffer, wpi->m_GetDlgItem.Item);
  // The capacity stays at the larger size, so switching between items does not allocate each time.
  EXPECT_EQ(capacity, wpi->m_GetDlgItem.Size);

  // The fixed colour shows in the flags; an item without one shows none.
  EXPECT_EQ((DWORD)(far2::DIF_SETCOLOR | 0x1E), item.Flags & 0x1FF);
  // The record still holds the check box's colour, so the call must clear these bits. The mask
  // 0x1FF covers the colour byte and DIF_SETCOLOR.
  Send(h, far2::DM_GETDLGITEM, kEdit, &item);
  EXPECT_EQ(0u, item.Flags & 0x1FF);

  // Out of range: the host's 0, nothing written.
  memset(&item, 0xAB, sizeof(item));
  EXPECT_EQ(0, Send(h, far2::DM_GETDLGITEM, 99, &item));
  EXPECT_EQ(0xABABABAB, (DWORD)item.Type);
}

TEST_F(DialogMessages, ShortItemQueries) {
  far2::FarDialogItem item;
  memset(&item, 0, sizeof(item));
  // Moves the position off its first value, so the 2 read below must come from the host's current
  // state.
  far2::FarListPos to = {2, 0};
  Send(h, far2::DM_LISTSETCURPOS, kList, &to);
  EXPECT_EQ(TRUE, Send(h, far2::DM_GETDLGITEMSHORT, kList, &item));
  EXPECT_EQ(far2::DI_LISTBOX, item.Type);
  EXPECT_EQ(2, item.ListPos);
  // A short query gives the list position in place of a list, and leaves no array in the
  // instance's store.
  EXPECT_EQ(nullptr, wpi->m_ItemList2.Items);
  EXPECT_EQ(TRUE, Send(h, far2::DM_GETDLGITEMSHORT, kEdit, &item));
  EXPECT_STREQ(L"MyHistory", item.History);
  EXPECT_EQ(TRUE, Send(h, far2::DM_GETDLGITEMSHORT, kFixed, &item));
  EXPECT_STREQ(L"99", item.Mask);
  EXPECT_EQ(TRUE, Send(h, far2::DM_GETDLGITEMSHORT, kCheck, &item));
  // The fixed colour comes back in the short form too, just as in the full one.
  EXPECT_EQ((DWORD)(far2::DIF_SETCOLOR | 0x1E), item.Flags & 0x1FF);
}

TEST_F(DialogMessages, SetDialogItemFollowsTheNewColourAndCells) {
  // The handle the plugin holds is the wrapper record itself, so the test can look at its colours
  // and cells.
  kestrix::DialogWrapper* d = static_cast<kestrix::DialogWrapper*>(h);
  far2::FarDialogItem item = items[kCheck];
  item.PtrData = L"Renamed";
  item.Flags = far2::DIF_SETCOLOR | 0x4F;
  EXPECT_EQ(TRUE, Send(h, far2::DM_SETDLGITEM, kCheck, &item));
  EXPECT_EQ(L"Renamed", HostOf(h)->Items[kCheck].Text);
  // The colour is kept together with DIF_SETCOLOR, so 0 can mean that the item has no fixed
  // colour.
  EXPECT_EQ((DWORD)(far2::DIF_SETCOLOR | 0x4F), d->mp_ItemColors[kCheck]);
  item.Flags = 0x4F;  // without DIF_SETCOLOR the item loses its fixed colour
  EXPECT_EQ(TRUE, Send(h, far2::DM_SETDLGITEMSHORT, kCheck, &item));
  EXPECT_EQ(0u, d->mp_ItemColors[kCheck]);
  EXPECT_EQ(0, Send(h, far2::DM_SETDLGITEM, kCheck, 0));

  // The control covers columns 32 to 35 and rows 2 to 3, that is 4 * 2 = 8 cells.
  CHAR_INFO cells[8] = {};
  far2::FarDialogItem user = items[kUser];
  user.VBuf = cells;
  EXPECT_EQ(TRUE, Send(h, far2::DM_SETDLGITEM, kUser, &user));
  EXPECT_EQ(cells, d->mp_Cells2[kUser].mp_Cells);
  EXPECT_EQ(8u, d->mp_Cells2[kUser].mn_Cells);
  // The mark that keeps a release of the store from freeing an array the plugin allocated.
  EXPECT_EQ(1, d->mp_Cells2[kUser].mb_PluginOwned);
  // The host gets cells of its own in Far 3 form, while the store keeps the plugin's array.
  EXPECT_NE(nullptr, HostOf(h)->Items[kUser].VBuf);
}

TEST_F(DialogMessages, ListItemDataIsWrappedAndUnwrapped) {
  struct Case {
    int size;
    LONG_PTR value;
    LONG_PTR expected;
  } values[] = {{4, 0x12345678, 0x12345678}, {2, 0x12345678, 0x5678}, {0, 0x12345678, 0}};
  for (const Case& c : values) {
    far2::FarListItemData data = {1, c.size, reinterpret_cast<void*>(c.value), 0};
    Send(h, far2::DM_LISTSETDATA, kList, &data);
    EXPECT_EQ(c.expected, Send(h, far2::DM_LISTGETDATA, kList, 1)) << c.size;
  }
  char bytes[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  far2::FarListItemData big = {2, 10, bytes, 0};
  // Counted before the call, to show that the block built for the host does not outlive it.
  long before = kestrix::WrapperHeapLiveBlocks();
  Send(h, far2::DM_LISTSETDATA, kList, &big);
  EXPECT_EQ(before, kestrix::WrapperHeapLiveBlocks());  // the block went after the call
  const char* copy = reinterpret_cast<const char*>(Send(h, far2::DM_LISTGETDATA, kList, 2));
  ASSERT_NE(nullptr, copy);
  // The answer leads straight to the ten bytes, in a copy apart from the plugin's array.
  EXPECT_NE(bytes, copy);
  EXPECT_EQ(0, memcmp(bytes, copy, 10));
  // Bad records carry nothing to the host.
  host.ClearCalls();
  far2::FarListItemData negative = {1, -5, bytes, 0};
  far2::FarListItemData nothing = {1, 10, nullptr, 0};
  EXPECT_EQ(0, Send(h, far2::DM_LISTSETDATA, kList, &negative));
  EXPECT_EQ(0, Send(h, far2::DM_LISTSETDATA, kList, &nothing));
  EXPECT_EQ(0, Send(h, far2::DM_LISTSETDATA, kList, 0));
  EXPECT_TRUE(host.CallsOf("SendDlgMessage").empty());
  // Data the block did not come from is returned as the host gave it.
  EXPECT_EQ(0, Send(h, far2::DM_LISTGETDATA, kList, 0));
}

TEST_F(DialogMessages, MouseReactionIsEmulatedWithListFlags) {
  // The answer is the previous reaction, not the new one. The new one is stored in the host item's
  // flags, where the two tracking flags exclude each other.
  EXPECT_EQ(far2::LMRT_ONLYFOCUS, Send(h, far2::DM_LISTSETMOUSEREACTION, kList, far2::LMRT_ALWAYS));
  unsigned long long flags = HostOf(h)->Items[kList].Flags;
  EXPECT_TRUE(flags & far3::DIF_LISTTRACKMOUSE);
  EXPECT_FALSE(flags & far3::DIF_LISTTRACKMOUSEINFOCUS);
  host.ClearCalls();
  // The reaction is already LMRT_ALWAYS, so the old value is returned and the item is not written
  // again.
  EXPECT_EQ(far2::LMRT_ALWAYS, Send(h, far2::DM_LISTSETMOUSEREACTION, kList, far2::LMRT_ALWAYS));
  EXPECT_TRUE(HostMessages("SendDlgMessage", far3::DM_SETDLGITEM).empty());
  EXPECT_EQ(far2::LMRT_ALWAYS, Send(h, far2::DM_LISTSETMOUSEREACTION, kList, far2::LMRT_NEVER));
  EXPECT_EQ(far2::LMRT_NEVER, Send(h, far2::DM_LISTSETMOUSEREACTION, kList, 7));
  // In the host 54 is the number of another message, the one Far 2 sends as 55, so the reaction
  // must not go out under it.
  for (const HostCall& c : host.CallsOf("SendDlgMessage")) EXPECT_NE(54, c.Int("Msg"));
  // There is no item 99, so there are no flags to read or change.
  EXPECT_EQ(0, Send(h, far2::DM_LISTSETMOUSEREACTION, 99, 1));
}

TEST_F(DialogMessages, AHostDialogHandleGoesToTheHostUnchanged) {
  HANDLE hostHandle = HostHandle(h);
  EXPECT_EQ(0, Send(hostHandle, far2::DM_SETCHECK, kCheck, 1));
  const HostCall* c = Last("SendDlgMessage");
  ASSERT_NE(nullptr, c);
  EXPECT_EQ((long long)(UINT_PTR)hostHandle, c->Int("hDlg"));
  // Both handles lead to the same dialog: the check set through the host's handle is read through
  // the plugin's.
  EXPECT_EQ(1, Send(h, far2::DM_GETCHECK, kCheck, 0));
}

// From inside the procedure: DefDlgProc of the very event goes back in the
// host's own form; the close and key markers pick the host's numbers.
TEST_F(DialogMessages, EventsHandedBackReachTheHostInItsForm) {
  // The address of the host's colour record, kept as a number to compare with what DefDlgProc
  // receives later.
  long long colorsRecord = 0;
  LONG_PTR outsideClose = -1;
  handler = [&](HANDLE hDlg, int msg, int p1, LONG_PTR p2) -> LONG_PTR {
    if (msg == far2::DN_CTLCOLORDLGITEM && p1 == kEdit) {
      // The loop does not stop at the first match, so it ends with the newest event, the one being
      // handled now.
      for (const simhost::DialogEvent& e : HostOf(h)->Events)
        if (e.Msg == far3::DN_CTLCOLORDLGITEM && e.Param1 == kEdit) colorsRecord = e.Param2;
    }
    if (msg == far2::DN_KEY) {
      // A different key than the event's: converted, under the host's number.
      kestrix::DefDlgProc(wpi, hDlg, far2::DN_KEY, p1, far2::KEY_F1);
    }
    // Passes the same event back with unchanged arguments, which is how the wrapper can tell that
    // the host's original record belongs to it.
    return kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
  };
  // F2 produces the key event and the click on the button ends the run, which is why DialogRun
  // answers kOk.
  Engine().ScriptRun({DialogInput::Key(VK_F2), DialogInput::Click(kOk)});
  EXPECT_EQ(kOk, kestrix::DialogRun(wpi, h));
  bool sameColors = false;
  // The record must also be non-zero; otherwise an event that was never seen would match a null
  // Param2.
  for (const HostCall& c : HostMessages("DefDlgProc", far3::DN_CTLCOLORDLGITEM))
    sameColors |= c.Int("Param1") == kEdit && c.Int("Param2") == colorsRecord && colorsRecord;
  EXPECT_TRUE(sameColors);
  EXPECT_FALSE(HostMessages("DefDlgProc", far3::DN_CLOSE).empty());  // 1 went as 0x1015
  EXPECT_TRUE(HostMessages("DefDlgProc", far3::DM_CLOSE).empty());
  // The key handed back twice (once changed) and the click: all as 0x1014.
  EXPECT_EQ(3u, HostMessages("DefDlgProc", far3::DN_CONTROLINPUT).size());
  // A key event handed back must go out as input, not as a request to send keys.
  EXPECT_TRUE(HostMessages("DefDlgProc", far3::DM_KEY).empty());
  // Outside any event, message 1 is DM_CLOSE.
  host.ClearCalls();
  outsideClose = kestrix::DefDlgProc(wpi, h, 1, -1, 0);
  EXPECT_EQ(1u, HostMessages("DefDlgProc", far3::DM_CLOSE).size());
  EXPECT_EQ(FALSE, outsideClose);
}

// Events nest: the plugin's message makes the host deliver inner events;
// the outer event handed back afterwards still goes in the host's form.
TEST_F(DialogMessages, AnOuterEventHandedBackAfterInnerEventsKeepsTheHostsRecord) {
  long long outerRecord = 0;
  bool nested = false;
  handler = [&](HANDLE hDlg, int msg, int p1, LONG_PTR p2) -> LONG_PTR {
    // Only the first colour event of the check box sends the message. Without the flag, repeated
    // drawing would move the focus again and replace outerRecord.
    if (msg == far2::DN_CTLCOLORDLGITEM && p1 == kCheck && !nested) {
      nested = true;
      for (const simhost::DialogEvent& e : HostOf(h)->Events)
        if (e.Msg == far3::DN_CTLCOLORDLGITEM && e.Param1 == kCheck) outerRecord = e.Param2;
      Send(hDlg, far2::DM_SETFOCUS, kOk, 0);  // the host delivers KILLFOCUS and GOTFOCUS now
    }
    // Runs for the inner events first and then for the outer one, so the wrapper must return to
    // the outer event's record once the inner ones are done.
    return kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
  };
  Engine().ScriptRun({DialogInput::Escape()});
  kestrix::DialogRun(wpi, h);
  // If the colour event had never come, the comparison below would have nothing to prove.
  ASSERT_TRUE(nested);
  bool sameRecord = false;
  for (const HostCall& c : HostMessages("DefDlgProc", far3::DN_CTLCOLORDLGITEM))
    sameRecord |= c.Int("Param1") == kCheck && c.Int("Param2") == outerRecord;
  EXPECT_TRUE(sameRecord);
  EXPECT_FALSE(HostMessages("DefDlgProc", far3::DN_GOTFOCUS).empty());
}

TEST_F(DialogMessages, ColourNotificationsHandedToDefDlgProc) {
  far2::FarListColors lc;
  BYTE bytes[40];
  memset(bytes, 0x1F, sizeof(bytes));
  lc.Flags = 0;
  lc.Reserved = 0;
  // More colours than are passed on: 40 go in and the host's record counts 32.
  lc.ColorCount = 40;
  lc.Colors = bytes;
  std::vector<far3::FarDialogItemColors> seen;
  // Stands in for the host's DefDlgProc and copies each colour record during the call, because the
  // converted record need not exist afterwards. The Colors pointer in the copy is not followed
  // later, for the same reason.
  host.SetHandler("DefDlgProc", [&](const HostCall& c) -> long long {
    if (c.Int("Msg") == far3::DN_CTLCOLORDLGLIST || c.Int("Msg") == far3::DN_CTLCOLORDLGITEM)
      seen.push_back(*reinterpret_cast<far3::FarDialogItemColors*>((UINT_PTR)c.Int("Param2")));
    return 0;
  });
  kestrix::DefDlgProc(wpi, h, far2::DN_CTLCOLORDLGLIST, kList, reinterpret_cast<LONG_PTR>(&lc));
  // The number packs four colours of one byte each, 0x30, 0x20, 0x1F and 0x4E, hence a count of 4.
  kestrix::DefDlgProc(wpi, h, far2::DN_CTLCOLORDLGITEM, kEdit, 0x30201F4E);
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ(32u, seen[0].ColorsCount);
  EXPECT_EQ(sizeof(far3::FarDialogItemColors), seen[0].StructSize);
  EXPECT_EQ(4u, seen[1].ColorsCount);
  // A null colour list is answered with 0, and the count below shows that no record reached the
  // host for it.
  EXPECT_EQ(0, kestrix::DefDlgProc(wpi, h, far2::DN_CTLCOLORDLGLIST, kList, 0));
  EXPECT_EQ(2u, seen.size());
}

}  // namespace
