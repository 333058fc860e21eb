// The one export: the loader's handshake.
#pragma once

#include <windows.h>

#include "api/loader_info.h"

extern "C" int WINAPI InitPlugin(kestrix::LoaderInfo* pInfo2);

namespace kestrix {

// Fills the 76 entry slots of a loader record.
void FillEntries(EntryPoint entries[ENTRY_COUNT]);

// Whether FillEntries put a neutral answer into the slot because its
// translator is not there yet.
bool EntryAnswersNeutrally(int entry);

}  // namespace kestrix
