// A small debug-output viewer: it owns the shared buffer that
// OutputDebugString fills when no debugger takes the text ("DBWIN_BUFFER"
// with its events "DBWIN_BUFFER_READY" and "DBWIN_DATA_READY") and reads
// every message from a thread of its own, as such viewers do.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace simhost {

class DebugOutputViewer {
 public:
  DebugOutputViewer() = default;
  ~DebugOutputViewer() { Stop(); }
  DebugOutputViewer(const DebugOutputViewer&) = delete;
  DebugOutputViewer& operator=(const DebugOutputViewer&) = delete;

  // Keeps the messages of one process (0: of every process); with `keep`
  // false it only counts them. False when another viewer already runs: the
  // buffer is still there after `waitMs`.
  bool Start(DWORD processId, bool keep = true, DWORD waitMs = 12000);
  void Stop();
  bool Running() const { return m_Thread != nullptr; }

  // Messages received so far, oldest first, without their line ends.
  std::vector<std::wstring> Messages() const;
  size_t Count() const;
  void Clear();
  // Waits until a message equal to `text` has arrived; false on timeout.
  bool WaitFor(const std::wstring& text, DWORD timeoutMs) const;

 private:
  static DWORD WINAPI Run(LPVOID self);
  void Receive(const char* text, size_t length);

  mutable CRITICAL_SECTION m_Lock;
  HANDLE m_Buffer = nullptr, m_BufferReady = nullptr, m_DataReady = nullptr;
  HANDLE m_Thread = nullptr;
  HANDLE m_Arrived = nullptr;  // pulsed for every message kept
  void* m_View = nullptr;
  DWORD m_ProcessId = 0;
  bool m_Keep = true;
  volatile bool m_Stopping = false;
  size_t m_Count = 0;
  std::vector<std::wstring> m_Messages;
};

}  // namespace simhost
