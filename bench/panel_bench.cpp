// Cost of listing a plugin panel: the host's GetFindDataW + FreeFindDataW
// of 100,000 items through the loader and Kestrix (Far 2 list converted to
// a Far 3 array, handed out, taken back), against a plain copy loop that
// builds the same Far 3 array from the same Far 2 list in the same process.
// Each figure is the best of several runs; the trace lines of the two calls
// are written once per call, not per item, and are part of the figure.
//
//   panel_bench [items]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/far2.h"
#include "api/far3.h"
#include "bench_common.h"
#include "sim_host.h"

namespace {

constexpr int kRounds = 15;  // best of

volatile uintptr_t g_Sink;

// The baseline: the same Far 3 array, zero-filled and copied field by field.
double PlainCopy(const far2::PluginPanelItem* src, int count) {
  double start = bench::Seconds();
  far3::PluginPanelItem* dst = static_cast<far3::PluginPanelItem*>(
      HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(far3::PluginPanelItem) * (size_t)count));
  for (int i = 0; i < count; ++i) {
    const far2::PluginPanelItem& s = src[i];
    far3::PluginPanelItem& d = dst[i];
    d.FileAttributes = s.FindData.dwFileAttributes;
    d.CreationTime = s.FindData.ftCreationTime;
    d.LastAccessTime = s.FindData.ftLastAccessTime;
    d.LastWriteTime = s.FindData.ftLastWriteTime;
    d.ChangeTime = s.FindData.ftLastWriteTime;
    d.FileSize = s.FindData.nFileSize;
    d.AllocationSize = s.FindData.nPackSize;
    d.FileName = const_cast<wchar_t*>(s.FindData.lpwszFileName);
    d.AlternateFileName = const_cast<wchar_t*>(s.FindData.lpwszAlternateFileName);
    d.Flags = s.Flags & 0xC0000000u;
    d.NumberOfLinks = s.NumberOfLinks;
    d.Description = s.Description;
    d.Owner = s.Owner;
    d.CustomColumnData = s.CustomColumnData;
    d.CustomColumnNumber = (size_t)s.CustomColumnNumber;
    d.CRC32 = s.CRC32;
    d.UserData.Data = reinterpret_cast<void*>(s.UserData);  // plain values: no block copies
  }
  g_Sink = dst[count - 1].CRC32 + (uintptr_t)dst[count / 2].FileName;
  HeapFree(GetProcessHeap(), 0, dst);
  return bench::Seconds() - start;
}

double ThroughKestrix(simhost::HostedPlugin* plugin, HANDLE panel, int count, bool* ok) {
  double start = bench::Seconds();
  far3::GetFindDataInfo get;
  memset(&get, 0, sizeof(get));
  get.StructSize = sizeof(get);
  get.hPanel = panel;
  intptr_t r = plugin->Call("GetFindDataW", &get);
  if (r && get.PanelItem && get.ItemsNumber == (size_t)count)
    g_Sink = get.PanelItem[count - 1].CRC32 + (uintptr_t)get.PanelItem[count / 2].FileName;
  else
    *ok = false;
  far3::FreeFindDataInfo free = {sizeof(free), panel, get.PanelItem, get.ItemsNumber};
  plugin->Call("FreeFindDataW", &free);
  return bench::Seconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 100000;
  if (count <= 0) count = 100000;

  simhost::PluginFolder folder;
  if (!bench::LayOutWrapped(folder, L"bench", L"far2listing.dll")) {
    fprintf(stderr, "panel_bench: Kestrix.dll, KestrixLoader.dll and far2listing.dll must be next to panel_bench.exe\n");
    return 1;
  }
  int status = 0;
  {
    simhost::SimHost host;
    simhost::HostedPlugin* plugin = host.Load(folder.File(L"far2listingLoader.dll"));
    if (!plugin->Loaded()) {
      fprintf(stderr, "panel_bench: the loader did not load\n");
      return 1;
    }
    plugin->GetGlobalInfo();
    plugin->SetStartupInfo();
    simhost::PluginInfoCopy info = plugin->GetPluginInfo();
    typedef const far2::PluginPanelItem*(WINAPI * BenchItemsFn)(int*);
    BenchItemsFn items = reinterpret_cast<BenchItemsFn>(
        GetProcAddress(GetModuleHandleW(folder.File(L"far2listing.dll").c_str()), "BenchItems"));
    if (!items || info.PluginMenu.Guids.empty()) {
      fprintf(stderr, "panel_bench: far2listing did not start\n");
      return 1;
    }
    int n = count;
    const far2::PluginPanelItem* list = items(&n);
    HANDLE panel = plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[0]);

    double best = 1e9, baseline = 1e9;
    bool ok = true;
    for (int round = 0; round < kRounds; ++round) {
      double k = ThroughKestrix(plugin, panel, n, &ok);
      double b = PlainCopy(list, n);
      if (k < best) best = k;
      if (b < baseline) baseline = b;
      host.ClearTrace();
    }
    far3::ClosePanelInfo close = {sizeof(close), panel};
    plugin->Call("ClosePanelW", &close);
    if (!ok) {
      fprintf(stderr, "panel_bench: the host did not get the whole list\n");
      status = 1;
    }
    char title[96];
    snprintf(title, sizeof title, "Panel listing of %d items, best of %d runs", n, kRounds);
    bench::Header(title);
    bench::Report("GetFindDataW + FreeFindDataW vs plain copy loop", best * 1000, baseline * 1000,
                  "ms", 1.5);
  }
  return status;
}
