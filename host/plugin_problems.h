// What went wrong with the plugins a simulated host ran in this process, in
// the order it happened: a wrapped plugin that could not start (its single
// error item in the plugins menu), a plugin Far 3 refused, a plugin call
// that faulted. kxhost turns a non-empty list into its exit code, so a CI
// run shows a plugin that did not do its job.
#pragma once

#include <string>
#include <vector>

namespace simhost {

struct PluginProblem {
  std::wstring module;  // the Far 3 plugin module's file name
  std::wstring what;    // one line, for a person
};

// Adds a problem; the same problem of the same module is kept once.
void NotePluginProblem(const std::wstring& modulePath, const std::wstring& what);
std::vector<PluginProblem> PluginProblems();
void ClearPluginProblems();

}  // namespace simhost
