// Loader module: a Far 3 plugin that sits, renamed, next to a Far 2 plugin
// and hands it to Kestrix. At process attach it finds and loads Kestrix.dll,
// calls InitPlugin once and from then on forwards every Far 3 export the
// host calls, and every Far 2 service the wrapped library calls, into the
// entry slots Kestrix filled, with the instance first.
//
// When Kestrix cannot be started the loader stays a well-behaved Far 3
// plugin: it keeps Kestrix's error texts (or its own) and shows them
// through the host instead of forwarding.
#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "api/far3.h"
#include "api/loader_info.h"

using kestrix::EntryPoint;
using kestrix::LoaderInfo;

namespace {

constexpr int kErrorTextSize = 4096;
constexpr int kErrorLineSize = 520;

LoaderInfo g_Info;
wchar_t g_ErrorText[kErrorTextSize];
wchar_t g_ErrorLine[kErrorLineSize];
wchar_t g_LoaderPath[MAX_PATH];
const wchar_t* g_LoaderName = L"";

// Ready: InitPlugin succeeded, calls are forwarded. Failed: the failure
// display answers. Exited: ExitFARW ended the instance; neutral answers only.
enum LoaderState { kFailed, kReady, kExited };
LoaderState g_State = kFailed;

// Failure display state: the host's tables (copied, the host may reuse its
// record), the identity shown and the single menu string.
far3::PluginStartupInfo g_Psi;
far3::FarStandardFunctions g_Fsf;
bool g_HavePsi = false;
GUID g_FallbackGuid;
const wchar_t* g_MenuStrings[1] = {g_ErrorLine};

// Base of the fallback identity; Data1 is mixed with the loader's file name
// so that two failing loaders never present the same GUID to the host.
constexpr GUID kFallbackGuidBase = {
    0x3C5B9A10, 0x6E2D, 0x4F87, {0xA1, 0x3B, 0x52, 0x7C, 0x0E, 0x94, 0xD8, 0x6F}};
constexpr GUID kMessageGuid = {
    0x3C5B9A11, 0x6E2D, 0x4F87, {0xA1, 0x3B, 0x52, 0x7C, 0x0E, 0x94, 0xD8, 0x6F}};

// Writes at most size-1 characters and always terminates.
void FormatInto(wchar_t* out, size_t size, const wchar_t* format, ...) {
  if (!out || size == 0) return;
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(out, size - 1, format, args);
  va_end(args);
  if (n < 0 || static_cast<size_t>(n) >= size - 1) out[size - 1] = 0;
}

void Trace(const wchar_t* format, ...) {
  wchar_t text[1024];
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(text, 1021, format, args);
  va_end(args);
  if (n < 0 || n > 1021) n = 1021;
  text[n] = L'\n';
  text[n + 1] = 0;
  OutputDebugStringW(text);
}

// Folder part of a module path, with its trailing backslash.
void ModuleFolder(HMODULE module, wchar_t* out, size_t size) {
  out[0] = 0;
  DWORD n = GetModuleFileNameW(module, out, static_cast<DWORD>(size));
  if (n == 0 || n >= size) {
    out[0] = 0;
    return;
  }
  wchar_t* slash = wcsrchr(out, L'\\');
  if (slash)
    slash[1] = 0;
  else
    out[0] = 0;
}

bool FileExists(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

GUID MakeFallbackGuid(const wchar_t* name) {
  DWORD hash = 2166136261u;  // FNV-1a over the upper-cased name
  for (const wchar_t* p = name; *p; ++p) {
    wchar_t c = *p;
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    hash = (hash ^ static_cast<DWORD>(c)) * 16777619u;
  }
  GUID guid = kFallbackGuidBase;
  guid.Data1 ^= hash;
  return guid;
}

// --- forwarding -------------------------------------------------------------

// One 32-bit word per index; a struct rather than an alias template, which
// some compilers mishandle in pack expansions.
template <size_t>
struct Word {
  typedef UINT_PTR type;
};

// One service entry point per slot: takes the Far 2 arguments as 32-bit
// words and calls the slot with the instance in front of them.
template <int Entry, typename Sequence>
struct Forwarder;

template <int Entry, size_t... I>
struct Forwarder<Entry, std::index_sequence<I...>> {
  static UINT_PTR WINAPI Call(typename Word<I>::type... args) {
    typedef UINT_PTR(WINAPI * SlotFn)(void*, typename Word<I>::type...);
    EntryPoint slot = g_Info.Entries[Entry];
    if (g_State != kReady || !slot) return 0;
    return reinterpret_cast<SlotFn>(slot)(g_Info.Instance, args...);
  }
};

template <int Entry>
EntryPoint ServiceEntryPoint() {
  typedef Forwarder<Entry, std::make_index_sequence<kestrix::kEntryArgCount[Entry]>> F;
  return reinterpret_cast<EntryPoint>(&F::Call);
}

template <size_t... S>
void FillServices(std::index_sequence<S...>) {
  const EntryPoint services[] = {ServiceEntryPoint<kestrix::kServiceEntry[S]>()...};
  for (size_t i = 0; i < sizeof...(S); ++i) g_Info.Services[i] = services[i];
}

UINT_PTR CallSlot(int entry, UINT_PTR a) {
  typedef UINT_PTR(WINAPI * SlotFn)(void*, UINT_PTR);
  return reinterpret_cast<SlotFn>(g_Info.Entries[entry])(g_Info.Instance, a);
}

UINT_PTR CallSlot(int entry, UINT_PTR a, UINT_PTR b) {
  typedef UINT_PTR(WINAPI * SlotFn)(void*, UINT_PTR, UINT_PTR);
  return reinterpret_cast<SlotFn>(g_Info.Entries[entry])(g_Info.Instance, a, b);
}

// --- start-up ---------------------------------------------------------------

void FillFallbackTexts(const wchar_t* text, const wchar_t* line) {
  if (!g_ErrorText[0]) FormatInto(g_ErrorText, kErrorTextSize, L"%ls", text);
  if (!g_ErrorLine[0]) FormatInto(g_ErrorLine, kErrorLineSize, L"%ls", line);
}

void StartKestrix(HMODULE self) {
  g_Info.StructSize = kestrix::LOADERINFO_SIZE;
  g_Info.hLoader = self;
  g_Info.ErrorText = g_ErrorText;
  g_Info.ErrorTextSize = kErrorTextSize;
  g_Info.Far3Build = kestrix::LOADER_FAR3_BUILD;
  g_Info.ErrorLine = g_ErrorLine;
  g_Info.ErrorLineSize = kErrorLineSize;
  FillServices(std::make_index_sequence<kestrix::SERVICE_COUNT>());

  DWORD n = GetModuleFileNameW(self, g_LoaderPath, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) g_LoaderPath[0] = 0;
  const wchar_t* slash = wcsrchr(g_LoaderPath, L'\\');
  g_LoaderName = slash ? slash + 1 : g_LoaderPath;
  g_FallbackGuid = MakeFallbackGuid(g_LoaderName);

  wchar_t besideLoader[MAX_PATH];
  wchar_t besideHost[MAX_PATH];
  wchar_t folder[MAX_PATH];
  ModuleFolder(self, folder, MAX_PATH);
  FormatInto(besideLoader, MAX_PATH, L"%lsKestrix.dll", folder);
  ModuleFolder(nullptr, folder, MAX_PATH);
  FormatInto(besideHost, MAX_PATH, L"%lsKestrix.dll", folder);

  const wchar_t* path = nullptr;
  if (FileExists(besideLoader))
    path = besideLoader;
  else if (FileExists(besideHost))
    path = besideHost;
  wchar_t text[kErrorTextSize];
  wchar_t line[kErrorLineSize];
  if (!path) {
    FormatInto(text, kErrorTextSize, L"Kestrix\nKestrix.dll not found:\n%ls\n%ls", besideLoader,
               besideHost);
    FormatInto(line, kErrorLineSize, L"[%ls] Kestrix.dll not found", g_LoaderPath);
    FillFallbackTexts(text, line);
    Trace(L"%ls: %ls", g_LoaderName, g_ErrorLine);
    return;
  }

  // Kestrix stays loaded for the life of the process even when it fails:
  // it may already have hooked the host's GetProcAddress.
  HMODULE kestrix = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!kestrix) {
    DWORD error = GetLastError();
    FormatInto(text, kErrorTextSize, L"Kestrix\nKestrix.dll loading failed!\n%ls\nErrCode=0x%08X",
               path, static_cast<unsigned>(error));
    FormatInto(line, kErrorLineSize, L"[%ls] Kestrix.dll load failed x%X", g_LoaderPath,
               static_cast<unsigned>(error));
    FillFallbackTexts(text, line);
    Trace(L"%ls: %ls", g_LoaderName, g_ErrorLine);
    return;
  }
  g_Info.hWrapper = kestrix;

  kestrix::InitPluginFn initPlugin =
      reinterpret_cast<kestrix::InitPluginFn>(GetProcAddress(kestrix, "InitPlugin"));
  if (!initPlugin) {
    FormatInto(text, kErrorTextSize, L"Kestrix\nInitPlugin not found in\n%ls", path);
    FormatInto(line, kErrorLineSize, L"[%ls] InitPlugin not found", g_LoaderPath);
    FillFallbackTexts(text, line);
    Trace(L"%ls: %ls", g_LoaderName, g_ErrorLine);
    return;
  }

  int result = initPlugin(&g_Info);
  Trace(L"%ls: InitPlugin returned %d", g_LoaderName, result);
  if (result == kestrix::INIT_OK && g_Info.Instance) {
    g_State = kReady;
    return;
  }
  g_Info.Instance = nullptr;
  FormatInto(text, kErrorTextSize, L"Kestrix\nInitPlugin failed with result %d\n%ls", result,
             g_LoaderPath);
  FormatInto(line, kErrorLineSize, L"[%ls] InitPlugin failed %d", g_LoaderPath, result);
  FillFallbackTexts(text, line);
  Trace(L"%ls: %ls", g_LoaderName, g_ErrorLine);
}

// Optional exports the host must not see while nothing can serve them.
bool IsOptionalExport(const char* name) {
  for (const kestrix::LoaderOptionalExport& optional : kestrix::kLoaderOptionalExports)
    if (strcmp(optional.name, name) == 0) return true;
  return false;
}

}  // namespace

// --- exports ----------------------------------------------------------------

extern "C" {

FARPROC WINAPI KestrinGetProcAddress(HMODULE module, const char* name) {
  if (g_State == kReady)
    return reinterpret_cast<FARPROC>(CallSlot(kestrix::ENTRY_KestrinGetProcAddress,
                                              reinterpret_cast<UINT_PTR>(module),
                                              reinterpret_cast<UINT_PTR>(name)));
  // Failed or exited: nothing can serve the optional exports.
  if (reinterpret_cast<UINT_PTR>(name) > 0xFFFF && IsOptionalExport(name)) return nullptr;
  return GetProcAddress(module, name);
}

FARPROC WINAPI KestrinGetOldProcAddress(HMODULE module, const char* name) {
  if (g_State != kReady) return nullptr;
  return reinterpret_cast<FARPROC>(CallSlot(kestrix::ENTRY_KestrinGetOldProcAddress,
                                            reinterpret_cast<UINT_PTR>(module),
                                            reinterpret_cast<UINT_PTR>(name)));
}

void WINAPI GetGlobalInfoW(far3::GlobalInfo* info) {
  if (g_State == kReady) {
    CallSlot(kestrix::ENTRY_GetGlobalInfoW, reinterpret_cast<UINT_PTR>(info));
    return;
  }
  if (g_State != kFailed || !info) return;
  info->MinFarVersion = far3::VersionInfo{3, 0, 0, 2949, far3::VS_RELEASE};
  info->Version = far3::VersionInfo{1, 0, 0, 0, far3::VS_RELEASE};
  info->Guid = g_FallbackGuid;
  info->Title = g_LoaderName;
  info->Description = L"Kestrix loader: the wrapped plugin could not be started";
  info->Author = L"Kestrix";
}

void WINAPI SetStartupInfoW(const far3::PluginStartupInfo* info) {
  if (g_State == kReady) {
    CallSlot(kestrix::ENTRY_SetStartupInfoW, reinterpret_cast<UINT_PTR>(info));
    return;
  }
  if (g_State != kFailed || !info) return;
  g_Psi = *info;
  if (info->FSF) {
    g_Fsf = *info->FSF;
    g_Psi.FSF = &g_Fsf;
  }
  g_HavePsi = true;
}

void WINAPI GetPluginInfoW(far3::PluginInfo* info) {
  if (g_State == kReady) {
    CallSlot(kestrix::ENTRY_GetPluginInfoW, reinterpret_cast<UINT_PTR>(info));
    return;
  }
  if (g_State != kFailed || !info || info->StructSize == 0) return;
  info->PluginMenu.Guids = &g_FallbackGuid;
  info->PluginMenu.Strings = g_MenuStrings;
  info->PluginMenu.Count = 1;
}

HANDLE WINAPI OpenW(const far3::OpenInfo* info) {
  if (g_State == kReady)
    return reinterpret_cast<HANDLE>(
        CallSlot(kestrix::ENTRY_OpenW, reinterpret_cast<UINT_PTR>(info)));
  if (g_State == kFailed && g_HavePsi && g_Psi.Message) {
    g_Psi.Message(&g_FallbackGuid, &kMessageGuid,
                  far3::FMSG_WARNING | far3::FMSG_ALLINONE | far3::FMSG_MB_OK, nullptr,
                  reinterpret_cast<const wchar_t* const*>(g_ErrorText), 0, 0);
  }
  return nullptr;
}

void WINAPI ExitFARW(const far3::ExitInfo* info) {
  if (g_State != kReady) return;
  CallSlot(kestrix::ENTRY_ExitFARW, reinterpret_cast<UINT_PTR>(info));
  // The slot destroyed the instance; nothing may reach it any more.
  g_State = kExited;
  g_Info.Instance = nullptr;
}

intptr_t WINAPI GetCustomDataW(const wchar_t* filePath, wchar_t** customData) {
  if (g_State != kReady) return 0;
  return static_cast<intptr_t>(CallSlot(kestrix::ENTRY_GetCustomDataW,
                                        reinterpret_cast<UINT_PTR>(filePath),
                                        reinterpret_cast<UINT_PTR>(customData)));
}

void WINAPI FreeCustomDataW(wchar_t* customData) {
  if (g_State == kReady)
    CallSlot(kestrix::ENTRY_FreeCustomDataW, reinterpret_cast<UINT_PTR>(customData));
}

}  // extern "C"

// The remaining exports take one record pointer; while nothing can serve
// them they give the host the answer that means "not handled".
#define KESTRIX_FORWARD_EXPORT(Name, Neutral)                                          \
  extern "C" intptr_t WINAPI Name(void* info) {                                       \
    if (g_State != kReady) return (Neutral);                                          \
    return static_cast<intptr_t>(                                                     \
        CallSlot(kestrix::ENTRY_##Name, reinterpret_cast<UINT_PTR>(info)));           \
  }

KESTRIX_FORWARD_EXPORT(AnalyseW, 0)
KESTRIX_FORWARD_EXPORT(CloseAnalyseW, 0)
KESTRIX_FORWARD_EXPORT(ClosePanelW, 0)
KESTRIX_FORWARD_EXPORT(CompareW, -2)  // -2: let the host compare
KESTRIX_FORWARD_EXPORT(ConfigureW, 0)
KESTRIX_FORWARD_EXPORT(DeleteFilesW, 0)
KESTRIX_FORWARD_EXPORT(FreeVirtualFindDataW, 0)
KESTRIX_FORWARD_EXPORT(GetFilesW, 0)
KESTRIX_FORWARD_EXPORT(GetFindDataW, 0)
KESTRIX_FORWARD_EXPORT(FreeFindDataW, 0)
KESTRIX_FORWARD_EXPORT(GetOpenPanelInfoW, 0)
KESTRIX_FORWARD_EXPORT(MakeDirectoryW, 0)
KESTRIX_FORWARD_EXPORT(ProcessDialogEventW, 0)
KESTRIX_FORWARD_EXPORT(ProcessEditorEventW, 0)
KESTRIX_FORWARD_EXPORT(ProcessEditorInputW, 0)
KESTRIX_FORWARD_EXPORT(ProcessPanelEventW, 0)
KESTRIX_FORWARD_EXPORT(ProcessHostFileW, 0)
KESTRIX_FORWARD_EXPORT(ProcessPanelInputW, 0)
KESTRIX_FORWARD_EXPORT(ProcessSynchroEventW, 0)
KESTRIX_FORWARD_EXPORT(ProcessViewerEventW, 0)
KESTRIX_FORWARD_EXPORT(PutFilesW, 0)
KESTRIX_FORWARD_EXPORT(SetDirectoryW, 0)
KESTRIX_FORWARD_EXPORT(SetFindListW, 0)

#undef KESTRIX_FORWARD_EXPORT

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    StartKestrix(instance);
  }
  return TRUE;
}
