#include "core/trace.h"

#include "core/text_format.h"

#include <tlhelp32.h>
#include <cwchar>

namespace kestrix {

DWORD g_MainThreadId = 0;
int g_TraceDepth = 0;

namespace {

const int kMaxIndentLevels = 63;
const size_t kLineChars = 1024;

void WriteLine(bool end, const wchar_t* title, const wchar_t* indentation,
               const wchar_t* text) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t line[kLineChars];
  FormatTraceLine(line, kLineChars, end, title, GetCurrentThreadId(), now,
                  indentation, text);
  OutputDebugStringW(line);
}

}  // namespace

void FormatTraceLine(wchar_t* out, size_t outChars, bool end, const wchar_t* title,
                     DWORD threadId, const SYSTEMTIME& time,
                     const wchar_t* indentation, const wchar_t* text) {
  const wchar_t* fmt = end ? L"%-24.24ls:T%u(%u:%02u:%02u) %ls-end- %ls\n"
                           : L"%-24.24ls:T%u(%u:%02u:%02u) %ls%ls\n";
  FormatText(out, outChars, fmt, title ? title : L"", (unsigned)threadId,
                   (unsigned)time.wHour, (unsigned)time.wMinute,
                   (unsigned)time.wSecond, indentation ? indentation : L"",
                   text ? text : L"");
}

TraceScope::TraceScope(const wchar_t* text_, const wchar_t* title_) : text(text_) {
  lstrcpynW(title, title_ ? title_ : L"<wpi==NULL>", 64);
  int levels = g_TraceDepth;
  if (levels > kMaxIndentLevels) levels = kMaxIndentLevels;
  if (levels < 0) levels = 0;
  for (int i = 0; i < levels * 2; ++i) indentation[i] = L' ';
  indentation[levels * 2] = 0;
  WriteLine(false, title, indentation, text);
  if (GetCurrentThreadId() == g_MainThreadId) ++g_TraceDepth;
}

TraceScope::~TraceScope() {
  WriteLine(true, title, indentation, text);
  if (GetCurrentThreadId() == g_MainThreadId && g_TraceDepth > 0) --g_TraceDepth;
}

void TraceNote(const wchar_t* title, const wchar_t* text) {
  int levels = g_TraceDepth;
  if (levels > kMaxIndentLevels) levels = kMaxIndentLevels;
  if (levels < 0) levels = 0;
  wchar_t indentation[128];
  for (int i = 0; i < levels * 2; ++i) indentation[i] = L' ';
  indentation[levels * 2] = 0;
  WriteLine(false, title ? title : L"", indentation, text);
}

DWORD GetMainThreadId() {
  DWORD result = 0;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap != INVALID_HANDLE_VALUE) {
    THREADENTRY32 entry;
    entry.dwSize = sizeof(entry);
    DWORD pid = GetCurrentProcessId();
    if (Thread32First(snap, &entry)) {
      do {
        if (entry.th32OwnerProcessID == pid) {
          result = entry.th32ThreadID;
          break;
        }
        entry.dwSize = sizeof(entry);
      } while (Thread32Next(snap, &entry));
    }
    CloseHandle(snap);
  }
  return result ? result : GetCurrentThreadId();
}

}  // namespace kestrix
