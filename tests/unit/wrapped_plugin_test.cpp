// Construction defaults and destruction of the per-loader instance.
#include <gtest/gtest.h>

#include "core/module_state.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "support/temp_folder.h"

using namespace kestrix;

namespace {

// Builds by hand the LoaderInfo that a loader would pass, so an instance can be made without one.
// The handle and the service addresses are made up: the tests compare them and never call them.
class WrappedPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    memset(&info_, 0, sizeof(info_));
    info_.StructSize = 528;
    info_.hLoader = reinterpret_cast<HMODULE>(0x10000000);
    info_.ErrorText = text_;
    info_.ErrorTextSize = 77;
    // Each slot gets an address of its own, slot 3 for instance 0x500C, so the comparison of the
    // whole table also catches swapped or shifted entries.
    for (int i = 0; i < SERVICE_COUNT; ++i)
      info_.Services[i] = reinterpret_cast<EntryPoint>((UINT_PTR)(0x5000 + 4 * i));
  }
  void TearDown() override { ModuleShutdown(); }

  LoaderInfo info_;
  wchar_t text_[77];
};

// Compares byte by byte, so it fits structures of every type and counts padding too. A size of 0
// gives true.
bool AllZero(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

}  // namespace

TEST_F(WrappedPluginTest, FreshInstanceDefaults) {
  WrappedPlugin* wpi = WrapperNew<WrappedPlugin>(&info_);
  ASSERT_NE(nullptr, wpi);
  EXPECT_EQ(info_.hLoader, wpi->mh_Loader);
  EXPECT_EQ(nullptr, wpi->mh_Dll);
  EXPECT_EQ(2, wpi->mn_AnalyzeMode);
  const GUID* guids[] = {&wpi->m_PluginGuid, &wpi->m_DialogsGuid, &wpi->m_ApiMessageGuid,
                         &wpi->m_ApiMenuGuid, &wpi->m_ApiInputGuid};
  for (const GUID* g : guids) EXPECT_TRUE(AllZero(g, sizeof(GUID)));
  EXPECT_TRUE(AllZero(&wpi->m_Far2Exports, sizeof(wpi->m_Far2Exports)));
  EXPECT_FALSE(wpi->mb_ExportsResolved);
  EXPECT_EQ(0, memcmp(wpi->m_Services, info_.Services, sizeof(info_.Services)));
  EXPECT_EQ(text_, wpi->mp_ErrorText);
  EXPECT_EQ(77, wpi->mn_ErrorTextSize);
  // The key bar points into the label array of the same instance, so a bytewise copy of an
  // instance would still refer to the labels of the first.
  EXPECT_EQ(wpi->m_KeyBarLabels, wpi->m_KeyBar.Labels);
  EXPECT_EQ(0u, wpi->m_KeyBar.CountLabels);
  EXPECT_EQ(12u, wpi->m_GetDlgItem.StructSize);
  EXPECT_EQ(nullptr, wpi->m_GetDlgItem.Item);
  EXPECT_TRUE(AllZero(&wpi->psi3, sizeof(wpi->psi3)));
  EXPECT_TRUE(AllZero(&wpi->fsf2, sizeof(wpi->fsf2)));
  EXPECT_TRUE(AllZero(&wpi->m_Info2, sizeof(wpi->m_Info2)));
  EXPECT_EQ(0, wpi->ms_PluginPath[0]);
  EXPECT_EQ(0, wpi->ms_ErrorLine[0]);
  EXPECT_TRUE(wpi->m_FindDataMap.empty());
  WrapperDelete(wpi);
}

TEST_F(WrappedPluginTest, DestructionRemovesOnlyANonZeroSysId) {
  WrappedPlugin* a = WrapperNew<WrappedPlugin>(&info_);
  WrappedPlugin* b = WrapperNew<WrappedPlugin>(&info_);
  (*g_PluginsBySysId)[0x1234] = a;
  (*g_PluginsBySysId)[0] = b;
  // The entry under 0 is planted by hand, since RegisterSysId adds none for 0. Deleting b must
  // leave it, as a SysID of 0 means that the instance has no entry to remove.
  a->m_Info2.SysID = 0x1234;
  b->m_Info2.SysID = 0;
  WrapperDelete(b);
  EXPECT_EQ(2u, g_PluginsBySysId->size());
  WrapperDelete(a);
  EXPECT_EQ(0u, g_PluginsBySysId->count(0x1234));
  EXPECT_EQ(1u, g_PluginsBySysId->size());
}

// Two living instances of one plugin share a SysID: the map keeps naming a
// living one, whichever ends first or moves to another SysID.
TEST_F(WrappedPluginTest, SysIdEntryStaysWithALivingInstance) {
  struct Case {
    const char* name;
    bool laterEndsFirst;  // else the earlier one ends first
  } cases[] = {{"the instance the entry names ends", true},
               {"the other instance ends", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrappedPlugin* earlier = WrapperNew<WrappedPlugin>(&info_);
    WrappedPlugin* later = WrapperNew<WrappedPlugin>(&info_);
    earlier->m_Info2.SysID = later->m_Info2.SysID = 0x4242;
    RegisterSysId(earlier, 0x4242);
    RegisterSysId(later, 0x4242);
    // RegisterSysId lets the latest instance take over the entry, so `later` owns it in both
    // cases.
    ASSERT_EQ(later, (*g_PluginsBySysId)[0x4242]);
    WrappedPlugin* ending = c.laterEndsFirst ? later : earlier;
    WrappedPlugin* staying = c.laterEndsFirst ? earlier : later;
    // When `later` ends, its entry has to pass to `earlier`, which still uses 0x4242; when
    // `earlier` ends, the entry already names the right one and stays.
    WrapperDelete(ending);
    ASSERT_EQ(1u, g_PluginsBySysId->count(0x4242));
    EXPECT_EQ(staying, (*g_PluginsBySysId)[0x4242]);
    WrapperDelete(staying);
    EXPECT_EQ(0u, g_PluginsBySysId->count(0x4242));
  }
}

TEST_F(WrappedPluginTest, ReleasingASysIdLeavesAnotherInstancesEntry) {
  WrappedPlugin* a = WrapperNew<WrappedPlugin>(&info_);
  WrappedPlugin* b = WrapperNew<WrappedPlugin>(&info_);
  RegisterSysId(a, 0x1111);
  a->m_Info2.SysID = 0x1111;
  RegisterSysId(b, 0x2222);
  b->m_Info2.SysID = 0x2222;
  // b gives up a SysID that a holds: a's entry stays.
  ReleaseSysId(b, 0x1111);
  EXPECT_EQ(a, (*g_PluginsBySysId)[0x1111]);
  // a moves to another SysID: its old entry goes, nobody else has it.
  a->m_Info2.SysID = 0x3333;
  // a carries 0x3333 by now and b carries 0x2222, so no instance holds 0x1111 any more and its
  // entry is dropped, not handed on.
  ReleaseSysId(a, 0x1111);
  RegisterSysId(a, 0x3333);
  EXPECT_EQ(0u, g_PluginsBySysId->count(0x1111));
  EXPECT_EQ(a, (*g_PluginsBySysId)[0x3333]);
  EXPECT_EQ(b, (*g_PluginsBySysId)[0x2222]);
  RegisterSysId(a, 0);  // SysID 0 names nobody
  EXPECT_EQ(0u, g_PluginsBySysId->count(0));
  WrapperDelete(a);
  WrapperDelete(b);
  EXPECT_TRUE(g_PluginsBySysId->empty());
}

TEST_F(WrappedPluginTest, DestructionFreesOwnedBuffersButNeverUnloadsTheLibrary) {
  // This reference belongs to the test. If the destructor called FreeLibrary on mh_Dll, the count
  // would drop to zero and GetModuleHandleW below would find nothing.
  HMODULE lib = LoadLibraryW((testing_support::BinaryFolder() + L"\\stubmodule.dll").c_str());
  ASSERT_NE(nullptr, lib);
  WrappedPlugin* wpi = WrapperNew<WrappedPlugin>(&info_);
  wpi->mh_Dll = lib;
  // The buffers come from the wrapper heap, because that is where the destructor gives them back.
  wpi->mp_PluginMenuGuids = static_cast<GUID*>(WrapperCalloc(2, sizeof(GUID)));
  wpi->mp_ViewerFileName = WrapperStrDup(L"view.txt");
  wpi->mpsz_AnalyseStopName = WrapperStrDup(L"stop");
  // The global shares the instance's text, so the destructor has to reset it along with the free,
  // or it would point to released memory.
  g_AnalyseStopName = wpi->mpsz_AnalyseStopName;
  WrapperDelete(wpi);
  EXPECT_EQ(nullptr, g_AnalyseStopName);
  EXPECT_EQ(lib, GetModuleHandleW(L"stubmodule.dll"));
  EXPECT_TRUE(HeapValidate(WrapperHeap, 0, nullptr));
  FreeLibrary(lib);
}

TEST_F(WrappedPluginTest, ForeignStopNameSurvivesDestruction) {
  WrappedPlugin* wpi = WrapperNew<WrappedPlugin>(&info_);
  wchar_t* other = WrapperStrDup(L"other");
  g_AnalyseStopName = other;
  // Another instance has replaced the text this one set.
  static wchar_t mine[] = L"mine";
  // This text is a static array and no heap block. The global names `other`, so the destructor
  // must neither free this one nor touch the global, which ModuleShutdown clears later.
  wpi->mpsz_AnalyseStopName = mine;
  WrapperDelete(wpi);
  EXPECT_EQ(other, g_AnalyseStopName);
}

TEST_F(WrappedPluginTest, ClearExportsNullsEveryPointer) {
  WrappedPlugin* wpi = WrapperNew<WrappedPlugin>(&info_);
  memset(&wpi->m_Far2Exports, 0xAB, sizeof(wpi->m_Far2Exports));
  wpi->mb_ExportsResolved = TRUE;
  wpi->ClearExports();
  EXPECT_FALSE(wpi->mb_ExportsResolved);
  EXPECT_TRUE(AllZero(&wpi->m_Far2Exports, sizeof(wpi->m_Far2Exports)));
  WrapperDelete(wpi);
}

TEST(ModuleState, StartupCreatesHeapAndMapsShutdownReleasesThem) {
  ModuleStartup(GetModuleHandleW(nullptr));
  EXPECT_NE(nullptr, WrapperHeap);
  EXPECT_NE(nullptr, g_Far3DialogByWrapper);
  EXPECT_NE(nullptr, g_WrapperByFar3Dialog);
  EXPECT_NE(nullptr, g_PluginsBySysId);
  EXPECT_EQ(GetModuleHandleW(nullptr), g_hModule);
  // Gives the shutdown a text to release; that has to happen before the heap it lives in is
  // destroyed.
  g_AnalyseStopName = WrapperStrDup(L"x");
  ModuleShutdown();
  EXPECT_EQ(nullptr, WrapperHeap);
  EXPECT_EQ(nullptr, g_PluginsBySysId);
  EXPECT_EQ(nullptr, g_Far3DialogByWrapper);
  EXPECT_EQ(nullptr, g_AnalyseStopName);
}
