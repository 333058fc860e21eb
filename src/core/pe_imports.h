// Reading the import directory of a loaded image, for the GetProcAddress
// hooks. Every read is preceded by a readability check, so a damaged or
// half-mapped image ends the walk instead of faulting.
#pragma once

#include <windows.h>

#include <cstddef>

namespace kestrix {

// True when all `size` bytes at `p` lie in committed, readable memory.
bool IsReadableMemory(const void* p, size_t size);

// True when `s` can be read up to its terminator or up to `maxChars`
// characters, whichever comes first (the IsBadStringPtrA contract).
bool IsReadableString(const char* s, size_t maxChars);

// True for a GetProcAddress name argument that is an ordinal.
inline bool IsOrdinalName(LPCSTR name) {
  return reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF;
}

// The NT headers of a loaded image, or null unless: the handle is neither
// null nor all-ones and is 4-byte aligned, the DOS header is readable and
// starts with "MZ", and the NT headers it names are readable and start with
// "PE\0\0".
const IMAGE_NT_HEADERS* CheckedNtHeaders(HMODULE module);

// CheckedNtHeaders passes and the image has an import directory.
bool HasImportDirectory(HMODULE module);

// One import-address entry of an import descriptor.
struct ImportEntry {
  ULONG_PTR* slot;        // the import-address entry itself (writable target)
  ULONG_PTR value;        // what the entry holds now
  ULONG_PTR nameValue;    // matching import-name entry (the entry again when
                          // the descriptor has no name table)
};

// One import descriptor, with its two tables resolved to addresses.
struct ImportLibrary {
  HMODULE image;
  const ULONG_PTR* nameTable;   // import-name table, or the address table
  ULONG_PTR* addressTable;
};

// Calls visit(library, context) for each import descriptor of `module`
// (directory size / descriptor size entries, ending early at a descriptor
// without a name or with neither table). Ends when `visit` returns false.
// Returns false when the image fails CheckedNtHeaders or has no import
// directory.
typedef bool (*ImportLibraryVisitor)(const ImportLibrary& library, void* context);
bool ForEachImportLibrary(HMODULE module, ImportLibraryVisitor visit, void* context);

// Reads entry `index` of `library`. False at the end of the tables: an entry
// that is zero or unreadable in either table.
bool ReadImportEntry(const ImportLibrary& library, size_t index, ImportEntry* entry);

// The imported name of `entry`, or null when it has none that can be read:
// imported by ordinal, the name entry is the address entry (already bound),
// or the import-by-name record or its name is unreadable.
const char* ImportEntryName(const ImportLibrary& library, const ImportEntry& entry);

// Writes `value` into an import-address entry, lifting the page protection
// for the write. False, and the entry unchanged, when the protection cannot
// be lifted.
bool WriteImportEntry(ULONG_PTR* slot, ULONG_PTR value);

}  // namespace kestrix
