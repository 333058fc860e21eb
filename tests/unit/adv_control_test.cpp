// psi2.AdvControl against the simulated host: version, colours, windows,
// progress, quit, waiting for a key, and the settings queries answered from
// the host's settings store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "core/module_state.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "editor_windows.h"
#include "host_services.h"
#include "input/color_translation.h"
#include "services/adv_control.h"
#include "services/system_settings.h"
#include "settings_advcontrol.h"
#include "settings_store.h"
#include "sim_host.h"
#include "support/wrapped_instance.h"

using namespace kestrix;
using simhost::HostCall;
using simhost::SameGuid;

namespace {

const GUID kPluginGuid = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
// Stands for the plugin's module handle. The fixture stores it in the instance and passes it with
// each call, since a call with a different number is sent under the zero GUID.
const UINT_PTR kModuleNumber = 0x6D000000;

// Gives each test its own simulated host and one wrapped plugin attached to it. The host is a
// member, so it exists before SetUp and outlives TearDown; tests change its models and then check
// what AdvControl returned or which calls the host recorded.
class AdvControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    wpi = testing_support::NewHostedInstance(L"advtest.dll");
    ASSERT_NE(nullptr, wpi);
    wpi->mh_Dll = reinterpret_cast<HMODULE>(kModuleNumber);
    wpi->m_PluginGuid = kPluginGuid;
  }
  void TearDown() override {
    // The instance goes first, while the module state it was created under is still up.
    WrapperDelete(wpi);
    ModuleShutdown();
  }

  INT_PTR Adv(int command, void* param = nullptr) {
    return AdvControl(wpi, static_cast<INT_PTR>(kModuleNumber), command, param);
  }
  // Several Far 2 commands carry a plain number in the pointer argument; this packs it the way a
  // plugin would.
  INT_PTR AdvValue(int command, INT_PTR value) { return Adv(command, reinterpret_cast<void*>(value)); }

  simhost::HostConsole& Console() { return host.Model<simhost::HostConsole>(); }
  simhost::SettingsStore& Settings() { return host.Model<simhost::SettingsStore>(); }
  simhost::HostWindows& Windows() { return host.Model<simhost::HostWindows>(); }

  simhost::SimHost host;
  WrappedPlugin* wpi = nullptr;
};

// ---------------------------------------------------------------------------
// Version

TEST_F(AdvControlTest, VersionComesFromTheHostOrTheConfiguredFakeAndIsStoredWhenAsked) {
  DWORD stored = 0;
  // The build number is in the high word and the version in the low one: 0x0BB8 is 3000 and 0x0300
  // is 3.0, so this is 3.0.3000.
  EXPECT_EQ(0x0BB80300, Adv(far2::ACTL_GETFARVERSION, &stored));
  EXPECT_EQ(0x0BB80300u, stored);
  EXPECT_EQ(0x0BB80300, Adv(far2::ACTL_GETFARVERSION));

  wpi->mn_FakeFarVersion = 0x07080200;  // 2.0.1800
  host.ClearCalls();
  stored = 0;
  EXPECT_EQ(0x07080200, Adv(far2::ACTL_GETFARVERSION, &stored));
  EXPECT_EQ(0x07080200u, stored);
  EXPECT_TRUE(host.CallsOf("AdvControl").empty()) << "a configured version does not ask the host";
}

TEST_F(AdvControlTest, AFailedVersionQueryAnswersZeroAndLeavesTheVariable) {
  host.SetHandler("AdvControl", [](const HostCall&) { return 0LL; });
  // A recognisable start value: had the failed query stored its zero, the last check would see 0
  // and not 0x1234.
  DWORD stored = 0x1234;
  EXPECT_EQ(0, Adv(far2::ACTL_GETFARVERSION, &stored));
  EXPECT_EQ(0x1234u, stored);
}

// ---------------------------------------------------------------------------
// Colours

TEST_F(AdvControlTest, SingleColoursUseTheHostPaletteNumbering) {
  // Far 2 index 72 is Far 3 index 71; Far 2 index 71 has no Far 3 entry.
  Console().PaletteColor(71) = far3::FarColor{far3::FCF_4BITMASK, 0xFF00000E, 0xFF000001, nullptr};
  // A Far 2 colour byte has the background in the high four bits and the foreground in the low
  // four, so background 1 and foreground 14 give 0x1E.
  EXPECT_EQ(0x1E, AdvValue(far2::ACTL_GETCOLOR, 72));
  EXPECT_EQ(71, host.CallsOf("AdvControl").back().Int("Param1"));
  EXPECT_EQ(0, AdvValue(far2::ACTL_GETCOLOR, 71));
  // The host's palette ends at entry 145, so index 71 is sent as 146, a number with no entry, and
  // the answer is 0.
  EXPECT_EQ(146, host.CallsOf("AdvControl").back().Int("Param1"));
  // Below 71 both numberings agree: entry 5 of the host's pattern is 0x05.
  EXPECT_EQ(0x05, AdvValue(far2::ACTL_GETCOLOR, 5));
  EXPECT_EQ(5, host.CallsOf("AdvControl").back().Int("Param1"));
}

TEST_F(AdvControlTest, TheWholePaletteFillsTheFar2ArrayWithIndex71Empty) {
  // Without a buffer the call only tells the size needed, and the host is not asked.
  EXPECT_EQ(kFar2PaletteBytes, Adv(far2::ACTL_GETARRAYCOLOR));
  EXPECT_TRUE(host.CallsOf("AdvControl").empty());

  BYTE colors[kFar2PaletteBytes];
  // The fill makes an untouched byte visible: entries 71 and 147 have no host colour and must be
  // written as 0, not left at 0xEE.
  memset(colors, 0xEE, sizeof(colors));
  EXPECT_EQ(146, Adv(far2::ACTL_GETARRAYCOLOR, colors));
  EXPECT_EQ(0, colors[71]);
  // Above the gap the numbering is shifted by one, so host entry 71 arrives at 72 and the last
  // one, 145, at 146.
  EXPECT_EQ(Far3ColorToFar2(Console().PaletteColor(71)), colors[72]);
  EXPECT_EQ(Far3ColorToFar2(Console().PaletteColor(5)), colors[5]);
  EXPECT_EQ(Far3ColorToFar2(Console().PaletteColor(145)), colors[146]);
  EXPECT_EQ(0, colors[147]) << "the last byte has no colour and is cleared";
}

TEST_F(AdvControlTest, SettingColoursSendsFourBitColoursToTheMatchingEntries) {
  BYTE bytes[] = {0x1F, 0x70, 0x0E};
  far2::FarSetColors set = {far2::FCLR_REDRAW, 5, 3, bytes};
  EXPECT_EQ(TRUE, Adv(far2::ACTL_SETARRAYCOLOR, &set));
  for (int i = 0; i < 3; ++i) {
    far3::FarColor expected;
    Far2ColorToFar3(bytes[i], expected);
    EXPECT_EQ(far3::FCF_4BITMASK, Console().PaletteColor(5 + i).Flags & far3::FCF_4BITMASK);
    EXPECT_EQ(expected.ForegroundColor, Console().PaletteColor(5 + i).ForegroundColor) << i;
    EXPECT_EQ(expected.BackgroundColor, Console().PaletteColor(5 + i).BackgroundColor) << i;
  }
  // A range that stays below index 71 maps to consecutive host entries, so one call is enough.
  EXPECT_EQ(1u, host.CallsOf("AdvControl").size());

  // Across Far 2's index 71: 70 and 72 land on Far 3's 70 and 71.
  host.ClearCalls();
  BYTE across[] = {0x21, 0x32, 0x43};
  // Three colours starting at 70. The first goes to host entry 70, the second (0x32) belongs to
  // index 71 and is dropped, and the third goes to host entry 71. The gap splits the range, which
  // is why two host calls are expected.
  far2::FarSetColors set2 = {0, 70, 3, across};
  EXPECT_EQ(TRUE, Adv(far2::ACTL_SETARRAYCOLOR, &set2));
  EXPECT_EQ(0x21, Far3ColorToFar2(Console().PaletteColor(70)));
  EXPECT_EQ(0x43, Far3ColorToFar2(Console().PaletteColor(71)));
  // The host's initial pattern gives an entry its own number as colour: 72 is 0x48, so foreground
  // 8 and background 4.
  EXPECT_EQ(Far3ColorToFar2(far3::FarColor{far3::FCF_4BITMASK, 0xFF000008, 0xFF000004, nullptr}),
            Far3ColorToFar2(Console().PaletteColor(72)))
      << "Far 3's entry 72 (Far 2's 73) is untouched";
  EXPECT_EQ(2u, host.CallsOf("AdvControl").size());

  // Neither a missing record nor one with a count of zero sets anything, and both answer 0.
  EXPECT_EQ(0, Adv(far2::ACTL_SETARRAYCOLOR));
  far2::FarSetColors empty = {0, 0, 0, bytes};
  EXPECT_EQ(0, Adv(far2::ACTL_SETARRAYCOLOR, &empty));
}

// ---------------------------------------------------------------------------
// Windows

TEST_F(AdvControlTest, WindowInfoOfTheCurrentEditorWithNameSizesFromTheHost) {
  Windows().OpenEditorText(L"C:\\work\\notes.txt", L"text");
  far2::WindowInfo info;
  memset(&info, 0, sizeof(info));
  // Position -1 asks for the current window, and the answer replaces it with the real number. The
  // panels are window 0, so the editor just opened is 1.
  info.Pos = -1;
  EXPECT_EQ(TRUE, Adv(far2::ACTL_GETWINDOWINFO, &info));
  EXPECT_EQ(1, info.Pos);
  EXPECT_EQ(far3::WTYPE_EDITOR, info.Type);
  EXPECT_EQ(1, info.Current);
  EXPECT_EQ(0, info.Modified);
  // The name pointers are still null here, so the call reports only the sizes needed, terminators
  // included. The second query below supplies buffers and gets the text.
  EXPECT_EQ(5, info.TypeNameSize);  // "Edit" and its terminator
  EXPECT_EQ((int)wcslen(L"C:\\work\\notes.txt") + 1, info.NameSize);

  wchar_t typeName[16], name[64];
  info.TypeName = typeName;
  info.TypeNameSize = 16;
  info.Name = name;
  info.NameSize = 64;
  info.Pos = 0;
  EXPECT_EQ(TRUE, Adv(far2::ACTL_GETWINDOWINFO, &info));
  EXPECT_EQ(far3::WTYPE_PANELS, info.Type);
  EXPECT_EQ(0, info.Current);
  EXPECT_STREQ(L"Panels", typeName);

  // Only windows 0 and 1 exist. The 99 shows whether the failed query wrote to the record.
  info.Pos = 7;
  info.Type = 99;
  EXPECT_EQ(0, Adv(far2::ACTL_GETWINDOWINFO, &info));
  EXPECT_EQ(99, info.Type) << "a failed query leaves the record alone";
  EXPECT_EQ(0, Adv(far2::ACTL_GETWINDOWINFO));
  EXPECT_EQ(2, Adv(far2::ACTL_GETWINDOWCOUNT));
}

TEST_F(AdvControlTest, ShortWindowInfoOnTheMainThreadLeavesTheNamePointers) {
  Windows().OpenEditorText(L"a.txt", L"");
  far2::WindowInfo info;
  memset(&info, 0, sizeof(info));
  info.Pos = -1;
  wchar_t name[8] = L"keep";
  info.Name = name;
  info.NameSize = 8;
  // The command takes another route off the main thread, so the test first makes sure which thread
  // it is on.
  ASSERT_EQ(GetMainThreadId(), GetCurrentThreadId());
  EXPECT_EQ(TRUE, Adv(far2::ACTL_GETSHORTWINDOWINFO, &info));
  EXPECT_EQ(far3::WTYPE_EDITOR, info.Type);
  EXPECT_EQ(name, info.Name);
  EXPECT_STREQ(L"keep", name) << "no names are fetched";
}

// What the second thread needs and what it gives back. It lives on the starter's stack, which is
// valid only because the starter waits for the thread to end.
struct ShortInfoCall {
  WrappedPlugin* wpi;
  far2::WindowInfo info;
  INT_PTR result;
};

DWORD WINAPI ShortInfoThread(void* p) {
  ShortInfoCall* call = static_cast<ShortInfoCall*>(p);
  call->result =
      AdvControl(call->wpi, static_cast<INT_PTR>(kModuleNumber), far2::ACTL_GETSHORTWINDOWINFO, &call->info);
  return 0;
}

// Runs the short query on a new thread and returns once it has finished. The record is copied in
// and back out, so the caller sees the changes as if it had called directly. A result of -100
// means that the thread never stored one.
INT_PTR ShortInfoFromAnotherThread(WrappedPlugin* wpi, far2::WindowInfo* info) {
  ShortInfoCall call = {wpi, *info, -100};
  HANDLE thread = CreateThread(nullptr, 0, &ShortInfoThread, &call, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  *info = call.info;
  return call.result;
}

TEST_F(AdvControlTest, ShortWindowInfoFromAnotherThreadComesFromTheMacroArea) {
  Windows().OpenEditorText(L"a.txt", L"");
  ASSERT_EQ(far3::MACROAREA_EDITOR, host.MacroArea());
  far2::WindowInfo info;
  // Filled with non-zero bytes so that the zeros expected in Modified and NameSize must have been
  // written by the call.
  memset(&info, 0x55, sizeof(info));
  info.Pos = -1;
  EXPECT_EQ(1, ShortInfoFromAnotherThread(wpi, &info));
  EXPECT_EQ(-1, info.Pos);
  EXPECT_EQ(far3::WTYPE_EDITOR, info.Type);
  EXPECT_EQ(1, info.Current);
  EXPECT_EQ(0, info.Modified);
  EXPECT_EQ(0, info.NameSize);
  EXPECT_TRUE(host.CallsOf("AdvControl").empty()) << "the window service is not asked off the main thread";

  // Macro areas and the window type expected for each. Areas of one kind share a type, as both
  // panel areas do with 1. Type 0 marks an area that stands for no window, where the call must
  // also answer 0.
  struct AreaCase {
    intptr_t area;
    int type;
  } cases[] = {{far3::MACROAREA_SHELL, 1},  {far3::MACROAREA_TREEPANEL, 1}, {far3::MACROAREA_VIEWER, 2},
               {far3::MACROAREA_DIALOG, 4}, {far3::MACROAREA_DIALOGAUTOCOMPLETION, 4},
               {far3::MACROAREA_USERMENU, 5}, {far3::MACROAREA_HELP, 6}, {far3::MACROAREA_OTHER, 0}};
  for (const AreaCase& c : cases) {
    host.SetMacroArea(c.area);
    // The record is reused, so the position is set again for each round, and a type left from the
    // round before would fail the next check.
    info.Pos = -1;
    EXPECT_EQ(c.type ? 1 : 0, ShortInfoFromAnotherThread(wpi, &info)) << c.area;
    EXPECT_EQ(c.type, info.Type) << c.area;
  }
  // The macro area tells only about the current window, so off the main thread a specific position
  // cannot be answered.
  info.Pos = 2;
  EXPECT_EQ(0, ShortInfoFromAnotherThread(wpi, &info));
}

TEST_F(AdvControlTest, WindowNumberProgressStateAndExitCodeReachTheHostInParam1) {
  Windows().OpenEditorText(L"one.txt", L"1");
  Windows().OpenEditorText(L"two.txt", L"2");
  // The panels are window 0 and the two editors are 1 and 2, the last opened being current.
  // Switching to 1 succeeds; 9 does not exist, so 1 stays current.
  ASSERT_EQ(2, Windows().CurrentPos());
  EXPECT_EQ(TRUE, AdvValue(far2::ACTL_SETCURRENTWINDOW, 1));
  EXPECT_EQ(1, Windows().CurrentPos());
  EXPECT_EQ(1, host.CallsOf("AdvControl").back().Int("Param1"));
  EXPECT_EQ(0, AdvValue(far2::ACTL_SETCURRENTWINDOW, 9));
  EXPECT_EQ(1, Windows().CurrentPos());
  EXPECT_EQ(TRUE, Adv(far2::ACTL_COMMIT));
  EXPECT_EQ(1, Console().Commits());

  EXPECT_EQ(TRUE, AdvValue(far2::ACTL_SETPROGRESSSTATE, 2));
  EXPECT_EQ(2, Console().ProgressState());
  EXPECT_EQ(TRUE, AdvValue(far2::ACTL_SETPROGRESSSTATE, 0));
  EXPECT_EQ(0, Console().ProgressState());

  EXPECT_EQ(TRUE, AdvValue(far2::ACTL_QUIT, 3));
  EXPECT_TRUE(Console().QuitRequested());
  EXPECT_EQ(3, Console().QuitCode());
}

TEST_F(AdvControlTest, ProgressValueIsRebuiltAndANullOneStaysNull) {
  // Both numbers need more than 32 bits. If the rebuilt record cut them, Completed would arrive as
  // 5 and Total as 0.
  far2::PROGRESSVALUE value = {0x100000000ULL + 5, 0x200000000ULL};
  EXPECT_EQ(TRUE, Adv(far2::ACTL_SETPROGRESSVALUE, &value));
  ASSERT_TRUE(Console().HasProgressValue());
  EXPECT_EQ(value.Completed, Console().Progress().Completed);
  EXPECT_EQ(value.Total, Console().Progress().Total);
  EXPECT_EQ(0, Adv(far2::ACTL_SETPROGRESSVALUE));
  EXPECT_EQ(0, host.CallsOf("AdvControl").back().Int("Param2"));
}

TEST_F(AdvControlTest, WaitingForAKeyHandsTheHostAnInputRecordNeverTheKeyCode) {
  // A null parameter waits for any key, and KEY_NONE at the end of the test must do the same.
  EXPECT_EQ(TRUE, Adv(far2::ACTL_WAITKEY));
  EXPECT_TRUE(Console().WaitedForAnyKey());
  EXPECT_EQ(TRUE, AdvValue(far2::ACTL_WAITKEY, far2::KEY_CTRL | 'A'));
  EXPECT_FALSE(Console().WaitedForAnyKey());
  EXPECT_EQ(KEY_EVENT, Console().KeyWaitedFor().EventType);
  EXPECT_EQ('A', Console().KeyWaitedFor().Event.KeyEvent.wVirtualKeyCode);
  EXPECT_TRUE(Console().KeyWaitedFor().Event.KeyEvent.dwControlKeyState & LEFT_CTRL_PRESSED);
  // The host takes Param2 as a pointer to an input record, so a key code passed through unchanged
  // would be read as an address.
  EXPECT_NE(static_cast<long long>(far2::KEY_CTRL | 'A'), host.CallsOf("AdvControl").back().Int("Param2"));
  EXPECT_EQ(TRUE, AdvValue(far2::ACTL_WAITKEY, far2::KEY_NONE));
  EXPECT_TRUE(Console().WaitedForAnyKey());
}

TEST_F(AdvControlTest, PassedCommandsGiveTheHostsAnswer) {
  COORD pos = {7, 9};
  EXPECT_EQ(TRUE, Adv(far2::ACTL_SETCURSORPOS, &pos));
  COORD got = {};
  EXPECT_EQ(TRUE, Adv(far2::ACTL_GETCURSORPOS, &got));
  EXPECT_EQ(7, got.X);
  EXPECT_EQ(9, got.Y);
  SMALL_RECT rect = {};
  EXPECT_EQ(TRUE, Adv(far2::ACTL_GETFARRECT, &rect));
  EXPECT_EQ(79, rect.Right);
  EXPECT_EQ(TRUE, Adv(far2::ACTL_REDRAWALL));
  EXPECT_EQ(1, Console().Redraws());
  int cookie = 0;
  EXPECT_EQ(TRUE, Adv(far2::ACTL_SYNCHRO, &cookie));
  ASSERT_EQ(1u, Console().SynchroParams().size());
  EXPECT_EQ(&cookie, Console().SynchroParams()[0]);
  // The request is queued under the plugin's GUID, but this instance was never loaded by the
  // simulated host, so there is nobody to deliver it to.
  EXPECT_EQ(0u, Console().DeliverSynchroEvents()) << "no loaded plugin has the GUID that asked";
  EXPECT_NE(0, Adv(far2::ACTL_GETFARHWND));
}

TEST_F(AdvControlTest, CommandsFar3DroppedReachNoHostService) {
  // Named commands and bare numbers, including one below and one far above the valid range. The
  // check after the loop covers all host services, not just AdvControl.
  for (int command : {(int)far2::ACTL_CONSOLEMODE, (int)far2::ACTL_EJECTMEDIA, 20, 24, 25, 26, 35, 1000, -1}) {
    EXPECT_EQ(0, AdvValue(command, 0x1234)) << command;
  }
  EXPECT_TRUE(host.Calls().empty());
}

TEST_F(AdvControlTest, AnotherModuleNumberSendsTheZeroGuid) {
  // The same command is sent twice, with only the module number changed, so any difference between
  // the recorded GUIDs comes from that number.
  AdvControl(wpi, 0x1234, far2::ACTL_REDRAWALL, nullptr);
  AdvControl(wpi, static_cast<INT_PTR>(kModuleNumber), far2::ACTL_REDRAWALL, nullptr);
  std::vector<HostCall> calls = host.CallsOf("AdvControl");
  ASSERT_EQ(2u, calls.size());
  EXPECT_TRUE(SameGuid(GUID{}, calls[0].Guid("PluginId")));
  EXPECT_TRUE(SameGuid(kPluginGuid, calls[1].Guid("PluginId")));
  EXPECT_TRUE(host.TraceLinesContaining(L"psi2.AdvControl(27,x00000000)").size() >= 2);
}

// ---------------------------------------------------------------------------
// Settings

TEST_F(AdvControlTest, WithEverySettingAbsentOnlyTheAlwaysOnSystemBitIsSet) {
  Settings().Clear();
  // This bit does not depend on a stored value, so it is there even with an empty store.
  EXPECT_EQ(far2::FSS_CLEARROATTRIBUTE, Adv(far2::ACTL_GETSYSTEMSETTINGS));
  for (int command : {(int)far2::ACTL_GETPANELSETTINGS, (int)far2::ACTL_GETINTERFACESETTINGS, (int)far2::ACTL_GETCONFIRMATIONS,
                      (int)far2::ACTL_GETDESCSETTINGS, (int)far2::ACTL_GETDIALOGSETTINGS})
    EXPECT_EQ(0, Adv(command)) << command;
  EXPECT_EQ(0, Adv(far2::ACTL_GETPLUGINMAXREADDATA));
  EXPECT_EQ(0, Adv(far2::ACTL_GETSYSWORDDIV));
  EXPECT_EQ(0u, Settings().OpenHandles()) << "every handle opened is freed";
}

TEST_F(AdvControlTest, TheHostsDefaultsGiveTheirBits) {
  // The store is not cleared here, so these sums follow the simulated host's defaults: 0x5EF for
  // the system settings and 0xCF3 for the panels. Changing a default there changes the expected
  // value here.
  EXPECT_EQ(0x1 | 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100 | 0x400, Adv(far2::ACTL_GETSYSTEMSETTINGS));
  EXPECT_EQ(0x1 | 0x2 | 0x10 | 0x20 | 0x40 | 0x80 | 0x400 | 0x800, Adv(far2::ACTL_GETPANELSETTINGS));
  EXPECT_EQ(0x20000, Adv(far2::ACTL_GETPLUGINMAXREADDATA));
  EXPECT_EQ(0u, Settings().OpenHandles());
}

TEST_F(AdvControlTest, ASettingCountsWhenItsLow32BitsAreNonZero) {
  Settings().Clear();
  // Bit 0x1 is the always-on one, so only 0x2 shows the setting. The value 2 counts although its
  // lowest bit is clear; 0x100000000 does not, since its low 32 bits are zero. The last case
  // stores the text "1", which is not a number and does not count.
  struct Case {
    bool number;
    unsigned long long value;
    INT_PTR bits;
  } cases[] = {{true, 2, 0x3}, {true, 1, 0x3}, {true, 0, 0x1}, {true, 0x100000000ULL, 0x1}, {false, 0, 0x1}};
  for (const Case& c : cases) {
    if (c.number)
      Settings().SetNumber(far3::FSSF_SYSTEM, L"DeleteToRecycleBin", c.value);
    else
      Settings().SetString(far3::FSSF_SYSTEM, L"DeleteToRecycleBin", L"1");
    EXPECT_EQ(c.bits, Adv(far2::ACTL_GETSYSTEMSETTINGS)) << c.value;
  }
}

TEST_F(AdvControlTest, DescriptionUpdateModeIsAValueNotABit) {
  Settings().Clear();
  // Indexed by the stored mode. Modes 1 and 2 each select their own flag, while 3 gives none; it
  // is not read as both flags together.
  const INT_PTR expected[] = {0, far2::FDS_UPDATEIFDISPLAYED, far2::FDS_UPDATEALWAYS, 0};
  for (int mode = 0; mode <= 3; ++mode) {
    Settings().SetNumber(far3::FSSF_ROOT, L"UpdateMode", (unsigned)mode);
    EXPECT_EQ(expected[mode], Adv(far2::ACTL_GETDESCSETTINGS)) << mode;
  }
  // UpdateMode is still 3 from the loop and adds nothing, so the read-only flag stands alone.
  Settings().SetNumber(far3::FSSF_ROOT, L"ROUpdate", 1);
  EXPECT_EQ(far2::FDS_UPDATEREADONLY, Adv(far2::ACTL_GETDESCSETTINGS));
}

TEST_F(AdvControlTest, LayoutAndMenuBarBitsComeFromTheirOwnRoots) {
  Settings().Clear();
  // Under the panel root the layout names mean nothing.
  Settings().SetNumber(far3::FSSF_PANEL, L"ColumnTitles", 1);
  // These values are decoys: right names under the wrong root. Both queries must stay at 0 until
  // the same names are set under the roots that count.
  Settings().SetNumber(far3::FSSF_PANEL, L"StatusLine", 1);
  Settings().SetNumber(far3::FSSF_PANEL, L"SortMode", 1);
  Settings().SetNumber(far3::FSSF_SCREEN, L"ShowMenuBar", 1);
  EXPECT_EQ(0, Adv(far2::ACTL_GETPANELSETTINGS));
  EXPECT_EQ(0, Adv(far2::ACTL_GETINTERFACESETTINGS));
  Settings().SetNumber(far3::FSSF_PANELLAYOUT, L"ColumnTitles", 1);
  Settings().SetNumber(far3::FSSF_PANELLAYOUT, L"SortMode", 1);
  Settings().SetNumber(far3::FSSF_PANEL, L"Highlight", 1);
  Settings().SetNumber(far3::FSSF_INTERFACE, L"ShowMenuBar", 1);
  Settings().SetNumber(far3::FSSF_SCREEN, L"Mouse", 1);
  EXPECT_EQ(far2::FPS_SHOWCOLUMNTITLES | far2::FPS_SHOWSORTMODELETTER | far2::FPS_HIGHLIGHTFILES,
            Adv(far2::ACTL_GETPANELSETTINGS));
  EXPECT_EQ(far2::FIS_ALWAYSSHOWMENUBAR | far2::FIS_MOUSE, Adv(far2::ACTL_GETINTERFACESETTINGS));
  Settings().SetNumber(far3::FSSF_CONFIRMATIONS, L"RO", 1);
  // A value of 7 turns on just this one flag; the number itself does not leak into the result.
  Settings().SetNumber(far3::FSSF_DIALOG, L"DelRemovesBlocks", 7);
  EXPECT_EQ(far2::FCS_OVERWRITEDELETEROFILES, Adv(far2::ACTL_GETCONFIRMATIONS));
  EXPECT_EQ(far2::FDIS_DELREMOVESBLOCKS, Adv(far2::ACTL_GETDIALOGSETTINGS));
}

TEST_F(AdvControlTest, SettingsTheHostRefusesToOpenGiveNoBitsAtAll) {
  Settings().RefuseCreate(true);
  // Unlike with an empty store, even the always-on bit is missing when the settings cannot be
  // opened.
  EXPECT_EQ(0, Adv(far2::ACTL_GETSYSTEMSETTINGS));
  EXPECT_EQ(0, Adv(far2::ACTL_GETPLUGINMAXREADDATA));
  wchar_t buffer[8] = L"junk";
  EXPECT_EQ(0, Adv(far2::ACTL_GETSYSWORDDIV, buffer));
  // The caller's text is emptied on failure, so old contents cannot pass for delimiters.
  EXPECT_EQ(L'\0', buffer[0]);
}

TEST_F(AdvControlTest, WordDelimitersLengthFirstThenTextCutToTheFar2Buffer) {
  Settings().SetString(far3::FSSF_EDITOR, L"WordDiv", L" .,;");
  EXPECT_EQ(4, Adv(far2::ACTL_GETSYSWORDDIV));
  // Eight characters longer than a Far 2 buffer and filled with '#', so a write past the Far 2
  // limit would show.
  wchar_t buffer[kFar2WordDivChars + 8];
  wmemset(buffer, L'#', kFar2WordDivChars + 8);
  EXPECT_EQ(4, Adv(far2::ACTL_GETSYSWORDDIV, buffer));
  EXPECT_STREQ(L" .,;", buffer);

  std::wstring longText(300, L'-');
  Settings().SetString(far3::FSSF_EDITOR, L"WordDiv", longText);
  wmemset(buffer, L'#', kFar2WordDivChars + 8);
  // The answer is the full length, 300, although the buffer receives only kFar2WordDivChars - 1
  // characters and a terminator. The result therefore must not be used as the length of the copied
  // text.
  EXPECT_EQ(300, Adv(far2::ACTL_GETSYSWORDDIV, buffer));
  EXPECT_EQ(std::wstring(kFar2WordDivChars - 1, L'-'), std::wstring(buffer));
  EXPECT_EQ(L'#', buffer[kFar2WordDivChars]) << "nothing is written past the Far 2 buffer";
  Settings().SetNumber(far3::FSSF_EDITOR, L"WordDiv", 5);
  EXPECT_EQ(0, Adv(far2::ACTL_GETSYSWORDDIV)) << "a number is no text";
}

TEST_F(AdvControlTest, RootsTheHostRefusesReadAsZero) {
  // The host has no root 99 (nor 5, a history root, for plain values).
  Settings().SetNumber(99, L"Anything", 1);
  EXPECT_EQ(0u, GetFarSettingNumber(wpi, nullptr, 99, L"Anything"));
  wchar_t text[8] = L"junk";
  EXPECT_EQ(0u, GetFarSettingString(wpi, nullptr, 5, L"Anything", text));
  EXPECT_EQ(L'\0', text[0]);
  EXPECT_EQ(0u, Settings().OpenHandles());
  std::vector<HostCall> calls = host.CallsOf("SettingsControl");
  // Opening the settings succeeds and only the read is refused, so both lookups still have to free
  // their handle. Call 1 is the first lookup's read.
  ASSERT_EQ(6u, calls.size());  // create, get, free, twice
  EXPECT_EQ(0, calls[1].result) << "the host refused the root";
  EXPECT_EQ(0u, GetFarSettingNumber(wpi, nullptr, far3::FSSF_SYSTEM, nullptr)) << "no name, no value";
  EXPECT_EQ(0u, GetFar2SettingsBits(wpi, far2::ACTL_GETFARVERSION)) << "not a settings query";
}

}  // namespace
