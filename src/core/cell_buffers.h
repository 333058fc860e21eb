// Cell stores for user-control items: the arrays a conversion builds for one
// item. Owned by the caller, created zeroed.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

struct Far2CellBuffer {
  unsigned mn_Cells;      // cells in mp_Cells (capacity, when wrapper-built)
  CHAR_INFO* mp_Cells;
  BYTE mb_PluginOwned;    // 1: the plugin's own array, never freed here
};

struct Far3CellBuffer {
  unsigned mn_Cells;      // capacity in cells
  far3::FAR_CHAR_INFO* mp_Cells;
};

}  // namespace kestrix
