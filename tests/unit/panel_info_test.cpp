// The panel description: flags, info lines, panel modes, sort mode, key bar.
#include <gtest/gtest.h>

#include <cstring>

#include "edge_page.h"
#include "panels/panel_info.h"
#include "support/wrapped_instance.h"

using namespace kestrix;

namespace {

// The export is a bare function pointer without an argument for test state, so data passes through
// globals: g_fill goes out to the wrapper, and the others record the call.
far2::OpenPluginInfo g_fill;       // what the fake library writes
far2::OpenPluginInfo g_received;   // what it found in the record
HANDLE g_handle;
int g_calls;

// The incoming record is saved before it is overwritten; otherwise the check for a zeroed record
// would see the reply.
void WINAPI FakeGetOpenPluginInfo(HANDLE h, far2::OpenPluginInfo* info) {
  ++g_calls;
  g_handle = h;
  g_received = *info;
  *info = g_fill;
}

// A test describes the panel in g_fill, calls GetOpenPanelInfoW and checks info, the record the
// host would read. Converted arrays belong to the instance wpi, while the texts they point to stay
// the library's. A heap count of live + 1 means that the instance is the one block left.
class PanelInfoTest : public testing_support::WrappedInstanceTest {
 protected:
  // The base class makes wpi, so it goes first. Zeroing g_fill also drops pointers to the locals
  // of an earlier test.
  void SetUp() override {
    WrappedInstanceTest::SetUp();
    memset(&g_fill, 0, sizeof(g_fill));
    g_fill.StructSize = sizeof(g_fill);
    memset(&g_received, 0xEE, sizeof(g_received));
    g_calls = 0;
    wpi->m_Far2Exports.GetOpenPluginInfoW = Export(&FakeGetOpenPluginInfo);
    memset(&info, 0, sizeof(info));
    info.StructSize = sizeof(info);
    info.hPanel = reinterpret_cast<HANDLE>(0x1234);
  }
  far3::OpenPanelInfo info;
};

// The low three bits are reversed and 0x40000 is added in every row, so 0 gives 0x40007 and 0x7
// gives 0x40000 alone. 0xFDF8 is bits 3 to 15 without 0x200, and they pass unchanged. The 0x40000
// given as input is dropped like its neighbours; the one in that result is the added one.
TEST_F(PanelInfoTest, FlagTable) {
  struct Case {
    DWORD far2;
    unsigned long long far3;
  } cases[] = {
      {0, 0x1 | 0x2 | 0x4 | 0x40000},
      {0x7, 0x40000},
      {0x200, 0x1 | 0x2 | 0x4 | 0x40000},             // find-folders has no Far 3 meaning
      {0x10000, 0x1 | 0x2 | 0x4 | 0x10000 | 0x40000},  // CRC32 means the same in both
      {0x20000 | 0x40000 | 0x80000000u, 0x1 | 0x2 | 0x4 | 0x40000},
      {0xFDF8 | 0x7, 0xFDF8 | 0x40000},
      {0x1, 0x2 | 0x4 | 0x40000},
  };
  for (const Case& c : cases) EXPECT_EQ(c.far3, Far2PanelFlagsToFar3(c.far2)) << std::hex << c.far2;
}

// Modes up to 14 keep their number both ways; 15 is the first one outside and falls back to 0, as
// do 100 and -1.
TEST_F(PanelInfoTest, SortModes) {
  const int in[] = {-1, 0, 1, 7, 14, 15, 100};
  const int out[] = {0, 0, 1, 7, 14, 0, 0};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(out[i], (int)Far2SortModeToFar3(in[i])) << in[i];
    EXPECT_EQ(out[i], Far3SortModeToFar2(in[i])) << in[i];
  }
}

TEST_F(PanelInfoTest, WholeRecordIsConverted) {
  static const wchar_t* titles[] = {L"Name", L"Owner"};
  static const wchar_t* descr[] = {L"descript.ion"};
  far2::InfoPanelLine lines[2] = {{L"Items", L"3", 0}, {L"", nullptr, 1}};
  far2::PanelMode modes[2] = {};
  modes[0].ColumnTypes = L"N,O";
  modes[0].ColumnWidths = L"0,8";
  modes[0].ColumnTitles = titles;
  modes[0].FullScreen = 1;
  modes[0].CaseConversion = 5;
  modes[0].StatusColumnTypes = L"N";
  modes[0].StatusColumnWidths = L"0";
  modes[1].DetailedStatus = 1;
  modes[1].AlignExtensions = 1;
  far2::KeyBarTitles bar = {};
  static wchar_t f7[] = L"MkFold";
  // Index 6 counts from F1 at 0, so the single label expected is key 0x70 + 6 = 0x76. Null titles
  // make no label.
  bar.Titles[6] = f7;
  g_fill.Flags = 0x8 | 0x10000;
  g_fill.HostFile = L"host";
  g_fill.CurDir = L"sub";
  g_fill.Format = L"fmt";
  g_fill.PanelTitle = L"Title";
  g_fill.InfoLines = lines;
  g_fill.InfoLinesNumber = 2;
  g_fill.DescrFiles = descr;
  g_fill.DescrFilesNumber = 1;
  g_fill.PanelModesArray = modes;
  g_fill.PanelModesNumber = 2;
  g_fill.StartPanelMode = '4';
  g_fill.StartSortMode = 9;
  g_fill.StartSortOrder = 1;
  g_fill.KeyBar = &bar;
  g_fill.ShortcutData = L"sc";

  GetOpenPanelInfoW(wpi, &info);
  ASSERT_EQ(1, g_calls);
  EXPECT_EQ(reinterpret_cast<HANDLE>(0x1234), g_handle);
  // The library gets a zeroed record with only its size set.
  far2::OpenPluginInfo zero = {};
  // Written as a number and not as sizeof, so a change in the size of the Far 2 record shows up
  // here.
  zero.StructSize = 72;
  EXPECT_EQ(0, memcmp(&zero, &g_received, sizeof(zero)));

  EXPECT_EQ(sizeof(info), info.StructSize);
  EXPECT_EQ(reinterpret_cast<HANDLE>(0x1234), info.hPanel);
  EXPECT_EQ(0x7ULL | 0x8 | 0x10000 | 0x40000, info.Flags);
  EXPECT_EQ(g_fill.HostFile, info.HostFile);
  EXPECT_EQ(g_fill.CurDir, info.CurDir);
  EXPECT_EQ(g_fill.Format, info.Format);
  EXPECT_EQ(g_fill.PanelTitle, info.PanelTitle);
  ASSERT_EQ(2u, info.InfoLinesNumber);
  // The array is a new one held by the instance, but its texts are the library's own pointers.
  // DescrFiles and ColumnTitles are plain pointer arrays and go through without a copy, so the
  // library must keep them alive.
  EXPECT_EQ(wpi->mp_InfoLines, info.InfoLines);
  EXPECT_EQ(lines[0].Text, info.InfoLines[0].Text);
  EXPECT_EQ(lines[0].Data, info.InfoLines[0].Data);
  EXPECT_EQ(0u, info.InfoLines[0].Flags);
  EXPECT_EQ(far3::IPLFLAGS_SEPARATOR, info.InfoLines[1].Flags);
  EXPECT_EQ(descr, info.DescrFiles);
  EXPECT_EQ(1u, info.DescrFilesNumber);
  ASSERT_EQ(2u, info.PanelModesNumber);
  EXPECT_EQ(modes[0].ColumnTypes, info.PanelModesArray[0].ColumnTypes);
  EXPECT_EQ(modes[0].ColumnWidths, info.PanelModesArray[0].ColumnWidths);
  EXPECT_EQ(titles, info.PanelModesArray[0].ColumnTitles);
  EXPECT_EQ(modes[0].StatusColumnTypes, info.PanelModesArray[0].StatusColumnTypes);
  EXPECT_EQ(modes[0].StatusColumnWidths, info.PanelModesArray[0].StatusColumnWidths);
  // CaseConversion is a number in the Far 2 record; the 5 becomes a single flag.
  EXPECT_EQ(far3::PMFLAGS_FULLSCREEN | far3::PMFLAGS_CASECONVERSION, info.PanelModesArray[0].Flags);
  EXPECT_EQ(far3::PMFLAGS_DETAILEDSTATUS | far3::PMFLAGS_ALIGNEXTENSIONS,
            info.PanelModesArray[1].Flags);
  EXPECT_EQ('4', info.StartPanelMode);
  EXPECT_EQ(9, (int)info.StartSortMode);
  EXPECT_EQ(1, info.StartSortOrder);
  ASSERT_EQ(&wpi->m_KeyBar, info.KeyBar);
  ASSERT_EQ(1u, info.KeyBar->CountLabels);
  EXPECT_EQ(0x76, info.KeyBar->Labels[0].Key.VirtualKeyCode);
  EXPECT_EQ(g_fill.ShortcutData, info.ShortcutData);
  EXPECT_EQ(0u, info.FreeSize);
}

// Not even StructSize may change, hence the 0x5A fill and the comparison of the whole record.
TEST_F(PanelInfoTest, NoExportLeavesTheRecordAsTheHostMadeIt) {
  wpi->m_Far2Exports.GetOpenPluginInfoW = nullptr;
  memset(&info, 0x5A, sizeof(info));
  far3::OpenPanelInfo before = info;
  GetOpenPanelInfoW(wpi, &info);
  EXPECT_EQ(0, memcmp(&before, &info, sizeof(info)));
  EXPECT_EQ(0, g_calls);
  GetOpenPanelInfoW(wpi, nullptr);  // nothing to fill, nothing read
}

TEST_F(PanelInfoTest, AnEmptyRecordGivesNoArraysAndAnEmptyKeyBar) {
  GetOpenPanelInfoW(wpi, &info);
  EXPECT_EQ(0x40007u, info.Flags);
  EXPECT_EQ(nullptr, info.InfoLines);
  EXPECT_EQ(0u, info.InfoLinesNumber);
  EXPECT_EQ(nullptr, info.PanelModesArray);
  EXPECT_EQ(0u, info.PanelModesNumber);
  // The library gave no key bar, yet the host gets one without labels, and it costs no heap block.
  ASSERT_NE(nullptr, info.KeyBar);
  EXPECT_EQ(0u, info.KeyBar->CountLabels);
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks()) << "only the instance is on the heap";
}

// A missing array, a zero count and a negative count all end as no array. The Far 2 counts are
// signed and the Far 3 ones unsigned, so -1 copied straight would become a huge number.
TEST_F(PanelInfoTest, CountsThatDoNotMatchTheirArrays) {
  far2::InfoPanelLine line = {L"x", L"y", 0};
  far2::PanelMode mode = {};
  static const wchar_t* descr[] = {L"d"};
  struct Case {
    const far2::InfoPanelLine* lines;
    int lineCount;
    const far2::PanelMode* modes;
    int modeCount;
    const wchar_t* const* descrFiles;
    int descrCount;
  } cases[] = {
      {nullptr, 3, nullptr, 2, nullptr, 4},
      {&line, 0, &mode, 0, descr, 0},
      {&line, -1, &mode, -7, descr, -1},
  };
  for (const Case& c : cases) {
    g_fill.InfoLines = c.lines;
    g_fill.InfoLinesNumber = c.lineCount;
    g_fill.PanelModesArray = c.modes;
    g_fill.PanelModesNumber = c.modeCount;
    g_fill.DescrFiles = c.descrFiles;
    g_fill.DescrFilesNumber = c.descrCount;
    GetOpenPanelInfoW(wpi, &info);
    EXPECT_EQ(nullptr, info.InfoLines);
    EXPECT_EQ(0u, info.InfoLinesNumber);
    EXPECT_EQ(nullptr, info.PanelModesArray);
    EXPECT_EQ(0u, info.PanelModesNumber);
    EXPECT_EQ(0u, info.DescrFilesNumber);
  }
}

TEST_F(PanelInfoTest, ArraysThatEndBeforeTheirCountAreNotHandedOn) {
  // Each array ends exactly at the end of a committed page; the count asks for one more.
  testing_support::EdgePage page;
  ASSERT_TRUE(page.ok());
  char* end = page.end();
  // Two lines fit where 3 are claimed, and one mode and one description where 2 are; the key bar
  // has 100 bytes, too few for its record. An array that cannot be read in full is dropped whole,
  // not cut to the readable part.
  g_fill.InfoLines = reinterpret_cast<far2::InfoPanelLine*>(end - 2 * sizeof(far2::InfoPanelLine));
  g_fill.InfoLinesNumber = 3;
  g_fill.PanelModesArray = reinterpret_cast<far2::PanelMode*>(end - sizeof(far2::PanelMode));
  g_fill.PanelModesNumber = 2;
  g_fill.DescrFiles = reinterpret_cast<const wchar_t* const*>(end - sizeof(wchar_t*));
  g_fill.DescrFilesNumber = 2;
  g_fill.KeyBar = reinterpret_cast<far2::KeyBarTitles*>(end - 100);
  GetOpenPanelInfoW(wpi, &info);
  EXPECT_EQ(nullptr, info.InfoLines);
  EXPECT_EQ(0u, info.InfoLinesNumber);
  EXPECT_EQ(nullptr, info.PanelModesArray);
  EXPECT_EQ(0u, info.PanelModesNumber);
  EXPECT_EQ(0u, info.DescrFilesNumber);
  EXPECT_EQ(0u, info.KeyBar->CountLabels);
  // The same arrays with counts that fit are handed on.
  g_fill.InfoLinesNumber = 2;
  g_fill.PanelModesNumber = 1;
  g_fill.DescrFilesNumber = 1;
  GetOpenPanelInfoW(wpi, &info);
  EXPECT_EQ(2u, info.InfoLinesNumber);
  EXPECT_EQ(1u, info.PanelModesNumber);
  EXPECT_EQ(1u, info.DescrFilesNumber);
  g_fill.InfoLinesNumber = 0x7FFFFFFF;  // the size would not even fit the address space
  GetOpenPanelInfoW(wpi, &info);
  EXPECT_EQ(0u, info.InfoLinesNumber);
}

TEST_F(PanelInfoTest, ModesPastTheTenFar3SlotsAreNotHandedOn) {
  far2::PanelMode modes[12] = {};
  // Full screen is set just for the tenth mode, so the flag in slot 9 shows that the first ten are
  // kept in order. The heap block is ten elements long, with no room for the two left out.
  for (int i = 0; i < 12; ++i) modes[i].FullScreen = i == 9;
  g_fill.PanelModesArray = modes;
  g_fill.PanelModesNumber = 12;
  GetOpenPanelInfoW(wpi, &info);
  ASSERT_EQ(10u, info.PanelModesNumber);
  EXPECT_EQ(far3::PMFLAGS_FULLSCREEN, info.PanelModesArray[9].Flags);
  EXPECT_EQ(10 * sizeof(far3::PanelMode), HeapSize(WrapperHeap, 0, wpi->mp_PanelModes));
}

// Arrays handed out by one call last until the next call on the same instance, which frees them.
TEST_F(PanelInfoTest, EachCallReplacesTheArraysOfTheLast) {
  far2::InfoPanelLine lines[3] = {{L"a", L"1", 0}, {L"b", L"2", 0}, {L"c", L"3", 0}};
  far2::PanelMode modes[2] = {};
  g_fill.InfoLines = lines;
  g_fill.InfoLinesNumber = 3;
  g_fill.PanelModesArray = modes;
  g_fill.PanelModesNumber = 2;
  GetOpenPanelInfoW(wpi, &info);
  const long afterFirst = WrapperHeapLiveBlocks();
  EXPECT_EQ(live + 3, afterFirst);  // instance, lines, modes
  // Fewer elements but as many arrays, so the block count is unchanged if the old pair was freed.
  // HeapSize then shows a block for 1 line and not for 3.
  g_fill.InfoLinesNumber = 1;
  g_fill.PanelModesNumber = 1;
  GetOpenPanelInfoW(wpi, &info);
  EXPECT_EQ(afterFirst, WrapperHeapLiveBlocks()) << "the first arrays were freed";
  EXPECT_EQ(1u, wpi->mn_InfoLines);
  EXPECT_EQ(1u, wpi->mn_PanelModes);
  EXPECT_EQ(sizeof(far3::InfoPanelLine), HeapSize(WrapperHeap, 0, wpi->mp_InfoLines));
  // The counts still say 1, but without arrays nothing is allocated. The old blocks must be freed
  // even so, and the instance's pointers cleared so that they are not freed again later.
  g_fill.InfoLines = nullptr;
  g_fill.PanelModesArray = nullptr;
  GetOpenPanelInfoW(wpi, &info);
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
  EXPECT_EQ(nullptr, wpi->mp_InfoLines);
  EXPECT_EQ(nullptr, wpi->mp_PanelModes);
}

}  // namespace
