// Reading memory that the other side owns (the wrapped library's arrays, the
// records the host hands in) without faulting inside Kestrix. A Far 2 plugin
// may give a count larger than its array or forget a terminator; reads that
// would run into memory that is not there are refused instead of taking the
// host down, and the translator answers its neutral value.
//
//   size_t n;
//   if (!CountUntilZero(keys, sizeof(int), kMaxKeys, &n)) {
//     TraceUnreadable(wpi->ms_PluginFile, L"psi2.Menu: break keys");
//     return -1;
//   }
//
// The checks look at the pages (committed, readable, not a guard page), so
// reading past the end of an array into other readable memory is not noticed;
// that memory belongs to the same process and reading it cannot fault.
#pragma once

#include <windows.h>

#include <cstddef>

namespace kestrix {

// True when all `size` bytes at `p` can be read (size 0: always true).
bool CanReadMemory(const void* p, size_t size);

// End of the readable run of pages that contains `p`, or null when `p`
// cannot be read.
const char* ReadableEnd(const void* p);

// Copies `size` bytes when all of them can be read; otherwise false and `to`
// is left as it was.
bool GuardedCopy(void* to, const void* from, size_t size);

// Counts the elements of a zero-terminated array (an element of
// `elementSize` bytes that are all zero ends it). True with *count set when
// the terminator is found among the first `maxCount + 1` elements and every
// element up to it can be read; false when a read would fault, the array is
// null, or no terminator comes within that range.
bool CountUntilZero(const void* array, size_t elementSize, size_t maxCount, size_t* count);

// One trace line for a read that was refused: `what` names the call and
// the array, `title` the plugin (as for a trace scope).
void TraceUnreadable(const wchar_t* title, const wchar_t* what);

}  // namespace kestrix
