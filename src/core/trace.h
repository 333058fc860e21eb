// Begin/end trace lines on the debugger output for every translated call.
//
// A line is formatted and written only when someone can see it: a debugger
// attached to the process (checked for every line), a debug-output viewer
// running (its shared buffer exists; checked at most every
// kTraceViewerCheckMs and the answer kept meanwhile), or an in-process
// capture that asked for every line (see TraceCaptureMappingName).
#pragma once

#include <windows.h>

#include <cstddef>

namespace kestrix {

extern DWORD g_MainThreadId;  // 0 until determined
extern int g_TraceDepth;

// The process's main thread: the first thread the system lists for the
// process. Found once per process; every copy of Kestrix in the process
// shares the answer through the process environment.
DWORD GetMainThreadId();
// g_MainThreadId, determined on first use (never from DllMain).
DWORD MainThreadId();

// Name of the environment value that carries the main thread of the
// process between copies of Kestrix: "<process id>:<thread id>".
extern const wchar_t kMainThreadVariable[];

// How long the answer "no debug-output viewer is running" is kept.
constexpr DWORD kTraceViewerCheckMs = 250;

// Whether a trace line written now would be seen by anyone.
bool TraceListened();

// The millisecond clock of the viewer check; tests replace it. Setting it
// (or null for GetTickCount) also forgets the last check.
typedef DWORD(WINAPI* TraceClock)();
void SetTraceClock(TraceClock clock);

// An in-process capture (the simulated host and the tests) asks for every
// line by creating a named file mapping of at least sizeof(LONG) bytes under
// this name, holding the number of its active users. Kestrix opens it once
// found and reads the count before every line.
inline void TraceCaptureMappingName(wchar_t* out, size_t outChars, DWORD processId) {
  static const wchar_t kPrefix[] = L"KestrixTraceCapture.";
  wchar_t digits[12];
  size_t count = 0;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + processId % 10);
    processId /= 10;
  } while (processId);
  size_t n = 0;
  for (size_t i = 0; kPrefix[i] && n + 1 < outChars; ++i) out[n++] = kPrefix[i];
  while (count && n + 1 < outChars) out[n++] = digits[--count];
  if (outChars) out[n] = 0;
}

// Releases what the listener checks keep open (module shutdown).
void CloseTraceListeners();

// Lives on the stack of a translator. The title is copied because the
// instance may be destroyed before the scope ends (ExitFARW).
//
// On 32-bit x86 the scope also links itself into the thread's chain of
// structured-exception frames, so that a structured exception leaving the
// translator, which a host catches and unwinds without running C++
// destructors, still ends the scope: the end line says so and the nesting
// depth is set back to what it was when the scope began.
#if defined(__GNUC__) && defined(__i386__)
constexpr bool kTraceScopesEndOnStructuredExceptions = true;
#else
// MSVC checks exception handlers against a table the compiler writes
// (SafeSEH), which cannot list this one; such builds leave the frames out.
constexpr bool kTraceScopesEndOnStructuredExceptions = false;
#endif

struct TraceScope {
  TraceScope(const wchar_t* text, const wchar_t* title);
  ~TraceScope();
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

  void EndByException();

  // Exception registration record; must stay the first two members.
  void* mp_NextFrame;
  void* mp_FrameHandler;

  const wchar_t* text;
  wchar_t title[64];
  int mn_Levels;       // indentation levels at the beginning (at most 63)
  int mn_BeginDepth;   // nesting depth at the beginning
  bool mb_MainThread;  // began on the main thread
  bool mb_Linked;      // linked into the exception frame chain
  bool mb_Ended;
};

// One line on its own, at the current depth: something a call noticed.
void TraceNote(const wchar_t* title, const wchar_t* text);

// Note added to the text of an end line written for a scope that a
// structured exception left.
extern const wchar_t kEndedByExceptionNote[];

// Formats one trace line exactly as it goes to the debugger output.
void FormatTraceLine(wchar_t* out, size_t outChars, bool end, const wchar_t* title,
                     DWORD threadId, const SYSTEMTIME& time,
                     const wchar_t* indentation, const wchar_t* text);

}  // namespace kestrix
