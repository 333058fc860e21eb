// Far 2 console colour bytes and palette indexes against Far 3 colours.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

// The two nearest-colour caches: foregrounds and backgrounds each keep the
// last RGB value they reduced.
enum ColorCache { COLOR_CACHE_FOREGROUND, COLOR_CACHE_BACKGROUND };

// Far 2 colour byte (low nibble foreground, high nibble background) as a
// Far 3 colour with both halves flagged 4-bit and opaque. Writes the whole
// record.
void Far2ColorToFar3(BYTE color, far3::FarColor& result);

// Far 3 colour as a Far 2 colour byte. RGB halves are reduced to the nearest
// console colour; an RGB background that lands on the foreground's colour is
// moved off it (its dim twin, or a brightened foreground) so the text stays
// readable. Alpha bytes are ignored.
BYTE Far3ColorToFar2(const far3::FarColor& color);

// Nearest of the 16 console colours to an RGB value (COLORREF 0x00BBGGRR,
// alpha byte ignored), remembered in the given one-entry cache.
int NearestConsoleColor(COLORREF rgb, ColorCache cache);

// Host palette indexes: Far 2 numbers 0..146, Far 3 0..145; Far 2 index 71
// has no Far 3 entry. Indexes without a counterpart give 146 and 147.
int Far2ColorIndexToFar3(int index);
int Far3ColorIndexToFar2(int index);

}  // namespace kestrix
