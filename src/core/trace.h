// Begin/end trace lines on the debugger output for every translated call.
#pragma once

#include <windows.h>

namespace kestrix {

extern DWORD g_MainThreadId;
extern int g_TraceDepth;

DWORD GetMainThreadId();

// Lives on the stack of a translator. The title is copied because the
// instance may be destroyed before the scope ends (ExitFARW).
struct TraceScope {
  TraceScope(const wchar_t* text, const wchar_t* title);
  ~TraceScope();
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

  const wchar_t* text;
  wchar_t title[64];
  wchar_t indentation[128];
};

// One line on its own, at the current depth: something a call noticed.
void TraceNote(const wchar_t* title, const wchar_t* text);

// Formats one trace line exactly as it goes to the debugger output.
void FormatTraceLine(wchar_t* out, size_t outChars, bool end, const wchar_t* title,
                     DWORD threadId, const SYSTEMTIME& time,
                     const wchar_t* indentation, const wchar_t* text);

}  // namespace kestrix
