// The fake Kestrix's query exports, as the tests call them. The fake takes
// the loader's record like the real InitPlugin, fills every entry slot with
// a function that records its call, and lets a test read back the last
// recorded call and the service entry points the loader handed over.
#pragma once

#include <windows.h>

#include "api/loader_info.h"

namespace fakekestrix {

// The most words a slot takes after the instance (psi2 Menu and DialogInit).
constexpr int kMaxSlotArgs = 12;

struct SlotCall {
  int slot;
  void* instance;
  int argCount;
  UINT_PTR args[kMaxSlotArgs];
};

// What every slot answers; a different value per slot, using all 32 bits.
constexpr UINT_PTR SlotResult(int slot) { return 0x51A50000u + static_cast<UINT_PTR>(slot); }

typedef const kestrix::EntryPoint*(WINAPI* ServicesFn)();  // FakeKestrixServices: the 43 copied
typedef void*(WINAPI* InstanceFn)();                       // FakeKestrixInstance: what Instance got
typedef LONG(WINAPI* CallCountFn)();                       // FakeKestrixCallCount: slot calls since reset
typedef BOOL(WINAPI* LastCallFn)(SlotCall* out);           // FakeKestrixLastCall: FALSE when none
typedef void(WINAPI* ResetFn)();                           // FakeKestrixReset

struct Controls {
  ServicesFn services;
  InstanceFn instance;
  CallCountFn callCount;
  LastCallFn lastCall;
  ResetFn reset;
};

// False when the module lacks one of the exports.
inline bool ResolveControls(HMODULE fake, Controls* c) {
  c->services = reinterpret_cast<ServicesFn>(GetProcAddress(fake, "FakeKestrixServices"));
  c->instance = reinterpret_cast<InstanceFn>(GetProcAddress(fake, "FakeKestrixInstance"));
  c->callCount = reinterpret_cast<CallCountFn>(GetProcAddress(fake, "FakeKestrixCallCount"));
  c->lastCall = reinterpret_cast<LastCallFn>(GetProcAddress(fake, "FakeKestrixLastCall"));
  c->reset = reinterpret_cast<ResetFn>(GetProcAddress(fake, "FakeKestrixReset"));
  return c->services && c->instance && c->callCount && c->lastCall && c->reset;
}

}  // namespace fakekestrix
