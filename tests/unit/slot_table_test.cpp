// Walks the whole slot table: every slot is served by its translator, none
// answers the neutral value for want of one.
#include <gtest/gtest.h>


#include "core/wrapper_heap.h"
#include "wiring/init_plugin.h"

using namespace kestrix;

namespace {

// Fills a complete entry table on a fresh wrapper heap for each test, then checks that no slot is
// null and that EntryIsServed reports a translator for each index from 0 to ENTRY_COUNT-1.
class SlotTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateWrapperHeap());
    FillEntries(entries);
  }
  void TearDown() override { DestroyWrapperHeap(); }
  EntryPoint entries[ENTRY_COUNT] = {};
};

}  // namespace

TEST_F(SlotTable, EverySlotIsServedByItsTranslator) {
  for (int entry = 0; entry < ENTRY_COUNT; ++entry) {
    ASSERT_NE(nullptr, entries[entry]) << entry;
    EXPECT_TRUE(EntryIsServed(entry)) << "slot " << entry << " has no translator";
  }
}

TEST_F(SlotTable, TheServicesOfThisAreaAreServed) {
  // Names these slots one by one, so a failure here points at this group of services even when the
  // walk over the table also fails.
  const int served[] = {
      ENTRY_psi2_Control,          ENTRY_psi2_GetDirList,       ENTRY_psi2_FreeDirList,
      ENTRY_psi2_GetPluginDirList, ENTRY_psi2_FreePluginDirList, ENTRY_psi2_PluginsControl,
      ENTRY_psi2_FileFilterControl, ENTRY_psi2_RegExpControl,   ENTRY_fsf2_GetFileOwner,
      ENTRY_fsf2_GetPathRoot,      ENTRY_fsf2_CopyToClipboard,  ENTRY_fsf2_PasteFromClipboard,
      ENTRY_fsf2_XLat,             ENTRY_fsf2_FarRecursiveSearch, ENTRY_fsf2_MkTemp,
      ENTRY_fsf2_ProcessName,      ENTRY_fsf2_MkLink,           ENTRY_fsf2_ConvertPath,
      ENTRY_fsf2_GetReparsePointInfo, ENTRY_fsf2_GetCurrentDirectory, ENTRY_fsf2_qsort,
      ENTRY_fsf2_qsortex,          ENTRY_fsf2_bsearch,
  };
  for (int entry : served) EXPECT_TRUE(EntryIsServed(entry)) << entry;
  // The indexes just outside the table, -1 and ENTRY_COUNT, must be answered with false; the last
  // valid index is ENTRY_COUNT-1.
  EXPECT_FALSE(EntryIsServed(-1));
  EXPECT_FALSE(EntryIsServed(ENTRY_COUNT));
}
