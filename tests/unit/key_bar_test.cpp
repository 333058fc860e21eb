// Far 2 key bars as Far 3 key bar labels.
#include <gtest/gtest.h>

#include <cstring>

#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "panels/key_bar.h"

using namespace kestrix;

namespace {

class KeyBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test, while nothing in the fixture destroys the heap, so creating it must
    // also succeed when it exists already. It comes before WrapperNew.
    ASSERT_TRUE(CreateWrapperHeap());
    LoaderInfo info = {};
    info.StructSize = 528;
    wpi_ = WrapperNew<WrappedPlugin>(&info);
    ASSERT_NE(nullptr, wpi_);
    memset(&bar_, 0, sizeof(bar_));
  }
  void TearDown() override { WrapperDelete(wpi_); }
  WrappedPlugin* wpi_ = nullptr;
  far2::KeyBarTitles bar_;
};

TEST_F(KeyBarTest, NullKeyBarGivesAnEmptyBarNotANullPointer) {
  far2::KeyBarTitles full = {};
  static wchar_t text[] = L"x";
  for (int i = 0; i < 12; ++i) full.Titles[i] = text;
  // Leaves twelve labels behind. The null call that follows must bring the count back to 0.
  Far2KeyBarToFar3(wpi_, &full);  // a previous bar must not survive
  far3::KeyBarTitles* kb = Far2KeyBarToFar3(wpi_, nullptr);
  // The result is a member of the plugin object. The caller does not free it, and the next
  // conversion overwrites it.
  ASSERT_EQ(&wpi_->m_KeyBar, kb);
  EXPECT_EQ(0u, kb->CountLabels);
  EXPECT_EQ(wpi_->m_KeyBarLabels, kb->Labels);
}

TEST_F(KeyBarTest, EachRowGetsItsControlState) {
  static wchar_t texts[7][4] = {L"r0", L"r1", L"r2", L"r3", L"r4", L"r5", L"r6"};
  // These point into bar_, so storing through rows fills the key bar. Their order is also the
  // order in which labels are expected.
  wchar_t** rows[7] = {bar_.Titles,          bar_.CtrlTitles,     bar_.AltTitles,
                       bar_.ShiftTitles,     bar_.CtrlShiftTitles, bar_.AltShiftTitles,
                       bar_.CtrlAltTitles};
  // The values are console control-state bits: 0x08 is left Ctrl, 0x02 left Alt and 0x10 Shift.
  // Ctrl+Shift is thus 0x18, and Ctrl+Alt 0x0A.
  const DWORD expected[7] = {0, 0x08, 0x02, 0x10, 0x18, 0x12, 0x0A};
  for (int r = 0; r < 7; ++r) rows[r][r] = texts[r];  // row r labels F(r+1)
  far3::KeyBarTitles* kb = Far2KeyBarToFar3(wpi_, &bar_);
  ASSERT_EQ(7u, kb->CountLabels);
  for (int r = 0; r < 7; ++r) {
    EXPECT_EQ(0x70 + r, kb->Labels[r].Key.VirtualKeyCode) << r;
    EXPECT_EQ(expected[r], kb->Labels[r].Key.ControlKeyState) << r;
    // This compares pointers, not characters: the label refers to the caller's text, which has to
    // live as long as the bar is in use.
    EXPECT_EQ(texts[r], kb->Labels[r].Text) << r;
    EXPECT_EQ(nullptr, kb->Labels[r].LongText) << r;
  }
}

TEST_F(KeyBarTest, OnlyTheTwelfthShiftTitle) {
  static wchar_t text[] = L"Last";
  bar_.ShiftTitles[11] = text;
  far3::KeyBarTitles* kb = Far2KeyBarToFar3(wpi_, &bar_);
  ASSERT_EQ(1u, kb->CountLabels);
  // Index 11 gives 0x70 + 11 = 0x7B, which is F12. The empty places before it take up no labels.
  EXPECT_EQ(0x7B, kb->Labels[0].Key.VirtualKeyCode);
  EXPECT_EQ(0x10u, kb->Labels[0].Key.ControlKeyState);
}

TEST_F(KeyBarTest, EveryTitleSetGives84LabelsInRowOrder) {
  static wchar_t texts[84][8];
  wchar_t** rows[7] = {bar_.Titles,          bar_.CtrlTitles,     bar_.AltTitles,
                       bar_.ShiftTitles,     bar_.CtrlShiftTitles, bar_.AltShiftTitles,
                       bar_.CtrlAltTitles};
  for (int r = 0; r < 7; ++r)
    for (int j = 0; j < 12; ++j) {
      // Only a null pointer means no title. The first text is empty but not null, so it keeps its
      // label and the count stays 7 * 12 = 84.
      texts[r * 12 + j][0] = (r * 12 + j) ? L'a' : 0;  // one empty title still counts
      rows[r][j] = texts[r * 12 + j];
    }
  far3::KeyBarTitles* kb = Far2KeyBarToFar3(wpi_, &bar_);
  ASSERT_EQ(84u, kb->CountLabels);
  for (int i = 0; i < 84; ++i) {
    // Label 13, for example, is the second key of the second row: 13 % 12 = 1 gives 0x71, F2.
    EXPECT_EQ(0x70 + i % 12, kb->Labels[i].Key.VirtualKeyCode) << i;
    EXPECT_EQ(texts[i], kb->Labels[i].Text) << i;
  }
  EXPECT_STREQ(L"", kb->Labels[0].Text);
}

TEST_F(KeyBarTest, NullTitlesAreSkippedAndLaterConversionsReplaceEarlierOnes) {
  static wchar_t a[] = L"A", b[] = L"B";
  bar_.Titles[2] = a;
  bar_.AltTitles[0] = b;
  far3::KeyBarTitles* kb = Far2KeyBarToFar3(wpi_, &bar_);
  ASSERT_EQ(2u, kb->CountLabels);
  // Labels follow the rows, not the keys: F3 without modifiers comes before Alt+F1.
  EXPECT_EQ(0x72, kb->Labels[0].Key.VirtualKeyCode);
  EXPECT_EQ(0x70, kb->Labels[1].Key.VirtualKeyCode);
  EXPECT_EQ(0x02u, kb->Labels[1].Key.ControlKeyState);
  far2::KeyBarTitles other;
  memset(&other, 0, sizeof(other));
  other.CtrlAltTitles[4] = b;
  kb = Far2KeyBarToFar3(wpi_, &other);
  // One label, not three: a conversion starts from an empty list.
  ASSERT_EQ(1u, kb->CountLabels);
  EXPECT_EQ(0x74, kb->Labels[0].Key.VirtualKeyCode);
  EXPECT_EQ(0x0Au, kb->Labels[0].Key.ControlKeyState);
}

}  // namespace
