/*
 * Keeps one process-wide list of plugin problems behind a critical section. Adding, copying and
 * clearing each take the same lock, and readers get a copy, so they can walk it while other
 * threads add more.
 */
#include "plugin_problems.h"

#include <windows.h>

namespace simhost {
namespace {

// Faults may be caught on any thread that calls into a plugin.
struct ProblemList {
  CRITICAL_SECTION lock;
  std::vector<PluginProblem> problems;
  ProblemList() { InitializeCriticalSection(&lock); }
};

ProblemList& List() {
  static ProblemList list;
  return list;
}

}  // namespace

void NotePluginProblem(const std::wstring& modulePath, const std::wstring& what) {
  // Keeps what follows the last separator: plugins\a.dll gives a.dll. With no separator
  // find_last_of returns npos, and npos + 1 wraps to 0, so the whole path is kept.
  PluginProblem problem{modulePath.substr(modulePath.find_last_of(L"\\/") + 1), what};
  ProblemList& list = List();
  EnterCriticalSection(&list.lock);
  bool known = false;
  for (const PluginProblem& p : list.problems) known = known || (p.module == problem.module && p.what == problem.what);
  if (!known) list.problems.push_back(problem);
  LeaveCriticalSection(&list.lock);
}

std::vector<PluginProblem> PluginProblems() {
  ProblemList& list = List();
  EnterCriticalSection(&list.lock);
  std::vector<PluginProblem> copy = list.problems;
  LeaveCriticalSection(&list.lock);
  return copy;
}

void ClearPluginProblems() {
  ProblemList& list = List();
  EnterCriticalSection(&list.lock);
  list.problems.clear();
  LeaveCriticalSection(&list.lock);
}

}  // namespace simhost
