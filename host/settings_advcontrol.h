// The simulated host's AdvControl: version 3.0 build 3000, the palette of
// 146 colours, the window list (through HostWindows), the wait for a key,
// redraw and commit counts, synchronisation requests, the task-bar
// progress state and value, the quit request, the console rectangle and
// cursor. Values are read from where Far 3 build 3000 reads them: the
// window number of ACTL_SETCURRENTWINDOW, the progress state and the exit
// code of ACTL_QUIT from Param1, every record from Param2 and checked by
// its StructSize. Synchronisation requests are queued from any thread and
// delivered, as Far 3 does from its main loop, by DeliverSynchroEvents on
// the thread that calls it.
#pragma once

#include <windows.h>

#include <vector>

#include "api/far3.h"

namespace simhost {

class SimHost;

class HostConsole {
 public:
  static constexpr size_t kPaletteSize = 146;

  explicit HostConsole(SimHost& host);
  ~HostConsole();
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  intptr_t Control(const GUID* PluginId, intptr_t Command, intptr_t Param1, void* Param2);

  far3::FarColor& PaletteColor(size_t index) { return m_Palette[index]; }
  void SetVersion(const far3::VersionInfo& version) { m_Version = version; }

  bool WaitedForKey() const { return m_Waited; }
  bool WaitedForAnyKey() const { return m_WaitedAny; }
  const INPUT_RECORD& KeyWaitedFor() const { return m_KeyWaitedFor; }
  int Redraws() const { return m_Redraws; }
  int Commits() const { return m_Commits; }
  // Every synchronisation request so far, delivered or not, in order.
  std::vector<void*> SynchroParams() const;
  // Each request not delivered yet goes, in order, to ProcessSynchroEventW
  // (SE_COMMONSYNCHRO, its Param) of the started plugin whose GUID asked
  // for it; a request of no such plugin is dropped, as Far 3 drops it.
  // Returns the number of events delivered.
  size_t DeliverSynchroEvents();
  intptr_t ProgressState() const { return m_ProgressState; }
  bool HasProgressValue() const { return m_HasProgress; }
  const far3::ProgressValue& Progress() const { return m_Progress; }
  bool QuitRequested() const { return m_Quit; }
  intptr_t QuitCode() const { return m_QuitCode; }
  COORD Cursor() const { return m_Cursor; }

 private:
  intptr_t WindowInfo(far3::WindowInfo* info);

  SimHost& m_Host;
  far3::VersionInfo m_Version = {3, 0, 0, 3000, far3::VS_RELEASE};
  std::vector<far3::FarColor> m_Palette;
  bool m_Waited = false, m_WaitedAny = false;
  INPUT_RECORD m_KeyWaitedFor = {};
  int m_Redraws = 0, m_Commits = 0;
  mutable CRITICAL_SECTION m_SynchroLock;
  std::vector<void*> m_Synchro;
  std::vector<GUID> m_SynchroFrom;
  size_t m_SynchroDelivered = 0;
  intptr_t m_ProgressState = 0;
  bool m_HasProgress = false;
  far3::ProgressValue m_Progress = {};
  bool m_Quit = false;
  intptr_t m_QuitCode = 0;
  COORD m_Cursor = {0, 0};
};

}  // namespace simhost
