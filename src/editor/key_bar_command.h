// The key bar argument of ECTL_SETKEYBAR and VCTL_SETKEYBAR: Far 3 takes
// the converted key bar inside a FarSetKeyBarTitles, and null (restore the
// window's own key bar) and -1 (redraw it) as they are.
#pragma once

#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

// The Param2 to hand the host for the Far 2 Param: Param itself for null
// and -1, else `record` filled with the converted key bar.
void* KeyBarCommandParam(WrappedPlugin* wpi, void* Param, far3::FarSetKeyBarTitles* record);

}  // namespace kestrix
