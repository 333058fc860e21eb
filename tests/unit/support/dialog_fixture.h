// An instance whose psi3 is the simulated host's, with its dialog manager,
// for the dialog translators. Every test ends with no dialog record alive
// and the private heap back where it started.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "core/module_state.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "dialog_engine.h"
#include "dialogs/dialog_messages.h"
#include "dialogs/dialog_wrapper.h"
#include "host_services.h"
#include "sim_host.h"

namespace dialog_test {

const GUID kPluginGuid = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kSecondPluginGuid = {0x22222222, 0x3333, 0x4444, {2, 3, 4, 5, 6, 7, 8, 9}};
const GUID kDialogsGuid = {0xD1A10000, 0x4444, 0x5555, {9, 8, 7, 6, 5, 4, 3, 2}};

// The Far 2 dialog procedure of the tests calls the current test's handler.
typedef std::function<LONG_PTR(HANDLE, int, int, LONG_PTR)> Far2Handler;

// Each test gets its own fixture object, so received and handler start empty. SetUp publishes the
// object through Current(), which is how the static Proc finds it.
class DialogFixture : public ::testing::Test {
 public:
  struct Received {
    HANDLE hDlg;
    int Msg;
    int Param1;
    LONG_PTR Param2;
  };
  // Returns a reference so that SetUp and TearDown can assign the one shared pointer. It is null
  // outside a test, and Proc uses it unchecked, so no dialog may call Proc after TearDown.
  static DialogFixture*& Current() {
    static DialogFixture* current = nullptr;
    return current;
  }
  std::vector<Received> received;

 protected:
  void SetUp() override {
    kestrix::ModuleStartup(GetModuleHandleW(nullptr));
    // Read after the module has started but before the instance is allocated, so the count matches
    // again only once the instance itself has been deleted.
    baseline = kestrix::WrapperHeapLiveBlocks();
    kestrix::LoaderInfo info;
    memset(&info, 0, sizeof(info));
    info.StructSize = kestrix::LOADERINFO_SIZE;
    wpi = kestrix::WrapperNew<kestrix::WrappedPlugin>(&info);
    ASSERT_NE(nullptr, wpi);
    wcscpy(wpi->ms_PluginFile, L"dlgtest.dll");
    wpi->m_PluginGuid = kPluginGuid;
    host.AddKnownPlugin(kPluginGuid);
    wpi->m_DialogsGuid = kDialogsGuid;
    simhost::FillStandardFunctions(&wpi->fsf3);
    simhost::FillStartupInfo(&wpi->psi3, L"dlgtest.dll", &wpi->fsf3);
    Current() = this;
  }
  void TearDown() override {
    // Checked before the instance goes, so a leftover dialog is reported by name and not just as a
    // difference in the block count.
    EXPECT_EQ(0u, kestrix::LiveDialogWrappers()) << "a dialog record was not freed";
    kestrix::WrapperDelete(wpi);
    EXPECT_EQ(baseline, kestrix::WrapperHeapLiveBlocks()) << "blocks of the private heap leaked";
    kestrix::ModuleShutdown();
    Current() = nullptr;
  }

  // Records the message before dispatching it, so a handler already finds its own message in
  // received, and nested messages follow the one that caused them. A handler's result is final:
  // one that wants the default behaviour must call DefDlgProc itself.
  static LONG_PTR WINAPI Proc(HANDLE hDlg, int Msg, int Param1, LONG_PTR Param2) {
    DialogFixture* t = Current();
    t->received.push_back({hDlg, Msg, Param1, Param2});
    if (t->handler) return t->handler(hDlg, Msg, Param1, Param2);
    return kestrix::DefDlgProc(t->wpi, hDlg, Msg, Param1, Param2);
  }

  HANDLE Init(far2::FarDialogItem* items, unsigned count, bool withProc = true, DWORD flags = 0,
              LONG_PTR param = 0) {
    return kestrix::DialogInit(wpi, 0, 3, 2, 44, 14, L"Topic", items, count, 0, flags,
                               withProc ? &Proc : nullptr, param);
  }
  LONG_PTR Send(HANDLE h, int msg, int p1, LONG_PTR p2) {
    return kestrix::SendDlgMessage(wpi, h, msg, p1, p2);
  }
  // Lets tests pass a structure's address without a cast. A literal 0 takes the LONG_PTR overload;
  // nullptr matches neither.
  template <typename T>
  LONG_PTR Send(HANDLE h, int msg, int p1, T* p2) {
    return kestrix::SendDlgMessage(wpi, h, msg, p1, reinterpret_cast<LONG_PTR>(p2));
  }
  simhost::DialogEngine& Engine() { return host.Dialogs(); }
  // The handle given to the plugin is the DialogWrapper's own address, so this works only while
  // that record is alive.
  HANDLE HostHandle(HANDLE h) { return static_cast<kestrix::DialogWrapper*>(h)->mh_Dlg3; }
  simhost::HostDialog* HostOf(HANDLE h) { return Engine().Find(HostHandle(h)); }
  // Host calls of one service whose Msg is `msg`.
  std::vector<simhost::HostCall> HostMessages(const char* service, long long msg) {
    std::vector<simhost::HostCall> out;
    for (const simhost::HostCall& c : host.CallsOf(service))
      if (c.Int("Msg") == msg) out.push_back(c);
    return out;
  }
  // The Far 2 messages the plugin's procedure received, in order.
  std::vector<int> Far2Messages() const {
    std::vector<int> out;
    for (const Received& r : received) out.push_back(r.Msg);
    return out;
  }
  // Each comparison adds 0 or 1: with messages 1, 5, 5 received, CountOf(5) is 2.
  int CountOf(int msg) const {
    int n = 0;
    for (const Received& r : received) n += r.Msg == msg;
    return n;
  }

  // As a member, the host is built before SetUp and destroyed after TearDown, so it outlives the
  // instance that calls it.
  simhost::SimHost host;
  kestrix::WrappedPlugin* wpi = nullptr;
  long baseline = 0;
  // While this is empty, Proc answers with DefDlgProc.
  Far2Handler handler;
};

// Fields without a parameter are zeroed. Only the pointer to the text is stored, so the text must
// outlive the item.
inline far2::FarDialogItem Item(int type, int x1, int y1, int x2, int y2, const wchar_t* text,
                                DWORD flags = 0) {
  far2::FarDialogItem item;
  memset(&item, 0, sizeof(item));
  item.Type = type;
  item.X1 = x1;
  item.Y1 = y1;
  item.X2 = x2;
  item.Y2 = y2;
  item.PtrData = text;
  item.Flags = flags;
  return item;
}

}  // namespace dialog_test
