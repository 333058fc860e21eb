/*
 * Delivers the host's Far 3 dialog events to a plugin written for Far 2. WrapperDlgProc finds the
 * dialog's wrapper, has Far3DlgMessageToFar2 renumber the message and rebuild its record, calls
 * the plugin's procedure and lets Far2EventResultToFar3 write the answer into the host's record.
 * Around the call it notes the event in the WrappedPlugin, so that the plugin can hand it back
 * through DefDlgProc unchanged, and restores the outer event because deliveries nest.
 * ProcessDialogEventW uses the same conversion for the plugin's dialog event export.
 */
#include "dialogs/dialog_procedure.h"

#include <cstring>

#include "api/far2.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_messages.h"
#include "dialogs/dialog_wrapper.h"
#include "input/color_translation.h"
#include "input/key_translation.h"

namespace kestrix {

namespace {

// The Far 2 records handed to the plugin, one per kind, shared by every
// instance; each stays valid until the next conversion of its kind.
far2::FarDialogItem g_EventItem;
// Holds only a count and a pointer; the colour bytes themselves are in the plugin instance's
// m_ListColors2.
far2::FarListColors g_EventListColors;
MOUSE_EVENT_RECORD g_EventMouse;
far2::FarListTitles g_EventTitles;
far2::FarListItemData g_EventItemData;
far2::FarListInfo g_EventListInfo;
far2::FarListFind g_EventListFind;
far2::FarListInsert g_EventListInsert;
far2::FarListUpdate g_EventListUpdate;
far2::FarList g_EventList;
far2::FarListDelete g_EventListDelete;
far2::FarListPos g_EventListPos;
far2::FarListGetItem g_EventListGetItem;
far2::FarDialogItemData g_EventDialogItemData;

// Far 3 flags are 64 bits wide and Far 2 flags 32, so the upper half is masked off before the
// cast.
const unsigned long long kLowHalf = 0xFFFFFFFFULL;
// Upper limit for the colours written to m_ListColors2; a longer host list is cut to it.
const DWORD kMaxFar2ListColors = 255;

// Clears a shared record and returns its address as the new Param2. Callers must take the host's
// pointer out of Param2 first, because assigning this result overwrites it.
template <typename T>
LONG_PTR Out(T& record) {
  memset(static_cast<void*>(&record), 0, sizeof(T));
  return reinterpret_cast<LONG_PTR>(&record);
}

template <typename T>
T* In(LONG_PTR p) {
  return reinterpret_cast<T*>(p);
}

// Works like ListItems3 for the other direction: the array grows, is never shrunk and loses its
// old entries when replaced. A null result is a failure only for a count above 0.
far2::FarListItem* ListItems2(WrappedPlugin* wpi, size_t count) {
  if (count == 0) return wpi->mp_ListItems2;
  if (wpi->mp_ListItems2 && wpi->mn_ListItems2 >= count) return wpi->mp_ListItems2;
  WrapperFree(wpi->mp_ListItems2);
  wpi->mp_ListItems2 = static_cast<far2::FarListItem*>(WrapperCalloc(count, sizeof(far2::FarListItem)));
  wpi->mn_ListItems2 = wpi->mp_ListItems2 ? (unsigned)count : 0;
  return wpi->mp_ListItems2;
}

// DN_INPUT, DN_CONTROLINPUT and DM_KEY carry an input record.
int InputToFar2(intptr_t Msg, LONG_PTR& Param2) {
  const INPUT_RECORD* record = In<const INPUT_RECORD>(Param2);
  // Answer 0 means that the event has no Far 2 form. Param2 is left as it was.
  if (!record) return 0;
  if (record->EventType == KEY_EVENT) {
    // From here on Param2 is the key code itself, not a pointer to a record.
    Param2 = (LONG_PTR)InputRecordToFar2Key(*record, true);
    return far2::DN_KEY;
  }
  if (record->EventType != MOUSE_EVENT) return 0;
  const MOUSE_EVENT_RECORD& mouse = record->Event.MouseEvent;
  // Outside DN_CONTROLINPUT the kind of mouse action is not told apart: each mouse record becomes
  // DN_MOUSEEVENT.
  if (Msg != far3::DN_CONTROLINPUT) {
    g_EventMouse = mouse;
    Param2 = reinterpret_cast<LONG_PTR>(&g_EventMouse);
    return far2::DN_MOUSEEVENT;
  }
  // The high word of the button state is a signed wheel distance. 0x0078 is 120, which gives up or
  // right; 0xFF88 is -120, which gives down or left. Without the cast to short both would look
  // positive.
  short wheel = static_cast<short>(HIWORD(mouse.dwButtonState));
  switch (mouse.dwEventFlags) {
    // A flag word of 0 is a change of button state, and a double click is reported as a click too;
    // the plugin can still read the flags in the record.
    case 0:
    case DOUBLE_CLICK:
      g_EventMouse = mouse;
      Param2 = reinterpret_cast<LONG_PTR>(&g_EventMouse);
      return far2::DN_MOUSECLICK;
    case MOUSE_MOVED:
      g_EventMouse = mouse;
      Param2 = reinterpret_cast<LONG_PTR>(&g_EventMouse);
      return far2::DN_MOUSEEVENT;
    case MOUSE_WHEELED:
      // Far 2 plugins see the wheel as keys, so the mouse record is replaced by a key code.
      Param2 = wheel > 0 ? far2::KEY_MSWHEEL_UP : far2::KEY_MSWHEEL_DOWN;
      return far2::DN_KEY;
    case MOUSE_HWHEELED:
      Param2 = wheel > 0 ? far2::KEY_MSWHEEL_RIGHT : far2::KEY_MSWHEEL_LEFT;
      return far2::DN_KEY;
    default:
      // Any other or combined flag value has no Far 2 event.
      return 0;
  }
}

int ItemToFar2(WrappedPlugin* wpi, int msg2, intptr_t Param1, LONG_PTR& Param2, DialogWrapper* d) {
  const far3::FarDialogItem* item3 = In<const far3::FarDialogItem>(Param2);
  if (!item3) return 0;
  // item3 was taken above, so the host's item stays reachable after Param2 is replaced.
  Param2 = Out(g_EventItem);
  // A known dialog supplies a cell store for this item; without a wrapper the plugin instance's
  // shared store is used.
  Far2CellBuffer& cells = d ? d->Cells2At(Param1) : wpi->m_SharedCells2;
  // The last argument asks for list items too. They go to m_ItemList2, whose earlier array is
  // released when the next list item is converted.
  Far3DialogItemToFar2(*item3, g_EventItem, wpi->m_ItemList2, cells, false);
  return msg2;
}

}  // namespace

// Param2 goes in as the host's pointer and comes out as what the plugin gets: a shared Far 2
// record, a plain value or the same pointer. The return value is the Far 2 number, or 0 if there
// is none. d may be null and only decides which cell store an item uses.
int Far3DlgMessageToFar2(WrappedPlugin* wpi, intptr_t Msg, intptr_t Param1, LONG_PTR& Param2,
                         DialogWrapper* d) {
  // Taken at the start, because the cases below overwrite Param2.
  const bool null = Param2 == 0;
  switch (Msg) {
    case far3::DM_GETDLGITEM:
    case far3::DM_GETDLGITEMSHORT:
      // The plugin is not asked for items under these numbers: both are reported as having no Far
      // 2 form.
      return 0;
    case far3::DM_KEY:
    case far3::DN_INPUT:
    case far3::DN_CONTROLINPUT:
      return InputToFar2(Msg, Param2);
    case far3::DM_SETDLGITEM:
      return ItemToFar2(wpi, far2::DM_SETDLGITEM, Param1, Param2, d);
    case far3::DM_SETDLGITEMSHORT:
      return ItemToFar2(wpi, far2::DM_SETDLGITEMSHORT, Param1, Param2, d);
    case far3::DN_DRAWDLGITEM:
    case far3::DN_EDITCHANGE:
      return ItemToFar2(wpi, (int)Msg, Param1, Param2, d);
    case far3::DM_SETTEXT: {
      if (null) return 0;
      const far3::FarDialogItemData* data = In<const far3::FarDialogItemData>(Param2);
      Param2 = Out(g_EventDialogItemData);
      g_EventDialogItemData.PtrLength = data->PtrLength;
      // The record is new but the text is the host's, so it is valid only as long as the host
      // keeps it.
      g_EventDialogItemData.PtrData = data->PtrData;
      return far2::DM_SETTEXT;
    }
    case far3::DM_LISTGETITEM: {
      if (null) return 0;
      const far3::FarListGetItem* g = In<const far3::FarListGetItem>(Param2);
      Param2 = Out(g_EventListGetItem);
      g_EventListGetItem.ItemIndex = (int)g->ItemIndex;
      Far3ListItemToFar2(g->Item, g_EventListGetItem.Item);
      return far2::DM_LISTGETITEM;
    }
    case far3::DM_LISTGETCURPOS:
    case far3::DM_LISTSETCURPOS: {
      if (null) return 0;
      const far3::FarListPos* p = In<const far3::FarListPos>(Param2);
      Param2 = Out(g_EventListPos);
      g_EventListPos.SelectPos = (int)p->SelectPos;
      g_EventListPos.TopPos = (int)p->TopPos;
      // The Far 2 number equals the host's here, so one return serves both messages.
      return (int)Msg;
    }
    case far3::DM_LISTDELETE: {
      if (null) return 0;
      const far3::FarListDelete* del = In<const far3::FarListDelete>(Param2);
      Param2 = Out(g_EventListDelete);
      g_EventListDelete.StartIndex = (int)del->StartIndex;
      g_EventListDelete.Count = (int)del->Count;
      return far2::DM_LISTDELETE;
    }
    case far3::DM_LISTADD:
    case far3::DM_LISTSET: {
      if (null) return 0;
      const far3::FarList* l = In<const far3::FarList>(Param2);
      // A list without an array counts as empty, whatever number it carries.
      size_t count = l->Items ? l->ItemsNumber : 0;
      // Far 2 counts items in an int; a larger number would turn negative in the cast below.
      if (count > 0x7FFFFFFF) return 0;
      far2::FarListItem* items = ListItems2(wpi, count);
      if (count && !items) return 0;
      for (size_t i = 0; i < count; ++i) {
        // Entries are reused from earlier events and must not show their old values.
        memset(&items[i], 0, sizeof(items[i]));
        Far3ListItemToFar2(l->Items[i], items[i]);
      }
      // Done after the loop, which still reads the host's list through l.
      Param2 = Out(g_EventList);
      g_EventList.ItemsNumber = (int)count;
      g_EventList.Items = items;
      return (int)Msg;
    }
    case far3::DM_LISTUPDATE:
    case far3::DM_LISTINSERT: {
      if (null) return 0;
      // An insert is read through the update type as well; dialog_messages.cpp asserts at compile
      // time that the two have the same size.
      const far3::FarListUpdate* u = In<const far3::FarListUpdate>(Param2);
      // The plugin's records are separate per kind, so an insert does not overwrite the record of
      // an update still in use.
      if (Msg == far3::DM_LISTUPDATE) {
        Param2 = Out(g_EventListUpdate);
        g_EventListUpdate.Index = (int)u->Index;
        Far3ListItemToFar2(u->Item, g_EventListUpdate.Item);
      } else {
        Param2 = Out(g_EventListInsert);
        g_EventListInsert.Index = (int)u->Index;
        Far3ListItemToFar2(u->Item, g_EventListInsert.Item);
      }
      return (int)Msg;
    }
    case far3::DM_LISTFINDSTRING: {
      if (null) return 0;
      const far3::FarListFind* f = In<const far3::FarListFind>(Param2);
      Param2 = Out(g_EventListFind);
      g_EventListFind.StartIndex = (int)f->StartIndex;
      g_EventListFind.Pattern = f->Pattern;
      g_EventListFind.Flags = (DWORD)(f->Flags & kLowHalf);
      return far2::DM_LISTFINDSTRING;
    }
    case far3::DM_LISTINFO: {
      if (null) return 0;
      const far3::FarListInfo* i = In<const far3::FarListInfo>(Param2);
      Param2 = Out(g_EventListInfo);
      g_EventListInfo.Flags = (DWORD)(i->Flags & kLowHalf);
      g_EventListInfo.ItemsNumber = (int)i->ItemsNumber;
      g_EventListInfo.SelectPos = (int)i->SelectPos;
      g_EventListInfo.TopPos = (int)i->TopPos;
      g_EventListInfo.MaxHeight = (int)i->MaxHeight;
      g_EventListInfo.MaxLength = (int)i->MaxLength;
      return far2::DM_LISTINFO;
    }
    case far3::DM_LISTSETDATA: {
      if (null) return 0;
      const far3::FarListItemData* data = In<const far3::FarListItemData>(Param2);
      Param2 = Out(g_EventItemData);
      g_EventItemData.Index = (int)data->Index;
      g_EventItemData.DataSize = (int)data->DataSize;
      // Only the data pointer crosses; the plugin reads the host's bytes.
      g_EventItemData.Data = data->Data;
      return far2::DM_LISTSETDATA;
    }
    case far3::DM_LISTSETTITLES:
    case far3::DM_LISTGETTITLES: {
      if (null) return 0;
      const far3::FarListTitles* t = In<const far3::FarListTitles>(Param2);
      Param2 = Out(g_EventTitles);
      g_EventTitles.TitleLen = (int)t->TitleSize;
      g_EventTitles.Title = t->Title;
      g_EventTitles.BottomLen = (int)t->BottomSize;
      g_EventTitles.Bottom = t->Bottom;
      return (int)Msg;
    }
    case far3::DM_GETCURSORSIZE:
    case far3::DM_SETCURSORSIZE:
    case far3::DM_LISTGETDATASIZE:
    case far3::DM_SETCOMBOBOXEVENT:
    case far3::DM_GETCOMBOBOXEVENT:
    case far3::DM_GETCONSTTEXTPTR:
    case far3::DM_GETDIALOGINFO:
      // The opposite of the Msg - 1 step in Translate; both groups have to be changed together.
      return (int)Msg + 1;
    case far3::DM_GETSELECTION:
    case far3::DM_SETSELECTION:
    case far3::DM_GETEDITPOSITION:
    case far3::DM_SETEDITPOSITION:
      // The Far 2 records are the Far 3 ones without their StructSize.
      if (null) return 0;
      Param2 += sizeof(size_t);
      return (int)Msg + 1;

    case far3::DN_CTLCOLORDIALOG:
      // The plugin gets the colour by value, as Far 2 sends it.
      if (!null) Param2 = Far3ColorToFar2(*In<const far3::FarColor>(Param2));
      return far2::DN_CTLCOLORDIALOG;
    case far3::DN_CTLCOLORDLGITEM: {
      if (null) return far2::DN_CTLCOLORDLGITEM;
      // Up to four colours in one value, colour k in byte k: 0x07 and 0x1F alone give 0x1F07.
      Param2 = (LONG_PTR)PackDialogItemColors(*In<const far3::FarDialogItemColors>(Param2));
      return far2::DN_CTLCOLORDLGITEM;
    }
    case far3::DN_CTLCOLORDLGLIST: {
      if (null) return 0;
      const far3::FarDialogItemColors* c = In<const far3::FarDialogItemColors>(Param2);
      size_t n = c->Colors ? c->ColorsCount : 0;
      // A host list of 300 colours is shown to the plugin as 255.
      if (n > kMaxFar2ListColors) n = kMaxFar2ListColors;
      // Converted before Param2 is replaced, while c still leads to the host's record; the plugin
      // may then change these bytes, and the result is read back from them.
      for (size_t i = 0; i < n; ++i) wpi->m_ListColors2[i] = Far3ColorToFar2(c->Colors[i]);
      Param2 = Out(g_EventListColors);
      g_EventListColors.ColorCount = (int)n;
      g_EventListColors.Colors = wpi->m_ListColors2;
      return far2::DN_CTLCOLORDLGLIST;
    }
    case far3::DN_DRAGGED:
      return far2::DN_DRAGGED;
    case far3::DN_RESIZECONSOLE:
      return far2::DN_RESIZECONSOLE;
    case far3::DN_DRAWDIALOGDONE:
      return far2::DN_DRAWDIALOGDONE;
    case far3::DN_LISTHOTKEY:
      return far2::DN_LISTHOTKEY;
    case far3::DN_CLOSE:
      return far2::DN_CLOSE;
    // Unknown numbers pass unchanged, which lets the plugin's own DM_USER messages arrive as they
    // were sent.
    default:
      // Same number and Param2: the plain DM_ messages, the DN_ events
      // without a record, 67..0xFFF, 0x1016..0x3FFF, DM_USER and up.
      return (int)Msg;
  }
}

// Takes the plugin's answer back into the host's record. Msg is the host's number, Param2 is what
// the plugin was given and hostParam2 is the host's record. Messages without a case leave that
// record as it was, so a plugin's changes to other records do not reach the host.
void Far2EventResultToFar3(WrappedPlugin* wpi, intptr_t Msg, intptr_t Param1, LONG_PTR Param2,
                           void* hostParam2, LONG_PTR result) {
  // With equal pointers the plugin worked on the host's own record, so there is nothing to carry
  // over.
  if (!Param2 || !hostParam2 || reinterpret_cast<void*>(Param2) == hostParam2) return;
  switch (Msg) {
    case far3::DM_LISTGETITEM: {
      const far2::FarListGetItem* g = In<const far2::FarListGetItem>(Param2);
      far3::FarListGetItem* h = static_cast<far3::FarListGetItem*>(hostParam2);
      // Set again on each answer, since the Far 2 record has no such field to copy from.
      h->StructSize = sizeof(far3::FarListGetItem);
      h->ItemIndex = g->ItemIndex;
      Far2ListItemToFar3(g->Item, h->Item);
      break;
    }
    case far3::DM_LISTGETCURPOS: {
      const far2::FarListPos* p = In<const far2::FarListPos>(Param2);
      far3::FarListPos* h = static_cast<far3::FarListPos*>(hostParam2);
      h->StructSize = sizeof(far3::FarListPos);
      h->SelectPos = p->SelectPos;
      h->TopPos = p->TopPos;
      break;
    }
    case far3::DM_LISTINFO: {
      const far2::FarListInfo* i = In<const far2::FarListInfo>(Param2);
      far3::FarListInfo* h = static_cast<far3::FarListInfo*>(hostParam2);
      h->StructSize = sizeof(far3::FarListInfo);
      h->Flags = i->Flags;
      h->ItemsNumber = (size_t)i->ItemsNumber;
      h->SelectPos = i->SelectPos;
      h->TopPos = i->TopPos;
      h->MaxHeight = i->MaxHeight;
      h->MaxLength = i->MaxLength;
      break;
    }
    case far3::DM_LISTGETTITLES: {
      const far2::FarListTitles* t = In<const far2::FarListTitles>(Param2);
      far3::FarListTitles* h = static_cast<far3::FarListTitles*>(hostParam2);
      h->StructSize = sizeof(far3::FarListTitles);
      h->TitleSize = (size_t)t->TitleLen;
      // The host receives the plugin's pointer, so the plugin's title text must outlive this call.
      h->Title = t->Title;
      h->BottomSize = (size_t)t->BottomLen;
      h->Bottom = t->Bottom;
      break;
    }
    case far3::DM_SETDLGITEMSHORT: {
      far3::FarDialogItem* h = static_cast<far3::FarDialogItem*>(hostParam2);
      Far2DialogItemToFar3(*In<const far2::FarDialogItem>(Param2), *h, wpi->m_ItemList3,
                           wpi->m_SharedCells3);
      break;
    }
    case far3::DN_CTLCOLORDIALOG:
      // A result of 0 means that no colour was chosen. WrapperDlgProc also passes 0 when the
      // plugin only returned the default answer.
      if (result) Far2ColorToFar3((BYTE)(result & 0xFF), *static_cast<far3::FarColor*>(hostParam2));
      break;
    case far3::DN_CTLCOLORDLGITEM: {
      if (!result) break;
      far3::FarDialogItemColors* h = static_cast<far3::FarDialogItemColors*>(hostParam2);
      // The result holds four bytes, and the host may have offered fewer colours: with ColorsCount
      // 2, 0x00701F07 sets 0x07 and 0x1F and drops the rest.
      for (size_t k = 0; k < 4 && k < h->ColorsCount && h->Colors; ++k)
        Far2ColorToFar3((BYTE)((DWORD)result >> (8 * k)), h->Colors[k]);
      break;
    }
    case far3::DN_CTLCOLORDLGLIST: {
      if (!result) break;
      const far2::FarListColors* lc = In<const far2::FarListColors>(Param2);
      far3::FarDialogItemColors* h = static_cast<far3::FarDialogItemColors*>(hostParam2);
      if (!lc->Colors || !h->Colors) break;
      // The plugin may have changed ColorCount in the shared record, so the host's count limits
      // the writes as well.
      for (intptr_t i = 0; i < lc->ColorCount && i < (intptr_t)h->ColorsCount; ++i)
        Far2ColorToFar3(lc->Colors[i], h->Colors[i]);
      break;
    }
    case far3::DN_DRAWDLGITEM: {
      const far2::FarDialogItem* item = In<const far2::FarDialogItem>(Param2);
      far3::FarDialogItem* h = static_cast<far3::FarDialogItem*>(hostParam2);
      // Only a user control draws into cells, and both sides need a buffer before any are copied.
      if (item->Type != far2::DI_USERCONTROL || !item->VBuf || !h->VBuf) break;
      unsigned n = UserControlCells(item->X1, item->Y1, item->X2, item->Y2);
      unsigned hostCells = UserControlCells(h->X1, h->Y1, h->X2, h->Y2);
      // The plugin could have changed the coordinates in its record. With 60 cells on its side and
      // 40 on the host's, 40 are copied, so the write stays within the host's rectangle.
      if (hostCells < n) n = hostCells;
      for (unsigned i = 0; i < n; ++i) {
        h->VBuf[i].Char = item->VBuf[i].Char.UnicodeChar;
        Far2ColorToFar3((BYTE)(item->VBuf[i].Attributes & 0xFF), h->VBuf[i].Attributes);
      }
      break;
    }
    default:
      break;
  }
}

// Procedure the host calls for a wrapped dialog. It converts the event, publishes it for a
// hand-back, calls the plugin and undoes the published state before the results go to the host.
// The plugin's own return value is passed on unchanged.
intptr_t WINAPI WrapperDlgProc(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2) {
  DialogWrapper* d = WrapperOfHostDialog(hDlg);
  if (!d) return 0;
  WrappedPlugin* wpi = d->wpi;
  // Far 2 items could carry their own colour in the flag word, which Far 3 flags do not. It is
  // kept in mp_ItemColors instead and put in when the host asks for the item's colours.
  const bool fixedColor = Msg == far3::DN_CTLCOLORDLGITEM && d->HasColorSlot(Param1) &&
                          (d->mp_ItemColors[Param1] & far2::DIF_SETCOLOR) && Param2;
  // Sets colour 0 alone, from the low byte of the stored word; the item's other colours stay as
  // the host has them.
  auto applyFixedColor = [&]() {
    far3::FarDialogItemColors* colors = static_cast<far3::FarDialogItemColors*>(Param2);
    if (colors->ColorsCount > 0 && colors->Colors)
      Far2ColorToFar3((BYTE)(d->mp_ItemColors[Param1] & 0xFF), colors->Colors[0]);
  };
  // No procedure of the plugin's, or the plugin has freed the dialog while
  // it runs: the host's defaults.
  if (!d->mp_DlgProc || d->mb_FreePending) {
    intptr_t result = wpi->psi3.DefDlgProc ? wpi->psi3.DefDlgProc(hDlg, Msg, Param1, Param2) : 0;
    // Has to follow the host's default handling, which may fill the same colours.
    if (fixedColor && !d->mb_FreePending) applyFixedColor();
    return result;
  }
  LONG_PTR param2 = reinterpret_cast<LONG_PTR>(Param2);
  // Param2 keeps the host's record while param2 becomes the plugin's form; both are needed after
  // the call.
  int msg2 = Far3DlgMessageToFar2(wpi, Msg, Param1, param2, d);

  // Deliveries nest (the plugin's messages make the host deliver more): the
  // outer event and markers come back when an inner delivery ends.
  DlgEventRecord outerEvent = wpi->m_DlgEvent;
  // Also saved for nesting: an inner key or close event would otherwise leave its number behind
  // for the outer one.
  intptr_t outerKey = wpi->mn_KeyEventMsg, outerClose = wpi->mn_CloseEventMsg;
  // Only an event with a Far 2 number and a parameter on both sides can be handed back in its
  // original form.
  if (Msg >= 1 && Msg <= 0x3FFF && msg2 && Param2 && param2) {
    wpi->m_DlgEvent.Msg3 = Msg;
    wpi->m_DlgEvent.Param1 = Param1;
    wpi->m_DlgEvent.Param2_3 = Param2;
    wpi->m_DlgEvent.Msg2 = msg2;
    wpi->m_DlgEvent.Param2_2 = param2;
  } else {
    // Without this, a message sent during the present event could be matched against the outer
    // event's record.
    wpi->m_DlgEvent.Msg3 = 0;
  }
  // Translate reads these two fields to choose between Far 3 numbers that share one number in Far
  // 2.
  if (Msg == far3::DM_KEY || Msg == far3::DN_CONTROLINPUT) wpi->mn_KeyEventMsg = Msg;
  if (Msg == far3::DM_CLOSE || Msg == far3::DN_CLOSE) wpi->mn_CloseEventMsg = Msg;

  HandBackRecord outerHandBack = g_HandBack;
  // Only a hand-back made during the call below may count for this event.
  g_HandBack.valid = false;
  // The plugin gets the wrapper as its dialog handle, not hDlg; TranslateDlgMessage turns it back
  // into the host's handle.
  LONG_PTR result = d->mp_DlgProc(d, msg2, (int)Param1, param2);
  // A colour event answered with what DefDlgProc gave for it leaves the
  // host's colours as the host set them: the plugin chose none.
  bool passedOn = g_HandBack.valid && g_HandBack.answer == result;
  g_HandBack = outerHandBack;
  // Kept apart from result: chosen decides what is written to the host's colours, while result is
  // what the host gets as the return value.
  LONG_PTR chosen = result;
  if (passedOn && (Msg == far3::DN_CTLCOLORDIALOG || Msg == far3::DN_CTLCOLORDLGITEM ||
                   Msg == far3::DN_CTLCOLORDLGLIST))
    chosen = 0;

  // Restored before the results are copied, so the fields again describe the outer delivery, if
  // there is one.
  wpi->m_DlgEvent = outerEvent;
  wpi->mn_KeyEventMsg = outerKey;
  wpi->mn_CloseEventMsg = outerClose;
  // The procedure may have freed the dialog; its record stays until the
  // run ends, so what follows still reads live memory.
  if (param2 && reinterpret_cast<void*>(param2) != Param2)
    Far2EventResultToFar3(wpi, Msg, Param1, param2, Param2, chosen);
  // An item's own colour gives way to one the plugin chose for this event, but replaces the host's
  // default.
  if (fixedColor && chosen == 0) applyFixedColor();
  return result;
}

// Shows the plugin's export a Far 2 copy of the event. A null export, info or event record gives
// 0, which leaves the event to the host.
intptr_t WINAPI ProcessDialogEventW(WrappedPlugin* wpi, const far3::ProcessDialogEventInfo* Info) {
  TraceScope scope(L"ProcessDialogEventW", wpi->ms_PluginFile);
  typedef int(WINAPI * Far2Fn)(int Event, void* Param);
  Far2Fn fn = reinterpret_cast<Far2Fn>(wpi->m_Far2Exports.ProcessDialogEventW);
  if (!fn || !Info || !Info->Param) return 0;
  // Other event kinds are not passed to the plugin.
  if (Info->Event != far3::DE_DLGPROCINIT && Info->Event != far3::DE_DEFDLGPROCINIT &&
      Info->Event != far3::DE_DLGPROCEND)
    return 0;
  far3::FarDialogEvent* e3 = Info->Param;
  far2::FarDialogEvent e2;
  // The handle goes over as the host's own. If the plugin sends a message to it,
  // TranslateDlgMessage accepts it as a host handle.
  e2.hDlg = e3->hDlg;
  e2.Param1 = (int)e3->Param1;
  e2.Result = e3->Result;
  LONG_PTR param2 = reinterpret_cast<LONG_PTR>(e3->Param2);
  // Works on a local copy of Param2, so the host's event keeps its number and pointer. The
  // wrapper, if there is one, only selects the cell store.
  e2.Msg = Far3DlgMessageToFar2(wpi, e3->Msg, e3->Param1, param2, WrapperOfHostDialog(e3->hDlg));
  e2.Param2 = param2;
  // No Far 2 form exists for this message, so the plugin is not called.
  if (e2.Msg == 0) return 0;
  int result = fn((int)Info->Event, &e2);
  // Result counts only if the plugin says that it handled the event; otherwise the host's value
  // stays. Changes made to the Param2 record are not copied back.
  if (result) e3->Result = e2.Result;
  return result;
}

}  // namespace kestrix
