// A small real implementation of the host's key-name services: console key
// records to Far 3 key names ("F1", "CtrlA", "ShiftF2", "CtrlAltDel", ...)
// and back. Covers modifiers, F1-F24, letters, digits and the common named
// keys; anything else is reported as unknown.
#pragma once

#include <windows.h>

#include <string>

namespace simhost {

// The key's name, or an empty string for a record that is not a key-down
// event of a known key.
std::wstring KeyRecordToName(const INPUT_RECORD& record);

// Fills a key-down record for the name; false for an unknown name.
bool KeyNameToRecord(const std::wstring& name, INPUT_RECORD* record);

}  // namespace simhost
