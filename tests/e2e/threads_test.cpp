// Other threads through the loader: a Far 2 plugin's own thread calls the
// services while the host's main thread is inside a translated call, and the
// two run side by side; synchronisation events asked for from a worker come
// back on the main thread as Far 3 delivers them. The trace counts nesting
// on the main thread only: another thread's lines take the main thread's
// indentation of the moment and never shift it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "settings_advcontrol.h"
#include "support/loader_fixture.h"

namespace e2e {
namespace {

// One parsed trace line: "<title 24>:T<thread>(h:mm:ss) <indent><text>".
struct TraceLine {
  DWORD thread = 0;
  size_t indent = 0;
  std::wstring text;
};

bool Parse(const std::wstring& line, TraceLine* out) {
  size_t t = line.find(L":T", 0);
  if (t != 24) return false;
  size_t open = line.find(L'(', t), close = line.find(L") ", t);
  if (open == std::wstring::npos || close == std::wstring::npos) return false;
  out->thread = wcstoul(line.c_str() + t + 2, nullptr, 10);
  size_t p = close + 2;
  size_t q = line.find_first_not_of(L' ', p);
  if (q == std::wstring::npos) return false;
  out->indent = q - p;
  out->text = line.substr(q);
  return true;
}

std::vector<TraceLine> Lines(const simhost::SimHost& host) {
  std::vector<TraceLine> lines;
  for (const std::wstring& raw : host.TraceLines()) {
    TraceLine l;
    if (Parse(raw, &l)) lines.push_back(l);
  }
  return lines;
}

bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.compare(0, wcslen(prefix), prefix) == 0; }

// Runs `body` on a thread of its own and waits for it.
template <typename Fn>
DWORD RunOnThread(Fn body) {
  struct Box {
    Fn* fn;
    static DWORD WINAPI Run(void* p) {
      (*static_cast<Box*>(p)->fn)();
      return 0;
    }
  } box{&body};
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, &Box::Run, &box, 0, &id);
  if (!h) return 0;
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
  return id;
}

class Threads : public LoaderTest {
 protected:
  const far2::PluginStartupInfo* StartUi() {
    Prepare(FolderSpec().Plugin(L"far2ui.dll"));
    Start();
    HMODULE ui = GetModuleHandleW(folder.File(L"far2ui.dll").c_str());
    if (!ui) return nullptr;
    auto get = reinterpret_cast<const far2::PluginStartupInfo*(WINAPI*)()>(GetProcAddress(ui, "UiStartupInfo"));
    return get ? get() : nullptr;
  }
};

TEST_F(Threads, ServicesCalledFromAnotherThreadInsideATranslatedCall) {
  const far2::PluginStartupInfo* psi = StartUi();
  ASSERT_NE(nullptr, psi);
  ASSERT_EQ(2u, info.PluginMenu.Count);
  host.SetMacroArea(far3::MACROAREA_EDITOR);
  const DWORD mainThread = GetCurrentThreadId();
  DWORD worker = 0;
  intptr_t shortCurrent = -1, shortOther = -1;
  far2::WindowInfo window;
  memset(&window, 0, sizeof(window));
  bool once = false;
  host.SetHandler("Message", [&](const simhost::HostCall&) -> long long {
    if (once) return 0;
    once = true;
    // The plugin's own thread, while the main thread waits inside psi.Message.
    worker = RunOnThread([&] {
      psi->GetMsg(psi->ModuleNumber, 0);
      window.Pos = -1;
      shortCurrent = psi->AdvControl(psi->ModuleNumber, far2::ACTL_GETSHORTWINDOWINFO, &window);
      far2::WindowInfo second;
      memset(&second, 0, sizeof(second));
      second.Pos = 2;
      shortOther = psi->AdvControl(psi->ModuleNumber, far2::ACTL_GETSHORTWINDOWINFO, &second);
    });
    return 0;
  });
  host.ClearTrace();
  plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[1]);
  plugin->GetPluginInfo();
  ASSERT_NE(0u, worker);
  ASSERT_NE(mainThread, worker);

  // From another thread only the current window is answered, its type
  // taken from the host's macro area.
  EXPECT_EQ(1, shortCurrent);
  EXPECT_EQ(far2::WTYPE_EDITOR, window.Type);
  EXPECT_EQ(1, window.Current);
  EXPECT_EQ(0, shortOther);

  std::vector<TraceLine> lines = Lines(host);
  size_t messageIndent = 0, workerLines = 0;
  bool sawMessage = false;
  for (const TraceLine& l : lines) {
    if (l.thread == mainThread && StartsWith(l.text, L"psi2.Message") && !sawMessage) {
      sawMessage = true;
      messageIndent = l.indent;
    }
  }
  ASSERT_TRUE(sawMessage) << JoinLines(host.TraceLines());
  EXPECT_EQ(2u, messageIndent) << "psi2.Message nests inside OpenW";
  for (const TraceLine& l : lines) {
    if (l.thread != worker) continue;
    ++workerLines;
    // The main thread is inside OpenW and psi2.Message: two levels.
    EXPECT_EQ(messageIndent + 2, l.indent) << std::string(l.text.begin(), l.text.end());
  }
  EXPECT_GE(workerLines, 6u) << "begin and end of three calls";
  // The worker's calls shifted nothing: the main thread's next call starts
  // at the left margin again.
  const TraceLine& last = lines.back();
  EXPECT_EQ(mainThread, last.thread);
  bool sawInfo = false;
  for (const TraceLine& l : lines)
    if (l.thread == mainThread && StartsWith(l.text, L"GetPluginInfoW")) {
      sawInfo = true;
      EXPECT_EQ(0u, l.indent);
    }
  EXPECT_TRUE(sawInfo);
}

// A plugin thread that keeps calling services until told to stop (and has
// made at least 50 rounds).
struct SideBySide {
  const far2::PluginStartupInfo* psi;
  volatile LONG* stop;
  int* calls;
  static DWORD WINAPI Run(void* p) {
    SideBySide* a = static_cast<SideBySide*>(p);
    while (!*a->stop || *a->calls < 50) {
      a->psi->GetMsg(a->psi->ModuleNumber, 1);
      far2::WindowInfo w;
      memset(&w, 0, sizeof(w));
      w.Pos = -1;
      a->psi->AdvControl(a->psi->ModuleNumber, far2::ACTL_GETSHORTWINDOWINFO, &w);
      ++*a->calls;
    }
    return 0;
  }
};

TEST_F(Threads, AWorkerAndTheMainThreadCallSideBySide) {
  const far2::PluginStartupInfo* psi = StartUi();
  ASSERT_NE(nullptr, psi);
  const DWORD mainThread = GetCurrentThreadId();
  volatile LONG stop = 0;
  int workerCalls = 0;
  SideBySide args{psi, &stop, &workerCalls};
  host.ClearTrace();
  DWORD workerId = 0;
  HANDLE worker = CreateThread(nullptr, 0, &SideBySide::Run, &args, 0, &workerId);
  ASSERT_NE(nullptr, worker);
  for (int i = 0; i < 200; ++i) {
    simhost::PluginInfoCopy again = plugin->GetPluginInfo();
    ASSERT_EQ(2u, again.PluginMenu.Count);
  }
  InterlockedExchange(&stop, 1);
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  plugin->GetPluginInfo();

  std::vector<TraceLine> lines = Lines(host);
  size_t mainBegins = 0, fromWorker = 0;
  for (const TraceLine& l : lines) {
    if (l.thread == mainThread) {
      // GetPluginInfoW at the margin, the plugin's GetMsg calls inside it
      // one level in, whatever the worker did meanwhile.
      if (StartsWith(l.text, L"GetPluginInfoW") || StartsWith(l.text, L"-end- GetPluginInfoW")) {
        ++mainBegins;
        EXPECT_EQ(0u, l.indent);
      } else {
        EXPECT_EQ(2u, l.indent) << std::string(l.text.begin(), l.text.end());
      }
    } else if (l.thread == workerId) {
      ++fromWorker;
      // The main thread's level of the moment: 0, 1 inside GetPluginInfoW,
      // 2 inside its GetMsg.
      EXPECT_TRUE(l.indent == 0 || l.indent == 2 || l.indent == 4) << l.indent;
    }
  }
  EXPECT_EQ(2u * 201, mainBegins);
  EXPECT_EQ(4u * (size_t)workerCalls, fromWorker);
}

class Synchro : public LoaderTest {
 protected:
  void SetUp() override {
    Prepare(FolderSpec().Plugin(L"far2synchro.dll"));
    Start();
    sample_ = GetModuleHandleW(folder.File(L"far2synchro.dll").c_str());
    ASSERT_NE(nullptr, sample_);
  }
  template <typename Fn>
  Fn From(const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(sample_, name));
  }
  intptr_t Deliver(void* param) {
    far3::ProcessSynchroEventInfo event = {sizeof(event), far3::SE_COMMONSYNCHRO, param};
    return plugin->Call("ProcessSynchroEventW", &event);
  }
  HMODULE sample_ = nullptr;
};

TEST_F(Synchro, EventsAskedForByAWorkerComeBackOnTheMainThread) {
  ASSERT_TRUE(plugin->HasExport("ProcessSynchroEventW"));
  ASSERT_EQ(1u, info.PluginMenu.Count);
  host.SetMacroArea(far3::MACROAREA_EDITOR);
  host.ClearTrace();
  plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[0]);
  ASSERT_TRUE(From<BOOL(WINAPI*)(DWORD)>("SynchroWorkerDone")(20000));
  const DWORD worker = From<DWORD(WINAPI*)()>("SynchroWorkerThread")();
  EXPECT_NE(GetCurrentThreadId(), worker);
  EXPECT_EQ(far2::WTYPE_EDITOR, From<int(WINAPI*)()>("SynchroWindowType")());

  // The host queued the eight requests with their parameters, in order.
  std::vector<void*> queued = host.Model<simhost::HostConsole>().SynchroParams();
  ASSERT_EQ(8u, queued.size());
  for (size_t k = 0; k < queued.size(); ++k) EXPECT_EQ(reinterpret_cast<void*>(k + 1), queued[k]);
  size_t workerAdvLines = 0;
  for (const TraceLine& l : Lines(host))
    if (l.thread == worker && Contains(l.text, L"psi2.AdvControl(")) ++workerAdvLines;
  EXPECT_EQ(2u * 9, workerAdvLines) << JoinLines(host.TraceLines());

  // Far 3 delivers them from its main loop to the plugin that asked; the
  // plugin gets each parameter, once.
  EXPECT_EQ(8u, host.Model<simhost::HostConsole>().DeliverSynchroEvents());
  EXPECT_EQ(0u, host.Model<simhost::HostConsole>().DeliverSynchroEvents());
  ASSERT_EQ(8, From<int(WINAPI*)()>("SynchroDelivered")());
  auto delivery = From<BOOL(WINAPI*)(int, void**, DWORD*)>("SynchroDelivery");
  for (int k = 0; k < 8; ++k) {
    void* param = nullptr;
    DWORD thread = 0;
    EXPECT_TRUE(delivery(k, &param, &thread)) << "a common synchronisation event";
    EXPECT_EQ(reinterpret_cast<void*>((INT_PTR)k + 1), param);
    EXPECT_EQ(GetCurrentThreadId(), thread);
  }
}

TEST_F(Synchro, AnEventDeliveredOnAnotherThreadLeavesTheMainThreadsNesting) {
  host.ClearTrace();
  DWORD other = RunOnThread([&] { EXPECT_EQ(0, Deliver(reinterpret_cast<void*>(0x55))); });
  ASSERT_EQ(1, From<int(WINAPI*)()>("SynchroDelivered")());
  void* param = nullptr;
  DWORD thread = 0;
  EXPECT_TRUE(From<BOOL(WINAPI*)(int, void**, DWORD*)>("SynchroDelivery")(0, &param, &thread));
  EXPECT_EQ(reinterpret_cast<void*>(0x55), param);
  EXPECT_EQ(other, thread);
  EXPECT_EQ(0, Deliver(reinterpret_cast<void*>(0x66)));
  std::vector<TraceLine> lines = Lines(host);
  ASSERT_EQ(4u, lines.size()) << JoinLines(host.TraceLines());
  EXPECT_EQ(other, lines[0].thread);
  EXPECT_EQ(GetCurrentThreadId(), lines[2].thread);
  for (const TraceLine& l : lines) {
    EXPECT_EQ(0u, l.indent);
    EXPECT_TRUE(StartsWith(l.text, L"ProcessSynchroEventW") || StartsWith(l.text, L"-end- ProcessSynchroEventW"));
  }
}

}  // namespace
}  // namespace e2e
