// Far Manager 3 plugin API (build 3000), 32-bit: the settings service
// (SettingsControl) — handles, roots, value types and records.
#pragma once

#include "api/far3_base.h"

namespace far3 {

// Param1 of SCTL_CREATE.
enum FARSETTINGS_SUBFOLDERS_LOCATION {
  // The value travels as the integer Param1 of SettingsControl, so a call that leaves Param1 at 0
  // asks for the roaming location.
  PSL_ROAMING = 0,
  PSL_LOCAL = 1,
};

// Tag that says which member of the FarSettingsItem union is live: Number for FST_QWORD, String
// for FST_STRING, Data for FST_DATA. FST_UNKNOWN and FST_SUBKEY have no union member of their own.
enum FARSETTINGSTYPES {
  FST_UNKNOWN = 0,
  FST_SUBKEY = 1,
  FST_QWORD = 2,
  FST_STRING = 3,
  FST_DATA = 4,
};

// Roots of the host's own settings (a handle opened with the zero GUID).
enum FARSETTINGS_SUBFOLDERS {
  FSSF_ROOT = 0,
  FSSF_HISTORY_CMD = 1,
  FSSF_HISTORY_FOLDER = 2,
  FSSF_HISTORY_VIEW = 3,
  FSSF_HISTORY_EDIT = 4,
  FSSF_HISTORY_EXTERNAL = 5,
  // The ten shortcut roots are consecutive, so the root of shortcut n is FSSF_FOLDERSHORTCUT_0 +
  // n; for n = 3 that is 6 + 3 = 9, FSSF_FOLDERSHORTCUT_3. Keep the run unbroken.
  FSSF_FOLDERSHORTCUT_0 = 6,
  FSSF_FOLDERSHORTCUT_1 = 7,
  FSSF_FOLDERSHORTCUT_2 = 8,
  FSSF_FOLDERSHORTCUT_3 = 9,
  FSSF_FOLDERSHORTCUT_4 = 10,
  FSSF_FOLDERSHORTCUT_5 = 11,
  FSSF_FOLDERSHORTCUT_6 = 12,
  FSSF_FOLDERSHORTCUT_7 = 13,
  FSSF_FOLDERSHORTCUT_8 = 14,
  FSSF_FOLDERSHORTCUT_9 = 15,
  FSSF_CONFIRMATIONS = 16,
  FSSF_SYSTEM = 17,
  FSSF_PANEL = 18,
  FSSF_EDITOR = 19,
  FSSF_SCREEN = 20,
  FSSF_DIALOG = 21,
  FSSF_INTERFACE = 22,
  FSSF_PANELLAYOUT = 23,
};

// Exchanged through Param2 of SCTL_CREATE: the caller fills in StructSize and Guid, and the host
// stores the opened settings handle in Handle.
struct FarSettingsCreate {
  size_t StructSize;
  GUID Guid;
  HANDLE Handle;
};
// 4 (size) + 16 (GUID) + 4 (handle) = 24, which holds just where size_t and HANDLE are 32 bits
// wide; a 64-bit build stops here.
static_assert(sizeof(FarSettingsCreate) == 24, "FarSettingsCreate");
static_assert(offsetof(FarSettingsCreate, StructSize) == 0, "FarSettingsCreate.StructSize");
static_assert(offsetof(FarSettingsCreate, Guid) == 4, "FarSettingsCreate.Guid");
static_assert(offsetof(FarSettingsCreate, Handle) == 20, "FarSettingsCreate.Handle");

// The FST_DATA payload of a FarSettingsItem.
struct FarSettingsData {
  // Counts bytes, not wide characters, since Data is untyped.
  size_t Size;
  const void* Data;
};

union FarSettingsItemValue {
  unsigned __int64 Number;
  const wchar_t* String;
  struct FarSettingsData Data;
};

// One named value under a root, for reading or writing. Type has to match the union member in use,
// because the members share storage: reading Number from a string item yields the pointer bits,
// not a number.
struct FarSettingsItem {
  size_t StructSize;
  // Either an FSSF_ constant, for the host's own settings, or the key number obtained from a
  // subkey command.
  size_t Root;
  const wchar_t* Name;
  enum FARSETTINGSTYPES Type;
  // The API declares the value as an anonymous union (item.Number,
  // item.String, item.Data); Value names the same eight bytes as a whole.
  union {
    union FarSettingsItemValue Value;
    unsigned __int64 Number;
    const wchar_t* String;
    struct FarSettingsData Data;
  };
};
// Four 4-byte fields end at offset 16, already a multiple of 8, so the 8-byte union follows
// without padding and the total is 24.
static_assert(sizeof(FarSettingsItem) == 24, "FarSettingsItem");
static_assert(alignof(FarSettingsItem) == 8, "FarSettingsItem alignment");
static_assert(offsetof(FarSettingsItem, StructSize) == 0, "FarSettingsItem.StructSize");
static_assert(offsetof(FarSettingsItem, Root) == 4, "FarSettingsItem.Root");
static_assert(offsetof(FarSettingsItem, Name) == 8, "FarSettingsItem.Name");
static_assert(offsetof(FarSettingsItem, Type) == 12, "FarSettingsItem.Type");
static_assert(offsetof(FarSettingsItem, Value) == 16, "FarSettingsItem.Value");
static_assert(offsetof(FarSettingsItem, Number) == 16, "FarSettingsItem.Number");
static_assert(offsetof(FarSettingsItem, String) == 16, "FarSettingsItem.String");
static_assert(offsetof(FarSettingsItem, Data) == 16, "FarSettingsItem.Data");

// One entry of an enumeration. It carries no value, only the name and the type, which tells
// subkeys from stored values; the value itself takes a separate request.
struct FarSettingsName {
  const wchar_t* Name;
  enum FARSETTINGSTYPES Type;
};
static_assert(sizeof(FarSettingsName) == 8, "FarSettingsName");
static_assert(offsetof(FarSettingsName, Name) == 0, "FarSettingsName.Name");
static_assert(offsetof(FarSettingsName, Type) == 4, "FarSettingsName.Type");

struct FarSettingsHistory {
  const wchar_t* Name;
  const wchar_t* Param;
  GUID PluginId;
  const wchar_t* File;
  FILETIME Time;
  BOOL Lock;
};
// FILETIME is two DWORDs and needs just 4-byte alignment, so Time can sit at offset 28. Replacing
// it with a 64-bit integer would move it to 32 and break the layout.
static_assert(sizeof(FarSettingsHistory) == 40, "FarSettingsHistory");
static_assert(offsetof(FarSettingsHistory, Name) == 0, "FarSettingsHistory.Name");
static_assert(offsetof(FarSettingsHistory, Param) == 4, "FarSettingsHistory.Param");
static_assert(offsetof(FarSettingsHistory, PluginId) == 8, "FarSettingsHistory.PluginId");
static_assert(offsetof(FarSettingsHistory, File) == 24, "FarSettingsHistory.File");
static_assert(offsetof(FarSettingsHistory, Time) == 28, "FarSettingsHistory.Time");
static_assert(offsetof(FarSettingsHistory, Lock) == 36, "FarSettingsHistory.Lock");

// SCTL_ENUM: names under a root, or history entries for the history roots.
struct FarSettingsEnum {
  size_t StructSize;
  size_t Root;
  // Number of elements in whichever array is live. The root decides between Items and Histories,
  // and the element sizes differ (8 against 40 bytes), so walking the wrong member goes astray
  // from the second element on.
  size_t Count;
  union {
    const struct FarSettingsName* Items;
    const struct FarSettingsHistory* Histories;
  };
};
static_assert(sizeof(FarSettingsEnum) == 16, "FarSettingsEnum");
static_assert(offsetof(FarSettingsEnum, StructSize) == 0, "FarSettingsEnum.StructSize");
static_assert(offsetof(FarSettingsEnum, Root) == 4, "FarSettingsEnum.Root");
static_assert(offsetof(FarSettingsEnum, Count) == 8, "FarSettingsEnum.Count");
static_assert(offsetof(FarSettingsEnum, Items) == 12, "FarSettingsEnum.Items");
static_assert(offsetof(FarSettingsEnum, Histories) == 12, "FarSettingsEnum.Histories");

// SCTL_DELETE, SCTL_CREATESUBKEY, SCTL_OPENSUBKEY
struct FarSettingsValue {
  // Despite its name, the Value member holds the name of the entry or subkey to act on, not its
  // contents.
  size_t StructSize;
  size_t Root;
  const wchar_t* Value;
};
static_assert(sizeof(FarSettingsValue) == 12, "FarSettingsValue");
static_assert(offsetof(FarSettingsValue, StructSize) == 0, "FarSettingsValue.StructSize");
static_assert(offsetof(FarSettingsValue, Root) == 4, "FarSettingsValue.Root");
static_assert(offsetof(FarSettingsValue, Value) == 8, "FarSettingsValue.Value");

}  // namespace far3
