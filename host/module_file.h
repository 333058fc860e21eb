// What a module file is, read from its bytes without loading it: its
// export names, its imports, and from those the kind of Far plugin it is.
// Shared by kxhost (which runs every Far 3 plugin module of a folder,
// whatever its name) and the kestrix tool.
#pragma once

#include <string>
#include <vector>

namespace simhost {

enum class ModuleKind {
  Missing,      // no such file, or it cannot be read
  NotModule,    // not a Windows module (no MZ and PE headers)
  Not32Bit,     // a module for another machine than 32-bit x86
  NotDll,       // a program, not a library
  Kestrix,      // Kestrix.dll itself (exports InitPlugin)
  KestrixLoader,// a Far 3 plugin that is a Kestrix loader (exports KestrinGetProcAddress)
  Far3Plugin,   // exports GetGlobalInfoW
  Far2Plugin,   // a Far 2 Unicode plugin: SetStartupInfoW, no GetGlobalInfoW
  Far1Plugin,   // an ANSI Far 1 plugin: SetStartupInfo
  NotPlugin,    // a 32-bit DLL without any of these exports
};

struct ModuleImport {
  std::string library;   // as written in the import directory
  std::string function;  // empty for an import by ordinal
};

struct ModuleFile {
  ModuleKind kind = ModuleKind::Missing;
  std::vector<std::string> exports;  // exported names, in the order of the name table
  std::vector<ModuleImport> imports;
  bool Exports(const char* name) const;
  // Imports `function` from any library whose name matches `library`
  // (case-insensitive, with or without ".dll"); an empty library matches any.
  bool Imports(const char* library, const char* function) const;
};

// Reads and classifies `path`. Damaged tables end the reading where they
// go wrong; the file is never mapped or run.
ModuleFile ReadModuleFile(const std::wstring& path);

// "a Far 2 Unicode plugin", "not a Windows module", ...
const wchar_t* ModuleKindText(ModuleKind kind);
// Short identifiers for scripts: "far2", "far3", "loader", "far1", ...
const wchar_t* ModuleKindId(ModuleKind kind);

// Any Far 3 plugin module, as Far 3 would load it: a loader, however it is
// named, or another Far 3 plugin.
inline bool IsFar3Module(ModuleKind kind) {
  return kind == ModuleKind::Far3Plugin || kind == ModuleKind::KestrixLoader;
}

}  // namespace simhost
