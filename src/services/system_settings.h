// Far 2's configuration queries (ACTL_GETSYSTEMSETTINGS and the other bit
// sets, the word delimiters, the plugin read size) answered from the
// host's own settings: named values under the host's settings roots, read
// through SettingsControl with a handle opened for the all-zero GUID.
#pragma once

#include <windows.h>

namespace kestrix {

class WrappedPlugin;

// The low 32 bits of a numeric host setting; 0 when it is missing, of
// another type or cannot be read. A null handle opens (and closes) one.
DWORD GetFarSettingNumber(WrappedPlugin* wpi, HANDLE handle, size_t root, const wchar_t* name);
// Length in characters of a string setting (0 when missing or not a
// string). With a buffer the whole string and its terminator are copied;
// the buffer's first character is cleared at once. The caller asks for the
// length first.
size_t GetFarSettingString(WrappedPlugin* wpi, HANDLE handle, size_t root, const wchar_t* name,
                           wchar_t* buffer);

// The Far 2 bit set of one of the six queries (ACTL_GETSYSTEMSETTINGS,
// ACTL_GETPANELSETTINGS, ACTL_GETINTERFACESETTINGS, ACTL_GETCONFIRMATIONS,
// ACTL_GETDESCSETTINGS, ACTL_GETDIALOGSETTINGS); 0 for any other command
// or when the host's settings cannot be opened.
DWORD GetFar2SettingsBits(WrappedPlugin* wpi, int command);

}  // namespace kestrix
