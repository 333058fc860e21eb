// The simple user-interface services from end to end: a Far 2 plugin calls
// its psi members, the loader forwards them to Kestrix's slots, Kestrix
// calls the simulated host's Far 3 services with the plugin's GUIDs, and
// the host's scripted answers come back to the plugin.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "api/far2.h"
#include "support/loader_fixture.h"

namespace e2e {
namespace {

using simhost::HostCall;
using simhost::SameGuid;

const GUID kPluginGuid = {0x5A17C0DE, 0x1234, 0x4321, {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88}};
const GUID kMessageGuid = {0x0E55A6E0, 0x1111, 0x4111, {0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98}};
const GUID kMenuGuid = {0x0E1D0000, 0x2222, 0x4222, {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8}};
const GUID kInputGuid = {0x01D07000, 0x3333, 0x4333, {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8}};

// The far2ui sample's language table, in its message-number order.
const std::vector<std::wstring> kMessages = {
    L"Greet the user", L"Ask a question", L"far2ui asks", L"Do you like menus?", L"&Yes", L"&No",
};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string IniText() {
  return "[Plugin]\r\nPluginFile=far2ui.dll\r\nTitle=far2ui\r\nGUID=" +
         Narrow(simhost::GuidText(kPluginGuid)) + "\r\nApiMessage=" +
         Narrow(simhost::GuidText(kMessageGuid)) + "\r\nApiMenu=" +
         Narrow(simhost::GuidText(kMenuGuid)) + "\r\nApiInput=" +
         Narrow(simhost::GuidText(kInputGuid)) + "\r\n";
}

class UiServices : public LoaderTest {
 protected:
  // The sample in the folder, started by the host with its language table.
  void StartSample() {
    host.SetMessages(kPluginGuid, kMessages);
    Prepare(FolderSpec().Plugin(L"far2ui.dll").Ini(IniText()));
    Start();
    sample = GetModuleHandleW(folder.File(L"far2ui.dll").c_str());
    ASSERT_NE(nullptr, sample) << "Kestrix did not load far2ui.dll";
  }

  template <typename Fn>
  Fn SampleExport(const char* name) {
    FARPROC fn = sample ? GetProcAddress(sample, name) : nullptr;
    EXPECT_NE(nullptr, fn) << name;
    return reinterpret_cast<Fn>(fn);
  }
  int LastButton() { return SampleExport<int(WINAPI*)()>("UiLastButton")(); }
  int LastItem() { return SampleExport<int(WINAPI*)()>("UiLastItem")(); }
  int MessageCount() { return SampleExport<int(WINAPI*)()>("UiMessageCount")(); }
  // The psi table the plugin received: its members are the loader's
  // service entry points.
  const far2::PluginStartupInfo* Psi() {
    return SampleExport<const far2::PluginStartupInfo*(WINAPI*)()>("UiStartupInfo")();
  }

  void ExpectGuids(const HostCall& call, const GUID& id) {
    ASSERT_TRUE(call.HasGuid("PluginId")) << call.service;
    ASSERT_TRUE(call.HasGuid("Id")) << call.service;
    EXPECT_TRUE(SameGuid(kPluginGuid, call.Guid("PluginId"))) << call.service;
    EXPECT_TRUE(SameGuid(id, call.Guid("Id"))) << call.service;
  }

  // A begin and an end line for the call, at whatever nesting depth.
  bool Traced(const std::wstring& name) const {
    bool begin = false, end = false;
    for (const std::wstring& line : host.TraceLinesContaining(name)) {
      if (line.size() < name.size() || line.compare(line.size() - name.size(), name.size(), name))
        continue;
      if (Contains(line, L"-end- " + name))
        end = true;
      else if (Contains(line, L" " + name))
        begin = true;
    }
    return begin && end;
  }

  HMODULE sample = nullptr;
};

TEST_F(UiServices, PluginsMenuIsNamedThroughGetMsg) {
  StartSample();
  ASSERT_EQ(2u, info.PluginMenu.Count);
  ASSERT_EQ(2u, info.PluginMenu.Strings.size());
  EXPECT_EQ(kMessages[0], info.PluginMenu.Strings[0]);
  EXPECT_EQ(kMessages[1], info.PluginMenu.Strings[1]);
  std::vector<HostCall> asked = host.CallsOf("GetMsg");
  ASSERT_FALSE(asked.empty());
  for (const HostCall& call : asked) {
    ASSERT_TRUE(call.HasGuid("PluginId"));
    EXPECT_TRUE(SameGuid(kPluginGuid, call.Guid("PluginId")));
  }
  EXPECT_TRUE(Traced(L"psi2.GetMsg(0)")) << JoinLines(host.TraceLines());
  EXPECT_TRUE(Traced(L"psi2.GetMsg(1)"));
}

TEST_F(UiServices, OpeningRaisesAMessageWhoseButtonComesBackToThePlugin) {
  StartSample();
  ASSERT_EQ(2u, info.PluginMenu.Guids.size());
  // The user's choices, in order: "No", "Yes", then Esc.
  const int answers[] = {1, 0, -1};
  for (int answer : answers) {
    SCOPED_TRACE(answer);
    host.ClearCalls();
    host.AnswerMessage(answer);
    plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[1]);
    EXPECT_EQ(1, LastItem());
    EXPECT_EQ(answer, LastButton());
    std::vector<HostCall> shown = host.CallsOf("Message");
    ASSERT_EQ(2u, shown.size());
    const HostCall& message = shown[0];
    ExpectGuids(message, kMessageGuid);
    EXPECT_EQ(far3::FMSG_WARNING | far3::FMSG_LEFTALIGN,
              static_cast<unsigned long long>(message.Int("Flags")));
    EXPECT_EQ(L"Question", message.Text("HelpTopic"));
    EXPECT_EQ(4, message.Int("ItemsNumber"));
    EXPECT_EQ(2, message.Int("ButtonsNumber"));
    EXPECT_EQ(std::vector<std::wstring>(kMessages.begin() + 2, kMessages.end()), message.items);
    // The plugin repeats what it got.
    const HostCall& reply = shown[1];
    ExpectGuids(reply, kMessageGuid);
    EXPECT_EQ(static_cast<long long>(far3::FMSG_MB_OK), reply.Int("Flags"));
    ASSERT_EQ(2u, reply.items.size());
    EXPECT_EQ(L"Your answer: " + (answer == 0   ? kMessages[4]
                                  : answer == 1 ? kMessages[5]
                                                : std::wstring(L"(none)")),
              reply.items[1]);
  }
  EXPECT_EQ(3, MessageCount());
  EXPECT_TRUE(Traced(L"psi2.Message"));
}

// The remaining members, called the way a plugin calls them: through the
// loader's service entry points, so every slot's argument count is
// exercised with the real calling convention.
TEST_F(UiServices, EveryMemberReachesTheHostThroughTheLoader) {
  StartSample();
  const far2::PluginStartupInfo* psi = Psi();
  ASSERT_NE(nullptr, psi);
  host.ClearCalls();

  // Menu: extended items, a break key, the break code written by the host.
  far2::FarMenuItemEx items[] = {
      {far2::MIF_CHECKED, L"First", far2::KEY_CTRL | 'F', 0, 0x1111},
      {far2::MIF_SELECTED, L"Second", 0, 0, 0x2222},
  };
  const int breakKeys[] = {VK_F2 | (far2::PKF_SHIFT << 16), 0};
  int breakCode = 99;
  host.AnswerMenu(1, 0);
  EXPECT_EQ(1, psi->Menu(psi->ModuleNumber, -1, -1, 10,
                         far2::FMENU_USEEXT | far2::FMENU_CHANGECONSOLETITLE, L"Menu title",
                         L"Bottom", L"MenuTopic", breakKeys, &breakCode,
                         reinterpret_cast<const far2::FarMenuItem*>(items), 2));
  EXPECT_EQ(0, breakCode);
  std::vector<HostCall> menus = host.CallsOf("Menu");
  ASSERT_EQ(1u, menus.size());
  ExpectGuids(menus[0], kMenuGuid);
  EXPECT_EQ(far3::FMENU_CHANGECONSOLETITLE, static_cast<unsigned long long>(menus[0].Int("Flags")));
  EXPECT_EQ(10, menus[0].Int("MaxHeight"));
  ASSERT_EQ(2u, menus[0].menuItems.size());
  EXPECT_EQ(L"First", menus[0].menuItems[0].Text);
  EXPECT_EQ(far3::MIF_CHECKED, menus[0].menuItems[0].Flags);
  EXPECT_EQ('F', menus[0].menuItems[0].VirtualKeyCode);
  EXPECT_EQ(static_cast<DWORD>(LEFT_CTRL_PRESSED), menus[0].menuItems[0].ControlKeyState);
  EXPECT_EQ(0x2222, menus[0].menuItems[1].UserData);
  ASSERT_EQ(1u, menus[0].breakKeys.size());
  EXPECT_EQ(VK_F2, menus[0].breakKeys[0].VirtualKeyCode);
  EXPECT_EQ(static_cast<DWORD>(SHIFT_PRESSED), menus[0].breakKeys[0].ControlKeyState);

  // No items: nothing is shown.
  EXPECT_EQ(-1, psi->Menu(psi->ModuleNumber, -1, -1, 0, 0, nullptr, nullptr, nullptr, nullptr,
                          nullptr, reinterpret_cast<const far2::FarMenuItem*>(items), 0));
  EXPECT_EQ(1u, host.CallsOf("Menu").size());

  // InputBox: the typed text lands in the plugin's buffer.
  wchar_t typed[32] = L"";
  host.AnswerInputBox(L"forty-two", 1);
  EXPECT_EQ(1, psi->InputBox(L"Input", L"Type a number", L"far2ui.history", L"0", typed, 32,
                             L"InputTopic", 0x1 | 0x2));
  EXPECT_STREQ(L"forty-two", typed);
  std::vector<HostCall> inputs = host.CallsOf("InputBox");
  ASSERT_EQ(1u, inputs.size());
  ExpectGuids(inputs[0], kInputGuid);
  EXPECT_EQ(0x3, inputs[0].Int("Flags"));
  EXPECT_EQ(32, inputs[0].Int("DestSize"));
  EXPECT_EQ(L"far2ui.history", inputs[0].Text("HistoryName"));

  // Help, screen and text.
  EXPECT_TRUE(psi->ShowHelp(psi->ModuleName, L"Contents", far2::FHELP_USECONTENTS | 0x100));
  std::vector<HostCall> help = host.CallsOf("ShowHelp");
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(static_cast<long long>(far3::FHELP_USECONTENTS), help[0].Int("Flags"));
  EXPECT_EQ(std::wstring(psi->ModuleName), help[0].Text("ModuleName"));

  HANDLE screen = psi->SaveScreen(0, 1, 79, 24);
  EXPECT_NE(nullptr, screen);
  psi->RestoreScreen(screen);
  std::vector<HostCall> restored = host.CallsOf("RestoreScreen");
  ASSERT_EQ(1u, restored.size());
  EXPECT_EQ(static_cast<long long>(reinterpret_cast<UINT_PTR>(screen)), restored[0].Int("hScreen"));
  EXPECT_EQ(79, host.CallsOf("SaveScreen")[0].Int("X2"));

  psi->Text(2, 3, 0x1F, L"drawn");
  psi->Text(0, 0, 0, nullptr);
  std::vector<HostCall> texts = host.CallsOf("Text");
  ASSERT_EQ(2u, texts.size());
  EXPECT_EQ(L"drawn", texts[0].Text("Str"));
  EXPECT_EQ(3, texts[0].Int("Y"));
  EXPECT_EQ(0xFF00000F, texts[0].Int("ForegroundColor"));
  EXPECT_EQ(0xFF000001, texts[0].Int("BackgroundColor"));
  EXPECT_EQ(0, texts[1].Int("ColorFlags"));
  EXPECT_FALSE(texts[1].HasText("Str"));

  // Name comparison and the language table.
  EXPECT_TRUE(psi->CmpName(L"*.txt", L"C:\\docs\\notes.txt", 1));
  EXPECT_FALSE(psi->CmpName(L"notes*", L"C:\\docs\\notes.txt", 0));
  EXPECT_TRUE(psi->CmpName(L"notes*", L"C:\\docs\\notes.txt", 1));
  EXPECT_EQ(kMessages[4], std::wstring(psi->GetMsg(psi->ModuleNumber, 4)));
  size_t asked = host.CallsOf("GetMsg").size();
  const wchar_t* foreign = psi->GetMsg(psi->ModuleNumber + 1, 4);
  ASSERT_NE(nullptr, foreign);
  EXPECT_STREQ(L"", foreign);
  EXPECT_EQ(asked, host.CallsOf("GetMsg").size());

  for (const wchar_t* name : {L"psi2.Menu", L"psi2.InputBox", L"psi2.ShowHelp", L"psi2.SaveScreen",
                              L"psi2.RestoreScreen", L"psi2.Text", L"psi2.CmdName", L"psi2.GetMsg(4)"})
    EXPECT_TRUE(Traced(name)) << name;
}

// An error message names the error the plugin met: the last error it set
// reaches the host unchanged, through the loader and the translation.
TEST_F(UiServices, ErrorMessageGetsThePluginsLastError) {
  StartSample();
  const far2::PluginStartupInfo* psi = Psi();
  ASSERT_NE(nullptr, psi);
  const wchar_t* const lines[] = {L"Copy", L"Cannot open the file", L"Ok"};
  for (DWORD error : {DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_SHARING_VIOLATION)}) {
    SCOPED_TRACE(error);
    host.ClearCalls();
    SetLastError(error);
    psi->Message(psi->ModuleNumber, far2::FMSG_ERRORTYPE | far2::FMSG_WARNING, nullptr, lines, 3, 1);
    std::vector<HostCall> shown = host.CallsOf("Message");
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(static_cast<long long>(error), shown[0].Int("LastError"));
  }
}

}  // namespace
}  // namespace e2e
