/*
 * Walks the import directory of an image already mapped into this process and replaces single
 * address entries in it. CheckedNtHeaders validates the headers first, and ForEachImportLibrary
 * then turns each descriptor into an ImportLibrary for the visitor. With that, a caller steps
 * ReadImportEntry through rising indexes until it returns false, asks ImportEntryName for the name
 * and passes the entry's slot to WriteImportEntry. Nothing is cached between calls.
 */
#include "core/pe_imports.h"

#include "core/guarded_read.h"

namespace kestrix {

namespace {

// Longest import name read before comparing; comparisons stop at the first
// difference, so this only has to exceed the names we look for.
const size_t kMaxImportName = 256;

const IMAGE_DATA_DIRECTORY* ImportDirectoryOf(HMODULE module) {
  const IMAGE_NT_HEADERS* nt = CheckedNtHeaders(module);
  if (!nt) return nullptr;
  // The header says how many directory slots are valid. The import slot has index 1, so at least
  // two must be present before it may be read.
  if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT) return nullptr;
  const IMAGE_DATA_DIRECTORY* dir =
      &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  return dir->VirtualAddress ? dir : nullptr;
}

// A module handle is the image's base address, so adding an RVA to it gives a usable pointer.
template <typename T>
T* AtRva(HMODULE image, ULONG_PTR rva) {
  return reinterpret_cast<T*>(reinterpret_cast<ULONG_PTR>(image) + rva);
}

}  // namespace

bool IsReadableMemory(const void* p, size_t size) { return CanReadMemory(p, size); }

// Asks for the end of the readable region once per region, not per character, then scans up to it.
// A null string passes only when maxChars is 0. Running out of maxChars also returns true, so true
// does not prove there is a terminator.
bool IsReadableString(const char* s, size_t maxChars) {
  if (!s) return maxChars == 0;
  size_t left = maxChars;
  while (left) {
    const char* regionEnd = ReadableEnd(s);
    if (!regionEnd) return false;
    for (; s < regionEnd && left; ++s, --left) {
      if (*s == '\0') return true;
    }
  }
  return true;
}

const IMAGE_NT_HEADERS* CheckedNtHeaders(HMODULE module) {
  const ULONG_PTR base = reinterpret_cast<ULONG_PTR>(module);
  // The alignment test also turns away the handles LoadLibraryEx tags in their low bits for
  // data-file loads, which are not plain base addresses.
  if (base == 0 || base == ~static_cast<ULONG_PTR>(0) || (base & 3) != 0) return nullptr;
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  if (!IsReadableMemory(dos, sizeof(*dos)) || dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  // The offset is signed; a negative one would lead to an address before the image.
  if (dos->e_lfanew < 0) return nullptr;
  const IMAGE_NT_HEADERS* nt = AtRva<const IMAGE_NT_HEADERS>(module, static_cast<ULONG_PTR>(dos->e_lfanew));
  if (!IsReadableMemory(nt, sizeof(*nt)) || nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
  return nt;
}

bool HasImportDirectory(HMODULE module) { return ImportDirectoryOf(module) != nullptr; }

bool ForEachImportLibrary(HMODULE module, ImportLibraryVisitor visit, void* context) {
  const IMAGE_DATA_DIRECTORY* dir = ImportDirectoryOf(module);
  if (!dir) return false;
  const IMAGE_IMPORT_DESCRIPTOR* descriptors =
      AtRva<const IMAGE_IMPORT_DESCRIPTOR>(module, dir->VirtualAddress);
  // The division drops a partial descriptor: a size of 70 with 20-byte descriptors allows 3.
  const size_t count = dir->Size / sizeof(IMAGE_IMPORT_DESCRIPTOR);
  for (size_t i = 0; i < count; ++i) {
    const IMAGE_IMPORT_DESCRIPTOR* d = descriptors + i;
    if (!IsReadableMemory(d, sizeof(*d)) || d->Name == 0) break;
    // Without an address table there is nothing to patch, and treating RVA 0
    // as one would point the walk at the image's own headers.
    if (d->FirstThunk == 0) break;
    ImportLibrary library;
    library.image = module;
    library.addressTable = AtRva<ULONG_PTR>(module, d->FirstThunk);
    library.nameTable = d->OriginalFirstThunk
                            ? AtRva<const ULONG_PTR>(module, d->OriginalFirstThunk)
                            : library.addressTable;
    // A visitor that stops early still yields true: the result tells that a directory was found,
    // not that the walk was complete.
    if (!visit(library, context)) break;
  }
  return true;
}

bool ReadImportEntry(const ImportLibrary& library, size_t index, ImportEntry* entry) {
  ULONG_PTR* slot = library.addressTable + index;
  const ULONG_PTR* name = library.nameTable + index;
  if (!IsReadableMemory(slot, sizeof(*slot)) || !IsReadableMemory(name, sizeof(*name))) return false;
  if (*slot == 0 || *name == 0) return false;
  entry->slot = slot;
  entry->value = *slot;
  entry->nameValue = *name;
  return true;
}

const char* ImportEntryName(const ImportLibrary& library, const ImportEntry& entry) {
  // This test comes first because a bound entry holds an address, which must not be used as an RVA
  // below.
  if (entry.nameValue == entry.value) return nullptr;
  if (IMAGE_SNAP_BY_ORDINAL(entry.nameValue)) return nullptr;
  const IMAGE_IMPORT_BY_NAME* byName = AtRva<const IMAGE_IMPORT_BY_NAME>(library.image, entry.nameValue);
  // Four bytes cover the 2-byte hint and the start of the name; the string check then covers the
  // rest.
  if (!IsReadableMemory(byName, 4)) return nullptr;
  const char* name = reinterpret_cast<const char*>(byName->Name);
  return IsReadableString(name, kMaxImportName) ? name : nullptr;
}

bool WriteImportEntry(ULONG_PTR* slot, ULONG_PTR value) {
  DWORD previous = 0;
  if (!VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &previous)) return false;
  // Other threads may be calling through the entry: replace it in one store.
  InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(slot), reinterpret_cast<PVOID>(value));
  // VirtualProtect fails without a place for the old protection, so the restoring call needs this
  // variable too.
  DWORD ignored = 0;
  VirtualProtect(slot, sizeof(*slot), previous, &ignored);
  return true;
}

}  // namespace kestrix
