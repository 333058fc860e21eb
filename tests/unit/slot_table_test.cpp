// Walks the whole slot table: every slot is served by its translator, none
// answers a neutral value for want of one.
#include <gtest/gtest.h>

#include "core/wrapper_heap.h"
#include "wiring/init_plugin.h"

using namespace kestrix;

namespace {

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
    EXPECT_FALSE(EntryAnswersNeutrally(entry)) << "slot " << entry << " answers neutrally: no translator";
  }
}

TEST_F(SlotTable, NumbersOutsideTheTableAreNoSlots) {
  EXPECT_FALSE(EntryAnswersNeutrally(-1));
  EXPECT_FALSE(EntryAnswersNeutrally(ENTRY_COUNT));
}
