// kestrix install and uninstall: put the loader and Kestrix.dll next to a
// Far 2 plugin, and take away exactly what was put there.
#pragma once

#include <string>

namespace kestrix_tool {

struct InstallOptions {
  std::wstring folder;      // the plugin's folder
  std::wstring farFolder;   // where Far.exe is; a Kestrix.dll there is used instead of a copy
  std::wstring plugin;      // which Far 2 plugin, when the folder has several
  std::wstring loaderName;  // default: <plugin>Loader.dll
};

// The file in which install records what it added, one file name a line.
extern const wchar_t kInstallRecord[];

// 0 done, 1 refused (nothing changed); prints what it did or why not.
int Install(const InstallOptions& options);
int Uninstall(const std::wstring& folder);

}  // namespace kestrix_tool
