// Start-up of one plugin as Far 3 does it on its first start or with a
// stale plugin cache: load the module, GetGlobalInfoW, SetStartupInfoW,
// GetPluginInfoW. A Far 2 plugin behind the loader and Kestrix against a
// native Far 3 plugin doing the same work (far3native: it creates its INI
// file when missing and reads it), with nobody listening to the trace;
// once on a start that creates the INI file and once on one that reads it.
//
// "Kestrix loaded": the process already has Kestrix.dll (another wrapped
// plugin started before); "first plugin": a fresh process per start, so
// the wrapped start also loads Kestrix.dll. Both against the native plugin
// started the same way. Figures are medians in microseconds.
//
// This program and each child it starts import USER32, so USER32 is loaded
// before any plugin is, as in every Far 3 process: Kestrix.dll and the
// native sample both import it, and neither start pays for loading it.
// A wrapped start loads two modules (the loader and the Far 2 library;
// the first plugin of a process also Kestrix.dll) where the native start
// loads one; the last line gives what one more module load costs here.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "plugin_folder.h"
#include "sim_host.h"
#include "trace_capture.h"

namespace {

constexpr int kWarmStarts = 25;   // per case, in this process
constexpr int kFirstStarts = 7;   // per case, one process each

const wchar_t kFar2Library[] = L"far2bench.dll";
const wchar_t kNativeLibrary[] = L"far3native.dll";

struct Layout {
  simhost::PluginFolder wrapped, native;
  std::wstring loader, loaderIni, nativeDll, nativeIni;

  bool Create() {
    if (!bench::LayOutWrapped(wrapped, L"bench-start-wrapped", kFar2Library)) return false;
    if (!native.Create(L"bench-start-native") ||
        !native.CopyIn(simhost::ExecutableFolder() + kNativeLibrary))
      return false;
    loader = wrapped.File(simhost::LoaderNameFor(kFar2Library));
    loaderIni = wrapped.File(simhost::IniNameFor(simhost::LoaderNameFor(kFar2Library)));
    nativeDll = native.File(kNativeLibrary);
    nativeIni = native.File(L"far3native.ini");
    return true;
  }
};

// One start as the host makes it, timed; then exit and unload, untimed.
double StartOnce(simhost::SimHost& host, const std::wstring& module, bool* ok) {
  const double start = bench::Seconds();
  simhost::HostedPlugin* plugin = host.Load(module);
  plugin->GetGlobalInfo();
  plugin->SetStartupInfo();
  simhost::PluginInfoCopy info = plugin->GetPluginInfo();
  const double elapsed = bench::Seconds() - start;
  if (!plugin->Loaded() || info.PluginMenu.Count != 2) *ok = false;
  host.UnloadAll();
  return elapsed * 1e6;
}

// The host process without its trace capture: nobody listens.
struct QuietHost {
  simhost::SimHost host;
  QuietHost() { simhost::StopTraceCapture(); }
  ~QuietHost() { simhost::StartTraceCapture(); }  // the host's own Stop follows
};

// Child: one start in this fresh process; prints the microseconds.
int ChildStart(const std::wstring& module) {
  QuietHost quiet;
  bool ok = true;
  const double us = StartOnce(quiet.host, module, &ok);
  std::printf("%.3f\n", ok ? us : -1.0);
  return ok ? 0 : 1;
}

// Runs this program as a child for one first start; microseconds or -1.
double FirstStartInChild(const std::wstring& module) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --first-start \"" + module + L"\"";
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(0);
  // The child starts without the main-thread value of this process.
  SetEnvironmentVariableW(L"KESTRIX_MAIN_THREAD", nullptr);
  BOOL started = CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &si, &pi);
  CloseHandle(writeEnd);
  std::string output;
  if (started) {
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got)
      output.append(buffer, got);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(readEnd);
  return output.empty() ? -1 : std::atof(output.c_str());
}

// Loading (and then freeing) one more module: what a wrapped start pays
// at least over a native one, since it loads the loader and the library.
double ModuleLoad(const std::wstring& module) {
  const double start = bench::Seconds();
  HMODULE loaded = LoadLibraryExW(module.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const double elapsed = bench::Seconds() - start;
  if (loaded) FreeLibrary(loaded);
  return elapsed * 1e6;
}

struct Pair {
  std::vector<double> wrapped, native;
};

bool Valid(const std::vector<double>& samples) {
  for (double s : samples)
    if (s < 0) return false;
  return !samples.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--first-start")
    return ChildStart(bench::Widen(argv[2]));

  Layout layout;
  if (!layout.Create()) {
    std::fprintf(stderr, "cannot lay out the plugin folders\n");
    return 2;
  }
  bool ok = true;

  // --- the first plugin of a process ------------------------------------------
  Pair firstCreate, firstRead;
  for (int i = 0; i < kFirstStarts; ++i) {
    DeleteFileW(layout.loaderIni.c_str());
    firstCreate.wrapped.push_back(FirstStartInChild(layout.loader));
    firstRead.wrapped.push_back(FirstStartInChild(layout.loader));
    DeleteFileW(layout.nativeIni.c_str());
    firstCreate.native.push_back(FirstStartInChild(layout.nativeDll));
    firstRead.native.push_back(FirstStartInChild(layout.nativeDll));
  }

  // --- further plugins, Kestrix already loaded --------------------------------
  Pair warmCreate, warmRead;
  std::vector<double> moduleLoads;
  {
    QuietHost quiet;
    HMODULE kestrix = LoadLibraryW(layout.wrapped.File(L"Kestrix.dll").c_str());
    for (int i = 0; i < 2; ++i) {  // warm-up: caches, first use of everything
      StartOnce(quiet.host, layout.loader, &ok);
      StartOnce(quiet.host, layout.nativeDll, &ok);
    }
    for (int i = 0; i < kWarmStarts; ++i) {
      DeleteFileW(layout.loaderIni.c_str());
      warmCreate.wrapped.push_back(StartOnce(quiet.host, layout.loader, &ok));
      warmRead.wrapped.push_back(StartOnce(quiet.host, layout.loader, &ok));
      DeleteFileW(layout.nativeIni.c_str());
      warmCreate.native.push_back(StartOnce(quiet.host, layout.nativeDll, &ok));
      warmRead.native.push_back(StartOnce(quiet.host, layout.nativeDll, &ok));
      moduleLoads.push_back(ModuleLoad(layout.wrapped.File(kFar2Library)));
    }
    if (kestrix) FreeLibrary(kestrix);
  }

  for (const Pair* pair : {&firstCreate, &firstRead, &warmCreate, &warmRead})
    ok = ok && Valid(pair->wrapped) && Valid(pair->native);
  if (!ok) {
    std::fprintf(stderr, "a start failed\n");
    return 1;
  }

  bench::Header("plugin start-up (load, GetGlobalInfoW, SetStartupInfoW, GetPluginInfoW), "
                "wrapped Far 2 vs native Far 3, nobody listening; medians");
  bench::Report("per plugin, Kestrix loaded, INI created", bench::Median(warmCreate.wrapped),
                bench::Median(warmCreate.native), "us", 2.0);
  bench::Report("per plugin, Kestrix loaded, INI read", bench::Median(warmRead.wrapped),
                bench::Median(warmRead.native), "us", 2.0);
  bench::Report("first plugin of a process, INI created", bench::Median(firstCreate.wrapped),
                bench::Median(firstCreate.native), "us", 3.0);
  bench::Report("first plugin of a process, INI read", bench::Median(firstRead.wrapped),
                bench::Median(firstRead.native), "us", 3.0);
  std::printf("for reference: loading one more module (the Far 2 library) %.2f us, "
              "%.2fx the native start that reads its INI\n",
              bench::Median(moduleLoads), bench::Median(moduleLoads) / bench::Median(warmRead.native));
  std::printf("(%d starts per case in one process, %d processes per first-plugin case)\n",
              kWarmStarts, kFirstStarts);
  return 0;
}
