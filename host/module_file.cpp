/*
 * Reads a whole file into one string, walks its PE headers and its export and import tables by
 * offset, and picks a module kind from the export names. ReadModuleFile drives the work: ReadAll
 * fills the buffer, an Image over it checks the headers in two steps, and ReadExports and
 * ReadImports use its address lookup to fill the result. The Image steps must run in that order,
 * because each sets positions the next one needs. Structures are copied out through bounds checks,
 * so a cut or damaged table just ends early.
 */
#include "module_file.h"

#include <windows.h>

#include <cctype>
#include <cstring>

namespace simhost {
namespace {

// Larger files are not plugins anyone ships; reading stops there.
constexpr DWORD kMaxFileBytes = 256u << 20;
// Bounds the name loop and each library's thunk loop, so a damaged count such as 0xFFFFFFFF costs
// at most 65536 steps.
constexpr size_t kMaxNames = 65536;

bool ReadAll(const std::wstring& path, std::string* bytes) {
  // Sharing read, write and delete lets the open succeed beside a process that already holds the
  // file with such access.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  // GetFileSize returns only the low half of the size. A file of 4 GB plus 10 bytes would look
  // like 10 bytes without the test on the high half.
  bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxFileBytes;
  if (ok) {
    bytes->resize(size);
    DWORD read = 0;
    // An empty file counts as read, so it ends up as NotModule rather than Missing. A short read
    // is a failure.
    ok = size == 0 || (ReadFile(file, &(*bytes)[0], size, &read, nullptr) && read == size);
  }
  CloseHandle(file);
  return ok;
}

class Image {
 public:
  explicit Image(const std::string& bytes) : m_Bytes(bytes) {}

  template <typename T>
  bool At(size_t offset, T* value) const {
    // The offset is tested first so that the subtraction cannot wrap. With 100 bytes and a 4-byte
    // T, offset 96 passes and 97 fails.
    if (offset > m_Bytes.size() || m_Bytes.size() - offset < sizeof(T)) return false;
    memcpy(value, m_Bytes.data() + offset, sizeof(T));
    return true;
  }

  bool ReadHeaders() {
    IMAGE_DOS_HEADER dos;
    if (!At(0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return false;
    // A negative e_lfanew becomes an offset of 2 GB or more, which lies beyond the largest buffer,
    // so At refuses it.
    m_Nt = static_cast<size_t>(static_cast<DWORD>(dos.e_lfanew));
    DWORD signature = 0;
    if (!At(m_Nt, &signature) || signature != IMAGE_NT_SIGNATURE) return false;
    return At(m_Nt + 4, &m_File);
  }

  const IMAGE_FILE_HEADER& FileHeader() const { return m_File; }

  bool ReadOptional() {
    size_t optional = m_Nt + 4 + sizeof(IMAGE_FILE_HEADER);
    // The fixed part takes 96 bytes and the 16 directories 128. The fixed part must be complete;
    // directories may be missing.
    if (m_File.SizeOfOptionalHeader < sizeof(IMAGE_OPTIONAL_HEADER32) - sizeof(m_Optional.DataDirectory))
      return false;
    memset(&m_Optional, 0, sizeof(m_Optional));
    // Directories the file leaves out stay zero and read as absent; bytes beyond the known
    // structure are not copied.
    size_t take = m_File.SizeOfOptionalHeader < sizeof(m_Optional) ? m_File.SizeOfOptionalHeader : sizeof(m_Optional);
    if (optional > m_Bytes.size() || m_Bytes.size() - optional < take) return false;
    memcpy(&m_Optional, m_Bytes.data() + optional, take);
    if (m_Optional.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) return false;
    // Uses the size the file states, not the bytes taken, so a longer optional header is skipped
    // whole.
    m_Sections = optional + m_File.SizeOfOptionalHeader;
    return true;
  }

  IMAGE_DATA_DIRECTORY Directory(int index) const {
    IMAGE_DATA_DIRECTORY none = {0, 0};
    // The count comes from the file and may exceed the array, so the index is held to both limits.
    if (static_cast<DWORD>(index) >= m_Optional.NumberOfRvaAndSizes || index >= IMAGE_NUMBEROF_DIRECTORY_ENTRIES)
      return none;
    return m_Optional.DataDirectory[index];
  }

  // File offset of an address relative to the image base; false when no
  // section holds it.
  bool Offset(DWORD rva, size_t* offset) const {
    for (WORD i = 0; i < m_File.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section;
      if (!At(m_Sections + i * sizeof(IMAGE_SECTION_HEADER), &section)) return false;
      // Either size can be the larger one. With VirtualAddress 0x1000, PointerToRawData 0x400, raw
      // size 0x200 and virtual size 0x300, rva 0x1100 gives offset 0x500, while 0x1250 is inside
      // the section but has no bytes in the file.
      DWORD size = section.Misc.VirtualSize > section.SizeOfRawData ? section.Misc.VirtualSize : section.SizeOfRawData;
      if (rva >= section.VirtualAddress && rva - section.VirtualAddress < size) {
        DWORD into = rva - section.VirtualAddress;
        if (into >= section.SizeOfRawData) return false;
        *offset = static_cast<size_t>(section.PointerToRawData) + into;
        return *offset < m_Bytes.size();
      }
    }
    // Headers are mapped at the same distance from the base as in the file, so here the address is
    // the offset.
    if (rva < m_Optional.SizeOfHeaders && rva < m_Bytes.size()) {
      *offset = rva;
      return true;
    }
    return false;
  }

  bool String(DWORD rva, std::string* text) const {
    size_t offset = 0;
    if (!Offset(rva, &offset)) return false;
    size_t end = m_Bytes.find('\0', offset);
    // The terminator must lie within the buffer and within 512 characters of the start; otherwise
    // `text` is left as it was.
    if (end == std::string::npos || end - offset > 512) return false;
    text->assign(m_Bytes, offset, end - offset);
    return true;
  }

 private:
  // A reference, not a copy: the string must outlive the Image and stay unchanged while it is in
  // use.
  const std::string& m_Bytes;
  size_t m_Nt = 0;
  size_t m_Sections = 0;
  IMAGE_FILE_HEADER m_File = {};
  IMAGE_OPTIONAL_HEADER32 m_Optional = {};
};

void ReadExports(const Image& image, ModuleFile* module) {
  IMAGE_DATA_DIRECTORY dir = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
  size_t offset = 0;
  IMAGE_EXPORT_DIRECTORY exports;
  if (!dir.VirtualAddress || !image.Offset(dir.VirtualAddress, &offset) || !image.At(offset, &exports)) return;
  size_t names = 0;
  if (!exports.AddressOfNames || !image.Offset(exports.AddressOfNames, &names)) return;
  for (DWORD i = 0; i < exports.NumberOfNames && i < kMaxNames; ++i) {
    DWORD rva = 0;
    std::string name;
    // A bad entry ends the table, and the names already read are kept.
    if (!image.At(names + i * sizeof(DWORD), &rva) || !image.String(rva, &name)) break;
    module->exports.push_back(name);
  }
}

void ReadImports(const Image& image, ModuleFile* module) {
  IMAGE_DATA_DIRECTORY dir = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
  size_t offset = 0;
  if (!dir.VirtualAddress || !image.Offset(dir.VirtualAddress, &offset)) return;
  for (size_t d = 0; d < 4096; ++d) {
    IMAGE_IMPORT_DESCRIPTOR descriptor;
    if (!image.At(offset + d * sizeof(descriptor), &descriptor) || !descriptor.Name) break;
    std::string library;
    if (!image.String(descriptor.Name, &library)) break;
    // FirstThunk may hold bound addresses instead of names, so the original table is preferred
    // where there is one.
    DWORD table = descriptor.OriginalFirstThunk ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
    size_t thunks = 0;
    // Only this library is skipped; the descriptors after it are still read.
    if (!table || !image.Offset(table, &thunks)) continue;
    for (size_t i = 0; i < kMaxNames; ++i) {
      DWORD thunk = 0;
      if (!image.At(thunks + i * sizeof(DWORD), &thunk) || !thunk) break;
      ModuleImport import{library, std::string()};
      // Bit 31 marks an import by ordinal and leaves the function empty. Otherwise the thunk
      // points to a 2-byte hint before the name: 0x2050 has its name at 0x2052.
      if (!(thunk & IMAGE_ORDINAL_FLAG32) && !image.String(thunk + 2, &import.function)) break;
      module->imports.push_back(import);
    }
  }
}

bool SameLibrary(const std::string& a, const char* b) {
  std::string x = a, y = b;
  for (std::string* s : {&x, &y}) {
    for (char& c : *s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    // Runs after the lowering, so "KERNEL32.DLL" and "kernel32" both become "kernel32". A name
    // that is just ".dll" is not cut to nothing.
    if (s->size() > 4 && s->compare(s->size() - 4, 4, ".dll") == 0) s->resize(s->size() - 4);
  }
  return x == y;
}

}  // namespace

bool ModuleFile::Exports(const char* name) const {
  for (const std::string& e : exports)
    if (e == name) return true;
  return false;
}

bool ModuleFile::Imports(const char* library, const char* function) const {
  for (const ModuleImport& i : imports)
    if (i.function == function && (!*library || SameLibrary(i.library, library))) return true;
  return false;
}

ModuleFile ReadModuleFile(const std::wstring& path) {
  ModuleFile module;
  std::string bytes;
  if (!ReadAll(path, &bytes)) return module;
  Image image(bytes);
  // The bytes are in hand, so every early return from here until a later assignment reports
  // NotModule instead of the default Missing.
  module.kind = ModuleKind::NotModule;
  if (!image.ReadHeaders()) return module;
  if (image.FileHeader().Machine != IMAGE_FILE_MACHINE_I386) {
    module.kind = ModuleKind::Not32Bit;
    return module;
  }
  if (!image.ReadOptional()) return module;
  ReadExports(image, &module);
  ReadImports(image, &module);
  // The order decides when several exports are present: a DLL with both GetGlobalInfoW and
  // SetStartupInfoW counts as Far 3. The export list must be filled before this.
  if (!(image.FileHeader().Characteristics & IMAGE_FILE_DLL))
    module.kind = ModuleKind::NotDll;
  else if (module.Exports("InitPlugin"))
    module.kind = ModuleKind::Kestrix;
  else if (module.Exports("GetGlobalInfoW"))
    module.kind = module.Exports("KestrinGetProcAddress") ? ModuleKind::KestrixLoader : ModuleKind::Far3Plugin;
  else if (module.Exports("SetStartupInfoW"))
    module.kind = ModuleKind::Far2Plugin;
  else if (module.Exports("SetStartupInfo"))
    module.kind = ModuleKind::Far1Plugin;
  else
    module.kind = ModuleKind::NotPlugin;
  return module;
}

const wchar_t* ModuleKindText(ModuleKind kind) {
  // There is no default case, so a compiler that checks enum switches can point at a new kind
  // without a text.
  switch (kind) {
    case ModuleKind::Missing: return L"no such file, or it cannot be read";
    case ModuleKind::NotModule: return L"not a Windows module";
    case ModuleKind::Not32Bit: return L"a module for another machine than 32-bit x86";
    case ModuleKind::NotDll: return L"a program, not a library";
    case ModuleKind::Kestrix: return L"Kestrix.dll itself";
    case ModuleKind::KestrixLoader: return L"a Kestrix loader (a Far 3 plugin)";
    case ModuleKind::Far3Plugin: return L"a Far 3 plugin";
    case ModuleKind::Far2Plugin: return L"a Far 2 Unicode plugin";
    case ModuleKind::Far1Plugin: return L"an ANSI Far 1 plugin";
    case ModuleKind::NotPlugin: return L"a library that is not a Far plugin";
  }
  return L"?";
}

const wchar_t* ModuleKindId(ModuleKind kind) {
  switch (kind) {
    case ModuleKind::Missing: return L"missing";
    case ModuleKind::NotModule: return L"not-module";
    case ModuleKind::Not32Bit: return L"not-32-bit";
    case ModuleKind::NotDll: return L"not-dll";
    case ModuleKind::Kestrix: return L"kestrix";
    case ModuleKind::KestrixLoader: return L"loader";
    case ModuleKind::Far3Plugin: return L"far3";
    case ModuleKind::Far2Plugin: return L"far2";
    case ModuleKind::Far1Plugin: return L"far1";
    case ModuleKind::NotPlugin: return L"not-plugin";
  }
  return L"?";
}

}  // namespace simhost
