// The first thread a thread snapshot lists for this process: what the tests
// expect the main thread to be, found independently of the code under test.
#pragma once

#include <windows.h>

namespace testing_support {

// 0 when the snapshot cannot be taken or lists no thread of this process.
DWORD SnapshotFirstThread();

}  // namespace testing_support
