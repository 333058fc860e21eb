// Blocks that Kestrix hands to the other side (the wrapped library or the
// host) and takes back later through a free call of that side: buffers freed
// by fsf2 DeleteBuffer, item arrays freed by FreeFindDataW, directory lists,
// dialog handles. The other side may pass anything to such a call; only a
// block that Kestrix handed out, of the kind the call frees, and not taken
// back yet may reach a free or the host. Anything else is refused.
//
// Each kind is one static object, compared by address:
//
//   const OwnedKind kDirLists = {L"directory list"};
//
//   far2::FAR_FIND_DATA* list = ...WrapperCalloc...;
//   HandOutBlock(kDirLists, list);           // before the other side sees it
//   ...
//   void WINAPI FreeDirList(WrappedPlugin* wpi, far2::FAR_FIND_DATA* list) {
//     if (!TakeBackBlock(kDirLists, list)) return;   // foreign, or freed before
//     ... release what belongs to it, WrapperFree(list) ...
//   }
//
// A block handed out must be taken back before Kestrix frees it itself (for
// example at the end of an instance), or its address could later be reused
// by another block and accepted in its place. The register is module-wide
// and safe for every thread; its entries live on the private heap.
#pragma once

#include <windows.h>

#include <cstddef>

namespace kestrix {

struct OwnedKind {
  const wchar_t* name;  // for trace lines
};

// The buffers fsf2 DeleteBuffer frees (clipboard text and the like).
extern const OwnedKind kDeleteBufferBlocks;

// Registers `block` (null is ignored) as handed out under `kind`. Handing
// out an address that is still registered re-registers it under `kind`.
void HandOutBlock(const OwnedKind& kind, const void* block);

// True, once, for a block handed out under `kind`: it is no longer
// registered and the caller may free it. False for null, for a block that
// was never handed out, for one of another kind and for one already taken
// back; the caller then leaves the pointer alone.
bool TakeBackBlock(const OwnedKind& kind, const void* block);

// Whether `block` is handed out under `kind` now (for calls that use a
// handle without freeing it).
bool IsHandedOut(const OwnedKind& kind, const void* block);

// WrapperAlloc/WrapperCalloc/WrapperStrDup and HandOutBlock in one step.
void* HandOutAlloc(const OwnedKind& kind, size_t size);
void* HandOutCalloc(const OwnedKind& kind, size_t count, size_t size);
wchar_t* HandOutStrDup(const OwnedKind& kind, const wchar_t* s);

// TakeBackBlock, then WrapperFree when it succeeded. False, and nothing
// freed, when the block was refused.
bool FreeHandedOut(const OwnedKind& kind, void* block);

// Blocks handed out and not taken back, over all kinds (for tests).
size_t HandedOutCount();

// fsf2 DeleteBuffer: frees a block handed out under kDeleteBufferBlocks,
// once; ignores every other pointer.
void WINAPI DeleteBuffer(void* Buffer);

}  // namespace kestrix
