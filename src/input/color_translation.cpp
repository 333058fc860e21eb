#include "input/color_translation.h"

#include <atomic>

namespace kestrix {

namespace {

constexpr DWORD kOpaque = 0xFF000000;
constexpr DWORD kRgbMask = 0x00FFFFFF;
constexpr int kIntensity = FOREGROUND_INTENSITY;

// COLORREF (0x00BBGGRR) of each console colour.
const COLORREF kConsolePalette[16] = {
  0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
  0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
  0x00FFFF, 0xFFFFFF,
};

// Each cache packs the RGB value (low 24 bits) and its index (high byte)
// into one word, so a reader on another thread can never pair a value with
// the index of a different one. Zero is RGB 0 -> index 0.
std::atomic<DWORD> g_NearestColorCache[2];

int ReduceToConsoleColor(COLORREF c) {
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  int max = r > g ? r : g;
  if (b > max) max = b;
  // Every component within 32 of the strongest one takes part in the hue.
  int index = (r + 32 > max ? FOREGROUND_RED : 0) |
              (g + 32 > max ? FOREGROUND_GREEN : 0) |
              (b + 32 > max ? FOREGROUND_BLUE : 0);
  if (index == 7) {  // a grey: pick by brightness
    if (max < 32) return 0;
    if (max < 160) return 8;
    if (max <= 200) return 7;
    return 15;
  }
  if (max > 220) index |= kIntensity;
  return index;
}

}  // namespace

int NearestConsoleColor(COLORREF rgb, ColorCache cache) {
  const COLORREF c = rgb & kRgbMask;
  std::atomic<DWORD>& slot =
      g_NearestColorCache[cache == COLOR_CACHE_BACKGROUND ? 1 : 0];
  const DWORD cached = slot.load(std::memory_order_relaxed);
  if ((cached & kRgbMask) == c) return int(cached >> 24);
  for (int i = 0; i < 16; ++i)
    if (kConsolePalette[i] == c) return i;
  const int index = ReduceToConsoleColor(c);
  slot.store(c | (DWORD(index) << 24), std::memory_order_relaxed);
  return index;
}

void Far2ColorToFar3(BYTE color, far3::FarColor& result) {
  result.Flags = far3::FCF_FG_4BIT | far3::FCF_BG_4BIT;
  result.ForegroundColor = kOpaque | (color & 0x0F);
  result.BackgroundColor = kOpaque | (color >> 4);
  result.Reserved = nullptr;
}

BYTE Far3ColorToFar2(const far3::FarColor& color) {
  int fg = (color.Flags & far3::FCF_FG_4BIT)
               ? int(color.ForegroundColor & 0x0F)
               : NearestConsoleColor(color.ForegroundColor,
                                     COLOR_CACHE_FOREGROUND);
  int bg;
  if (color.Flags & far3::FCF_BG_4BIT) {
    // A 4-bit pair is the plugin's explicit choice, even an invisible one.
    bg = int(color.BackgroundColor & 0x0F);
  } else {
    bg = NearestConsoleColor(color.BackgroundColor, COLOR_CACHE_BACKGROUND);
    // Two distinct RGB colours may reduce to the same console colour; keep
    // the text visible.
    if (bg == fg) {
      if (fg & kIntensity)
        bg ^= kIntensity;
      else
        fg |= kIntensity;
    }
  }
  return BYTE((bg << 4) | fg);
}

int Far2ColorIndexToFar3(int index) {
  constexpr int kNoFar3Index = 146;
  if (index >= 0 && index <= 70) return index;
  if (index >= 72 && index <= 146) return index - 1;
  return kNoFar3Index;  // 71 exists only in Far 2
}

int Far3ColorIndexToFar2(int index) {
  constexpr int kNoFar2Index = 147;
  if (index >= 0 && index <= 70) return index;
  if (index >= 71 && index <= 145) return index + 1;
  return kNoFar2Index;
}

}  // namespace kestrix
