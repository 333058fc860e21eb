/*
 * Converts dialog items between the Far 2 and Far 3 layouts, in both directions.
 * Far2DialogItemToFar3 and Far3DialogItemToFar2 copy the plain fields and pass texts on as the
 * same pointers, while list entries and user control cells are rebuilt in stores that the caller
 * supplies. The converted item points into those stores, so they must outlive its use, and
 * converting another item with the same store can free or overwrite what the first one shows. Far
 * 2 colour bits cross in neither direction; callers that need them must keep them elsewhere.
 */
#include "dialogs/dialog_items.h"

#include <cstring>

#include "core/guarded_read.h"
#include "core/wrapper_heap.h"
#include "input/color_translation.h"

namespace kestrix {

namespace {

// Bits 0-7 are the Far 2 item colour, bit 8 DIF_SETCOLOR; neither exists in
// Far 3.
const DWORD kColorBits = far2::DIF_COLORMASK | far2::DIF_SETCOLOR;
const unsigned long long kLowHalf = 0xFFFFFFFFULL;

// Far 2 list counts are signed; a negative one gives no entries, and no
// list is longer than this.
size_t ListCount(int itemsNumber) {
  // Counts from 1 to 0x100000 pass; the rest become 0, which also keeps a negative count from
  // turning into a huge size_t.
  return itemsNumber > 0 && itemsNumber <= 0x100000 ? (size_t)itemsNumber : 0;
}

}  // namespace

// Type numbers cross unchanged in both directions. An unknown one becomes plain text, so the
// converters read none of the type-specific members for it.
int MapDialogItemType(int type) {
  if ((type >= far3::DI_TEXT && type <= far3::DI_LISTBOX) || type == far3::DI_USERCONTROL)
    return type;
  return far3::DI_TEXT;
}

unsigned long long Far2ItemFlagsToFar3(DWORD flags2) {
  // With colour 0x1F and DIF_SETCOLOR, flags of 0x8000011F cross as 0x80000000. DWORD is unsigned,
  // so widening leaves the upper half zero.
  return (unsigned long long)(flags2 & ~kColorBits);
}

DWORD Far3ItemFlagsToFar2(unsigned long long flags3) {
  // The upper half has no place in a DWORD and is cut off. Bits 0-8 are cleared so that a Far 3
  // flag there cannot pass for a Far 2 colour.
  return (DWORD)(flags3 & kLowHalf) & ~kColorBits;
}

// The text is shared, not copied. Offset 12 below is the 8-byte flags plus a 4-byte pointer, so
// the layout counts on 32-bit pointers.
void Far2ListItemToFar3(const far2::FarListItem& src, far3::FarListItem& dst) {
  dst.Flags = (unsigned long long)src.Flags;
  dst.Text = src.Text;
  // The three reserved words follow the text in both layouts (the third one
  // of Far 3 is the record's tail padding).
  DWORD* words = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(&dst) + 12);
  memcpy(words, src.Reserved, sizeof(src.Reserved));
}

void Far3ListItemToFar2(const far3::FarListItem& src, far2::FarListItem& dst) {
  dst.Flags = (DWORD)(src.Flags & kLowHalf);
  dst.Text = src.Text;
  const DWORD* words = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(&src) + 12);
  memcpy(dst.Reserved, words, sizeof(dst.Reserved));
}
// Makes the three words end exactly at the end of the record, so that copying them cannot run past
// it.
static_assert(sizeof(far3::FarListItem) == 12 + 3 * sizeof(DWORD), "three words after Text");

// Both corners belong to the control: X 2 to 11 and Y 1 to 5 give 10 * 5 = 50 cells. Reversed
// corners give 0.
unsigned UserControlCells(intptr_t x1, intptr_t y1, intptr_t x2, intptr_t y2) {
  if (x2 < x1 || y2 < y1) return 0;
  // Multiplied in 64 bits, because 65536 by 65537 cells would wrap to 65536 in 32 bits and pass
  // the limit below.
  unsigned long long cells =
      (unsigned long long)(x2 - x1 + 1) * (unsigned long long)(y2 - y1 + 1);
  // A console is never larger than this; garbage coordinates give no cells.
  return cells > 0x100000ULL ? 0 : (unsigned)cells;
}

// The first colour goes into the lowest byte: two that convert to 0x1F and 0x70 give 0x701F.
// Colours that are missing leave their byte at 0, and those after the fourth are ignored.
DWORD PackDialogItemColors(const far3::FarDialogItemColors& colors) {
  DWORD packed = 0;
  for (size_t k = 0; k < 4 && k < colors.ColorsCount && colors.Colors; ++k)
    packed |= (DWORD)Far3ColorToFar2(colors.Colors[k]) << (8 * k);
  return packed;
}

// For entries from the private heap only. The store is left empty, so releasing it again does no
// harm.
void ReleaseListStore(far3::FarList& list3) {
  WrapperFree(list3.Items);
  list3.Items = nullptr;
  list3.ItemsNumber = 0;
}

void ReleaseListStore(far2::FarList& list2) {
  WrapperFree(list2.Items);
  list2.Items = nullptr;
  list2.ItemsNumber = 0;
}

void ReleaseCellStore(Far3CellBuffer& cells3) {
  WrapperFree(cells3.mp_Cells);
  cells3.mp_Cells = nullptr;
  cells3.mn_Cells = 0;
}

void ReleaseCellStore(Far2CellBuffer& cells2) {
  // Cells of the plugin are just forgotten. The mark is cleared as well, so that cells allocated
  // into this store later count as the wrapper's and get freed.
  if (!cells2.mb_PluginOwned) WrapperFree(cells2.mp_Cells);
  cells2.mp_Cells = nullptr;
  cells2.mn_Cells = 0;
  cells2.mb_PluginOwned = 0;
}

namespace {

void CellsToFar3(const far2::FarDialogItem& src, far3::FarDialogItem& dst, Far3CellBuffer& store) {
  unsigned count = UserControlCells(src.X1, src.Y1, src.X2, src.Y2);
  // mn_Cells is the capacity, not the count in use. A store of 50 cells serves an item of 40 and
  // still says 50; an item of 60 has it replaced.
  if (store.mp_Cells && store.mn_Cells < count) ReleaseCellStore(store);
  if (!src.VBuf || count == 0) {
    dst.VBuf = nullptr;
    return;
  }
  if (!store.mp_Cells) {
    store.mp_Cells =
        static_cast<far3::FAR_CHAR_INFO*>(WrapperAlloc(count * sizeof(far3::FAR_CHAR_INFO)));
    store.mn_Cells = store.mp_Cells ? count : 0;
  }
  if (!store.mp_Cells) {
    dst.VBuf = nullptr;
    return;
  }
  for (unsigned i = 0; i < count; ++i) {
    store.mp_Cells[i].Char = src.VBuf[i].Char.UnicodeChar;
    // Just the low byte of the attributes is a colour; the other console attribute bits are
    // dropped.
    Far2ColorToFar3(static_cast<BYTE>(src.VBuf[i].Attributes & 0xFF), store.mp_Cells[i].Attributes);
  }
  dst.VBuf = store.mp_Cells;
}

void CellsToFar2(const far3::FarDialogItem& src, far2::FarDialogItem& dst, Far2CellBuffer& store) {
  // Here, as on the other early returns without cells, dst.VBuf keeps what the caller had in it.
  if (!src.VBuf) return;
  // The plugin gets back the very buffer it set earlier, and the host's cells are not copied into
  // it.
  if (store.mb_PluginOwned) {
    dst.VBuf = store.mp_Cells;
    return;
  }
  unsigned count = UserControlCells(src.X1, src.Y1, src.X2, src.Y2);
  if (count == 0) return;
  if (store.mp_Cells && store.mn_Cells < count) ReleaseCellStore(store);
  if (!store.mp_Cells) {
    store.mp_Cells = static_cast<CHAR_INFO*>(WrapperAlloc(count * sizeof(CHAR_INFO)));
    store.mn_Cells = store.mp_Cells ? count : 0;
    if (!store.mp_Cells) return;
  }
  for (unsigned i = 0; i < count; ++i) {
    store.mp_Cells[i].Char.UnicodeChar = src.VBuf[i].Char;
    store.mp_Cells[i].Attributes = Far3ColorToFar2(src.VBuf[i].Attributes);
  }
  dst.VBuf = store.mp_Cells;
}

}  // namespace

// Callers pass a zeroed dst, because the type-specific members are written only where the type and
// the source call for them. The source item must also stay alive while dst is used, since its
// strings are shared.
void Far2DialogItemToFar3(const far2::FarDialogItem& src, far3::FarDialogItem& dst,
                          far3::FarList& list3, Far3CellBuffer& cells3) {
  dst.Reserved[0] = 0;
  dst.Reserved[1] = 0;
  int type = MapDialogItemType(src.Type);
  dst.Type = static_cast<far3::FARDIALOGITEMTYPES>(type);
  dst.X1 = src.X1;
  dst.Y1 = src.Y1;
  dst.X2 = src.X2;
  dst.Y2 = src.Y2;
  dst.Flags = Far2ItemFlagsToFar3(src.Flags);
  // Far 2 keeps the default button and the focus in fields of their own, Far 3 in flags.
  if (src.DefaultButton) dst.Flags |= far3::DIF_DEFAULTBUTTON;
  if (src.Focus) dst.Flags |= far3::DIF_FOCUS;
  dst.Data = src.PtrData;
  dst.MaxLength = src.MaxLen;
  switch (type) {
    case far3::DI_EDIT:
      dst.History = src.History;
      break;
    case far3::DI_FIXEDIT:
      dst.Mask = src.Mask;
      break;
    case far3::DI_CHECKBOX:
    case far3::DI_RADIOBUTTON:
      dst.Selected = src.Selected;
      break;
    case far3::DI_COMBOBOX:
    case far3::DI_LISTBOX: {
      // Done even when the new item has no list, so an item converted earlier with this store
      // loses its entries here.
      ReleaseListStore(list3);
      const far2::FarList* list2 = src.ListItems;
      if (!list2) break;
      list3.ItemsNumber = ListCount(list2->ItemsNumber);
      // Entries that are not there are not read: the count crosses alone.
      if (list2->Items && list3.ItemsNumber &&
          CanReadMemory(list2->Items, list3.ItemsNumber * sizeof(far2::FarListItem))) {
        list3.Items = static_cast<far3::FarListItem*>(
            WrapperCalloc(list3.ItemsNumber, sizeof(far3::FarListItem)));
        if (list3.Items)
          for (size_t i = 0; i < list3.ItemsNumber; ++i)
            Far2ListItemToFar3(list2->Items[i], list3.Items[i]);
      }
      dst.ListItems = &list3;
      break;
    }
    case far3::DI_USERCONTROL:
      CellsToFar3(src, dst, cells3);
      break;
    default:
      break;
  }
}

// With noLists set, list items come out without entries, and the old contents of list2 are still
// released.
void Far3DialogItemToFar2(const far3::FarDialogItem& src, far2::FarDialogItem& dst,
                          far2::FarList& list2, Far2CellBuffer& cells2, bool noLists) {
  dst.Param = 0;
  int type = MapDialogItemType(src.Type);
  dst.Type = type;
  dst.X1 = static_cast<int>(src.X1);
  dst.Y1 = static_cast<int>(src.Y1);
  dst.X2 = static_cast<int>(src.X2);
  dst.Y2 = static_cast<int>(src.Y2);
  dst.Flags = Far3ItemFlagsToFar2(src.Flags);
  // Tested on the full 64-bit flags, because the narrowed value in dst.Flags may no longer hold
  // these bits.
  dst.DefaultButton = (src.Flags & far3::DIF_DEFAULTBUTTON) ? 1 : 0;
  dst.Focus = (src.Flags & far3::DIF_FOCUS) ? 1 : 0;
  dst.PtrData = src.Data;
  dst.MaxLen = src.MaxLength;
  switch (type) {
    case far3::DI_EDIT:
      dst.History = src.History;
      break;
    case far3::DI_FIXEDIT:
      dst.Mask = src.Mask;
      break;
    case far3::DI_CHECKBOX:
    case far3::DI_RADIOBUTTON:
      dst.Selected = static_cast<int>(src.Selected);
      break;
    case far3::DI_COMBOBOX:
    case far3::DI_LISTBOX: {
      ReleaseListStore(list2);
      if (noLists || !src.ListItems) break;
      const far3::FarList* list3 = src.ListItems;
      // Far 2 counts are signed words; a larger host count is cut there.
      size_t count = list3->ItemsNumber > 0x7FFFFFFF ? 0x7FFFFFFF : list3->ItemsNumber;
      // Set even if the host gives no entries or the allocation fails, so Items may be null beside
      // a count above 0.
      list2.ItemsNumber = static_cast<int>(count);
      if (list3->Items && count) {
        list2.Items = static_cast<far2::FarListItem*>(WrapperCalloc(count, sizeof(far2::FarListItem)));
        if (list2.Items)
          for (size_t i = 0; i < count; ++i) Far3ListItemToFar2(list3->Items[i], list2.Items[i]);
      }
      dst.ListItems = &list2;
      break;
    }
    case far3::DI_USERCONTROL:
      CellsToFar2(src, dst, cells2);
      break;
    default:
      break;
  }
}

}  // namespace kestrix
