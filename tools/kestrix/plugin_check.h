// kestrix check: what a file or a plugin folder holds, and whether Kestrix
// can wrap it.
#pragma once

#include <string>
#include <vector>

#include "module_file.h"
#include "report.h"

namespace kestrix_tool {

struct MenuItemReport {
  std::wstring text, guid;
};

struct ModuleReport {
  std::wstring path;
  simhost::ModuleKind kind = simhost::ModuleKind::Missing;
  std::wstring reason;
  bool wrappable = false;
  std::vector<std::wstring> far2Exports;     // the Far 2 exports Kestrix calls, as the file has them
  std::vector<std::wstring> offeredExports;  // the loader's Far 3 exports the host will see
  std::vector<std::wstring> hiddenExports;   // the loader's optional exports it will not see
  bool importsGetProcAddress = false;
  std::wstring iniFile;                      // full path
  bool iniExists = false;
  // From loading it in the simulated host.
  bool probed = false;
  std::wstring probeError;
  bool asksMinFarVersion = false;
  unsigned minFarVersion = 0;
  std::wstring title;
  std::vector<MenuItemReport> pluginsMenu, disksMenu, configMenu;
};

struct CheckOptions {
  bool probe = true;  // load Far 2 plugins in the simulated host for their menus
};

// Checks one file, or every DLL of a folder. The Far 2 plugins among them
// are loaded in the simulated host through a copy of the loader and
// Kestrix in a temporary folder, which is removed again.
std::vector<ModuleReport> CheckPath(const std::wstring& path, const CheckOptions& options);

// True when at least one report is a plugin Kestrix can wrap.
bool AnyWrappable(const std::vector<ModuleReport>& reports);

void PrintText(const std::vector<ModuleReport>& reports);
Value ToJson(const std::vector<ModuleReport>& reports);

// "2.0 build 1800" for a Far 2 MAKEFARVERSION value.
std::wstring Far2VersionText(unsigned version);

// Folder of the running executable, with a trailing backslash; Kestrix.dll
// and KestrixLoader.dll ship next to the tool.
std::wstring ToolFolder();

}  // namespace kestrix_tool
