// GetProcAddress hook in the import tables of the wrapped Far 2 libraries.
// Lookups on a loader module yield its wrapped library's Far 2 export, a
// Far 3 plugin's GetPluginInfoW/GetOpenPluginInfoW stay hidden from Far 2
// code, and GetProcAddress itself yields the replacement. Hooks are never
// removed; records and the table live until the process ends.
#pragma once

#include <windows.h>

#include <cstddef>

namespace kestrix {

const size_t kHookTableCapacity = 255;  // table entries, terminator included
const size_t kHookLabelChars = 128;

// One hooked function; the table ends at an entry whose replacement is null.
struct HookTableEntry {
  FARPROC replacement;     // written into import tables
  const char* name;        // exported name of the hooked function
  const wchar_t* library;  // library that exports it
  HMODULE libraryHandle;   // filled when the table is completed
  FARPROC target;          // the hooked function itself, filled likewise
};

// One import entry changed (or to be changed) in a hooked module.
struct ImportPatch {
  ULONG_PTR* mp_Entry;  // the import-address entry; null while the slot is empty
  ULONG_PTR mn_Found;   // value found there
  ULONG_PTR mn_Write;   // value to write
  bool mb_Written;
  size_t mn_TableEntry;  // the hooked function (index into the hook table)
};

const size_t kPatchCapacity = 255;  // import entries patched per module

// One per hooked module. Every import entry that refers to a hooked
// function gets a patch slot of its own: a library may import the same
// function through several import descriptors, and each entry is patched.
struct HookedModuleRecord {
  bool mb_InUse;
  int mn_State;  // 1 = hooked
  HMODULE mh_Module;
  wchar_t ms_Label[kHookLabelChars];
  HookedModuleRecord* mp_Next;
  HookedModuleRecord* mp_Prev;
  unsigned mn_PatchCount;  // slots in use, from the first
  bool mb_RefersToHooked;  // some import entry refers to a hooked function
  // Identity of the image walked, to tell a later image at the same address.
  DWORD mn_TimeDateStamp;
  DWORD mn_SizeOfImage;
  DWORD mn_EntryPoint;
  ImportPatch m_Patches[kPatchCapacity];
};

// Hooks the imports of `module`. A module is walked once; an image unloaded
// and replaced at the same address (reloaded, or another library) is walked
// afresh. `label` names the module in its record; `byName` also
// matches entries by imported name, not only by the address they hold.
// True when at least one import entry refers to a hooked function, hooked
// now or before.
bool HookModule(const wchar_t* label, HMODULE module, bool byName);

// The replacement written into the wrapped libraries' import tables.
FARPROC WINAPI HookedModuleGetProcAddress(HMODULE module, LPCSTR name);

// Inspection, for diagnostics and tests. Records are never released, so the
// pointer stays valid; null when the module has no record.
const HookedModuleRecord* FindHookedModule(HMODULE module);
size_t HookedModuleCount();
// The hook table, or null before the first HookModule.
const HookTableEntry* HookTable();

}  // namespace kestrix
