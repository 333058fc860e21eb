// Far 2 key bars (seven rows of twelve function-key titles) as Far 3 key bar
// labels. Used by the panel description and by the editor and viewer key
// bar commands.
#pragma once

#include <cstddef>

#include "api/far2.h"
#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

// Labels of a whole Far 2 key bar: seven groups times twelve keys.
constexpr size_t kKeyBarLabelCount = 84;

// Writes one label per non-null title, row by row (plain, Ctrl, Alt, Shift,
// Ctrl+Shift, Alt+Shift, Ctrl+Alt), F1..F12 within a row, into out; returns
// the number written (0 for a null or unreadable key bar). Text pointers are
// the plugin's.
size_t Far2KeyBarToLabels(const far2::KeyBarTitles* keyBar,
                          far3::KeyBarLabel out[kKeyBarLabelCount]);

// Rebuilds the instance's key bar (m_KeyBar over m_KeyBarLabels) from the
// Far 2 key bar and returns it; never null. The result stays valid until the
// next conversion of any key bar of this instance.
far3::KeyBarTitles* Far2KeyBarToFar3(WrappedPlugin* wpi, const far2::KeyBarTitles* keyBar);

}  // namespace kestrix
