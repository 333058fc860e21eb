// Sample Far 2 plugin that keeps a small table of its own records and
// orders and searches it with the standard functions and comparators of
// its own: by name with FSF.qsort, looked up with FSF.bsearch, and by
// value with FSF.qsortex and a user parameter giving the direction.
#include <windows.h>

#include <string>

#include "api/far2.h"

namespace {

// OpenPluginW does all the work in one call on a local table: sort by name, look up two names,
// sort by weight, then show the report. SetStartupInfoW must have come first, as it supplies the
// host functions. The report stays in g_Report, where SorterReport can read it afterwards.
far2::PluginStartupInfo g_Psi;
far2::FarStandardFunctions g_Fsf;
bool g_Started = false;
const wchar_t* g_MenuStrings[] = {L"Sort the fruit table"};
std::wstring g_Report;

struct Fruit {
  const wchar_t* name;
  int weight;
};

struct Direction {
  int sign;
  int calls;
};

int __cdecl ByName(const void* a, const void* b) {
  return wcscmp(static_cast<const Fruit*>(a)->name, static_cast<const Fruit*>(b)->name);
}

int __cdecl ByWeight(const void* a, const void* b, void* user) {
  Direction* direction = static_cast<Direction*>(user);
  // Counts through the user pointer, so a count above 0 shows that the host passed it on to the
  // comparator.
  ++direction->calls;
  int x = static_cast<const Fruit*>(a)->weight, y = static_cast<const Fruit*>(b)->weight;
  // With sign -1, plum (30) against apple (150) gives -1 * -1 = 1, so apple comes first.
  return direction->sign * (x < y ? -1 : x > y ? 1 : 0);
}

std::wstring Names(const Fruit* fruit, int count) {
  std::wstring text;
  for (int i = 0; i < count; ++i) text += (i ? L"," : L"") + std::wstring(fruit[i].name);
  return text;
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  if (!info) return;
  g_Psi = *info;
  if (info->FSF) {
    g_Fsf = *info->FSF;
    // Points the copy at the plugin's own table, so it no longer depends on the host's after the
    // return.
    g_Psi.FSF = &g_Fsf;
  }
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  if (!info) return;
  info->PluginMenuStrings = g_MenuStrings;
  info->PluginMenuStringsNumber = 1;
}

HANDLE WINAPI OpenPluginW(int openFrom, INT_PTR item) {
  if (!g_Started) return INVALID_HANDLE_VALUE;
  Fruit table[] = {{L"plum", 30}, {L"apple", 150}, {L"kiwi", 70}, {L"fig", 40}, {L"banana", 120}};
  const int count = 5;
  g_Fsf.qsort(table, count, sizeof(Fruit), &ByName);
  g_Report = L"by name: " + Names(table, count);
  // ByName compares only the name, so the weight of a key does not matter.
  Fruit key = {L"kiwi", 0};
  const Fruit* found = static_cast<const Fruit*>(g_Fsf.bsearch(&key, table, count, sizeof(Fruit), &ByName));
  // found points into table, so its weight has to be read before the next sort moves the records.
  g_Report += found ? L"; kiwi weighs " + std::to_wstring(found->weight) : std::wstring(L"; no kiwi");
  Fruit missing = {L"mango", 0};
  g_Report += g_Fsf.bsearch(&missing, table, count, sizeof(Fruit), &ByName) ? L"; mango found" : L"; no mango";
  Direction heaviestFirst = {-1, 0};
  // Must come after both lookups, because bsearch needs the name order that this destroys. The
  // result is apple, banana, kiwi, fig, plum.
  g_Fsf.qsortex(table, count, sizeof(Fruit), &ByWeight, &heaviestFirst);
  g_Report += L"; heaviest first: " + Names(table, count);
  g_Report += heaviestFirst.calls > 0 ? L"; direction seen" : L"; direction lost";
  const wchar_t* lines[] = {L"Fruit table", g_Report.c_str()};
  g_Psi.Message(g_Psi.ModuleNumber, far2::FMSG_MB_OK, nullptr, lines, 2, 0);
  return INVALID_HANDLE_VALUE;
}

const wchar_t* WINAPI SorterReport() { return g_Report.c_str(); }

}  // extern "C"
