// GetProcAddress hooking in the wrapped libraries' import tables: real
// sample DLLs for the lookups, images built in memory for the walk's edge
// cases. Hooks and records live for the whole process, so every test hooks
// what it needs itself and uses modules (or fresh memory) of its own where
// counts matter.
#include "core/import_hooks.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include <vector>

#include "../plugins/fakeloader/fakeloader.h"
#include "../plugins/hookprobe/hookprobe.h"

namespace {

// Checks how kestrix::HookModule finds and replaces GetProcAddress in a module's import table, and
// what code in such a module then gets from its lookups. The first group hooks the hookprobe
// sample and looks names up through its ProbeLookup export, so the calls pass through the patched
// entry. The second group builds small images with FakeImage, hooks them, and compares their
// import entries and the module's record with what was there before. The records are shared by the
// whole process, so tests compare HookedModuleCount() before and after a call instead of expecting
// a fixed number.
HMODULE Kernel32() { return GetModuleHandleW(L"kernel32.dll"); }
// Asks kernel32 by name instead of taking &::GetProcAddress, because that expression reads this
// executable's import entry, which holds the replacement once the host hook is installed.
ULONG_PTR RealGetProcAddress() {
  return reinterpret_cast<ULONG_PTR>(::GetProcAddress(Kernel32(), "GetProcAddress"));
}
// Serves as a valid function address that is not GetProcAddress, for entries that must not match
// by address.
ULONG_PTR RealGetTickCount() {
  return reinterpret_cast<ULONG_PTR>(::GetProcAddress(Kernel32(), "GetTickCount"));
}
// The value a patched import entry must hold.
ULONG_PTR Replacement() { return reinterpret_cast<ULONG_PTR>(&kestrix::HookedModuleGetProcAddress); }

// ---------------------------------------------------------------------------
// Lookups made from inside a hooked library (hookprobe's ProbeLookup).

class HookedLookupTest : public ::testing::Test {
 protected:
  // Runs before each test, so HookModule must also succeed for a hookprobe that an earlier test
  // has already hooked. The probe functions are fetched through this executable's own import;
  // calls made through them afterwards use hookprobe's import entry and so reach the replacement.
  void SetUp() override {
    hookprobe_ = hookprobe::LoadSample(L"hookprobe.dll");
    far3probe_ = hookprobe::LoadSample(L"far3probe.dll");
    fakeloader_ = hookprobe::LoadSample(L"fakeloader.dll");
    ASSERT_TRUE(hookprobe_ && far3probe_ && fakeloader_);
    probeLookup_ = reinterpret_cast<hookprobe::LookupFn>(::GetProcAddress(hookprobe_, "ProbeLookup"));
    probeImport_ = reinterpret_cast<hookprobe::ImportValueFn>(::GetProcAddress(hookprobe_, "ProbeImportedGetProcAddress"));
    ASSERT_TRUE(probeLookup_ && probeImport_);
    ASSERT_TRUE(fakeloader::ResolveControls(fakeloader_, &::GetProcAddress, &loader_));
    ASSERT_TRUE(kestrix::HookModule(L"hookprobe.dll", hookprobe_, true));
  }

  HMODULE hookprobe_ = nullptr;
  HMODULE far3probe_ = nullptr;
  HMODULE fakeloader_ = nullptr;
  hookprobe::LookupFn probeLookup_ = nullptr;
  hookprobe::ImportValueFn probeImport_ = nullptr;
  fakeloader::Controls loader_ = {};
};

TEST_F(HookedLookupTest, CompletesTheTableWithTheRealGetProcAddress) {
  const kestrix::HookTableEntry* table = kestrix::HookTable();
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(reinterpret_cast<FARPROC>(Replacement()), table[0].replacement);
  EXPECT_STREQ("GetProcAddress", table[0].name);
  EXPECT_EQ(Kernel32(), table[0].libraryHandle);
  EXPECT_EQ(reinterpret_cast<FARPROC>(RealGetProcAddress()), table[0].target);
  // An entry without a replacement ends the table, so GetProcAddress is the only function hooked.
  EXPECT_EQ(nullptr, table[1].replacement);
}

TEST_F(HookedLookupTest, PatchesTheImportOnceAndRecordsIt) {
  // The probe returns the value of its own import entry, which shows the patch from the side of
  // the hooked library.
  EXPECT_EQ(reinterpret_cast<FARPROC>(Replacement()), probeImport_());
  const kestrix::HookedModuleRecord* record = kestrix::FindHookedModule(hookprobe_);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(1, record->mn_State);
  EXPECT_STREQ(L"hookprobe.dll", record->ms_Label);
  EXPECT_EQ(1u, record->mn_PatchCount);
  const kestrix::ImportPatch& patch = record->m_Patches[0];
  ASSERT_NE(nullptr, patch.mp_Entry);
  EXPECT_EQ(RealGetProcAddress(), patch.mn_Found);
  EXPECT_EQ(Replacement(), patch.mn_Write);
  EXPECT_TRUE(patch.mb_Written);
  EXPECT_EQ(Replacement(), *patch.mp_Entry);

  // The second LoadWrappedLibrary of an instance hooks the same module again.
  const size_t records = kestrix::HookedModuleCount();
  // A second walk would find the replacement in the entry. If that were recorded as mn_Found, the
  // real address would be lost, so count and found value must stay as they were.
  EXPECT_TRUE(kestrix::HookModule(L"hookprobe.dll", hookprobe_, true));
  EXPECT_EQ(records, kestrix::HookedModuleCount());
  EXPECT_EQ(record, kestrix::FindHookedModule(hookprobe_));
  EXPECT_EQ(1u, record->mn_PatchCount);
  EXPECT_EQ(RealGetProcAddress(), record->m_Patches[0].mn_Found);
  EXPECT_EQ(Replacement(), *patch.mp_Entry);
}

TEST_F(HookedLookupTest, LoaderLookupsYieldTheWrappedLibrarysExport) {
  // Any function that fakeloader does not export would do. Taken from another module, it cannot be
  // mistaken for the result of a plain lookup in the loader.
  const FARPROC far2Export = ::GetProcAddress(far3probe_, "SetStartupInfoW");
  ASSERT_NE(nullptr, far2Export);
  loader_.setOldAnswer("OpenPluginW", far2Export);

  struct Case {
    LPCSTR name;
    FARPROC expected;
  } const cases[] = {
      {"OpenPluginW", far2Export},
      // The loader has OpenW itself, but Far 2 code must not see it.
      {"OpenW", nullptr},
      {MAKEINTRESOURCEA(11), nullptr},
  };
  // Shows that the null expected for OpenW is the loader's answer and not a missing export.
  ASSERT_NE(nullptr, ::GetProcAddress(fakeloader_, "OpenW"));
  for (const Case& c : cases) {
    const LONG before = loader_.callCount(fakeloader::kOldCalls);
    EXPECT_EQ(c.expected, probeLookup_(fakeloader_, c.name));
    // The replacement must hand the question to the loader once, and ordinals go there as well.
    // That differs from the host side, where ordinal lookups bypass the filter.
    EXPECT_EQ(before + 1, loader_.callCount(fakeloader::kOldCalls));
    EXPECT_EQ(fakeloader_, loader_.lastModule(fakeloader::kOldCalls));
    // An ordinal is a small number in place of a pointer. Comparing it as a string would read from
    // that address, so the pointer values are compared instead.
    if (IS_INTRESOURCE(c.name)) {
      EXPECT_EQ(c.name, loader_.lastName(fakeloader::kOldCalls));
    } else {
      EXPECT_STREQ(c.name, loader_.lastName(fakeloader::kOldCalls));
    }
  }
}

TEST_F(HookedLookupTest, OtherLookupsFollowTheRules) {
  // kReplacement covers code that asks kernel32 for GetProcAddress at run time: given the real
  // function, it would get round the hook with its next lookup. The last case shows that the name
  // alone is not enough, since the same question to another module gets a plain null.
  enum Expect { kNull, kReal, kReplacement };
  struct Case {
    const char* title;
    HMODULE module;
    LPCSTR name;
    Expect expect;
  } const cases[] = {
      {"Far 3 plugin hides GetPluginInfoW", far3probe_, "GetPluginInfoW", kNull},
      {"Far 3 plugin hides GetOpenPluginInfoW", far3probe_, "GetOpenPluginInfoW", kNull},
      {"Far 3 plugin's GetGlobalInfoW", far3probe_, "GetGlobalInfoW", kReal},
      {"Far 3 plugin's SetStartupInfoW", far3probe_, "SetStartupInfoW", kReal},
      {"Far 3 plugin by ordinal", far3probe_, MAKEINTRESOURCEA(3), kReal},
      {"Far 2 plugin's GetPluginInfoW", hookprobe_, "GetPluginInfoW", kReal},
      {"GetProcAddress itself", Kernel32(), "GetProcAddress", kReplacement},
      {"other kernel32 function", Kernel32(), "GetTickCount", kReal},
      {"GetProcAddress asked of another module", hookprobe_, "GetProcAddress", kNull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const FARPROC real = ::GetProcAddress(c.module, c.name);
    switch (c.expect) {
      case kNull:
        EXPECT_EQ(nullptr, probeLookup_(c.module, c.name));
        break;
      case kReal:
        // Without this check a missing export would pass as a match of two nulls.
        ASSERT_NE(nullptr, real);
        EXPECT_EQ(real, probeLookup_(c.module, c.name));
        break;
      case kReplacement:
        EXPECT_EQ(reinterpret_cast<FARPROC>(Replacement()), probeLookup_(c.module, c.name));
        break;
    }
  }
  // The hidden exports do exist.
  EXPECT_NE(nullptr, ::GetProcAddress(far3probe_, "GetPluginInfoW"));
  EXPECT_NE(nullptr, ::GetProcAddress(far3probe_, "GetOpenPluginInfoW"));
}

TEST_F(HookedLookupTest, ReadsANameThatEndsAtTheLastReadableByte) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  char* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(nullptr, pages);
  DWORD old = 0;
  // The second page faults on any access, so a read beyond the terminator ends in an access
  // violation instead of going unnoticed.
  ASSERT_TRUE(VirtualProtect(pages + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old));
  struct Case {
    const char* name;
    FARPROC expected;
  } const cases[] = {
      {"GetPluginInfoW", nullptr},
      {"GetGlobalInfoW", ::GetProcAddress(far3probe_, "GetGlobalInfoW")},
  };
  for (const Case& c : cases) {
    const size_t size = std::strlen(c.name) + 1;
    // Puts the terminator on the last byte of the first page. "GetPluginInfoW" takes 15 bytes, so
    // with 4096-byte pages it starts at offset 4081.
    char* name = pages + si.dwPageSize - size;
    std::memcpy(name, c.name, size);
    EXPECT_EQ(c.expected, probeLookup_(far3probe_, name)) << c.name;
  }
  VirtualFree(pages, 0, MEM_RELEASE);
}

TEST_F(HookedLookupTest, HooksALibraryAgainAfterItWasUnloadedAndReloaded) {
  wchar_t dir[MAX_PATH] = {};
  ASSERT_NE(0u, GetTempPathW(MAX_PATH, dir));
  // A copy under another name is a module of its own. The sample itself may still be loaded by
  // other tests, and then FreeLibrary would only lower its count.
  const std::wstring copy = std::wstring(dir) + L"kestrix_hookprobe_reload.dll";
  ASSERT_TRUE(CopyFileW(hookprobe::BinaryPath(L"hookprobe.dll").c_str(), copy.c_str(), FALSE));

  HMODULE first = LoadLibraryW(copy.c_str());
  ASSERT_NE(nullptr, first);
  ASSERT_TRUE(kestrix::HookModule(L"reload.dll", first, true));
  hookprobe::ImportValueFn import = reinterpret_cast<hookprobe::ImportValueFn>(::GetProcAddress(first, "ProbeImportedGetProcAddress"));
  ASSERT_NE(nullptr, import);
  EXPECT_EQ(reinterpret_cast<FARPROC>(Replacement()), import());
  const size_t records = kestrix::HookedModuleCount();
  // From here on the old import pointer is stale, which is why the probe is looked up again in the
  // second module.
  ASSERT_TRUE(FreeLibrary(first));

  HMODULE second = LoadLibraryW(copy.c_str());
  ASSERT_NE(nullptr, second);
  import = reinterpret_cast<hookprobe::ImportValueFn>(::GetProcAddress(second, "ProbeImportedGetProcAddress"));
  ASSERT_NE(nullptr, import);
  // Windows may or may not reuse the address. If it does, the old record claims a patch that the
  // fresh image lacks, and HookModule must notice that and patch again.
  if (second == first) {
    // A fresh image at the old address: its entry holds the real function.
    ASSERT_EQ(reinterpret_cast<FARPROC>(RealGetProcAddress()), import());
  }
  EXPECT_TRUE(kestrix::HookModule(L"reload.dll", second, true));
  EXPECT_EQ(reinterpret_cast<FARPROC>(Replacement()), import());
  // At the same address the old record is reused; at a new address one more is added.
  EXPECT_EQ(second == first ? records : records + 1, kestrix::HookedModuleCount());
  const kestrix::HookedModuleRecord* record = kestrix::FindHookedModule(second);
  ASSERT_NE(nullptr, record);
  // A reused record starts over: 2 would mean that the patch of the unloaded image was still
  // counted.
  EXPECT_EQ(1u, record->mn_PatchCount);

  // Unloaded before the deletion, because Windows does not delete a DLL file that is still mapped.
  FreeLibrary(second);
  DeleteFileW(copy.c_str());
}

TEST(HookModuleHandles, RejectsHandlesThatCannotBeImages) {
  const size_t records = kestrix::HookedModuleCount();
  HMODULE hookprobe = hookprobe::LoadSample(L"hookprobe.dll");
  ASSERT_NE(nullptr, hookprobe);
  // Null, all bits set, and a loaded module's address plus 2. Images start on a 64 KB boundary,
  // and the loader uses the lowest bits of a handle to mark files mapped as data, so the last one
  // is no image base although it points into readable memory.
  const HMODULE handles[] = {
      nullptr,
      reinterpret_cast<HMODULE>(~static_cast<ULONG_PTR>(0)),
      reinterpret_cast<HMODULE>(reinterpret_cast<ULONG_PTR>(hookprobe) + 2),
  };
  for (HMODULE h : handles) {
    EXPECT_FALSE(kestrix::HookModule(L"bad", h, true));
    EXPECT_EQ(nullptr, kestrix::FindHookedModule(h));
  }
  EXPECT_EQ(records, kestrix::HookedModuleCount());
}

// ---------------------------------------------------------------------------
// Images built in memory. Layout: headers at 0, import descriptors at 0x200,
// names from 0x600, import tables from 0x1000; the readable pages are
// followed by a no-access page. Images are never freed: records outlive them
// and a reused address would meet an old record.

const DWORD kPage = 0x1000;
// Four readable pages, 0x4000 bytes. The no-access page comes on top and is not part of
// SizeOfImage.
const DWORD kImageSize = 4 * kPage;
// Behind the 64-byte DOS header, with enough space for the NT headers to end before the
// descriptors at 0x200.
const DWORD kNtHeadersRva = 0x80;
const DWORD kDescriptorsRva = 0x200;
// Names may grow up to the tables at 0x1000. AddName does not check this, so the names of one
// image must fit into 0xA00 bytes.
const DWORD kNamesRva = 0x600;
const DWORD kTablesRva = 0x1000;

struct FakeImport {
  const char* name;  // null: imported by ordinal
  ULONG_PTR value;   // what the import-address entry holds
};

// Describes one import descriptor. Clearing nameTable or addressTable sets the matching table
// address in the descriptor to 0, while the address entries are still written, so a test can look
// at them.
struct FakeLibrary {
  const char* dll;  // null: a descriptor without a name
  std::vector<FakeImport> imports;
  bool nameTable;
  bool addressTable;
  bool atReadableEnd;  // address table ends at the no-access page, unterminated
};

// The ordinary case: both tables present and terminated. Tests clear single flags on the result to
// get the special ones.
FakeLibrary Library(const char* dll, std::vector<FakeImport> imports) {
  return FakeLibrary{dll, std::move(imports), true, true, false};
}

// Each value breaks one thing that a walk relies on before it reaches the first descriptor, and
// the constructor leaves what comes before it intact.
enum class Damage { kNone, kNoMz, kNoPe, kNoImportDirectory, kNtHeadersUnreadable };

struct ImageShape {
  Damage damage = Damage::kNone;
  // With two libraries and a value of 1 the directory size is that of a single descriptor, though
  // the second one is still in memory.
  int visibleDescriptors = -1;  // descriptors the directory size covers; -1: all
  DWORD stamp = 0;              // header time stamp
};

BYTE* AllocateImageMemory() {
  return static_cast<BYTE*>(VirtualAlloc(nullptr, kImageSize + kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

// Names and tables are handed out from two cursors that only move forward, so nothing placed in an
// image overlaps. The address of every import table is kept, which lets Entry() reach it even when
// the descriptor does not mention it.
class FakeImage {
 public:
  // Builds into `at` (kImageSize + kPage writable bytes) when given.
  explicit FakeImage(const std::vector<FakeLibrary>& libraries, ImageShape shape = ImageShape(), BYTE* at = nullptr)
      : base_(at ? at : AllocateImageMemory()), names_(kNamesRva), tables_(kTablesRva) {
    // The base stays null after a failed allocation, which the tests catch by asserting on
    // module().
    if (!base_) return;
    // Needed when an image is built over an earlier one. The zeros also serve as terminators for
    // the descriptors, the tables and the names. The last page is left out, as it may already be
    // inaccessible.
    std::memset(base_, 0, kImageSize);
    DWORD old = 0;
    VirtualProtect(base_ + kImageSize, kPage, PAGE_NOACCESS, &old);
    const Damage damage = shape.damage;
    IMAGE_DOS_HEADER* dos = At<IMAGE_DOS_HEADER>(0);
    // IMAGE_DOS_SIGNATURE is 0x5A4D, so the damaged value has the same two bytes in the wrong
    // order.
    dos->e_magic = damage == Damage::kNoMz ? 0x4D5A : IMAGE_DOS_SIGNATURE;
    // The damaged offset is 0x4000 - 8 = 0x3FF8: the signature can still be read there, but the
    // rest of the headers runs into the no-access page.
    dos->e_lfanew = damage == Damage::kNtHeadersUnreadable ? kImageSize - 8 : kNtHeadersRva;
    IMAGE_NT_HEADERS* nt = At<IMAGE_NT_HEADERS>(static_cast<DWORD>(dos->e_lfanew));
    // The damaged signature is 0x01004550. Only its top byte is wrong, so a check that looks at
    // the letters "PE" alone would accept it.
    nt->Signature = damage == Damage::kNoPe ? 0x00004550 + 0x01000000 : IMAGE_NT_SIGNATURE;
    // Writing the time stamp, 8 bytes into the headers, would already fault. No library is added
    // either, so Entry() must not be used on such an image.
    if (damage == Damage::kNtHeadersUnreadable) return;
    nt->FileHeader.Machine = IMAGE_FILE_MACHINE_I386;
    nt->FileHeader.TimeDateStamp = shape.stamp;
    nt->FileHeader.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER);
    nt->FileHeader.Characteristics = IMAGE_FILE_DLL | IMAGE_FILE_EXECUTABLE_IMAGE;
    nt->OptionalHeader.Magic = IMAGE_NT_OPTIONAL_HDR_MAGIC;
    nt->OptionalHeader.SizeOfImage = kImageSize;
    nt->OptionalHeader.NumberOfRvaAndSizes = IMAGE_NUMBEROF_DIRECTORY_ENTRIES;
    if (damage != Damage::kNoImportDirectory) {
      // The + 1 counts the empty descriptor that ends the list.
      const size_t visible = shape.visibleDescriptors < 0 ? libraries.size() + 1
                                                          : static_cast<size_t>(shape.visibleDescriptors);
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress = kDescriptorsRva;
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].Size =
          static_cast<DWORD>(visible * sizeof(IMAGE_IMPORT_DESCRIPTOR));
    }
    // Done even without an import directory, so a test can check that the entries nobody points to
    // stay unchanged.
    for (size_t i = 0; i < libraries.size(); ++i) AddLibrary(i, libraries[i]);
  }

  HMODULE module() const { return reinterpret_cast<HMODULE>(base_); }
  BYTE* base() const { return base_; }
  // Valid for images whose libraries were added; the indexes are not checked.
  ULONG_PTR* Entry(size_t library, size_t index) const { return addressTables_[library] + index; }
  DWORD FirstWord() const { return *reinterpret_cast<const DWORD*>(base_); }

 private:
  template <typename T>
  T* At(DWORD rva) const {
    return reinterpret_cast<T*>(base_ + rva);
  }

  // Returns the offset at which the hint starts, or the text if there is none; the hint itself
  // stays 0. The cursor is rounded up to an even offset: "GetProcAddress" with its hint takes 2 +
  // 14 + 1 = 17 bytes and moves it by 18.
  DWORD AddName(const char* text, bool withHint) {
    const DWORD rva = names_;
    const size_t hint = withHint ? sizeof(WORD) : 0;
    std::memcpy(base_ + rva + hint, text, std::strlen(text) + 1);
    names_ += static_cast<DWORD>((hint + std::strlen(text) + 2) & ~size_t(1));
    return rva;
  }

  // Reserves one entry more than asked for. It stays zero from the memset and ends the table.
  DWORD AddTable(size_t entries) {
    const DWORD rva = tables_;
    tables_ += static_cast<DWORD>((entries + 1) * sizeof(ULONG_PTR));
    return rva;
  }

  void AddLibrary(size_t i, const FakeLibrary& lib) {
    IMAGE_IMPORT_DESCRIPTOR* d = At<IMAGE_IMPORT_DESCRIPTOR>(kDescriptorsRva) + i;
    const size_t n = lib.imports.size();
    d->Name = lib.dll ? AddName(lib.dll, false) : 0;
    const DWORD nameRva = lib.nameTable ? AddTable(n) : 0;
    // With two imports and 4-byte entries the table starts at 0x4000 - 8 = 0x3FF8. Its second
    // entry is the last readable one, and no terminator follows.
    const DWORD addressRva = lib.atReadableEnd ? static_cast<DWORD>(kImageSize - n * sizeof(ULONG_PTR)) : AddTable(n);
    for (size_t j = 0; j < n; ++j) {
      const FakeImport& imp = lib.imports[j];
      if (lib.nameTable) {
        // With the ordinal flag set the entry is a number, here counted from 1, and not the offset
        // of a name. A walk that ignored the flag would look for text at a meaningless address.
        At<ULONG_PTR>(nameRva)[j] = imp.name ? AddName(imp.name, true) : (IMAGE_ORDINAL_FLAG | (j + 1));
      }
      At<ULONG_PTR>(addressRva)[j] = imp.value;
    }
    d->OriginalFirstThunk = nameRva;
    // An address of 0 means offset 0 of the image, which is the DOS header.
    d->FirstThunk = lib.addressTable ? addressRva : 0;
    addressTables_.push_back(At<ULONG_PTR>(addressRva));
  }

  BYTE* base_;
  DWORD names_;
  DWORD tables_;
  std::vector<ULONG_PTR*> addressTables_;
};

struct WalkCase {
  const char* title;
  std::vector<FakeLibrary> libraries;
  // Passed on as HookModule's last argument: whether an entry may also be matched by its imported
  // name when its address is not the real one.
  bool byName;
  bool expected;
  // Can be -1 although expected is true, as when the entry already holds the replacement.
  int patchedLibrary;  // -1: nothing patched
  int patchedIndex;
  int visibleDescriptors;
};

// The parameter is an index into WalkCases().
class ImportWalkTest : public ::testing::TestWithParam<int> {};

// Entries match by address under any name or ordinal, and by name only if that was asked for and
// there is a name table to read. The addresses are looked up on each call, and only the order of
// the rows must stay fixed between calls.
std::vector<WalkCase> WalkCases() {
  const ULONG_PTR real = RealGetProcAddress();
  const ULONG_PTR tick = RealGetTickCount();
  const ULONG_PTR hook = Replacement();
  FakeLibrary noNames = Library("kernel32.dll", {{"GetTickCount", tick}, {"GetProcAddress", real}});
  noNames.nameTable = false;
  // Labelled GetProcAddress but holding another address. Without the name table that label never
  // gets into the image, so there is nothing left to match.
  FakeLibrary noNamesByName = Library("kernel32.dll", {{"GetProcAddress", tick}});
  noNamesByName.nameTable = false;
  // The match is the very last readable entry. The walk has to patch it and then stop at the
  // no-access page without faulting.
  FakeLibrary unterminated = Library("kernel32.dll", {{"GetTickCount", tick}, {"GetProcAddress", real}});
  unterminated.nameTable = false;
  unterminated.atReadableEnd = true;
  return {
      {"no GetProcAddress import", {Library("kernel32.dll", {{"GetTickCount", tick}})}, true, false, -1, 0, -1},
      {"bound to the real function under another name", {Library("kernel32.dll", {{"Unrelated", real}})}, false, true, 0, 0, -1},
      {"bound by ordinal to the real function", {Library("kernel32.dll", {{nullptr, real}})}, false, true, 0, 0, -1},
      {"imported by name, bound elsewhere", {Library("kernel32.dll", {{"GetTickCount", tick}, {"GetProcAddress", tick}})}, true, true, 0, 1, -1},
      {"imported by name, bound elsewhere, names not asked", {Library("kernel32.dll", {{"GetProcAddress", tick}})}, false, false, -1, 0, -1},
      {"ordinal entries are not read as names", {Library("kernel32.dll", {{nullptr, tick}})}, true, false, -1, 0, -1},
      {"already holds the replacement", {Library("kernel32.dll", {{"GetProcAddress", hook}})}, true, true, -1, 0, -1},
      {"no name table: matched by address", {noNames}, true, true, 0, 1, -1},
      {"no name table: nothing to match by name", {noNamesByName}, true, false, -1, 0, -1},
      {"second descriptor", {Library("user32.dll", {{"MessageBoxW", tick}}), Library("kernel32.dll", {{"GetProcAddress", real}})}, true, true, 1, 0, -1},
      {"descriptor beyond the directory size", {Library("user32.dll", {{"MessageBoxW", tick}}), Library("kernel32.dll", {{"GetProcAddress", real}})}, true, false, -1, 0, 1},
      {"a descriptor without a name ends the walk", {Library(nullptr, {{"MessageBoxW", tick}}), Library("kernel32.dll", {{"GetProcAddress", real}})}, true, false, -1, 0, -1},
      {"table runs into unreadable memory", {unterminated}, true, true, 0, 1, -1},
  };
}

TEST_P(ImportWalkTest, FindsAndPatchesTheRightEntry) {
  const WalkCase c = WalkCases()[GetParam()];
  SCOPED_TRACE(c.title);
  ImageShape shape;
  shape.visibleDescriptors = c.visibleDescriptors;
  FakeImage image(c.libraries, shape);
  ASSERT_NE(nullptr, image.module());
  // Taken before hooking, both to prove that the other entries keep their values and to know what
  // mn_Found must be.
  std::vector<std::vector<ULONG_PTR>> before;
  for (size_t i = 0; i < c.libraries.size(); ++i) {
    before.emplace_back();
    for (size_t j = 0; j < c.libraries[i].imports.size(); ++j) before[i].push_back(*image.Entry(i, j));
  }
  const size_t records = kestrix::HookedModuleCount();

  EXPECT_EQ(c.expected, kestrix::HookModule(L"fake.dll", image.module(), c.byName));
  // An intact image gets a record even if nothing in it was patched.
  EXPECT_EQ(records + 1, kestrix::HookedModuleCount());
  const kestrix::HookedModuleRecord* record = kestrix::FindHookedModule(image.module());
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(c.patchedLibrary >= 0 ? 1u : 0u, record->mn_PatchCount);
  for (size_t i = 0; i < c.libraries.size(); ++i) {
    for (size_t j = 0; j < c.libraries[i].imports.size(); ++j) {
      // Both indexes are compared as int because -1 stands for no patch, and then no entry
      // matches.
      const bool patched = static_cast<int>(i) == c.patchedLibrary && static_cast<int>(j) == c.patchedIndex;
      EXPECT_EQ(patched ? Replacement() : before[i][j], *image.Entry(i, j)) << i << "/" << j;
    }
  }
  if (c.patchedLibrary >= 0) {
    const kestrix::ImportPatch& p = record->m_Patches[0];
    EXPECT_EQ(image.Entry(c.patchedLibrary, c.patchedIndex), p.mp_Entry);
    EXPECT_EQ(before[c.patchedLibrary][c.patchedIndex], p.mn_Found);
    EXPECT_TRUE(p.mb_Written);
  }

  // Asking again walks nothing and gives the same answer.
  EXPECT_EQ(c.expected, kestrix::HookModule(L"fake.dll", image.module(), c.byName));
  EXPECT_EQ(records + 1, kestrix::HookedModuleCount());
  EXPECT_EQ(c.patchedLibrary >= 0 ? 1u : 0u, record->mn_PatchCount);
}

// Range leaves out its upper end, so 13 rows give the indexes 0 to 12, and a row added to the
// table is run without a change here.
INSTANTIATE_TEST_SUITE_P(Images, ImportWalkTest, ::testing::Range(0, static_cast<int>(WalkCases().size())));

// A library may import GetProcAddress through more than one import
// descriptor (two import libraries naming the same DLL, a delay-load stub);
// every entry is patched, each in a slot of its own.
TEST(ImportWalk, EveryEntryOfEveryDescriptorIsPatched) {
  const ULONG_PTR real = RealGetProcAddress();
  const ULONG_PTR tick = RealGetTickCount();
  struct Case {
    const char* title;
    std::vector<FakeLibrary> libraries;
    // Listed in the order of the walk, since the loop below compares pair i with patch slot i.
    std::vector<std::pair<size_t, size_t>> patched;  // library, index
  } const cases[] = {
      {"two descriptors, bound",
       {Library("kernel32.dll", {{"GetTickCount", tick}, {"GetProcAddress", real}}),
        Library("KERNEL32.dll", {{"GetProcAddress", real}})},
       {{0, 1}, {1, 0}}},
      {"second descriptor imports by name, bound elsewhere",
       {Library("kernel32.dll", {{"GetProcAddress", real}}),
        Library("user32.dll", {{"MessageBoxW", tick}}),
        Library("kernel32.dll", {{"GetProcAddress", tick}})},
       {{0, 0}, {2, 0}}},
      {"one descriptor, two entries", {Library("kernel32.dll", {{"GetProcAddress", real}, {"GetProcAddress", real}})},
       {{0, 0}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    FakeImage image(c.libraries);
    ASSERT_NE(nullptr, image.module());
    // Read before hooking overwrites them. In the second case the two values differ: the real
    // function and GetTickCount.
    std::vector<ULONG_PTR> found;
    for (const auto& at : c.patched) found.push_back(*image.Entry(at.first, at.second));

    EXPECT_TRUE(kestrix::HookModule(L"twice.dll", image.module(), true));
    const kestrix::HookedModuleRecord* record = kestrix::FindHookedModule(image.module());
    ASSERT_NE(nullptr, record);
    // Fatal on a mismatch, because the loop below reads one patch slot per expected pair.
    ASSERT_EQ(c.patched.size(), record->mn_PatchCount);
    for (size_t i = 0; i < c.patched.size(); ++i) {
      const ULONG_PTR* entry = image.Entry(c.patched[i].first, c.patched[i].second);
      EXPECT_EQ(Replacement(), *entry) << i;
      const kestrix::ImportPatch& p = record->m_Patches[i];
      EXPECT_EQ(entry, p.mp_Entry) << i;
      EXPECT_EQ(found[i], p.mn_Found) << i;
      // GetProcAddress is the first entry of HookTable(), so each patch refers to index 0.
      EXPECT_EQ(0u, p.mn_TableEntry) << i;
      EXPECT_TRUE(p.mb_Written) << i;
    }
    // The other entries keep what they held.
    for (size_t l = 0; l < c.libraries.size(); ++l) {
      for (size_t j = 0; j < c.libraries[l].imports.size(); ++j) {
        bool isPatched = false;
        for (const auto& at : c.patched) isPatched |= at.first == l && at.second == j;
        if (!isPatched) {
          EXPECT_EQ(c.libraries[l].imports[j].value, *image.Entry(l, j)) << l << "/" << j;
        }
      }
    }
    // Asked again: nothing more to patch.
    EXPECT_TRUE(kestrix::HookModule(L"twice.dll", image.module(), true));
    EXPECT_EQ(c.patched.size(), record->mn_PatchCount);
  }
}

TEST(ImportWalk, DescriptorWithoutAddressTableLeavesTheHeadersAlone) {
  FakeLibrary lib = Library("kernel32.dll", {{"GetProcAddress", RealGetProcAddress()}});
  // The descriptor's table address becomes 0 while the name table still lists GetProcAddress. A
  // walk that matched by name would then write its patch over the start of the headers.
  lib.addressTable = false;
  FakeImage image({lib});
  ASSERT_NE(nullptr, image.module());
  const DWORD header = image.FirstWord();
  EXPECT_FALSE(kestrix::HookModule(L"fake.dll", image.module(), true));
  EXPECT_EQ(header, image.FirstWord());
  // The headers are intact, so a record is made even though the answer is false.
  const kestrix::HookedModuleRecord* record = kestrix::FindHookedModule(image.module());
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(0u, record->mn_PatchCount);
}

TEST(ImportWalk, DamagedImagesGetNoRecord) {
  const Damage damages[] = {Damage::kNoMz, Damage::kNoPe, Damage::kNoImportDirectory, Damage::kNtHeadersUnreadable};
  for (Damage damage : damages) {
    SCOPED_TRACE(static_cast<int>(damage));
    ImageShape shape;
    shape.damage = damage;
    FakeImage image({Library("kernel32.dll", {{"GetProcAddress", RealGetProcAddress()}})}, shape);
    ASSERT_NE(nullptr, image.module());
    // Counted anew for each image, so that a single stray record can be traced to its kind of
    // damage.
    const size_t records = kestrix::HookedModuleCount();
    EXPECT_FALSE(kestrix::HookModule(L"fake.dll", image.module(), true));
    EXPECT_EQ(nullptr, kestrix::FindHookedModule(image.module()));
    EXPECT_EQ(records, kestrix::HookedModuleCount());
    // The image with unreadable headers was left without libraries, so it has no entry to look at.
    if (damage != Damage::kNtHeadersUnreadable) {
      EXPECT_EQ(RealGetProcAddress(), *image.Entry(0, 0));
    }
  }
}

TEST(ImportWalk, LabelIsCutToTheRecordsCapacity) {
  FakeImage image({Library("kernel32.dll", {{"GetTickCount", RealGetTickCount()}})});
  ASSERT_NE(nullptr, image.module());
  const std::wstring label(200, L'x');
  // The answer does not matter here: nothing matches, but the record with its label is made all
  // the same.
  kestrix::HookModule(label.c_str(), image.module(), true);
  const kestrix::HookedModuleRecord* record = kestrix::FindHookedModule(image.module());
  ASSERT_NE(nullptr, record);
  // One character of the capacity is taken by the terminator.
  EXPECT_EQ(label.substr(0, kestrix::kHookLabelChars - 1), std::wstring(record->ms_Label));
}

TEST(ImportWalk, AnotherImageAtTheSameAddressIsWalkedAfresh) {
  ImageShape shape;
  // The time stamp is what sets the two images' headers apart; address, size and layout are the
  // same.
  shape.stamp = 1;
  FakeImage first({Library("kernel32.dll", {{"GetTickCount", RealGetTickCount()}})}, shape);
  ASSERT_NE(nullptr, first.module());
  EXPECT_FALSE(kestrix::HookModule(L"first.dll", first.module(), true));
  const size_t records = kestrix::HookedModuleCount();

  shape.stamp = 2;
  // Builds over the first image's memory, so from here on both objects describe the second image.
  FakeImage second({Library("kernel32.dll", {{"GetProcAddress", RealGetProcAddress()}})}, shape, first.base());
  ASSERT_EQ(first.module(), second.module());
  EXPECT_TRUE(kestrix::HookModule(L"second.dll", second.module(), true));
  EXPECT_EQ(Replacement(), *second.Entry(0, 0));
  // The record of that address is taken over with a new label. Otherwise its remembered "nothing
  // found" would keep the second image from being hooked.
  EXPECT_EQ(records, kestrix::HookedModuleCount());
  const kestrix::HookedModuleRecord* record = kestrix::FindHookedModule(second.module());
  ASSERT_NE(nullptr, record);
  EXPECT_STREQ(L"second.dll", record->ms_Label);
  EXPECT_EQ(1u, record->mn_PatchCount);
}

TEST(ImportWalk, EntryThatCannotBeMadeWritableStaysAndIsNotRetried) {
  // Built through a writable view, hooked through a read-only one: the
  // protection of a read-only view cannot be raised.
  HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kImageSize + kPage, nullptr);
  ASSERT_NE(nullptr, section);
  // Both views show the same memory, but protection is set per view. What FakeImage writes here is
  // visible through the read-only view.
  BYTE* writable = static_cast<BYTE*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
  BYTE* readOnly = static_cast<BYTE*>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0));
  ASSERT_TRUE(writable && readOnly);
  FakeImage image({Library("kernel32.dll", {{"GetProcAddress", RealGetProcAddress()}})}, ImageShape(), writable);
  const HMODULE module = reinterpret_cast<HMODULE>(readOnly);
  // Moves the entry's address over to the other view by keeping its offset from the base.
  const ULONG_PTR* entry = reinterpret_cast<const ULONG_PTR*>(
      readOnly + (reinterpret_cast<BYTE*>(image.Entry(0, 0)) - writable));

  // True means that a matching import was found. Whether it could be replaced is told by
  // mb_Written alone.
  EXPECT_TRUE(kestrix::HookModule(L"readonly.dll", module, true));
  EXPECT_EQ(RealGetProcAddress(), *entry);
  const kestrix::HookedModuleRecord* record = kestrix::FindHookedModule(module);
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(1u, record->mn_PatchCount);
  EXPECT_FALSE(record->m_Patches[0].mb_Written);

  EXPECT_TRUE(kestrix::HookModule(L"readonly.dll", module, true));
  // A second attempt must neither add a patch slot nor change the entry.
  EXPECT_EQ(1u, record->mn_PatchCount);
  EXPECT_EQ(RealGetProcAddress(), *entry);
  // Views and section stay: the record keeps the address.
}

}  // namespace
