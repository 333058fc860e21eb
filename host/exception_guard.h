// Calls into a plugin the way Far 3 does for a plugin that may fault: a
// structured exception that leaves the call is caught, the frames above the
// host's are unwound (their unwind handlers run, C++ destructors of code
// built without asynchronous exceptions do not) and the call returns.
#pragma once

#include <windows.h>

namespace simhost {

// Calls fn(context); answers 0 when it returned, or the code of the
// structured exception that left it.
DWORD CallCatchingExceptions(void (*fn)(void* context), void* context);

}  // namespace simhost
