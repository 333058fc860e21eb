// What the sample plugins share: a call log next to the plugin's DLL
// (<dll name>.log), one line per call, appended, so that a test can read
// what the plugin was asked to do.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace sample {

// The plugin's own module; set from DllMain.
inline HMODULE& Self() {
  static HMODULE self;
  return self;
}

inline void Log(const std::wstring& line) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(Self(), path, MAX_PATH);
  std::wstring log(path, n);
  log = log.substr(0, log.find_last_of(L'.')) + L".log";
  FILE* f = _wfopen(log.c_str(), L"ab");
  if (!f) return;
  std::string utf8(line.begin(), line.end());
  utf8 += "\n";
  fwrite(utf8.data(), 1, utf8.size(), f);
  fclose(f);
}

}  // namespace sample
