// Far 2 dialogs from end to end: the far2dialog sample builds its dialogs
// with psi.DialogInit/DialogRun/DialogFree through the loader and Kestrix;
// the simulated host shows them, plays the user's input and answers the
// plugin's messages; the test reads back what the plugin saw.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../plugins/far2dialog/far2dialog.h"
#include "api/far2.h"
#include "dialog_engine.h"
#include "support/loader_fixture.h"

namespace e2e {
namespace {

using namespace far2dialog;
using simhost::DialogInput;
using simhost::HostCall;

const GUID kPluginGuid = {0xD1A10C0D, 0x1234, 0x4321, {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88}};
const GUID kDialogsGuid = {0xD1A1D1A1, 0x5555, 0x4555, {0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98}};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class Dialogs : public LoaderTest {
 protected:
  void StartSample() {
    Prepare(FolderSpec().Plugin(L"far2dialog.dll").Ini(
        "[Plugin]\r\nPluginFile=far2dialog.dll\r\nTitle=far2dialog\r\nGUID=" +
        Narrow(simhost::GuidText(kPluginGuid)) + "\r\nDialogsGUID=" + Narrow(simhost::GuidText(kDialogsGuid)) +
        "\r\n"));
    Start();
    HMODULE sample = GetModuleHandleW(folder.File(L"far2dialog.dll").c_str());
    ASSERT_NE(nullptr, sample);
    typedef const Values*(WINAPI * ValuesFn)();
    ValuesFn fn = reinterpret_cast<ValuesFn>(GetProcAddress(sample, "DlgValues"));
    ASSERT_NE(nullptr, fn);
    values = fn();
    ASSERT_EQ(2u, info.PluginMenu.Guids.size());
  }
  void OpenItem(int item) { plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[item]); }
  simhost::DialogEngine& Engine() { return host.Dialogs(); }
  // The host's copy of the last dialog, kept alive by a probe on DialogFree.
  void KeepLastDialog() {
    host.SetHandler("DialogFree", [this](const HostCall& c) -> long long {
      simhost::HostDialog* d = Engine().Find((HANDLE)(UINT_PTR)c.Int("hDlg"));
      if (d) {
        last = *d;
        rendered = Engine().Render((HANDLE)(UINT_PTR)c.Int("hDlg"));
      }
      Engine().Free((HANDLE)(UINT_PTR)c.Int("hDlg"));
      return 0;
    });
  }
  std::vector<std::wstring> MessageLines() {
    std::vector<std::wstring> lines;
    for (const HostCall& c : host.CallsOf("Message"))
      for (const std::wstring& l : c.items) lines.push_back(l);
    return lines;
  }

  const Values* values = nullptr;
  simhost::HostDialog last;
  std::wstring rendered;
};

TEST_F(Dialogs, TheConfigurationDialogAsTheUserFillsIt) {
  StartSample();
  KeepLastDialog();
  host.AnswerMessage(0);
  Engine().ScriptRun({DialogInput::Click(CI_LOGGING), DialogInput::Type(CI_NAME, L"build-01"),
                      DialogInput::Pick(CI_MODE, 2), DialogInput::Pick(CI_COLORS, 2),
                      DialogInput::Click(CI_ADVANCED), DialogInput::Click(CI_SAFE), DialogInput::Click(CI_OK)});
  OpenItem(0);
  EXPECT_EQ(CI_OK, values->result);
  EXPECT_EQ(1, values->logging);
  EXPECT_EQ(1, values->loggingInArray);  // the plugin's array after the run
  EXPECT_EQ(1, values->verboseEnabled);
  EXPECT_EQ(1, values->advanced);
  EXPECT_EQ(1, values->retriesShown);
  EXPECT_EQ(0, values->fast);
  EXPECT_EQ(1, values->safe);
  EXPECT_STREQ(L"build-01", values->name);
  EXPECT_STREQ(L"8080", values->port);
  EXPECT_EQ(2, values->mode);
  EXPECT_STREQ(L"Off", values->modeText);
  EXPECT_EQ(3, values->modeItems);
  EXPECT_EQ(2, values->color);
  EXPECT_EQ(0x0000FF, values->colorData);

  // The host dialog: the plugin's GUIDs, its items as Far 3 keeps them.
  std::vector<HostCall> made = host.CallsOf("DialogInit");
  ASSERT_EQ(1u, made.size());
  EXPECT_TRUE(simhost::SameGuid(kPluginGuid, made[0].Guid("PluginId")));
  EXPECT_TRUE(simhost::SameGuid(kDialogsGuid, made[0].Guid("Id")));
  EXPECT_EQ(CI_COUNT, made[0].Int("ItemsNumber"));
  ASSERT_EQ((size_t)CI_COUNT, last.Items.size());
  EXPECT_FALSE(last.Items[CI_VERBOSE].Flags & 0x80000000ULL);  // enabled by the procedure
  EXPECT_FALSE(last.Items[CI_RETRIES].Flags & 0x10000000ULL);  // shown
  EXPECT_EQ(L"far2dialog.name", last.Items[CI_NAME].History);
  EXPECT_EQ(L"99999", last.Items[CI_PORT].Mask);
  EXPECT_TRUE(last.Items[CI_OK].Flags & far3::DIF_DEFAULTBUTTON);
  // Colours: the fixed colour of the port label, the procedure's of the name label.
  EXPECT_EQ(0xFF00000Eu, last.Items[CI_PORTLABEL].LastColor.ForegroundColor);
  EXPECT_EQ(0xFF000001u, last.Items[CI_PORTLABEL].LastColor.BackgroundColor);
  EXPECT_EQ(0xFF00000Eu, last.Items[CI_NAMELABEL].LastColor.ForegroundColor);
  // What the plugin drew in its user control reached the host's cells.
  ASSERT_NE(nullptr, last.Items[CI_BAR].VBuf);
  // (the host's pointer is Kestrix's array, gone with the dialog: the
  // rendering taken before the free shows it)
  EXPECT_NE(std::wstring::npos, rendered.find(L"RGB###")) << rendered;
  EXPECT_NE(std::wstring::npos, rendered.find(L"[x] Enable logging")) << rendered;
  EXPECT_NE(std::wstring::npos, rendered.find(L"build-01")) << rendered;
  EXPECT_NE(std::wstring::npos, rendered.find(L"(*) Safe")) << rendered;

  // The plugin told the user what it saved.
  std::vector<std::wstring> lines = MessageLines();
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ(L"far2dialog saved", lines[0]);
  EXPECT_EQ(L"Name: build-01, port 8080", lines[1]);
  EXPECT_EQ(L"Mode Off, colour 2 (data 0x0000FF)", lines[3]);
  EXPECT_EQ(0u, Engine().LiveDialogs());
  for (const wchar_t* name : {L"psi2.DialogInit", L"psi2.DialogRun", L"psi2.DialogFree",
                              L"psi2.SendDlgMessage(25,5,0)", L"psi2.DefDlgProc("})
    EXPECT_FALSE(host.TraceLinesContaining(name).empty()) << name;
  // Far 3 shows the plugin every event of the dialog through its export too.
  EXPECT_EQ((int)last.Events.size(), values->dialogEvents);
  EXPECT_EQ((int)last.Events.size(), values->dialogEventsEnd);
}

TEST_F(Dialogs, ClosingIsRefusedWhileTheNameIsEmpty) {
  StartSample();
  host.AnswerMessage(0);
  host.AnswerMessage(0);
  Engine().ScriptRun({DialogInput::Type(CI_NAME, L""), DialogInput::Click(CI_OK),
                      DialogInput::Type(CI_NAME, L"x"), DialogInput::Enter()});
  OpenItem(0);
  EXPECT_EQ(1, values->closeRefused);
  EXPECT_EQ(CI_OK, values->result);
  EXPECT_STREQ(L"x", values->name);
  std::vector<std::wstring> lines = MessageLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(L"The name must not be empty", lines[1]);
}

TEST_F(Dialogs, CancelledWithEscOrTheCancelButton) {
  StartSample();
  Engine().ScriptRun({DialogInput::Click(CI_LOGGING), DialogInput::Click(CI_CANCEL)});
  OpenItem(0);
  EXPECT_EQ(CI_CANCEL, values->result);
  Engine().ScriptRun({DialogInput::Escape()});
  OpenItem(0);
  EXPECT_EQ(-1, values->result);
  EXPECT_EQ(2, values->runs);
  EXPECT_TRUE(host.CallsOf("Message").empty());
  EXPECT_EQ(2u, host.CallsOf("DialogFree").size());
  EXPECT_EQ(0u, Engine().LiveDialogs());
}

TEST_F(Dialogs, MessagesBeforeTheRunMakeTheHostDialogEarly) {
  StartSample();
  Engine().ScriptRun({DialogInput::Enter()});
  OpenItem(1);
  EXPECT_EQ(11, values->earlyTextLength);
  EXPECT_EQ(3, values->earlyResult);  // Enter: the default button
  EXPECT_EQ(1, values->earlyCheck);
  EXPECT_STREQ(L"preset text", values->earlyText);
  // One host dialog, made by the first message, then run.
  std::vector<HostCall> calls = host.Calls();
  int init = -1, firstMessage = -1, run = -1;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].service == "DialogInit" && init < 0) init = (int)i;
    if (calls[i].service == "SendDlgMessage" && firstMessage < 0) firstMessage = (int)i;
    if (calls[i].service == "DialogRun" && run < 0) run = (int)i;
  }
  EXPECT_EQ(1u, host.CallsOf("DialogInit").size());
  EXPECT_LT(init, firstMessage);
  EXPECT_LT(firstMessage, run);
  EXPECT_EQ(0u, Engine().LiveDialogs());
}

TEST_F(Dialogs, DialogEventsOfEveryDialogReachTheExport) {
  StartSample();
  far3::FarDialogEvent e = {sizeof(e), reinterpret_cast<HANDLE>(0x4321), far3::DN_BTNCLICK, 2, nullptr, 0};
  far3::ProcessDialogEventInfo pde = {sizeof(pde), far3::DE_DLGPROCINIT, &e};
  bool found = false;
  int before = values->dialogEvents;
  EXPECT_EQ(0, plugin->Call("ProcessDialogEventW", &pde, &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(before + 1, values->dialogEvents);
  pde.Event = 7;  // not a dialog event: the plugin hears nothing
  plugin->Call("ProcessDialogEventW", &pde);
  EXPECT_EQ(before + 1, values->dialogEvents);
}

}  // namespace
}  // namespace e2e
