/*
 * Plays the part of Far 3's panels for hosted plugins: it sends keys, clicks and file operations
 * to plugin exports, keeps copies of the answers and draws them as text. PanelSession holds a
 * stack of PluginPanel objects and works on the top one; Press turns a step such as "F5" or
 * "goto:name" into calls on it. Refresh copies the description and the items from the plugin, and
 * drawing, cursor and selection use those copies, so an operation that may change the plugin's
 * data is followed by a Refresh. Pointers into the item list do not survive that.
 */
#include "plugin_panel.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "key_names.h"

namespace simhost {

namespace {

// Copies stop here; a plugin's garbage count must not run the host away.
constexpr size_t kMaxCopied = 1000000;
// Limits info lines, description files, panel modes and key labels, whose counts come from the
// plugin.
constexpr size_t kMaxSmallArray = 256;
constexpr DWORD kAnalyseBytes = 8192;

// A null string becomes an empty one, so the copying code needs no tests of its own; afterwards
// the two cannot be told apart.
std::wstring Str(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(); }

std::wstring Hex(unsigned long long v) {
  // The longest result is "0x", 16 digits and the terminator, 19 characters in all.
  wchar_t b[32];
  swprintf(b, 32, L"0x%llX", v);
  return b;
}

std::wstring Num(long long v) { return std::to_wstring(v); }

std::wstring HandleText(HANDLE h) { return Hex(reinterpret_cast<UINT_PTR>(h)); }

// What an OpenW answered, as Far 3 takes it.
std::wstring OpenedText(HANDLE h) {
  if (!h) return L"nothing opened";
  if (h == INVALID_HANDLE_VALUE) return L"PANEL_STOP (the plugin dealt with it itself), nothing opened";
  return L"panel handle " + HandleText(h);
}

// OpenPanelInfo flags by name; bits without a name stay in hex.
std::wstring OpenPanelFlagsText(unsigned long long flags) {
  static const struct {
    unsigned long long bit;
    const wchar_t* name;
  } kNames[] = {{far3::OPIF_DISABLEFILTER, L"DISABLEFILTER"},
                {far3::OPIF_DISABLESORTGROUPS, L"DISABLESORTGROUPS"},
                {far3::OPIF_DISABLEHIGHLIGHTING, L"DISABLEHIGHLIGHTING"},
                {far3::OPIF_ADDDOTS, L"ADDDOTS"},
                {far3::OPIF_RAWSELECTION, L"RAWSELECTION"},
                {far3::OPIF_REALNAMES, L"REALNAMES"},
                {far3::OPIF_SHOWNAMESONLY, L"SHOWNAMESONLY"},
                {far3::OPIF_SHOWRIGHTALIGNNAMES, L"SHOWRIGHTALIGNNAMES"},
                {far3::OPIF_SHOWPRESERVECASE, L"SHOWPRESERVECASE"},
                {far3::OPIF_COMPAREFATTIME, L"COMPAREFATTIME"},
                {far3::OPIF_EXTERNALGET, L"EXTERNALGET"},
                {far3::OPIF_EXTERNALPUT, L"EXTERNALPUT"},
                {far3::OPIF_EXTERNALDELETE, L"EXTERNALDELETE"},
                {far3::OPIF_EXTERNALMKDIR, L"EXTERNALMKDIR"},
                {far3::OPIF_USEATTRHIGHLIGHTING, L"USEATTRHIGHLIGHTING"},
                {far3::OPIF_USECRC32, L"USECRC32"},
                {far3::OPIF_USEFREESIZE, L"USEFREESIZE"},
                {far3::OPIF_SHORTCUT, L"SHORTCUT"}};
  std::wstring text;
  for (const auto& entry : kNames)
    if (flags & entry.bit) {
      text += (text.empty() ? L"" : L"|") + std::wstring(entry.name);
      // Each named bit is cleared once written, so what is left at the end is exactly the bits
      // without a name.
      flags &= ~entry.bit;
    }
  if (flags) text += (text.empty() ? L"" : L"|") + Hex(flags);
  return text.empty() ? L"none" : text;
}

std::wstring PanelEventName(intptr_t event) {
  // Names are found by position, so the list has to stay in the order of the event numbers.
  static const wchar_t* const kNames[] = {L"FE_CHANGEVIEWMODE", L"FE_REDRAW",  L"FE_IDLE",
                                          L"FE_CLOSE",          L"FE_BREAK",   L"FE_COMMAND",
                                          L"FE_GOTFOCUS",       L"FE_KILLFOCUS"};
  if (event >= 0 && event < static_cast<intptr_t>(sizeof(kNames) / sizeof(kNames[0]))) return kNames[event];
  return L"event " + Num(event);
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t sep) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  // The test includes the end of the text, so there is always at least one part: empty text gives
  // one empty part, and "N,S," gives "N", "S" and an empty one.
  while (start <= text.size()) {
    size_t end = text.find(sep, start);
    if (end == std::wstring::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::wstring Fit(const std::wstring& text, size_t width, bool right = false) {
  // The result has exactly `width` characters. Long text loses its end even when aligned right:
  // "12345" in 3 is "123", and "7" aligned right in 3 is "7" after two spaces.
  if (text.size() >= width) return text.substr(0, width);
  std::wstring pad(width - text.size(), L' ');
  return right ? pad + text : text + pad;
}

std::wstring DefaultTitle(const std::wstring& type) {
  if (type == L"N") return L"Name";
  if (type == L"S") return L"Size";
  if (type == L"P") return L"Packed";
  if (type == L"O") return L"Owner";
  if (type == L"Z") return L"Description";
  if (type == L"D" || type == L"DM") return L"Date";
  if (type == L"T" || type == L"TM") return L"Time";
  if (type == L"LN") return L"Links";
  if (type == L"A") return L"Attr";
  // "C0" becomes "Column 0". A type not known here serves as its own title.
  if (type.size() == 2 && type[0] == L'C') return L"Column " + type.substr(1);
  return type;
}

std::wstring Cell(const PanelItemView& item, const std::wstring& type) {
  if (type == L"N") return item.name;
  if (type == L"S" || type == L"P") {
    // Comes before the folder test, because the ".." item carries the directory attribute too.
    if (item.dots) return L"<Up>";
    if (item.IsFolder()) return L"<Folder>";
    return Num((long long)(type == L"S" ? item.size : item.allocationSize));
  }
  if (type == L"O") return item.owner;
  if (type == L"Z") return item.description;
  if (type == L"LN") return item.dots ? L"" : Num((long long)item.links);
  if (type == L"A") return item.IsFolder() ? L"D" : L"";
  // The digit is the index, so "C3" reads columns[3]. An item with fewer columns shows an empty
  // cell.
  if (type.size() == 2 && type[0] == L'C' && iswdigit(type[1])) {
    size_t k = (size_t)(type[1] - L'0');
    return k < item.columns.size() ? item.columns[k] : L"";
  }
  return L"";
}

// Copies all strings and lists by value, so the description stays usable whatever the plugin does
// with its own memory later. Each list needs both a pointer and a count.
PanelDescription CopyDescription(const far3::OpenPanelInfo& info) {
  PanelDescription d;
  d.flags = info.Flags;
  d.hostFile = Str(info.HostFile);
  d.curDir = Str(info.CurDir);
  d.format = Str(info.Format);
  d.title = Str(info.PanelTitle);
  d.shortcutData = Str(info.ShortcutData);
  if (info.InfoLines)
    for (size_t i = 0; i < info.InfoLinesNumber && i < kMaxSmallArray; ++i)
      d.infoLines.push_back({Str(info.InfoLines[i].Text), Str(info.InfoLines[i].Data),
                             (info.InfoLines[i].Flags & far3::IPLFLAGS_SEPARATOR) != 0});
  if (info.DescrFiles)
    for (size_t i = 0; i < info.DescrFilesNumber && i < kMaxSmallArray; ++i)
      d.descrFiles.push_back(Str(info.DescrFiles[i]));
  if (info.PanelModesArray)
    for (size_t i = 0; i < info.PanelModesNumber && i < kMaxSmallArray; ++i) {
      const far3::PanelMode& m = info.PanelModesArray[i];
      PanelModeView v;
      v.columnTypes = Str(m.ColumnTypes);
      v.columnWidths = Str(m.ColumnWidths);
      v.statusColumnTypes = Str(m.StatusColumnTypes);
      v.statusColumnWidths = Str(m.StatusColumnWidths);
      v.flags = m.Flags;
      if (m.ColumnTitles) {
        // The title array carries no count of its own; it is read with one entry for each column
        // type, so "N,S,C0" reads three. Null entries become empty and Render puts the default
        // title there.
        size_t n = Split(v.columnTypes, L',').size();
        for (size_t k = 0; k < n; ++k) v.columnTitles.push_back(Str(m.ColumnTitles[k]));
      }
      d.modes.push_back(v);
    }
  d.startPanelMode = info.StartPanelMode;
  d.startSortMode = (int)info.StartSortMode;
  d.startSortOrder = info.StartSortOrder;
  // Tells a plugin without a key bar from one whose key bar has no labels.
  d.hasKeyBar = info.KeyBar != nullptr;
  if (info.KeyBar && info.KeyBar->Labels)
    for (size_t i = 0; i < info.KeyBar->CountLabels && i < kMaxSmallArray; ++i) {
      const far3::KeyBarLabel& l = info.KeyBar->Labels[i];
      d.keyBar.push_back({l.Key.VirtualKeyCode, l.Key.ControlKeyState, Str(l.Text)});
    }
  d.freeSize = info.FreeSize;
  return d;
}

PanelItemView CopyItem(const far3::PluginPanelItem& it) {
  PanelItemView v;
  v.name = Str(it.FileName);
  v.alternateName = Str(it.AlternateFileName);
  v.description = Str(it.Description);
  v.owner = Str(it.Owner);
  // Ten columns are as many as the types C0 to C9 can name.
  if (it.CustomColumnData)
    for (size_t k = 0; k < it.CustomColumnNumber && k < 10; ++k)
      v.columns.push_back(Str(it.CustomColumnData[k]));
  v.size = it.FileSize;
  v.allocationSize = it.AllocationSize;
  v.attributes = it.FileAttributes;
  v.links = it.NumberOfLinks;
  v.crc32 = it.CRC32;
  v.flags = it.Flags;
  v.lastWrite = it.LastWriteTime;
  v.change = it.ChangeTime;
  v.selected = (it.Flags & far3::PPIF_SELECTED) != 0;
  // The one part that is not a deep copy: it still refers to the plugin's data and its free
  // function, and ReleaseItems hands it back.
  v.userData = it.UserData;
  return v;
}

std::wstring LeafName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Left and right keys give the same text, and the order is fixed, so Render can use it to group
// key bar labels.
std::wstring ControlName(DWORD state) {
  std::wstring s;
  if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) s += L"Ctrl";
  if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) s += L"Alt";
  if (state & SHIFT_PRESSED) s += L"Shift";
  return s;
}

}  // namespace

bool PanelKeyRecord(const std::wstring& name, INPUT_RECORD* record) {
  // "Ctrl+F5" is looked up as "CtrlF5", so both spellings work.
  std::wstring joined;
  for (wchar_t c : name)
    if (c != L'+') joined += c;
  return KeyNameToRecord(joined, record);
}

// Tests the spelling of a step without a panel. For a verb the argument is not looked at. The
// verbs must match those Press handles.
bool IsPanelStep(const std::wstring& step) {
  size_t colon = step.find(L':');
  if (colon != std::wstring::npos) {
    std::wstring verb = step.substr(0, colon);
    for (const wchar_t* known : {L"goto", L"click", L"select", L"mkdir", L"put", L"cmd"})
      if (verb == known) return true;
    return false;
  }
  INPUT_RECORD record;
  return PanelKeyRecord(step, &record);
}

// ---------------------------------------------------------------------------
// PluginPanel

struct PluginPanel::HostItems {
  // The records point into `names`. That vector must not reallocate once pointers are taken, since
  // a short std::wstring keeps its characters inside itself and moving it would leave them
  // dangling.
  std::vector<far3::PluginPanelItem> items;
  std::vector<std::wstring> names;  // kept alive for the call

  // A zeroed record of an item-list export, with the panel and the items.
  template <typename Info>
  Info Record(HANDLE panel) {
    // Fits any structure with these four fields. It points at the items, so the list must be
    // complete before the call and outlive it.
    Info info;
    memset(&info, 0, sizeof(info));
    info.StructSize = sizeof(info);
    info.hPanel = panel;
    info.PanelItem = items.empty() ? nullptr : items.data();
    info.ItemsNumber = items.size();
    return info;
  }
  std::wstring FileNames() const {
    std::wstring out;
    for (const far3::PluginPanelItem& it : items) out += (out.empty() ? L"" : L",") + Str(it.FileName);
    return out;
  }
};

// Only stores the handle; description and items stay empty until the first Refresh. The session
// and the plugin must outlive the panel.
PluginPanel::PluginPanel(PanelSession* session, HostedPlugin* plugin, HANDLE handle)
    : m_Session(session), m_Plugin(plugin), m_Handle(handle) {}

PluginPanel::~PluginPanel() { ReleaseItems(); }

void PluginPanel::Log(const std::wstring& text) { m_Session->LogCall(text); }

// Gives each item's user data back through the function the plugin supplied with it, then drops
// the list. Refresh calls it before filling the list again, and the destructor calls it for the
// last one.
void PluginPanel::ReleaseItems() {
  for (PanelItemView& it : m_Items)
    if (it.userData.FreeData) {
      far3::FarPanelItemFreeInfo info = {sizeof(info), m_Handle};
      it.userData.FreeData(it.userData.Data, &info);
      // Cleared so that the same data cannot be freed twice.
      it.userData = far3::UserDataItem();
    }
  m_Items.clear();
}

bool PluginPanel::Refresh() {
  far3::OpenPanelInfo info;
  memset(&info, 0, sizeof(info));
  info.StructSize = sizeof(info);
  info.hPanel = m_Handle;
  m_Plugin->Call("GetOpenPanelInfoW", &info);
  m_Description = CopyDescription(info);
  Log(L"GetOpenPanelInfoW -> title \"" + m_Description.title + L"\", flags " +
      OpenPanelFlagsText(m_Description.flags));
  // Only the first Refresh takes the plugin's start mode; later ones keep the user's choice. The
  // value is a character: L'3' is 51, less 48 gives 3. Anything but a digit gives 0.
  if (m_ViewMode < 0) {
    intptr_t start = m_Description.startPanelMode;
    m_ViewMode = (start >= L'0' && start <= L'9') ? (int)(start - L'0') : 0;
  }

  // The cursor and the selection are saved as names here, because ReleaseItems below clears the
  // list that holds them.
  std::wstring current = Current() ? Current()->name : std::wstring();
  std::vector<std::wstring> selected;
  for (const PanelItemView& it : m_Items)
    if (it.selected) selected.push_back(it.name);

  far3::GetFindDataInfo get;
  memset(&get, 0, sizeof(get));
  get.StructSize = sizeof(get);
  get.hPanel = m_Handle;
  get.OpMode = 0;
  m_LastListResult = m_Plugin->Call("GetFindDataW", &get);
  // The old user data goes only after the plugin has answered the new request.
  ReleaseItems();
  if (m_Description.flags & far3::OPIF_ADDDOTS) {
    PanelItemView dots;
    dots.name = L"..";
    dots.dots = true;
    dots.attributes = FILE_ATTRIBUTE_DIRECTORY;
    m_Items.push_back(dots);
  }
  // A zero result means no list, so nothing is read from the record, and the panel shows at most
  // the ".." item.
  if (m_LastListResult && get.PanelItem)
    for (size_t i = 0; i < get.ItemsNumber && i < kMaxCopied; ++i)
      m_Items.push_back(CopyItem(get.PanelItem[i]));
  // This is the plugin's own count, without the added ".." item.
  Log(L"GetFindDataW -> " + Num(m_LastListResult) + L", " + Num((long long)get.ItemsNumber) +
      L" items");
  // The plugin gets back the pointer and the count it returned. This must follow the copying,
  // since the item strings may go away with the list.
  if (m_LastListResult) {
    far3::FreeFindDataInfo free = {sizeof(free), m_Handle, get.PanelItem, get.ItemsNumber};
    m_Plugin->Call("FreeFindDataW", &free);
    Log(L"FreeFindDataW");
  }
  // The host keeps its selection and cursor by name across a re-read.
  for (PanelItemView& it : m_Items)
    if (std::find(selected.begin(), selected.end(), it.name) != selected.end()) it.selected = true;
  // The cursor falls back to the first item when the old one is no longer listed, as after a
  // deletion.
  m_Cursor = 0;
  if (!current.empty()) MoveTo(current);
  return m_LastListResult != 0;
}

// Null when there are no items. The pointer is good only until the list is rebuilt.
const PanelItemView* PluginPanel::Current() const {
  return m_Cursor < m_Items.size() ? &m_Items[m_Cursor] : nullptr;
}

// Takes the first match without regard to case. When nothing matches, the cursor stays where it
// was.
bool PluginPanel::MoveTo(const std::wstring& name) {
  for (size_t i = 0; i < m_Items.size(); ++i)
    if (_wcsicmp(m_Items[i].name.c_str(), name.c_str()) == 0) {
      m_Cursor = i;
      return true;
    }
  return false;
}

void PluginPanel::MoveBy(int delta) {
  if (m_Items.empty()) return;
  // A signed wide type lets the position go below zero before it is clamped. With 5 items and the
  // cursor on 1, a delta of -5 gives -4 and then 0, and 5 gives 6 and then 4.
  long long pos = (long long)m_Cursor + delta;
  if (pos < 0) pos = 0;
  if (pos >= (long long)m_Items.size()) pos = (long long)m_Items.size() - 1;
  m_Cursor = (size_t)pos;
}

// The ".." item cannot be selected, so it never reaches a file operation that way.
bool PluginPanel::Select(const std::wstring& name, bool on) {
  for (PanelItemView& it : m_Items)
    if (!it.dots && _wcsicmp(it.name.c_str(), name.c_str()) == 0) {
      it.selected = on;
      return true;
    }
  return false;
}

void PluginPanel::BuildItems(HostItems* out, bool selectionOrCurrent) const {
  std::vector<const PanelItemView*> chosen;
  for (const PanelItemView& it : m_Items)
    if (it.selected && !it.dots) chosen.push_back(&it);
  // With nothing selected, the item under the cursor stands in if the caller allows it. On ".."
  // the list stays empty.
  if (chosen.empty() && selectionOrCurrent && Current() && !Current()->dots)
    chosen.push_back(Current());
  // Required, not a speed-up: the records keep pointers into these strings. Each item adds three
  // strings and four are reserved, so 10 items use 30 of 40 places and nothing moves.
  out->names.reserve(chosen.size() * 4);
  for (const PanelItemView* v : chosen) {
    far3::PluginPanelItem it;
    memset(&it, 0, sizeof(it));
    out->names.push_back(v->name);
    it.FileName = const_cast<wchar_t*>(out->names.back().c_str());
    out->names.push_back(v->description);
    // An empty text goes out as a null pointer, as do owners below.
    it.Description = v->description.empty() ? nullptr : out->names.back().c_str();
    out->names.push_back(v->owner);
    it.Owner = v->owner.empty() ? nullptr : out->names.back().c_str();
    it.FileSize = v->size;
    it.AllocationSize = v->allocationSize;
    it.FileAttributes = v->attributes;
    it.NumberOfLinks = v->links;
    it.CRC32 = v->crc32;
    it.LastWriteTime = v->lastWrite;
    it.ChangeTime = v->change;
    // An item sent only because the cursor is on it does not carry the selected flag.
    it.Flags = v->selected ? far3::PPIF_SELECTED : 0;
    // Lent to the plugin so that it can recognise its own item; the panel still releases it later.
    it.UserData = v->userData;
    out->items.push_back(it);
  }
}

intptr_t PluginPanel::Input(const INPUT_RECORD& record) {
  far3::ProcessPanelInputInfo in;
  memset(&in, 0, sizeof(in));
  in.StructSize = sizeof(in);
  in.hPanel = m_Handle;
  in.Rec = record;
  // A non-zero result means the plugin dealt with the input. Press then re-reads the panel and
  // skips its own handling of the key.
  intptr_t r = m_Plugin->Call("ProcessPanelInputW", &in);
  std::wstring key = record.EventType == KEY_EVENT ? KeyRecordToName(record) : L"mouse";
  Log(L"ProcessPanelInputW(" + key + L") -> " + Num(r));
  return r;
}

// What `param` points to depends on the event: column types for a view mode change, the command
// line for FE_COMMAND, and null for closing and redrawing.
intptr_t PluginPanel::Event(intptr_t event, void* param) {
  far3::ProcessPanelEventInfo ev = {sizeof(ev), event, param, m_Handle};
  intptr_t r = m_Plugin->Call("ProcessPanelEventW", &ev);
  Log(L"ProcessPanelEventW(" + PanelEventName(event) + L") -> " + Num(r));
  return r;
}

// Only asks the plugin to change; the stored description and items remain those of the old folder
// until the caller refreshes.
intptr_t PluginPanel::SetDirectory(const std::wstring& dir) {
  far3::SetDirectoryInfo sd;
  memset(&sd, 0, sizeof(sd));
  sd.StructSize = sizeof(sd);
  sd.hPanel = m_Handle;
  sd.Dir = dir.c_str();
  sd.OpMode = 0;
  intptr_t r = m_Plugin->Call("SetDirectoryW", &sd);
  Log(L"SetDirectoryW(" + dir + L") -> " + Num(r));
  return r;
}

intptr_t PluginPanel::GetFiles(bool move, const std::wstring& destination,
                               std::wstring* destinationAfter, unsigned long long opMode) {
  HostItems items;
  BuildItems(&items, true);
  far3::GetFilesInfo gf = items.Record<far3::GetFilesInfo>(m_Handle);
  gf.Move = move;
  gf.DestPath = destination.c_str();
  gf.OpMode = opMode;
  intptr_t r = m_Plugin->Call("GetFilesW", &gf);
  // The plugin may have put its own pointer into DestPath, so the folder is read back after the
  // call. Callers that need the files should use this one.
  if (destinationAfter) *destinationAfter = Str(gf.DestPath);
  Log(L"GetFilesW(" + items.FileNames() + L" -> " + destination + (move ? L", move" : L"") + L") -> " +
      Num(r));
  return r;
}

intptr_t PluginPanel::PutFiles(const std::vector<std::wstring>& paths, bool move) {
  HostItems items;
  // The plugin gets this folder once and only leaf names for the items, so the paths are expected
  // to lie directly in it.
  std::wstring source = m_Session->OtherFolder();
  // One string for each path, reserved ahead because the records point into them.
  items.names.reserve(paths.size());
  for (const std::wstring& path : paths) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(path.c_str(), &fd);
    far3::PluginPanelItem it;
    memset(&it, 0, sizeof(it));
    items.names.push_back(LeafName(path));
    it.FileName = const_cast<wchar_t*>(items.names.back().c_str());
    // A path that is not found is still sent, with zero size and attributes, so the answer is left
    // to the plugin.
    if (h != INVALID_HANDLE_VALUE) {
      it.FileAttributes = fd.dwFileAttributes;
      // The size comes in two halves: high 1 and low 5 make 4294967301. Without the cast the shift
      // would be done in 32 bits.
      it.FileSize = ((unsigned long long)fd.nFileSizeHigh << 32) | fd.nFileSizeLow;
      it.LastWriteTime = fd.ftLastWriteTime;
      it.CreationTime = fd.ftCreationTime;
      FindClose(h);
    }
    it.Flags = far3::PPIF_SELECTED;
    items.items.push_back(it);
  }
  far3::PutFilesInfo pf = items.Record<far3::PutFilesInfo>(m_Handle);
  pf.Move = move;
  pf.SrcPath = source.c_str();
  intptr_t r = m_Plugin->Call("PutFilesW", &pf);
  Log(L"PutFilesW(" + items.FileNames() + L" from " + source + L") -> " + Num(r));
  return r;
}

intptr_t PluginPanel::MakeDirectory(const std::wstring& name, std::wstring* created) {
  far3::MakeDirectoryInfo md;
  memset(&md, 0, sizeof(md));
  md.StructSize = sizeof(md);
  md.hPanel = m_Handle;
  md.Name = name.c_str();
  intptr_t r = m_Plugin->Call("MakeDirectoryW", &md);
  // The plugin may replace the name, as when it is asked with an empty one, so the one it left in
  // the record is reported.
  if (created) *created = Str(md.Name);
  Log(L"MakeDirectoryW(" + name + L") -> " + Num(r) + L", name \"" + Str(md.Name) + L"\"");
  return r;
}

// Works on the same choice of items as GetFiles: the selection, else the item under the cursor.
// The list does not change until the caller refreshes.
intptr_t PluginPanel::DeleteFiles() {
  HostItems items;
  BuildItems(&items, true);
  far3::DeleteFilesInfo df = items.Record<far3::DeleteFilesInfo>(m_Handle);
  intptr_t r = m_Plugin->Call("DeleteFilesW", &df);
  Log(L"DeleteFilesW(" + items.FileNames() + L") -> " + Num(r));
  return r;
}

intptr_t PluginPanel::ProcessHostFile() {
  HostItems items;
  BuildItems(&items, true);
  far3::ProcessHostFileInfo hf = items.Record<far3::ProcessHostFileInfo>(m_Handle);
  intptr_t r = m_Plugin->Call("ProcessHostFileW", &hf);
  Log(L"ProcessHostFileW(" + Num((long long)items.items.size()) + L" items) -> " + Num(r));
  return r;
}

void PluginPanel::SetViewMode(int mode) {
  // Stored first, because ShownMode below looks up the columns of the mode now set.
  m_ViewMode = mode;
  const PanelModeView* shown = ShownMode();
  // Kept in a local string so that the pointer stays valid during the event. A mode the plugin did
  // not describe is announced with the name column alone.
  std::wstring types = shown ? shown->columnTypes : L"N";
  Event(far3::FE_CHANGEVIEWMODE, const_cast<wchar_t*>(types.c_str()));
}

bool PluginPanel::Close() {
  // A non-zero answer is a veto: the handle stays open and the panel remains in use.
  if (Event(far3::FE_CLOSE, nullptr)) return false;
  far3::ClosePanelInfo cp = {sizeof(cp), m_Handle};
  m_Plugin->Call("ClosePanelW", &cp);
  Log(L"ClosePanelW");
  // Tells the session's destructor not to close the same handle again.
  m_Closed = true;
  return true;
}

// The mode number is the index into the plugin's modes. Null means that the plugin did not
// describe this one or gave it no columns, and Render then uses its own.
const PanelModeView* PluginPanel::ShownMode() const {
  if (m_ViewMode >= 0 && (size_t)m_ViewMode < m_Description.modes.size() &&
      !m_Description.modes[(size_t)m_ViewMode].columnTypes.empty())
    return &m_Description.modes[(size_t)m_ViewMode];
  return nullptr;
}

std::wstring PluginPanel::Render(size_t width, bool itemsOnly) const {
  // The minimum leaves at least 28 characters between the borders, so the subtractions for the
  // labels below cannot wrap.
  if (width < 30) width = 30;
  const size_t inner = width - 2;
  std::wstring out;
  auto rule = [&](const std::wstring& label) {
    std::wstring line(inner, L'-');
    if (!label.empty()) {
      // The cut leaves at least one dash on each side: with 28 characters inside, a label of 40 is
      // cut to 24, and its two spaces make 26.
      std::wstring l = L" " + label.substr(0, inner - 4) + L" ";
      line.replace((inner - l.size()) / 2, l.size(), l);
    }
    out += L"+" + line + L"+\n";
  };
  auto row = [&](const std::wstring& text) { out += L"|" + Fit(text, inner) + L"|\n"; };

  // Columns of the chosen mode; width 0 shares what is left.
  const PanelModeView* mode = ShownMode();
  std::vector<std::wstring> types = Split(mode ? mode->columnTypes : L"N,S", L',');
  std::vector<std::wstring> widthText = Split(mode ? mode->columnWidths : L"0,10", L',');
  std::vector<size_t> widths(types.size(), 0);
  size_t fixed = 0, flexible = 0;
  for (size_t i = 0; i < types.size(); ++i) {
    // A missing width, or text that is not a number, gives 0 and makes the column flexible.
    int w = i < widthText.size() ? _wtoi(widthText[i].c_str()) : 0;
    if (w > 0) {
      widths[i] = (size_t)w;
      fixed += (size_t)w;
    } else {
      ++flexible;
    }
  }
  // At width 80 there are 78 characters inside. Two columns leave 78 - 2 - 1 = 75, and with the
  // default widths the name column gets 75 - 10 = 65.
  const size_t room = inner - 2 - (types.size() - 1);  // marker column, separators
  // When the fixed columns take all the room, a flexible one still gets 8 characters. Rows that
  // grow too long are cut by Fit.
  size_t share = flexible && room > fixed ? (room - fixed) / flexible : 8;
  if (share < 6) share = 6;
  for (size_t& w : widths)
    if (!w) w = share;

  rule(m_Description.title);
  std::wstring head = L"  ";
  for (size_t i = 0; i < types.size(); ++i) {
    // An empty title from the plugin falls back to the default one for the type.
    std::wstring title = mode && i < mode->columnTitles.size() && !mode->columnTitles[i].empty()
                             ? mode->columnTitles[i]
                             : DefaultTitle(types[i]);
    head += (i ? L"|" : L"") + Fit(title, widths[i]);
  }
  row(head);
  for (size_t n = 0; n < m_Items.size(); ++n) {
    const PanelItemView& item = m_Items[n];
    std::wstring line;
    line += n == m_Cursor ? L'>' : L' ';
    line += item.selected ? L'*' : L' ';
    for (size_t i = 0; i < types.size(); ++i) {
      // Sizes and link counts line up on the right; the other columns start on the left.
      bool right = types[i] == L"S" || types[i] == L"P" || types[i] == L"LN";
      line += (i ? L"|" : L"") + Fit(Cell(item, types[i]), widths[i], right);
    }
    row(line);
  }
  if (m_Items.empty()) row(L"  (no items)");
  std::wstring status = L"dir \"" + m_Description.curDir + L"\"";
  if (!m_Description.format.empty()) status += L", format " + m_Description.format;
  if (!m_Description.hostFile.empty()) status += L", host file " + LeafName(m_Description.hostFile);
  status += L", view mode " + Num(m_ViewMode);
  rule(status);
  if (itemsOnly) return out;
  for (const InfoLineView& line : m_Description.infoLines) {
    if (line.separator)
      rule(line.text);
    else
      row(L" " + Fit(line.text, 18) + L" " + line.data);
  }
  if (!m_Description.infoLines.empty()) rule(L"");
  // Key bar rows: the plain one first, then each modifier row that has labels.
  std::vector<std::pair<std::wstring, std::wstring>> rows;
  for (const KeyBarLabelView& l : m_Description.keyBar) {
    std::wstring group = ControlName(l.controlState);
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const std::pair<std::wstring, std::wstring>& r) { return r.first == group; });
    if (it == rows.end()) {
      rows.push_back({group, L""});
      // push_back may move the vector, so the iterator is taken anew.
      it = rows.end() - 1;
    }
    // Virtual key codes of the function keys are consecutive, so VK_F5 - VK_F1 + 1 prints as 5.
    it->second += L" " + Num(l.key - VK_F1 + 1) + l.text;
  }
  if (rows.empty()) out += L" key bar: (none)\n";
  for (const auto& r : rows) out += L" " + Fit(r.first.empty() ? L"keys" : r.first, 9) + L":" + r.second + L"\n";
  return out;
}

// ---------------------------------------------------------------------------
// PanelSession

PanelSession::PanelSession(SimHost& host, const std::wstring& otherFolder,
                           const std::wstring& tempFolder)
    : m_Host(host), m_OtherFolder(otherFolder), m_TempFolder(tempFolder) {}

// Closes from the top down. FE_CLOSE is not sent, so a plugin cannot refuse here, and the panels
// below are not read again.
PanelSession::~PanelSession() {
  while (!m_Panels.empty()) {
    PluginPanel* top = Top();
    if (!top->Closed()) {
      far3::ClosePanelInfo cp = {sizeof(cp), top->Handle()};
      top->Plugin()->Call("ClosePanelW", &cp);
    }
    m_Panels.pop_back();
  }
}

std::vector<std::wstring> PanelSession::CallTexts() const {
  std::vector<std::wstring> out;
  for (const PanelCall& c : m_Calls) out.push_back(c.text);
  return out;
}

PluginPanel* PanelSession::OpenFromPluginsMenu(HostedPlugin* plugin, const GUID* item) {
  HANDLE h = plugin->Open(far3::OPEN_PLUGINSMENU, item);
  LogCall(L"OpenW(OPEN_PLUGINSMENU) -> " + OpenedText(h));
  // Both answers mean there is no panel, so the stack stays as it was and the caller gets null.
  if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
  m_Panels.push_back(std::unique_ptr<PluginPanel>(new PluginPanel(this, plugin, h)));
  Top()->Refresh();
  // The session owns the panel; the pointer is valid until that panel is closed.
  return Top();
}

PluginPanel* PanelSession::OpenFindList(HostedPlugin* plugin, const std::vector<std::wstring>& found) {
  HANDLE h = plugin->Open(far3::OPEN_FINDLIST, nullptr);
  LogCall(L"OpenW(OPEN_FINDLIST) -> " + OpenedText(h));
  if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
  // The names point into `found`, which the caller keeps alive; the plugin gets these records for
  // the length of the call only.
  std::vector<far3::PluginPanelItem> items(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    memset(&items[i], 0, sizeof(items[i]));
    items[i].FileName = const_cast<wchar_t*>(found[i].c_str());
    items[i].FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  }
  far3::SetFindListInfo sl = {sizeof(sl), h, items.empty() ? nullptr : items.data(), items.size()};
  // Must come before the first Refresh, so that the plugin has the list when it is asked for its
  // items. The result is only logged, and the panel is added either way.
  intptr_t r = plugin->Call("SetFindListW", &sl);
  LogCall(L"SetFindListW(" + Num((long long)items.size()) + L" files) -> " + Num(r));
  m_Panels.push_back(std::unique_ptr<PluginPanel>(new PluginPanel(this, plugin, h)));
  Top()->Refresh();
  return Top();
}

// Asks each plugin in turn about the start of the file, closes the answers not used and opens a
// panel with the first one that accepted. Null means that none accepted or that the chosen one
// opened nothing.
PluginPanel* PanelSession::AnalyseAndOpen(const std::wstring& path) {
  std::vector<unsigned char> data(kAnalyseBytes);
  DWORD got = 0;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    // Of a longer file only the first 8192 bytes are shown. If nothing can be read, the plugins
    // still get the name, with a buffer size of 0.
    if (!ReadFile(f, data.data(), kAnalyseBytes, &got, nullptr)) got = 0;
    CloseHandle(f);
  }
  far3::AnalyseInfo info;
  memset(&info, 0, sizeof(info));
  info.StructSize = sizeof(info);
  info.FileName = path.c_str();
  info.Buffer = data.data();
  info.BufferSize = got;
  info.OpMode = 0;

  struct Candidate {
    HostedPlugin* plugin;
    HANDLE handle;
  };
  std::vector<Candidate> candidates;
  for (HostedPlugin* p : m_Plugins) {
    bool found = false;
    HANDLE h = reinterpret_cast<HANDLE>(p->Call("AnalyseW", &info, &found));
    // Tells a plugin that was not asked from one that answered zero, which is logged as a refusal.
    if (!found) continue;
    LogCall(L"AnalyseW(" + LeafName(path) + L") of " + LeafName(p->path) + L" -> " + HandleText(h) +
            (h ? L", it takes the file" : L", not a file it opens"));
    if (h) candidates.push_back({p, h});
  }
  if (candidates.empty()) return nullptr;
  // Far 3 offers a menu when several accept; the simulated user takes the first.
  for (size_t i = 1; i < candidates.size(); ++i) {
    far3::CloseAnalyseInfo ci = {sizeof(ci), candidates[i].handle};
    candidates[i].plugin->Call("CloseAnalyseW", &ci);
    LogCall(L"CloseAnalyseW(" + HandleText(candidates[i].handle) + L") of " +
            LeafName(candidates[i].plugin->path));
  }
  // Points back at `info`, and through it at the buffer and the path, so all of them must live
  // until OpenW returns.
  far3::OpenAnalyseInfo oa = {sizeof(oa), &info, candidates[0].handle};
  HANDLE h = candidates[0].plugin->Open(far3::OPEN_ANALYSE, nullptr, reinterpret_cast<intptr_t>(&oa));
  LogCall(L"OpenW(OPEN_ANALYSE) of " + LeafName(candidates[0].plugin->path) + L" -> " + OpenedText(h));
  if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
  m_Panels.push_back(std::unique_ptr<PluginPanel>(new PluginPanel(this, candidates[0].plugin, h)));
  Top()->Refresh();
  return Top();
}

// Needs a panel on the stack, which Press has checked.
std::wstring PanelSession::CloseTop() {
  PluginPanel* top = Top();
  if (!top->Close()) return L"the plugin kept its panel open";
  m_Panels.pop_back();
  // The panel underneath was not updated while it was covered, so it is read again before it is
  // shown.
  if (Top()) Top()->Refresh();
  return L"closed the panel";
}

std::wstring PanelSession::EnterCurrent() {
  PluginPanel* top = Top();
  const PanelItemView* item = top->Current();
  if (!item) return L"nothing to enter";
  if (item->dots) {
    // At the plugin's root there is no folder above, so ".." leaves the panel.
    if (top->Description().curDir.empty()) return CloseTop();
    // Copied before the folder changes, because Refresh replaces the description. The cursor then
    // lands on the folder just left: from "a\b" it goes to "b".
    std::wstring from = top->Description().curDir;
    top->SetDirectory(L"..");
    top->Refresh();
    top->MoveTo(LeafName(from));
    const std::wstring& now = top->Description().curDir;
    return L"back to \"" + (now.empty() ? std::wstring(L"\\") : now) + L"\"";
  }
  // A copy, since Refresh destroys the item that `item` points to.
  std::wstring name = item->name;
  if (item->IsFolder()) {
    if (top->SetDirectory(name)) {
      top->Refresh();
      return L"entered \"" + name + L"\"";
    }
    return L"the plugin refused the folder";
  }
  // A file: real names are opened where they are; otherwise Far 3 copies
  // the file out first, silently, and analyses the copy.
  std::wstring path = name;
  if (!(top->Description().flags & far3::OPIF_REALNAMES)) {
    // GetFiles may change this to the folder the plugin really used, and the path is built from
    // that.
    std::wstring dest = m_TempFolder;
    if (!top->GetFiles(false, m_TempFolder, &dest, far3::OPM_SILENT)) return L"the plugin did not give the file";
    path = dest + L"\\" + name;
  }
  PluginPanel* opened = AnalyseAndOpen(path);
  return opened ? L"opened \"" + name + L"\" as a panel of " + LeafName(opened->Plugin()->path)
                : L"no plugin opened \"" + name + L"\"";
}

// Carries out one step and says in words what came of it. A text with a colon is an action for the
// host; any other is a key, which the host handles itself only if the plugin did not.
std::wstring PanelSession::Press(const std::wstring& key) {
  PluginPanel* top = Top();
  if (!top) return L"no panel";
  size_t colon = key.find(L':');
  // Only the first colon separates, so the argument may hold more of them.
  if (colon != std::wstring::npos) {
    std::wstring verb = key.substr(0, colon), arg = key.substr(colon + 1);
    if (verb == L"goto") return top->MoveTo(arg) ? L"cursor on \"" + arg + L"\"" : L"no \"" + arg + L"\"";
    if (verb == L"click") {
      // A left click on the item's row (the title and the column heads take two rows).
      size_t row = 0;
      for (; row < top->Items().size() && top->Items()[row].name != arg; ++row) {
      }
      if (row == top->Items().size()) return L"no \"" + arg + L"\"";
      INPUT_RECORD rec;
      memset(&rec, 0, sizeof(rec));
      rec.EventType = MOUSE_EVENT;
      // In the layout Render draws, column 0 is the border, 1 and 2 are the marks and 3 is where
      // the first column starts. The first item is on row 2.
      rec.Event.MouseEvent.dwMousePosition.X = 3;
      rec.Event.MouseEvent.dwMousePosition.Y = (SHORT)(row + 2);
      rec.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
      if (top->Input(rec)) {
        top->Refresh();
        return L"the plugin handled the click";
      }
      top->MoveTo(arg);
      return L"cursor on \"" + arg + L"\"";
    }
    if (verb == L"select") return top->Select(arg) ? L"selected \"" + arg + L"\"" : L"no \"" + arg + L"\"";
    if (verb == L"mkdir") {
      std::wstring created;
      intptr_t r = top->MakeDirectory(arg, &created);
      top->Refresh();
      // Follows the refresh, because the new folder is only in the new list, and uses the name the
      // plugin reported.
      if (r) top->MoveTo(created);
      return r ? L"made folder \"" + created + L"\"" : L"no folder made";
    }
    if (verb == L"put") {
      // The argument is a name inside the other folder. The panel is read again even after a
      // failure.
      intptr_t r = top->PutFiles({m_OtherFolder + L"\\" + arg}, false);
      top->Refresh();
      return r ? L"copied \"" + arg + L"\" in" : L"nothing copied in";
    }
    if (verb == L"cmd") {
      // Zero leaves the command to the host, which here only says that it would run it.
      intptr_t r = top->Event(far3::FE_COMMAND, const_cast<wchar_t*>(arg.c_str()));
      top->Refresh();
      return r ? L"the plugin ran \"" + arg + L"\"" : L"the host would run \"" + arg + L"\"";
    }
    return L"unknown action " + verb;
  }

  INPUT_RECORD rec;
  if (!PanelKeyRecord(key, &rec)) return L"unknown key " + key;
  // The plugin sees every key first.
  if (top->Input(rec)) {
    top->Refresh();
    return L"the plugin handled " + key;
  }
  const KEY_EVENT_RECORD& k = rec.Event.KeyEvent;
  // Keeps only the real modifiers. Caps Lock, Num Lock and the enhanced-key bit also arrive in
  // this field and would otherwise make a plain arrow key look modified.
  const DWORD mods = k.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED | LEFT_ALT_PRESSED |
                                            RIGHT_ALT_PRESSED | SHIFT_PRESSED);
  const bool ctrl = (mods & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  if (!mods) {
    switch (k.wVirtualKeyCode) {
      case VK_RETURN:
        return EnterCurrent();
      case VK_UP:
        top->MoveBy(-1);
        return L"up";
      case VK_DOWN:
        top->MoveBy(1);
        return L"down";
      case VK_HOME:
        // The item count is always enough to reach the first item, and MoveBy clamps the rest.
        top->MoveBy(-(int)top->Items().size());
        return L"home";
      case VK_END:
        top->MoveBy((int)top->Items().size());
        return L"end";
      case VK_INSERT: {
        const PanelItemView* cur = top->Current();
        // The cursor moves down even when ".." was not toggled, so repeated presses mark a run of
        // items.
        if (cur && !cur->dots) top->Select(cur->name, !cur->selected);
        top->MoveBy(1);
        return L"selection toggled";
      }
      case VK_F5:
      case VK_F6: {
        bool move = k.wVirtualKeyCode == VK_F6;
        std::wstring dest;
        // `dest` comes back as the plugin left it, so the message names the folder really used.
        intptr_t r = top->GetFiles(move, m_OtherFolder, &dest);
        top->Refresh();
        return r ? std::wstring(move ? L"moved" : L"copied") + L" to " + dest : L"nothing copied";
      }
      case VK_F7: {
        std::wstring created;
        // The empty name leaves it to the plugin to find one.
        intptr_t r = top->MakeDirectory(L"", &created);
        top->Refresh();
        if (r) top->MoveTo(created);
        return r ? L"made folder \"" + created + L"\"" : L"no folder made";
      }
      case VK_F8: {
        intptr_t r = top->DeleteFiles();
        top->Refresh();
        return r ? L"deleted" : L"nothing deleted";
      }
      case VK_F10:
        return CloseTop();
      default:
        break;
    }
  }
  // Virtual key codes of the digits equal their characters. Ctrl must be the only modifier, so
  // Ctrl+Shift+3 does not count.
  if (ctrl && !(mods & ~(LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) && k.wVirtualKeyCode >= L'0' &&
      k.wVirtualKeyCode <= L'9') {
    // The plugin hears of the new mode before it is asked again for its description and items.
    top->SetViewMode((int)(k.wVirtualKeyCode - L'0'));
    top->Refresh();
    return L"view mode " + Num(top->ViewMode());
  }
  if (mods == SHIFT_PRESSED && k.wVirtualKeyCode == VK_F3) {
    intptr_t r = top->ProcessHostFile();
    top->Refresh();
    return r ? L"the plugin ran its commands on the host file" : L"no host file commands";
  }
  if (ctrl && k.wVirtualKeyCode == L'R') {
    top->Event(far3::FE_REDRAW, nullptr);
    top->Refresh();
    return L"re-read";
  }
  return L"nothing for " + key;
}

std::wstring PanelSession::Render(size_t width, bool itemsOnly) const {
  // Without a panel there is still a line to show, so callers need no test of their own.
  return Top() ? Top()->Render(width, itemsOnly) : std::wstring(L"(no plugin panel)\n");
}

}  // namespace simhost
