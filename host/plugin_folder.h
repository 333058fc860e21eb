// A folder laid out the way a user installs a wrapped Far 2 plugin: the
// loader module renamed after the plugin, Kestrix.dll and the Far 2
// library side by side, optionally with the loader's INI file. Used by the
// end-to-end tests and the demo.
#pragma once

#include <string>
#include <vector>

namespace simhost {

// Folder of the running executable, with a trailing backslash.
std::wstring ExecutableFolder();

// "far2basic.dll" -> "far2basicLoader.dll"; the INI file Kestrix keeps for
// that loader is "far2basicLoader.ini".
std::wstring LoaderNameFor(const std::wstring& pluginFile);
std::wstring IniNameFor(const std::wstring& loaderFile);

class PluginFolder {
 public:
  PluginFolder() = default;
  ~PluginFolder();  // removes a folder it created, unless kept
  PluginFolder(const PluginFolder&) = delete;
  PluginFolder& operator=(const PluginFolder&) = delete;

  // A fresh, unique folder under %TEMP%\kestrix-host\. A DLL still mapped
  // by the process cannot be deleted, so folders may outlive their owner;
  // such leftovers of processes that have ended are removed here first.
  bool Create(const std::wstring& tag);
  // Uses an existing folder; it is never removed.
  bool Adopt(const std::wstring& path);
  // Leaves the folder in place for good (the demo's second run uses it).
  void Keep();

  const std::wstring& Path() const { return m_Path; }  // no trailing backslash
  std::wstring File(const std::wstring& name) const;
  bool Exists(const std::wstring& name) const;

  // Copies `source` into the folder, under `name` (default: its own name).
  bool CopyIn(const std::wstring& source, const std::wstring& name = std::wstring());
  bool WriteBytes(const std::wstring& name, const std::string& bytes);
  // Text files are read as UTF-16 when they start with a byte-order mark,
  // else as UTF-8 when they decode as such, else in the ANSI code page.
  std::wstring ReadText(const std::wstring& name) const;
  // Names of the files matching the pattern (e.g. L"*Loader.dll"), sorted.
  std::vector<std::wstring> List(const std::wstring& pattern) const;

  // Deletes everything it can; true when the folder is gone.
  bool Remove();
  // Frees the modules the process still has loaded from the folder (a
  // loaded Kestrix.dll stays mapped after its loaders are gone), so that
  // Remove can delete them. Only when nothing calls into them any more.
  void ReleaseModules() const;

 private:
  std::wstring m_Path;
  void* m_Lock = reinterpret_cast<void*>(-1);  // the open lock file (INVALID_HANDLE_VALUE)
  bool m_Owned = false;
  bool m_Keep = false;
};

}  // namespace simhost
