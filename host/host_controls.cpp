/*
 * Answers the plugin, file filter and regular expression controls of the simulated host. Each
 * entry point switches on the command and returns 0 for what it cannot serve. Filters and
 * expressions are heap objects whose addresses serve as handles; a global set of live objects
 * vouches for a handle before it is dereferenced, and the free command removes and deletes the
 * object. Plugin handles are addresses of objects in the current SimHost's plugin list, so those
 * commands need a live host.
 */
#include "host_controls.h"

#include <cwchar>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "host_services.h"
#include "sim_host.h"

namespace simhost {

namespace {

// --- plugins ----------------------------------------------------------------
HostedPlugin* FindPlugin(const wchar_t* path) {
  SimHost* host = SimHost::Current();
  if (!host || !path) return nullptr;
  // Only loaded plugins match. Paths are compared as written, ignoring case, so a relative and an
  // absolute spelling of one file count as different.
  for (const auto& p : host->Plugins())
    if (p->Loaded() && !_wcsicmp(p->path.c_str(), path)) return p.get();
  return nullptr;
}

bool IsHostedPlugin(HANDLE handle) {
  SimHost* host = SimHost::Current();
  if (!host || !handle) return false;
  // The handle is compared as an address and never dereferenced itself, so an unknown value just
  // yields false.
  for (const auto& p : host->Plugins())
    if (p.get() == handle) return p->Loaded();
  return false;
}

// --- file filters -----------------------------------------------------------
struct FileFilter {
  // Copied at creation; a later SetFilterMask leaves existing filters as they were.
  std::wstring mask;
  intptr_t type;
};
std::set<FileFilter*> g_Filters;
std::wstring g_FilterMask = L"*";

FileFilter* AsFilter(HANDLE handle) {
  FileFilter* filter = static_cast<FileFilter*>(handle);
  // The cast alone reads no memory, so a freed or foreign handle can be looked up and turned into
  // null.
  return g_Filters.count(filter) ? filter : nullptr;
}

// Returns a pointer into the given path: "C:\a\b.txt" gives "b.txt", and a path ending in a
// separator gives an empty string.
const wchar_t* NameOnly(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/') name = p + 1;
  return name;
}

// --- regular expressions ----------------------------------------------------
struct RegExp {
  // Null until Compile succeeds.
  std::unique_ptr<std::wregex> compiled;
};
std::set<RegExp*> g_RegExps;

RegExp* AsRegExp(HANDLE handle) {
  RegExp* re = static_cast<RegExp*>(handle);
  return g_RegExps.count(re) ? re : nullptr;
}

// "/body/flags" in Far's form, or the whole text as the body.
bool Compile(RegExp* re, const wchar_t* text) {
  // Dropping the old pattern first means a failed compile leaves nothing to search with, not the
  // previous expression.
  re->compiled.reset();
  if (!text) return false;
  std::wstring pattern = text;
  std::regex_constants::syntax_option_type options = std::regex_constants::ECMAScript;
  if (pattern.size() >= 2 && pattern[0] == L'/') {
    // The last slash closes the body, so "/a/b/i" has body "a/b" and flag "i". If the last slash
    // is also the first, the closing one is absent and the text is refused.
    size_t end = pattern.rfind(L'/');
    if (end == 0) return false;
    std::wstring flags = pattern.substr(end + 1);
    pattern = pattern.substr(1, end - 1);
    for (wchar_t f : flags) {
      // Only i changes the matching; m, s, x and o are accepted without effect, and any other
      // letter fails the compile.
      if (f == L'i') options |= std::regex_constants::icase;
      else if (f != L'm' && f != L's' && f != L'x' && f != L'o') return false;
    }
  }
  // The wregex constructor throws on a malformed pattern; the catch turns that into a plain
  // failure.
  try {
    re->compiled.reset(new std::wregex(pattern, options));
  } catch (const std::regex_error&) {
    return false;
  }
  return true;
}

intptr_t Find(RegExp* re, far3::RegExpSearch* search, bool anchored) {
  if (!re || !re->compiled || !search || !search->Text) return 0;
  intptr_t length = search->Length;
  intptr_t position = search->Position;
  // A position equal to the length is allowed, since an empty match can still succeed at the end.
  if (length < 0 || position < 0 || position > length) return 0;
  const wchar_t* begin = search->Text;
  std::wcmatch match;
  std::regex_constants::match_flag_type flags = std::regex_constants::match_default;
  // Anchored means the match must begin exactly at Position; otherwise it may begin later.
  if (anchored) flags |= std::regex_constants::match_continuous;
  // Tells the library that the character before the start can be read, so \b judges it too. At
  // position 0 there is no such character.
  if (position > 0) flags |= std::regex_constants::match_prev_avail;
  if (!std::regex_search(begin + position, begin + length, match, *re->compiled, flags)) return 0;
  intptr_t groups = static_cast<intptr_t>(match.size());
  // Without a Match array nothing is copied and Count ends as 0. With three groups and room for
  // two, the first two are stored and Count becomes 2. Group 0 is the whole match. A failed search
  // leaves Count alone.
  intptr_t room = search->Match ? search->Count : 0;
  intptr_t filled = groups < room ? groups : room;
  for (intptr_t i = 0; i < filled; ++i) {
    if (match[i].matched) {
      // Offsets count from the start of Text, not from Position: searching "ab12" for \d+ from
      // position 1 finds 1 + 1 = 2 as start and 1 + 3 = 4 as end.
      search->Match[i].start = position + (match[i].first - (begin + position));
      search->Match[i].end = position + (match[i].second - (begin + position));
    } else {
      search->Match[i].start = search->Match[i].end = -1;
    }
  }
  search->Count = filled;
  return 1;
}

}  // namespace

intptr_t HostPlugins(HANDLE hHandle, far3::FAR_PLUGINS_CONTROL_COMMANDS Command, intptr_t Param1,
                     void* Param2) {
  SimHost* host = SimHost::Current();
  if (!host) return 0;
  const wchar_t* path = static_cast<const wchar_t*>(Param2);
  switch (Command) {
    case far3::PCTL_LOADPLUGIN:
    case far3::PCTL_FORCEDLOADPLUGIN: {
      if (Param1 != far3::PLT_PATH || !path) return 0;
      // A plugin already loaded from this path is returned as it is, without a second load or
      // startup call.
      if (HostedPlugin* known = FindPlugin(path)) return reinterpret_cast<intptr_t>(known);
      HostedPlugin* plugin = host->Load(path);
      if (!plugin->Loaded()) return 0;
      if (plugin->HasExport("SetStartupInfoW")) plugin->SetStartupInfo();
      return reinterpret_cast<intptr_t>(plugin);
    }
    case far3::PCTL_UNLOADPLUGIN: {
      if (!IsHostedPlugin(hHandle)) return 0;
      HostedPlugin* plugin = static_cast<HostedPlugin*>(hHandle);
      // ExitFAR has to run before FreeLibrary, while the module's code is still mapped, and is
      // skipped for a plugin that never started or has already exited.
      if (plugin->started && !plugin->exited) plugin->ExitFAR();
      FreeLibrary(plugin->module);
      // The object itself is not deleted here; only its module goes.
      plugin->module = nullptr;
      return 1;
    }
    case far3::PCTL_FINDPLUGIN:
      if (Param1 != far3::PFM_MODULENAME) return 0;
      return reinterpret_cast<intptr_t>(FindPlugin(path));
    default:
      return 0;
  }
}

intptr_t HostFileFilters(HANDLE hHandle, far3::FAR_FILE_FILTER_CONTROL_COMMANDS Command,
                         intptr_t Param1, void* Param2) {
  switch (Command) {
    case far3::FFCTL_CREATEFILEFILTER: {
      if (!Param2) return 0;
      FileFilter* filter = new FileFilter{g_FilterMask, Param1};
      g_Filters.insert(filter);
      *static_cast<HANDLE*>(Param2) = filter;
      return 1;
    }
    case far3::FFCTL_FREEFILEFILTER: {
      FileFilter* filter = AsFilter(hHandle);
      if (!filter) return 0;
      g_Filters.erase(filter);
      delete filter;
      return 1;
    }
    case far3::FFCTL_OPENFILTERSMENU:
    case far3::FFCTL_STARTINGTOFILTER:
      // No menu appears; the answer only says whether the handle is a live filter.
      return AsFilter(hHandle) ? 1 : 0;
    case far3::FFCTL_ISFILEINFILTER: {
      FileFilter* filter = AsFilter(hHandle);
      const far3::PluginPanelItem* item = static_cast<const far3::PluginPanelItem*>(Param2);
      if (!filter || !item || !item->FileName) return 0;
      // Only the last path component meets the mask, so "C:\src\a.cpp" is tested as "a.cpp".
      return MaskMatches(filter->mask.c_str(), NameOnly(item->FileName)) ? 1 : 0;
    }
  }
  return 0;
}

intptr_t HostRegExps(HANDLE hHandle, far3::FAR_REGEXP_CONTROL_COMMANDS Command, intptr_t Param1,
                     void* Param2) {
  switch (Command) {
    case far3::RECTL_CREATE: {
      if (!Param2) return 0;
      // A new expression has no pattern yet, so searches and the bracket count answer 0 until a
      // compile succeeds.
      RegExp* re = new RegExp;
      g_RegExps.insert(re);
      *static_cast<HANDLE*>(Param2) = re;
      return 1;
    }
    case far3::RECTL_FREE: {
      RegExp* re = AsRegExp(hHandle);
      if (!re) return 0;
      g_RegExps.erase(re);
      delete re;
      return 1;
    }
    case far3::RECTL_COMPILE: {
      RegExp* re = AsRegExp(hHandle);
      return re && Compile(re, static_cast<const wchar_t*>(Param2)) ? 1 : 0;
    }
    case far3::RECTL_OPTIMIZE: {
      RegExp* re = AsRegExp(hHandle);
      return re && re->compiled ? 1 : 0;
    }
    case far3::RECTL_MATCHEX:
      // An unknown handle arrives in Find as null and is refused there.
      return Find(AsRegExp(hHandle), static_cast<far3::RegExpSearch*>(Param2), true);
    case far3::RECTL_SEARCHEX:
      return Find(AsRegExp(hHandle), static_cast<far3::RegExpSearch*>(Param2), false);
    case far3::RECTL_BRACKETSCOUNT: {
      RegExp* re = AsRegExp(hHandle);
      // mark_count leaves out the whole match, hence the extra one: "(a)(b)" gives 3, the number
      // of entries Find can fill.
      return re && re->compiled ? static_cast<intptr_t>(re->compiled->mark_count()) + 1 : 0;
    }
  }
  return 0;
}

void SetFilterMask(const std::wstring& mask) { g_FilterMask = mask; }
// Counts handles created and not yet freed, so a value above zero after a plugin's work shows what
// it left behind.
size_t LiveFileFilters() { return g_Filters.size(); }
size_t LiveRegExps() { return g_RegExps.size(); }

}  // namespace simhost
