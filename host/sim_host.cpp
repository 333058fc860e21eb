/*
 * Loads Far 3 plugins into this process, calls their exports as Far would, and records what they
 * ask of the host. Start runs the full sequence of load, global info, startup info and plugin
 * info, and caches the answers; OpenFromCache later opens a menu item from that cache without
 * asking for plugin info again. Every export call passes through CallExport, which can turn a
 * fault into a noted problem. Tests queue answers and handlers in advance, and the host services
 * take them in order. m_Lock guards the recorded calls, the handlers and the answer queues.
 */
#include "sim_host.h"

#include <cstring>

#include "dialog_engine.h"
#include "exception_guard.h"
#include "host_services.h"
#include "plugin_problems.h"
#include "trace_capture.h"

namespace simhost {
namespace {

// The newest live host. Each host remembers the one before it in m_Previous, so hosts nest and
// should be destroyed in reverse order of creation.
SimHost* g_Current = nullptr;
// Copied into each host by its constructor, so changing it leaves existing hosts as they are.
bool g_CatchFaultsInNewHosts = false;

// Copies stop here; a plugin's garbage count must not run the host away.
constexpr size_t kMaxMenuItems = 1024;

// Copies the item GUIDs and texts out of the plugin's memory, so they stay usable after the plugin
// is unloaded. Count keeps the number the plugin gave: a Count of 5000 is kept as 5000 with at
// most 1024 entries copied. Guids and Strings may differ in length, since either array may be
// null, so check the vector's own size before indexing.
MenuCopy CopyMenu(const far3::PluginMenuItem& menu) {
  MenuCopy copy;
  copy.Count = menu.Count;
  size_t n = menu.Count < kMaxMenuItems ? menu.Count : kMaxMenuItems;
  for (size_t i = 0; i < n; ++i) {
    if (menu.Guids) copy.Guids.push_back(menu.Guids[i]);
    if (menu.Strings) copy.Strings.push_back(menu.Strings[i] ? menu.Strings[i] : L"");
  }
  return copy;
}

// Calls an export with a zeroed record of the given type whose StructSize
// is set, as Far does, and hands the record back.
template <typename Record>
Record CallWithRecord(HostedPlugin& plugin, const char* name) {
  Record record;
  // If the export is missing or faults before writing, the caller gets this zeroed record back.
  // For GetGlobalInfoW that means an empty title, which Far3AcceptsPlugin then refuses.
  memset(&record, 0, sizeof(record));
  record.StructSize = sizeof(record);
  plugin.Call(name, &record);
  return record;
}

}  // namespace

// ---------------------------------------------------------------------------
// HostedPlugin

bool HostedPlugin::HasExport(const char* name) const {
  // Searches the names that Load found, so a name absent from KnownExports is reported as missing
  // even if the module exports it.
  for (const std::string& seen : exports)
    if (seen == name) return true;
  return false;
}

FARPROC HostedPlugin::Export(const char* name) const {
  // Asked again through the host's own (possibly hooked) GetProcAddress,
  // exactly as Far asks.
  if (!module || !HasExport(name)) return nullptr;
  return GetProcAddress(module, name);
}

namespace {

// One call of an export with up to two arguments, as the exception guard
// runs it.
struct ExportCall {
  FARPROC fn;
  int arguments;
  UINT_PTR a, b;
  intptr_t result;
};

// Has the plain void(void*) shape the exception guard takes, so the result travels back inside the
// context. The argument count must match the export: under 32-bit WINAPI the callee pops its own
// arguments, and a wrong count would upset the stack.
void RunExportCall(void* context) {
  ExportCall& call = *static_cast<ExportCall*>(context);
  typedef intptr_t(WINAPI * OneArg)(UINT_PTR);
  typedef intptr_t(WINAPI * TwoArgs)(UINT_PTR, UINT_PTR);
  call.result = call.arguments == 1 ? reinterpret_cast<OneArg>(call.fn)(call.a)
                                    : reinterpret_cast<TwoArgs>(call.fn)(call.a, call.b);
}

// Runs the call; on a host that catches faults, a fault that leaves the
// export is noted and the call answers 0, as Far 3 goes on after it.
intptr_t CallExport(HostedPlugin& plugin, const char* name, FARPROC fn, int arguments, UINT_PTR a, UINT_PTR b) {
  ExportCall call = {fn, arguments, a, b, 0};
  // Without a host, or on one that does not catch faults, the call runs unguarded and a fault goes
  // on to the caller or the debugger.
  if (!plugin.host || !plugin.host->CatchesFaults()) {
    RunExportCall(&call);
    return call.result;
  }
  DWORD code = CallCatchingExceptions(&RunExportCall, &call);
  // Zero means that no exception left the export. In the other case call.result may never have
  // been set, so the function answers a plain 0 instead.
  if (code == 0) return call.result;
  // The text needs 11 characters at most: 0x, eight digits and the terminator.
  wchar_t hex[16];
  wsprintfW(hex, L"0x%08X", static_cast<unsigned>(code));
  NotePluginProblem(plugin.path, Widen(name) + L" faulted (exception " + hex + L")");
  return 0;
}

}  // namespace

// A result of 0 can mean a missing export, a fault or a real answer. found sets the first apart:
// it is true whenever the export exists, even if the call faulted.
intptr_t HostedPlugin::Call(const char* name, void* info, bool* found) {
  FARPROC fn = Export(name);
  if (found) *found = fn != nullptr;
  return fn ? CallExport(*this, name, fn, 1, reinterpret_cast<UINT_PTR>(info), 0) : 0;
}

intptr_t HostedPlugin::Call2(const char* name, UINT_PTR a, UINT_PTR b, bool* found) {
  FARPROC fn = Export(name);
  if (found) *found = fn != nullptr;
  return fn ? CallExport(*this, name, fn, 2, a, b) : 0;
}

GlobalInfoCopy HostedPlugin::GetGlobalInfo() {
  far3::GlobalInfo info = CallWithRecord<far3::GlobalInfo>(*this, "GetGlobalInfoW");
  GlobalInfoCopy copy;
  copy.MinFarVersion = info.MinFarVersion;
  copy.Version = info.Version;
  copy.Guid = info.Guid;
  // Remembered in the plugin itself because GetPluginInfo, KnowsPlugin and the delivery of synchro
  // events compare against it. This method must therefore run before any of them.
  guid = info.Guid;
  copy.hasTitle = info.Title != nullptr;
  copy.hasDescription = info.Description != nullptr;
  copy.hasAuthor = info.Author != nullptr;
  if (info.Title) copy.Title = info.Title;
  if (info.Description) copy.Description = info.Description;
  if (info.Author) copy.Author = info.Author;
  return copy;
}

// Needs a host, which is used here without a null test. The record is a member and not a local, so
// it lives on after the call together with the path it is filled from.
void HostedPlugin::SetStartupInfo() {
  FillStartupInfo(&startupInfo, path.c_str(), &host->StandardFunctions());
  bool found = false;
  Call("SetStartupInfoW", &startupInfo, &found);
  // Set when the export exists, even if it faulted, and never reset here. UnloadAll uses it to
  // decide whether ExitFARW is due.
  started = started || found;
}

PluginInfoCopy HostedPlugin::GetPluginInfo() {
  far3::PluginInfo info = CallWithRecord<far3::PluginInfo>(*this, "GetPluginInfoW");
  PluginInfoCopy copy;
  copy.Flags = info.Flags;
  copy.DiskMenu = CopyMenu(info.DiskMenu);
  copy.PluginMenu = CopyMenu(info.PluginMenu);
  copy.PluginConfig = CopyMenu(info.PluginConfig);
  copy.hasCommandPrefix = info.CommandPrefix != nullptr;
  if (info.CommandPrefix) copy.CommandPrefix = info.CommandPrefix;
  // A wrapped plugin that cannot start still answers with one menu item, whose text gives the
  // reason. That text goes into the problem list; the info is returned as usual.
  if (IsStartFailureItem(copy, guid))
    NotePluginProblem(path, L"could not start: " + (copy.PluginMenu.Strings.empty() ? std::wstring()
                                                                                      : copy.PluginMenu.Strings[0]));
  return copy;
}

HANDLE HostedPlugin::Open(const far3::OpenInfo& info) {
  return reinterpret_cast<HANDLE>(Call("OpenW", const_cast<far3::OpenInfo*>(&info)));
}

HANDLE HostedPlugin::Open(far3::OPENFROM from, const GUID* item, intptr_t data) {
  far3::OpenInfo info;
  memset(&info, 0, sizeof(info));
  info.StructSize = sizeof(info);
  info.OpenFrom = from;
  info.Guid = item;
  info.Data = data;
  return Open(info);
}

void HostedPlugin::ExitFAR() {
  far3::ExitInfo info;
  info.StructSize = sizeof(info);
  Call("ExitFARW", &info);
  // Set even when the plugin has no ExitFARW, so that UnloadAll does not try a second time and no
  // more synchro events go to it.
  exited = true;
}

// ---------------------------------------------------------------------------
// SimHost

void SimHost::CatchFaultsInNewHosts(bool on) { g_CatchFaultsInNewHosts = on; }

// The new host becomes current at once and keeps the earlier one to put back on destruction.
SimHost::SimHost() : m_CatchFaults(g_CatchFaultsInNewHosts) {
  InitializeCriticalSection(&m_Lock);
  FillStandardFunctions(&m_Fsf);
  m_Previous = g_Current;
  g_Current = this;
  StartTraceCapture();
}

SimHost::~SimHost() {
  // Unloading comes first because ExitFARW may still call the host: this host must still be
  // current, its lock alive and the trace capture running.
  UnloadAll();
  StopTraceCapture();
  if (g_Current == this) g_Current = m_Previous;
  DeleteCriticalSection(&m_Lock);
}

SimHost* SimHost::Current() { return g_Current; }

// Load probes exactly these names, so an export has to be listed here before Call can reach it.
const std::vector<const char*>& SimHost::KnownExports() {
  static const std::vector<const char*> names = {
      "GetGlobalInfoW",       "SetStartupInfoW",      "GetPluginInfoW",
      "OpenW",                "ClosePanelW",          "GetOpenPanelInfoW",
      "GetFindDataW",         "FreeFindDataW",        "GetVirtualFindDataW",
      "FreeVirtualFindDataW", "SetDirectoryW",        "GetFilesW",
      "PutFilesW",            "DeleteFilesW",         "MakeDirectoryW",
      "ProcessHostFileW",     "SetFindListW",         "ConfigureW",
      "ExitFARW",             "ProcessPanelInputW",   "ProcessPanelEventW",
      "ProcessEditorEventW",  "CompareW",             "ProcessEditorInputW",
      "ProcessViewerEventW",  "ProcessDialogEventW",  "ProcessSynchroEventW",
      "ProcessConsoleInputW", "AnalyseW",             "CloseAnalyseW",
      "GetContentFieldsW",    "GetContentDataW",      "FreeContentDataW",
      "GetCustomDataW",       "FreeCustomDataW",
  };
  return names;
}

// Never returns null: a module that failed to load is kept too, with its error code in loadError,
// so callers must test Loaded(). The host owns the result. Since the vector holds pointers, the
// address stays the same when more plugins are loaded.
HostedPlugin* SimHost::Load(const std::wstring& path) {
  std::unique_ptr<HostedPlugin> plugin(new HostedPlugin);
  plugin->host = this;
  plugin->path = path;
  // The altered search path makes Windows look for the plugin's own DLLs in the plugin's folder
  // first. It needs a full path to work as documented.
  plugin->module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // Read directly after the load, before another API call can overwrite the error code.
  if (!plugin->module) plugin->loadError = GetLastError();
  if (plugin->module) {
    for (const char* name : KnownExports())
      if (GetProcAddress(plugin->module, name)) plugin->exports.push_back(name);
  }
  m_Plugins.push_back(std::move(plugin));
  return m_Plugins.back().get();
}

// A null text was copied as an empty one, so a missing field and an empty field are refused alike.
bool Far3AcceptsPlugin(const GlobalInfoCopy& global) {
  return !global.Title.empty() && !global.Description.empty() && !global.Author.empty();
}

// One cache for the whole process, not for each host: what Start stores in one host can be used by
// OpenFromCache in a later one.
std::map<std::wstring, CachedPlugin>& SimHost::PluginCache() {
  static std::map<std::wstring, CachedPlugin> cache;
  return cache;
}

// Matches exactly one plugins menu item that carries the plugin's own GUID, with no disk menu and
// no configuration items. A second item of any kind makes it an ordinary plugin. The size test
// protects Guids[0] when Count is 1 but the GUID array was null.
bool IsStartFailureItem(const PluginInfoCopy& info, const GUID& plugin) {
  return info.PluginMenu.Count == 1 && info.PluginMenu.Guids.size() == 1 && SameGuid(info.PluginMenu.Guids[0], plugin) &&
         info.DiskMenu.Count == 0 && info.PluginConfig.Count == 0;
}

bool SimHost::AcceptOrRefuse(HostedPlugin& plugin, const GlobalInfoCopy& global) {
  if (Far3AcceptsPlugin(global)) return true;
  NotePluginProblem(plugin.path, L"Far 3 refused it: its title, description or author is empty");
  // ExitFARW is not called, as the plugin has not been given its startup info. Clearing module
  // makes Export answer null and UnloadAll skip the entry, which stays in the list.
  FreeLibrary(plugin.module);
  plugin.module = nullptr;
  return false;
}

// Check Loaded() on the result, which is also returned after a failed load or a refusal. globalOut
// is filled for a refused plugin as well, infoOut only for an accepted one.
HostedPlugin* SimHost::Start(const std::wstring& path, GlobalInfoCopy* globalOut,
                             PluginInfoCopy* infoOut) {
  HostedPlugin* plugin = Load(path);
  if (!plugin->Loaded()) return plugin;
  CachedPlugin entry;
  entry.global = plugin->GetGlobalInfo();
  if (globalOut) *globalOut = entry.global;
  // Dropped before the acceptance test, so that a plugin refused now leaves no entry from an
  // earlier start behind.
  PluginCache().erase(path);
  if (!AcceptOrRefuse(*plugin, entry.global)) return plugin;
  plugin->SetStartupInfo();
  entry.info = plugin->GetPluginInfo();
  if (infoOut) *infoOut = entry.info;
  PluginCache()[path] = entry;
  return plugin;
}

bool SimHost::KnowsPlugin(const GUID& plugin) const {
  for (const std::unique_ptr<HostedPlugin>& p : m_Plugins)
    if (p->Loaded() && SameGuid(p->guid, plugin)) return true;
  for (const GUID& known : m_KnownPlugins)
    if (SameGuid(known, plugin)) return true;
  return false;
}

HANDLE SimHost::OpenFromCache(const std::wstring& path, size_t item, HostedPlugin** opened) {
  if (opened) *opened = nullptr;
  auto cached = PluginCache().find(path);
  // item is an index into the cached GUIDs: with two items, 0 and 1 are valid and 2 returns null
  // before anything is loaded.
  if (cached == PluginCache().end() || item >= cached->second.info.PluginMenu.Guids.size())
    return nullptr;
  // A copy, so it stays valid for Open even if the cache entry is replaced while the plugin
  // starts.
  const GUID itemGuid = cached->second.info.PluginMenu.Guids[item];
  HostedPlugin* plugin = Load(path);
  if (opened) *opened = plugin;
  // opened is already set at this point, so on a failed load or a refusal the caller can still
  // look at the plugin although the handle is null.
  if (!plugin->Loaded() || !AcceptOrRefuse(*plugin, plugin->GetGlobalInfo())) return nullptr;
  plugin->SetStartupInfo();
  return plugin->Open(far3::OPEN_PLUGINSMENU, &itemGuid);
}

void SimHost::UnloadAll() {
  // Last loaded, first unloaded. The entries stay in the list with a null module, so pointers from
  // Load remain valid, and a second call, such as the one in the destructor, finds nothing to do.
  for (auto it = m_Plugins.rbegin(); it != m_Plugins.rend(); ++it) {
    HostedPlugin& plugin = **it;
    if (!plugin.module) continue;
    if (plugin.started && !plugin.exited) plugin.ExitFAR();
    FreeLibrary(plugin.module);
    plugin.module = nullptr;
  }
}

// Answers are used in the order they were queued, one for each call of NextMessageAnswer. The menu
// and input box queues work the same way.
void SimHost::AnswerMessage(intptr_t button) {
  EnterCriticalSection(&m_Lock);
  m_MessageAnswers.push_back(button);
  LeaveCriticalSection(&m_Lock);
}

void SimHost::AnswerMenu(intptr_t item, intptr_t breakCode) {
  EnterCriticalSection(&m_Lock);
  m_MenuAnswers.push_back(MenuAnswer{item, breakCode});
  LeaveCriticalSection(&m_Lock);
}

void SimHost::AnswerInputBox(const std::wstring& text, intptr_t result) {
  EnterCriticalSection(&m_Lock);
  m_InputAnswers.push_back(InputBoxAnswer{result, text});
  LeaveCriticalSection(&m_Lock);
}

void SimHost::SetMessages(const GUID& plugin, const std::vector<std::wstring>& messages) {
  // A new table goes in front of any older one for the plugin; the older
  // ones stay, so texts a plugin already holds remain valid.
  EnterCriticalSection(&m_Lock);
  m_Languages.push_front(std::make_pair(plugin, messages));
  LeaveCriticalSection(&m_Lock);
}

// An empty handler removes the entry, after which RunHandler returns false for that service.
void SimHost::SetHandler(const std::string& service, Handler handler) {
  EnterCriticalSection(&m_Lock);
  if (handler)
    m_Handlers[service] = handler;
  else
    m_Handlers.erase(service);
  LeaveCriticalSection(&m_Lock);
}

std::vector<HostCall> SimHost::Calls() const {
  EnterCriticalSection(&m_Lock);
  std::vector<HostCall> calls = m_Calls;
  LeaveCriticalSection(&m_Lock);
  return calls;
}

std::vector<HostCall> SimHost::CallsOf(const std::string& service) const {
  std::vector<HostCall> calls;
  // Filters a copy, so the lock is not held while the calls are compared.
  for (const HostCall& call : Calls())
    if (call.service == service) calls.push_back(call);
  return calls;
}

void SimHost::ClearCalls() {
  EnterCriticalSection(&m_Lock);
  m_Calls.clear();
  LeaveCriticalSection(&m_Lock);
}

std::vector<std::wstring> SimHost::TraceLines() const { return CapturedTraceLines(); }

std::vector<std::wstring> SimHost::TraceLinesContaining(const std::wstring& fragment) const {
  std::vector<std::wstring> lines;
  for (const std::wstring& line : CapturedTraceLines())
    if (line.find(fragment) != std::wstring::npos) lines.push_back(line);
  return lines;
}

void SimHost::ClearTrace() { ClearCapturedTrace(); }

// The index returned is what SetResult and SetResultText need to complete the entry once the
// service has its answer. It counts from the last ClearCalls, so both check the range before
// writing.
size_t SimHost::Record(const HostCall& call) {
  EnterCriticalSection(&m_Lock);
  m_Calls.push_back(call);
  size_t index = m_Calls.size() - 1;
  LeaveCriticalSection(&m_Lock);
  return index;
}

void SimHost::SetResult(size_t index, long long result) {
  EnterCriticalSection(&m_Lock);
  if (index < m_Calls.size()) m_Calls[index].result = result;
  LeaveCriticalSection(&m_Lock);
}

void SimHost::SetResultText(size_t index, const wchar_t* text) {
  EnterCriticalSection(&m_Lock);
  if (index < m_Calls.size() && text) m_Calls[index].AddText("ResultText", text);
  LeaveCriticalSection(&m_Lock);
}

bool SimHost::RunHandler(const HostCall& call, long long* result) {
  EnterCriticalSection(&m_Lock);
  auto it = m_Handlers.find(call.service);
  // Copied under the lock, so the handler may replace or remove itself while it runs. With no
  // handler, result is left untouched.
  Handler handler = it != m_Handlers.end() ? it->second : Handler();
  LeaveCriticalSection(&m_Lock);
  if (!handler) return false;
  // Outside the lock: a handler may call back into the plugin.
  *result = handler(call);
  return true;
}

SimHost::UnusedAnswers SimHost::Unused() const {
  EnterCriticalSection(&m_Lock);
  UnusedAnswers unused;
  unused.messages = m_MessageAnswers.size();
  unused.menus = m_MenuAnswers.size();
  unused.inputs = m_InputAnswers.size();
  LeaveCriticalSection(&m_Lock);
  return unused;
}

intptr_t SimHost::NextMessageAnswer() {
  EnterCriticalSection(&m_Lock);
  // With the queue empty the answer is -1; NextMenuAnswer likewise gives -1 for both the item and
  // the break code.
  intptr_t answer = -1;
  if (!m_MessageAnswers.empty()) {
    answer = m_MessageAnswers.front();
    m_MessageAnswers.pop_front();
  }
  LeaveCriticalSection(&m_Lock);
  return answer;
}

MenuAnswer SimHost::NextMenuAnswer() {
  EnterCriticalSection(&m_Lock);
  MenuAnswer answer = {-1, -1};
  if (!m_MenuAnswers.empty()) {
    answer = m_MenuAnswers.front();
    m_MenuAnswers.pop_front();
  }
  LeaveCriticalSection(&m_Lock);
  return answer;
}

// Returns false and leaves answer alone when nothing is queued.
bool SimHost::NextInputBoxAnswer(InputBoxAnswer* answer) {
  EnterCriticalSection(&m_Lock);
  bool have = !m_InputAnswers.empty();
  if (have) {
    *answer = m_InputAnswers.front();
    m_InputAnswers.pop_front();
  }
  LeaveCriticalSection(&m_Lock);
  return have;
}

// The newest table of a plugin is in front and is the only one searched: an id beyond its end
// gives null, even if an older table has that text. Null thus means a bad id, and an empty text a
// plugin without a table.
const wchar_t* SimHost::MessageText(const GUID& plugin, intptr_t id) const {
  // Tables are only ever added, so the pointer stays valid for the host's life.
  for (const auto& language : m_Languages) {
    if (!SameGuid(language.first, plugin)) continue;
    if (id < 0 || static_cast<size_t>(id) >= language.second.size()) return nullptr;
    return language.second[static_cast<size_t>(id)].c_str();
  }
  // Far 3 answers a plugin GUID it does not know with an empty text.
  return L"";
}

}  // namespace simhost
