#include "core/pe_exports.h"

#include <cstring>

#include "core/pe_imports.h"

namespace kestrix {

namespace {

const size_t kMaxExportName = 256;

// A file mapped flat (not as an image): RVAs go through the section table.
struct FileView {
  const BYTE* base;
  size_t size;
  const IMAGE_NT_HEADERS32* nt;
};

// The file bytes at `rva`, null unless `bytes` of them lie inside one
// section's raw data (or the headers) and inside the file.
const BYTE* AtRva(const FileView& view, DWORD rva, size_t bytes) {
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(view.nt);
  const WORD count = view.nt->FileHeader.NumberOfSections;
  const size_t table = (size_t)(reinterpret_cast<const BYTE*>(sections) - view.base);
  if (table > view.size || sizeof(IMAGE_SECTION_HEADER) * count > view.size - table) return nullptr;
  DWORD offset = 0;
  bool mapped = false;
  if (rva < view.nt->OptionalHeader.SizeOfHeaders) {
    offset = rva;
    mapped = true;
  }
  for (WORD i = 0; !mapped && i < count; ++i) {
    const IMAGE_SECTION_HEADER& s = sections[i];
    DWORD extent = s.SizeOfRawData;
    if (rva >= s.VirtualAddress && rva - s.VirtualAddress < extent) {
      DWORD inSection = rva - s.VirtualAddress;
      if (bytes > extent - inSection) return nullptr;
      offset = s.PointerToRawData + inSection;
      mapped = true;
    }
  }
  if (!mapped || offset > view.size || bytes > view.size - offset) return nullptr;
  return view.base + offset;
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
    if (!name) continue;
    size_t room = view.size - (size_t)(reinterpret_cast<const BYTE*>(name) - view.base);
    size_t len = strnlen(name, room < kMaxExportName ? room : kMaxExportName);
    for (int k = 0; k < count; ++k)
      if (strlen(names[k]) == len && memcmp(names[k], name, len) == 0) found[k] = true;
  }
  return true;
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
      size.QuadPart < 0x40000000) {
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping) {
      const BYTE* base = static_cast<const BYTE*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
      if (base) {
        FileView view;
        view.base = base;
        view.size = (size_t)size.QuadPart;
        // The DOS and NT headers sit at the same offsets in the file as in
        // the image, so the loaded-image checks apply to the flat view.
        const IMAGE_NT_HEADERS* nt = CheckedNtHeaders(reinterpret_cast<HMODULE>(const_cast<BYTE*>(base)));
        if (nt && (size_t)(reinterpret_cast<const BYTE*>(nt) - base) + sizeof(IMAGE_NT_HEADERS32) <= view.size) {
          view.nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(nt);
          ok = ReadExports(view, names, count, found);
        }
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
