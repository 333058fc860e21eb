// What the benchmark programs share: a clock, repeated measurement, the
// report line (figure, its baseline from the same run, ratio, goal) and
// plugin folders laid out as a user installs them.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "plugin_folder.h"

namespace bench {

inline double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Rate {
  double ns = 0;     // per call, best round
  size_t calls = 0;  // made in all rounds
};

// Runs body() until `seconds` have passed, `rounds` times; the best
// nanoseconds per call.
template <typename Body>
Rate NanosecondsPerCall(Body body, double seconds = 0.2, int rounds = 5) {
  Rate rate;
  rate.ns = 1e30;
  for (int round = 0; round < rounds; ++round) {
    size_t calls = 0;
    const double start = Seconds();
    double elapsed = 0;
    do {
      for (int i = 0; i < 16; ++i) body();
      calls += 16;
      elapsed = Seconds() - start;
    } while (elapsed < seconds);
    rate.calls += calls;
    const double ns = elapsed * 1e9 / double(calls);
    if (ns < rate.ns) rate.ns = ns;
  }
  return rate;
}

inline void Header(const char* title) {
  std::printf("\n%s\n%-52s %12s %12s %8s  %s\n", title, "case", "figure", "baseline", "ratio",
              "goal");
}

// One line: the figure, its baseline, their ratio and whether the goal
// (figure <= factor * baseline + extra) is met.
inline bool Report(const char* what, double figure, double baseline, const char* unit,
                   double factor, double extra = 0) {
  const double limit = factor * baseline + extra;
  const bool met = figure <= limit;
  char goal[64];
  if (extra > 0)
    std::snprintf(goal, sizeof goal, "<= %.2fx + %.0f %s", factor, extra, unit);
  else
    std::snprintf(goal, sizeof goal, "<= %.2fx", factor);
  std::printf("%-52s %9.2f %-2s %9.2f %-2s %7.2fx  %-18s %s\n", what, figure, unit, baseline, unit,
              baseline > 0 ? figure / baseline : 0.0, goal, met ? "met" : "MISSED");
  return met;
}

// A folder with the Far 2 library, the loader renamed after it and
// Kestrix.dll, all taken from the folder of the running program.
inline bool LayOutWrapped(simhost::PluginFolder& folder, const std::wstring& tag,
                          const std::wstring& far2Library) {
  const std::wstring bin = simhost::ExecutableFolder();
  return folder.Create(tag) && folder.CopyIn(bin + far2Library) &&
         folder.CopyIn(bin + L"KestrixLoader.dll", simhost::LoaderNameFor(far2Library)) &&
         folder.CopyIn(bin + L"Kestrix.dll");
}

inline std::wstring Widen(const char* text) {
  std::wstring wide;
  int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (chars > 1) {
    wide.resize(size_t(chars - 1));
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], chars);
  }
  return wide;
}

}  // namespace bench
