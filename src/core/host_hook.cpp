#include "core/host_hook.h"

#include <atomic>
#include <cstring>

#include "core/pe_imports.h"

namespace kestrix {

namespace {

typedef FARPROC(WINAPI* GetProcAddressFn)(HMODULE, LPCSTR);

std::atomic<GetProcAddressFn> g_HostReplacedGetProcAddress{nullptr};

// The unhooked lookup. Once the host is hooked this is the function the host
// entry held: our own import may share the host's import table (Kestrix
// linked into the executable), and calling through it would re-enter the
// hook.
GetProcAddressFn UnhookedGetProcAddress() {
  GetProcAddressFn replaced = g_HostReplacedGetProcAddress.load();
  return replaced ? replaced : &::GetProcAddress;
}

// A named export of a loaded system module, read from its export table;
// a forwarder is followed once. Null when it is not there.
FARPROC ExportFromTable(HMODULE module, const char* name, bool follow) {
  if (!module) return nullptr;
  const BYTE* base = reinterpret_cast<const BYTE*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return nullptr;
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (!dir.VirtualAddress) return nullptr;
  const IMAGE_EXPORT_DIRECTORY* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  const DWORD* names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
  const WORD* ordinals = reinterpret_cast<const WORD*>(base + exp->AddressOfNameOrdinals);
  const DWORD* functions = reinterpret_cast<const DWORD*>(base + exp->AddressOfFunctions);
  for (DWORD i = 0; i < exp->NumberOfNames; ++i) {
    if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), name) != 0) continue;
    DWORD rva = functions[ordinals[i]];
    if (rva < dir.VirtualAddress || rva >= dir.VirtualAddress + dir.Size)
      return reinterpret_cast<FARPROC>(const_cast<BYTE*>(base + rva));
    // "library.Function"
    const char* forward = reinterpret_cast<const char*>(base + rva);
    const char* dot = std::strchr(forward, '.');
    if (!follow || !dot || dot - forward >= 64) return nullptr;
    char library[72];
    std::memcpy(library, forward, (size_t)(dot - forward));
    std::strcpy(library + (dot - forward), ".dll");
    return ExportFromTable(GetModuleHandleA(library), dot + 1, false);
  }
  return nullptr;
}

// The system's own GetProcAddress, whatever import tables hold. Every
// Kestrix.dll in the process (one per plugin folder) hooks the host's entry
// and forwards to the hook before it; looking up a loader's filter through
// that chain would make every host lookup cost twice as much per copy.
GetProcAddressFn SystemGetProcAddress() {
  static std::atomic<GetProcAddressFn> system{nullptr};
  GetProcAddressFn fn = system.load();
  if (!fn) {
    fn = reinterpret_cast<GetProcAddressFn>(
        ExportFromTable(GetModuleHandleW(L"kernel32.dll"), "GetProcAddress", true));
    if (!fn) return UnhookedGetProcAddress();
    system.store(fn);
  }
  return fn;
}

bool HookGetProcAddressEntry(const ImportLibrary& library, void* context) {
  bool* found = static_cast<bool*>(context);
  ImportEntry entry;
  for (size_t i = 0; ReadImportEntry(library, i, &entry); ++i) {
    const char* name = ImportEntryName(library, entry);
    if (!name || std::strcmp(name, "GetProcAddress") != 0) continue;
    *found = true;
    const ULONG_PTR hook = reinterpret_cast<ULONG_PTR>(&HookedHostGetProcAddress);
    if (entry.value != hook) {
      // Published before the entry changes: a call arriving through the new
      // entry on another thread must find where to forward to.
      GetProcAddressFn previous = g_HostReplacedGetProcAddress.exchange(
          reinterpret_cast<GetProcAddressFn>(entry.value));
      if (!WriteImportEntry(entry.slot, hook)) g_HostReplacedGetProcAddress.store(previous);
    }
    return false;
  }
  return true;
}

}  // namespace

bool HookHostGetProcAddress() {
  bool found = false;
  ForEachImportLibrary(GetModuleHandleW(nullptr), &HookGetProcAddressEntry, &found);
  return found;
}

FARPROC WINAPI HookedHostGetProcAddress(HMODULE module, LPCSTR name) {
  GetProcAddressFn unhooked = UnhookedGetProcAddress();
  if (!IsOrdinalName(name)) {
    GetProcAddressFn filter =
        reinterpret_cast<GetProcAddressFn>(SystemGetProcAddress()(module, "KestrinGetProcAddress"));
    if (filter) return filter(module, name);
  }
  return unhooked(module, name);
}

FARPROC ReplacedHostGetProcAddress() {
  return reinterpret_cast<FARPROC>(g_HostReplacedGetProcAddress.load());
}

}  // namespace kestrix
