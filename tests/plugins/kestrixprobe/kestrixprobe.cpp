// Test-only build of Kestrix.dll: the shipped core and module entry, plus a
// few exports through which end-to-end tests read the private heap's
// accounting and hand out blocks the way translators do. Tests copy it into
// a plugin folder as Kestrix.dll; it is never shipped.
#include <windows.h>

#include "core/module_state.h"
#include "core/owned_blocks.h"
#include "core/wrapper_heap.h"
#include "wiring/init_plugin.h"

namespace {
long g_LiveAtStart = -1;
kestrix::LoaderInfo* g_LastLoader = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  static bool started = false;
  if (reason == DLL_PROCESS_ATTACH && !started) {
    started = true;
    kestrix::ModuleStartup(instance);
    kestrix::HandedOutCount();  // the register exists from here on
    g_LiveAtStart = kestrix::WrapperHeapLiveBlocks();
  } else if (reason == DLL_PROCESS_DETACH) {
    kestrix::ModuleShutdown();
  }
  return TRUE;
}

extern "C" {

// The handshake as shipped; the record of the last loader is kept, so that a
// test can reach a slot no export of the loader leads to.
int WINAPI ProbeInitPlugin(kestrix::LoaderInfo* info) {
  g_LastLoader = info;
  return InitPlugin(info);
}
kestrix::LoaderInfo* WINAPI ProbeLastLoader() { return g_LastLoader; }

// Blocks live on the private heap now, and right after the module started.
long WINAPI ProbeLiveBlocks() { return kestrix::WrapperHeapLiveBlocks(); }
long WINAPI ProbeLiveBlocksAtStart() { return g_LiveAtStart; }
// Blocks handed to the other side and not taken back.
unsigned WINAPI ProbeHandedOut() { return (unsigned)kestrix::HandedOutCount(); }
// A buffer handed out as the ones DeleteBuffer frees (clipboard text).
void* WINAPI ProbeHandOutBuffer(unsigned size) {
  return kestrix::HandOutAlloc(kestrix::kDeleteBufferBlocks, size);
}
// A block of the private heap that is not handed out.
void* WINAPI ProbeAlloc(unsigned size) { return kestrix::WrapperAlloc(size); }
void WINAPI ProbeFree(void* block) { kestrix::WrapperFree(block); }
BOOL WINAPI ProbeHeapValid() { return HeapValidate(kestrix::WrapperHeap, 0, nullptr); }

}  // extern "C"
