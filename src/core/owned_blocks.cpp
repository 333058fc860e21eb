#include "core/owned_blocks.h"

#include <windows.h>

#include <new>

#include "core/pointer_map.h"
#include "core/wrapper_heap.h"

namespace kestrix {

const OwnedKind kDeleteBufferBlocks = {L"buffer"};

namespace {

typedef HeapMap<const void*, const OwnedKind*> BlockRegister;

// The register lives in static storage and is never destroyed: its nodes
// are on the private heap, which may be gone by the time static objects are
// torn down. A new heap (the module started again) starts a new register;
// the old nodes went with the old heap.
alignas(BlockRegister) unsigned char g_RegisterStorage[sizeof(BlockRegister)];
BlockRegister* g_Register = nullptr;
unsigned g_RegisterHeapGeneration = 0;
SRWLOCK g_RegisterLock = SRWLOCK_INIT;

class ExclusiveLock {
 public:
  ExclusiveLock() { AcquireSRWLockExclusive(&g_RegisterLock); }
  ~ExclusiveLock() { ReleaseSRWLockExclusive(&g_RegisterLock); }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
};

// Under the lock. Null when there is no heap to keep entries on.
BlockRegister* Register() {
  if (!WrapperHeap) return nullptr;
  const unsigned generation = WrapperHeapGeneration();
  if (!g_Register || g_RegisterHeapGeneration != generation) {
    g_Register = new (g_RegisterStorage) BlockRegister();
    g_RegisterHeapGeneration = generation;
  }
  return g_Register;
}

}  // namespace

void HandOutBlock(const OwnedKind& kind, const void* block) {
  if (!block) return;
  ExclusiveLock lock;
  if (BlockRegister* r = Register()) (*r)[block] = &kind;
}

bool TakeBackBlock(const OwnedKind& kind, const void* block) {
  if (!block) return false;
  ExclusiveLock lock;
  BlockRegister* r = Register();
  if (!r) return false;
  BlockRegister::iterator it = r->find(block);
  if (it == r->end() || it->second != &kind) return false;
  r->erase(it);
  return true;
}

bool IsHandedOut(const OwnedKind& kind, const void* block) {
  if (!block) return false;
  ExclusiveLock lock;
  BlockRegister* r = Register();
  if (!r) return false;
  BlockRegister::const_iterator it = r->find(block);
  return it != r->end() && it->second == &kind;
}

void* HandOutAlloc(const OwnedKind& kind, size_t size) {
  void* p = WrapperAlloc(size);
  HandOutBlock(kind, p);
  return p;
}

void* HandOutCalloc(const OwnedKind& kind, size_t count, size_t size) {
  void* p = WrapperCalloc(count, size);
  HandOutBlock(kind, p);
  return p;
}

wchar_t* HandOutStrDup(const OwnedKind& kind, const wchar_t* s) {
  wchar_t* p = WrapperStrDup(s);
  HandOutBlock(kind, p);
  return p;
}

bool FreeHandedOut(const OwnedKind& kind, void* block) {
  if (!TakeBackBlock(kind, block)) return false;
  WrapperFree(block);
  return true;
}

void WINAPI DeleteBuffer(void* Buffer) { FreeHandedOut(kDeleteBufferBlocks, Buffer); }

size_t HandedOutCount() {
  ExclusiveLock lock;
  BlockRegister* r = Register();
  return r ? r->size() : 0;
}

}  // namespace kestrix
