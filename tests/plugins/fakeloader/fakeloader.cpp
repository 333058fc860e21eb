// Stands in for a loader module: its KestrinGetProcAddress and
// KestrinGetOldProcAddress answer from tables the test fills, and remember
// how they were called.
#include "fakeloader.h"

#include <windows.h>

#include <cstring>

namespace {

const int kFilter = fakeloader::kFilterCalls;
const int kOld = fakeloader::kOldCalls;
const int kAnswers = 16;
const int kNameChars = 64;

struct Answer {
  bool used;
  char name[kNameChars];
  FARPROC value;
};

struct LastCall {
  LONG count;
  HMODULE module;
  LPCSTR ordinal;  // the name argument when it was an ordinal, else null
  char name[kNameChars];
};

Answer g_Answers[2][kAnswers];
LastCall g_Calls[2];

bool IsOrdinal(LPCSTR name) { return reinterpret_cast<ULONG_PTR>(name) <= 0xFFFF; }

void CopyName(char* to, const char* from) {
  std::strncpy(to, from, kNameChars - 1);
  to[kNameChars - 1] = '\0';
}

void SetAnswer(int which, const char* name, FARPROC value) {
  for (Answer& a : g_Answers[which]) {
    if (!a.used || std::strcmp(a.name, name) == 0) {
      a.used = true;
      CopyName(a.name, name);
      a.value = value;
      return;
    }
  }
}

const Answer* FindAnswer(int which, LPCSTR name) {
  if (IsOrdinal(name)) return nullptr;
  for (const Answer& a : g_Answers[which]) {
    if (a.used && std::strcmp(a.name, name) == 0) return &a;
  }
  return nullptr;
}

void NoteCall(int which, HMODULE module, LPCSTR name) {
  LastCall& c = g_Calls[which];
  ++c.count;
  c.module = module;
  c.ordinal = IsOrdinal(name) ? name : nullptr;
  if (IsOrdinal(name)) {
    c.name[0] = '\0';
  } else {
    CopyName(c.name, name);
  }
}

}  // namespace

extern "C" {

// Like the loader's filter: answers from the table, else a plain lookup.
FARPROC WINAPI KestrinGetProcAddress(HMODULE module, LPCSTR name) {
  NoteCall(kFilter, module, name);
  if (const Answer* a = FindAnswer(kFilter, name)) return a->value;
  return GetProcAddress(module, name);
}

// Like the loader's wrapped-export lookup: answers from the table, else null.
FARPROC WINAPI KestrinGetOldProcAddress(HMODULE module, LPCSTR name) {
  NoteCall(kOld, module, name);
  if (const Answer* a = FindAnswer(kOld, name)) return a->value;
  return nullptr;
}

void WINAPI FakeLoaderSetAnswer(const char* name, FARPROC answer) { SetAnswer(kFilter, name, answer); }

void WINAPI FakeLoaderSetOldAnswer(const char* name, FARPROC answer) { SetAnswer(kOld, name, answer); }

// which: 0 = KestrinGetProcAddress, 1 = KestrinGetOldProcAddress.
LONG WINAPI FakeLoaderCallCount(int which) { return g_Calls[which & 1].count; }

HMODULE WINAPI FakeLoaderLastModule(int which) { return g_Calls[which & 1].module; }

// The last name argument: the ordinal itself, or a copy of the string.
LPCSTR WINAPI FakeLoaderLastName(int which) {
  const LastCall& c = g_Calls[which & 1];
  return c.ordinal ? c.ordinal : c.name;
}

// Far 3 exports a loader carries.
void WINAPI GetGlobalInfoW(void* info) { (void)info; }
void WINAPI SetStartupInfoW(const void* info) { (void)info; }
void WINAPI GetPluginInfoW(void* info) { (void)info; }
HANDLE WINAPI OpenW(const void* info) { return info ? INVALID_HANDLE_VALUE : nullptr; }
HANDLE WINAPI AnalyseW(const void* info) { return info ? INVALID_HANDLE_VALUE : nullptr; }
INT_PTR WINAPI GetFilesW(void* info) { return info ? 1 : 0; }

}  // extern "C"
