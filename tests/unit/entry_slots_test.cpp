// The entry slots handed to a loader: all filled, the pass-through and
// filter entries behave, translators given nothing to work on answer their
// neutral value, and the module exports nothing but InitPlugin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/export_filter.h"
#include "wiring/init_plugin.h"
#include "core/library_loader.h"
#include "core/module_state.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "support/temp_folder.h"

using namespace kestrix;

namespace {

// Builds one plugin instance from an empty loader record, fills the entry table, and calls the
// slots by index as a loader would, with the instance as the first argument. Each test sets just
// the instance fields it needs, such as wrapped exports, support bits or module handles, and then
// checks what the slots or the two lookup functions answer. The instance and the blocks made
// through its slots live on the wrapper heap, so the heap is created first and destroyed last. The
// module test needs no instance and reads the export directory of the mapped library directly.
class EntrySlotsTest : public ::testing::Test {
 protected:
  // No ModuleStartup here: its host hook would route this executable's own
  // lookups on the loader through the loader's (unstarted) filter export.
  void SetUp() override {
    // The heap has to exist before WrapperNew can place the instance on it. A fatal assertion
    // stops the setup here if it does not.
    ASSERT_TRUE(CreateWrapperHeap());
    LoaderInfo info = {};
    wpi_ = WrapperNew<WrappedPlugin>(&info);
    FillEntries(entries_);
  }
  void TearDown() override {
    // The reverse of SetUp: the instance lies on the wrapper heap and has to go before the heap
    // does.
    WrapperDelete(wpi_);
    DestroyWrapperHeap();
  }
  // The function type is built from R and A, so callers spell out the argument types. Left to
  // deduction, a literal 0 meant as DWORD or LONG_PTR would be passed as int, and the call would
  // no longer match the entry's real signature.
  template <typename R, typename... A>
  R Call(int entry, A... args) {
    return reinterpret_cast<R(WINAPI*)(WrappedPlugin*, A...)>(entries_[entry])(wpi_, args...);
  }
  WrappedPlugin* wpi_;
  EntryPoint entries_[ENTRY_COUNT] = {};
};

int g_customCalls;
// Hands the path back as the data, so the test can check the round trip without allocating. The 7
// cannot be confused with the 0 answered when there is no export.
int WINAPI FakeGetCustomData(const wchar_t* path, wchar_t** data) {
  ++g_customCalls;
  *data = const_cast<wchar_t*>(path);
  return 7;
}
void WINAPI FakeFreeCustomData(wchar_t*) { ++g_customCalls; }
size_t WINAPI FakeLinks(const wchar_t* name) { return wcslen(name); }

}  // namespace

TEST_F(EntrySlotsTest, EverySlotIsFilled) {
  for (int i = 0; i < ENTRY_COUNT; ++i) EXPECT_NE(nullptr, entries_[i]) << i;
  EXPECT_EQ(reinterpret_cast<EntryPoint>(&FilterExport), entries_[ENTRY_KestrinGetProcAddress]);
  EXPECT_EQ(reinterpret_cast<EntryPoint>(&GetWrappedExport), entries_[ENTRY_KestrinGetOldProcAddress]);
}

TEST_F(EntrySlotsTest, PassThroughEntries) {
  EXPECT_EQ(0u, (Call<UINT_PTR, UINT_PTR>(ENTRY_Unserved25, 0x1234)));
  wchar_t* data = nullptr;
  // With no wrapped export the get answers 0 and leaves data null, and the free accepts null
  // without a call.
  EXPECT_EQ(0, (Call<intptr_t, const wchar_t*, wchar_t**>(ENTRY_GetCustomDataW, L"x", &data)));
  Call<void, wchar_t*>(ENTRY_FreeCustomDataW, nullptr);
  EXPECT_EQ(nullptr, data);

  // The counter is a global shared by both fakes, so it starts from 0 here; the 2 expected below
  // is one get plus one free.
  g_customCalls = 0;
  wpi_->m_Far2Exports.GetCustomDataW = reinterpret_cast<FARPROC>(&FakeGetCustomData);
  wpi_->m_Far2Exports.FreeCustomDataW = reinterpret_cast<FARPROC>(&FakeFreeCustomData);
  EXPECT_EQ(7, (Call<intptr_t, const wchar_t*, wchar_t**>(ENTRY_GetCustomDataW, L"file", &data)));
  EXPECT_STREQ(L"file", data);
  Call<void, wchar_t*>(ENTRY_FreeCustomDataW, data);
  EXPECT_EQ(2, g_customCalls);

  EXPECT_EQ(0, (Call<int, const wchar_t*>(ENTRY_fsf2_GetNumberOfLinks, L"abc")));  // no host yet
  // Set after the table was filled, and the same slot now answers 3 for "abc": the entry looks up
  // the host function at call time, not when FillEntries runs.
  wpi_->fsf3.GetNumberOfLinks = &FakeLinks;
  EXPECT_EQ(3, (Call<int, const wchar_t*>(ENTRY_fsf2_GetNumberOfLinks, L"abc")));
}

// Through their slots, with no handle, no host and no wrapped export to
// call: the neutral answer of each.
TEST_F(EntrySlotsTest, TranslatorsWithNothingToWorkOnAnswerNeutrally) {
  EXPECT_EQ(-1, (Call<int, HANDLE>(ENTRY_psi2_DialogRun, nullptr)));
  EXPECT_EQ(-1, (Call<int, HANDLE>(ENTRY_psi2_DialogRun, INVALID_HANDLE_VALUE)));
  EXPECT_EQ(-2, (Call<int, void*>(ENTRY_CompareW, nullptr)));
  EXPECT_EQ(nullptr, (Call<void*, void*>(ENTRY_AnalyseW, nullptr)));
  wchar_t line[] = L"text";
  // Compares addresses, not text: the caller gets its own buffer back.
  EXPECT_EQ(line, (Call<wchar_t*, wchar_t*, int, int, DWORD>(ENTRY_fsf2_XLat, line, 0, 4, 0)));
}

// The dialog services are translated: a dialog made through the slot runs
// to -1 when the instance has no host, and its free gives every block back.
TEST_F(EntrySlotsTest, DialogSlotsReachTheDialogTranslators) {
  // The fixture's instance is already counted here, so the dialog's blocks are measured against
  // this number and not against zero.
  long before = WrapperHeapLiveBlocks();
  HANDLE dlg = Call<HANDLE, INT_PTR, int, int, int, int, const wchar_t*, void*, unsigned, DWORD, DWORD,
                    void*, LONG_PTR>(ENTRY_psi2_DialogInit, 0, 0, 0, 10, 10, L"Topic", nullptr, 0, 0, 0,
                                     nullptr, 0);
  ASSERT_NE(nullptr, dlg);
  ASSERT_NE(INVALID_HANDLE_VALUE, dlg);
  EXPECT_GT(WrapperHeapLiveBlocks(), before);
  EXPECT_EQ(-1, (Call<int, HANDLE>(ENTRY_psi2_DialogRun, dlg)));
  EXPECT_EQ(0, (Call<LONG_PTR, HANDLE, int, int, LONG_PTR>(ENTRY_psi2_SendDlgMessage, dlg, 25, 0, 0)));
  Call<void, HANDLE>(ENTRY_psi2_DialogFree, dlg);
  EXPECT_EQ(before, WrapperHeapLiveBlocks());
  // The handle is stale by now and gets the same -1 as a null one, so a run after the free must
  // not use the dialog's old memory.
  EXPECT_EQ(-1, (Call<int, HANDLE>(ENTRY_psi2_DialogRun, dlg)));
}

TEST_F(EntrySlotsTest, FilterOffersOptionalExportsOnlyWhenSupported) {
  // Maps the loader without running its entry point or loading its imports. The addresses found in
  // it are compared, not called.
  HMODULE loader = LoadLibraryExW((testing_support::BinaryFolder() + L"\\KestrixLoader.dll").c_str(),
                                  nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(nullptr, loader);
  // A bit of 0 marks names that need no support bit. "getfilesw" differs from GetFilesW in case,
  // so the filter must not take it for the optional export and has to answer just what
  // GetProcAddress does.
  struct Case { const char* name; DWORD bit; } cases[] = {
    {"AnalyseW", SUPPORTS_ANALYSE}, {"GetCustomDataW", SUPPORTS_CUSTOMDATA},
    {"FreeCustomDataW", SUPPORTS_CUSTOMDATA}, {"ProcessDialogEventW", SUPPORTS_DIALOGEVENT},
    {"ProcessEditorEventW", SUPPORTS_EDITOREVENT}, {"ProcessEditorInputW", SUPPORTS_EDITOREVENT},
    {"SetFindListW", SUPPORTS_FINDLIST}, {"ProcessViewerEventW", SUPPORTS_VIEWEREVENT},
    {"GetFilesW", SUPPORTS_GETFILES}, {"PutFilesW", SUPPORTS_PUTFILES},
    {"DeleteFilesW", SUPPORTS_DELETEFILES},
    {"CloseAnalyseW", 0}, {"OpenW", 0}, {"getfilesw", 0},
  };
  for (const Case& c : cases) {
    FARPROC real = GetProcAddress(loader, c.name);
    wpi_->mn_SupportedExports = 0;
    FARPROC hidden = FilterExport(wpi_, loader, c.name);
    // Nine bits, as many as there are different SUPPORTS_ constants in the table above.
    wpi_->mn_SupportedExports = 0x1FF;
    FARPROC shown = FilterExport(wpi_, loader, c.name);
    EXPECT_EQ(c.bit ? nullptr : real, hidden) << c.name;
    EXPECT_EQ(real, shown) << c.name;
    if (c.bit) {
      // All bits but the name's own: the other eight must not let it through.
      wpi_->mn_SupportedExports = 0x1FF & ~c.bit;
      EXPECT_EQ(nullptr, FilterExport(wpi_, loader, c.name)) << c.name;
    }
  }
  // An ordinal is a small number in a pointer's place, so the filter has to recognise it before it
  // compares names; reading it as a string would fault.
  EXPECT_EQ(GetProcAddress(loader, MAKEINTRESOURCEA(1)), FilterExport(wpi_, loader, MAKEINTRESOURCEA(1)));
  FreeLibrary(loader);
}

TEST_F(EntrySlotsTest, WrappedExportOnlyForTheOwnLoader) {
  HMODULE dll = LoadLibraryW((testing_support::BinaryFolder() + L"\\far2basic.dll").c_str());
  ASSERT_NE(nullptr, dll);
  // No module has to be loaded at this value. It identifies the caller's loader, while the lookup
  // itself goes to mh_Dll.
  wpi_->mh_Loader = reinterpret_cast<HMODULE>(0x10000000);
  wpi_->mh_Dll = dll;
  EXPECT_EQ(GetProcAddress(dll, "OpenPluginW"), GetWrappedExport(wpi_, wpi_->mh_Loader, "OpenPluginW"));
  // The library does have this export, but a request made with its own handle instead of the
  // loader's gets null.
  EXPECT_EQ(nullptr, GetWrappedExport(wpi_, dll, "OpenPluginW"));
  wpi_->mh_Dll = nullptr;  // after ExitFARW: never the host executable's exports
  EXPECT_EQ(nullptr, GetWrappedExport(wpi_, wpi_->mh_Loader, "OpenPluginW"));
  FreeLibrary(dll);
}

TEST(KestrixModule, ExportsOnlyInitPlugin) {
  HMODULE m = LoadLibraryExW((testing_support::BinaryFolder() + L"\\Kestrix.dll").c_str(), nullptr,
                             DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(nullptr, m);
  const BYTE* base = reinterpret_cast<const BYTE*>(m);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  // The library is mapped as an image, not as a flat data file, so relative addresses can be added
  // straight to the base.
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // Without an export directory the address is 0, and the code below would read the DOS header as
  // one.
  ASSERT_NE(0u, dir.VirtualAddress);
  const IMAGE_EXPORT_DIRECTORY* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  // This count includes exports that have an ordinal but no name. Together with the name count
  // below, it rules out a second, nameless export.
  EXPECT_EQ(1u, exp->NumberOfFunctions);
  ASSERT_EQ(1u, exp->NumberOfNames);
  const DWORD* names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
  EXPECT_STREQ("InitPlugin", reinterpret_cast<const char*>(base + names[0]));
  FreeLibrary(m);
}
