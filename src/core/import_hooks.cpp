#include "core/import_hooks.h"

#include <atomic>
#include <cstring>
#include <new>

#include "core/pe_imports.h"

namespace kestrix {

namespace {

typedef FARPROC(WINAPI* GetProcAddressFn)(HMODULE, LPCSTR);

// Names the replacement compares are all shorter than this; reading this
// far is enough for the comparisons to stop at the first difference.
const size_t kComparedNameChars = 64;

std::atomic<HookTableEntry*> g_HookTable{nullptr};

// Records: a doubly linked list, created on first use with the run-time
// allocator (not the private heap, which dies before the hooks do).
HookedModuleRecord* g_FirstRecord = nullptr;
HookedModuleRecord* g_LastRecord = nullptr;

std::atomic<GetProcAddressFn> g_RealGetProcAddress{nullptr};

CRITICAL_SECTION* RecordsLock() {
  static CRITICAL_SECTION* const lock = [] {
    CRITICAL_SECTION* cs = new (std::nothrow) CRITICAL_SECTION;
    if (cs) InitializeCriticalSection(cs);
    return cs;
  }();
  return lock;
}

class RecordsGuard {
 public:
  explicit RecordsGuard(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~RecordsGuard() { LeaveCriticalSection(lock_); }
  RecordsGuard(const RecordsGuard&) = delete;
  RecordsGuard& operator=(const RecordsGuard&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

void CompleteHookTable(HookTableEntry* table) {
  for (HookTableEntry* e = table; e->replacement; ++e) {
    if (e->target) continue;
    HMODULE library = GetModuleHandleW(e->library);
    if (!library) continue;
    e->target = GetProcAddress(library, e->name);
    e->libraryHandle = library;
  }
}

const HookTableEntry* EnsureHookTable() {
  HookTableEntry* table = g_HookTable.load();
  if (table) return table;
  table = new (std::nothrow) HookTableEntry[kHookTableCapacity]();
  if (!table) return nullptr;
  table[0].replacement = reinterpret_cast<FARPROC>(&HookedModuleGetProcAddress);
  table[0].name = "GetProcAddress";
  table[0].library = L"kernel32.dll";
  CompleteHookTable(table);
  g_HookTable.store(table);  // published complete: the replacement reads it lock-free
  return table;
}

HookedModuleRecord* FindRecord(HMODULE module) {
  for (HookedModuleRecord* r = g_FirstRecord; r; r = r->mp_Next) {
    if (r->mb_InUse && r->mh_Module == module) return r;
  }
  return nullptr;
}

HookedModuleRecord* TakeRecord() {
  for (HookedModuleRecord* r = g_FirstRecord; r; r = r->mp_Next) {
    if (!r->mb_InUse) return r;
  }
  HookedModuleRecord* r = new (std::nothrow) HookedModuleRecord();
  if (!r) return nullptr;
  r->mp_Prev = g_LastRecord;
  if (g_LastRecord) {
    g_LastRecord->mp_Next = r;
  } else {
    g_FirstRecord = r;
  }
  g_LastRecord = r;
  return r;
}

void NoteImageIdentity(HookedModuleRecord* r) {
  const IMAGE_NT_HEADERS* nt = CheckedNtHeaders(r->mh_Module);
  r->mn_TimeDateStamp = nt ? nt->FileHeader.TimeDateStamp : 0;
  r->mn_SizeOfImage = nt ? nt->OptionalHeader.SizeOfImage : 0;
  r->mn_EntryPoint = nt ? nt->OptionalHeader.AddressOfEntryPoint : 0;
}

void ResetRecord(HookedModuleRecord* r, const wchar_t* label, HMODULE module) {
  r->mb_InUse = true;
  r->mn_State = 1;
  r->mh_Module = module;
  r->ms_Label[0] = L'\0';
  if (label) {
    size_t i = 0;
    for (; i + 1 < kHookLabelChars && label[i]; ++i) r->ms_Label[i] = label[i];
    r->ms_Label[i] = L'\0';
  }
  r->mn_PatchCount = 0;
  r->mb_RefersToHooked = false;
  std::memset(r->m_Patches, 0, sizeof(r->m_Patches));
  NoteImageIdentity(r);
}

// Records outlive their modules. A library freed and loaded again at the
// same address comes back with a fresh import table (an entry we wrote holds
// again what we found there); another library may land there too (its
// headers differ). Either way the record no longer describes the image.
bool RecordIsStale(const HookedModuleRecord* r) {
  const IMAGE_NT_HEADERS* nt = CheckedNtHeaders(r->mh_Module);
  if (!nt) return false;  // nothing to walk anyway
  if (nt->FileHeader.TimeDateStamp != r->mn_TimeDateStamp ||
      nt->OptionalHeader.SizeOfImage != r->mn_SizeOfImage ||
      nt->OptionalHeader.AddressOfEntryPoint != r->mn_EntryPoint) {
    return true;
  }
  for (const ImportPatch& p : r->m_Patches) {
    if (!p.mb_Written || p.mn_Found == p.mn_Write) continue;
    if (IsReadableMemory(p.mp_Entry, sizeof(*p.mp_Entry)) && *p.mp_Entry == p.mn_Found) return true;
  }
  return false;
}

struct CollectState {
  const HookTableEntry* table;
  HookedModuleRecord* record;
  bool byName;
  bool refers;
};

// One slot per import entry: the address pass and the name pass may both
// find the same entry, and it is patched once.
void RecordPatch(CollectState* s, size_t k, const ImportEntry& entry) {
  s->refers = true;
  const ULONG_PTR replacement = reinterpret_cast<ULONG_PTR>(s->table[k].replacement);
  if (entry.value == replacement) return;
  HookedModuleRecord* r = s->record;
  for (unsigned i = 0; i < r->mn_PatchCount; ++i)
    if (r->m_Patches[i].mp_Entry == entry.slot) return;
  if (r->mn_PatchCount >= kPatchCapacity) return;
  ImportPatch& slot = r->m_Patches[r->mn_PatchCount++];
  slot.mp_Entry = entry.slot;
  slot.mn_Found = entry.value;
  slot.mn_Write = replacement;
  slot.mb_Written = false;
  slot.mn_TableEntry = k;
}

bool CollectLibraryPatches(const ImportLibrary& library, void* context) {
  CollectState* s = static_cast<CollectState*>(context);
  ImportEntry entry;
  for (size_t i = 0; ReadImportEntry(library, i, &entry); ++i) {
    for (size_t k = 0; s->table[k].replacement; ++k) {
      const HookTableEntry& hooked = s->table[k];
      if (!hooked.target) continue;
      if (entry.value == reinterpret_cast<ULONG_PTR>(hooked.replacement)) {
        s->refers = true;
      } else if (entry.value == reinterpret_cast<ULONG_PTR>(hooked.target)) {
        RecordPatch(s, k, entry);
      }
    }
  }
  if (!s->byName) return true;
  for (size_t i = 0; ReadImportEntry(library, i, &entry); ++i) {
    const char* name = ImportEntryName(library, entry);
    if (!name) continue;
    for (size_t k = 0; s->table[k].replacement; ++k) {
      if (std::strcmp(name, s->table[k].name) == 0) RecordPatch(s, k, entry);
    }
  }
  return true;
}

void ApplyPatches(HookedModuleRecord* r) {
  for (unsigned i = 0; i < r->mn_PatchCount; ++i) {
    ImportPatch& p = r->m_Patches[i];
    if (!IsReadableMemory(p.mp_Entry, sizeof(*p.mp_Entry))) {
      // The image changed under us: give up on this and the remaining slots.
      p.mn_Write = 0;
      return;
    }
    if (*p.mp_Entry == p.mn_Write) continue;
    // A failed protection change leaves the entry as it is; the record
    // stays, so the module is not retried.
    if (WriteImportEntry(p.mp_Entry, p.mn_Write)) p.mb_Written = true;
  }
}

bool HookModuleLocked(const wchar_t* label, HMODULE module, bool byName) {
  const HookTableEntry* table = EnsureHookTable();
  if (!table || !module) return false;
  HookedModuleRecord* record = FindRecord(module);
  if (record && !RecordIsStale(record)) return record->mb_RefersToHooked;
  if (!record) {
    if (!HasImportDirectory(module)) return false;
    record = TakeRecord();
    if (!record) return false;
  }
  ResetRecord(record, label, module);

  CollectState s;
  s.table = table;
  s.record = record;
  s.byName = byName;
  s.refers = false;
  ForEachImportLibrary(module, &CollectLibraryPatches, &s);
  record->mb_RefersToHooked = s.refers;
  ApplyPatches(record);
  return s.refers;
}

GetProcAddressFn RealGetProcAddress() {
  GetProcAddressFn real = g_RealGetProcAddress.load();
  if (real) return real;
  if (const HookTableEntry* table = g_HookTable.load()) {
    const FARPROC self = reinterpret_cast<FARPROC>(&HookedModuleGetProcAddress);
    for (const HookTableEntry* e = table; e->replacement; ++e) {
      if (e->replacement == self && e->target) {
        real = reinterpret_cast<GetProcAddressFn>(e->target);
        g_RealGetProcAddress.store(real);
        return real;
      }
    }
  }
  // Not cached: the table, once it exists, knows the real function better.
  return &::GetProcAddress;
}

bool IsFar2InfoExport(const char* name) {
  return std::strcmp(name, "GetPluginInfoW") == 0 || std::strcmp(name, "GetOpenPluginInfoW") == 0;
}

}  // namespace

bool HookModule(const wchar_t* label, HMODULE module, bool byName) {
  CRITICAL_SECTION* lock = RecordsLock();
  if (!lock) return false;
  RecordsGuard guard(lock);
  return HookModuleLocked(label, module, byName);
}

FARPROC WINAPI HookedModuleGetProcAddress(HMODULE module, LPCSTR name) {
  GetProcAddressFn real = RealGetProcAddress();
  GetProcAddressFn old = reinterpret_cast<GetProcAddressFn>(real(module, "KestrinGetOldProcAddress"));
  if (old) return old(module, name);
  // A name we cannot read is the system's business, not ours to crash on.
  if (IsOrdinalName(name) || !IsReadableString(name, kComparedNameChars)) return real(module, name);
  if (IsFar2InfoExport(name) && real(module, "GetGlobalInfoW")) return nullptr;
  if (const HookTableEntry* table = g_HookTable.load()) {
    for (const HookTableEntry* e = table; e->replacement; ++e) {
      if (e->libraryHandle && module == e->libraryHandle && std::strcmp(name, e->name) == 0) {
        return e->replacement;
      }
    }
  }
  return real(module, name);
}

const HookedModuleRecord* FindHookedModule(HMODULE module) {
  CRITICAL_SECTION* lock = RecordsLock();
  if (!lock) return nullptr;
  RecordsGuard guard(lock);
  return FindRecord(module);
}

size_t HookedModuleCount() {
  CRITICAL_SECTION* lock = RecordsLock();
  if (!lock) return 0;
  RecordsGuard guard(lock);
  size_t count = 0;
  for (HookedModuleRecord* r = g_FirstRecord; r; r = r->mp_Next) {
    if (r->mb_InUse) ++count;
  }
  return count;
}

const HookTableEntry* HookTable() { return g_HookTable.load(); }

}  // namespace kestrix
