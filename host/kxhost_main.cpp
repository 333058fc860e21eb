// kxhost: the simulated Far 3 host on the command line.
//
//   kxhost demo [--answer N]... [--menu N]... [--msg TEXT]... <Far2PluginDll> [<more Far 2 dlls>]
//       Lays out a fresh folder under the temp directory the way a user
//       installs wrapped plugins (the loader renamed after each plugin,
//       Kestrix.dll, the plugins; all taken from next to kxhost.exe or from
//       the given paths), then loads each loader like Far 3 and prints what
//       a Far 3 user would see. The folder is kept for a second run.
//   kxhost demo [--answer N]... [--menu N]... [--msg TEXT]... --folder <dir>
//       The same for every *Loader.dll already in <dir>.
//
// --answer queues the button the host's Message answers, --menu the item
// its Menu answers; without any, Message answers 0 (the first button) once.
// --msg adds the next entry of the language table GetMsg answers from, for
// every plugin loaded (numbered from 0 in the order given).
#include <windows.h>
#include <objbase.h>

#include <cwchar>
#include <string>
#include <vector>

#include "host_call.h"
#include "plugin_folder.h"
#include "sim_host.h"

using simhost::GuidText;
using simhost::HostCall;
using simhost::HostedPlugin;
using simhost::PluginFolder;
using simhost::SimHost;

namespace {

void Out(const std::wstring& text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                  nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], bytes, nullptr,
                        nullptr);
  WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

void Line(const std::wstring& text = std::wstring()) { Out(text + L"\n"); }

std::wstring Hex(unsigned long long value) {
  wchar_t buffer[32];
  swprintf(buffer, 32, L"0x%llX", value);
  return buffer;
}

std::wstring VersionText(const far3::VersionInfo& v) {
  return std::to_wstring(v.Major) + L"." + std::to_wstring(v.Minor) + L"." + std::to_wstring(v.Revision) +
         L"." + std::to_wstring(v.Build) + L" stage " + std::to_wstring(static_cast<int>(v.Stage));
}

std::wstring PluginFlagsText(unsigned long long flags) {
  static const struct {
    unsigned long long bit;
    const wchar_t* name;
  } kNames[] = {{far3::PF_PRELOAD, L"PF_PRELOAD"},         {far3::PF_DISABLEPANELS, L"PF_DISABLEPANELS"},
                {far3::PF_EDITOR, L"PF_EDITOR"},           {far3::PF_VIEWER, L"PF_VIEWER"},
                {far3::PF_FULLCMDLINE, L"PF_FULLCMDLINE"}, {far3::PF_DIALOG, L"PF_DIALOG"}};
  std::wstring text = Hex(flags);
  std::wstring names;
  for (const auto& entry : kNames)
    if (flags & entry.bit) names += (names.empty() ? L"" : L"|") + std::wstring(entry.name);
  return names.empty() ? text : text + L" (" + names + L")";
}

void PrintMenu(const wchar_t* title, const simhost::MenuCopy& menu) {
  Line(L"  " + std::wstring(title) + L" (" + std::to_wstring(menu.Count) + L")");
  for (size_t i = 0; i < menu.Strings.size() || i < menu.Guids.size(); ++i) {
    std::wstring guid = i < menu.Guids.size() ? GuidText(menu.Guids[i]) : std::wstring(L"(no GUID)");
    std::wstring text = i < menu.Strings.size() ? menu.Strings[i] : std::wstring();
    Line(L"    [" + std::to_wstring(i) + L"] " + guid + L"  " + text);
  }
}

// Prints the host service calls recorded since `from` and returns the new end.
size_t PrintCallsSince(const SimHost& host, size_t from) {
  std::vector<HostCall> calls = host.Calls();
  for (size_t i = from; i < calls.size(); ++i) Line(L"    host: " + calls[i].Describe());
  return calls.size();
}

void PrintIni(const PluginFolder& folder, const std::wstring& loader) {
  std::wstring ini = simhost::IniNameFor(loader);
  Line(L"INI file " + ini + L":");
  if (!folder.Exists(ini)) {
    Line(L"  (none)");
    return;
  }
  std::wstring text = folder.ReadText(ini);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    Line(L"  " + line);
    start = end + 1;
  }
}

void RunLoader(SimHost& host, const PluginFolder& folder, const std::wstring& loader,
               const std::vector<std::wstring>& messages) {
  Line();
  Line(L"=== " + loader + L" ===");
  host.ClearTrace();
  size_t mark = host.Calls().size();

  HostedPlugin* plugin = host.Load(folder.File(loader));
  if (!plugin->Loaded()) {
    Line(L"LoadLibraryExW failed, error " + std::to_wstring(plugin->loadError));
    return;
  }
  std::wstring seen, hidden;
  for (const char* name : SimHost::KnownExports()) {
    std::wstring wide = simhost::Widen(name);
    (plugin->HasExport(name) ? seen : hidden) += L" " + wide;
  }
  Line(L"Exports the host sees (" + std::to_wstring(plugin->exports.size()) + L" of " +
       std::to_wstring(SimHost::KnownExports().size()) + L"):" + seen);
  Line(L"Exports not offered:" + (hidden.empty() ? std::wstring(L" (none)") : hidden));

  simhost::GlobalInfoCopy global = plugin->GetGlobalInfo();
  // Far 3 reads the plugin's language file now; the demo's table stands in.
  if (!messages.empty()) host.SetMessages(global.Guid, messages);
  Line(L"GetGlobalInfoW");
  Line(L"  Title         " + global.Title);
  Line(L"  Version       " + VersionText(global.Version));
  Line(L"  Author        " + global.Author);
  Line(L"  Description   " + global.Description);
  Line(L"  MinFarVersion " + VersionText(global.MinFarVersion));
  Line(L"  GUID          " + GuidText(global.Guid));
  mark = PrintCallsSince(host, mark);
  if (!messages.empty())
    Line(L"  language table: " + std::to_wstring(messages.size()) + L" messages for this GUID");

  plugin->SetStartupInfo();
  Line(L"SetStartupInfoW");
  mark = PrintCallsSince(host, mark);

  simhost::PluginInfoCopy info = plugin->GetPluginInfo();
  Line(L"GetPluginInfoW");
  Line(L"  Flags " + PluginFlagsText(info.Flags));
  PrintMenu(L"Plugins menu", info.PluginMenu);
  PrintMenu(L"Disk menu", info.DiskMenu);
  PrintMenu(L"Config menu", info.PluginConfig);
  Line(L"  Command prefix " + (info.hasCommandPrefix ? info.CommandPrefix : std::wstring(L"(none)")));
  mark = PrintCallsSince(host, mark);

  if (info.PluginMenu.Count > 0 && !info.PluginMenu.Guids.empty()) {
    GUID item = info.PluginMenu.Guids[0];
    std::wstring text = info.PluginMenu.Strings.empty() ? std::wstring() : info.PluginMenu.Strings[0];
    Line(L"OpenW(OPEN_PLUGINSMENU, " + GuidText(item) + L" \"" + text + L"\")");
    HANDLE handle = plugin->Open(far3::OPEN_PLUGINSMENU, &item);
    mark = PrintCallsSince(host, mark);
    Line(L"  returned handle " + Hex(reinterpret_cast<UINT_PTR>(handle)) +
         (handle ? std::wstring() : std::wstring(L" (nothing opened)")));
  } else {
    Line(L"OpenW: no plugins-menu item to open");
  }

  plugin->ExitFAR();
  Line(L"ExitFARW");
  PrintCallsSince(host, mark);

  std::vector<std::wstring> trace = host.TraceLines();
  Line(L"Trace (" + std::to_wstring(trace.size()) + L" lines):");
  for (const std::wstring& line : trace) Line(L"  " + line);
  PrintIni(folder, loader);
}

std::wstring FullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return (n > 0 && n < MAX_PATH) ? std::wstring(full, n) : path;
}

std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

std::string Narrow(const std::wstring& text) {
  int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// Several loaders in one folder cannot rely on Kestrix finding "the" Far 2
// library by itself, so each gets an INI naming its own.
bool WriteIniNaming(PluginFolder& folder, const std::wstring& loader, const std::wstring& plugin) {
  GUID guid, dialogs;
  if (CoCreateGuid(&guid) != S_OK || CoCreateGuid(&dialogs) != S_OK) return false;
  std::wstring title = plugin.substr(0, plugin.find_last_of(L'.'));
  std::wstring text = L"[Plugin]\r\nPluginFile=" + plugin + L"\r\nTitle=" + title + L"\r\nGUID=" +
                      GuidText(guid) + L"\r\nDialogsGUID=" + GuidText(dialogs) + L"\r\n";
  return folder.WriteBytes(simhost::IniNameFor(loader), Narrow(text));
}

int Usage() {
  Line(L"usage: kxhost demo [--answer N]... [--menu N]... [--msg TEXT]... <Far2PluginDll> [<more Far 2 dlls>]");
  Line(L"       kxhost demo [--answer N]... [--menu N]... [--msg TEXT]... --folder <dir>");
  return 2;
}

int Demo(int argc, wchar_t** argv) {
  SimHost host;
  PluginFolder folder;
  std::vector<std::wstring> plugins;
  std::wstring existing;
  bool answered = false;
  std::vector<std::wstring> messages;
  for (int i = 2; i < argc; ++i) {
    std::wstring arg = argv[i];
    if ((arg == L"--answer" || arg == L"--menu" || arg == L"--msg" || arg == L"--folder") && i + 1 >= argc)
      return Usage();
    if (arg == L"--answer") {
      host.AnswerMessage(_wtoi(argv[++i]));
      answered = true;
    } else if (arg == L"--menu") {
      host.AnswerMenu(_wtoi(argv[++i]));
      answered = true;
    } else if (arg == L"--msg") {
      messages.push_back(argv[++i]);
    } else if (arg == L"--folder") {
      existing = argv[++i];
    } else {
      plugins.push_back(arg);
    }
  }
  if (existing.empty() == plugins.empty()) return Usage();
  if (!answered) host.AnswerMessage(0);

  std::vector<std::wstring> loaders;
  Line(L"Kestrix demo: a simulated Far 3 host");
  if (!existing.empty()) {
    if (!folder.Adopt(existing)) {
      Line(L"no such folder: " + existing);
      return 1;
    }
    loaders = folder.List(L"*Loader.dll");
    Line(L"  folder " + folder.Path());
    if (loaders.empty()) {
      Line(L"  no *Loader.dll in it");
      return 1;
    }
  } else {
    std::wstring bin = simhost::ExecutableFolder();
    if (!folder.Create(L"demo")) {
      Line(L"cannot create a folder under the temp directory");
      return 1;
    }
    folder.Keep();
    Line(L"  folder " + folder.Path());
    if (folder.CopyIn(bin + L"Kestrix.dll"))
      Line(L"  copied Kestrix.dll");
    else
      Line(L"  no Kestrix.dll next to kxhost.exe");
    for (const std::wstring& given : plugins) {
      std::wstring path = FullPath(given);
      if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) path = bin + FileName(given);
      std::wstring name = FileName(path);
      std::wstring loader = simhost::LoaderNameFor(name);
      if (!folder.CopyIn(path, name) || !folder.CopyIn(bin + L"KestrixLoader.dll", loader)) {
        Line(L"cannot copy " + path + L" or KestrixLoader.dll into the folder");
        return 1;
      }
      Line(L"  copied " + name + L" and KestrixLoader.dll as " + loader);
      if (plugins.size() > 1 && WriteIniNaming(folder, loader, name))
        Line(L"  wrote " + simhost::IniNameFor(loader) + L" naming " + name);
      loaders.push_back(loader);
    }
  }
  for (const std::wstring& loader : loaders) RunLoader(host, folder, loader, messages);
  Line();
  Line(L"Run again with: kxhost demo --folder " + folder.Path());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || std::wstring(argv[1]) != L"demo") return Usage();
  return Demo(argc, argv);
}
