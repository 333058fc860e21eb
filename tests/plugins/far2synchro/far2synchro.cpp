// Sample Far 2 plugin that works in the background: opening it starts a
// worker thread, which asks the host for synchronisation events
// (AdvControl ACTL_SYNCHRO with the parameters 1..8) and for the current
// window (ACTL_GETSHORTWINDOWINFO), as Far 2 plugins do from their own
// threads. ProcessSynchroEventW records every event it gets with the thread
// it came on; the exports after ExitFARW let a test read all of it.
#include <windows.h>

#include <cstring>

#include "api/far2.h"

namespace {

far2::PluginStartupInfo g_Psi;
bool g_Started = false;
const wchar_t* const kMenu[] = {L"Work in the background"};
const int kRequests = 8;

HANDLE g_Worker = nullptr;
DWORD g_WorkerThread = 0;
int g_WindowType = -100;

struct Delivery {
  int event;
  void* param;
  DWORD thread;
};
const int kMaxDeliveries = 64;
Delivery g_Deliveries[kMaxDeliveries];
volatile LONG g_Delivered = 0;

DWORD WINAPI Work(void*) {
  for (int k = 1; k <= kRequests; ++k)
    g_Psi.AdvControl(g_Psi.ModuleNumber, far2::ACTL_SYNCHRO, reinterpret_cast<void*>(static_cast<INT_PTR>(k)));
  far2::WindowInfo window;
  memset(&window, 0, sizeof(window));
  window.Pos = -1;
  if (g_Psi.AdvControl(g_Psi.ModuleNumber, far2::ACTL_GETSHORTWINDOWINFO, &window)) g_WindowType = window.Type;
  return 0;
}

}  // namespace

extern "C" {

void WINAPI SetStartupInfoW(const far2::PluginStartupInfo* info) {
  if (!info) return;
  g_Psi = *info;
  g_Started = true;
}

void WINAPI GetPluginInfoW(far2::PluginInfo* info) {
  if (!info) return;
  info->PluginMenuStrings = kMenu;
  info->PluginMenuStringsNumber = 1;
}

HANDLE WINAPI OpenPluginW(int, INT_PTR) {
  if (g_Started && !g_Worker) g_Worker = CreateThread(nullptr, 0, &Work, nullptr, 0, &g_WorkerThread);
  return INVALID_HANDLE_VALUE;
}

int WINAPI ProcessSynchroEventW(int event, void* param) {
  LONG n = InterlockedIncrement(&g_Delivered) - 1;
  if (n < kMaxDeliveries) g_Deliveries[n] = {event, param, GetCurrentThreadId()};
  return 0;
}

void WINAPI ExitFARW() {
  if (g_Worker) {
    WaitForSingleObject(g_Worker, INFINITE);
    CloseHandle(g_Worker);
    g_Worker = nullptr;
  }
}

// True once the worker has finished (waits up to `ms`).
BOOL WINAPI SynchroWorkerDone(DWORD ms) { return g_Worker && WaitForSingleObject(g_Worker, ms) == WAIT_OBJECT_0; }
DWORD WINAPI SynchroWorkerThread() { return g_WorkerThread; }
int WINAPI SynchroWindowType() { return g_WindowType; }
int WINAPI SynchroDelivered() { return (int)g_Delivered; }
BOOL WINAPI SynchroDelivery(int i, void** param, DWORD* thread) {
  if (i < 0 || i >= kMaxDeliveries || i >= g_Delivered) return FALSE;
  *param = g_Deliveries[i].param;
  *thread = g_Deliveries[i].thread;
  return g_Deliveries[i].event == 0;  // SE_COMMONSYNCHRO
}
const far2::PluginStartupInfo* WINAPI SynchroStartupInfo() { return g_Started ? &g_Psi : nullptr; }

}  // extern "C"
