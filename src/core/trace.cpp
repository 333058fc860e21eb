/*
 * Writes indented begin and end lines for traced calls to the debugger output. A TraceScope writes
 * one line when built and one when it ends; both go through WriteLine, which asks TraceListened
 * before formatting anything. Nesting is kept in g_TraceDepth, which scopes change only on the
 * main thread, so that thread's id is worked out on first use and shared through the environment.
 * Where exception frames are compiled in, a structured exception that unwinds past a scope ends it
 * through EndByException instead of the destructor.
 */
#include "core/trace.h"

#include "core/text_format.h"

#include <tlhelp32.h>
#include <cstddef>
#include <cwchar>

namespace kestrix {

DWORD g_MainThreadId = 0;
int g_TraceDepth = 0;

const wchar_t kMainThreadVariable[] = L"KESTRIX_MAIN_THREAD";
const wchar_t kEndedByExceptionNote[] = L" (ended by an exception)";

namespace {

// Two spaces per level make at most 126 characters, which fit WriteLine's 128-character
// indentation buffer with the terminator.
const int kMaxIndentLevels = 63;
const size_t kLineChars = 1024;

// --- who is listening ---------------------------------------------------------

DWORD WINAPI SystemClock() { return GetTickCount(); }

TraceClock volatile g_Clock = &SystemClock;
bool volatile g_ViewerChecked = false;
DWORD volatile g_ViewerCheckedAt = 0;
bool volatile g_ViewerRunning = false;
HANDLE g_CaptureMapping = nullptr;
LONG* volatile g_CaptureUsers = nullptr;  // view of the capture mapping

// The buffer a debug-output viewer makes, under the name OutputDebugString
// looks for to hand it the text.
bool ViewerRunning() {
  HANDLE buffer = OpenFileMappingW(FILE_MAP_READ, FALSE, L"DBWIN_BUFFER");
  if (buffer) {
    CloseHandle(buffer);
    return true;
  }
  return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not for us to read
}

void OpenCapture() {
  wchar_t name[64];
  TraceCaptureMappingName(name, 64, GetCurrentProcessId());
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
  if (!mapping) return;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(LONG));
  if (!view) {
    CloseHandle(mapping);
    return;
  }
  // Only the thread whose exchange finds null keeps its view and stores the mapping handle; any
  // other releases both of its own.
  if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_CaptureUsers),
                                        view, nullptr) != nullptr) {
    UnmapViewOfFile(view);  // another thread was first
    CloseHandle(mapping);
    return;
  }
  g_CaptureMapping = mapping;
}

// The pointer is copied once so that the null test and the read use the same view. The volatile
// read fetches the count anew each time, as the capture's owner may change it at any moment.
bool CaptureOn() {
  LONG* users = g_CaptureUsers;
  return users && *static_cast<const volatile LONG*>(users) > 0;
}

// --- writing ------------------------------------------------------------------

void BuildIndentation(wchar_t* out, int levels) {
  if (levels > kMaxIndentLevels) levels = kMaxIndentLevels;
  if (levels < 0) levels = 0;
  for (int i = 0; i < levels * 2; ++i) out[i] = L' ';
  out[levels * 2] = 0;
}

void WriteLine(bool end, const wchar_t* title, int levels, const wchar_t* text,
               const wchar_t* note) {
  if (!TraceListened()) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t indentation[kMaxIndentLevels * 2 + 2];
  BuildIndentation(indentation, levels);
  if (!text) text = L"";
  // The note is joined in a separate buffer because the scope's text belongs to the caller and is
  // const.
  wchar_t noted[kLineChars];
  if (note) {
    FormatText(noted, kLineChars, L"%ls%ls", text, note);
    text = noted;
  }
  wchar_t line[kLineChars];
  FormatTraceLine(line, kLineChars, end, title, GetCurrentThreadId(), now, indentation, text);
  OutputDebugStringW(line);
}

void WriteLine(bool end, const TraceScope& scope, const wchar_t* note) {
  WriteLine(end, scope.title, scope.mn_Levels, scope.text, note);
}

// --- structured exceptions ----------------------------------------------------

#if defined(__GNUC__) && defined(__i386__)  // kTraceScopesEndOnStructuredExceptions
#define KESTRIX_TRACE_FRAMES 1

constexpr DWORD kUnwinding = 0x2 | 0x4;  // EXCEPTION_UNWINDING, EXCEPTION_EXIT_UNWIND
constexpr int kContinueSearch = 1;       // ExceptionContinueSearch

// Called by the system for the scope's frame: during the search for a
// handler (nothing to do) and when a handler further out unwinds the
// frames above its own, which is the scope's end.
extern "C" int __cdecl KestrixTraceScopeFrame(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                               void*) {
  // The system passes the address of the registration record. The record sits at the start of
  // TraceScope, so that address is the scope itself.
  if (record && (record->ExceptionFlags & kUnwinding))
    static_cast<TraceScope*>(frame)->EndByException();
  return kContinueSearch;
}

// The thread information block, through its self pointer at fs:[0x18].
NT_TIB* ThreadBlock() {
  NT_TIB* tib;
  __asm__("movl %%fs:0x18, %0" : "=r"(tib));
  return tib;
}
#endif

// The system reads the next frame and the handler at these two offsets, and KestrixTraceScopeFrame
// casts the frame back to the scope. Moving either member would break both.
static_assert(offsetof(TraceScope, mp_NextFrame) == 0 &&
                  offsetof(TraceScope, mp_FrameHandler) == sizeof(void*),
              "TraceScope starts with an exception registration record");

void LinkFrame(TraceScope* scope) {
  scope->mb_Linked = false;
#ifdef KESTRIX_TRACE_FRAMES
  // The chain runs from lower to higher addresses, inside the stack; a
  // scope that is not where a frame may be is left out of it. Two scopes of
  // one function may lie in either order; the chain keeps the later first.
  NT_TIB* tib = ThreadBlock();
  char* self = reinterpret_cast<char*>(scope);
  char* head = reinterpret_cast<char*>(tib->ExceptionList);
  const bool headIsScope =
      head != reinterpret_cast<char*>(-1) &&
      reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(head)->Handler ==
          reinterpret_cast<PEXCEPTION_ROUTINE>(&KestrixTraceScopeFrame);
  // The stack grows down, so a newer frame normally lies below the head. The end marker is the
  // highest address, so a first frame passes as well. The whole scope must also lie within this
  // thread's stack limits.
  if ((self < head || headIsScope) && self >= static_cast<char*>(tib->StackLimit) &&
      self + sizeof(TraceScope) <= static_cast<char*>(tib->StackBase)) {
    // Both fields are filled before the scope becomes the head, since the system may walk the
    // chain as soon as it is published.
    scope->mp_NextFrame = head;
    scope->mp_FrameHandler = reinterpret_cast<void*>(&KestrixTraceScopeFrame);
    *static_cast<void* volatile*>(static_cast<void*>(&tib->ExceptionList)) = scope;
    scope->mb_Linked = true;
  }
#endif
}

void UnlinkFrame(TraceScope* scope) {
#ifdef KESTRIX_TRACE_FRAMES
  // Normally the scope's frame is the head. Frames still above it belong to
  // calls made inside the scope, which have all returned: they go too.
  NT_TIB* tib = ThreadBlock();
  char* const low = static_cast<char*>(tib->StackLimit);
  char* const high = static_cast<char*>(tib->StackBase);
  // A scope that was never linked, or that EndByException has already marked as off the chain,
  // skips the loop and leaves the chain alone.
  for (EXCEPTION_REGISTRATION_RECORD* frame = tib->ExceptionList;
       scope->mb_Linked && reinterpret_cast<char*>(frame) >= low &&
       reinterpret_cast<char*>(frame) + sizeof(*frame) <= high;
       frame = frame->Next) {
    if (frame == static_cast<void*>(scope)) {
      *static_cast<void* volatile*>(static_cast<void*>(&tib->ExceptionList)) =
          scope->mp_NextFrame;
      break;
    }
  }
#endif
  scope->mb_Linked = false;
}

// --- the main thread ----------------------------------------------------------

typedef LONG(NTAPI* NtGetNextThreadFn)(HANDLE process, HANDLE thread, ACCESS_MASK access,
                                       ULONG attributes, ULONG flags, HANDLE* next);

// The first thread of the process in the system's thread list, which a
// thread snapshot also lists first, asked for the process alone.
DWORD FirstThreadOfProcess() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Looked up at run time, so a missing export is no error: that case, a failing status or a zero
  // thread id all fall through to the snapshot below.
  NtGetNextThreadFn next =
      ntdll ? reinterpret_cast<NtGetNextThreadFn>(
                  reinterpret_cast<void*>(GetProcAddress(ntdll, "NtGetNextThread")))
            : nullptr;
  if (next) {
    HANDLE thread = nullptr;
    if (next(GetCurrentProcess(), nullptr, THREAD_QUERY_LIMITED_INFORMATION, 0, 0, &thread) ==
            0 &&
        thread) {
      DWORD id = GetThreadId(thread);
      CloseHandle(thread);
      if (id) return id;
    }
  }
  DWORD result = 0;
  // A thread snapshot covers the whole system whatever process id is given, hence the owner
  // comparison in the loop.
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
  return result;
}

// Accepts only a complete "pid:tid" value for this process: in process 1234, "1234:5678" gives
// 5678. A missing or overlong value, another process id or trailing characters give 0, which makes
// the caller search for itself.
DWORD SharedMainThread() {
  wchar_t value[32];
  DWORD length = GetEnvironmentVariableW(kMainThreadVariable, value, 32);
  if (!length || length >= 32) return 0;
  wchar_t* rest = nullptr;
  unsigned long pid = wcstoul(value, &rest, 10);
  if (!rest || *rest != L':' || pid != GetCurrentProcessId()) return 0;  // inherited
  wchar_t* end = nullptr;
  unsigned long thread = wcstoul(rest + 1, &end, 10);
  return end && !*end ? static_cast<DWORD>(thread) : 0;
}

}  // namespace

// The debugger and an opened capture are checked on every call because that is cheap. Looking for
// a viewer or for a new capture opens named objects, so both wait for the interval, and a capture
// created meanwhile may go unnoticed until it has passed.
bool TraceListened() {
  if (IsDebuggerPresent() || CaptureOn()) return true;
  const DWORD now = g_Clock();
  // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it gives 32.
  if (g_ViewerChecked && now - g_ViewerCheckedAt < kTraceViewerCheckMs) return g_ViewerRunning;
  g_ViewerCheckedAt = now;
  g_ViewerChecked = true;
  if (!g_CaptureUsers) {
    OpenCapture();
    if (CaptureOn()) return true;
  }
  g_ViewerRunning = ViewerRunning();
  return g_ViewerRunning;
}

// The last check is forgotten because its time came from the old clock and cannot be compared with
// the new one.
void SetTraceClock(TraceClock clock) {
  g_Clock = clock ? clock : &SystemClock;
  g_ViewerChecked = false;
}

// The pointer is cleared before the view is unmapped, so a later CaptureOn finds null. This is not
// final: the next TraceListened call may open the capture again.
void CloseTraceListeners() {
  LONG* users = g_CaptureUsers;
  g_CaptureUsers = nullptr;
  if (users) UnmapViewOfFile(users);
  if (g_CaptureMapping) CloseHandle(g_CaptureMapping);
  g_CaptureMapping = nullptr;
  g_ViewerChecked = false;
}

void FormatTraceLine(wchar_t* out, size_t outChars, bool end, const wchar_t* title,
                     DWORD threadId, const SYSTEMTIME& time,
                     const wchar_t* indentation, const wchar_t* text) {
  // The title is padded or cut to 24 columns so that the rest of the lines align. Thread 7 at five
  // past nine gives ":T7(9:05:00) " after the title.
  const wchar_t* fmt = end ? L"%-24.24ls:T%u(%u:%02u:%02u) %ls-end- %ls\n"
                           : L"%-24.24ls:T%u(%u:%02u:%02u) %ls%ls\n";
  FormatText(out, outChars, fmt, title ? title : L"", (unsigned)threadId,
                   (unsigned)time.wHour, (unsigned)time.wMinute,
                   (unsigned)time.wSecond, indentation ? indentation : L"",
                   text ? text : L"");
}

TraceScope::TraceScope(const wchar_t* text_, const wchar_t* title_)
    : mp_NextFrame(nullptr), mp_FrameHandler(nullptr), text(text_), mb_Ended(false) {
  const wchar_t* from = title_ ? title_ : L"<wpi==NULL>";
  size_t i = 0;
  for (; i < 63 && from[i]; ++i) title[i] = from[i];
  title[i] = 0;
  // Depth and levels are fixed here, so the end line is indented like the begin line whatever
  // happens to g_TraceDepth in between.
  mn_BeginDepth = g_TraceDepth;
  mn_Levels = mn_BeginDepth > kMaxIndentLevels ? kMaxIndentLevels
                                               : (mn_BeginDepth < 0 ? 0 : mn_BeginDepth);
  mb_MainThread = GetCurrentThreadId() == MainThreadId();
  WriteLine(false, *this, nullptr);
  // Raised after the begin line is written, so only what is nested inside the scope is indented
  // further.
  if (mb_MainThread) ++g_TraceDepth;
  // Linked last: from here on an exception may call EndByException, which reads the members set
  // above.
  LinkFrame(this);
}

// The frame leaves the chain before the stack memory goes away, even if the scope has already
// ended. After EndByException the early return prevents a second end line and a second lowering of
// the depth.
TraceScope::~TraceScope() {
  UnlinkFrame(this);
  if (mb_Ended) return;
  mb_Ended = true;
  WriteLine(true, *this, nullptr);
  if (mb_MainThread && g_TraceDepth > 0) --g_TraceDepth;
}

void TraceScope::EndByException() {
  if (mb_Ended) return;
  mb_Ended = true;
  mb_Linked = false;  // the unwinding takes the frame off the chain
  WriteLine(true, *this, kEndedByExceptionNote);
  // Restored instead of lowered by one, since inner scopes may have been abandoned without
  // lowering it: a scope begun at depth 2 sets 5 back to 2.
  if (mb_MainThread) g_TraceDepth = mn_BeginDepth;
}

void TraceNote(const wchar_t* title, const wchar_t* text) {
  // The depth is passed unclamped, as BuildIndentation limits it. A note from another thread takes
  // the main thread's current depth.
  WriteLine(false, title ? title : L"", g_TraceDepth, text, nullptr);
}

DWORD GetMainThreadId() {
  DWORD id = SharedMainThread();
  if (id) return id;
  id = FirstThreadOfProcess();
  // This fallback is a guess, so it is not put in the environment, where other copies would adopt
  // it. MainThreadId still keeps it for this copy.
  if (!id) return GetCurrentThreadId();
  wchar_t value[32];
  FormatText(value, 32, L"%lu:%lu", static_cast<unsigned long>(GetCurrentProcessId()),
             static_cast<unsigned long>(id));
  SetEnvironmentVariableW(kMainThreadVariable, value);
  return id;
}

DWORD MainThreadId() {
  DWORD id = g_MainThreadId;
  if (!id) {
    id = GetMainThreadId();
    g_MainThreadId = id;
  }
  return id;
}

}  // namespace kestrix
