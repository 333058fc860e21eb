// A simulated Far Manager 3 host for end-to-end tests and the demo. It
// loads plugin modules the way Far 3 does, calls their exports, hands them
// service tables whose members are real functions that record every call
// and answer from a script, and captures the debugger output of the
// process.
//
// The service tables are plain function pointers, so the services reach
// their host through one process-wide "current host": the most recently
// constructed SimHost that is still alive.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "api/far3.h"
#include "host_call.h"

namespace simhost {

class SimHost;
class DialogEngine;

// Copies of what GetGlobalInfoW wrote, taken right after the call.
struct GlobalInfoCopy {
  far3::VersionInfo MinFarVersion = {};
  far3::VersionInfo Version = {};
  GUID Guid = {};
  bool hasTitle = false, hasDescription = false, hasAuthor = false;
  std::wstring Title, Description, Author;
};

struct MenuCopy {
  size_t Count = 0;
  std::vector<GUID> Guids;           // empty when the host got a null array
  std::vector<std::wstring> Strings;  // a null string reads as empty
};

// Copies of what GetPluginInfoW wrote, taken right after the call.
struct PluginInfoCopy {
  unsigned long long Flags = 0;
  MenuCopy DiskMenu, PluginMenu, PluginConfig;
  bool hasCommandPrefix = false;
  std::wstring CommandPrefix;
};

// One plugin module the host has loaded.
struct HostedPlugin {
  SimHost* host = nullptr;
  std::wstring path;
  HMODULE module = nullptr;
  DWORD loadError = 0;
  std::vector<std::string> exports;  // names the host's GetProcAddress found
  far3::PluginStartupInfo startupInfo = {};
  bool started = false;  // SetStartupInfoW was called
  bool exited = false;   // ExitFARW was called
  GUID guid = {};        // what its GetGlobalInfoW last said

  bool Loaded() const { return module != nullptr; }
  bool HasExport(const char* name) const;
  FARPROC Export(const char* name) const;  // as the host saw it; null when hidden

  // Typed calls of the exports. A missing export is not called; the typed
  // wrappers then return an empty result.
  GlobalInfoCopy GetGlobalInfo();
  void SetStartupInfo();
  PluginInfoCopy GetPluginInfo();
  HANDLE Open(const far3::OpenInfo& info);
  HANDLE Open(far3::OPENFROM from, const GUID* item, intptr_t data = 0);
  void ExitFAR();

  // Generic calls: exports taking one record pointer, and the two-argument
  // GetCustomDataW. `found` tells whether the export was there.
  intptr_t Call(const char* name, void* info, bool* found = nullptr);
  intptr_t Call2(const char* name, UINT_PTR a, UINT_PTR b, bool* found = nullptr);
};

// What Far 3 keeps in its plugin cache about a module after it started it
// fully: who the plugin is and its menus.
struct CachedPlugin {
  GlobalInfoCopy global;
  PluginInfoCopy info;
};

// Far 3 refuses a plugin whose GetGlobalInfoW leaves the title, the
// description or the author empty: it unloads the module without ExitFARW.
bool Far3AcceptsPlugin(const GlobalInfoCopy& global);

// The menus of a plugin that could not start: one plugins-menu item under
// the plugin's own GUID (Kestrix's and the loader's error item, which
// carries the reason), nothing else.
bool IsStartFailureItem(const PluginInfoCopy& info, const GUID& plugin);

struct MenuAnswer {
  intptr_t item;
  intptr_t breakCode;
};

struct InputBoxAnswer {
  intptr_t result;
  std::wstring text;
};

class SimHost {
 public:
  SimHost();
  ~SimHost();  // ExitFARW for started plugins, FreeLibrary, capture off
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  static SimHost* Current();

  // Far 3's export names of build 3000, in the order the host asks for them.
  static const std::vector<const char*>& KnownExports();

  // LoadLibraryExW(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH), then the
  // host's GetProcAddress for every known export. Never null; check
  // Loaded().
  HostedPlugin* Load(const std::wstring& path);
  const std::vector<std::unique_ptr<HostedPlugin>>& Plugins() const { return m_Plugins; }
  // ExitFARW (when started and not yet exited) and FreeLibrary, for all.
  void UnloadAll();

  // --- start-up as Far 3 does it --------------------------------------------
  // A start with no (or a stale) cache entry for the module: load it,
  // GetGlobalInfoW, SetStartupInfoW, GetPluginInfoW, and keep what the
  // plugin said in the plugin cache. A refused plugin (see
  // Far3AcceptsPlugin) is unloaded at once, without ExitFARW, and gets no
  // cache entry. Never null; Loaded() is false for a refused plugin.
  HostedPlugin* Start(const std::wstring& path, GlobalInfoCopy* global = nullptr,
                      PluginInfoCopy* info = nullptr);
  // A start with the cache filled: Far 3 shows the plugin's menu items from
  // the cache and loads the module only when the user chooses item `item`
  // of its plugins menu; then GetGlobalInfoW, SetStartupInfoW and OpenW
  // (OPEN_PLUGINSMENU, the cached GUID of the item), without GetPluginInfoW.
  // Null when the module has no cache entry or no such item, or was refused.
  HANDLE OpenFromCache(const std::wstring& path, size_t item, HostedPlugin** opened = nullptr);
  // The plugin cache, by module path. It outlives every host of the
  // process, as Far 3 keeps it on disk between starts.
  static std::map<std::wstring, CachedPlugin>& PluginCache();
  // Far 3's answer to what GetGlobalInfoW said: true when it keeps the
  // plugin; otherwise the module is unloaded, without ExitFARW, and the
  // refusal is noted (plugin_problems.h).
  bool AcceptOrRefuse(HostedPlugin& plugin, const GlobalInfoCopy& global);
  // Whether Far 3 would find a loaded plugin under this GUID (what its
  // GetGlobalInfoW gave); the services that take a PluginId look it up.
  bool KnowsPlugin(const GUID& plugin) const;
  // A plugin the host counts as loaded without a module, for tests that
  // call the services directly.
  void AddKnownPlugin(const GUID& plugin) { m_KnownPlugins.push_back(plugin); }

  // A host that catches faults calls every export under the exception
  // guard: a fault that leaves the export is noted (plugin_problems.h) and
  // the call answers 0. Off unless the process asked for it before the
  // host was made (kxhost does), so a test sees the fault itself.
  static void CatchFaultsInNewHosts(bool on);
  void CatchFaults(bool on) { m_CatchFaults = on; }
  bool CatchesFaults() const { return m_CatchFaults; }

  // The standard functions shared by all plugins; a test may replace a
  // member before the plugin's SetStartupInfoW.
  far3::FarStandardFunctions& StandardFunctions() { return m_Fsf; }

  // --- script ---------------------------------------------------------------
  // Answers are used in order; an empty queue answers -1 (Message, Menu
  // with break code -1) or 0 (InputBox: cancelled).
  void AnswerMessage(intptr_t button);
  void AnswerMenu(intptr_t item, intptr_t breakCode = -1);
  void AnswerInputBox(const std::wstring& text, intptr_t result = 1);
  // Scripted answers no call has taken yet: the plugin did not ask.
  struct UnusedAnswers {
    size_t messages = 0, menus = 0, inputs = 0;
  };
  UnusedAnswers Unused() const;
  // GetMsg(PluginId, n) answers messages[n]; null outside the table.
  void SetMessages(const GUID& plugin, const std::vector<std::wstring>& messages);
  // MacroControl(..., MCTL_GETAREA, ...) answers this (a far3::MACROAREA_*).
  void SetMacroArea(intptr_t area) { m_MacroArea = area; }
  intptr_t MacroArea() const { return m_MacroArea; }
  // A handler answers every later call of the service instead of the
  // built-in behaviour; it gets the recorded call (arguments as integers).
  typedef std::function<long long(const HostCall&)> Handler;
  void SetHandler(const std::string& service, Handler handler);
  // The host's dialog manager: scripted input, item state, text rendering.
  DialogEngine& Dialogs();

  // --- recorded calls -------------------------------------------------------
  std::vector<HostCall> Calls() const;
  std::vector<HostCall> CallsOf(const std::string& service) const;
  void ClearCalls();

  // --- captured debugger output ---------------------------------------------
  std::vector<std::wstring> TraceLines() const;
  std::vector<std::wstring> TraceLinesContaining(const std::wstring& fragment) const;
  void ClearTrace();

  // --- used by the service functions ----------------------------------------
  size_t Record(const HostCall& call);
  void SetResult(size_t index, long long result);
  // The text a pointer result pointed to when the call returned, kept with
  // the call as its "ResultText".
  void SetResultText(size_t index, const wchar_t* text);
  bool RunHandler(const HostCall& call, long long* result);
  intptr_t NextMessageAnswer();
  MenuAnswer NextMenuAnswer();
  bool NextInputBoxAnswer(InputBoxAnswer* answer);
  const wchar_t* MessageText(const GUID& plugin, intptr_t id) const;
  HANDLE NewScreenHandle() { return reinterpret_cast<HANDLE>(0x5C000000 + ++m_Screens); }

  // Models of areas kept in files of their own (editor, viewer, settings,
  // macro engine): each made on first use with the host, gone with it.
  template <typename T>
  T& Model() {
    std::shared_ptr<void>& slot = m_Models[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>(*this);
    return *static_cast<T*>(slot.get());
  }

 private:
  mutable CRITICAL_SECTION m_Lock;
  std::vector<HostCall> m_Calls;
  std::deque<intptr_t> m_MessageAnswers;
  std::deque<MenuAnswer> m_MenuAnswers;
  std::deque<InputBoxAnswer> m_InputAnswers;
  std::deque<std::pair<GUID, std::vector<std::wstring>>> m_Languages;  // newest first
  std::map<std::string, Handler> m_Handlers;
  intptr_t m_MacroArea = far3::MACROAREA_SHELL;
  UINT_PTR m_Screens = 0;
  bool m_CatchFaults = false;
  far3::FarStandardFunctions m_Fsf = {};
  std::vector<std::unique_ptr<HostedPlugin>> m_Plugins;
  std::vector<GUID> m_KnownPlugins;
  SimHost* m_Previous = nullptr;
  std::map<std::type_index, std::shared_ptr<void>> m_Models;
  std::unique_ptr<DialogEngine> m_Dialogs;
};

}  // namespace simhost
