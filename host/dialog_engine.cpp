/*
 * Runs plugin dialogs without a screen, fed by scripted input. Init copies the caller's items into
 * a HostDialog whose address serves as the handle; Run takes the next script, sends the opening
 * notifications and passes each input to Apply, which changes items and reports through Deliver.
 * Deliver records each event and asks the watching plugins, then the dialog procedure or Default.
 * Send answers the messages a plugin sends back, often from inside such a call, so handlers nest.
 * Freeing a running dialog is put off until Run ends, and Render draws the current state as text.
 */
#include "dialog_engine.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "sim_host.h"

namespace simhost {
namespace {

// Copies of caller arrays stop here, as the other services' copies do.
constexpr size_t kMaxItems = 4096;

// Far's dialog colours: black on cyan, as 4-bit console colours.
far3::FarColor ConsoleColor(int fg, int bg) {
  far3::FarColor c = {};
  c.Flags = far3::FCF_FG_4BIT | far3::FCF_BG_4BIT;
  c.ForegroundColor = 0xFF000000u | (DWORD)fg;
  c.BackgroundColor = 0xFF000000u | (DWORD)bg;
  return c;
}

// Null becomes an empty string, so the difference is lost here; CopyItem keeps it in hasHistory
// and hasMask where it matters.
std::wstring Copy(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

// A combo box counts both as a list and as an edit field, so it takes typed text as well as picks.
bool IsList(far3::FARDIALOGITEMTYPES t) { return t == far3::DI_COMBOBOX || t == far3::DI_LISTBOX; }
bool IsEdit(far3::FARDIALOGITEMTYPES t) {
  return t == far3::DI_EDIT || t == far3::DI_PSWEDIT || t == far3::DI_FIXEDIT || t == far3::DI_COMBOBOX;
}
bool IsCheck(far3::FARDIALOGITEMTYPES t) { return t == far3::DI_CHECKBOX || t == far3::DI_RADIOBUTTON; }

// Decides where Tab may stop, what DM_SETFOCUS accepts and which item Init falls back to. Static
// texts and boxes are refused whatever their flags.
bool Focusable(const HostDialogItem& item) {
  if (item.Flags & (0x10000000ULL /*DIF_HIDDEN*/ | 0x80000000ULL /*DIF_DISABLE*/ | 0x40000000ULL /*DIF_NOFOCUS*/))
    return false;
  switch (item.Type) {
    case far3::DI_TEXT:
    case far3::DI_VTEXT:
    case far3::DI_SINGLEBOX:
    case far3::DI_DOUBLEBOX:
      return false;
    default:
      return true;
  }
}

// The hidden and disabled bits are the same values that Focusable tests as literals, so a change
// must be made in both places.
constexpr unsigned long long kHidden = 0x10000000ULL;
constexpr unsigned long long kDisable = 0x80000000ULL;
constexpr unsigned long long kGroup = 0x400ULL;
constexpr unsigned long long kBtnNoClose = 0x40000ULL;
constexpr unsigned long long kSeparator = 0x10000ULL;
constexpr unsigned long long kCenterGroup = 0x4000ULL;

// Replaces the whole list. ListTexts, ListFlags and ListData are parallel and must keep equal
// lengths, because one index is used for all three. A null list just empties them, which
// DM_LISTDELETE and DM_LISTSET rely on.
void CopyList(HostDialogItem& item, const far3::FarList* list) {
  item.ListTexts.clear();
  item.ListFlags.clear();
  item.ListData.clear();
  item.ListPos = 0;
  if (!list || !list->Items) return;  // a count without an array reads nothing
  size_t n = list->ItemsNumber < kMaxItems ? list->ItemsNumber : kMaxItems;
  for (size_t i = 0; i < n; ++i) {
    item.ListTexts.push_back(Copy(list->Items[i].Text));
    item.ListFlags.push_back(list->Items[i].Flags);
    item.ListData.emplace_back();
    // If several entries are marked as selected, the last one wins; if none is, position 0 stays.
    if (list->Items[i].Flags & far3::LIF_SELECTED) item.ListPos = (intptr_t)i;
  }
}

// Makes the host's own copy of an item, so the caller's strings and list may go away afterwards.
// With withList false the list already held is left untouched, as DM_SETDLGITEMSHORT needs.
void CopyItem(HostDialogItem& to, const far3::FarDialogItem& from, bool withList) {
  to.Type = from.Type;
  to.X1 = from.X1;
  to.Y1 = from.Y1;
  to.X2 = from.X2;
  to.Y2 = from.Y2;
  to.Flags = from.Flags;
  to.Text = Copy(from.Data);
  to.hasHistory = from.History != nullptr;
  to.History = Copy(from.History);
  to.hasMask = from.Mask != nullptr;
  to.Mask = Copy(from.Mask);
  to.MaxLength = from.MaxLength;
  to.UserData = from.UserData;
  // Selected, VBuf and the list pointer share one union in Far 3's item, so each is read only for
  // the item types that use it.
  to.Selected = 0;
  to.VBuf = nullptr;
  if (IsCheck(from.Type)) to.Selected = from.Selected;
  // Only the address is kept, not the cells: the plugin's buffer must live as long as the item,
  // because Render reads it directly.
  if (from.Type == far3::DI_USERCONTROL) to.VBuf = from.VBuf;
  if (IsList(from.Type) && withList) CopyList(to, from.ListItems);
}

// The item in Far 3 form; its strings and list stay the host's.
far3::FarDialogItem Export(HostDialogItem& item, bool withList) {
  far3::FarDialogItem out;
  memset(&out, 0, sizeof(out));
  out.Type = item.Type;
  out.X1 = item.X1;
  out.Y1 = item.Y1;
  out.X2 = item.X2;
  out.Y2 = item.Y2;
  out.Flags = item.Flags;
  // Points into the host's string, so the exported item is good only until that text is next
  // changed. The same holds for History, Mask and the list texts.
  out.Data = item.Text.c_str();
  out.History = item.hasHistory ? item.History.c_str() : nullptr;
  out.Mask = item.hasMask ? item.Mask.c_str() : nullptr;
  out.MaxLength = item.MaxLength;
  out.UserData = item.UserData;
  if (IsCheck(item.Type)) out.Selected = item.Selected;
  if (item.Type == far3::DI_USERCONTROL) out.VBuf = item.VBuf;
  if (IsList(item.Type) && withList) {
    // The exported array is kept in the item itself, so the pointers in the result outlive this
    // call. The next export with a list rebuilds it and ends the use of the earlier one.
    item.listItems.assign(item.ListTexts.size(), far3::FarListItem());
    for (size_t i = 0; i < item.ListTexts.size(); ++i) {
      memset(&item.listItems[i], 0, sizeof(far3::FarListItem));
      item.listItems[i].Text = item.ListTexts[i].c_str();
      item.listItems[i].Flags = item.ListFlags[i];
    }
    item.list.StructSize = sizeof(far3::FarList);
    item.list.ItemsNumber = item.listItems.size();
    item.list.Items = item.listItems.empty() ? nullptr : item.listItems.data();
    out.ListItems = &item.list;
  }
  return out;
}

// DM_GETDLGITEM: the item, then its text, then (from an 8-byte boundary)
// its list, the list's items and their texts. WriteItem lays it out so.
size_t Align8(size_t n) { return (n + 7) & ~(size_t)7; }

// Must follow the same steps as WriteItem, since DM_GETDLGITEM checks the caller's buffer against
// this number and WriteItem then writes without any check of its own. Each text counts its
// terminating null: "OK" takes 3 characters, 6 bytes.
size_t ItemSize(const HostDialogItem& item) {
  size_t size = sizeof(far3::FarDialogItem) + (item.Text.size() + 1) * sizeof(wchar_t);
  if (IsList(item.Type)) {
    size = Align8(size) + sizeof(far3::FarList);
    size = Align8(size) + item.ListTexts.size() * sizeof(far3::FarListItem);
    for (const std::wstring& t : item.ListTexts) size += (t.size() + 1) * sizeof(wchar_t);
  }
  return Align8(size);
}

void WriteItem(HostDialogItem& item, BYTE* out) {
  // Exported without the list, because the list is laid out in the caller's block below. History
  // and Mask keep pointing at the host's strings, as they have no place in the block.
  far3::FarDialogItem copy = Export(item, false);
  BYTE* p = out + sizeof(far3::FarDialogItem);
  wchar_t* text = reinterpret_cast<wchar_t*>(p);
  wmemcpy(text, item.Text.c_str(), item.Text.size() + 1);
  copy.Data = text;
  p += (item.Text.size() + 1) * sizeof(wchar_t);
  if (IsList(item.Type)) {
    // The padding is measured from the start of the block, so the list is truly aligned only if
    // the caller's block is.
    p = out + Align8((size_t)(p - out));
    far3::FarList* list = reinterpret_cast<far3::FarList*>(p);
    p = out + Align8((size_t)(p - out) + sizeof(far3::FarList));
    far3::FarListItem* items = reinterpret_cast<far3::FarListItem*>(p);
    // The texts begin straight after the whole array of entries, and p moves on past each text as
    // it is copied.
    p += item.ListTexts.size() * sizeof(far3::FarListItem);
    for (size_t i = 0; i < item.ListTexts.size(); ++i) {
      memset(&items[i], 0, sizeof(items[i]));
      items[i].Flags = item.ListFlags[i];
      wchar_t* t = reinterpret_cast<wchar_t*>(p);
      wmemcpy(t, item.ListTexts[i].c_str(), item.ListTexts[i].size() + 1);
      items[i].Text = t;
      p += (item.ListTexts[i].size() + 1) * sizeof(wchar_t);
    }
    list->StructSize = sizeof(far3::FarList);
    list->ItemsNumber = item.ListTexts.size();
    list->Items = item.ListTexts.empty() ? nullptr : items;
    copy.ListItems = list;
  }
  // Written last, when Data and ListItems already point into the block.
  memcpy(out, &copy, sizeof(copy));
}

std::wstring Label(const std::wstring& text) {
  std::wstring out;
  // A & survives only if another & follows it, so "&Yes" gives "Yes" and "R&&D" gives "R&D"; a &
  // at the very end is dropped.
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != L'&' || (i + 1 < text.size() && text[i + 1] == L'&')) out += text[i];
  return out;
}

}  // namespace

// Gives an empty string, not null, for a message without a name here, so the result can be printed
// as it is.
const wchar_t* DialogMessageName(intptr_t msg) {
  switch (msg) {
    case far3::DN_BTNCLICK: return L"DN_BTNCLICK";
    case far3::DN_CTLCOLORDIALOG: return L"DN_CTLCOLORDIALOG";
    case far3::DN_CTLCOLORDLGITEM: return L"DN_CTLCOLORDLGITEM";
    case far3::DN_CTLCOLORDLGLIST: return L"DN_CTLCOLORDLGLIST";
    case far3::DN_DRAWDIALOG: return L"DN_DRAWDIALOG";
    case far3::DN_DRAWDLGITEM: return L"DN_DRAWDLGITEM";
    case far3::DN_EDITCHANGE: return L"DN_EDITCHANGE";
    case far3::DN_GOTFOCUS: return L"DN_GOTFOCUS";
    case far3::DN_INITDIALOG: return L"DN_INITDIALOG";
    case far3::DN_KILLFOCUS: return L"DN_KILLFOCUS";
    case far3::DN_LISTCHANGE: return L"DN_LISTCHANGE";
    case far3::DN_DRAWDIALOGDONE: return L"DN_DRAWDIALOGDONE";
    case far3::DN_CONTROLINPUT: return L"DN_CONTROLINPUT";
    case far3::DN_CLOSE: return L"DN_CLOSE";
    default: return L"";
  }
}

// The factories fill only the fields their kind uses. A key carries no item, because Apply sends
// it to whichever item has the focus at that moment.
DialogInput DialogInput::Key(WORD vk, wchar_t ch, DWORD controlState) {
  DialogInput in;
  in.kind = KEY;
  in.vk = vk;
  in.ch = ch;
  in.controlState = controlState;
  return in;
}
DialogInput DialogInput::Click(intptr_t item) {
  DialogInput in;
  in.kind = CLICK;
  in.item = item;
  return in;
}
DialogInput DialogInput::Type(intptr_t item, const std::wstring& text) {
  DialogInput in;
  in.kind = TYPE;
  in.item = item;
  in.text = text;
  return in;
}
DialogInput DialogInput::Pick(intptr_t item, intptr_t pos) {
  DialogInput in;
  in.kind = PICK;
  in.item = item;
  in.pos = pos;
  return in;
}
// The direction travels in pos: above zero is a turn up, anything else a turn down.
DialogInput DialogInput::Wheel(intptr_t item, intptr_t direction) {
  DialogInput in;
  in.kind = WHEEL;
  in.item = item;
  in.pos = direction;
  return in;
}

// A dialog waiting to be freed counts as gone, so messages sent to it after DialogFree get 0
// although the object still exists until its run ends.
HostDialog* DialogEngine::Find(HANDLE hDlg) {
  auto it = m_Dialogs.find(hDlg);
  return it == m_Dialogs.end() || it->second->freePending ? nullptr : it->second.get();
}

HANDLE DialogEngine::Init(const GUID* PluginId, const GUID* Id, intptr_t X1, intptr_t Y1,
                          intptr_t X2, intptr_t Y2, const wchar_t* HelpTopic,
                          const far3::FarDialogItem* Item, size_t ItemsNumber,
                          far3::FARDIALOGFLAGS Flags, far3::FARWINDOWPROC DlgProc, void* Param) {
  // Refusing an empty dialog matters later: Focus is used as an index without a check, so at least
  // one item must exist.
  if (!Item || ItemsNumber == 0 || ItemsNumber > kMaxItems) return INVALID_HANDLE_VALUE;
  // Far 3 makes a dialog only for a plugin it has loaded: the owner is
  // looked up by the GUID its GetGlobalInfoW gave; any other GUID (or none)
  // gets no dialog.
  SimHost* host = SimHost::Current();
  if (!PluginId || !host || !host->KnowsPlugin(*PluginId)) return INVALID_HANDLE_VALUE;
  std::unique_ptr<HostDialog> d(new HostDialog);
  if (PluginId) d->PluginId = *PluginId;
  if (Id) d->Id = *Id;
  d->X1 = X1;
  d->Y1 = Y1;
  d->X2 = X2;
  d->Y2 = Y2;
  d->HelpTopic = Copy(HelpTopic);
  d->Flags = Flags;
  d->DlgProc = DlgProc;
  d->Param = Param;
  d->Items.resize(ItemsNumber);
  d->Focus = -1;
  for (size_t i = 0; i < ItemsNumber; ++i) {
    CopyItem(d->Items[i], Item[i], true);
    // The first item with DIF_FOCUS wins; further ones are ignored.
    if ((Item[i].Flags & far3::DIF_FOCUS) && d->Focus < 0) d->Focus = (intptr_t)i;
  }
  // A combo box without a text of its own shows its selected entry, which is the first one when
  // none is marked.
  for (HostDialogItem& item : d->Items)
    if (item.Type == far3::DI_COMBOBOX && item.Text.empty() && (size_t)item.ListPos < item.ListTexts.size())
      item.Text = item.ListTexts[(size_t)item.ListPos];
  // Buttons of one line with DIF_CENTERGROUP are placed side by side,
  // centred in the dialog, as Far lays them out.
  intptr_t width = X2 - X1 + 1;
  for (size_t i = 0; i < ItemsNumber;) {
    if (!(d->Items[i].Flags & kCenterGroup)) {
      ++i;
      continue;
    }
    size_t end = i;
    intptr_t total = 0;
    // A group is a run of neighbouring items with the flag and the same Y1. The item at i always
    // matches itself, so end moves past i and the outer loop advances.
    while (end < ItemsNumber && (d->Items[end].Flags & kCenterGroup) && d->Items[end].Y1 == d->Items[i].Y1) {
      const HostDialogItem& it = d->Items[end];
      std::wstring label;
      for (wchar_t c : it.Text)
        if (c != L'&') label += c;
      // The 4 covers a button's brackets and spaces, the same width Render draws. In a dialog 50
      // wide, OK takes 6 and Cancel 10, with one cell between them 17 in all; x starts at (50 -
      // 17) / 2 = 16, so OK covers 16 to 21 and Cancel 23 to 32.
      intptr_t w = (intptr_t)label.size() + (it.Type == far3::DI_BUTTON ? 4 : 0);
      total += w + (end > i ? 1 : 0);
      ++end;
    }
    intptr_t x = (width - total) / 2;
    for (size_t k = i; k < end; ++k) {
      HostDialogItem& it = d->Items[k];
      std::wstring label;
      for (wchar_t c : it.Text)
        if (c != L'&') label += c;
      intptr_t w = (intptr_t)label.size() + (it.Type == far3::DI_BUTTON ? 4 : 0);
      it.X1 = x;
      it.X2 = x + w - 1;
      x += w + 1;
    }
    i = end;
  }
  if (d->Focus < 0)
    for (size_t i = 0; i < ItemsNumber && d->Focus < 0; ++i)
      if (Focusable(d->Items[i])) d->Focus = (intptr_t)i;
  // With nothing focusable, item 0 is used, so Focus is a valid index from here on. MoveFocus and
  // DM_SETFOCUS check the range to keep it so.
  if (d->Focus < 0) d->Focus = 0;
  // The object lives on the heap behind a unique_ptr, so its address, and with it the handle,
  // stays the same when the map changes.
  HANDLE h = reinterpret_cast<HANDLE>(d.get());
  m_Dialogs[h] = std::move(d);
  m_Last = h;
  return h;
}

// Every notification goes through here, and so do the plugin's own messages from DM_USER up. The
// event is recorded before any handler runs, so events raised inside a handler follow it in the
// list.
intptr_t DialogEngine::Deliver(HostDialog& d, intptr_t Msg, intptr_t Param1, void* Param2) {
  HANDLE h = reinterpret_cast<HANDLE>(&d);
  DialogEvent e;
  e.Msg = Msg;
  e.Param1 = Param1;
  e.Param2 = (long long)(UINT_PTR)Param2;
  // The text is copied now, since the exported item behind Param2 is temporary and a later look at
  // the event would find a dead pointer.
  if (Msg == far3::DN_EDITCHANGE && Param2) e.text = Copy(static_cast<far3::FarDialogItem*>(Param2)->Data);
  // The index is kept, not a reference: a nested Deliver may append to Events and move its
  // storage.
  size_t index = d.Events.size();
  d.Events.push_back(e);
  // As Far 3 does, every started plugin that exports ProcessDialogEventW is
  // shown the event first (DE_DLGPROCINIT); one that answers non-zero
  // handles it, with its Result. All of them hear DE_DLGPROCEND after.
  std::vector<HostedPlugin*> watchers;
  // The watchers are collected before the first call, so the same plugins hear the end of the
  // event as were chosen at its start.
  if (SimHost* host = SimHost::Current())
    for (const std::unique_ptr<HostedPlugin>& p : host->Plugins())
      if (p->started && !p->exited && p->HasExport("ProcessDialogEventW")) watchers.push_back(p.get());
  far3::FarDialogEvent event = {sizeof(far3::FarDialogEvent), h, Msg, Param1, Param2, 0};
  far3::ProcessDialogEventInfo info = {sizeof(far3::ProcessDialogEventInfo), far3::DE_DLGPROCINIT, &event};
  bool handled = false;
  for (HostedPlugin* p : watchers)
    if (p->Call("ProcessDialogEventW", &info)) {
      handled = true;
      break;
    }
  // A watcher's answer replaces the dialog procedure's. Default steps in only for a dialog without
  // a procedure; a procedure that wants the default behaviour has to ask for it itself.
  intptr_t result = handled ? event.Result
                    : d.DlgProc ? d.DlgProc(h, Msg, Param1, Param2)
                                : Default(h, Msg, Param1, Param2);
  // Stored before the closing round, so the watchers see the final result in the event.
  event.Result = result;
  info.Event = far3::DE_DLGPROCEND;
  for (HostedPlugin* p : watchers) p->Call("ProcessDialogEventW", &info);
  // A dialog freed meanwhile waits for its run to end, so `d` still lives.
  d.Events[index].Result = result;
  return result;
}

// Sends the drawing notifications in a fixed order: the dialog, its colour, then colours and
// drawing for each visible item, and the end. The answers are not used; what a handler writes into
// the colour arrays is.
void DialogEngine::Draw(HostDialog& d) {
  Deliver(d, far3::DN_DRAWDIALOG, 0, nullptr);
  far3::FarColor frame = ConsoleColor(0, 3);
  Deliver(d, far3::DN_CTLCOLORDIALOG, 0, &frame);
  for (size_t i = 0; i < d.Items.size(); ++i) {
    HostDialogItem& item = d.Items[i];
    if (item.Flags & kHidden) continue;
    far3::FarColor colors[4] = {ConsoleColor(0, 3), ConsoleColor(15, 3), ConsoleColor(14, 3),
                                ConsoleColor(0, 2)};
    bool textLike = item.Type == far3::DI_TEXT || item.Type == far3::DI_VTEXT ||
                    item.Type == far3::DI_SINGLEBOX || item.Type == far3::DI_DOUBLEBOX;
    // Texts and boxes offer two colours and other items four; the handler may overwrite them in
    // place.
    far3::FarDialogItemColors ic = {sizeof(far3::FarDialogItemColors), 0, textLike ? 2u : 4u, colors};
    Deliver(d, far3::DN_CTLCOLORDLGITEM, (intptr_t)i, &ic);
    // Read after the handler returned, so this is the first colour as the plugin left it.
    item.LastColor = colors[0];
    item.colored = true;
    if (IsList(item.Type)) {
      far3::FarColor listColors[10];
      for (far3::FarColor& c : listColors) c = ConsoleColor(15, 3);
      far3::FarDialogItemColors lc = {sizeof(far3::FarDialogItemColors), 0, 10, listColors};
      Deliver(d, far3::DN_CTLCOLORDLGLIST, (intptr_t)i, &lc);
    }
    far3::FarDialogItem drawn = Export(item, true);
    Deliver(d, far3::DN_DRAWDLGITEM, (intptr_t)i, &drawn);
  }
  Deliver(d, far3::DN_DRAWDIALOGDONE, 0, nullptr);
}

// The old item still has the focus while DN_KILLFOCUS is delivered, and the new one already has it
// at DN_GOTFOCUS. Moving to the same item or out of range sends nothing.
void DialogEngine::MoveFocus(HostDialog& d, intptr_t item) {
  if (item == d.Focus || item < 0 || (size_t)item >= d.Items.size()) return;
  Deliver(d, far3::DN_KILLFOCUS, d.Focus, nullptr);
  d.Focus = item;
  Deliver(d, far3::DN_GOTFOCUS, item, nullptr);
}

// The dialog closes only if DN_CLOSE is answered with non-zero; a zero answer keeps it open and
// ExitCode unchanged. An already closed dialog gives true without a second DN_CLOSE.
bool DialogEngine::TryClose(HostDialog& d, intptr_t id) {
  if (!d.running) return true;
  if (Deliver(d, far3::DN_CLOSE, id, nullptr)) {
    d.running = false;
    d.ExitCode = id;
    return true;
  }
  return false;
}

// What Space, Enter or a click does to an item. The index must be valid, as it is not checked
// here. Item types without a branch below do nothing.
void DialogEngine::Activate(HostDialog& d, intptr_t index) {
  HostDialogItem& item = d.Items[index];
  if (item.Flags & (kDisable | kHidden)) return;
  if (item.Type == far3::DI_CHECKBOX) {
    bool three = (item.Flags & far3::DIF_3STATE) != 0;
    // Three states go round 0, 1, 2, 0; a plain check box flips between 0 and 1. The new state is
    // stored before DN_BTNCLICK, so a handler that asks for it gets the new value.
    item.Selected = three ? (item.Selected + 1) % 3 : !item.Selected;
    Deliver(d, far3::DN_BTNCLICK, index, reinterpret_cast<void*>(item.Selected));
  } else if (item.Type == far3::DI_RADIOBUTTON) {
    // The group runs from the item with DIF_GROUP to the next radio button
    // that starts a group or the next item that is not a radio button.
    size_t first = (size_t)index;
    // With radio buttons at 2, 3 and 4 and DIF_GROUP on 2, a click on 4 walks back 4, 3, 2 and
    // stops there; the loop below then clears 2 and 3 and sets 4.
    while (first > 0 && !(d.Items[first].Flags & kGroup) && d.Items[first - 1].Type == far3::DI_RADIOBUTTON)
      --first;
    for (size_t i = first; i < d.Items.size() && d.Items[i].Type == far3::DI_RADIOBUTTON; ++i) {
      // The first button may carry the flag itself, so only a later one with it ends the group.
      if (i > first && (d.Items[i].Flags & kGroup)) break;
      d.Items[i].Selected = i == (size_t)index;
    }
    Deliver(d, far3::DN_BTNCLICK, index, reinterpret_cast<void*>(1));
  } else if (item.Type == far3::DI_BUTTON) {
    intptr_t handled = Deliver(d, far3::DN_BTNCLICK, index, nullptr);
    // A non-zero answer to DN_BTNCLICK means the plugin dealt with the button, and the dialog
    // stays open. DIF_BTNNOCLOSE has the same effect whatever the answer.
    if (!handled && !(item.Flags & kBtnNoClose)) TryClose(d, index);
  }
}

// Plays one input. Keys and clicks are offered to the plugin first as DN_CONTROLINPUT, and a
// non-zero answer swallows them; TYPE and PICK change the item directly, without an input record.
void DialogEngine::Apply(HostDialog& d, const DialogInput& in) {
  bool itemInput = in.kind != DialogInput::KEY;
  // An input aimed at an item that does not exist is dropped without any event.
  if (itemInput && (in.item < 0 || (size_t)in.item >= d.Items.size())) return;
  INPUT_RECORD record;
  memset(&record, 0, sizeof(record));
  switch (in.kind) {
    case DialogInput::KEY: {
      record.EventType = KEY_EVENT;
      record.Event.KeyEvent.bKeyDown = TRUE;
      record.Event.KeyEvent.wRepeatCount = 1;
      record.Event.KeyEvent.wVirtualKeyCode = in.vk;
      record.Event.KeyEvent.uChar.UnicodeChar = in.ch;
      record.Event.KeyEvent.dwControlKeyState = in.controlState;
      if (Deliver(d, far3::DN_CONTROLINPUT, d.Focus, &record)) return;
      // Looked up only after the handler ran, because it may have moved the focus.
      HostDialogItem& focused = d.Items[d.Focus];
      if (in.vk == VK_ESCAPE) {
        TryClose(d, -1);
      } else if (in.vk == VK_RETURN) {
        if (focused.Type == far3::DI_BUTTON) {
          Activate(d, d.Focus);
        } else {
          intptr_t id = d.Focus;
          // Enter outside a button closes with the index of the default button; the last item with
          // the flag wins, and without one the focused item's index is used.
          for (size_t i = 0; i < d.Items.size(); ++i)
            if (d.Items[i].Flags & far3::DIF_DEFAULTBUTTON) id = (intptr_t)i;
          TryClose(d, id);
        }
      } else if (in.vk == VK_TAB) {
        // Tries each other item once, wrapping round: from item 3 of 5 the order is 4, 0, 1, 2,
        // then 3 itself, where MoveFocus does nothing.
        for (size_t step = 1; step <= d.Items.size(); ++step) {
          size_t next = ((size_t)d.Focus + step) % d.Items.size();
          if (Focusable(d.Items[next])) {
            MoveFocus(d, (intptr_t)next);
            break;
          }
        }
      } else if (in.vk == VK_SPACE && IsCheck(focused.Type)) {
        Activate(d, d.Focus);
      } else if (in.ch >= 32 && IsEdit(focused.Type)) {
        focused.Text += in.ch;
        far3::FarDialogItem changed = Export(focused, true);
        Deliver(d, far3::DN_EDITCHANGE, d.Focus, &changed);
      }
      break;
    }
    case DialogInput::CLICK: {
      HostDialogItem& item = d.Items[in.item];
      record.EventType = MOUSE_EVENT;
      // Item positions are relative to the dialog, so its corner is added to get screen
      // coordinates.
      record.Event.MouseEvent.dwMousePosition.X = (SHORT)(d.X1 + item.X1);
      record.Event.MouseEvent.dwMousePosition.Y = (SHORT)(d.Y1 + item.Y1);
      record.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
      if (Deliver(d, far3::DN_CONTROLINPUT, in.item, &record)) return;
      // Checked after the handler, which may just have disabled or hidden the item.
      if (item.Flags & (kDisable | kHidden)) return;
      MoveFocus(d, in.item);
      Activate(d, in.item);
      break;
    }
    case DialogInput::WHEEL: {
      record.EventType = MOUSE_EVENT;
      record.Event.MouseEvent.dwEventFlags = MOUSE_WHEELED;
      // The wheel's delta (+120 or -120) is the high word of the button state.
      record.Event.MouseEvent.dwButtonState = in.pos > 0 ? 0x00780000u : 0xFF880000u;
      // The wheel has no default action here, so the answer is not needed.
      Deliver(d, far3::DN_CONTROLINPUT, in.item, &record);
      break;
    }
    case DialogInput::TYPE: {
      HostDialogItem& item = d.Items[in.item];
      if (!IsEdit(item.Type) || (item.Flags & (kDisable | kHidden))) return;
      MoveFocus(d, in.item);
      // Replaces the whole text in one step and sends a single DN_EDITCHANGE, unlike keys, which
      // send one for each character.
      item.Text = in.text;
      far3::FarDialogItem changed = Export(item, true);
      Deliver(d, far3::DN_EDITCHANGE, in.item, &changed);
      break;
    }
    case DialogInput::PICK: {
      HostDialogItem& item = d.Items[in.item];
      if (!IsList(item.Type) || in.pos < 0 || (size_t)in.pos >= item.ListTexts.size()) return;
      MoveFocus(d, in.item);
      item.ListPos = in.pos;
      // A combo box shows the picked entry as its text; a list box only moves its position. Both
      // are set before DN_LISTCHANGE goes out.
      if (item.Type == far3::DI_COMBOBOX) item.Text = item.ListTexts[in.pos];
      Deliver(d, far3::DN_LISTCHANGE, in.item, reinterpret_cast<void*>(in.pos));
      break;
    }
  }
}

intptr_t DialogEngine::Run(HANDLE hDlg) {
  HostDialog* found = Find(hDlg);
  // Checked before a script is taken, so a refused run leaves the queue as it was. The running
  // test stops a handler from running its own dialog again.
  if (!found || found->running) return -1;
  HostDialog& d = *found;
  std::vector<DialogInput> script;
  // The script is taken before any notification, so a dialog run from inside a handler gets the
  // next one in the queue. Without a script the dialog is shown and then closed as cancelled.
  if (!m_Scripts.empty()) {
    script = m_Scripts.front();
    m_Scripts.pop_front();
  }
  d.running = true;
  d.closeRequested = false;
  d.ExitCode = -1;
  ++d.Runs;
  Deliver(d, far3::DN_INITDIALOG, 0, d.Param);
  Draw(d);
  if (m_Echo) wprintf(L"%ls", Render(hDlg).c_str());
  Deliver(d, far3::DN_GOTFOCUS, d.Focus, nullptr);
  // Stops as soon as the dialog closes or is freed; the remaining inputs are dropped.
  for (size_t i = 0; i < script.size() && d.running && !d.freePending; ++i) {
    Apply(d, script[i]);
    // DM_CLOSE only leaves a request, which is honoured here once the input that caused it is
    // fully handled. The request is cleared first, so a refused close is not repeated.
    if (d.closeRequested && d.running) {
      d.closeRequested = false;
      TryClose(d, d.closeWith);
    }
  }
  // A dialog still open after its script is ended like Esc, with DN_CLOSE and -1. A refusal cannot
  // hold it open, so Run returns even then.
  if (d.running && !d.freePending && !TryClose(d, -1)) d.ExitCode = -1;
  d.running = false;
  if (m_Echo) wprintf(L"%ls", Render(hDlg).c_str());
  // Copied before Destroy, which deletes the dialog that d refers to.
  intptr_t result = d.ExitCode;
  if (d.freePending) Destroy(hDlg);
  return result;
}

void DialogEngine::Destroy(HANDLE hDlg) {
  m_Dialogs.erase(hDlg);
  // Keeps m_Last from naming a deleted dialog.
  if (m_Last == hDlg) m_Last = nullptr;
}

void DialogEngine::Free(HANDLE hDlg) {
  auto it = m_Dialogs.find(hDlg);
  if (it == m_Dialogs.end()) return;
  // Run and the handlers above this call still use the object, so a running dialog is only marked;
  // Run destroys it at its end.
  if (it->second->running) {
    it->second->freePending = true;
    return;
  }
  Destroy(hDlg);
}

// The answers a dialog gets when its procedure has none. DN_CLOSE gives TRUE so that a dialog
// without a procedure can close; most other notifications give FALSE, which leaves the host to
// act.
intptr_t DialogEngine::Default(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2) {
  if (!Find(hDlg)) return 0;
  switch (Msg) {
    case far3::DN_CLOSE:
      return TRUE;
    case far3::DN_DRAWDLGITEM:
      return TRUE;
    case far3::DN_KILLFOCUS:
      return -1;
    case far3::DN_HELP:
      return reinterpret_cast<intptr_t>(Param2);
    case far3::DN_INITDIALOG:
    case far3::DN_BTNCLICK:
    case far3::DN_CTLCOLORDIALOG:
    case far3::DN_CTLCOLORDLGITEM:
    case far3::DN_CTLCOLORDLGLIST:
    case far3::DN_CONTROLINPUT:
    case far3::DN_INPUT:
    case far3::DN_EDITCHANGE:
    case far3::DN_LISTCHANGE:
    case far3::DN_GOTFOCUS:
    case far3::DN_DRAWDIALOG:
    case far3::DN_DRAWDIALOGDONE:
      return FALSE;
    default:
      // Notifications and the user's own messages have no default.
      if (Msg >= far3::DN_FIRST || Msg < 0) return 0;
      return Send(hDlg, Msg, Param1, Param2);
  }
}

namespace {

// For structures whose first member is their size as a size_t. A null pointer or a smaller size
// fails; a larger one passes, so callers built with a longer structure still work.
template <typename T>
bool Sized(void* p) {
  return p && *static_cast<size_t*>(p) >= sizeof(T);
}

}  // namespace

// For most messages Param1 is an item index, and item is null when it is out of range, which each
// case tests before use. Others give it another meaning: an exit code for DM_CLOSE, a record count
// for DM_KEY.
intptr_t DialogEngine::Send(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2) {
  HostDialog* found = Find(hDlg);
  if (!found) return 0;
  HostDialog& d = *found;
  const bool hasItem = Param1 >= 0 && (size_t)Param1 < d.Items.size();
  HostDialogItem* item = hasItem ? &d.Items[Param1] : nullptr;
  const intptr_t value = reinterpret_cast<intptr_t>(Param2);
  if (Msg >= far3::DM_USER) return Deliver(d, Msg, Param1, Param2);
  switch (Msg) {
    case far3::DM_CLOSE:
      if (!d.running) return FALSE;
      d.closeRequested = true;
      d.closeWith = Param1;
      return TRUE;
    case far3::DM_ENABLE: {
      if (!item) return 0;
      intptr_t was = (item->Flags & kDisable) ? 0 : 1;
      // 0 disables and 1 enables; any other value changes nothing, so it can be used just to ask
      // for the state. DM_SHOWITEM works the same way.
      if (value == 0) item->Flags |= kDisable;
      else if (value == 1) item->Flags &= ~kDisable;
      return was;
    }
    case far3::DM_ENABLEREDRAW:
      return 0;
    case far3::DM_GETDLGDATA:
      return reinterpret_cast<intptr_t>(d.Param);
    case far3::DM_SETDLGDATA: {
      void* old = d.Param;
      d.Param = Param2;
      return reinterpret_cast<intptr_t>(old);
    }
    case far3::DM_GETDLGITEM: {
      if (!item) return 0;
      size_t size = ItemSize(*item);
      if (!Param2) return (intptr_t)size;
      far3::FarGetDialogItem* g = static_cast<far3::FarGetDialogItem*>(Param2);
      if (!Sized<far3::FarGetDialogItem>(g)) return 0;
      // Callers ask twice: first without a buffer to learn the size, then with one. A buffer that
      // is too small gets nothing written, only the needed size, so the caller must compare before
      // using it.
      if (!g->Item || g->Size < size) return (intptr_t)size;
      WriteItem(*item, reinterpret_cast<BYTE*>(g->Item));
      return (intptr_t)size;
    }
    case far3::DM_GETDLGITEMSHORT:
      if (!item || !Param2) return FALSE;
      *static_cast<far3::FarDialogItem*>(Param2) = Export(*item, false);
      return TRUE;
    case far3::DM_SETDLGITEM:
    case far3::DM_SETDLGITEMSHORT:
      if (!item || !Param2) return FALSE;
      // The short form leaves the item's list alone.
      CopyItem(*item, *static_cast<far3::FarDialogItem*>(Param2), Msg == far3::DM_SETDLGITEM);
      return TRUE;
    case far3::DM_GETDLGRECT: {
      if (!Param2) return FALSE;
      SMALL_RECT* r = static_cast<SMALL_RECT*>(Param2);
      r->Left = (SHORT)d.X1;
      r->Top = (SHORT)d.Y1;
      r->Right = (SHORT)d.X2;
      r->Bottom = (SHORT)d.Y2;
      return TRUE;
    }
    case far3::DM_GETTEXT: {
      if (!item) return 0;
      if (!Param2) return (intptr_t)item->Text.size();
      far3::FarDialogItemData* data = static_cast<far3::FarDialogItemData*>(Param2);
      if (!Sized<far3::FarDialogItemData>(data)) return 0;
      if (!data->PtrData) return (intptr_t)item->Text.size();
      // PtrLength does not count the terminating null, so the buffer must hold one character more:
      // with "abcdef" and PtrLength 4 the caller gets "abcd" and a null, five characters in all.
      size_t n = data->PtrLength < item->Text.size() ? data->PtrLength : item->Text.size();
      wmemcpy(data->PtrData, item->Text.c_str(), n);
      data->PtrData[n] = 0;
      return (intptr_t)n;
    }
    case far3::DM_SETTEXT: {
      if (!item || !Param2) return 0;
      far3::FarDialogItemData* data = static_cast<far3::FarDialogItemData*>(Param2);
      if (!Sized<far3::FarDialogItemData>(data)) return 0;
      item->Text = Copy(data->PtrData);
      // A length of 0 means the whole string; a shorter one cuts it, so "abcdef" with 4 keeps
      // "abcd".
      if (data->PtrLength && data->PtrLength < item->Text.size()) item->Text.resize(data->PtrLength);
      return (intptr_t)item->Text.size();
    }
    case far3::DM_SETTEXTPTR:
      if (!item) return FALSE;
      item->Text = Copy(static_cast<const wchar_t*>(Param2));
      return TRUE;
    case far3::DM_GETCONSTTEXTPTR:
      // Hands out the host's own string, valid only until the item's text is next changed.
      return item ? reinterpret_cast<intptr_t>(item->Text.c_str()) : 0;
    case far3::DM_SETMAXTEXTLENGTH: {
      if (!item) return 0;
      size_t old = item->MaxLength;
      item->MaxLength = (size_t)value;
      return (intptr_t)old;
    }
    case far3::DM_GETFOCUS:
      return d.Focus;
    case far3::DM_SETFOCUS:
      if (!item || !Focusable(*item)) return FALSE;
      // A running dialog gets the two focus notifications; before a run only the starting item
      // changes.
      if (d.running) MoveFocus(d, Param1);
      else d.Focus = Param1;
      return TRUE;
    case far3::DM_REDRAW:
      if (d.running) Draw(d);
      return 0;
    case far3::DM_SHOWITEM: {
      if (!item) return 0;
      intptr_t was = (item->Flags & kHidden) ? 0 : 1;
      if (value == 0) item->Flags |= kHidden;
      else if (value == 1) item->Flags &= ~kHidden;
      return was;
    }
    case far3::DM_ADDHISTORY:
      return item && Param2 ? TRUE : FALSE;
    case far3::DM_GETCHECK:
      return item && IsCheck(item->Type) ? item->Selected : 0;
    case far3::DM_SETCHECK: {
      if (!item || !IsCheck(item->Type)) return 0;
      intptr_t old = item->Selected;
      // A toggle turns any set state off, so the undefined state 2 also becomes 0.
      if (value == 3 /*BSTATE_TOGGLE*/) item->Selected = old ? 0 : 1;
      else item->Selected = value;
      return old;
    }
    case far3::DM_SET3STATE:
      if (!item) return FALSE;
      if (value) item->Flags |= far3::DIF_3STATE;
      else item->Flags &= ~far3::DIF_3STATE;
      return TRUE;
    case far3::DM_LISTGETITEM: {
      far3::FarListGetItem* g = static_cast<far3::FarListGetItem*>(Param2);
      if (!item || !IsList(item->Type) || !Sized<far3::FarListGetItem>(g)) return FALSE;
      if (g->ItemIndex < 0 || (size_t)g->ItemIndex >= item->ListTexts.size()) return FALSE;
      g->Item.Flags = item->ListFlags[g->ItemIndex];
      // Points into the host's list; a later change to the list can make it invalid.
      g->Item.Text = item->ListTexts[g->ItemIndex].c_str();
      return TRUE;
    }
    case far3::DM_LISTGETCURPOS: {
      if (!item || !IsList(item->Type)) return 0;
      if (Param2) {
        far3::FarListPos* p = static_cast<far3::FarListPos*>(Param2);
        if (!Sized<far3::FarListPos>(p)) return 0;
        p->SelectPos = item->ListPos;
        p->TopPos = item->ListTop;
      }
      return item->ListPos;
    }
    case far3::DM_LISTSETCURPOS: {
      far3::FarListPos* p = static_cast<far3::FarListPos*>(Param2);
      if (!item || !IsList(item->Type) || !Sized<far3::FarListPos>(p)) return 0;
      // An index outside the list, such as -1, leaves the selection alone, so a caller can set
      // just the top position; a negative TopPos is skipped in the same way.
      if (p->SelectPos >= 0 && (size_t)p->SelectPos < item->ListTexts.size()) {
        item->ListPos = p->SelectPos;
        if (item->Type == far3::DI_COMBOBOX) item->Text = item->ListTexts[p->SelectPos];
      }
      if (p->TopPos >= 0) item->ListTop = p->TopPos;
      return item->ListPos;
    }
    case far3::DM_LISTDELETE: {
      if (!item || !IsList(item->Type)) return 0;
      far3::FarListDelete* del = static_cast<far3::FarListDelete*>(Param2);
      // No structure at all means that every entry goes.
      if (!del) {
        CopyList(*item, nullptr);
      } else {
        if (!Sized<far3::FarListDelete>(del)) return 0;
        size_t n = item->ListTexts.size();
        // A negative start counts as 0, and a count of 0 or less as 1.
        size_t from = del->StartIndex < 0 ? 0 : (size_t)del->StartIndex;
        size_t count = del->Count <= 0 ? 1 : (size_t)del->Count;
        if (from >= n) return (intptr_t)n;
        // Compared with the entries left, so from + count cannot overflow. With 5 entries, start 3
        // and count 10, two are removed and three remain.
        if (count > n - from) count = n - from;
        item->ListTexts.erase(item->ListTexts.begin() + from, item->ListTexts.begin() + from + count);
        item->ListFlags.erase(item->ListFlags.begin() + from, item->ListFlags.begin() + from + count);
        item->ListData.erase(item->ListData.begin() + from, item->ListData.begin() + from + count);
      }
      if ((size_t)item->ListPos >= item->ListTexts.size()) item->ListPos = 0;
      return (intptr_t)item->ListTexts.size();
    }
    case far3::DM_LISTADD:
    case far3::DM_LISTSET: {
      if (!item || !IsList(item->Type) || !Param2) return 0;
      const far3::FarList* list = static_cast<const far3::FarList*>(Param2);
      if (list->ItemsNumber && !list->Items) return 0;
      if (Msg == far3::DM_LISTSET) CopyList(*item, nullptr);
      // The limit applies to one call, not to the list, which can grow further with each call.
      size_t n = list->ItemsNumber < kMaxItems ? list->ItemsNumber : kMaxItems;
      for (size_t i = 0; i < n; ++i) {
        item->ListTexts.push_back(Copy(list->Items[i].Text));
        item->ListFlags.push_back(list->Items[i].Flags);
        item->ListData.emplace_back();
      }
      return (intptr_t)item->ListTexts.size();
    }
    case far3::DM_LISTADDSTR:
      if (!item || !IsList(item->Type) || !Param2) return 0;
      item->ListTexts.push_back(Copy(static_cast<const wchar_t*>(Param2)));
      item->ListFlags.push_back(0);
      item->ListData.emplace_back();
      return (intptr_t)item->ListTexts.size();
    case far3::DM_LISTUPDATE:
    case far3::DM_LISTINSERT: {
      far3::FarListUpdate* u = static_cast<far3::FarListUpdate*>(Param2);
      if (!item || !IsList(item->Type) || !Sized<far3::FarListUpdate>(u)) return 0;
      size_t n = item->ListTexts.size();
      if (Msg == far3::DM_LISTUPDATE) {
        if (u->Index < 0 || (size_t)u->Index >= n) return FALSE;
        // Text and flags are replaced, but the data attached to the entry stays.
        item->ListTexts[u->Index] = Copy(u->Item.Text);
        item->ListFlags[u->Index] = u->Item.Flags;
        return TRUE;
      }
      // An index outside the list appends. The result is the place where the entry went, not the
      // new count as for DM_LISTADD.
      size_t at = u->Index < 0 || (size_t)u->Index > n ? n : (size_t)u->Index;
      item->ListTexts.insert(item->ListTexts.begin() + at, Copy(u->Item.Text));
      item->ListFlags.insert(item->ListFlags.begin() + at, u->Item.Flags);
      item->ListData.insert(item->ListData.begin() + at, std::vector<BYTE>());
      return (intptr_t)at;
    }
    case far3::DM_LISTFINDSTRING: {
      far3::FarListFind* f = static_cast<far3::FarListFind*>(Param2);
      if (!item || !IsList(item->Type) || !Sized<far3::FarListFind>(f) || !f->Pattern) return -1;
      // A negative start searches from the first entry. The whole entry is compared without regard
      // to case, and -1 stands for no match as well as for a bad request.
      for (size_t i = f->StartIndex < 0 ? 0 : (size_t)f->StartIndex; i < item->ListTexts.size(); ++i)
        if (_wcsicmp(item->ListTexts[i].c_str(), f->Pattern) == 0) return (intptr_t)i;
      return -1;
    }
    case far3::DM_LISTINFO: {
      far3::FarListInfo* info = static_cast<far3::FarListInfo*>(Param2);
      if (!item || !IsList(item->Type) || !Sized<far3::FarListInfo>(info)) return FALSE;
      info->Flags = 0;
      info->ItemsNumber = item->ListTexts.size();
      info->SelectPos = item->ListPos;
      info->TopPos = item->ListTop;
      // Both edge rows count: Y1 2 and Y2 6 give 5 rows.
      info->MaxHeight = item->Y2 - item->Y1 + 1;
      size_t longest = 0;
      for (const std::wstring& t : item->ListTexts) longest = t.size() > longest ? t.size() : longest;
      info->MaxLength = (intptr_t)longest;
      return TRUE;
    }
    case far3::DM_LISTGETDATA: {
      if (!item || !IsList(item->Type) || value < 0 || (size_t)value >= item->ListData.size()) return 0;
      std::vector<BYTE>& data = item->ListData[value];
      // The address is the host's copy, usable until the entry's data is set again or the entry is
      // removed. An entry without data gives 0.
      return data.empty() ? 0 : reinterpret_cast<intptr_t>(data.data());
    }
    case far3::DM_LISTGETDATASIZE:
      if (!item || !IsList(item->Type) || value < 0 || (size_t)value >= item->ListData.size()) return 0;
      return (intptr_t)item->ListData[value].size();
    case far3::DM_LISTSETDATA: {
      far3::FarListItemData* data = static_cast<far3::FarListItemData*>(Param2);
      if (!item || !IsList(item->Type) || !Sized<far3::FarListItemData>(data)) return 0;
      if (data->Index < 0 || (size_t)data->Index >= item->ListData.size()) return 0;
      std::vector<BYTE>& kept = item->ListData[data->Index];
      // The host keeps its own copy of the bytes.
      if (data->Data && data->DataSize)
        kept.assign(static_cast<BYTE*>(data->Data), static_cast<BYTE*>(data->Data) + data->DataSize);
      else
        kept.clear();
      return (intptr_t)kept.size();
    }
    case far3::DM_LISTSETTITLES:
    case far3::DM_LISTGETTITLES: {
      far3::FarListTitles* t = static_cast<far3::FarListTitles*>(Param2);
      if (!item || !IsList(item->Type) || !Sized<far3::FarListTitles>(t)) return FALSE;
      if (Msg == far3::DM_LISTSETTITLES) {
        item->ListTitle = Copy(t->Title);
        item->ListBottom = Copy(t->Bottom);
      } else {
        t->Title = item->ListTitle.c_str();
        // The sizes handed out include the terminating null.
        t->TitleSize = item->ListTitle.size() + 1;
        t->Bottom = item->ListBottom.c_str();
        t->BottomSize = item->ListBottom.size() + 1;
      }
      return TRUE;
    }
    case far3::DM_GETDIALOGINFO: {
      far3::DialogInfo* info = static_cast<far3::DialogInfo*>(Param2);
      if (!Sized<far3::DialogInfo>(info)) return FALSE;
      info->Id = d.Id;
      info->Owner = d.PluginId;
      return TRUE;
    }
    case far3::DM_GETITEMDATA:
      return item ? item->UserData : 0;
    case far3::DM_SETITEMDATA: {
      if (!item) return 0;
      intptr_t old = item->UserData;
      item->UserData = value;
      return old;
    }
    case far3::DM_KEY: {
      // Param1 input records at Param2, as the user's.
      const INPUT_RECORD* records = static_cast<const INPUT_RECORD*>(Param2);
      if (!records || Param1 <= 0) return 0;
      // running is tested for each record, because a key such as Esc may close the dialog and the
      // rest must not reach it.
      for (intptr_t i = 0; i < Param1 && d.running; ++i)
        if (records[i].EventType == KEY_EVENT)
          Apply(d, DialogInput::Key(records[i].Event.KeyEvent.wVirtualKeyCode,
                                    records[i].Event.KeyEvent.uChar.UnicodeChar,
                                    records[i].Event.KeyEvent.dwControlKeyState));
      return TRUE;
    }
    default:
      return 0;
  }
}

// Draws the dialog into a grid of characters in item order, so later items cover earlier ones.
// Coordinates are relative to the dialog, and put clips whatever falls outside.
std::wstring DialogEngine::Render(HANDLE hDlg) {
  HostDialog* found = Find(hDlg);
  if (!found) return L"(no dialog)\n";
  HostDialog& d = *found;
  intptr_t w = d.X2 - d.X1 + 1, h = d.Y2 - d.Y1 + 1;
  // Bounds the grid before it is allocated, since the coordinates come straight from the plugin.
  if (w <= 0 || h <= 0 || w > 200 || h > 100) return L"(dialog of no size)\n";
  std::vector<std::wstring> grid((size_t)h, std::wstring((size_t)w, L' '));
  auto put = [&](intptr_t x, intptr_t y, const std::wstring& s) {
    if (y < 0 || y >= h) return;
    for (size_t i = 0; i < s.size(); ++i)
      if (x + (intptr_t)i >= 0 && x + (intptr_t)i < w) grid[(size_t)y][(size_t)(x + i)] = s[i];
  };
  for (size_t i = 0; i < d.Items.size(); ++i) {
    HostDialogItem& it = d.Items[i];
    if (it.Flags & kHidden) continue;
    std::wstring label = Label(it.Text);
    bool focused = (intptr_t)i == d.Focus;
    intptr_t x = it.X1;
    switch (it.Type) {
      case far3::DI_DOUBLEBOX:
      case far3::DI_SINGLEBOX: {
        wchar_t hz = it.Type == far3::DI_DOUBLEBOX ? L'=' : L'-';
        for (intptr_t y = it.Y1; y <= it.Y2; ++y) {
          std::wstring row((size_t)(it.X2 - it.X1 + 1), L' ');
          if (y == it.Y1 || y == it.Y2) row.assign(row.size(), hz);
          row[0] = row[row.size() - 1] = (y == it.Y1 || y == it.Y2) ? L'+' : L'|';
          put(it.X1, y, row);
        }
        // The title is centred on the top edge with a space on each side: in a box from 3 to 46,
        // 44 wide, "Find" takes 6 cells and starts at 3 + (44 - 6) / 2 = 22.
        if (!label.empty()) put(it.X1 + (it.X2 - it.X1 + 1 - (intptr_t)label.size() - 2) / 2, it.Y1, L" " + label + L" ");
        break;
      }
      case far3::DI_TEXT:
      case far3::DI_VTEXT:
        if (it.Flags & kSeparator) {
          intptr_t left = 0, right = w - 1;
          // A separator reaches from edge to edge of the first box in the dialog, or across the
          // whole width when there is none.
          for (const HostDialogItem& box : d.Items)
            if (box.Type == far3::DI_DOUBLEBOX || box.Type == far3::DI_SINGLEBOX) {
              left = box.X1;
              right = box.X2;
              break;
            }
          if (right > left) put(left, it.Y1, L"+" + std::wstring((size_t)(right - left - 1), L'-') + L"+");
          if (!label.empty()) put((w - (intptr_t)label.size()) / 2, it.Y1, label);
        } else {
          // A negative X1 asks for the text to be centred in the dialog.
          put(x < 0 ? (w - (intptr_t)label.size()) / 2 : x, it.Y1, label);
        }
        break;
      case far3::DI_CHECKBOX:
        put(x, it.Y1, std::wstring(L"[") + (it.Selected == 2 ? L'?' : it.Selected ? L'x' : L' ') + L"] " + label);
        break;
      case far3::DI_RADIOBUTTON:
        put(x, it.Y1, std::wstring(L"(") + (it.Selected ? L'*' : L' ') + L") " + label);
        break;
      case far3::DI_EDIT:
      case far3::DI_PSWEDIT:
      case far3::DI_FIXEDIT:
      case far3::DI_COMBOBOX: {
        intptr_t width = it.X2 - it.X1 + 1;
        std::wstring shown = it.Type == far3::DI_PSWEDIT ? std::wstring(it.Text.size(), L'*') : it.Text;
        if (width > 0) {
          // Cuts a long text or fills a short one with underscores, so the field shows its width:
          // "abc" in 8 cells gives "abc_____". A combo box then gives its last cell to the v.
          shown.resize((size_t)width, L'_');
          if (it.Type == far3::DI_COMBOBOX) shown[(size_t)width - 1] = L'v';
          put(x, it.Y1, shown);
        }
        break;
      }
      case far3::DI_BUTTON: {
        bool def = (it.Flags & far3::DIF_DEFAULTBUTTON) != 0;
        std::wstring b = (def ? L"{ " : L"[ ") + label + (def ? L" }" : L" ]");
        put(x < 0 ? 0 : x, it.Y1, b);
        break;
      }
      case far3::DI_LISTBOX:
        // Rows start at the first entry and stop at the item's bottom edge; a star marks the
        // selected one.
        for (size_t r = 0; r < it.ListTexts.size() && it.Y1 + (intptr_t)r <= it.Y2; ++r)
          put(x, it.Y1 + (intptr_t)r, std::wstring((intptr_t)r == it.ListPos ? L"*" : L" ") + Label(it.ListTexts[r]));
        break;
      case far3::DI_USERCONTROL: {
        intptr_t cw = it.X2 - it.X1 + 1;
        if (!it.VBuf || cw <= 0) break;
        for (intptr_t y = 0; y <= it.Y2 - it.Y1; ++y)
          for (intptr_t cx = 0; cx < cw; ++cx) {
            // The buffer is read row by row, cw cells to a row, so it must cover the item's full
            // rectangle. A null character is drawn as a space to keep it out of the text.
            wchar_t c = it.VBuf[y * cw + cx].Char;
            put(x + cx, it.Y1 + y, std::wstring(1, c ? c : L' '));
          }
        break;
      }
      default:
        break;
    }
    // The marker goes one cell left of the item, or onto column 0 when there is no room, and is
    // drawn after the item so that it stays visible.
    if (focused) put(x > 0 ? x - 1 : 0, it.Y1, L">");
  }
  // Blank rows at the top and bottom and spaces at line ends are dropped; blank rows in between
  // stay, so the layout keeps its shape.
  size_t first = 0, last = grid.size();
  while (first < last && grid[first].find_first_not_of(L' ') == std::wstring::npos) ++first;
  while (last > first && grid[last - 1].find_first_not_of(L' ') == std::wstring::npos) --last;
  std::wstring out;
  for (size_t r = first; r < last; ++r) {
    size_t end = grid[r].find_last_not_of(L' ');
    out += L"    " + (end == std::wstring::npos ? std::wstring() : grid[r].substr(0, end + 1)) + L"\n";
  }
  return out;
}

DialogEngine& SimHost::Dialogs() {
  // The engine is made on first use and belongs to the host, so all callers share one set of
  // dialogs and scripts.
  if (!m_Dialogs) m_Dialogs.reset(new DialogEngine);
  return *m_Dialogs;
}

}  // namespace simhost
