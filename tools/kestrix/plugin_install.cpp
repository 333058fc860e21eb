/*
 * Puts a loader, and where needed Kestrix.dll and an INI file, into a Far 2 plugin's folder, and
 * takes them out again. Install makes its checks before its first write, so a refusal leaves the
 * folder as it was; then it copies, writes the INI file and last of all the record of what it
 * added. Uninstall deletes only what that record lists, so files that were there before stay. The
 * record's line format is shared by Install, ReadRecord and Uninstall and has to change in all
 * three together.
 */
#include "plugin_install.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "kxhost_cli.h"
#include "module_file.h"
#include "plugin_check.h"
#include "plugin_folder.h"

namespace kestrix_tool {

using kxhost::Line;

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope is otherwise local to its file. Under another name, folders set up earlier could no longer
// be uninstalled.
const wchar_t kInstallRecord[] = L"kestrix-installed.txt";

namespace {

// Only for use before the first write, since the message promises that nothing was changed.
void Refuse(const std::wstring& text) { Line(L"Refused: " + text + L" Nothing was changed."); }

// A folder that happens to have the name does not count, nor does a path whose attributes cannot
// be read.
bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Ignores case, as Windows file names do.
bool SameText(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

bool WriteRecord(const std::wstring& path, const std::vector<std::wstring>& files) {
  std::wstring text;
  for (const std::wstring& file : files) text += file + L"\r\n";
  // The first call only measures. The length is passed without the terminator, so none ends up in
  // the file; an empty text gives 0 bytes and an empty file.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], bytes, nullptr, nullptr);
  // CREATE_NEW fails when the file exists, so an earlier record is never overwritten.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
  // A short write counts as a failure too, and makes Install take its files back.
  return ok && written == utf8.size();
}

// Returns the lines whole, with the prefix and size of an INI entry, because Uninstall needs both.
// A folder that cannot be adopted gives an empty list.
std::vector<std::wstring> ReadRecord(const std::wstring& path) {
  std::vector<std::wstring> files;
  simhost::PluginFolder folder;
  size_t slash = path.find_last_of(L'\\');
  if (!folder.Adopt(path.substr(0, slash))) return files;
  std::wstring text = folder.ReadText(path.substr(slash + 1));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    // Only plain names of files in the folder itself (an INI file with the
    // size it had: "ini<TAB>name<TAB>bytes").
    std::wstring name = line.compare(0, 4, L"ini\t") == 0 ? line.substr(4, line.find(L'\t', 4) - 4) : line;
    // Uninstall deletes what this list names, so a name must not lead out of the folder:
    // ..\Far.exe and C:x.dll are dropped. For "ini<TAB>foo.ini<TAB>312" the second tab is at 11,
    // so the 7 characters from 4 on, foo.ini, are tested, while the whole line is kept.
    if (!name.empty() && name.find_first_of(L"\\/:\t") == std::wstring::npos && name != L"." && name != L"..")
      files.push_back(line);
    start = end + 1;
  }
  return files;
}

}  // namespace

int Install(const InstallOptions& options) {
  simhost::PluginFolder folder;
  if (!folder.Adopt(options.folder)) {
    Refuse(L"no such folder: " + options.folder + L".");
    return 1;
  }
  std::vector<std::wstring> far2;
  for (const std::wstring& name : folder.List(L"*.dll")) {
    simhost::ModuleKind kind = simhost::ReadModuleFile(folder.File(name)).kind;
    // One loader in the folder ends the install, whatever its name. The record decides which hint
    // follows, as only a folder that has one can be uninstalled.
    if (kind == simhost::ModuleKind::KestrixLoader) {
      Refuse(folder.Path() + L" already holds a loader, " + name + L".");
      Line(folder.Exists(kInstallRecord)
               ? L"The plugin is installed already; kestrix uninstall " + folder.Path() + L" takes it out."
               : L"The plugin is set up for Far 3 already (by hand); kestrix install leaves such a folder alone.");
      return 1;
    }
    if (kind == simhost::ModuleKind::Far2Plugin) far2.push_back(name);
  }
  // Reached when the record is there without a loader, say after the loader was deleted by hand.
  // WriteRecord would fail on it later, after the copying.
  if (folder.Exists(kInstallRecord)) {
    Refuse(folder.Path() + L" already has " + std::wstring(kInstallRecord) + L" from an earlier install.");
    return 1;
  }
  std::wstring plugin;
  if (!options.plugin.empty()) {
    // Takes the folder's spelling of the name, not the one typed, for the INI file and the
    // messages.
    for (const std::wstring& name : far2)
      if (SameText(name, options.plugin)) plugin = name;
    if (plugin.empty()) {
      Refuse(options.plugin + L" is not a Far 2 plugin in " + folder.Path() + L".");
      return 1;
    }
  } else if (far2.size() == 1) {
    plugin = far2[0];
  } else if (far2.empty()) {
    Refuse(folder.Path() + L" holds no Far 2 plugin (kestrix check " + options.folder + L" tells what it holds).");
    return 1;
  } else {
    std::wstring names;
    for (const std::wstring& name : far2) names += L" " + name;
    Refuse(folder.Path() + L" holds several Far 2 plugins:" + names + L"; name one with --plugin.");
    return 1;
  }

  std::wstring bin = ToolFolder();
  std::wstring loader = options.loaderName.empty() ? simhost::LoaderNameFor(plugin) : options.loaderName;
  // The length is tested before substr, since size() - 4 would wrap around for a shorter name.
  // Five characters is the least, as in a.dll.
  if (loader.find_first_of(L"\\/:") != std::wstring::npos || loader.size() < 5 ||
      !SameText(loader.substr(loader.size() - 4), L".dll")) {
    Refuse(L"the loader's name must be a plain file name ending in .dll, not " + loader + L".");
    return 1;
  }
  // A file that is already there must not get into the record as one of install's own, or
  // Uninstall would delete it.
  if (folder.Exists(loader)) {
    Refuse(folder.File(loader) + L" exists already.");
    return 1;
  }
  bool copyKestrix = true;
  std::wstring kestrixNote;
  if (!options.farFolder.empty()) {
    std::wstring farDir = options.farFolder;
    while (farDir.size() > 3 && (farDir.back() == L'\\' || farDir.back() == L'/')) farDir.pop_back();
    if (!IsFile(farDir + L"\\Far.exe")) {
      Refuse(L"there is no Far.exe in " + options.farFolder + L".");
      return 1;
    }
    if (IsFile(farDir + L"\\Kestrix.dll")) {
      copyKestrix = false;
      kestrixNote = L"Kestrix.dll next to Far.exe (" + farDir + L"\\Kestrix.dll) serves it; none copied.";
    }
  }
  // Being left out of the record, this copy also survives an uninstall.
  if (copyKestrix && folder.Exists(L"Kestrix.dll")) {
    copyKestrix = false;
    kestrixNote = L"Kestrix.dll is in the folder already; it is used as it is.";
  }
  if (!IsFile(bin + L"KestrixLoader.dll") || (copyKestrix && !IsFile(bin + L"Kestrix.dll"))) {
    Refuse(L"KestrixLoader.dll and Kestrix.dll must lie next to the kestrix tool, in " + bin + L".");
    return 1;
  }

  // With several Far 2 plugins in the folder Kestrix could pick another one
  // on the first start; the INI file names the chosen one, with the same
  // defaults Kestrix writes when it finds the plugin itself.
  std::wstring ini = simhost::IniNameFor(loader);
  // An INI file that exists already is neither changed nor recorded.
  bool writeIni = far2.size() > 1 && !folder.Exists(ini);

  // Both lists name the same files: added has plain names for taking them back, record has the
  // lines to be written, where the INI entry also carries a size.
  std::vector<std::wstring> added;
  std::vector<std::wstring> record;
  // Each step runs only if the one before succeeded, and a name is added only once its file is in
  // place.
  bool ok = folder.CopyIn(bin + L"KestrixLoader.dll", loader);
  if (ok) added.push_back(loader);
  if (ok && copyKestrix) {
    ok = folder.CopyIn(bin + L"Kestrix.dll");
    if (ok) added.push_back(L"Kestrix.dll");
  }
  record = added;
  if (ok && writeIni) {
    ok = kestrix::CreateDefaultIni(folder.File(ini).c_str(), plugin.c_str());
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (ok && GetFileAttributesExW(folder.File(ini).c_str(), GetFileExInfoStandard, &data)) {
      added.push_back(ini);
      // The size lets Uninstall tell whether the INI file has changed since: recorded as 312 and
      // now 480 bytes, it is kept.
      record.push_back(L"ini\t" + ini + L"\t" + std::to_wstring(data.nFileSizeLow));
    }
  }
  if (ok) ok = WriteRecord(folder.File(kInstallRecord), record);
  if (!ok) {
    // These names were all absent before the copying began, so deleting them touches nothing of
    // the user's.
    for (const std::wstring& name : added) DeleteFileW(folder.File(name).c_str());
    Line(L"Failed: cannot write into " + folder.Path() + L"; what was copied is removed again.");
    return 1;
  }
  Line(L"Installed " + plugin + L" for Far 3 in " + folder.Path() + L":");
  Line(L"  copied KestrixLoader.dll as " + loader);
  if (copyKestrix) Line(L"  copied Kestrix.dll");
  if (!kestrixNote.empty()) Line(L"  " + kestrixNote);
  if (writeIni) Line(L"  wrote " + ini + L", naming " + plugin + L" among the folder's Far 2 plugins");
  else if (far2.size() > 1) Line(L"  kept the existing " + ini + L"; it names the plugin Kestrix loads");
  Line(L"  wrote " + std::wstring(kInstallRecord) + L" (what kestrix uninstall removes)");
  Line(L"On its next start Far 3 shows the plugin; Kestrix then writes " + simhost::IniNameFor(loader) +
       L" with its title, GUIDs and switches.");
  return 0;
}

int Uninstall(const std::wstring& path) {
  simhost::PluginFolder folder;
  if (!folder.Adopt(path)) {
    Refuse(L"no such folder: " + path + L".");
    return 1;
  }
  if (!folder.Exists(kInstallRecord)) {
    Refuse(folder.Path() + L" has no " + std::wstring(kInstallRecord) + L": kestrix install did not set it up.");
    return 1;
  }
  std::vector<std::wstring> files = ReadRecord(folder.File(kInstallRecord));
  Line(L"Uninstalled from " + folder.Path() + L":");
  bool all = true;
  std::vector<std::wstring> kept;
  for (const std::wstring& line : files) {
    std::wstring name = line;
    if (line.compare(0, 4, L"ini\t") == 0) {
      size_t tab = line.find(L'\t', 4);
      // Without a second tab the count is huge and substr takes the rest of the line. Such an
      // entry has no size to compare and is deleted like any other file.
      name = line.substr(4, tab - 4);
      WIN32_FILE_ATTRIBUTE_DATA data;
      // Once Far 3 has started the plugin, the file holds its GUIDs: kept.
      if (tab != std::wstring::npos && folder.Exists(name) &&
          GetFileAttributesExW(folder.File(name).c_str(), GetFileExInfoStandard, &data) &&
          std::to_wstring(data.nFileSizeLow) != line.substr(tab + 1)) {
        kept.push_back(name);
        continue;
      }
    }
    // A missing file is no failure, so a second run after a partial one can finish the job.
    if (!folder.Exists(name)) {
      Line(L"  " + name + L" was gone already");
      continue;
    }
    if (DeleteFileW(folder.File(name).c_str())) {
      Line(L"  removed " + name);
    } else {
      Line(L"  could not remove " + name + L" (is Far running?)");
      all = false;
    }
  }
  // The record goes only after everything else is gone, as the next run depends on it.
  if (!all) {
    Line(L"The record is kept; run kestrix uninstall again once Far is closed.");
    return 1;
  }
  DeleteFileW(folder.File(kInstallRecord).c_str());
  Line(L"  removed " + std::wstring(kInstallRecord));
  // Looks for INI files that have no line of their own, such as one Kestrix wrote on the first
  // start, by deriving the name from each recorded file. Those already in kept are not listed
  // twice.
  for (const std::wstring& name : files) {
    std::wstring ini = simhost::IniNameFor(name);
    if (name.compare(0, 4, L"ini\t") != 0 && ini != name && folder.Exists(ini) &&
        std::find(kept.begin(), kept.end(), ini) == kept.end())
      kept.push_back(ini);
  }
  for (const std::wstring& ini : kept)
    Line(L"  kept " + ini + L", which Kestrix wrote: it holds the plugin's GUIDs, under which Far 3 keeps its "
         L"settings; delete it to forget them");
  return 0;
}

}  // namespace kestrix_tool
