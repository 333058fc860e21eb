// The module's private heap: every allocation of Kestrix comes from here, so
// nothing is ever freed into the host's or the wrapped library's allocator.
#pragma once

#include <windows.h>
#include <cstddef>

namespace kestrix {

extern HANDLE WrapperHeap;

bool CreateWrapperHeap();
void DestroyWrapperHeap();

// Counts the heaps created so far; what was kept on an earlier heap went
// with it.
unsigned WrapperHeapGeneration();

// Blocks allocated and not yet freed on the private heap. Tests and the
// soak program compare it before and after a run to find leaks and double
// frees; it costs one interlocked add per allocation.
long WrapperHeapLiveBlocks();

// An allocation that cannot be satisfied raises a structured exception
// (STATUS_NO_MEMORY) instead of returning null.
void* WrapperAlloc(size_t size);
void* WrapperCalloc(size_t count, size_t size);
void WrapperFree(void* p);
wchar_t* WrapperStrDup(const wchar_t* s);

// Objects of the module (instances, map nodes, dialog records) live on the
// private heap too.
template <typename T, typename... Args>
T* WrapperNew(Args&&... args) {
  void* p = WrapperAlloc(sizeof(T));
  return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}

template <typename T>
void WrapperDelete(T* p) {
  if (p) {
    p->~T();
    WrapperFree(p);
  }
}

// Minimal allocator so standard ordered maps keep their nodes on the heap.
template <typename T>
struct WrapperAllocator {
  typedef T value_type;
  WrapperAllocator() = default;
  template <typename U>
  WrapperAllocator(const WrapperAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(WrapperAlloc(n * sizeof(T))); }
  void deallocate(T* p, size_t) { WrapperFree(p); }
  template <typename U>
  bool operator==(const WrapperAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const WrapperAllocator<U>&) const { return false; }
};

}  // namespace kestrix
