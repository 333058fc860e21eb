/*
 * Drives a long run around one resident Far 2 plugin that stays loaded under a host kept for the
 * driver's lifetime. Prepare comes first: it lays out the folder and fills in the host, the
 * plugin's far2 record, the menu item and the private heap that MixedCalls and Measure work from.
 * LoadUnload puts a short-lived host on top for each cycle, while MixedCalls feeds a running
 * number to OneCall, which turns it into one kind of call. Measure only reads figures, so a caller
 * compares two of its results taken around the work.
 */
#include "soak_driver.h"

// Has to stand before psapi.h: version 2 binds GetProcessMemoryInfo to its kernel32 export, so
// psapi.lib is not needed.
#define PSAPI_VERSION 2
#include <psapi.h>

#include <cstring>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "sim_host.h"
#include "trace_capture.h"

namespace simhost {

namespace {

const wchar_t kResident[] = L"far2ui.dll";
const wchar_t kCycled[] = L"far2bench.dll";

// Null for a null module as well as for a missing export, so callers test only the resulting
// pointer.
template <typename Fn>
Fn From(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

// The heap holding `block`, found by walking every heap of the process (a
// walk reports nothing to heap checking, unlike validating a foreign
// pointer).
HANDLE HeapOf(const void* block) {
  DWORD count = GetProcessHeaps(0, nullptr);
  // Room for 16 more heaps, since other threads may create some between the two calls; the loop
  // stays within both the new count and the array.
  std::vector<HANDLE> heaps(count + 16);
  count = GetProcessHeaps((DWORD)heaps.size(), heaps.data());
  for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
    PROCESS_HEAP_ENTRY entry;
    // A null lpData tells HeapWalk to start at the first entry.
    entry.lpData = nullptr;
    bool found = false;
    if (!HeapLock(heaps[i])) continue;
    while (HeapWalk(heaps[i], &entry))
      if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && entry.lpData == block) {
        found = true;
        break;
      }
    HeapUnlock(heaps[i]);
    if (found) return heaps[i];
  }
  return nullptr;
}

// Handles of the process. Wine does not count them (GetProcessHandleCount
// answers 0), so when it gives nothing every handle value is asked about.
DWORD HandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count) return count;
  count = 0;
  DWORD flags = 0;
  // Handle values are multiples of 4, so this asks about 65535 of them, from 4 up to just below
  // 0x40000; the query fails for a value that is not an open handle.
  for (ULONG_PTR value = 4; value < 0x40000; value += 4)
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  return count;
}

// Committed private memory of the process. Wine leaves PrivateUsage at 0,
// so when it does the address space is walked.
SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX memory;
  memset(&memory, 0, sizeof(memory));
  memory.cb = sizeof(memory);
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof(memory)) &&
      memory.PrivateUsage)
    return memory.PrivateUsage;
  SIZE_T total = 0;
  MEMORY_BASIC_INFORMATION mbi;
  // Goes region by region until VirtualQuery fails beyond the user address space. Mapped files and
  // module images are left out because their type is not MEM_PRIVATE.
  for (char* p = nullptr; VirtualQuery(p, &mbi, sizeof(mbi)) == sizeof(mbi);) {
    if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) total += mbi.RegionSize;
    char* next = static_cast<char*>(mbi.BaseAddress) + mbi.RegionSize;
    // Ends the walk if the address wraps around at the top of the address space.
    if (next <= p) break;
    p = next;
  }
  return total;
}

}  // namespace

SoakDriver::SoakDriver() = default;

SoakDriver::~SoakDriver() {
  // Without a host Prepare never reached its StopTraceCapture, so there is nothing to balance.
  if (m_Host) {
    StartTraceCapture();  // balances the Stop after the host was made
    m_Host.reset();
  }
}

bool SoakDriver::Fail(const std::wstring& what) {
  m_Error = what;
  return false;
}

bool SoakDriver::Prepare(const std::wstring& tag, std::wstring* error) {
  const std::wstring bin = ExecutableFolder();
  bool laidOut = m_Folder.Create(tag) && m_Folder.CopyIn(bin + L"kestrixprobe.dll", L"Kestrix.dll");
  for (const wchar_t* plugin : {kResident, kCycled}) {
    std::wstring loader = LoaderNameFor(plugin);
    std::wstring file(plugin);
    // Each plugin gets its own copy of the loader and an ini naming it, such as
    // PluginFile=far2ui.dll. Copying the name char by char into bytes works because both names are
    // plain ASCII.
    laidOut = laidOut && m_Folder.CopyIn(bin + plugin) && m_Folder.CopyIn(bin + L"KestrixLoader.dll", loader) &&
              m_Folder.WriteBytes(IniNameFor(loader),
                                  "[Plugin]\r\nPluginFile=" + std::string(file.begin(), file.end()) + "\r\n");
  }
  if (!laidOut) {
    if (error) *error = L"cannot lay out the plugin folder from " + bin;
    return false;
  }
  m_Host.reset(new SimHost());
  StopTraceCapture();  // nobody listens: the trace costs what it costs in Far
  m_Resident = m_Host->Load(m_Folder.File(LoaderNameFor(kResident)));
  if (!m_Resident->Loaded()) {
    if (error) *error = L"the resident loader does not load";
    return false;
  }
  // The same order as a real start: global info, start-up info, then plugin info, whose menu GUID
  // is needed below.
  m_Resident->GetGlobalInfo();
  m_Resident->SetStartupInfo();
  PluginInfoCopy info = m_Resident->GetPluginInfo();
  // GetModuleHandleW adds no reference, so these handles hold only while the resident plugin keeps
  // both modules loaded.
  m_Kestrix = GetModuleHandleW(m_Folder.File(L"Kestrix.dll").c_str());
  HMODULE ui = GetModuleHandleW(m_Folder.File(kResident).c_str());
  auto psi = From<const far2::PluginStartupInfo*(WINAPI*)()>(ui, "UiStartupInfo");
  m_Psi = psi ? psi() : nullptr;
  if (!m_Kestrix || !m_Psi || info.PluginMenu.Guids.empty()) {
    if (error) *error = L"the resident plugin did not start";
    return false;
  }
  m_MenuItem = info.PluginMenu.Guids[0];
  auto alloc = From<void*(WINAPI*)(unsigned)>(m_Kestrix, "ProbeAlloc");
  auto release = From<void(WINAPI*)(void*)>(m_Kestrix, "ProbeFree");
  if (!alloc || !release) {
    if (error) *error = L"Kestrix.dll is not the test-only build";
    return false;
  }
  // The heap handle is learned from a sample block, which must stay allocated until the walk has
  // found it as a busy entry.
  void* block = alloc(24);
  m_PrivateHeap = HeapOf(block);
  release(block);
  if (!m_PrivateHeap) {
    if (error) *error = L"Kestrix's private heap is not among the process heaps";
    return false;
  }
  return true;
}

bool SoakDriver::LoadUnload(int cycles) {
  const std::wstring loader = m_Folder.File(LoaderNameFor(kCycled));
  for (int i = 0; i < cycles; ++i) {
    // Being the newest host, this one answers the services during the cycle; when it is destroyed
    // the resident's host is current again.
    SimHost host;  // current for the cycle; unloads what it loaded
    StopTraceCapture();
    HostedPlugin* p = host.Load(loader);
    bool ok = p->Loaded();
    if (ok) {
      p->GetGlobalInfo();
      p->SetStartupInfo();
      PluginInfoCopy info = p->GetPluginInfo();
      ok = !info.PluginMenu.Guids.empty();
      if (ok) p->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[0]);
    }
    // Unloading happens while capture is still off; capture then goes back on for the host's
    // destructor to stop. A failed cycle is reported only after both, so it leaves the count
    // balanced too.
    host.UnloadAll();
    StartTraceCapture();
    if (!ok) return Fail(L"load cycle " + std::to_wstring(i) + L" failed");
  }
  return true;
}

bool SoakDriver::OneCall(long long n) {
  const far2::PluginStartupInfo* psi = static_cast<const far2::PluginStartupInfo*>(m_Psi);
  int kind = (int)(n % 10);
  // With m_Kinds "27", call 5 takes index 5 % 2 = 1, the character '7', and so kind 7. Without a
  // restriction call 25 is kind 5.
  if (!m_Kinds.empty()) kind = m_Kinds[(size_t)(n % (long long)m_Kinds.size())] - L'0';
  switch (kind) {
    case 0:
      return m_Resident->GetPluginInfo().PluginMenu.Count == 2;
    case 1: {
      const wchar_t* items[] = {L"Soak", L"Line", L"OK"};
      // No answers are scripted, so the host's empty queue gives -1; any other value means the
      // result was changed on its way back. The menu below relies on the same rule.
      return psi->Message(psi->ModuleNumber, far2::FMSG_WARNING, nullptr, items, 3, 1) == -1;
    }
    case 2: {
      far2::FarMenuItem items[] = {{L"One", 0, 0, 0}, {L"Two", 1, 0, 0}};
      const int keys[] = {VK_F2, 0};
      int code = 0;
      return psi->Menu(psi->ModuleNumber, -1, -1, 0, 0, L"Soak", nullptr, nullptr, keys, &code, items, 2) == -1;
    }
    case 3:
      return psi->AdvControl(psi->ModuleNumber, far2::ACTL_GETFARVERSION, nullptr) != 0;
    case 4:
      return psi->GetMsg(psi->ModuleNumber, 1) != nullptr;
    case 5: {
      wchar_t name[32];
      // Kinds 5, 7, 8 and 9 are made for their side effects on memory and handles; their results
      // are not judged.
      psi->FSF->FarKeyToName(0x10074 /* F5 */, name, 32);
      return true;
    }
    case 6: {
      far2::FarDialogItem items[2];
      memset(items, 0, sizeof(items));
      items[0].Type = far2::DI_TEXT;
      items[0].PtrData = L"Soak text";
      items[1].Type = far2::DI_EDIT;
      items[1].X1 = 1;
      items[1].X2 = 20;
      items[1].Y1 = 1;
      items[1].PtrData = L"edit";
      HANDLE h = psi->DialogInit(psi->ModuleNumber, -1, -1, 30, 5, nullptr, items, 2, 0, 0, nullptr, 0);
      if (h == INVALID_HANDLE_VALUE || !h) return false;
      wchar_t text[32] = {};
      // The dialog is never run: the edit text must survive the trip into the host's dialog and
      // back. The dialog is freed before the comparison, so a mismatch leaves none behind.
      psi->SendDlgMessage(h, far2::DM_GETTEXTPTR, 1, reinterpret_cast<LONG_PTR>(text));
      psi->DialogFree(h);
      return wcscmp(text, L"edit") == 0;
    }
    case 7:
      psi->Text(0, 0, 0x1F, L"soak");
      return true;
    case 8: {
      wchar_t out[64] = {};
      psi->InputBox(L"Soak", L"Text", nullptr, L"x", out, 64, nullptr, 0);
      return true;
    }
    default:
      m_Resident->Open(far3::OPEN_PLUGINSMENU, &m_MenuItem);
      return true;
  }
}

bool SoakDriver::MixedCalls(long long calls) {
  for (long long n = 0; n < calls; ++n) {
    if (!OneCall(n)) return Fail(L"call " + std::to_wstring(n) + L" of the mix answered wrongly");
    // The host's own records of the calls would grow without end.
    if (n % 256 == 255) {
      // In 1000 calls this clears after calls 255, 511 and 767; the clearing after the loop drops
      // the last 232, so they do not count in a later Measure.
      m_Host->ClearCalls();
      m_Host->ClearTrace();
    }
  }
  m_Host->ClearCalls();
  m_Host->ClearTrace();
  return true;
}

// A figure whose export or heap is unavailable keeps its default, so -1 blocks means not measured,
// unlike 0.
SoakFigures SoakDriver::Measure() {
  SoakFigures f;
  if (m_Kestrix) {
    if (auto live = From<long(WINAPI*)()>(m_Kestrix, "ProbeLiveBlocks")) f.liveBlocks = live();
    if (auto out = From<unsigned(WINAPI*)()>(m_Kestrix, "ProbeHandedOut")) f.handedOut = out();
    if (auto valid = From<BOOL(WINAPI*)()>(m_Kestrix, "ProbeHeapValid")) f.heapValid = valid() != FALSE;
  }
  if (m_PrivateHeap && HeapLock(m_PrivateHeap)) {
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = nullptr;
    f.walkedBlocks = 0;
    while (HeapWalk(m_PrivateHeap, &entry)) {
      // Committed size is given only in region entries, where the Region part of the union is
      // valid; block entries are counted instead.
      if (entry.wFlags & PROCESS_HEAP_REGION) f.committed += entry.Region.dwCommittedSize;
      else if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++f.walkedBlocks;
    }
    HeapUnlock(m_PrivateHeap);
  }
  f.handles = HandleCount();
  f.privateBytes = PrivateBytes();
  return f;
}

}  // namespace simhost
