/*
 * Redirects import entries of the running program to counting replacements that pass each call on
 * to the original function. The constructor first records every slot and its original value in
 * g_patches, then writes the replacements; the destructor writes the originals back. The
 * replacements have fixed Win32 signatures and receive no object, so the counters, the path list
 * and the table are globals shared by all objects. Only one object may live at a time: a second
 * would record the replacements as originals, and they would then call themselves.
 */
#include "support/profile_calls.h"

#include <cstring>

#include "core/pe_imports.h"

namespace testing_support {
namespace {

int g_reads = 0, g_writes = 0, g_sectionWrites = 0;
std::vector<std::wstring>* g_loaded = nullptr;

struct Patch {
  const char* name;
  void* replacement;
  // Null when the program does not import the function; original has a meaning only when this is
  // set.
  ULONG_PTR* slot;
  ULONG_PTR original;
};

// Declared early because the replacements need the lookup, while the table it searches needs their
// addresses.
Patch* Find(const char* name);

// The name must be spelled as in g_patches, since the result of Find is used unchecked.
template <typename Fn>
Fn Original(const char* name) {
  return reinterpret_cast<Fn>(Find(name)->original);
}

DWORD WINAPI CountedGetString(LPCWSTR s, LPCWSTR k, LPCWSTR d, LPWSTR out, DWORD n, LPCWSTR f) {
  ++g_reads;
  return Original<decltype(&GetPrivateProfileStringW)>("GetPrivateProfileStringW")(s, k, d, out, n, f);
}
UINT WINAPI CountedGetInt(LPCWSTR s, LPCWSTR k, INT d, LPCWSTR f) {
  ++g_reads;
  return Original<decltype(&GetPrivateProfileIntW)>("GetPrivateProfileIntW")(s, k, d, f);
}
DWORD WINAPI CountedGetSection(LPCWSTR s, LPWSTR out, DWORD n, LPCWSTR f) {
  ++g_reads;
  return Original<decltype(&GetPrivateProfileSectionW)>("GetPrivateProfileSectionW")(s, out, n, f);
}
BOOL WINAPI CountedWriteString(LPCWSTR s, LPCWSTR k, LPCWSTR v, LPCWSTR f) {
  ++g_writes;
  return Original<decltype(&WritePrivateProfileStringW)>("WritePrivateProfileStringW")(s, k, v, f);
}
BOOL WINAPI CountedWriteSection(LPCWSTR s, LPCWSTR t, LPCWSTR f) {
  ++g_writes;
  // A section write counts in both totals: two string writes and one section write give Writes() 3
  // and SectionWrites() 1.
  ++g_sectionWrites;
  return Original<decltype(&WritePrivateProfileSectionW)>("WritePrivateProfileSectionW")(s, t, f);
}
HMODULE WINAPI CountedLoadLibraryEx(LPCWSTR path, HANDLE file, DWORD flags) {
  // A null path is recorded as an empty string, because a std::wstring cannot be built from null.
  if (g_loaded) g_loaded->push_back(path ? path : L"");
  return Original<decltype(&LoadLibraryExW)>("LoadLibraryExW")(path, file, flags);
}
HMODULE WINAPI CountedLoadLibrary(LPCWSTR path) {
  if (g_loaded) g_loaded->push_back(path ? path : L"");
  return Original<decltype(&LoadLibraryW)>("LoadLibraryW")(path);
}

Patch g_patches[] = {
    {"GetPrivateProfileStringW", reinterpret_cast<void*>(&CountedGetString), nullptr, 0},
    {"GetPrivateProfileIntW", reinterpret_cast<void*>(&CountedGetInt), nullptr, 0},
    {"GetPrivateProfileSectionW", reinterpret_cast<void*>(&CountedGetSection), nullptr, 0},
    {"WritePrivateProfileStringW", reinterpret_cast<void*>(&CountedWriteString), nullptr, 0},
    {"WritePrivateProfileSectionW", reinterpret_cast<void*>(&CountedWriteSection), nullptr, 0},
    {"LoadLibraryExW", reinterpret_cast<void*>(&CountedLoadLibraryEx), nullptr, 0},
    {"LoadLibraryW", reinterpret_cast<void*>(&CountedLoadLibrary), nullptr, 0},
};

Patch* Find(const char* name) {
  for (Patch& p : g_patches)
    if (strcmp(p.name, name) == 0) return &p;
  return nullptr;
}

bool Visit(const kestrix::ImportLibrary& library, void*) {
  kestrix::ImportEntry entry;
  for (size_t i = 0; kestrix::ReadImportEntry(library, i, &entry); ++i) {
    const char* name = kestrix::ImportEntryName(library, entry);
    if (!name) continue;
    Patch* p = Find(name);
    // Keeps the first entry found for a name. Nothing is written during the walk, so the value
    // saved is the one in place before patching.
    if (p && !p->slot) {
      p->slot = entry.slot;
      p->original = entry.value;
    }
  }
  return true;
}

}  // namespace

ProfileCalls::ProfileCalls() {
  // Static, so the list outlives each object; Reset below empties it, which is why g_loaded is set
  // first.
  static std::vector<std::wstring> loaded;
  g_loaded = &loaded;
  Reset();
  // The destructor leaves old slots behind, and Visit fills only null ones.
  for (Patch& p : g_patches) p.slot = nullptr;
  kestrix::ForEachImportLibrary(GetModuleHandleW(nullptr), Visit, nullptr);
  installed_ = true;
  for (Patch& p : g_patches) {
    // A function the program does not import cannot be called by it either.
    if (!p.slot) continue;
    // One failure does not stop the loop; the destructor restores every recorded slot either way.
    if (!kestrix::WriteImportEntry(p.slot, reinterpret_cast<ULONG_PTR>(p.replacement))) installed_ = false;
  }
  // The functions Kestrix's configuration uses must be among them.
  if (!Find("GetPrivateProfileSectionW")->slot || !Find("WritePrivateProfileSectionW")->slot)
    installed_ = false;
}

ProfileCalls::~ProfileCalls() {
  for (Patch& p : g_patches)
    if (p.slot) kestrix::WriteImportEntry(p.slot, p.original);
  // Loaded() answers an empty list from here on, while the counters keep their values until the
  // next Reset.
  g_loaded = nullptr;
}

int ProfileCalls::Reads() const { return g_reads; }
int ProfileCalls::Writes() const { return g_writes; }
int ProfileCalls::SectionWrites() const { return g_sectionWrites; }
std::vector<std::wstring> ProfileCalls::Loaded() const { return g_loaded ? *g_loaded : std::vector<std::wstring>(); }

void ProfileCalls::Reset() {
  g_reads = g_writes = g_sectionWrites = 0;
  if (g_loaded) g_loaded->clear();
}

}  // namespace testing_support
