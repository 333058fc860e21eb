// In-process capture of debugger output (OutputDebugStringW/A), where
// Kestrix writes its trace lines. A vectored exception handler takes the
// debug-print exceptions the system raises for them and swallows them, so
// nothing reaches a real debugger while capture is on. While capture is on,
// Kestrix writes every trace line even when no debugger or debug-output
// viewer is listening (it does not write them otherwise).
#pragma once

#include <string>
#include <vector>

namespace simhost {

// Capture is reference-counted: it stays on until every Start has its Stop.
void StartTraceCapture();
void StopTraceCapture();

// The captured text split into lines (without the line ends), oldest first.
std::vector<std::wstring> CapturedTraceLines();
void ClearCapturedTrace();

}  // namespace simhost
