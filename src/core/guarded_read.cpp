/*
 * Tests whether memory can be read by asking VirtualQuery about its pages, never by touching it
 * and catching a fault. The range check walks region by region, and both the copy and the
 * terminator search rest on it. The answer holds only for the moment of the query, so another
 * thread that frees or protects the pages afterwards can still make the read fault.
 */
#include "core/guarded_read.h"

#include <cstring>

#include "core/text_format.h"
#include "core/trace.h"

namespace kestrix {

namespace {

bool IsReadableRegion(const MEMORY_BASIC_INFORMATION& mbi) {
  if (mbi.State != MEM_COMMIT) return false;
  // PAGE_GUARD is a modifier added to a readable protection, so the mask below would accept such a
  // page; touching it raises an exception.
  if (mbi.Protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
  const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                         PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return (mbi.Protect & readable) != 0;
}

bool IsZero(const unsigned char* p, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (p[i]) return false;
  return true;
}

}  // namespace

const char* ReadableEnd(const void* p) {
  MEMORY_BASIC_INFORMATION mbi;
  if (VirtualQuery(p, &mbi, sizeof(mbi)) != sizeof(mbi)) return nullptr;
  if (!IsReadableRegion(mbi)) return nullptr;
  return static_cast<const char*>(mbi.BaseAddress) + mbi.RegionSize;
}

bool CanReadMemory(const void* p, size_t size) {
  if (size == 0) return true;
  const ULONG_PTR start = reinterpret_cast<ULONG_PTR>(p);
  if (start + size < start) return false;  // wraps around the address space
  const char* cur = static_cast<const char*>(p);
  const char* end = cur + size;
  // Neighbouring pages with different protection are separate regions, so a range may need several
  // queries. Each step jumps to the end of the region holding `cur`, and one unreadable region
  // refuses the whole range.
  while (cur < end) {
    const char* regionEnd = ReadableEnd(cur);
    if (!regionEnd) return false;
    cur = regionEnd;
  }
  return true;
}

bool GuardedCopy(void* to, const void* from, size_t size) {
  if (!CanReadMemory(from, size)) return false;
  if (size) memcpy(to, from, size);
  return true;
}

bool CountUntilZero(const void* array, size_t elementSize, size_t maxCount, size_t* count) {
  if (!array || !elementSize) return false;
  const unsigned char* cur = static_cast<const unsigned char*>(array);
  const char* readableEnd = nullptr;
  for (size_t i = 0; i <= maxCount; ++i, cur += elementSize) {
    // An element may straddle a region boundary: check all of its bytes.
    if (!readableEnd || reinterpret_cast<const char*>(cur) + elementSize > readableEnd) {
      if (!CanReadMemory(cur, elementSize)) return false;
      // Remembers how far the region of the element's last byte reaches, so the following elements
      // inside it need no further query.
      readableEnd = ReadableEnd(cur + elementSize - 1);
      if (!readableEnd) return false;
    }
    if (IsZero(cur, elementSize)) {
      *count = i;
      return true;
    }
  }
  return false;
}

void TraceUnreadable(const wchar_t* title, const wchar_t* what) {
  wchar_t text[256];
  FormatText(text, 256, L"%ls: cannot be read, call ended", what ? what : L"");
  TraceNote(title ? title : L"<wpi==NULL>", text);
}

}  // namespace kestrix
