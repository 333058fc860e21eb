// The hook probe's exports, and how tests find the probe DLLs: every
// binary of the build lands next to the test executables.
#pragma once

#include <windows.h>

#include <string>

namespace hookprobe {

typedef FARPROC(WINAPI* LookupFn)(HMODULE module, LPCSTR name);  // ProbeLookup
typedef FARPROC(WINAPI* ImportValueFn)();                         // ProbeImportedGetProcAddress

inline std::wstring BinaryPath(const wchar_t* file) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir(path);
  dir.resize(dir.find_last_of(L"\\/") + 1);
  return dir + file;
}

inline HMODULE LoadSample(const wchar_t* file) { return LoadLibraryW(BinaryPath(file).c_str()); }

}  // namespace hookprobe
