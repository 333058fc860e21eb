// Far 2 key codes against console input records, both ways.
// Every key that crosses between the wrapped plugin and the host goes
// through these two functions. Both are pure (the reverse one also asks the
// calling thread's keyboard layout), allocate nothing and take no lock.
#pragma once

#include <windows.h>

namespace kestrix {

// A host input record (key or mouse event) as a Far 2 key code; KEY_NONE
// for anything without a Far 2 meaning. Key releases convert like presses.
// foldRightModifiers reports right Ctrl/Alt as KEY_CTRL/KEY_ALT (what the
// dialog procedure wants); panel input and fsf2.FarInputRecordToKey keep
// them apart.
DWORD InputRecordToFar2Key(const INPUT_RECORD& record, bool foldRightModifiers);

// A Far 2 key code as a virtual key. Returns the virtual key, 0 for no key,
// -1 for a character the current layout cannot type, or the key code's base
// itself for internal keys (mouse, wheel, KEY_NONE ...).
// controlState (optional) receives PKF_CONTROL | PKF_ALT | PKF_SHIFT, right
// and left modifiers not told apart. record (optional) receives the whole
// key or mouse event; it is cleared first.
int Far2KeyToInputRecord(DWORD key, INPUT_RECORD* record, DWORD* controlState);

}  // namespace kestrix
