/*
 * Answers Far 2 configuration queries by reading the host's named settings one at a time and
 * folding them into Far 2 bit words. Tables pair a settings root and name with the bit it stands
 * for; GetFar2SettingsBits picks the table, opens one settings handle, has CollectBits walk the
 * rows and closes the handle. Single numbers and strings can also be read directly, with the
 * caller's handle or a temporary one. A value that cannot be read counts as 0, so its bit stays
 * clear.
 */
#include "services/system_settings.h"

#include <cstring>

#include "api/far2.h"
#include "api/far3.h"
#include "core/wrapped_plugin.h"

namespace kestrix {

namespace {

// One row of a table: when the host's number called name under root is nonzero, bit is set in the
// answer.
struct SettingBit {
  size_t root;
  const wchar_t* name;
  DWORD bit;
};

// FSS_CLEARROATTRIBUTE has no row here; GetFar2SettingsBits adds it itself.
const SettingBit kSystemBits[] = {
    {far3::FSSF_SYSTEM, L"DeleteToRecycleBin", far2::FSS_DELETETORECYCLEBIN},
    {far3::FSSF_SYSTEM, L"UseSystemCopy", far2::FSS_USESYSTEMCOPYROUTINE},
    {far3::FSSF_SYSTEM, L"CopyOpened", far2::FSS_COPYFILESOPENEDFORWRITING},
    {far3::FSSF_SYSTEM, L"CreateUppercaseFolders", far2::FSS_CREATEFOLDERSINUPPERCASE},
    {far3::FSSF_SYSTEM, L"SaveHistory", far2::FSS_SAVECOMMANDSHISTORY},
    {far3::FSSF_SYSTEM, L"SaveFoldersHistory", far2::FSS_SAVEFOLDERSHISTORY},
    {far3::FSSF_SYSTEM, L"SaveViewHistory", far2::FSS_SAVEVIEWANDEDITHISTORY},
    {far3::FSSF_SYSTEM, L"UseRegisteredTypes", far2::FSS_USEWINDOWSREGISTEREDTYPES},
    {far3::FSSF_SYSTEM, L"AutoSaveSetup", far2::FSS_AUTOSAVESETUP},
    {far3::FSSF_SYSTEM, L"ScanSymlinks", far2::FSS_SCANSYMLINK},
};

// Far 2 keeps these in one word, but the host spreads them over two roots, which is why each row
// names its own.
const SettingBit kPanelBits[] = {
    {far3::FSSF_PANEL, L"ShowHidden", far2::FPS_SHOWHIDDENANDSYSTEMFILES},
    {far3::FSSF_PANEL, L"Highlight", far2::FPS_HIGHLIGHTFILES},
    {far3::FSSF_PANEL, L"AutoChangeFolder", far2::FPS_AUTOCHANGEFOLDER},
    {far3::FSSF_PANEL, L"SelectFolders", far2::FPS_SELECTFOLDERS},
    {far3::FSSF_PANEL, L"ReverseSort", far2::FPS_ALLOWREVERSESORTMODES},
    {far3::FSSF_PANEL, L"TotalInfo", far2::FPS_SHOWFILESTOTALINFORMATION},
    {far3::FSSF_PANEL, L"FreeInfo", far2::FPS_SHOWFREESIZE},
    {far3::FSSF_PANEL, L"Scrollbar", far2::FPS_SHOWSCROLLBAR},
    {far3::FSSF_PANEL, L"ScreensNumber", far2::FPS_SHOWBACKGROUNDSCREENSNUMBER},
    {far3::FSSF_PANELLAYOUT, L"ColumnTitles", far2::FPS_SHOWCOLUMNTITLES},
    {far3::FSSF_PANELLAYOUT, L"StatusLine", far2::FPS_SHOWSTATUSLINE},
    {far3::FSSF_PANELLAYOUT, L"SortMode", far2::FPS_SHOWSORTMODELETTER},
};

const SettingBit kInterfaceBits[] = {
    {far3::FSSF_SCREEN, L"Clock", far2::FIS_CLOCKINPANELS},
    {far3::FSSF_SCREEN, L"ViewerEditorClock", far2::FIS_CLOCKINVIEWERANDEDITOR},
    {far3::FSSF_SCREEN, L"Mouse", far2::FIS_MOUSE},
    {far3::FSSF_SCREEN, L"KeyBar", far2::FIS_SHOWKEYBAR},
    {far3::FSSF_SCREEN, L"CopyShowTotal", far2::FIS_SHOWTOTALCOPYPROGRESSINDICATOR},
    {far3::FSSF_SCREEN, L"CopyTimeRule", far2::FIS_SHOWCOPYINGTIMEINFO},
    {far3::FSSF_SCREEN, L"CtrlPgUp", far2::FIS_USECTRLPGUPTOCHANGEDRIVE},
    {far3::FSSF_SCREEN, L"DelShowTotal", far2::FIS_SHOWTOTALDELPROGRESSINDICATOR},
    {far3::FSSF_INTERFACE, L"ShowMenuBar", far2::FIS_ALWAYSSHOWMENUBAR},
};

const SettingBit kConfirmationBits[] = {
    {far3::FSSF_CONFIRMATIONS, L"Copy", far2::FCS_COPYOVERWRITE},
    {far3::FSSF_CONFIRMATIONS, L"Move", far2::FCS_MOVEOVERWRITE},
    {far3::FSSF_CONFIRMATIONS, L"Drag", far2::FCS_DRAGANDDROP},
    {far3::FSSF_CONFIRMATIONS, L"Delete", far2::FCS_DELETE},
    {far3::FSSF_CONFIRMATIONS, L"DeleteFolder", far2::FCS_DELETENONEMPTYFOLDERS},
    {far3::FSSF_CONFIRMATIONS, L"Esc", far2::FCS_INTERRUPTOPERATION},
    {far3::FSSF_CONFIRMATIONS, L"RemoveConnection", far2::FCS_DISCONNECTNETWORKDRIVE},
    {far3::FSSF_CONFIRMATIONS, L"AllowReedit", far2::FCS_RELOADEDITEDFILE},
    {far3::FSSF_CONFIRMATIONS, L"HistoryClear", far2::FCS_CLEARHISTORYLIST},
    {far3::FSSF_CONFIRMATIONS, L"Exit", far2::FCS_EXIT},
    {far3::FSSF_CONFIRMATIONS, L"RO", far2::FCS_OVERWRITEDELETEROFILES},
};

// Holds just the yes/no values. The update mode is a number with several meanings, so
// GetFar2SettingsBits decodes it separately.
const SettingBit kDescriptionBits[] = {
    {far3::FSSF_ROOT, L"SetHidden", far2::FDS_SETHIDDEN},
    {far3::FSSF_ROOT, L"ROUpdate", far2::FDS_UPDATEREADONLY},
};

const SettingBit kDialogBits[] = {
    {far3::FSSF_DIALOG, L"EditHistory", far2::FDIS_HISTORYINDIALOGEDITCONTROLS},
    {far3::FSSF_DIALOG, L"EditBlock", far2::FDIS_PERSISTENTBLOCKSINEDITCONTROLS},
    {far3::FSSF_DIALOG, L"AutoComplete", far2::FDIS_AUTOCOMPLETEININPUTLINES},
    {far3::FSSF_DIALOG, L"EULBsClear", far2::FDIS_BSDELETEUNCHANGEDTEXT},
    {far3::FSSF_DIALOG, L"DelRemovesBlocks", far2::FDIS_DELREMOVESBLOCKS},
};

// The host's own settings: a handle for the all-zero GUID, or null.
HANDLE OpenHostSettings(WrappedPlugin* wpi) {
  if (!wpi->psi3.SettingsControl) return nullptr;
  far3::FarSettingsCreate create;
  memset(&create, 0, sizeof(create));
  create.StructSize = sizeof(create);
  // Preset to the invalid value, so that a call that reports success without filling in a handle
  // is still caught below.
  create.Handle = INVALID_HANDLE_VALUE;
  if (!wpi->psi3.SettingsControl(INVALID_HANDLE_VALUE, far3::SCTL_CREATE, far3::PSL_ROAMING, &create))
    return nullptr;
  // Failure is turned into null, the one value callers test for.
  if (create.Handle == INVALID_HANDLE_VALUE) return nullptr;
  return create.Handle;
}

// Relies on SettingsControl being present, which holds for a handle that came from
// OpenHostSettings.
void CloseHostSettings(WrappedPlugin* wpi, HANDLE handle) {
  wpi->psi3.SettingsControl(handle, far3::SCTL_FREE, 0, nullptr);
}

// Reads one value; false when the host does not give it.
bool ReadSetting(WrappedPlugin* wpi, HANDLE handle, size_t root, const wchar_t* name,
                 far3::FARSETTINGSTYPES type, far3::FarSettingsItem* item) {
  // Clears what an earlier read or the stack left in the item, so the fields not set below reach
  // the host as zero.
  memset(item, 0, sizeof(*item));
  item->StructSize = sizeof(*item);
  item->Root = root;
  item->Name = name;
  item->Type = type;
  return wpi->psi3.SettingsControl(handle, far3::SCTL_GET, 0, item) != 0;
}

// The array reference lets the compiler deduce N, so a row can be added to a table without
// changing a count. The handle must be open: with null, GetFarSettingNumber would open and close
// one for every row.
template <size_t N>
DWORD CollectBits(WrappedPlugin* wpi, HANDLE handle, const SettingBit (&table)[N]) {
  DWORD bits = 0;
  for (const SettingBit& entry : table)
    if (GetFarSettingNumber(wpi, handle, entry.root, entry.name)) bits |= entry.bit;
  return bits;
}

}  // namespace

// Uses the caller's handle if there is one and leaves it open; only a handle opened here is closed
// again.
DWORD GetFarSettingNumber(WrappedPlugin* wpi, HANDLE handle, size_t root, const wchar_t* name) {
  // Stays null when the caller brought a handle, and so tells the end of the function whether
  // there is anything to close.
  HANDLE opened = nullptr;
  if (!handle) {
    opened = handle = OpenHostSettings(wpi);
    if (!handle) return 0;
  }
  far3::FarSettingsItem item;
  DWORD value = 0;
  // The type is checked again after the read, because the number is meaningful only if the item
  // still says FST_QWORD. The cast keeps the low half: 0x100000002 becomes 2.
  if (ReadSetting(wpi, handle, root, name, far3::FST_QWORD, &item) && item.Type == far3::FST_QWORD)
    value = static_cast<DWORD>(item.Number);
  if (opened) CloseHostSettings(wpi, opened);
  return value;
}

size_t GetFarSettingString(WrappedPlugin* wpi, HANDLE handle, size_t root, const wchar_t* name,
                           wchar_t* buffer) {
  // Done before anything can fail, so every early return leaves the caller with an empty string.
  if (buffer) buffer[0] = 0;
  HANDLE opened = nullptr;
  if (!handle) {
    opened = handle = OpenHostSettings(wpi);
    if (!handle) return 0;
  }
  far3::FarSettingsItem item;
  size_t length = 0;
  if (ReadSetting(wpi, handle, root, name, far3::FST_STRING, &item) && item.Type == far3::FST_STRING &&
      item.String) {
    length = wcslen(item.String);
    // Copies the terminator too: a length of 3 moves 4 characters, or 8 bytes. No buffer size is
    // passed in, so the caller must provide room for length + 1 characters. The copy comes before
    // the close, while the handle the string was read through is still open.
    if (buffer) memcpy(buffer, item.String, (length + 1) * sizeof(wchar_t));
  }
  if (opened) CloseHostSettings(wpi, opened);
  return length;
}

DWORD GetFar2SettingsBits(WrappedPlugin* wpi, int command) {
  // Sorts out unknown commands before any handle is opened. A new query needs its case both here
  // and in the second switch; with only the second one it would still return 0.
  switch (command) {
    case far2::ACTL_GETSYSTEMSETTINGS:
    case far2::ACTL_GETPANELSETTINGS:
    case far2::ACTL_GETINTERFACESETTINGS:
    case far2::ACTL_GETCONFIRMATIONS:
    case far2::ACTL_GETDESCSETTINGS:
    case far2::ACTL_GETDIALOGSETTINGS:
      break;
    default:
      return 0;
  }
  // One handle serves the whole query, and the cases below leave by break, not return, so that the
  // close at the end is reached.
  HANDLE handle = OpenHostSettings(wpi);
  if (!handle) return 0;
  DWORD bits = 0;
  switch (command) {
    case far2::ACTL_GETSYSTEMSETTINGS:
      // This bit is reported as set whatever the host's settings say.
      bits = far2::FSS_CLEARROATTRIBUTE | CollectBits(wpi, handle, kSystemBits);
      break;
    case far2::ACTL_GETPANELSETTINGS:
      bits = CollectBits(wpi, handle, kPanelBits);
      break;
    case far2::ACTL_GETINTERFACESETTINGS:
      bits = CollectBits(wpi, handle, kInterfaceBits);
      break;
    case far2::ACTL_GETCONFIRMATIONS:
      bits = CollectBits(wpi, handle, kConfirmationBits);
      break;
    case far2::ACTL_GETDESCSETTINGS: {
      // One host number becomes two Far 2 bits: 1 sets FDS_UPDATEIFDISPLAYED, 2 sets
      // FDS_UPDATEALWAYS, and 0, a missing value or any other number sets neither.
      DWORD mode = GetFarSettingNumber(wpi, handle, far3::FSSF_ROOT, L"UpdateMode");
      if (mode == 1) bits |= far2::FDS_UPDATEIFDISPLAYED;
      if (mode == 2) bits |= far2::FDS_UPDATEALWAYS;
      bits |= CollectBits(wpi, handle, kDescriptionBits);
      break;
    }
    case far2::ACTL_GETDIALOGSETTINGS:
      bits = CollectBits(wpi, handle, kDialogBits);
      break;
  }
  CloseHostSettings(wpi, handle);
  return bits;
}

}  // namespace kestrix
