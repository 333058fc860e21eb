/*
 * Walks a system-wide thread snapshot and stops at the first entry owned by this process.
 */
#include "first_thread.h"

#include <tlhelp32.h>

namespace testing_support {

DWORD SnapshotFirstThread() {
  // The process ID argument is ignored for thread snapshots, hence the owner check in the loop.
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return 0;
  DWORD result = 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof(entry);
  if (Thread32First(snap, &entry)) {
    do {
      if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
        result = entry.th32ThreadID;
        break;
      }
      entry.dwSize = sizeof(entry);
    } while (Thread32Next(snap, &entry));
  }
  CloseHandle(snap);
  return result;
}

}  // namespace testing_support
