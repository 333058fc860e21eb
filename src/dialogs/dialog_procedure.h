// The host's side of a dialog: WrapperDlgProc, the Far 3 procedure of every
// host dialog Kestrix makes, and the Far 3 export ProcessDialogEventW. Both
// show the wrapped library its events in Far 2 form.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;
class DialogWrapper;

// The Far 2 message for a host message (0: none) and, where the forms
// differ, the Far 2 Param2 in place of the host's. The records handed out
// are module-wide, one per kind, valid until the next conversion of that
// kind. `dialog` may be null.
int Far3DlgMessageToFar2(WrappedPlugin* wpi, intptr_t Msg, intptr_t Param1, LONG_PTR& Param2,
                         DialogWrapper* dialog);

// What the plugin's procedure wrote into its Far 2 record (and its result)
// back into the host's record of Far 3 message `Msg`.
void Far2EventResultToFar3(WrappedPlugin* wpi, intptr_t Msg, intptr_t Param1, LONG_PTR Param2,
                           void* hostParam2, LONG_PTR result);

intptr_t WINAPI ProcessDialogEventW(WrappedPlugin* wpi, const far3::ProcessDialogEventInfo* Info);

}  // namespace kestrix
