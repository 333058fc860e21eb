// The Far 2 key-name standard functions (fsf2.FarKeyToName, FarNameToKey,
// FarInputRecordToKey). Key names belong to the host: a Far 2 code is turned
// into an input record and named by the host's Far 3 functions, which are
// shared by every instance of the module.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

// Host functions used for key names. Each is stored only while still unset,
// so the first SetStartupInfoW of any instance fixes them for all.
void SetHostKeyNameFunctions(far3::FARSTDINPUTRECORDTOKEYNAME toName,
                             far3::FARSTDKEYNAMETOINPUTRECORD toRecord);
// Back to the state before any SetStartupInfoW (for tests).
void ResetHostKeyNameFunctions();

// The name the host gives the key; the host's result (a length) or 0, with
// an empty text, while the host functions are unknown.
size_t WINAPI FarKeyToName(int Key, wchar_t* KeyText, size_t Size);
// The Far 2 key code of a host key name, or -1.
int WINAPI FarNameToKey(const wchar_t* Name);
// Far 2 key code of an input record, right modifiers kept apart.
int WINAPI FarInputRecordToKey(const INPUT_RECORD* r);

}  // namespace kestrix
