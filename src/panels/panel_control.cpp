#include "panels/panel_control.h"

#include <cstring>
#include <cwchar>

#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "panels/panel_items.h"

namespace kestrix {

namespace {

const int kEmulated = -1;

// Far 2 command -> Far 3 command. Far 3 dropped 15 and moved everything
// after it down by one.
const int kFar3Commands[] = {
    far3::FCTL_CLOSEPANEL,          far3::FCTL_GETPANELINFO,
    far3::FCTL_UPDATEPANEL,         far3::FCTL_REDRAWPANEL,
    far3::FCTL_GETCMDLINE,          far3::FCTL_SETCMDLINE,
    far3::FCTL_SETSELECTION,        far3::FCTL_SETVIEWMODE,
    far3::FCTL_INSERTCMDLINE,       far3::FCTL_SETUSERSCREEN,
    far3::FCTL_SETPANELDIRECTORY,   far3::FCTL_SETCMDLINEPOS,
    far3::FCTL_GETCMDLINEPOS,       far3::FCTL_SETSORTMODE,
    far3::FCTL_SETSORTORDER,        kEmulated,
    far3::FCTL_SETCMDLINESELECTION, far3::FCTL_GETCMDLINESELECTION,
    far3::FCTL_CHECKPANELSEXIST,    far3::FCTL_SETNUMERICSORT,
    far3::FCTL_GETUSERSCREEN,       far3::FCTL_ISACTIVEPANEL,
    far3::FCTL_GETPANELITEM,        far3::FCTL_GETSELECTEDPANELITEM,
    far3::FCTL_GETCURRENTPANELITEM, far3::FCTL_GETPANELDIRECTORY,
    far3::FCTL_GETCOLUMNTYPES,      far3::FCTL_GETCOLUMNWIDTHS,
    far3::FCTL_BEGINSELECTION,      far3::FCTL_ENDSELECTION,
    far3::FCTL_CLEARSELECTION,      far3::FCTL_SETDIRECTORIESFIRST,
    far3::FCTL_GETPANELFORMAT,      far3::FCTL_GETPANELHOSTFILE,
    far3::FCTL_SETCASESENSITIVESORT,
};
const unsigned kFar2CommandCount = sizeof(kFar3Commands) / sizeof(kFar3Commands[0]);
static_assert(kFar2CommandCount == far2::FCTL_SETCASESENSITIVESORT + 1, "one entry per Far 2 command");

// Far 3 panel flags that keep their value in the Far 2 record.
const unsigned long long kSharedPanelFlags =
    far3::PFLAGS_SHOWHIDDEN | far3::PFLAGS_HIGHLIGHT | far3::PFLAGS_REVERSESORTORDER |
    far3::PFLAGS_USESORTGROUPS | far3::PFLAGS_SELECTEDFIRST | far3::PFLAGS_REALNAMES |
    far3::PFLAGS_NUMERICSORT | far3::PFLAGS_PANELLEFT | far3::PFLAGS_DIRECTORIESFIRST |
    far3::PFLAGS_USECRC32 | far3::PFLAGS_CASESENSITIVESORT;

typedef far3::FILE_CONTROL_COMMANDS Far3Command;

intptr_t Host(WrappedPlugin* wpi, HANDLE hPlugin, int command, intptr_t Param1, void* Param2) {
  return wpi->psi3.PanelControl(hPlugin, static_cast<Far3Command>(command), Param1, Param2);
}

int GetPanelInfo(WrappedPlugin* wpi, HANDLE hPlugin, int Param1, far2::PanelInfo* info2) {
  if (!info2) return 0;
  far3::PanelInfo info3;
  memset(&info3, 0, sizeof(info3));
  info3.StructSize = sizeof(info3);
  intptr_t result = Host(wpi, hPlugin, far3::FCTL_GETPANELINFO, Param1, &info3);
  if (!result) return 0;
  Far3PanelInfoToFar2(info3, *info2);
  return static_cast<int>(result);
}

int RedrawPanel(WrappedPlugin* wpi, HANDLE hPlugin, int Param1, const far2::PanelRedrawInfo* redraw2) {
  far3::PanelRedrawInfo redraw3;
  memset(&redraw3, 0, sizeof(redraw3));
  redraw3.StructSize = sizeof(redraw3);
  if (redraw2) {
    redraw3.CurrentItem = static_cast<size_t>(redraw2->CurrentItem);
    redraw3.TopPanelItem = static_cast<size_t>(redraw2->TopPanelItem);
  }
  return static_cast<int>(
      Host(wpi, hPlugin, far3::FCTL_REDRAWPANEL, Param1, redraw2 ? &redraw3 : nullptr));
}

int SetPanelDirectory(WrappedPlugin* wpi, HANDLE hPlugin, const wchar_t* name) {
  if (!name) return 0;
  far3::FarPanelDirectory dir;
  memset(&dir, 0, sizeof(dir));
  dir.StructSize = sizeof(dir);
  dir.Name = name;
  return static_cast<int>(Host(wpi, hPlugin, far3::FCTL_SETPANELDIRECTORY, 0, &dir));
}

int SetCmdLineSelection(WrappedPlugin* wpi, HANDLE hPlugin, int Param1,
                        const far2::CmdLineSelect* select2) {
  if (!select2) return 0;
  far3::CmdLineSelect select3 = {sizeof(far3::CmdLineSelect), select2->SelStart, select2->SelEnd};
  return static_cast<int>(Host(wpi, hPlugin, far3::FCTL_SETCMDLINESELECTION, Param1, &select3));
}

int GetCmdLineSelection(WrappedPlugin* wpi, HANDLE hPlugin, int Param1,
                        far2::CmdLineSelect* select2) {
  if (!select2) return 0;
  far3::CmdLineSelect select3 = {sizeof(far3::CmdLineSelect), 0, 0};
  intptr_t result = Host(wpi, hPlugin, far3::FCTL_GETCMDLINESELECTION, Param1, &select3);
  if (result) {
    select2->SelStart = static_cast<int>(select3.SelStart);
    select2->SelEnd = static_cast<int>(select3.SelEnd);
  }
  return static_cast<int>(result);
}

// Far 3 has no command for it: the selection's bounds, then the whole line.
// The host's selection ends before SelEnd (the command line's editor selects
// a whole line of n characters as 0..n), and an end of -1 runs to the end of
// the line; the text is exactly the selected characters, as Far 2 gave it.
// With a buffer the answer is, as Far 2's, the selected text's length plus
// one (1 for no selection); without one, room enough for the text.
int GetCmdLineSelectedText(WrappedPlugin* wpi, HANDLE hPlugin, int Param1, wchar_t* dest) {
  far3::CmdLineSelect select = {sizeof(far3::CmdLineSelect), 0, 0};
  // A host that cannot say reads as a line without a selection.
  if (!Host(wpi, hPlugin, far3::FCTL_GETCMDLINESELECTION, 0, &select)) select.SelStart = select.SelEnd = -1;
  intptr_t start = select.SelStart < select.SelEnd ? select.SelStart : select.SelEnd;
  intptr_t end = select.SelStart < select.SelEnd ? select.SelEnd : select.SelStart;
  bool toLineEnd = select.SelStart >= 0 && select.SelEnd == -1;
  if (toLineEnd) start = select.SelStart;
  if (!dest && !toLineEnd) return static_cast<int>(2 * (end - start + 1) + 2);
  intptr_t length = Host(wpi, hPlugin, far3::FCTL_GETCMDLINE, 0, nullptr);
  if (length < 0) length = 0;
  wchar_t* line = static_cast<wchar_t*>(WrapperCalloc(static_cast<size_t>(length) + 1, sizeof(wchar_t)));
  if (!line) return 0;
  if (length) Host(wpi, hPlugin, far3::FCTL_GETCMDLINE, length, line);
  line[length] = 0;
  intptr_t available = static_cast<intptr_t>(wcslen(line));
  if (toLineEnd) end = available;
  // No selection (negative bounds), an empty one, or one past the line's
  // end is an empty text; the text never leaves the fetched line.
  intptr_t selected = 0;
  if (start >= 0 && start < available && end > start) selected = (end < available ? end : available) - start;
  int result;
  if (!dest) {
    result = static_cast<int>(2 * (selected + 1) + 2);
  } else {
    if (Param1 > 0) {
      intptr_t count = selected < Param1 - 1 ? selected : Param1 - 1;
      if (count > 0) wmemcpy(dest, line + start, static_cast<size_t>(count));
      dest[count] = 0;
    }
    result = static_cast<int>(selected + 1);
  }
  WrapperFree(line);
  return result;
}

// Writes into the module's buffer, never past the capacity it was given.
struct ItemPacker {
  BYTE* base;
  size_t used;
  size_t capacity;
  bool fits = true;

  void* Take(size_t bytes, size_t alignment) {
    size_t at = (used + alignment - 1) / alignment * alignment;
    if (at > capacity || bytes > capacity - at) {
      fits = false;
      return nullptr;
    }
    used = at + bytes;
    return base + at;
  }
  const wchar_t* Put(const wchar_t* text) {
    if (!text) return nullptr;
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    void* at = Take(bytes, sizeof(wchar_t));
    if (at) memcpy(at, text, bytes);
    return static_cast<const wchar_t*>(at);
  }
};

int GetPanelItem(WrappedPlugin* wpi, HANDLE hPlugin, int command3, int index,
                 far2::PluginPanelItem* item2) {
  intptr_t size = Host(wpi, hPlugin, command3, index, nullptr);
  if (!item2) return static_cast<int>(size);
  // A size that cannot even hold the item is not a panel item.
  if (size < static_cast<intptr_t>(sizeof(far3::PluginPanelItem))) return 0;
  void* buffer = WrapperAlloc(static_cast<size_t>(size));
  if (!buffer) return 0;
  far3::FarGetPluginPanelItem request = {sizeof(far3::FarGetPluginPanelItem),
                                         static_cast<size_t>(size),
                                         static_cast<far3::PluginPanelItem*>(buffer)};
  intptr_t result = Host(wpi, hPlugin, command3, index, &request);
  if (result && !PackFar2PanelItem(*request.Item, item2, static_cast<size_t>(size))) result = 0;
  WrapperFree(buffer);
  return static_cast<int>(result);
}

int GetPanelDirectory(WrappedPlugin* wpi, HANDLE hPlugin, int Param1, wchar_t* dest) {
  intptr_t size = Host(wpi, hPlugin, far3::FCTL_GETPANELDIRECTORY, 0, nullptr);
  if (size < static_cast<intptr_t>(sizeof(far3::FarPanelDirectory))) return 0;
  far3::FarPanelDirectory* dir =
      static_cast<far3::FarPanelDirectory*>(WrapperCalloc(1, static_cast<size_t>(size)));
  if (!dir) return 0;
  dir->StructSize = sizeof(far3::FarPanelDirectory);
  int result = 0;
  if (Host(wpi, hPlugin, far3::FCTL_GETPANELDIRECTORY, size, dir)) {
    const wchar_t* name = dir->Name ? dir->Name : L"";
    size_t length = wcslen(name);
    if (!dest) {
      result = static_cast<int>(length + 1);
    } else if (Param1 > 0) {
      size_t copied = length < static_cast<size_t>(Param1) - 1 ? length : static_cast<size_t>(Param1) - 1;
      wmemcpy(dest, name, copied);
      dest[copied] = 0;
      result = static_cast<int>(copied);
    }
  }
  WrapperFree(dir);
  return result;
}

}  // namespace

int Far3PanelCommand(int Command) {
  if (static_cast<unsigned>(Command) >= kFar2CommandCount) return kEmulated;
  return kFar3Commands[Command];
}

void Far3PanelInfoToFar2(const far3::PanelInfo& from, far2::PanelInfo& to) {
  memset(&to, 0, sizeof(to));
  to.PanelType = from.PanelType;
  to.Plugin = (from.Flags & far3::PFLAGS_PLUGIN) ? 1 : 0;
  to.PanelRect = from.PanelRect;
  to.ItemsNumber = static_cast<int>(from.ItemsNumber);
  to.SelectedItemsNumber = static_cast<int>(from.SelectedItemsNumber);
  to.CurrentItem = static_cast<int>(from.CurrentItem);
  to.TopPanelItem = static_cast<int>(from.TopPanelItem);
  to.Visible = (from.Flags & far3::PFLAGS_VISIBLE) ? 1 : 0;
  to.Focus = (from.Flags & far3::PFLAGS_FOCUS) ? 1 : 0;
  to.ViewMode = static_cast<int>(from.ViewMode);
  to.ShortNames = (from.Flags & far3::PFLAGS_ALTERNATIVENAMES) ? 1 : 0;
  to.SortMode = from.SortMode;
  to.Flags = static_cast<DWORD>(from.Flags & kSharedPanelFlags);
}

bool PackFar2PanelItem(const far3::PluginPanelItem& from, far2::PluginPanelItem* to,
                       size_t capacity) {
  if (capacity < sizeof(far2::PluginPanelItem)) return false;
  // The item carries its user data, as Far 2 filled it: a library reading
  // the items of its own panel gets back the value it listed them with, and
  // a PPIF_USERDATA block as the host's copy of it (valid while the host
  // keeps the item). Reserved stays as the module left it.
  Far3PanelItemToFar2(&from, to);
  Far3UserDataToFar2(&from, to);
  ItemPacker packer = {reinterpret_cast<BYTE*>(to), sizeof(far2::PluginPanelItem), capacity};
  to->FindData.lpwszFileName = packer.Put(from.FileName);
  to->FindData.lpwszAlternateFileName = packer.Put(from.AlternateFileName);
  to->Description = packer.Put(from.Description);
  to->Owner = packer.Put(from.Owner);
  to->CustomColumnData = nullptr;
  to->CustomColumnNumber = 0;
  size_t columns = from.CustomColumnNumber;
  if (from.CustomColumnData && columns > 0 && columns <= capacity / sizeof(wchar_t*)) {
    const wchar_t** array =
        static_cast<const wchar_t**>(packer.Take(columns * sizeof(wchar_t*), sizeof(wchar_t*)));
    if (array) {
      for (size_t i = 0; i < columns; ++i) {
        const wchar_t* column = from.CustomColumnData[i];
        array[i] = column && *column ? packer.Put(column) : nullptr;
      }
      to->CustomColumnData = array;
      to->CustomColumnNumber = static_cast<int>(columns);
    }
  }
  return packer.fits;
}

int WINAPI Control(WrappedPlugin* wpi, HANDLE hPlugin, int Command, int Param1, LONG_PTR Param2) {
  wchar_t text[64];
  FormatText(text, 64, L"psi2.Control(%i,%i,%i)", Command, Param1, static_cast<int>(Param2));
  TraceScope scope(text, wpi->ms_PluginFile);
  if (!wpi->psi3.PanelControl || static_cast<unsigned>(Command) >= kFar2CommandCount) return 0;
  void* param2 = reinterpret_cast<void*>(Param2);
  int command3 = kFar3Commands[Command];
  switch (Command) {
    case far2::FCTL_GETPANELINFO:
      return GetPanelInfo(wpi, hPlugin, Param1, static_cast<far2::PanelInfo*>(param2));
    case far2::FCTL_REDRAWPANEL:
      return RedrawPanel(wpi, hPlugin, Param1, static_cast<const far2::PanelRedrawInfo*>(param2));
    case far2::FCTL_SETPANELDIR:
      return SetPanelDirectory(wpi, hPlugin, static_cast<const wchar_t*>(param2));
    case far2::FCTL_GETCMDLINESELECTEDTEXT:
      return GetCmdLineSelectedText(wpi, hPlugin, Param1, static_cast<wchar_t*>(param2));
    case far2::FCTL_SETCMDLINESELECTION:
      return SetCmdLineSelection(wpi, hPlugin, Param1, static_cast<const far2::CmdLineSelect*>(param2));
    case far2::FCTL_GETCMDLINESELECTION:
      return GetCmdLineSelection(wpi, hPlugin, Param1, static_cast<far2::CmdLineSelect*>(param2));
    case far2::FCTL_GETPANELITEM:
    case far2::FCTL_GETSELECTEDPANELITEM:
    case far2::FCTL_GETCURRENTPANELITEM:
      return GetPanelItem(wpi, hPlugin, command3, Param1, static_cast<far2::PluginPanelItem*>(param2));
    case far2::FCTL_GETPANELDIR:
      return GetPanelDirectory(wpi, hPlugin, Param1, static_cast<wchar_t*>(param2));
    case far2::FCTL_GETCMDLINE:
    case far2::FCTL_GETCOLUMNTYPES:
    case far2::FCTL_GETCOLUMNWIDTHS:
    case far2::FCTL_GETPANELFORMAT:
    case far2::FCTL_GETPANELHOSTFILE:
      // Param1 is the size of the module's buffer. The host reads it
      // unsigned, so a negative one would let it write the whole text into a
      // buffer of unknown size; as no room at all it only answers the size.
      return static_cast<int>(Host(wpi, hPlugin, command3, Param1 < 0 ? 0 : Param1, param2));
    default:
      return static_cast<int>(Host(wpi, hPlugin, command3, Param1, param2));
  }
}

}  // namespace kestrix
