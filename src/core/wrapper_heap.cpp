#include "core/wrapper_heap.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace kestrix {

HANDLE WrapperHeap = nullptr;

namespace {
const DWORD kInitialHeapSize = 200000;
volatile LONG g_LiveBlocks = 0;
unsigned g_HeapGeneration = 0;

// Given with every allocation: some systems (Wine among them) raise on a
// failed allocation only when the call asks for it, not when the heap was
// created with it.
const DWORD kAllocFlags = HEAP_GENERATE_EXCEPTIONS;

void* Counted(void* p) {
  if (p) InterlockedIncrement(&g_LiveBlocks);
  return p;
}
}  // namespace

long WrapperHeapLiveBlocks() { return g_LiveBlocks; }

bool CreateWrapperHeap() {
  if (!WrapperHeap) {
    WrapperHeap = HeapCreate(HEAP_GENERATE_EXCEPTIONS, kInitialHeapSize, 0);
    if (WrapperHeap) ++g_HeapGeneration;
  }
  return WrapperHeap != nullptr;
}

unsigned WrapperHeapGeneration() { return g_HeapGeneration; }

void DestroyWrapperHeap() {
  if (WrapperHeap) {
    HeapDestroy(WrapperHeap);
    WrapperHeap = nullptr;
    g_LiveBlocks = 0;  // the blocks went with the heap
  }
}

void* WrapperAlloc(size_t size) {
  // A zero-byte request still yields a distinct, freeable block.
  return Counted(HeapAlloc(WrapperHeap, kAllocFlags, size));
}

void* WrapperCalloc(size_t count, size_t size) {
  // A product that wraps around would hand out a block smaller than asked.
  if (size && count > SIZE_MAX / size) {
    RaiseException(STATUS_NO_MEMORY, 0, 0, nullptr);
    return nullptr;
  }
  return Counted(HeapAlloc(WrapperHeap, kAllocFlags | HEAP_ZERO_MEMORY, count * size));
}

void WrapperFree(void* p) {
  if (p && HeapFree(WrapperHeap, 0, p)) InterlockedDecrement(&g_LiveBlocks);
}

wchar_t* WrapperStrDup(const wchar_t* s) {
  size_t len = s ? lstrlenW(s) : 0;
  wchar_t* copy = static_cast<wchar_t*>(WrapperAlloc((len + 1) * sizeof(wchar_t)));
  if (copy) {
    if (len) memcpy(copy, s, len * sizeof(wchar_t));
    copy[len] = 0;
  }
  return copy;
}

}  // namespace kestrix
