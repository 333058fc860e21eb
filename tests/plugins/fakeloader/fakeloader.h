// The fake loader's exports, as the tests call them.
#pragma once

#include <windows.h>

namespace fakeloader {

// `which` argument of the call-inspection exports.
const int kFilterCalls = 0;  // KestrinGetProcAddress
const int kOldCalls = 1;     // KestrinGetOldProcAddress

typedef void(WINAPI* SetAnswerFn)(const char* name, FARPROC answer);  // FakeLoaderSet[Old]Answer
typedef LONG(WINAPI* CallCountFn)(int which);                          // FakeLoaderCallCount
typedef HMODULE(WINAPI* LastModuleFn)(int which);                      // FakeLoaderLastModule
typedef LPCSTR(WINAPI* LastNameFn)(int which);                         // FakeLoaderLastName

// The control exports, resolved together.
struct Controls {
  SetAnswerFn setAnswer;     // answers of KestrinGetProcAddress
  SetAnswerFn setOldAnswer;  // answers of KestrinGetOldProcAddress
  CallCountFn callCount;
  LastModuleFn lastModule;
  LastNameFn lastName;
};

// `lookup` has the shape of GetProcAddress; false when an export is missing.
template <typename Lookup>
bool ResolveControls(HMODULE loader, Lookup lookup, Controls* c) {
  c->setAnswer = reinterpret_cast<SetAnswerFn>(lookup(loader, "FakeLoaderSetAnswer"));
  c->setOldAnswer = reinterpret_cast<SetAnswerFn>(lookup(loader, "FakeLoaderSetOldAnswer"));
  c->callCount = reinterpret_cast<CallCountFn>(lookup(loader, "FakeLoaderCallCount"));
  c->lastModule = reinterpret_cast<LastModuleFn>(lookup(loader, "FakeLoaderLastModule"));
  c->lastName = reinterpret_cast<LastNameFn>(lookup(loader, "FakeLoaderLastName"));
  return c->setAnswer && c->setOldAnswer && c->callCount && c->lastModule && c->lastName;
}

}  // namespace fakeloader
