// The one export: the loader's handshake.
#pragma once

#include <windows.h>

#include "api/loader_info.h"

extern "C" int WINAPI InitPlugin(kestrix::LoaderInfo* pInfo2);

namespace kestrix {

// Fills the 76 entry slots of a loader record.
void FillEntries(EntryPoint entries[ENTRY_COUNT]);

}  // namespace kestrix
