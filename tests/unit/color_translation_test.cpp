/*
 * Checks the translation of colours between Far 2, where one byte holds two 4-bit palette indexes,
 * and Far 3, where a FarColor holds either an index or an RGB value for each half.
 * NearestConsoleColor reduces RGB to one of 16 console colours and keeps separate foreground and
 * background caches, which must not affect results. Far3ColorToFar2 is tested on top of that
 * reduction, including the cases where both halves end up equal. The last test covers the mapping
 * of colour table indexes, where the two versions differ by one entry.
 */
#include "input/color_translation.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kestrix {
namespace {

// With the flag set, that half of the colour is a palette index; with it clear, it is an RGB
// value.
constexpr far3::FARCOLORFLAGS FG4 = far3::FCF_FG_4BIT;
constexpr far3::FARCOLORFLAGS BG4 = far3::FCF_BG_4BIT;

far3::FarColor Color(far3::FARCOLORFLAGS flags, COLORREF fg, COLORREF bg) {
  far3::FarColor c = {};
  c.Flags = flags;
  c.ForegroundColor = fg;
  c.BackgroundColor = bg;
  return c;
}

TEST(Far2ColorToFar3, WritesTheWholeRecord) {
  far3::FarColor c;
  // The filler makes a field that is left unwritten visible. For 0x1F the low nibble F becomes the
  // foreground and the high nibble 1 the background, each with alpha 0xFF.
  std::memset(&c, 0xCC, sizeof(c));
  Far2ColorToFar3(0x1F, c);
  EXPECT_EQ(FG4 | BG4, c.Flags);
  EXPECT_EQ(0xFF00000Fu, c.ForegroundColor);
  EXPECT_EQ(0xFF000001u, c.BackgroundColor);
  EXPECT_EQ(nullptr, c.Reserved);
}

TEST(Far2ColorRoundTrip, EveryByteThroughFarColor) {
  for (int byte = 0; byte < 256; ++byte) {
    far3::FarColor c;
    Far2ColorToFar3(BYTE(byte), c);
    EXPECT_EQ(byte, Far3ColorToFar2(c)) << byte;
  }
}

// COLORREF stores red in the lowest byte, so 0x0000FF is red. The expected index adds 1 for blue,
// 2 for green, 4 for red and 8 for bright.
struct NearestCase {
  const char* what;
  COLORREF rgb;
  int expected;
};

// The rows sit on both sides of each limit. In 0x007890 red is 144 and green 120, a gap of 24, so
// both count and give 6; in 0x0080A0 the gap is exactly 32 and only red remains, giving 4.
const NearestCase kNearestCases[] = {
  {"pure red, exact", 0x0000FF, 12},
  {"dark red", 0x000070, 4},
  {"bright red with a little green and blue", 0x3030F0, 12},
  {"dark yellow, green within 32", 0x007890, 6},
  {"green exactly 32 below the maximum is left out", 0x0080A0, 4},
  {"bright cyan", 0xE0E000, 11},
  {"bright, but not past 220", 0xDC0000, 1},
  {"near black", 0x101010, 0},
  {"dark grey", 0x7F7F7F, 8},
  {"grey at 32", 0x202020, 8},
  {"light grey", 0xB4B4B4, 7},
  {"light grey at 160", 0xA0A0A0, 7},
  {"light grey at 200", 0xC8C8C8, 7},
  {"white-ish grey", 0xD0D0D0, 15},
  {"silver, exact", 0xC0C0C0, 7},
  {"grey, exact", 0x808080, 8},
  {"black, exact", 0x000000, 0},
  {"white, exact", 0xFFFFFF, 15},
  {"alpha byte ignored", 0xFFFF0000, 9},
  {"zero alpha", 0x00FF0000, 9},
};

TEST(NearestConsoleColor, Reduction) {
  for (const NearestCase& c : kNearestCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, NearestConsoleColor(c.rgb, COLOR_CACHE_FOREGROUND));
    EXPECT_EQ(c.expected, NearestConsoleColor(c.rgb, COLOR_CACHE_BACKGROUND));
  }
}

TEST(NearestConsoleColor, CachesNeverChangeAResult) {
  // Runs, alternations between the caches, alpha variants of the cached
  // value and exact palette values between them.
  const COLORREF sequence[] = {
    0x3030F0, 0x3030F0, 0xFF3030F0, 0x000070, 0x3030F0, 0x0000FF, 0x3030F0,
    0x101010, 0x000000, 0x101010, 0xD0D0D0, 0xFFFFFF, 0xD0D0D0,
  };
  const int expected[] = {12, 12, 12, 4, 12, 12, 12, 0, 0, 0, 15, 15, 15};
  for (size_t i = 0; i < sizeof(sequence) / sizeof(sequence[0]); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i],
              NearestConsoleColor(sequence[i], COLOR_CACHE_FOREGROUND));
    // The background cache walks the list backwards, so the two caches usually hold different
    // values. A mix-up between them would give a wrong index.
    const size_t j = sizeof(sequence) / sizeof(sequence[0]) - 1 - i;
    EXPECT_EQ(expected[j],
              NearestConsoleColor(sequence[j], COLOR_CACHE_BACKGROUND));
  }
}

struct ToFar2Case {
  const char* what;
  far3::FARCOLORFLAGS flags;
  COLORREF fg;
  COLORREF bg;
  int expected;
};

// Expected bytes are background * 16 + foreground. Equal halves are separated only in rows with an
// RGB background: 1 on 1 becomes 9 on 1 (0x19), and 9 on 9 also becomes 9 on 1. With a 4-bit
// background, equal halves stay, as in 0x55 and 0x11.
const ToFar2Case kToFar2Cases[] = {
  {"both 4-bit", FG4 | BG4, 0xFF00000F, 0xFF000001, 0x1F},
  {"4-bit fields use only the low nibble", FG4 | BG4, 0x000000F3, 0x123456A4,
   0x43},
  {"4-bit pair equal stays invisible", FG4 | BG4, 5, 5, 0x55},
  {"RGB foreground, 4-bit background", BG4, 0xFF0000FF, 0x1, 0x1C},
  {"4-bit foreground, RGB background", FG4, 0xE, 0x800000, 0x1E},
  {"both RGB", 0, 0xFFFFFF, 0x000080, 0x4F},
  {"both reduce to 1: foreground brightened", 0, 0x800000, 0x700000, 0x19},
  {"both reduce to 9: background dimmed", 0, 0xFF0000, 0xF01010, 0x19},
  {"4-bit 7 on RGB silver: foreground brightened", FG4, 0x7, 0xC0C0C0, 0x7F},
  {"4-bit 15 on RGB white: background dimmed", FG4, 0xF, 0xFFFFFF, 0x7F},
  {"RGB foreground equal to a 4-bit background is kept", BG4, 0x800000, 0x1,
   0x11},
  {"alpha bytes ignored", 0, 0x00FF0000, 0x7F000080, 0x49},
  {"other flag bits ignored", FG4 | BG4 | 0x100, 0x2, 0x3, 0x32},
};

TEST(Far3ColorToFar2, Conversion) {
  for (const ToFar2Case& c : kToFar2Cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, Far3ColorToFar2(Color(c.flags, c.fg, c.bg)));
  }
}

TEST(ColorIndexMaps, BothDirections) {
  // Far 2 index 71 has no Far 3 partner, so from 72 on the Far 3 index is one lower.
  struct { int far2, far3; } pairs[] = {
    {0, 0}, {70, 70}, {72, 71}, {100, 99}, {146, 145},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(p.far3, Far2ColorIndexToFar3(p.far2)) << p.far2;
    EXPECT_EQ(p.far2, Far3ColorIndexToFar2(p.far3)) << p.far3;
  }
  // Indexes without a counterpart.
  for (int i : {71, 147, 1000, -1}) EXPECT_EQ(146, Far2ColorIndexToFar3(i)) << i;
  // The fallback differs by direction: 146 for an unknown Far 2 index, 147 for an unknown Far 3
  // index.
  for (int i : {146, 147, -1}) EXPECT_EQ(147, Far3ColorIndexToFar2(i)) << i;
  // Every Far 3 index comes back unchanged through Far 2.
  for (int i = 0; i <= 145; ++i)
    EXPECT_EQ(i, Far2ColorIndexToFar3(Far3ColorIndexToFar2(i))) << i;
}

}  // namespace
}  // namespace kestrix
