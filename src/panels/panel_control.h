// psi2 Control: the module's queries and changes of the host's panels and
// command line. Every Far 2 command goes to its Far 3 number; the records
// that gained a StructSize are rebuilt on the stack, panel items come back
// in Far 2 form packed into the module's buffer, and the one command Far 3
// dropped (the selected command-line text) is made from two others.
#pragma once

#include <windows.h>

#include "api/far2.h"
#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

// The Far 3 command for a Far 2 one; -1 for the emulated selected-text
// command and for numbers Far 2 does not define (compared unsigned).
int Far3PanelCommand(int Command);

// Far 3 panel information in the Far 2 record (zeroed first).
void Far3PanelInfoToFar2(const far3::PanelInfo& from, far2::PanelInfo& to);

// Packs a Far 3 item, user data included, as a Far 2 item followed by its
// strings and custom column array into `to`, writing at most `capacity`
// bytes; returns false (and leaves the strings out) when they do not fit.
bool PackFar2PanelItem(const far3::PluginPanelItem& from, far2::PluginPanelItem* to,
                       size_t capacity);

int WINAPI Control(WrappedPlugin* wpi, HANDLE hPlugin, int Command, int Param1, LONG_PTR Param2);

}  // namespace kestrix
