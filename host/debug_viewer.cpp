/*
 * Captures debug output through the named buffer and a pair of events. Start creates the objects
 * and a thread; Run hands the buffer to a writer, waits for data and passes matching text to
 * Receive, which counts and optionally stores it under the lock. Readers take copies under the
 * same lock, and Stop joins the thread before releasing anything it uses. What was collected stays
 * readable after Stop, until the next Start.
 */
#include "debug_viewer.h"

#include <cstring>

namespace simhost {
namespace {

constexpr DWORD kBufferSize = 4096;  // a process id, then the text

}  // namespace

bool DebugOutputViewer::Start(DWORD processId, bool keep, DWORD waitMs) {
  if (m_Thread) return true;
  // A process that was writing to the last viewer may still hold its
  // buffer open for a moment after that viewer stopped (Wine's
  // OutputDebugString, a trace's look for a listener); the buffer then
  // still exists, until its wait for the buffer (ten seconds in Wine) is
  // over. Only one that stays longer is another viewer.
  const DWORD started = GetTickCount();
  for (int attempt = 0;; ++attempt) {
    if (attempt) {
      // The unsigned difference stays right when the tick counter wraps. With waitMs 0 only one
      // attempt is made.
      if (GetTickCount() - started >= waitMs) break;
      Sleep(30);
    }
    m_Buffer = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBufferSize,
                                  L"DBWIN_BUFFER");
    if (!m_Buffer) break;
    // Creation also succeeds on an existing mapping; only the last error tells them apart, so it
    // is read at once. The handle is then closed, or it would itself keep the old buffer alive.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    CloseHandle(m_Buffer);
    m_Buffer = nullptr;
  }
  if (!m_Buffer) {
    Stop();
    return false;
  }
  m_View = MapViewOfFile(m_Buffer, FILE_MAP_READ, 0, 0, kBufferSize);
  m_BufferReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY");
  m_DataReady = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
  m_Arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_View || !m_BufferReady || !m_DataReady || !m_Arrived) {
    Stop();
    return false;
  }
  // The lock exists only while m_Thread is set, which is why the readers test m_Thread before
  // entering it.
  InitializeCriticalSection(&m_Lock);
  m_ProcessId = processId;
  m_Keep = keep;
  m_Stopping = false;
  m_Count = 0;
  m_Messages.clear();
  m_Thread = CreateThread(nullptr, 0, &DebugOutputViewer::Run, this, 0, nullptr);
  if (!m_Thread) {
    DeleteCriticalSection(&m_Lock);
    Stop();
    return false;
  }
  return true;
}

void DebugOutputViewer::Stop() {
  if (m_Thread) {
    // Set before the event, because Run checks the flag as soon as it wakes.
    m_Stopping = true;
    SetEvent(m_DataReady);
    WaitForSingleObject(m_Thread, INFINITE);
    CloseHandle(m_Thread);
    m_Thread = nullptr;
    DeleteCriticalSection(&m_Lock);
  }
  if (m_View) UnmapViewOfFile(m_View);
  m_View = nullptr;
  for (HANDLE* h : {&m_Buffer, &m_BufferReady, &m_DataReady, &m_Arrived}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
}

DWORD WINAPI DebugOutputViewer::Run(LPVOID p) {
  DebugOutputViewer* self = static_cast<DebugOutputViewer*>(p);
  const char* view = static_cast<const char*>(self->m_View);
  for (;;) {
    SetEvent(self->m_BufferReady);  // the buffer is free for the next writer
    WaitForSingleObject(self->m_DataReady, INFINITE);
    if (self->m_Stopping) break;
    DWORD pid;
    std::memcpy(&pid, view, sizeof(pid));
    // Skipping still returns to the top, where the buffer is released for the next writer.
    if (self->m_ProcessId && pid != self->m_ProcessId) continue;
    const char* text = view + sizeof(DWORD);
    self->Receive(text, strnlen(text, kBufferSize - sizeof(DWORD)));
  }
  return 0;
}

void DebugOutputViewer::Receive(const char* text, size_t length) {
  while (length && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
  EnterCriticalSection(&m_Lock);
  ++m_Count;
  if (m_Keep) {
    std::wstring wide;
    int chars = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    if (chars > 0) {
      wide.resize(static_cast<size_t>(chars));
      MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &wide[0], chars);
    }
    m_Messages.push_back(wide);
    SetEvent(m_Arrived);
  }
  LeaveCriticalSection(&m_Lock);
}

std::vector<std::wstring> DebugOutputViewer::Messages() const {
  if (!m_Thread) return m_Messages;
  EnterCriticalSection(&m_Lock);
  std::vector<std::wstring> copy = m_Messages;
  LeaveCriticalSection(&m_Lock);
  return copy;
}

size_t DebugOutputViewer::Count() const {
  if (!m_Thread) return m_Count;
  EnterCriticalSection(&m_Lock);
  size_t count = m_Count;
  LeaveCriticalSection(&m_Lock);
  return count;
}

void DebugOutputViewer::Clear() {
  if (!m_Thread) return;
  EnterCriticalSection(&m_Lock);
  m_Count = 0;
  m_Messages.clear();
  LeaveCriticalSection(&m_Lock);
}

bool DebugOutputViewer::WaitFor(const std::wstring& text, DWORD timeoutMs) const {
  if (!m_Thread) return false;
  const DWORD start = GetTickCount();
  for (;;) {
    // Reset before the scan: a message arriving during or after it sets the event again, so the
    // wait below cannot miss it.
    ResetEvent(m_Arrived);
    for (const std::wstring& message : Messages())
      if (message == text) return true;
    const DWORD waited = GetTickCount() - start;
    if (waited >= timeoutMs) return false;
    WaitForSingleObject(m_Arrived, timeoutMs - waited);
  }
}

}  // namespace simhost
