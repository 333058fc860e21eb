/*
 * Judges whether DLLs can be wrapped and gathers what a user wants to know about them. CheckPath
 * turns a file or folder into one report per DLL: CheckFile reads the file's headers and exports,
 * and for a wrappable plugin Prober loads a copy through the loader in a simulated host. The
 * reports are plain data, which PrintText and ToJson turn into output and AnyWrappable into a
 * verdict. Fields about exports, INI file and probe are filled only for wrappable modules, so
 * readers test wrappable first, then probed and probeError.
 */
#include "plugin_check.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>

#include "core/export_filter.h"
#include "core/library_loader.h"
#include "core/pe_exports.h"
#include "core/wrapped_plugin.h"
#include "host_call.h"
#include "kxhost_cli.h"
#include "plugin_folder.h"
#include "sim_host.h"

namespace kestrix_tool {

using kxhost::Line;

namespace {

std::wstring Wide(const std::string& text) { return simhost::Widen(text); }

std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  std::wstring result = (n > 0 && n < MAX_PATH) ? std::wstring(full, n) : path;
  while (result.size() > 3 && (result.back() == L'\\' || result.back() == L'/')) result.pop_back();
  return result;
}

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so a missing path would pass
  // as a folder without the first test.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> DllsIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*.dll").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // FindNextFileW promises no fixed order. Sorting keeps the reports stable and decides which
  // loader LoaderFor finds first.
  std::sort(names.begin(), names.end());
  return names;
}

// PrintText puts these texts after "since", so each reads as the end of a sentence. Missing is the
// exception: CheckPath replaces its text, and it is printed alone.
const wchar_t* Reason(simhost::ModuleKind kind) {
  using simhost::ModuleKind;
  switch (kind) {
    case ModuleKind::Missing: return L"the file does not exist or cannot be read";
    case ModuleKind::NotModule: return L"it has no MZ and PE headers";
    case ModuleKind::Not32Bit: return L"Far 2 plugins that Kestrix wraps are 32-bit x86 modules";
    case ModuleKind::NotDll: return L"a plugin is a library, this is a program";
    case ModuleKind::Kestrix: return L"it exports InitPlugin: it is the adapter, not a plugin";
    case ModuleKind::KestrixLoader:
      return L"it exports GetGlobalInfoW and KestrinGetProcAddress: a loader that wraps the Far 2 plugin beside it";
    case ModuleKind::Far3Plugin: return L"it exports GetGlobalInfoW: Far 3 loads it as it is, without Kestrix";
    case ModuleKind::Far2Plugin: return L"it exports SetStartupInfoW and no GetGlobalInfoW";
    case ModuleKind::Far1Plugin:
      return L"it exports SetStartupInfo without the W: the ANSI API of Far 1, which Kestrix does not translate";
    case ModuleKind::NotPlugin: return L"it exports none of SetStartupInfoW, SetStartupInfo and GetGlobalInfoW";
  }
  return L"";
}

// A loader already in the plugin's folder, or the name install would give it.
std::wstring LoaderFor(const std::wstring& plugin, bool* existing) {
  std::wstring folder = FolderOf(plugin);
  for (const std::wstring& name : DllsIn(folder)) {
    // Loaders are known by their exports and not by name, so one that was installed under another
    // name is found too.
    if (simhost::ReadModuleFile(folder + L"\\" + name).kind == simhost::ModuleKind::KestrixLoader) {
      *existing = true;
      return folder + L"\\" + name;
    }
  }
  *existing = false;
  return folder + L"\\" + simhost::LoaderNameFor(FileName(plugin));
}

void FillExports(const simhost::ModuleFile& module, ModuleReport* report) {
  // The bits come from the same code Kestrix runs on the loaded library;
  // a slot only has to be non-null for an export that is there.
  kestrix::Far2Exports exports;
  memset(&exports, 0, sizeof(exports));
  // Treats the structure as an array of pointers, which needs its members in the same order as
  // kFar2ExportNames, kFar2ExportCount of them.
  FARPROC* slots = reinterpret_cast<FARPROC*>(&exports);
  for (int i = 0; i < kestrix::kFar2ExportCount; ++i) {
    if (module.Exports(kestrix::kFar2ExportNames[i])) {
      slots[i] = reinterpret_cast<FARPROC>(&FillExports);
      report->far2Exports.push_back(Wide(kestrix::kFar2ExportNames[i]));
    }
  }
  DWORD supported = kestrix::SupportedExportsOf(exports);
  simhost::ModuleFile loader = simhost::ReadModuleFile(ToolFolder() + L"KestrixLoader.dll");
  for (const char* name : simhost::SimHost::KnownExports()) {
    // A name the loader does not export itself belongs in neither list. The others are split by
    // the supported bits: offered to Far 3 for this plugin, or hidden.
    if (!loader.Exports(name)) continue;
    (kestrix::IsExportOffered(supported, name) ? report->offeredExports : report->hiddenExports)
        .push_back(Wide(name));
  }
}

std::vector<MenuItemReport> Items(const simhost::MenuCopy& menu) {
  std::vector<MenuItemReport> items;
  // Runs to the longer of the two lists and pairs by index. With 2 texts and 1 GUID the second
  // item has an empty guid instead of being lost.
  for (size_t i = 0; i < menu.Strings.size() || i < menu.Guids.size(); ++i) {
    MenuItemReport item;
    if (i < menu.Strings.size()) item.text = menu.Strings[i];
    if (i < menu.Guids.size()) item.guid = simhost::GuidText(menu.Guids[i]);
    items.push_back(item);
  }
  return items;
}

// Loads Far 2 plugins the way Far 3 would see them, each in a folder of its
// own with a copy of the loader and of Kestrix. All copies stay loaded until
// the end (Kestrix keeps its hooks for the life of the process).
class Prober {
 public:
  // The order matters: the host that uses the modules goes first, then the folders release them,
  // and only then can the files be deleted, as Windows does not delete a DLL that is loaded.
  // Without a probe both members are empty and nothing happens.
  ~Prober() {
    m_Host.reset();
    for (auto& folder : m_Folders) {
      folder->ReleaseModules();
      folder->Remove();
    }
  }

  void Probe(ModuleReport* report) {
    // Set before the first step that can fail, so that a failed layout counts as tried and not as
    // skipped by --no-load.
    report->probed = true;
    std::wstring bin = ToolFolder();
    std::unique_ptr<simhost::PluginFolder> folder(new simhost::PluginFolder);
    std::wstring name = FileName(report->path);
    std::wstring loader = simhost::LoaderNameFor(name);
    if (!folder->Create(L"check") || !folder->CopyIn(bin + L"Kestrix.dll") ||
        !folder->CopyIn(bin + L"KestrixLoader.dll", loader) || !folder->CopyIn(report->path, name)) {
      report->probeError = L"cannot lay out a folder with Kestrix.dll and KestrixLoader.dll from " + bin;
      return;
    }
    // The INI file Kestrix has written keeps the GUIDs Far 3 will see; the
    // copy is what Kestrix reads and writes here, never the original.
    if (report->iniExists) folder->CopyIn(report->iniFile, simhost::IniNameFor(loader));
    // Libraries the plugin may need from its own folder.
    std::wstring home = FolderOf(report->path);
    // Only DLLs that are no plugins are copied. A second Far 2 plugin or loader beside this one
    // would leave it unclear which library is meant.
    for (const std::wstring& other : DllsIn(home))
      if (other != name && simhost::ReadModuleFile(home + L"\\" + other).kind == simhost::ModuleKind::NotPlugin)
        folder->CopyIn(home + L"\\" + other);
    if (!m_Host) m_Host.reset(new simhost::SimHost);
    simhost::HostedPlugin* plugin = m_Host->Load(folder->File(loader));
    if (!plugin->Loaded()) {
      report->probeError = L"the loader could not be loaded, error " + std::to_wstring(plugin->loadError);
    } else {
      simhost::GlobalInfoCopy global = plugin->GetGlobalInfo();
      report->title = global.Title;
      // The calls keep the order of a Far 3 session: global information, startup, menus, exit. The
      // menus are asked for only once the plugin has been started.
      plugin->SetStartupInfo();
      simhost::PluginInfoCopy info = plugin->GetPluginInfo();
      report->pluginsMenu = Items(info.PluginMenu);
      report->disksMenu = Items(info.DiskMenu);
      report->configMenu = Items(info.PluginConfig);
      plugin->ExitFAR();
      wchar_t text[32] = {};
      std::wstring ini = folder->File(simhost::IniNameFor(loader));
      // The version is not asked from the plugin directly but read from the INI file in the
      // probe's folder. Base 0 lets wcstoul take 0x notation as well as decimal.
      GetPrivateProfileStringW(L"Plugin", L"MinFarVersion", L"", text, 32, ini.c_str());
      report->minFarVersion = static_cast<unsigned>(wcstoul(text, nullptr, 0));
      report->asksMinFarVersion =
          std::find(report->far2Exports.begin(), report->far2Exports.end(), L"GetMinFarVersionW") !=
          report->far2Exports.end();
      // A plugin that cannot start shows the reason as its only menu item.
      const std::wstring first = report->pluginsMenu.empty() ? std::wstring() : report->pluginsMenu[0].text;
      // Recognises the message by its form: one item that starts with [ and contains "failed" or
      // "not found". A plugin with a normal single item such as "Notes" passes.
      bool diagnostic = report->pluginsMenu.size() == 1 && first.compare(0, 1, L"[") == 0 &&
                        (first.find(L"failed") != std::wstring::npos || first.find(L"not found") != std::wstring::npos);
      if (diagnostic || global.Description.find(L"could not be started") != std::wstring::npos)
        report->probeError = first.empty() ? global.Description : first;
    }
    // Kept in each case that got this far, even after a load error, because the copies may stay
    // loaded until the destructor runs.
    m_Folders.push_back(std::move(folder));
  }

 private:
  std::unique_ptr<simhost::SimHost> m_Host;
  std::vector<std::unique_ptr<simhost::PluginFolder>> m_Folders;
};

ModuleReport CheckFile(const std::wstring& path, const CheckOptions& options, Prober* prober) {
  ModuleReport report;
  report.path = path;
  simhost::ModuleFile module = simhost::ReadModuleFile(path);
  report.kind = module.kind;
  report.reason = Reason(module.kind);
  // Kestrix's own test when it searches a folder for the Far 2 library.
  static const char* const kJudged[] = {"SetStartupInfoW", "GetGlobalInfoW"};
  bool judged[2] = {false, false};
  // Two readings must agree: the kind from ReadModuleFile and the test Kestrix makes itself.
  // judged[0] asks for SetStartupInfoW; judged[1] must stay false, since a module with
  // GetGlobalInfoW is one for Far 3.
  report.wrappable = module.kind == simhost::ModuleKind::Far2Plugin &&
                     kestrix::FileExportsNames(path.c_str(), kJudged, 2, judged) && judged[0] && !judged[1];
  report.importsGetProcAddress = module.Imports("kernel32", "GetProcAddress");
  if (!report.wrappable) return report;
  FillExports(module, &report);
  bool existing = false;
  // The INI file takes its name from the loader: the one already in the folder, or the name
  // install would choose.
  report.iniFile = simhost::IniNameFor(LoaderFor(path, &existing));
  report.iniExists = IsFile(report.iniFile);
  // Last, since Probe reads iniFile, iniExists and far2Exports from the report.
  if (options.probe) prober->Probe(&report);
  return report;
}

void PrintList(const wchar_t* label, const std::vector<std::wstring>& names) {
  std::wstring text = L"  " + std::wstring(label) + L" (" + std::to_wstring(names.size()) + L"):";
  for (const std::wstring& name : names) text += L" " + name;
  if (names.empty()) text += L" none";
  Line(text);
}

void PrintMenu(const wchar_t* label, const std::vector<MenuItemReport>& items) {
  if (items.empty()) {
    Line(L"    " + std::wstring(label) + L": none");
    return;
  }
  Line(L"    " + std::wstring(label) + L":");
  for (const MenuItemReport& item : items) Line(L"      \"" + item.text + L"\"  " + item.guid);
}

Value Strings(const std::vector<std::wstring>& names) {
  Value list = Value::MakeList();
  for (const std::wstring& name : names) list.Add(Value::Of(name));
  return list;
}

Value MenuJson(const std::vector<MenuItemReport>& items) {
  Value list = Value::MakeList();
  for (const MenuItemReport& item : items)
    list.Add(Value::MakeObject().Set("text", Value::Of(item.text)).Set("guid", Value::Of(item.guid)));
  return list;
}

std::wstring Hex8(unsigned value) {
  wchar_t buffer[16];
  swprintf(buffer, 16, L"0x%08X", value);
  return buffer;
}

}  // namespace

std::wstring ToolFolder() { return simhost::ExecutableFolder(); }

// The low word holds major and minor, the high word the build: 0x07D80200 gives 2, 0 and 2008, so
// "2.0 build 2008".
std::wstring Far2VersionText(unsigned version) {
  return std::to_wstring((version >> 8) & 0xFF) + L"." + std::to_wstring(version & 0xFF) + L" build " +
         std::to_wstring(version >> 16);
}

std::vector<ModuleReport> CheckPath(const std::wstring& typed, const CheckOptions& options) {
  std::vector<ModuleReport> reports;
  // One prober serves the whole path. It is destroyed when this function returns, after all
  // reports are filled, and the copies of the probed plugins stay loaded until then.
  Prober prober;
  std::wstring path = FullPath(typed);
  if (IsFolder(path)) {
    for (const std::wstring& name : DllsIn(path)) reports.push_back(CheckFile(path + L"\\" + name, options, &prober));
  } else {
    ModuleReport report = CheckFile(path, options, &prober);
    if (report.kind == simhost::ModuleKind::Missing) {
      // Shows the path the user typed, not the full one. Attributes that can be read mean that the
      // file exists, so the trouble lies in reading its content.
      report.path = typed;
      report.reason = GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? L"no such file or folder"
                                                                                  : L"the file cannot be read";
    }
    reports.push_back(report);
  }
  return reports;
}

// A plugin that matched but failed its probe does not count. With --no-load probeError stays
// empty, so the file's exports alone decide.
bool AnyWrappable(const std::vector<ModuleReport>& reports) {
  for (const ModuleReport& report : reports)
    if (report.wrappable && report.probeError.empty()) return true;
  return false;
}

void PrintText(const std::vector<ModuleReport>& reports) {
  if (reports.empty()) Line(L"No DLL in this folder: no plugin.");
  // The verdict first, then the details of every file.
  if (reports.size() > 1) {
    std::wstring names;
    for (const ModuleReport& r : reports)
      if (r.wrappable && r.probeError.empty()) names += L" " + FileName(r.path);
    Line(names.empty() ? L"Kestrix can wrap none of the " + std::to_wstring(reports.size()) + L" DLLs here."
                       : L"Kestrix can wrap:" + names);
    Line();
  }
  for (const ModuleReport& r : reports) {
    if (r.kind == simhost::ModuleKind::Missing)
      Line(r.path + L": " + r.reason + L".");
    else
      Line(r.path + L": " + simhost::ModuleKindText(r.kind) + L", since " + r.reason + L".");
    if (!r.wrappable) {
      bool installed = r.kind == simhost::ModuleKind::Kestrix || r.kind == simhost::ModuleKind::KestrixLoader;
      Line(installed ? L"  Nothing to wrap: it is part of how Kestrix is installed." : L"  Kestrix cannot wrap it.");
      continue;
    }
    Line(r.probeError.empty() ? L"  Kestrix can wrap it." : L"  Kestrix can wrap it, but it did not start: " + r.probeError);
    PrintList(L"Far 2 exports", r.far2Exports);
    PrintList(L"Far 3 exports the loader offers for it", r.offeredExports);
    PrintList(L"Optional Far 3 exports it cannot serve, so hidden", r.hiddenExports);
    // Three outcomes: a completed probe shows the version itself, --no-load can only tell whether
    // one would be asked, and a failed probe prints no line, as no version is known.
    if (r.probed && r.probeError.empty())
      Line(L"  Minimum Far version: " + (r.asksMinFarVersion ? Far2VersionText(r.minFarVersion) + L" (" +
                                                                  Hex8(r.minFarVersion) + L", GetMinFarVersionW)"
                                                            : std::wstring(L"none asked (no GetMinFarVersionW)")));
    else if (!r.probed)
      Line(L"  Minimum Far version: " + std::wstring(std::find(r.far2Exports.begin(), r.far2Exports.end(),
                                                               L"GetMinFarVersionW") != r.far2Exports.end()
                                                         ? L"asked through GetMinFarVersionW (not loaded)"
                                                         : L"none asked (no GetMinFarVersionW)"));
    Line(L"  Imports GetProcAddress: " + std::wstring(r.importsGetProcAddress
                                                         ? L"yes; its lookups go through Kestrix's import hooks"
                                                         : L"no"));
    Line(L"  INI file: " + r.iniFile +
         (r.iniExists ? L" (written already; Kestrix reads it)" : L" (Kestrix writes it on the first start)"));
    if (r.probed && r.probeError.empty()) {
      Line(L"  Menu items, as GetPluginInfoW reports them in the simulated host (title \"" + r.title + L"\"):");
      if (!r.iniExists)
        Line(L"  (no INI file yet, so these GUIDs were made for this check only; Far 3 keeps those Kestrix "
             L"makes on the first start)");
      PrintMenu(L"Plugins menu", r.pluginsMenu);
      PrintMenu(L"Disks menu", r.disksMenu);
      PrintMenu(L"Plugins configuration", r.configMenu);
    }
  }
}

Value ToJson(const std::vector<ModuleReport>& reports) {
  Value modules = Value::MakeList();
  for (const ModuleReport& r : reports) {
    Value m = Value::MakeObject();
    m.Set("path", Value::Of(r.path))
        .Set("kind", Value::Of(std::wstring(simhost::ModuleKindId(r.kind))))
        .Set("verdict", Value::Of(std::wstring(simhost::ModuleKindText(r.kind))))
        .Set("reason", Value::Of(r.reason))
        .Set("wrappable", Value::Of(r.wrappable))
        .Set("importsGetProcAddress", Value::Of(r.importsGetProcAddress));
    if (r.wrappable) {
      m.Set("far2Exports", Strings(r.far2Exports))
          .Set("far3Exports", Strings(r.offeredExports))
          .Set("hiddenExports", Strings(r.hiddenExports))
          .Set("iniFile", Value::Of(r.iniFile))
          .Set("iniExists", Value::Of(r.iniExists));
      if (r.probed) {
        m.Set("started", Value::Of(r.probeError.empty()));
        // error appears only after a failed start, and the probe's keys are missing altogether
        // with --no-load, so a script has to test for them.
        if (!r.probeError.empty()) m.Set("error", Value::Of(r.probeError));
        Value min = Value::MakeObject();
        if (r.asksMinFarVersion)
          min.Set("value", Value::Of(Hex8(r.minFarVersion))).Set("text", Value::Of(Far2VersionText(r.minFarVersion)));
        // Without GetMinFarVersionW the key is still written, with a default Value in place of the
        // object.
        m.Set("minFarVersion", r.asksMinFarVersion ? min : Value());
        m.Set("title", Value::Of(r.title));
        m.Set("menus", Value::MakeObject()
                           .Set("plugins", MenuJson(r.pluginsMenu))
                           .Set("disks", MenuJson(r.disksMenu))
                           .Set("config", MenuJson(r.configMenu)));
      }
    }
    modules.Add(m);
  }
  // The outer wrappable is the verdict that also sets the exit code. It can be false while a
  // module's own wrappable is true, if that module did not start.
  return Value::MakeObject().Set("wrappable", Value::Of(AnyWrappable(reports))).Set("modules", modules);
}

}  // namespace kestrix_tool
