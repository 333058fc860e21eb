#include "core/pe_exports.h"

#include <cstring>

#include "core/pe_imports.h"

namespace kestrix {

namespace {

const size_t kMaxExportName = 256;

// A file's bytes flat in memory (not as an image): RVAs go through the
// section table. `base` holds the first `size` bytes of the file (all of
// it, or its headers); `window`, when set, holds `windowBytes` bytes from
// file offset `windowStart` (the export data).
struct FileView {
  const BYTE* base = nullptr;
  size_t size = 0;
  const IMAGE_NT_HEADERS32* nt = nullptr;
  size_t fileSize = 0;
  const BYTE* window = nullptr;
  size_t windowStart = 0;
  size_t windowBytes = 0;
  mutable bool outside = false;  // an RVA led to bytes of the file not held
};

// The file offset of `bytes` bytes at `rva`, when they lie inside one
// section's raw data (or the headers) and inside the file.
bool OffsetOfRva(const FileView& view, DWORD rva, size_t bytes, size_t* offset) {
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(view.nt);
  const WORD count = view.nt->FileHeader.NumberOfSections;
  const size_t table = (size_t)(reinterpret_cast<const BYTE*>(sections) - view.base);
  if (table > view.size || sizeof(IMAGE_SECTION_HEADER) * count > view.size - table) return false;
  DWORD at = 0;
  bool mapped = false;
  if (rva < view.nt->OptionalHeader.SizeOfHeaders) {
    at = rva;
    mapped = true;
  }
  for (WORD i = 0; !mapped && i < count; ++i) {
    const IMAGE_SECTION_HEADER& s = sections[i];
    DWORD extent = s.SizeOfRawData;
    if (rva >= s.VirtualAddress && rva - s.VirtualAddress < extent) {
      DWORD inSection = rva - s.VirtualAddress;
      if (bytes > extent - inSection) return false;
      at = s.PointerToRawData + inSection;
      mapped = true;
    }
  }
  if (!mapped || at > view.fileSize || bytes > view.fileSize - at) return false;
  *offset = at;
  return true;
}

// The held bytes at file `offset`; null (and `outside` set) when the file
// has them but the view does not.
const BYTE* HeldAt(const FileView& view, size_t offset, size_t bytes) {
  if (offset <= view.size && bytes <= view.size - offset) return view.base + offset;
  if (view.window && offset >= view.windowStart && offset - view.windowStart <= view.windowBytes &&
      bytes <= view.windowBytes - (offset - view.windowStart))
    return view.window + (offset - view.windowStart);
  view.outside = true;
  return nullptr;
}

const BYTE* AtRva(const FileView& view, DWORD rva, size_t bytes) {
  size_t offset = 0;
  return OffsetOfRva(view, rva, bytes, &offset) ? HeldAt(view, offset, bytes) : nullptr;
}

// How many held bytes follow `p` (a pointer HeldAt gave).
size_t HeldAfter(const FileView& view, const BYTE* p) {
  if (p >= view.base && p < view.base + view.size) return (size_t)(view.base + view.size - p);
  return (size_t)(view.window + view.windowBytes - p);
}

bool ReadExports(const FileView& view, const char* const* names, int count, bool* found) {
  const IMAGE_NT_HEADERS32* nt = view.nt;
  if (nt->FileHeader.Machine != IMAGE_FILE_MACHINE_I386 ||
      nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
    return false;
  if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT) return true;
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (!dir.VirtualAddress) return true;  // exports nothing
  const IMAGE_EXPORT_DIRECTORY* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
      AtRva(view, dir.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY)));
  if (!exports) return false;
  const DWORD n = exports->NumberOfNames;
  if (n > 0x10000) return false;
  const DWORD* nameRvas =
      reinterpret_cast<const DWORD*>(AtRva(view, exports->AddressOfNames, sizeof(DWORD) * n));
  if (n && !nameRvas) return false;
  for (DWORD i = 0; i < n; ++i) {
    const char* name = reinterpret_cast<const char*>(AtRva(view, nameRvas[i], 1));
    if (!name) {
      if (view.outside) return false;
      continue;
    }
    size_t room = HeldAfter(view, reinterpret_cast<const BYTE*>(name));
    size_t len = strnlen(name, room < kMaxExportName ? room : kMaxExportName);
    // A name that runs to the end of a window may go on in the file.
    if (len == room && view.window && room < kMaxExportName) {
      size_t offset = 0;
      if (OffsetOfRva(view, nameRvas[i], 1, &offset) && offset + room < view.fileSize) {
        view.outside = true;
        return false;
      }
    }
    for (int k = 0; k < count; ++k)
      if (strlen(names[k]) == len && memcmp(names[k], name, len) == 0) found[k] = true;
  }
  return true;
}

// Points the view's NT headers into its first bytes; false when they are
// not there whole.
bool FindNtHeaders(FileView& view) {
  if (view.size < sizeof(IMAGE_DOS_HEADER)) return false;
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(view.base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0) return false;
  const size_t at = (size_t)dos->e_lfanew;
  if (at > view.size || sizeof(IMAGE_NT_HEADERS32) > view.size - at) return false;
  view.nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(view.base + at);
  return view.nt->Signature == IMAGE_NT_SIGNATURE;
}

bool ReadAt(HANDLE file, size_t offset, BYTE* out, size_t bytes) {
  OVERLAPPED at = {};
  at.Offset = (DWORD)offset;
  DWORD got = 0;
  return ReadFile(file, out, (DWORD)bytes, &got, &at) && got == bytes;
}

const size_t kHeaderBytes = 4096;
const size_t kMaxWindowBytes = 256 * 1024;

// The exports from the file's headers and its export data alone, read
// with two small reads. 1: done (`ok` is the answer); 0: the file needs a
// full view (headers or export data where two reads do not reach).
int ReadExportsInPieces(HANDLE file, size_t fileSize, const char* const* names, int count,
                        bool* found, bool* ok) {
  BYTE headers[kHeaderBytes];
  FileView view;
  view.base = headers;
  view.size = fileSize < kHeaderBytes ? fileSize : kHeaderBytes;
  view.fileSize = fileSize;
  if (!ReadAt(file, 0, headers, view.size)) return 0;
  if (!FindNtHeaders(view)) {
    if (view.size == fileSize) {  // all of it: not an image
      *ok = false;
      return 1;
    }
    return 0;
  }
  const IMAGE_NT_HEADERS32* nt = view.nt;
  const size_t table = (size_t)(reinterpret_cast<const BYTE*>(IMAGE_FIRST_SECTION(nt)) - view.base);
  if (view.size < fileSize &&
      (table > view.size ||
       sizeof(IMAGE_SECTION_HEADER) * nt->FileHeader.NumberOfSections > view.size - table))
    return 0;  // a section table beyond the first bytes
  BYTE* window = nullptr;
  if (view.size < fileSize && nt->FileHeader.Machine == IMAGE_FILE_MACHINE_I386 &&
      nt->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC &&
      nt->OptionalHeader.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_EXPORT) {
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    size_t offset = 0;
    if (dir.VirtualAddress &&
        OffsetOfRva(view, dir.VirtualAddress, sizeof(IMAGE_EXPORT_DIRECTORY), &offset)) {
      size_t bytes = dir.Size > sizeof(IMAGE_EXPORT_DIRECTORY) ? dir.Size : sizeof(IMAGE_EXPORT_DIRECTORY);
      if (bytes > fileSize - offset) bytes = fileSize - offset;
      if (bytes > kMaxWindowBytes) return 0;
      window = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
      if (!window) return 0;
      if (!ReadAt(file, offset, window, bytes)) {
        VirtualFree(window, 0, MEM_RELEASE);
        return 0;
      }
      view.window = window;
      view.windowStart = offset;
      view.windowBytes = bytes;
    }
  }
  *ok = ReadExports(view, names, count, found);
  if (window) VirtualFree(window, 0, MEM_RELEASE);
  if (view.outside) {
    for (int k = 0; k < count; ++k) found[k] = false;
    return 0;
  }
  return 1;
}

}  // namespace

bool FileExportsNames(const wchar_t* path, const char* const* names, int count, bool* found) {
  for (int k = 0; k < count; ++k) found[k] = false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = false;
  if (GetFileSizeEx(file, &size) && size.QuadPart >= (LONGLONG)sizeof(IMAGE_DOS_HEADER) &&
      size.QuadPart < 0x40000000 &&
      // Two small reads cost far less than a mapping of the file and its
      // view (under Wine, a fraction); the mapping is for the files whose
      // headers or export data the reads do not reach.
      !ReadExportsInPieces(file, (size_t)size.QuadPart, names, count, found, &ok)) {
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping) {
      const BYTE* base = static_cast<const BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
      if (base) {
        FileView view;
        view.base = base;
        view.size = view.fileSize = (size_t)size.QuadPart;
        ok = FindNtHeaders(view) && ReadExports(view, names, count, found);
        UnmapViewOfFile(base);
      }
      CloseHandle(mapping);
    }
  }
  CloseHandle(file);
  if (!ok)
    for (int k = 0; k < count; ++k) found[k] = false;
  return ok;
}

}  // namespace kestrix
