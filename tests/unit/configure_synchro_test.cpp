// Configuration entries by GUID, and synchronisation events.
#include <gtest/gtest.h>

#include <vector>

#include "plugin/configure_synchro.h"
#include "support/wrapped_instance.h"

using namespace kestrix;

namespace {

// The fakes record their calls in globals because the exports are plain function pointers with no
// context argument. SetUp empties both lists, so a test sees just its own calls.
std::vector<int> g_items;
std::vector<std::pair<int, void*>> g_synchro;

// Returning 10 + item makes the result name the index that arrived: entry 2 gives 12. It also
// keeps a call for item 0, which gives 10, apart from the 0 expected when nothing is called.
int WINAPI FakeConfigure(int item) {
  g_items.push_back(item);
  return 10 + item;
}
int WINAPI FakeSynchro(int event, void* param) {
  g_synchro.push_back({event, param});
  return 1;
}

// The GUIDs differ only in the first byte of Data4, so a comparison that stopped at the earlier
// fields would take kOther for an entry.
const GUID kEntry[3] = {{0xC0, 0, 0, {1}}, {0xC0, 0, 0, {2}}, {0xC0, 0, 0, {3}}};
const GUID kOther = {0xC0, 0, 0, {9}};
const GUID kZero = {};

class ConfigureTest : public testing_support::WrappedInstanceTest {
 protected:
  void SetUp() override {
    WrappedInstanceTest::SetUp();
    g_items.clear();
    g_synchro.clear();
    wpi->m_Far2Exports.ConfigureW = Export(&FakeConfigure);
    wpi->m_Far2Exports.ProcessSynchroEventW = Export(&FakeSynchro);
    wpi->mp_PluginConfigGuids = static_cast<GUID*>(WrapperAlloc(sizeof(kEntry)));
    memcpy(wpi->mp_PluginConfigGuids, kEntry, sizeof(kEntry));
    wpi->mn_PluginConfigGuids = 3;
  }
  intptr_t Configure(const GUID* guid) {
    far3::ConfigureInfo ci = {sizeof(ci), guid};
    return ConfigureW(wpi, &ci);
  }
};

TEST_F(ConfigureTest, EntryGuidBecomesItsIndex) {
  EXPECT_EQ(12, Configure(&kEntry[2]));
  EXPECT_EQ(10, Configure(&kEntry[0]));
  // The zero GUID selects the first entry, hence index 0 and result 10.
  EXPECT_EQ(10, Configure(&kZero));
  EXPECT_EQ((std::vector<int>{2, 0, 0}), g_items);
}

TEST_F(ConfigureTest, UnknownGuidsAndMissingEntriesCallNothing) {
  EXPECT_EQ(0, Configure(&kOther));
  EXPECT_EQ(0, Configure(nullptr));
  EXPECT_EQ(0, ConfigureW(wpi, nullptr));
  // The array stays in place and just the count drops to 0, so the count alone must stop the
  // lookup, for the zero GUID as well.
  wpi->mn_PluginConfigGuids = 0;
  EXPECT_EQ(0, Configure(&kZero));
  EXPECT_EQ(0, Configure(&kEntry[0]));
  wpi->mn_PluginConfigGuids = 3;
  wpi->m_Far2Exports.ConfigureW = nullptr;
  EXPECT_EQ(0, Configure(&kEntry[1]));
  EXPECT_TRUE(g_items.empty());
}

TEST_F(ConfigureTest, SynchroEventsPassUnchanged) {
  // Left unset on purpose: its address is compared, its value is not read here.
  int marker;
  far3::ProcessSynchroEventInfo si = {sizeof(si), far3::SE_COMMONSYNCHRO, &marker};
  EXPECT_EQ(1, ProcessSynchroEventW(wpi, &si));
  ASSERT_EQ(1u, g_synchro.size());
  EXPECT_EQ(0, g_synchro[0].first);
  EXPECT_EQ(&marker, g_synchro[0].second);
  EXPECT_EQ(0, ProcessSynchroEventW(wpi, nullptr));
  wpi->m_Far2Exports.ProcessSynchroEventW = nullptr;
  EXPECT_EQ(0, ProcessSynchroEventW(wpi, &si));
  EXPECT_EQ(1u, g_synchro.size());
}

}  // namespace
