/*
 * Finds the plugin file a user typed and fills a folder with it, its loader and Kestrix.dll.
 * Failures come back as an empty string or false, and only the folder step prints an error.
 */
#include "kxhost_plugin_files.h"

#include <windows.h>

#include "kxhost_cli.h"

namespace kxhost {
namespace {

std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  // When the buffer is too small the call returns the size it needs, so a result of MAX_PATH or
  // more falls back to the path as typed.
  return (n > 0 && n < MAX_PATH) ? std::wstring(full, n) : path;
}

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring FindPlugin(const std::wstring& typed) {
  if (IsFile(typed)) return FullPath(typed);
  if (typed.find_first_of(L"\\/") == std::wstring::npos) {
    std::wstring beside = simhost::ExecutableFolder() + typed;
    if (IsFile(beside)) return beside;
  }
  return std::wstring();
}

std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

bool LayOutPluginFolder(simhost::PluginFolder& folder, const std::wstring& command, const std::wstring& plugin,
                        const std::wstring& loader) {
  std::wstring bin = simhost::ExecutableFolder();
  // Create must come first, as the copies go into its folder; the first failure skips the rest.
  if (folder.Create(command) && folder.CopyIn(plugin) && folder.CopyIn(bin + L"Kestrix.dll") &&
      folder.CopyIn(bin + L"KestrixLoader.dll", loader))
    return true;
  Error(command + L": cannot lay out the plugin folder (are Kestrix.dll and KestrixLoader.dll next to kxhost.exe?)");
  return false;
}

}  // namespace kxhost
