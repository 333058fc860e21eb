// One dialog item in both forms: types, flags, check state, history and
// mask, list records and user-control cells, with the caller's stores.
#include <gtest/gtest.h>

#include <cstring>

#include "api/far2.h"
#include "api/far3.h"
#include "core/wrapper_heap.h"
#include "dialogs/dialog_items.h"
#include "input/color_translation.h"

using namespace kestrix;

namespace {

// Fixture that holds the four stores the conversions fill: To3 writes into list3 and cells3, To2
// into list2 and cells2. A converted item can point into its store, so its list or cells last only
// until the next conversion in the same direction rebuilds or releases them. Each test therefore
// checks a result before it converts again.
class DialogItems : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateWrapperHeap());
    // Counted once the heap exists, so TearDown compares only what the test itself left allocated.
    baseline = WrapperHeapLiveBlocks();
  }
  void TearDown() override {
    // The stores go back before the count is compared; otherwise the arrays they still hold would
    // be reported as leaks.
    ReleaseListStore(list3);
    ReleaseListStore(list2);
    ReleaseCellStore(cells3);
    ReleaseCellStore(cells2);
    EXPECT_EQ(baseline, WrapperHeapLiveBlocks()) << "a store leaked";
    DestroyWrapperHeap();
  }
  far2::FarDialogItem Item2(int type) {
    far2::FarDialogItem item;
    // Zeroing leaves the list, cell, history and mask pointers null, which the tests for a missing
    // list or buffer build on.
    memset(&item, 0, sizeof(item));
    item.Type = type;
    item.X1 = 2;
    item.Y1 = 3;
    item.X2 = 20;
    item.Y2 = 3;
    item.PtrData = L"Label";
    return item;
  }
  far3::FarDialogItem To3(const far2::FarDialogItem& item) {
    far3::FarDialogItem out;
    // The converter leaves some fields as the caller prepared them (see ListEdgeCases), so they
    // need a known start value here.
    memset(&out, 0, sizeof(out));
    Far2DialogItemToFar3(item, out, list3, cells3);
    return out;
  }
  far2::FarDialogItem To2(const far3::FarDialogItem& item, bool noLists = false) {
    far2::FarDialogItem out;
    // A non-zero fill: a field that later compares equal to 0 or null must have been written by
    // the converter.
    memset(&out, 0xCD, sizeof(out));
    Far3DialogItemToFar2(item, out, list2, cells2, noLists);
    return out;
  }

  long baseline = 0;
  far3::FarList list3 = {};
  far2::FarList list2 = {};
  Far3CellBuffer cells3 = {};
  Far2CellBuffer cells2 = {};
};

TEST_F(DialogItems, TypesOutsideTheTableBecomeText) {
  const int kept[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255};
  for (int t : kept) EXPECT_EQ(t, MapDialogItemType(t));
  // 12, 254 and 256 lie right beside accepted values, so a range check that is off by one fails
  // here.
  const int others[] = {12, 42, 254, 256, -1};
  for (int t : others) EXPECT_EQ(far3::DI_TEXT, MapDialogItemType(t)) << t;
  far2::FarDialogItem item = Item2(42);
  EXPECT_EQ(far3::DI_TEXT, To3(item).Type);
}

TEST_F(DialogItems, FlagsDropTheColourAndCrossTheRest) {
  // Pairs of Far 2 flags and the Far 3 flags expected from them. 0xFFFFFFFF becomes 0xFFFFFE00:
  // the colour byte and DIF_SETCOLOR, nine bits in all, are cleared and the upper half stays zero.
  struct Case {
    DWORD far2;
    unsigned long long far3;
  } cases[] = {
      {0x1F | far2::DIF_SETCOLOR | 0x400, 0x400},
      {0x01000000, 0x01000000},
      {0xFFFFFFFF, 0xFFFFFE00},
      {far2::DIF_DISABLE | far2::DIF_HIDDEN, 0x90000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.far3, Far2ItemFlagsToFar3(c.far2)) << std::hex << c.far2;
    // The way back is given extra low bits plus focus and default button. All must vanish, because
    // a Far 2 item keeps those two in fields of their own.
    EXPECT_EQ((DWORD)c.far3, Far3ItemFlagsToFar2(c.far3 | 0xFF | far3::DIF_FOCUS | far3::DIF_DEFAULTBUTTON));
  }
}

TEST_F(DialogItems, CheckStateDefaultButtonAndFocusCrossBothWays) {
  far2::FarDialogItem box = Item2(far2::DI_CHECKBOX);
  box.Selected = 1;
  far3::FarDialogItem box3 = To3(box);
  EXPECT_EQ(1, box3.Selected);
  EXPECT_EQ(1, To2(box3).Selected);

  far2::FarDialogItem edit = Item2(far2::DI_EDIT);
  edit.DefaultButton = 1;
  edit.Focus = 1;
  edit.History = L"hist";
  edit.MaxLen = 80;
  far3::FarDialogItem edit3 = To3(edit);
  // Flags started at zero, so the two Far 2 fields must account for every bit set here.
  EXPECT_EQ(far3::DIF_DEFAULTBUTTON | far3::DIF_FOCUS, edit3.Flags);
  EXPECT_EQ(edit.History, edit3.History);  // the same string, not a copy
  EXPECT_EQ(edit.PtrData, edit3.Data);
  EXPECT_EQ(80u, edit3.MaxLength);
  EXPECT_EQ(0, edit3.Reserved[0]);
  far2::FarDialogItem back = To2(edit3);
  EXPECT_EQ(1, back.DefaultButton);
  EXPECT_EQ(1, back.Focus);
  EXPECT_EQ(edit.History, back.History);
  // Both bits returned to their fields; leaving them in Flags as well would state them twice.
  EXPECT_EQ(0u, back.Flags);

  far2::FarDialogItem masked = Item2(far2::DI_FIXEDIT);
  masked.Mask = L"99.99";
  far3::FarDialogItem masked3 = To3(masked);
  EXPECT_EQ(masked.Mask, masked3.Mask);
  // The item type decides where the string goes: a fixed edit fills Mask and leaves History null.
  EXPECT_EQ(nullptr, masked3.History);
  EXPECT_EQ(masked.Mask, To2(masked3).Mask);
}

TEST_F(DialogItems, ListsAreRebuiltIntoTheStore) {
  far2::FarListItem items[3] = {{0, L"one", {1, 2, 3}}, {far2::LIF_SELECTED, L"two", {}}, {0, L"three", {}}};
  far2::FarList list = {3, items};
  far2::FarDialogItem box = Item2(far2::DI_LISTBOX);
  box.ListItems = &list;
  far3::FarDialogItem box3 = To3(box);
  // The item points at the caller's own list record; only the array inside it is allocated.
  ASSERT_EQ(&list3, box3.ListItems);
  ASSERT_EQ(3u, list3.ItemsNumber);
  ASSERT_NE(nullptr, list3.Items);
  EXPECT_EQ(0u, list3.StructSize);
  EXPECT_EQ(far3::LIF_SELECTED, list3.Items[1].Flags);
  // Text pointers are shared rather than copied, so the strings must outlive the converted list.
  EXPECT_EQ(items[2].Text, list3.Items[2].Text);

  far2::FarDialogItem back = To2(box3);
  ASSERT_EQ(&list2, back.ListItems);
  ASSERT_EQ(3, list2.ItemsNumber);
  EXPECT_EQ(items[1].Text, list2.Items[1].Text);
  EXPECT_EQ((DWORD)far2::LIF_SELECTED, list2.Items[1].Flags);
  EXPECT_EQ(0, memcmp(items[0].Reserved, list2.Items[0].Reserved, sizeof(items[0].Reserved)));

  // Short queries: no list, and the store's array is released.
  far2::FarDialogItem brief = To2(box3, true);
  EXPECT_EQ(0u, brief.Param);
  EXPECT_EQ(nullptr, list2.Items);
}

TEST_F(DialogItems, ListEdgeCases) {
  // A count without an array: the count crosses, nothing is read.
  far2::FarList empty = {3, nullptr};
  far2::FarDialogItem box = Item2(far2::DI_COMBOBOX);
  box.ListItems = &empty;
  far3::FarDialogItem box3 = To3(box);
  EXPECT_EQ(&list3, box3.ListItems);
  EXPECT_EQ(3u, list3.ItemsNumber);
  EXPECT_EQ(nullptr, list3.Items);

  // No list at all: the caller's Param stays.
  far2::FarDialogItem none = Item2(far2::DI_LISTBOX);
  far3::FarDialogItem prepared;
  memset(&prepared, 0, sizeof(prepared));
  // A marker value. To3 would zero the record first, so the converter is called directly to show
  // that the field survives.
  prepared.Selected = 77;
  Far2DialogItemToFar3(none, prepared, list3, cells3);
  EXPECT_EQ(77, prepared.Selected);
}

TEST_F(DialogItems, ListItemsKeepFlagsTextAndReservedWords) {
  far2::FarListItem in = {far2::LIF_CHECKED | 0x41, L"x", {7, 8, 9}};
  far3::FarListItem mid;
  // Filled with garbage so that the reserved words compared below must really have been written.
  memset(&mid, 0xEE, sizeof(mid));
  Far2ListItemToFar3(in, mid);
  EXPECT_EQ((unsigned long long)(far2::LIF_CHECKED | 0x41), mid.Flags);
  EXPECT_EQ(7, mid.Reserved[0]);
  EXPECT_EQ(8, mid.Reserved[1]);
  mid.Flags |= 0x100000000ULL;  // high half is not Far 2's
  far2::FarListItem out;
  Far3ListItemToFar2(mid, out);
  EXPECT_EQ(in.Flags, out.Flags);
  EXPECT_EQ(in.Text, out.Text);
  EXPECT_EQ(0, memcmp(in.Reserved, out.Reserved, sizeof(in.Reserved)));
}

TEST_F(DialogItems, UserControlCells) {
  CHAR_INFO cells[20];
  for (int i = 0; i < 20; ++i) {
    cells[i].Char.UnicodeChar = (WCHAR)(L'a' + i);
    cells[i].Attributes = 0x1F;
  }
  far2::FarDialogItem user = Item2(far2::DI_USERCONTROL);
  // Both corners are inclusive: columns 0 to 9 and rows 0 to 1 give 10 * 2 = 20 cells, the size of
  // the array above.
  user.X1 = 0;
  user.X2 = 9;
  user.Y1 = 0;
  user.Y2 = 1;
  user.VBuf = cells;
  far3::FarDialogItem user3 = To3(user);
  ASSERT_NE(nullptr, user3.VBuf);
  EXPECT_EQ(20u, cells3.mn_Cells);
  // The last cell, index 19, holds 'a' + 19 = 't', so the whole rectangle was converted.
  EXPECT_EQ(L't', user3.VBuf[19].Char);
  far3::FarColor expected;
  Far2ColorToFar3(0x1F, expected);
  EXPECT_EQ(expected.Flags, user3.VBuf[0].Attributes.Flags);
  EXPECT_EQ(expected.ForegroundColor, user3.VBuf[0].Attributes.ForegroundColor);
  EXPECT_EQ(expected.BackgroundColor, user3.VBuf[0].Attributes.BackgroundColor);

  // Back into a wrapper array of 20 cells, reused on the next call.
  far2::FarDialogItem back = To2(user3);
  ASSERT_NE(nullptr, back.VBuf);
  EXPECT_NE(cells, back.VBuf);
  EXPECT_EQ(20u, cells2.mn_Cells);
  EXPECT_EQ(L'a', back.VBuf[0].Char.UnicodeChar);
  EXPECT_EQ(0x1F, back.VBuf[0].Attributes);
  CHAR_INFO* first = back.VBuf;
  // The same address twice: a store that already has enough cells is not allocated anew.
  EXPECT_EQ(first, To2(user3).VBuf);

  // The plugin's own array: handed back, nothing copied into it.
  ReleaseCellStore(cells2);
  CHAR_INFO mine[20];
  memset(mine, 0, sizeof(mine));
  cells2.mp_Cells = mine;
  cells2.mn_Cells = 20;
  cells2.mb_PluginOwned = 1;
  far2::FarDialogItem own = To2(user3);
  EXPECT_EQ(mine, own.VBuf);
  // The source's first cell is 'a', so a zero here proves that no cell was copied.
  EXPECT_EQ(0, mine[0].Char.UnicodeChar);
  ReleaseCellStore(cells2);  // leaves the plugin's array alone

  // No cells from reversed coordinates, and no buffer for a null VBuf.
  far2::FarDialogItem reversed = user;
  // With X1 at 0 the width is -1 - 0 + 1 = 0, which leaves no cells to convert.
  reversed.X2 = -1;
  EXPECT_EQ(nullptr, To3(reversed).VBuf);
  far2::FarDialogItem nobuf = user;
  nobuf.VBuf = nullptr;
  EXPECT_EQ(nullptr, To3(nobuf).VBuf);
}

}  // namespace
