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
        reinterpret_cast<GetProcAddressFn>(unhooked(module, "KestrinGetProcAddress"));
    if (filter) return filter(module, name);
  }
  return unhooked(module, name);
}

FARPROC ReplacedHostGetProcAddress() {
  return reinterpret_cast<FARPROC>(g_HostReplacedGetProcAddress.load());
}

}  // namespace kestrix
