// Cost of a translated call: the host calls the loader's GetPluginInfoW or
// OpenW, which reach the Far 2 plugin through Kestrix, against a direct
// call of the plugin's Far 2 export (GetPluginInfoW, OpenPluginW) in the
// same run.
//
// Nobody listening: no debugger, no debug-output viewer, no capture; the
// trace then costs next to nothing. With a viewer: a small debug-output
// viewer of the simulated host reads the shared buffer in a thread of this
// process, and the translated call is measured against its trace floor,
// the same trace lines written with OutputDebugStringW and nothing else;
// every line must reach the viewer.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "bench_common.h"
#include "core/trace.h"
#include "debug_viewer.h"
#include "plugin_folder.h"
#include "sim_host.h"
#include "trace_capture.h"

namespace {

const wchar_t kFar2Library[] = L"far2bench.dll";

typedef void(WINAPI* Far3GetPluginInfoFn)(far3::PluginInfo*);
typedef HANDLE(WINAPI* Far3OpenFn)(const far3::OpenInfo*);
typedef void(WINAPI* Far2GetPluginInfoFn)(far2::PluginInfo*);
typedef HANDLE(WINAPI* Far2OpenPluginFn)(int, INT_PTR);

volatile UINT_PTR g_Sink;

struct Calls {
  Far3GetPluginInfoFn getInfo3 = nullptr;
  Far3OpenFn open3 = nullptr;
  Far2GetPluginInfoFn getInfo2 = nullptr;
  Far2OpenPluginFn open2 = nullptr;
  GUID firstItem = {};

  void GetInfo3() const {
    far3::PluginInfo info = {};
    info.StructSize = sizeof(info);
    getInfo3(&info);
    g_Sink = info.PluginMenu.Count;
  }
  void Open3() const {
    far3::OpenInfo info = {};
    info.StructSize = sizeof(info);
    info.OpenFrom = far3::OPEN_PLUGINSMENU;
    info.Guid = &firstItem;
    g_Sink = reinterpret_cast<UINT_PTR>(open3(&info));
  }
  void GetInfo2() const {
    far2::PluginInfo info = {};
    info.StructSize = sizeof(info);
    getInfo2(&info);
    g_Sink = static_cast<UINT_PTR>(info.PluginMenuStringsNumber);
  }
  void Open2() const { g_Sink = reinterpret_cast<UINT_PTR>(open2(far2::OPEN_PLUGINSMENU, 0)); }
};

// The lines one call writes, as the capture sees them (with line ends).
template <typename Body>
std::vector<std::wstring> LinesOf(Body body) {
  simhost::StartTraceCapture();
  simhost::ClearCapturedTrace();
  body();
  std::vector<std::wstring> lines = simhost::CapturedTraceLines();
  simhost::StopTraceCapture();
  for (std::wstring& line : lines) line += L"\n";
  return lines;
}

struct ViewerCase {
  double ns = 0, floorNs = 0;
  size_t expected = 0;
};

// Rounds of the call and of its floor alternate, so that both meet the
// same load of the machine; the best round of each counts.
template <typename Body>
ViewerCase WithViewer(Body body) {
  ViewerCase result;
  const std::vector<std::wstring> lines = LinesOf(body);
  auto floor = [&] {
    for (const std::wstring& line : lines) OutputDebugStringW(line.c_str());
  };
  result.ns = result.floorNs = 1e30;
  size_t made = 0;
  for (int round = 0; round < 7; ++round) {
    bench::Rate call = bench::NanosecondsPerCall(body, 0.1, 1);
    bench::Rate bare = bench::NanosecondsPerCall(floor, 0.1, 1);
    if (call.ns < result.ns) result.ns = call.ns;
    if (bare.ns < result.floorNs) result.floorNs = bare.ns;
    made += call.calls + bare.calls;
  }
  result.expected = made * lines.size();
  return result;
}

}  // namespace

int main() {
  simhost::PluginFolder folder;
  if (!bench::LayOutWrapped(folder, L"bench-calls", kFar2Library)) {
    std::fprintf(stderr, "cannot lay out the plugin folder\n");
    return 2;
  }
  simhost::SimHost host;
  simhost::HostedPlugin* plugin = host.Load(folder.File(simhost::LoaderNameFor(kFar2Library)));
  plugin->GetGlobalInfo();
  plugin->SetStartupInfo();
  simhost::PluginInfoCopy info = plugin->GetPluginInfo();
  simhost::StopTraceCapture();  // nobody listens from here on

  Calls calls;
  calls.getInfo3 = reinterpret_cast<Far3GetPluginInfoFn>(plugin->Export("GetPluginInfoW"));
  calls.open3 = reinterpret_cast<Far3OpenFn>(plugin->Export("OpenW"));
  HMODULE far2 = GetModuleHandleW(folder.File(kFar2Library).c_str());
  if (far2) {
    calls.getInfo2 = reinterpret_cast<Far2GetPluginInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(far2, "GetPluginInfoW")));
    calls.open2 = reinterpret_cast<Far2OpenPluginFn>(
        reinterpret_cast<void*>(GetProcAddress(far2, "OpenPluginW")));
  }
  if (!calls.getInfo3 || !calls.open3 || !calls.getInfo2 || !calls.open2 ||
      info.PluginMenu.Guids.empty()) {
    std::fprintf(stderr, "the wrapped plugin did not start\n");
    return 1;
  }
  calls.firstItem = info.PluginMenu.Guids[0];
  if (IsDebuggerPresent() || kestrix::TraceListened())
    std::printf("note: a debugger or a debug-output viewer is listening; figures include it\n");

  auto getInfo3 = [&] { calls.GetInfo3(); };
  auto open3 = [&] { calls.Open3(); };
  bench::Rate getInfoDirect = bench::NanosecondsPerCall([&] { calls.GetInfo2(); });
  bench::Rate getInfo = bench::NanosecondsPerCall(getInfo3);
  bench::Rate openDirect = bench::NanosecondsPerCall([&] { calls.Open2(); });
  bench::Rate open = bench::NanosecondsPerCall(open3);

  bench::Header("translated calls vs a direct call of the Far 2 export, nobody listening; "
                "best of 5 rounds, per call");
  bench::Report("GetPluginInfoW", getInfo.ns, getInfoDirect.ns, "ns", 1.5, 2000);
  bench::Report("OpenW (plugins menu, no panel)", open.ns, openDirect.ns, "ns", 1.5, 2000);

  simhost::DebugOutputViewer viewer;
  if (!viewer.Start(GetCurrentProcessId(), true)) {
    std::printf("\nanother debug-output viewer is running; the viewer cases are left out\n");
  } else {
    Sleep(kestrix::kTraceViewerCheckMs + 50);  // the trace notices the viewer
    ViewerCase getInfoSeen = WithViewer(getInfo3);
    ViewerCase openSeen = WithViewer(open3);
    const std::wstring marker = L"call_bench: end of the viewer cases";
    OutputDebugStringW(marker.c_str());
    viewer.WaitFor(marker, 30000);
    const size_t received = viewer.Count() - 1;
    viewer.Stop();
    const size_t expected = getInfoSeen.expected + openSeen.expected;

    bench::Header("translated calls with a debug-output viewer running vs their trace floor "
                  "(the same lines, OutputDebugStringW alone); best of 7 rounds, per call");
    bench::Report("GetPluginInfoW, viewer running", getInfoSeen.ns / 1000,
                  getInfoSeen.floorNs / 1000, "us", 1.10);
    bench::Report("OpenW, viewer running", openSeen.ns / 1000, openSeen.floorNs / 1000, "us",
                  1.10);
    std::printf("lines received by the viewer: %u of %u%s\n", unsigned(received),
                unsigned(expected), received == expected ? "" : "  MISSED");
  }
  simhost::StartTraceCapture();  // balances the host's own Stop
  return 0;
}
