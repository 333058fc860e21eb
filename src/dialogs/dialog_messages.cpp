/*
 * Carries a plugin's Far 2 dialog messages to the Far 3 host and brings the answers back.
 * SendDlgMessage and DefDlgProc both enter TranslateDlgMessage, which resolves the handle, then
 * either returns the event being delivered to the host in its own form or lets Translate pick the
 * host's number and build its record. After the host call, CopyBack writes results into the
 * plugin's record. The WrappedPlugin event fields and g_HandBack are shared with the dialog
 * procedure, so the two directions must agree on the numbers.
 */
#include "dialogs/dialog_messages.h"

#include <cstring>

#include "api/far2.h"
#include "core/guarded_read.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "dialogs/dialog_item_messages.h"
#include "dialogs/dialog_items.h"
#include "dialogs/dialog_wrapper.h"
#include "input/color_translation.h"
#include "input/key_translation.h"

namespace kestrix {

// WrapperDlgProc saves this, clears valid before it calls the plugin and puts the saved value back
// afterwards, so a hand-back counts for the innermost delivery only.
HandBackRecord g_HandBack = {false, 0};

namespace {

// Clears the raw bytes, so T has to be a plain record with no constructor or virtual functions
// whose state the memset would destroy.
template <typename T>
void Zero(T& r) {
  memset(static_cast<void*>(&r), 0, sizeof(T));
}

// Reinterprets the integer without any check; code that reads through the pointer must have ruled
// out null first.
template <typename T>
T* As(LONG_PTR p) {
  return reinterpret_cast<T*>(p);
}

// The growing Far 3 item array of DM_LISTADD / DM_LISTSET; null when it
// cannot hold `count` entries.
far3::FarListItem* ListItems3(WrappedPlugin* wpi, size_t count) {
  // An empty list needs no storage. The pointer returned may be null here, so callers treat null
  // as a failure only when count is above 0.
  if (count == 0) return wpi->mp_ListItems3;
  // Capacity only grows: with room for 10 entries, a request for 8 reuses the array and a request
  // for 25 replaces it.
  if (wpi->mp_ListItems3 && (size_t)wpi->mn_ListItems3 >= count) return wpi->mp_ListItems3;
  // The old entries are not carried over; the caller fills every entry it asked for.
  WrapperFree(wpi->mp_ListItems3);
  wpi->mp_ListItems3 = static_cast<far3::FarListItem*>(WrapperCalloc(count, sizeof(far3::FarListItem)));
  // After a failed allocation the capacity is 0, so the next non-empty request tries again instead
  // of trusting a stale size.
  wpi->mn_ListItems3 = wpi->mp_ListItems3 ? (int)count : 0;
  return wpi->mp_ListItems3;
}

// Every record a message may need, on the stack of the call.
union Far3Records {
  // The members share one storage, so a message may fill only one of them, and CopyBack must read
  // the same member that Translate filled.
  far3::FarDialogItemData itemData;
  far3::FarListGetItem getItem;
  far3::FarListPos pos;
  far3::FarListDelete del;
  far3::FarList list;
  far3::FarListUpdate update;
  far3::FarListInsert insert;
  far3::FarListFind find;
  far3::FarListInfo info;
  far3::FarListTitles titles;
  far3::EditorSelect select;
  far3::EditorSetPosition position;
  far3::DialogInfo dialogInfo;
  far3::FarDialogItemColors colors;
  far3::FarColor color;
};

// What Translate decided for one message. Either done is set and result is the final answer, or
// TranslateDlgMessage sends msg3 with param1 and param3. A param3 that differs from the plugin's
// Param2 tells the caller that a record was built and may have to be copied back.
struct Translation {
  intptr_t msg3;   // 0: not sent
  void* param3;
  bool done;       // the message was handled completely (result set)
  LONG_PTR result;
  intptr_t param1;  // Param1 for the host
  void* heap;       // a record of the call on the heap, released after it
};

// Far 2 DM_KEY keys sent at once; a larger count is cut here.
const int kMaxKeys = 256;

// Both the length of the colour array on TranslateDlgMessage's stack and the limit applied to a
// plugin's list colours; the two uses must stay equal or the conversion loop would run past the
// array.
const size_t kMaxListColors = 32;

// Used for setting and for getting titles, so the plugin's lengths and pointers go out with a get
// as well.
void TitlesToFar3(const far2::FarListTitles& t2, far3::FarListTitles& t3) {
  t3.StructSize = sizeof(far3::FarListTitles);
  t3.TitleSize = (size_t)t2.TitleLen;
  t3.Title = t2.Title;
  t3.BottomSize = (size_t)t2.BottomLen;
  t3.Bottom = t2.Bottom;
}

// Steps 4 and 5: the Far 3 message and record for a plugin message.
Translation Translate(const DlgMessageCall& c, int Msg, LONG_PTR Param2, Far3Records& r,
                      INPUT_RECORD& input, far3::FarColor* colors) {
  WrappedPlugin* wpi = c.wpi;
  // These defaults pass a message through as it came: same number, same Param1, same Param2. Each
  // case changes only what differs, and the default case at the end relies on it.
  Translation t = {Msg, reinterpret_cast<void*>(Param2), false, 0, c.Param1, nullptr};
  bool null = Param2 == 0;
  // Answers 0 without calling the host. Both done and result are set, so TranslateDlgMessage
  // returns at once.
  auto refuse = [&t]() {
    t.msg3 = 0;
    t.done = true;
    t.result = 0;
  };
  // For messages whose helper has already made the whole exchange; the general host call and
  // CopyBack are then skipped.
  auto finish = [&t](LONG_PTR result) {
    t.done = true;
    t.result = result;
  };
  switch (Msg) {
    case far2::DM_CLOSE:  // also DN_CLOSE
      // Far 2 has one number for what are two messages in Far 3. While a close is being delivered,
      // WrapperDlgProc keeps the host's number in mn_CloseEventMsg, and that one is used; at other
      // times the field is 0 and DM_CLOSE is sent.
      t.msg3 = wpi->mn_CloseEventMsg ? wpi->mn_CloseEventMsg : far3::DM_CLOSE;
      break;
    case far2::DM_GETDLGITEM:
      finish(GetDialogItemMessage(c, As<far2::FarDialogItem>(Param2)));
      break;
    case far2::DM_GETTEXT:
      // A null record crosses as null, which makes the host answer with the text length, as
      // DM_GETTEXTPTR below uses it.
      if (null) break;
      r.itemData.StructSize = sizeof(far3::FarDialogItemData);
      r.itemData.PtrLength = As<far2::FarDialogItemData>(Param2)->PtrLength;
      // The host writes straight into the plugin's own buffer, so CopyBack has no case for this
      // message.
      r.itemData.PtrData = As<far2::FarDialogItemData>(Param2)->PtrData;
      t.param3 = &r.itemData;
      break;
    case far2::DM_GETTEXTLENGTH:
      // Asked of the host as DM_GETTEXT without a record; whatever the plugin put in Param2 is
      // dropped.
      t.msg3 = far3::DM_GETTEXT;
      t.param3 = nullptr;
      break;
    case far2::DM_KEY: {
      // Sent by the plugin, DM_KEY is Param1 key codes at Param2; handed to
      // DefDlgProc from its procedure, DN_KEY is one key code in Param2.
      if (c.hostFn == wpi->psi3.SendDlgMessage) {
        const DWORD* keys = As<const DWORD>(Param2);
        // With 300 keys the host gets the first 256, and with 3 it gets all 3. A zero or negative
        // count is refused on the next line.
        int count = c.Param1 < kMaxKeys ? c.Param1 : kMaxKeys;
        if (!keys || count <= 0) return refuse(), t;
        // Up to 256 records are too many for the stack records of the call, so they go on the
        // heap; TranslateDlgMessage frees them through t.heap once the host has returned.
        INPUT_RECORD* records = static_cast<INPUT_RECORD*>(WrapperCalloc((size_t)count, sizeof(INPUT_RECORD)));
        if (!records) return refuse(), t;
        for (int i = 0; i < count; ++i) Far2KeyToInputRecord(keys[i], &records[i], nullptr);
        t.msg3 = far3::DM_KEY;
        // The host must see the number of records really built, not the plugin's Param1, which may
        // be larger.
        t.param1 = count;
        t.param3 = records;
        t.heap = records;
        break;
      }
      // The event may have come as DM_KEY or as DN_CONTROLINPUT, both shown to the plugin as
      // DN_KEY. The number kept during delivery sends it back as the kind it was.
      t.msg3 = wpi->mn_KeyEventMsg ? wpi->mn_KeyEventMsg : far3::DM_KEY;
      // The caller leaves this record uninitialised, so it is cleared before a conversion that may
      // not set each field.
      Zero(input);
      Far2KeyToInputRecord(static_cast<DWORD>(Param2), &input, nullptr);
      t.param3 = &input;
      break;
    }
    case far2::DM_SETDLGITEM:
      finish(SendDialogItemMessage(c, far3::DM_SETDLGITEM, Msg, As<far2::FarDialogItem>(Param2)));
      break;
    case far2::DM_SETTEXT:
      // Setting needs a text, so unlike DM_GETTEXT a null record is refused.
      if (null) return refuse(), t;
      r.itemData.StructSize = sizeof(far3::FarDialogItemData);
      r.itemData.PtrLength = As<far2::FarDialogItemData>(Param2)->PtrLength;
      r.itemData.PtrData = As<far2::FarDialogItemData>(Param2)->PtrData;
      t.param3 = &r.itemData;
      break;
    case far2::DM_GETTEXTPTR: {
      t.msg3 = far3::DM_GETTEXT;
      if (null) break;
      // The plugin passes a bare buffer with no size, while the Far 3 record needs one. A first
      // call asks for the length: an answer of 5 gives PtrLength 5, a negative one gives 0.
      intptr_t length = c.hostFn(c.hDlg3, far3::DM_GETTEXT, c.Param1, nullptr);
      r.itemData.StructSize = sizeof(far3::FarDialogItemData);
      r.itemData.PtrLength = length > 0 ? (size_t)length : 0;
      r.itemData.PtrData = As<wchar_t>(Param2);
      t.param3 = &r.itemData;
      break;
    }
    case far2::DM_LISTGETITEM: {
      if (null) return refuse(), t;
      const far2::FarListGetItem* g = As<far2::FarListGetItem>(Param2);
      r.getItem.StructSize = sizeof(far3::FarListGetItem);
      r.getItem.ItemIndex = g->ItemIndex;
      Far2ListItemToFar3(g->Item, r.getItem.Item);
      t.param3 = &r.getItem;
      break;
    }
    case far2::DM_LISTGETCURPOS:
    case far2::DM_LISTSETCURPOS: {
      if (null) {
        // Only setting needs a position to read; a null get goes on to the host as null.
        if (Msg == far2::DM_LISTSETCURPOS) return refuse(), t;
        break;
      }
      const far2::FarListPos* p = As<far2::FarListPos>(Param2);
      r.pos.StructSize = sizeof(far3::FarListPos);
      r.pos.SelectPos = p->SelectPos;
      r.pos.TopPos = p->TopPos;
      t.param3 = &r.pos;
      break;
    }
    case far2::DM_LISTDELETE: {
      if (null) break;
      const far2::FarListDelete* d = As<far2::FarListDelete>(Param2);
      r.del.StructSize = sizeof(far3::FarListDelete);
      r.del.StartIndex = d->StartIndex;
      r.del.Count = d->Count;
      t.param3 = &r.del;
      break;
    }
    case far2::DM_LISTADD:
    case far2::DM_LISTSET: {
      if (null) return refuse(), t;
      const far2::FarList* l = As<far2::FarList>(Param2);
      // A negative count is treated as an empty list, which is still sent.
      size_t count = l->ItemsNumber > 0 ? (size_t)l->ItemsNumber : 0;
      // A count without an array, or longer than it, has nothing to read.
      if (count && (count > 0x100000 || !CanReadMemory(l->Items, count * sizeof(far2::FarListItem)))) {
        TraceUnreadable(wpi->ms_PluginFile, L"psi2.SendDlgMessage: list items");
        return refuse(), t;
      }
      far3::FarListItem* items = ListItems3(wpi, count);
      if (count && !items) return refuse(), t;
      for (size_t i = 0; i < count; ++i) {
        // The array is reused between messages, so an entry may still hold an earlier item's
        // values.
        memset(&items[i], 0, sizeof(items[i]));
        Far2ListItemToFar3(l->Items[i], items[i]);
      }
      r.list.StructSize = 0;
      r.list.ItemsNumber = count;
      r.list.Items = items;
      t.param3 = &r.list;
      break;
    }
    case far2::DM_LISTUPDATE:
    case far2::DM_LISTINSERT: {
      if (null) return refuse(), t;
      const far2::FarListUpdate* u = As<far2::FarListUpdate>(Param2);
      // Update and insert share this case, which reads and fills both through the update type. The
      // two assertions fail the build if the sizes ever part.
      static_assert(sizeof(far2::FarListUpdate) == sizeof(far2::FarListInsert), "same layout");
      static_assert(sizeof(far3::FarListUpdate) == sizeof(far3::FarListInsert), "same layout");
      r.update.StructSize = sizeof(far3::FarListUpdate);
      r.update.Index = u->Index;
      Far2ListItemToFar3(u->Item, r.update.Item);
      t.param3 = &r.update;
      break;
    }
    case far2::DM_LISTFINDSTRING: {
      if (null) return refuse(), t;
      const far2::FarListFind* f = As<far2::FarListFind>(Param2);
      // Only Pattern's pointer crosses, so the plugin's string has to stay alive during the host
      // call.
      r.find.StructSize = sizeof(far3::FarListFind);
      r.find.StartIndex = f->StartIndex;
      r.find.Pattern = f->Pattern;
      r.find.Flags = f->Flags;
      t.param3 = &r.find;
      break;
    }
    case far2::DM_LISTINFO: {
      if (null) return refuse(), t;
      const far2::FarListInfo* i = As<far2::FarListInfo>(Param2);
      r.info.StructSize = sizeof(far3::FarListInfo);
      r.info.Flags = i->Flags;
      r.info.ItemsNumber = (size_t)i->ItemsNumber;
      r.info.SelectPos = i->SelectPos;
      r.info.TopPos = i->TopPos;
      r.info.MaxHeight = i->MaxHeight;
      r.info.MaxLength = i->MaxLength;
      t.param3 = &r.info;
      break;
    }
    case far2::DM_LISTSETDATA:
      finish(ListSetDataMessage(c, As<far2::FarListItemData>(Param2)));
      break;
    case far2::DM_LISTSETTITLES:
    case far2::DM_LISTGETTITLES:
      if (null) return refuse(), t;
      // The same record serves both messages; only DM_LISTGETTITLES has a case in CopyBack.
      TitlesToFar3(*As<far2::FarListTitles>(Param2), r.titles);
      t.param3 = &r.titles;
      break;
    case far2::DM_LISTSETMOUSEREACTION:
      finish(ListSetMouseReaction(c, Param2));
      break;
    case far2::DM_GETCURSORSIZE:
    case far2::DM_SETCURSORSIZE:
    case far2::DM_LISTGETDATASIZE:
    case far2::DM_SETCOMBOBOXEVENT:
    case far2::DM_GETCOMBOBOXEVENT:
    case far2::DM_GETCONSTTEXTPTR:
      // In this group the Far 2 number is one above the Far 3 number. Param2 crosses unchanged.
      // Far3DlgMessageToFar2 adds the 1 again, so a message added here has to be added there too.
      t.msg3 = Msg - 1;
      break;
    case far2::DM_GETSELECTION:
    case far2::DM_SETSELECTION: {
      if (null) return refuse(), t;
      // Numbers are shifted by one as in the group above, but here the record is rebuilt as well.
      t.msg3 = Msg - 1;
      const far2::EditorSelect* s = As<far2::EditorSelect>(Param2);
      r.select.StructSize = sizeof(far3::EditorSelect);
      r.select.BlockType = s->BlockType;
      r.select.BlockStartLine = s->BlockStartLine;
      r.select.BlockStartPos = s->BlockStartPos;
      r.select.BlockWidth = s->BlockWidth;
      r.select.BlockHeight = s->BlockHeight;
      t.param3 = &r.select;
      break;
    }
    case far2::DM_GETEDITPOSITION:
    case far2::DM_SETEDITPOSITION: {
      if (null) return refuse(), t;
      t.msg3 = Msg - 1;
      const far2::EditorSetPosition* p = As<far2::EditorSetPosition>(Param2);
      r.position.StructSize = sizeof(far3::EditorSetPosition);
      r.position.CurLine = p->CurLine;
      r.position.CurPos = p->CurPos;
      r.position.CurTabPos = p->CurTabPos;
      r.position.TopScreenLine = p->TopScreenLine;
      r.position.LeftPos = p->LeftPos;
      r.position.Overtype = p->Overtype;
      t.param3 = &r.position;
      break;
    }
    case far2::DM_GETDLGITEMSHORT:
      finish(GetDialogItemShortMessage(c, As<far2::FarDialogItem>(Param2)));
      break;
    case far2::DM_SETDLGITEMSHORT:
      finish(SendDialogItemMessage(c, far3::DM_SETDLGITEMSHORT, Msg, As<far2::FarDialogItem>(Param2)));
      break;
    case far2::DM_GETDIALOGINFO:
      t.msg3 = far3::DM_GETDIALOGINFO;
      // Null is not refused: the host always gets a record of this call, and the Id is copied back
      // only if the plugin gave one.
      r.dialogInfo.StructSize = sizeof(far3::DialogInfo);
      t.param3 = &r.dialogInfo;
      break;

    // Notifications the plugin's procedure hands to DefDlgProc.
    case far2::DN_CTLCOLORDIALOG:
      // Param2 is the colour itself here, not a pointer, so 0 is a valid value and is not tested.
      Far2ColorToFar3(static_cast<BYTE>(Param2 & 0xFF), r.color);
      t.param3 = &r.color;
      break;
    case far2::DN_CTLCOLORDLGITEM:
      // Param2 packs four colour bytes, lowest first. For 0x00701F07, k = 0 gives 0x07, k = 1
      // gives 0x1F, k = 2 gives 0x70 and k = 3 gives 0.
      for (int k = 0; k < 4; ++k)
        Far2ColorToFar3(static_cast<BYTE>((DWORD)Param2 >> (8 * k)), colors[k]);
      r.colors.StructSize = sizeof(far3::FarDialogItemColors);
      r.colors.Flags = 0;
      r.colors.ColorsCount = 4;
      r.colors.Colors = colors;
      t.param3 = &r.colors;
      break;
    case far2::DN_CTLCOLORDLGLIST: {
      if (null) return refuse(), t;
      const far2::FarListColors* lc = As<far2::FarListColors>(Param2);
      size_t n = (unsigned)lc->ColorCount;
      if (n > kMaxListColors) n = kMaxListColors;
      // A count without an array is sent as no colours.
      if (!lc->Colors) n = 0;
      for (size_t i = 0; i < n; ++i) Far2ColorToFar3(lc->Colors[i], colors[i]);
      r.colors.StructSize = sizeof(far3::FarDialogItemColors);
      r.colors.Flags = 0;
      r.colors.ColorsCount = n;
      r.colors.Colors = colors;
      t.param3 = &r.colors;
      break;
    }
    case far2::DN_DRAWDLGITEM:
    case far2::DN_EDITCHANGE:
      // The event has the same number in both versions, so Msg serves as the host's number and as
      // the plugin's.
      finish(SendDialogItemMessage(c, Msg, Msg, As<far2::FarDialogItem>(Param2)));
      break;
    case far2::DN_MOUSECLICK:
    case far2::DN_MOUSEEVENT:
      if (null) return refuse(), t;
      // Far 3 has one input event where Far 2 has two for the mouse. The bare mouse record is
      // wrapped in an INPUT_RECORD, the reverse of what InputToFar2 does.
      t.msg3 = far3::DN_CONTROLINPUT;
      Zero(input);
      input.EventType = MOUSE_EVENT;
      input.Event.MouseEvent = *As<MOUSE_EVENT_RECORD>(Param2);
      t.param3 = &input;
      break;
    case far2::DN_DRAGGED:
      t.msg3 = far3::DN_DRAGGED;
      break;
    case far2::DN_RESIZECONSOLE:
      t.msg3 = far3::DN_RESIZECONSOLE;
      break;
    case far2::DN_DRAWDIALOGDONE:
      t.msg3 = far3::DN_DRAWDIALOGDONE;
      break;
    case far2::DN_LISTHOTKEY:
      t.msg3 = far3::DN_LISTHOTKEY;
      break;
    default:
      // Same number, Param2 unchanged: the plain DM_ messages, DN_ events
      // that carry no record, 68..0xFFF, DM_USER and up, negative numbers.
      break;
  }
  // Reached only by messages that go to the host; refused ones have returned earlier, and finished
  // ones arrive with done set.
  return t;
}

// Step 7: results the host wrote into its record go back to the plugin's.
void CopyBack(int Msg, const Far3Records& r, LONG_PTR Param2, LONG_PTR result) {
  // Covers the messages that ask for something. Those that only set a value fall to the default,
  // so the plugin's record stays as it was.
  switch (Msg) {
    case far2::DM_LISTGETITEM: {
      far2::FarListGetItem* g = As<far2::FarListGetItem>(Param2);
      // The host's fields are wider than the plugin's, hence the narrowing casts here and in the
      // cases below.
      g->ItemIndex = static_cast<int>(r.getItem.ItemIndex);
      Far3ListItemToFar2(r.getItem.Item, g->Item);
      break;
    }
    case far2::DM_LISTGETCURPOS: {
      far2::FarListPos* p = As<far2::FarListPos>(Param2);
      p->SelectPos = static_cast<int>(r.pos.SelectPos);
      p->TopPos = static_cast<int>(r.pos.TopPos);
      break;
    }
    case far2::DM_LISTINFO: {
      far2::FarListInfo* i = As<far2::FarListInfo>(Param2);
      i->Flags = static_cast<DWORD>(r.info.Flags);
      i->ItemsNumber = static_cast<int>(r.info.ItemsNumber);
      i->SelectPos = static_cast<int>(r.info.SelectPos);
      i->TopPos = static_cast<int>(r.info.TopPos);
      i->MaxHeight = static_cast<int>(r.info.MaxHeight);
      i->MaxLength = static_cast<int>(r.info.MaxLength);
      break;
    }
    case far2::DM_LISTGETTITLES: {
      far2::FarListTitles* t = As<far2::FarListTitles>(Param2);
      t->TitleLen = static_cast<int>(r.titles.TitleSize);
      // The plugin receives the pointer left in the host's record; no characters are copied.
      t->Title = r.titles.Title;
      t->BottomLen = static_cast<int>(r.titles.BottomSize);
      t->Bottom = r.titles.Bottom;
      break;
    }
    case far2::DM_GETSELECTION: {
      far2::EditorSelect* s = As<far2::EditorSelect>(Param2);
      s->BlockType = static_cast<int>(r.select.BlockType);
      s->BlockStartLine = static_cast<int>(r.select.BlockStartLine);
      s->BlockStartPos = static_cast<int>(r.select.BlockStartPos);
      s->BlockWidth = static_cast<int>(r.select.BlockWidth);
      s->BlockHeight = static_cast<int>(r.select.BlockHeight);
      break;
    }
    case far2::DM_GETEDITPOSITION: {
      far2::EditorSetPosition* p = As<far2::EditorSetPosition>(Param2);
      p->CurLine = static_cast<int>(r.position.CurLine);
      p->CurPos = static_cast<int>(r.position.CurPos);
      p->CurTabPos = static_cast<int>(r.position.CurTabPos);
      p->TopScreenLine = static_cast<int>(r.position.TopScreenLine);
      p->LeftPos = static_cast<int>(r.position.LeftPos);
      p->Overtype = static_cast<int>(r.position.Overtype);
      break;
    }
    case far2::DM_GETDIALOGINFO: {
      far2::DialogInfo* info = As<far2::DialogInfo>(Param2);
      // Id is written only after a positive answer and only if the plugin declared a record at
      // least as large as the full Far 2 one; with a smaller StructSize the write could land
      // outside it.
      if (result > 0 && info->StructSize >= (int)sizeof(far2::DialogInfo)) info->Id = r.dialogInfo.Id;
      break;
    }
    default:
      break;
  }
}

// Far 2's DefDlgProc answers a colour notification with the colours
// themselves; Far 3's leaves them in its record. The plugin gets them in
// Far 2 form, as it would have.
LONG_PTR DefaultColorsAnswer(intptr_t msg3, void* record, LONG_PTR answer) {
  if (!record) return answer;
  // Tests the host's number, since it is called with Msg3 or msg3. The four colours come back
  // packed in one value, in the byte order Translate unpacks.
  if (msg3 == far3::DN_CTLCOLORDLGITEM)
    return (LONG_PTR)PackDialogItemColors(*static_cast<const far3::FarDialogItemColors*>(record));
  if (msg3 == far3::DN_CTLCOLORDIALOG) return (LONG_PTR)Far3ColorToFar2(*static_cast<const far3::FarColor*>(record));
  return answer;
}

}  // namespace

// Common path of both entry points. The order matters: handle first, then the test for a
// handed-back event, then translation, the host call, the release of heap records and last the
// copy back. Answers 0 when the handle cannot be used or the message is refused.
LONG_PTR TranslateDlgMessage(WrappedPlugin* wpi, far3::FARAPISENDDLGMESSAGE hostFn, HANDLE hDlg,
                             int Msg, int Param1, LONG_PTR Param2) {
  if (!hDlg || hDlg == INVALID_HANDLE_VALUE || !hostFn) return 0;
  DlgMessageCall c = {wpi, hostFn, nullptr, nullptr, Param1};
  if (DialogWrapper* d = FindDialogWrapper(wpi, hDlg)) {
    // The plugin has already freed this dialog, though its wrapper still exists; messages to it
    // end here.
    if (d->mb_FreePending) return 0;
    c.dialog = d;
    // The plugin holds a wrapper as its handle, which the host does not know, so the host's own
    // handle has to be obtained before anything is sent.
    c.hDlg3 = d->EnsureHostDialog();
    if (!c.hDlg3) return 0;
  } else if (FindAnyDialogWrapper(hDlg) || IsFreedDialogWrapper(hDlg)) {
    // Another instance's dialog, or one already freed: never the host's.
    return 0;
  } else {
    // A host dialog handle the plugin was shown (dialog events).
    c.hDlg3 = hDlg;
  }

  // The plugin handing back the very event it is being shown goes to the
  // host in the form the host sent it.
  const DlgEventRecord& e = wpi->m_DlgEvent;
  // Msg3 is 0 when no event can be handed back. All three values must match, so a changed colour
  // value or another record goes through normal translation.
  if (e.Msg3 && Msg == e.Msg2 && Param1 == e.Param1 && Param2 == e.Param2_2) {
    LONG_PTR answer = hostFn(c.hDlg3, e.Msg3, Param1, e.Param2_3);
    if (hostFn == wpi->psi3.DefDlgProc) {
      // Must come before the answer is recorded: WrapperDlgProc compares it with what the plugin's
      // procedure returned, which is in Far 2 form.
      answer = DefaultColorsAnswer(e.Msg3, e.Param2_3, answer);
      g_HandBack = {true, answer};
    }
    return answer;
  }

  Far3Records records;
  // Fields that Translate does not fill reach the host as 0.
  Zero(records);
  INPUT_RECORD input;
  far3::FarColor colors[kMaxListColors];
  Translation t = Translate(c, Msg, Param2, records, input, colors);
  if (t.done) return t.result;
  // Number 0 means nothing to send, unless the plugin itself sent message 0, which passes through
  // under its own number.
  if (t.msg3 == 0 && Msg != 0) return 0;
  LONG_PTR result = hostFn(c.hDlg3, t.msg3, t.param1, t.param3);
  // Freed only now, because the host reads the key records during the call.
  WrapperFree(t.heap);
  if (hostFn == wpi->psi3.DefDlgProc) result = DefaultColorsAnswer(t.msg3, t.param3, result);
  // List data crosses the host in a tagged block, so the raw answer is not what the plugin stored
  // and has to be unwrapped first.
  if (Msg == far2::DM_LISTGETDATA) return UnwrapListData(c, Param2, result);
  // Copies only if Translate built a record and the plugin has one to receive it. With equal
  // pointers the host has already worked on the plugin's memory.
  if (t.param3 != reinterpret_cast<void*>(Param2) && t.param3 && Param2)
    CopyBack(Msg, records, Param2, result);
  return result;
}

// The trace text shows Param2 cut to an int; the full value goes on to the translation.
LONG_PTR WINAPI SendDlgMessage(WrappedPlugin* wpi, HANDLE hDlg, int Msg, int Param1, LONG_PTR Param2) {
  wchar_t text[80];
  FormatText(text, 80, L"psi2.SendDlgMessage(%i,%i,%i)", Msg, Param1, (int)Param2);
  TraceScope scope(text, wpi->ms_PluginFile);
  return TranslateDlgMessage(wpi, wpi->psi3.SendDlgMessage, hDlg, Msg, Param1, Param2);
}

// Passing this host function also turns on the colour answers and the hand-back record, which
// TranslateDlgMessage keeps for DefDlgProc.
LONG_PTR WINAPI DefDlgProc(WrappedPlugin* wpi, HANDLE hDlg, int Msg, int Param1, LONG_PTR Param2) {
  wchar_t text[80];
  FormatText(text, 80, L"psi2.DefDlgProc(%i,%i,%i)", Msg, Param1, (int)Param2);
  TraceScope scope(text, wpi->ms_PluginFile);
  return TranslateDlgMessage(wpi, wpi->psi3.DefDlgProc, hDlg, Msg, Param1, Param2);
}

}  // namespace kestrix
