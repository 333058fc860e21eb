/*
 * Flattens the seven title rows of a Far 2 key bar into one Far 3 label list, in which each label
 * names its own key and modifiers. Far2KeyBarToLabels fills an array the caller supplies;
 * Far2KeyBarToFar3 aims it at the array kept in the plugin instance, so its callers have nothing
 * to free.
 */
#include "panels/key_bar.h"

#include "core/guarded_read.h"
#include "core/wrapped_plugin.h"

namespace kestrix {

namespace {

// Control states of the seven Far 2 rows, in the order of the Far 2 record.
// Only left-hand modifiers appear; Far 3 matches either hand against them.
const DWORD kRowControlState[7] = {
    0,                                      // Titles
    LEFT_CTRL_PRESSED,                      // CtrlTitles
    LEFT_ALT_PRESSED,                       // AltTitles
    SHIFT_PRESSED,                          // ShiftTitles
    LEFT_CTRL_PRESSED | SHIFT_PRESSED,      // CtrlShiftTitles
    LEFT_ALT_PRESSED | SHIFT_PRESSED,       // AltShiftTitles
    LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED,   // CtrlAltTitles
};
static_assert(LEFT_CTRL_PRESSED == 0x08 && LEFT_ALT_PRESSED == 0x02 && SHIFT_PRESSED == 0x10,
              "console control-state bits");

}  // namespace

size_t Far2KeyBarToLabels(const far2::KeyBarTitles* keyBar,
                          far3::KeyBarLabel out[kKeyBarLabelCount]) {
  if (!keyBar || !CanReadMemory(keyBar, sizeof(*keyBar))) return 0;
  wchar_t* const* rows[7] = {keyBar->Titles,          keyBar->CtrlTitles,
                             keyBar->AltTitles,       keyBar->ShiftTitles,
                             keyBar->CtrlShiftTitles, keyBar->AltShiftTitles,
                             keyBar->CtrlAltTitles};
  size_t n = 0;
  for (int row = 0; row < 7; ++row) {
    for (int j = 0; j < 12; ++j) {
      const wchar_t* title = rows[row][j];
      if (!title) continue;
      // Missing titles leave no gap: with only plain F1 and F3 set, they land in out[0] and out[1]
      // and 2 is returned. Seven rows of twelve can never pass the 84 slots.
      far3::KeyBarLabel& label = out[n++];
      // Function-key codes are consecutive, so row 3, j 4 becomes VK_F5 with SHIFT_PRESSED.
      label.Key.VirtualKeyCode = (WORD)(VK_F1 + j);
      label.Key.ControlKeyState = kRowControlState[row];
      label.Text = title;
      label.LongText = nullptr;
    }
  }
  return n;
}

far3::KeyBarTitles* Far2KeyBarToFar3(WrappedPlugin* wpi, const far2::KeyBarTitles* keyBar) {
  static_assert(sizeof(wpi->m_KeyBarLabels) / sizeof(wpi->m_KeyBarLabels[0]) == kKeyBarLabelCount,
                "room for every title of a Far 2 key bar");
  wpi->m_KeyBar.Labels = wpi->m_KeyBarLabels;
  // A null key bar gives a count of 0 here, while Labels still points at the array.
  wpi->m_KeyBar.CountLabels = Far2KeyBarToLabels(keyBar, wpi->m_KeyBarLabels);
  return &wpi->m_KeyBar;
}

}  // namespace kestrix
