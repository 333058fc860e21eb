// The one export: the loader's handshake.
#pragma once

#include <windows.h>

#include "api/loader_info.h"

extern "C" int WINAPI InitPlugin(kestrix::LoaderInfo* pInfo2);

namespace kestrix {

// Fills the 76 entry slots of a loader record.
void FillEntries(EntryPoint entries[ENTRY_COUNT]);

// Whether FillEntries put a translator into the slot (the table test walks
// every slot with it).
bool EntryIsServed(int entry);

}  // namespace kestrix
