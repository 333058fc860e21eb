#include "trace_capture.h"

#include <windows.h>

#include "core/trace.h"

namespace simhost {
namespace {

// Raised by OutputDebugStringW (newer systems) and OutputDebugStringA;
// Wine 8 converts wide output to ANSI and raises only the second one.
constexpr DWORD kDebugPrintWide = 0x4001000A;
constexpr DWORD kDebugPrintAnsi = 0x40010006;

// Guards everything below; created once, never destroyed, so a late print
// from another thread during process exit still finds it.
CRITICAL_SECTION* Lock() {
  static CRITICAL_SECTION* lock = [] {
    CRITICAL_SECTION* cs = new CRITICAL_SECTION;
    InitializeCriticalSection(cs);
    return cs;
  }();
  return lock;
}

// Kestrix writes its trace lines only when someone can see them; this
// mapping tells it that the process captures them. It is made when the
// process starts, before any Kestrix can look for it, and lives as long as
// the process; it holds the number of capture users.
volatile LONG* CaptureRequest() {
  static volatile LONG* users = [] {
    wchar_t name[64];
    kestrix::TraceCaptureMappingName(name, 64, GetCurrentProcessId());
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(LONG), name);
    void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)) : nullptr;
    return static_cast<volatile LONG*>(view);
  }();
  return users;
}
[[maybe_unused]] const bool g_RequestMade = CaptureRequest() != nullptr;

PVOID g_Handler = nullptr;
int g_Users = 0;
std::vector<std::wstring>* g_Lines = nullptr;
std::wstring* g_Pending = nullptr;  // text after the last line end

void Append(const wchar_t* text, size_t length) {
  EnterCriticalSection(Lock());
  if (g_Lines) {
    for (size_t i = 0; i < length; ++i) {
      wchar_t c = text[i];
      if (c == L'\n') {
        g_Lines->push_back(*g_Pending);
        g_Pending->clear();
      } else if (c != L'\r') {
        *g_Pending += c;
      }
    }
  }
  LeaveCriticalSection(Lock());
}

LONG CALLBACK OnDebugPrint(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  if (record->ExceptionCode == kDebugPrintWide) {
    const wchar_t* text = reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]);
    size_t length = static_cast<size_t>(record->ExceptionInformation[0]);
    if (text && length) Append(text, wcsnlen(text, length));
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (record->ExceptionCode == kDebugPrintAnsi) {
    const char* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    size_t length = static_cast<size_t>(record->ExceptionInformation[0]);
    if (text && length) {
      int bytes = static_cast<int>(strnlen(text, length));
      int chars = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
      if (chars > 0) {
        std::wstring wide(static_cast<size_t>(chars), L'\0');
        MultiByteToWideChar(CP_ACP, 0, text, bytes, &wide[0], chars);
        Append(wide.data(), wide.size());
      }
    }
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void StartTraceCapture() {
  EnterCriticalSection(Lock());
  if (g_Users++ == 0) {
    if (!g_Lines) {
      g_Lines = new std::vector<std::wstring>;
      g_Pending = new std::wstring;
    }
    g_Handler = AddVectoredExceptionHandler(1, OnDebugPrint);
    if (volatile LONG* users = CaptureRequest()) InterlockedExchange(users, 1);
  }
  LeaveCriticalSection(Lock());
}

void StopTraceCapture() {
  EnterCriticalSection(Lock());
  if (g_Users > 0 && --g_Users == 0 && g_Handler) {
    if (volatile LONG* users = CaptureRequest()) InterlockedExchange(users, 0);
    RemoveVectoredExceptionHandler(g_Handler);
    g_Handler = nullptr;
  }
  LeaveCriticalSection(Lock());
}

std::vector<std::wstring> CapturedTraceLines() {
  EnterCriticalSection(Lock());
  std::vector<std::wstring> lines;
  if (g_Lines) {
    lines = *g_Lines;
    if (!g_Pending->empty()) lines.push_back(*g_Pending);
  }
  LeaveCriticalSection(Lock());
  return lines;
}

void ClearCapturedTrace() {
  EnterCriticalSection(Lock());
  if (g_Lines) {
    g_Lines->clear();
    g_Pending->clear();
  }
  LeaveCriticalSection(Lock());
}

}  // namespace simhost
