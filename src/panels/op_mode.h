// Far 3 operation modes in Far 2 form.
#pragma once

#include "api/far3.h"

namespace kestrix {

// Only the seven Far 2 OPM_ bits (0x1..0x40) exist on the Far 2 side.
inline int Far3OpModeToFar2(far3::OPERATION_MODES opMode) {
  return (int)(DWORD)(opMode & 0x7F);
}

}  // namespace kestrix
