// A long run of one wrapped plugin process: a resident Far 2 plugin stays
// loaded (and keeps Kestrix.dll loaded) while a second one is loaded and
// unloaded again and again, and the resident one gets a mix of translated
// calls in both directions. Figures of the process and of Kestrix's private
// heap before and after tell whether anything stays behind. Kestrix here is
// the test-only build (kestrixprobe.dll copied as Kestrix.dll), which
// reports the private heap's live blocks.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "plugin_folder.h"

namespace simhost {

class SimHost;
struct HostedPlugin;

struct SoakFigures {
  long liveBlocks = -1;        // blocks Kestrix counts on its private heap
  long walkedBlocks = -1;      // busy blocks a walk of that heap finds
  SIZE_T committed = 0;        // committed bytes of that heap
  DWORD handles = 0;           // handles of the process
  SIZE_T privateBytes = 0;     // private bytes of the process
  unsigned handedOut = 0;      // blocks handed to the other side, not back yet
  bool heapValid = false;
};

class SoakDriver {
 public:
  SoakDriver();
  ~SoakDriver();
  SoakDriver(const SoakDriver&) = delete;
  SoakDriver& operator=(const SoakDriver&) = delete;

  // Lays out the folder from the build's binaries and starts the resident
  // plugin; false with a reason when something is missing.
  bool Prepare(const std::wstring& tag, std::wstring* error);
  // Loads, starts, asks and unloads the cycled plugin `cycles` times, each
  // time under a host of its own; false when a cycle failed.
  bool LoadUnload(int cycles);
  // `calls` translated calls of the resident plugin, in a fixed mix of
  // exports and services; false when one gave an answer it must not.
  bool MixedCalls(long long calls);
  // Only these kinds of call ("0".."9", see OneCall), to find which one a
  // growth comes from; empty: all ten in turn.
  void RestrictMix(const std::wstring& kinds) { m_Kinds = kinds; }
  SoakFigures Measure();
  // What went wrong last.
  const std::wstring& Error() const { return m_Error; }

 private:
  bool Fail(const std::wstring& what);
  bool OneCall(long long n);

  PluginFolder m_Folder;
  std::unique_ptr<SimHost> m_Host;
  HostedPlugin* m_Resident = nullptr;
  HMODULE m_Kestrix = nullptr;
  HANDLE m_PrivateHeap = nullptr;
  const void* m_Psi = nullptr;  // the resident plugin's far2::PluginStartupInfo
  GUID m_MenuItem = {};
  std::wstring m_Error;
  std::wstring m_Kinds;
};

}  // namespace simhost
