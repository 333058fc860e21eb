// Cost of Far 2 dialogs through Kestrix against the same work done natively
// against the simulated Far 3 host, measured in the same run:
//   - a dialog of 100 items made, run (closed at once) and freed: the Far 2
//     plugin's DialogInit/DialogRun/DialogFree through the translators
//     against a Far 3 plugin calling the host's DialogInit/DialogRun/
//     DialogFree with the same items already in Far 3 form;
//   - 100,000 DM_GETCHECK: psi2.SendDlgMessage through the translator
//     against the host's SendDlgMessage called directly.
// Prints microseconds per operation, the baseline and the ratio.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "api/far2.h"
#include "bench_common.h"
#include "api/far3.h"
#include "core/module_state.h"
#include "core/trace.h"
#include "trace_capture.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "dialog_engine.h"
#include "dialogs/dialog_messages.h"
#include "dialogs/dialog_wrapper.h"
#include "host_services.h"
#include "sim_host.h"

namespace {

constexpr int kItems = 100;
constexpr int kDialogs = 200;      // per round
constexpr int kChecks = 100000;    // per round
constexpr int kRounds = 5;         // best of

kestrix::WrappedPlugin* g_Wpi = nullptr;
far3::PluginStartupInfo* g_Psi3 = nullptr;

// A plugin's procedure of each kind that leaves everything to the host.
LONG_PTR WINAPI Far2Proc(HANDLE hDlg, int Msg, int Param1, LONG_PTR Param2) {
  return kestrix::DefDlgProc(g_Wpi, hDlg, Msg, Param1, Param2);
}
intptr_t WINAPI Far3Proc(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2) {
  return g_Psi3->DefDlgProc(hDlg, Msg, Param1, Param2);
}

far2::FarListItem g_List2Items[5] = {{0, L"one", {}}, {0, L"two", {}}, {0, L"three", {}}, {0, L"four", {}},
                                     {0, L"five", {}}};
far2::FarList g_List2 = {5, g_List2Items};
far3::FarListItem g_List3Items[5];
far3::FarList g_List3 = {sizeof(far3::FarList), 5, g_List3Items};

// A box, 40 check boxes, 10 radio buttons, 20 edits, 20 labels, 5 combo
// boxes and 4 buttons, in both forms.
void BuildItems(std::vector<far2::FarDialogItem>& i2, std::vector<far3::FarDialogItem>& i3) {
  for (int k = 0; k < 5; ++k) {
    memset(&g_List3Items[k], 0, sizeof(g_List3Items[k]));
    g_List3Items[k].Text = g_List2Items[k].Text;
  }
  i2.assign(kItems, far2::FarDialogItem());
  i3.assign(kItems, far3::FarDialogItem());
  for (int k = 0; k < kItems; ++k) {
    far2::FarDialogItem& a = i2[k];
    far3::FarDialogItem& b = i3[k];
    memset(&a, 0, sizeof(a));
    memset(&b, 0, sizeof(b));
    int type = k == 0 ? far2::DI_DOUBLEBOX
               : k <= 40 ? far2::DI_CHECKBOX
               : k <= 50 ? far2::DI_RADIOBUTTON
               : k <= 70 ? far2::DI_EDIT
               : k <= 90 ? far2::DI_TEXT
               : k <= 95 ? far2::DI_COMBOBOX
                         : far2::DI_BUTTON;
    a.Type = type;
    a.X1 = 2 + k % 3 * 20;
    a.Y1 = 1 + k / 3;
    a.X2 = a.X1 + 18;
    a.Y2 = a.Y1;
    a.PtrData = L"Item text";
    a.Selected = type == far2::DI_CHECKBOX ? k % 2 : 0;
    if (type == far2::DI_EDIT) a.History = L"bench";
    if (type == far2::DI_COMBOBOX) a.ListItems = &g_List2;
    b.Type = static_cast<far3::FARDIALOGITEMTYPES>(type);
    b.X1 = a.X1;
    b.Y1 = a.Y1;
    b.X2 = a.X2;
    b.Y2 = a.Y2;
    b.Data = a.PtrData;
    if (type == far2::DI_CHECKBOX) b.Selected = a.Selected;
    if (type == far2::DI_EDIT) b.History = a.History;
    if (type == far2::DI_COMBOBOX) b.ListItems = &g_List3;
  }
}

template <typename Fn>
double Best(Fn fn, int count, simhost::SimHost& host) {
  double best = 1e30;
  for (int r = 0; r < kRounds; ++r) {
    host.ClearCalls();
    double start = bench::Seconds();
    fn();
    double t = (bench::Seconds() - start) / count;
    if (t < best) best = t;
  }
  return best;
}

// One line: the figure, its baseline of the same run (named) and the ratio.
void Print(const char* what, double kestrix, double baseline, const char* baselineName = "native") {
  printf("%-44s %10.3f us   %-22s %10.3f us   ratio %6.2f\n", what, kestrix * 1e6, baselineName, baseline * 1e6,
         baseline > 0 ? kestrix / baseline : 0.0);
}

}  // namespace

int main() {
  kestrix::ModuleStartup(GetModuleHandleW(nullptr));
  simhost::SimHost host;
  // The host captures the trace for the tests; a Far user's process has
  // nobody listening, which is what is measured here.
  simhost::StopTraceCapture();
  // Measured around the instance: what it keeps for reuse goes with it.
  long blocks = kestrix::WrapperHeapLiveBlocks();
  kestrix::LoaderInfo info;
  memset(&info, 0, sizeof(info));
  info.StructSize = kestrix::LOADERINFO_SIZE;
  g_Wpi = kestrix::WrapperNew<kestrix::WrappedPlugin>(&info);
  wcscpy(g_Wpi->ms_PluginFile, L"bench.dll");
  simhost::FillStandardFunctions(&g_Wpi->fsf3);
  simhost::FillStartupInfo(&g_Wpi->psi3, L"bench.dll", &g_Wpi->fsf3);
  g_Psi3 = &g_Wpi->psi3;
  far3::PluginStartupInfo& psi3 = g_Wpi->psi3;
  const GUID id = {0xBE7C0000, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

  std::vector<far2::FarDialogItem> items2;
  std::vector<far3::FarDialogItem> items3;
  BuildItems(items2, items3);

  printf("Far 2 dialogs through Kestrix against the simulated Far 3 host, nobody listening (best of %d rounds)\n", kRounds);
  double viaKestrix = Best(
      [&] {
        for (int n = 0; n < kDialogs; ++n) {
          HANDLE h = kestrix::DialogInit(g_Wpi, 0, -1, -1, 64, 40, L"Topic", items2.data(), kItems, 0, 0,
                                         &Far2Proc, 0);
          kestrix::DialogRun(g_Wpi, h);
          kestrix::DialogFree(g_Wpi, h);
        }
      },
      kDialogs, host);
  double native = Best(
      [&] {
        for (int n = 0; n < kDialogs; ++n) {
          HANDLE h = psi3.DialogInit(&id, &id, -1, -1, 64, 40, L"Topic", items3.data(), kItems, 0, 0, &Far3Proc,
                                     nullptr);
          psi3.DialogRun(h);
          psi3.DialogFree(h);
        }
      },
      kDialogs, host);
  Print("100-item dialog: init + run + free", viaKestrix, native);

  HANDLE h2 = kestrix::DialogInit(g_Wpi, 0, -1, -1, 64, 40, nullptr, items2.data(), kItems, 0, 0, &Far2Proc, 0);
  kestrix::SendDlgMessage(g_Wpi, h2, far2::DM_GETFOCUS, 0, 0);  // the host dialog, made once
  HANDLE h3 = static_cast<kestrix::DialogWrapper*>(h2)->mh_Dlg3;
  volatile LONG_PTR sink = 0;
  double checkKestrix = Best(
      [&] {
        for (int n = 0; n < kChecks; ++n) sink = sink + kestrix::SendDlgMessage(g_Wpi, h2, far2::DM_GETCHECK, 1 + n % 40, 0);
      },
      kChecks, host);
  double checkNative = Best(
      [&] {
        for (int n = 0; n < kChecks; ++n) sink = sink + psi3.SendDlgMessage(h3, far3::DM_GETCHECK, 1 + n % 40, nullptr);
      },
      kChecks, host);
  Print("DM_GETCHECK", checkKestrix, checkNative);
  // The part of each translated call that is its pair of trace lines.
  double trace = Best(
      [&] {
        for (int n = 0; n < kChecks / 10; ++n) kestrix::TraceScope scope(L"psi2.SendDlgMessage(25,1,0)", L"bench.dll");
      },
      kChecks / 10, host);
  Print("  of which the trace lines of one call", trace, checkNative, "native DM_GETCHECK");
  kestrix::DialogFree(g_Wpi, h2);

  kestrix::WrapperDelete(g_Wpi);
  long leaked = kestrix::WrapperHeapLiveBlocks() - blocks;
  printf("private heap blocks left over by the runs: %ld\n", leaked);
  kestrix::ModuleShutdown();
  return leaked == 0 ? 0 : 1;
}
