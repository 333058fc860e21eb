// The simple user-interface members of psi2 against the simulated host's
// recording service table: what reaches the host (flags, GUIDs, converted
// menu items and break keys, colours) and what comes back to the module.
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
#include "edge_page.h"
#include "host_services.h"
#include "services/ui_services.h"
#include "sim_host.h"
#include "support/host_calls.h"
#include "support/wrapped_instance.h"
#include "trace_capture.h"

using namespace kestrix;
using simhost::HostCall;
using simhost::SameGuid;

namespace {

// Each of the four GUIDs has its own digits, so a service that hands the host the wrong one fails
// in ExpectGuids instead of matching by chance.
const GUID kPluginGuid = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kMessageGuid = {0xA0000001, 0xAAAA, 0xAAAA, {1, 1, 1, 1, 1, 1, 1, 1}};
const GUID kMenuGuid = {0xB0000002, 0xBBBB, 0xBBBB, {2, 2, 2, 2, 2, 2, 2, 2}};
const GUID kInputGuid = {0xC0000003, 0xCCCC, 0xCCCC, {3, 3, 3, 3, 3, 3, 3, 3}};
// A plain number cast to HMODULE, with no module loaded behind it. GetMsg treats it as the
// instance's own number, and kModuleNumber + 1 serves as a near miss that has to be refused.
const UINT_PTR kModuleNumber = 0x6D000000;

// Every test works the same way: it queues an answer in host if it needs one, calls a service with
// wpi, then reads what the host recorded through Only or CallsOf. The host is a member, so it is
// built before SetUp runs and destroyed after TearDown, and outlives the wrapped instance that
// calls into it.
class UiServices : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    wpi = testing_support::NewHostedInstance(L"uitest.dll");
    // A fatal check, because the lines below write through wpi.
    ASSERT_NE(nullptr, wpi);
    // These fields are what the services read to identify the plugin. Message, Menu and InputBox
    // each send m_PluginGuid together with their own id, and GetMsg compares its module argument
    // with mh_Dll.
    wpi->mh_Dll = reinterpret_cast<HMODULE>(kModuleNumber);
    wpi->m_PluginGuid = kPluginGuid;
    wpi->m_ApiMessageGuid = kMessageGuid;
    wpi->m_ApiMenuGuid = kMenuGuid;
    wpi->m_ApiInputGuid = kInputGuid;
  }
  void TearDown() override {
    // The reverse of SetUp: the instance goes first, while the module state it was created under
    // is still up.
    WrapperDelete(wpi);
    ModuleShutdown();
  }

  // For tests that expect a single recorded call of a service. Loops therefore run ClearCalls
  // before each case, and a test that calls a service twice either takes this result before the
  // second call or uses CallsOf with an index.
  HostCall Only(const char* service) { return testing_support::OnlyCall(host, service); }

  // The host got the plugin's GUID and the service's own.
  void ExpectGuids(const HostCall& call, const GUID& id) {
    // The presence checks are fatal so that a missing GUID is not compared afterwards. A fatal
    // check leaves only this helper, not the test, so the caller goes on with its remaining
    // checks.
    ASSERT_TRUE(call.HasGuid("PluginId")) << call.service;
    ASSERT_TRUE(call.HasGuid("Id")) << call.service;
    EXPECT_TRUE(SameGuid(kPluginGuid, call.Guid("PluginId"))) << call.service;
    EXPECT_TRUE(SameGuid(id, call.Guid("Id"))) << call.service;
  }

  // Fixes the position, height and texts, so a test states only what it varies. The items come as
  // const void* because both item layouts pass through here: FMENU_USEEXT in flags tells Menu that
  // they are really FarMenuItemEx, whatever the cast says. Flags and array must agree.
  int MenuOf(DWORD flags, const int* breakKeys, int* breakCode, const void* items, int count) {
    return Menu(wpi, 0, 5, 6, 7, flags, L"Title", L"Bottom", L"MenuTopic", breakKeys, breakCode,
                static_cast<const far2::FarMenuItem*>(items), count);
  }

  simhost::SimHost host;
  WrappedPlugin* wpi = nullptr;
};

// A Far 2 flag word and the Far 3 one the host must get for it.
struct FlagsCase {
  DWORD far2;
  // Twice as wide as the Far 2 word, so that the comparison also covers the high half. A Far 2
  // word with its top bit set that was widened with its sign would show up there.
  unsigned long long far3;
};

// ---------------------------------------------------------------------------
// Message

const FlagsCase kMessageFlags[] = {
    {0x00000000, 0x00},
    {far2::FMSG_WARNING, far3::FMSG_WARNING},
    {far2::FMSG_ERRORTYPE, far3::FMSG_ERRORTYPE},
    {far2::FMSG_KEEPBACKGROUND, far3::FMSG_KEEPBACKGROUND},
    {far2::FMSG_DOWN, 0x00},
    {far2::FMSG_LEFTALIGN, far3::FMSG_LEFTALIGN},
    {far2::FMSG_ALLINONE, far3::FMSG_ALLINONE},
    {far2::FMSG_LEFTALIGN | far2::FMSG_DOWN | far2::FMSG_MB_YESNO,
     far3::FMSG_LEFTALIGN | far3::FMSG_MB_YESNO},
    {far2::FMSG_MB_OK, far3::FMSG_MB_OK},
    {far2::FMSG_MB_OKCANCEL, far3::FMSG_MB_OKCANCEL},
    {far2::FMSG_MB_ABORTRETRYIGNORE | far2::FMSG_WARNING,
     far3::FMSG_MB_ABORTRETRYIGNORE | far3::FMSG_WARNING},
    {far2::FMSG_MB_YESNO, far3::FMSG_MB_YESNO},
    {far2::FMSG_MB_YESNOCANCEL, far3::FMSG_MB_YESNOCANCEL},
    {far2::FMSG_MB_RETRYCANCEL, far3::FMSG_MB_RETRYCANCEL},
    // No Far 3 button set of these numbers: the message gets no button bits.
    {0x00070000, 0x00},
    {0x00080000 | far2::FMSG_WARNING, far3::FMSG_WARNING},
    {0x000F0000, 0x00},
    // Bits outside the table are dropped.
    {0x00000040 | 0x00100000 | 0x80000000, 0x00},
    {0xFFFFFFFF, far3::FMSG_WARNING | far3::FMSG_ERRORTYPE | far3::FMSG_KEEPBACKGROUND |
                     far3::FMSG_LEFTALIGN | far3::FMSG_ALLINONE},
};

// Both item forms must give the same recorded lines: the array of four pointers and the one text
// with three line breaks. In the table, 0xFFFFFFFF carries 0xF as its button number, for which
// there is no set, so only the five plain flags remain and no button bits.
TEST_F(UiServices, MessageFlagsAndButtonSetsReachTheHostMapped) {
  const wchar_t* const lines[] = {L"Title", L"Line one", L"&Yes", L"&No"};
  const wchar_t* allInOne = L"Title\nLine one\n&Yes\n&No";
  const std::vector<std::wstring> expectedLines(lines, lines + 4);
  int answer = 0;
  for (const FlagsCase& c : kMessageFlags) {
    SCOPED_TRACE(testing::Message() << std::hex << "Far 2 flags 0x" << c.far2);
    host.ClearCalls();
    // The answer grows with each case, 1 for the first row, 2 for the second, so a result kept
    // from an earlier call cannot pass for the current one.
    host.AnswerMessage(++answer);
    // With FMSG_ALLINONE the item pointer is one text with line breaks.
    const wchar_t* const* items = (c.far2 & far2::FMSG_ALLINONE)
                                      ? reinterpret_cast<const wchar_t* const*>(allInOne)
                                      : lines;
    EXPECT_EQ(answer, Message(wpi, 0x1234, c.far2, L"Topic", items, 4, 2));
    HostCall call = Only("Message");
    EXPECT_EQ(c.far3, static_cast<unsigned long long>(call.Int("Flags")));
    ExpectGuids(call, kMessageGuid);
    EXPECT_EQ(L"Topic", call.Text("HelpTopic"));
    EXPECT_EQ(4, call.Int("ItemsNumber"));
    EXPECT_EQ(2, call.Int("ButtonsNumber"));
    EXPECT_EQ(expectedLines, call.items);
  }
}

// With no answer queued the simulated host acts as if the user had closed the box. The null help
// topic must arrive as null and not as an empty text, which is what HasText tells apart.
TEST_F(UiServices, MessageCancelledByTheUserGivesMinusOne) {
  const wchar_t* const lines[] = {L"Title", L"Text", L"Ok"};
  EXPECT_EQ(-1, Message(wpi, 0, 0, nullptr, lines, 3, 1));
  EXPECT_FALSE(Only("Message").HasText("HelpTopic"));
}

// Far 2 shows nothing for a negative count, nor for fewer than two items
// (a title and a line) unless the items are one text or an error message;
// Far 3 would take a negative count as a huge one and copy past the array.
TEST_F(UiServices, MessageCountsFar2RefusesNeverReachTheHost) {
  const wchar_t* const lines[] = {L"Title", L"Line", L"Ok"};
  const wchar_t* allInOne = L"Title\nLine";
  // The negative count is refused before the exceptions are looked at: FMSG_ERRORTYPE lets counts
  // 1 and 0 through but not -2. A button set is no exception, so FMSG_MB_OK with one item is
  // refused, while the same set together with FMSG_ALLINONE is shown.
  struct Case {
    DWORD flags;
    int count;
    bool shown;
  } const cases[] = {
      {0, -1, false},
      {far2::FMSG_ALLINONE, -1, false},
      {far2::FMSG_ERRORTYPE, -2, false},
      {far2::FMSG_WARNING, 0, false},
      {far2::FMSG_MB_OK, 1, false},
      {0, 2, true},
      {far2::FMSG_ERRORTYPE, 1, true},
      {far2::FMSG_ERRORTYPE, 0, true},
      {far2::FMSG_ALLINONE, 0, true},
      {far2::FMSG_ALLINONE | far2::FMSG_MB_OK, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << c.flags << std::dec << " count "
                                    << c.count);
    host.ClearCalls();
    // Every case queues 0, so a -1 can only come from the refusal. An answer that a refused case
    // leaves unused is the same 0 and does not disturb the next case.
    host.AnswerMessage(0);
    const wchar_t* const* items = (c.flags & far2::FMSG_ALLINONE)
                                      ? reinterpret_cast<const wchar_t* const*>(allInOne)
                                      : lines;
    int result = Message(wpi, 0, c.flags, nullptr, items, c.count, 0);
    if (c.shown) {
      EXPECT_EQ(0, result);
      EXPECT_EQ(c.count, Only("Message").Int("ItemsNumber"));
    } else {
      EXPECT_EQ(-1, result);
      EXPECT_TRUE(host.CallsOf("Message").empty());
    }
  }
}

// An error message tells the error the plugin met: the thread's last error
// reaches the host as the plugin left it, whatever the translation did
// before the call (trace lines, reads of the plugin's arrays).
TEST_F(UiServices, ErrorMessageSeesThePluginsLastError) {
  const wchar_t* const lines[] = {L"Title", L"Cannot open the file", L"Ok"};
  const wchar_t* allInOne = L"Title\nCannot open the file";
  // ERROR_SUCCESS is the case for a plugin that met no error: a failure inside the translation
  // would replace the zero and the message would tell of an error that is not the plugin's.
  const DWORD errors[] = {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_SUCCESS};
  for (DWORD error : errors) {
    // The two forms are read in different ways, an array of pointers or one text up to its
    // terminator, so each must keep the error. The DWORD casts give the braced list one element
    // type, which the range loop needs.
    for (DWORD flags : {DWORD(far2::FMSG_ERRORTYPE), DWORD(far2::FMSG_ERRORTYPE | far2::FMSG_ALLINONE)}) {
      SCOPED_TRACE(testing::Message() << "error " << error << " flags 0x" << std::hex << flags);
      host.ClearCalls();
      const wchar_t* const* items = (flags & far2::FMSG_ALLINONE)
                                        ? reinterpret_cast<const wchar_t* const*>(allInOne)
                                        : lines;
      // This has to be the last step before the call. ClearCalls or the building of the trace
      // message above could change the thread's last error.
      SetLastError(error);
      Message(wpi, 0, flags, nullptr, items, 3, 1);
      EXPECT_EQ((long long)error, Only("Message").Int("LastError"));
    }
  }
}

// The same in a Far user's process, where nobody listens to the trace: the
// trace's look for a listener (made again from time to time) must not leave
// its own error behind either.
TEST_F(UiServices, ErrorMessageSeesThePluginsLastErrorWithNobodyListening) {
  const wchar_t* const lines[] = {L"Title", L"Cannot open the file", L"Ok"};
  // Capture is off for the whole loop, so no check here may rely on trace lines. It is turned on
  // again at the end, since other tests read them.
  simhost::StopTraceCapture();
  for (DWORD error : {DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_SUCCESS)}) {
    SCOPED_TRACE(error);
    host.ClearCalls();
    // Without the reset only the first message might make the look for a listener, and the second
    // error value would go untested. It stands before SetLastError so that it cannot disturb the
    // value under test.
    SetTraceClock(nullptr);  // the next trace line looks for a listener again
    SetLastError(error);
    Message(wpi, 0, far2::FMSG_ERRORTYPE, nullptr, lines, 3, 1);
    EXPECT_EQ((long long)error, Only("Message").Int("LastError"));
  }
  // The checks in the loop do not leave the test when they fail, so the capture is restored either
  // way. Resetting the clock afterwards makes the next trace line look again and find the
  // listener, instead of keeping the answer that nobody listens.
  simhost::StartTraceCapture();
  SetTraceClock(nullptr);
}

// ---------------------------------------------------------------------------
// Menu

const FlagsCase kMenuFlags[] = {
    {0x00, 0x00},
    {far2::FMENU_SHOWAMPERSAND, far3::FMENU_SHOWAMPERSAND},
    {far2::FMENU_WRAPMODE, far3::FMENU_WRAPMODE},
    {far2::FMENU_AUTOHIGHLIGHT, far3::FMENU_AUTOHIGHLIGHT},
    {far2::FMENU_REVERSEAUTOHIGHLIGHT, far3::FMENU_REVERSEAUTOHIGHLIGHT},
    {far2::FMENU_CHANGECONSOLETITLE, far3::FMENU_CHANGECONSOLETITLE},
    {far2::FMENU_CHANGECONSOLETITLE | far2::FMENU_WRAPMODE, 0x12},
    // The Far 2 0x10 has no meaning; in Far 3 it would change the title.
    {0x10, 0x00},
    {0xFFFFFFFF & ~far2::FMENU_USEEXT, 0x1F},
};

// The title flag moves between the two versions: with FMENU_WRAPMODE it gives 0x10 | 0x2 = 0x12.
// The row with nearly all bits leaves out FMENU_USEEXT because the item here has the plain layout
// and would be read as an extended one; what remains is the five known flags, 0x1F.
TEST_F(UiServices, MenuFlagsReachTheHostMapped) {
  far2::FarMenuItem item = {L"Only", 0, 0, 0};
  for (const FlagsCase& c : kMenuFlags) {
    SCOPED_TRACE(testing::Message() << std::hex << "Far 2 flags 0x" << c.far2);
    host.ClearCalls();
    MenuOf(c.far2, nullptr, nullptr, &item, 1);
    EXPECT_EQ(c.far3, static_cast<unsigned long long>(Only("Menu").Int("Flags")));
  }
}

TEST_F(UiServices, MenuPassesItsArgumentsAndGuidsAndReturnsTheHostsChoice) {
  far2::FarMenuItem items[] = {{L"One", 0, 0, 0}, {L"Two", 0, 0, 0}};
  host.AnswerMenu(1);
  // The module number 0x777 is not the instance's own, yet the host still gets kPluginGuid: the
  // GUID comes from wpi and not from the number the plugin passes.
  EXPECT_EQ(1, Menu(wpi, 0x777, 5, 6, 7, 0, L"Title", L"Bottom", L"MenuTopic", nullptr, nullptr,
                    items, 2));
  HostCall call = Only("Menu");
  ExpectGuids(call, kMenuGuid);
  EXPECT_EQ(5, call.Int("X"));
  EXPECT_EQ(6, call.Int("Y"));
  EXPECT_EQ(7, call.Int("MaxHeight"));
  EXPECT_EQ(L"Title", call.Text("Title"));
  EXPECT_EQ(L"Bottom", call.Text("Bottom"));
  EXPECT_EQ(L"MenuTopic", call.Text("HelpTopic"));
  EXPECT_EQ(2, call.Int("ItemsNumber"));
  // The null break-code pointer goes through as null, so the host has nowhere to write and the
  // service puts no variable of its own in between.
  EXPECT_EQ(0, call.Int("BreakCode"));
  // Nothing queued: the user closed the menu.
  EXPECT_EQ(-1, MenuOf(0, nullptr, nullptr, items, 2));
}

TEST_F(UiServices, PlainMenuItemsBecomeItemFlags) {
  far2::FarMenuItem items[] = {
      {L"plain", 0, 0, 0},
      {L"selected", 1, 0, 0},
      {L"checked", 0, -1, 0},
      {nullptr, 0, 0, 7},
      {L"all", 2, 1, 4},
      // Checked above 1 is the item's own check-mark character.
      {L"own mark", 0, L'+', 0},
      {L"own wide mark", 0, 0x221A, 0},
      {L"no character in the low word", 0, 0x10000, 0},
  };
  // Row i is the expected flag word for items[i], so the two arrays must grow together. Checked is
  // read in three ways: 0 is unchecked, 1 or a negative value is a plain check mark, and above 1
  // the low word is added as the mark. So 0x221A gives MIF_CHECKED | 0x221A, while 0x10000 has an
  // empty low word and gives MIF_CHECKED alone.
  const unsigned long long expected[] = {
      0,
      far3::MIF_SELECTED,
      far3::MIF_CHECKED,
      far3::MIF_SEPARATOR,
      far3::MIF_SELECTED | far3::MIF_CHECKED | far3::MIF_SEPARATOR,
      far3::MIF_CHECKED | L'+',
      far3::MIF_CHECKED | 0x221A,
      far3::MIF_CHECKED,
  };
  const size_t n = sizeof(items) / sizeof(items[0]);
  MenuOf(0, nullptr, nullptr, items, (int)n);
  HostCall call = Only("Menu");
  // Fatal, because the loop indexes menuItems up to n.
  ASSERT_EQ(n, call.menuItems.size());
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const simhost::RecordedMenuItem& got = call.menuItems[i];
    EXPECT_EQ(expected[i], got.Flags);
    EXPECT_EQ(items[i].Text != nullptr, got.hasText);
    if (items[i].Text) {
      EXPECT_EQ(items[i].Text, got.Text);
    }
    // The plain layout has no accelerator and no user data, so these fields of the Far 3 item must
    // be zeroed and not left with whatever the memory held.
    EXPECT_EQ(0, got.VirtualKeyCode);
    EXPECT_EQ(0u, got.ControlKeyState);
    EXPECT_EQ(0, got.UserData);
  }
}

// One extended item as the plugin gives it, flags and accelKey, followed by the three values the
// host must receive for it. Text and user data are not in the row, since the test makes them from
// the index.
struct ExtendedItemCase {
  DWORD flags;
  DWORD accelKey;  // Far 2 key code
  unsigned long long far3Flags;
  WORD virtualKey;
  DWORD controlState;
};

// An accelerator is split into a virtual key and a control state. KEY_CTRL | 'A' becomes 'A' with
// LEFT_CTRL_PRESSED, and 0x10074 becomes VK_F5, 0x74, once the 0x10000 is taken off. Delete also
// gains ENHANCED_KEY. The bits 0x80000000 and 0x00400000 have no Far 3 flag and vanish from the
// result.
const ExtendedItemCase kExtendedItems[] = {
    // The low 16 bits hold the item's own check-mark character, which also
    // checks the item; Far 3 keeps it in the same place.
    {far2::MIF_SELECTED | L'+', 0, far3::MIF_SELECTED | far3::MIF_CHECKED | L'+', 0, 0},
    {far2::MIF_CHECKED | 0x221A, 0, far3::MIF_CHECKED | 0x221A, 0, 0},
    {far2::MIF_CHECKED | far2::MIF_DISABLE, far2::KEY_CTRL | 'A',
     far3::MIF_CHECKED | far3::MIF_DISABLE, 'A', LEFT_CTRL_PRESSED},
    {far2::MIF_GRAYED, 0x10074 /* KEY_F5 */, far3::MIF_GRAYED, VK_F5, 0},
    {far2::MIF_HIDDEN | 0x80000000, far2::KEY_SHIFT | 0x10070 /* F1 */, far3::MIF_HIDDEN, VK_F1,
     SHIFT_PRESSED},
    {far2::MIF_SEPARATOR | 0x00400000, far2::KEY_RALT | far2::KEY_DEL, far3::MIF_SEPARATOR,
     VK_DELETE, RIGHT_ALT_PRESSED | ENHANCED_KEY},
    // A mouse "key" is no accelerator.
    {0, 0x20003 /* KEY_MSWHEEL_UP */, 0, 0, 0},
};

TEST_F(UiServices, ExtendedMenuItemsKeepFlagsAcceleratorAndUserData) {
  const size_t n = sizeof(kExtendedItems) / sizeof(kExtendedItems[0]);
  far2::FarMenuItemEx items[n];
  for (size_t i = 0; i < n; ++i) {
    items[i].Flags = kExtendedItems[i].flags;
    // The text alternates and the user data counts up from 0x5000, so items that were swapped or
    // repeated are noticed. Reserved holds a striking value that would show if a neighbouring
    // field were read from the wrong place.
    items[i].Text = i % 2 ? L"odd" : L"even";
    items[i].AccelKey = kExtendedItems[i].accelKey;
    items[i].Reserved = 0xDEADBEEF;
    items[i].UserData = 0x5000 + i;
  }
  MenuOf(far2::FMENU_USEEXT | far2::FMENU_WRAPMODE, nullptr, nullptr, items, (int)n);
  HostCall call = Only("Menu");
  // FMENU_USEEXT only tells the service how to read the array. The host gets items in its own
  // single layout, so the bit must be gone here.
  EXPECT_EQ(far3::FMENU_WRAPMODE, static_cast<unsigned long long>(call.Int("Flags")));
  ASSERT_EQ(n, call.menuItems.size());
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const ExtendedItemCase& c = kExtendedItems[i];
    const simhost::RecordedMenuItem& got = call.menuItems[i];
    EXPECT_EQ(c.far3Flags, got.Flags);
    EXPECT_EQ(items[i].Text, got.Text);
    EXPECT_EQ(c.virtualKey, got.VirtualKeyCode);
    EXPECT_EQ(c.controlState, got.ControlKeyState);
    EXPECT_EQ(static_cast<intptr_t>(0x5000 + i), got.UserData);
  }
}

// A Far 2 break key is one int, with the virtual key in the low word and the PKF_ bits in the high
// word. The far3 list holds the same keys split in two and leaves out the terminator, because the
// recorder's list is compared without it.
struct BreakKeysCase {
  const char* name;
  std::vector<int> far2;  // with its terminator
  std::vector<far3::FarKey> far3;
};

TEST_F(UiServices, BreakKeysBecomeAZeroTerminatedFarKeyList) {
  const BreakKeysCase cases[] = {
      {"F2 with Shift", {VK_F2 | (far2::PKF_SHIFT << 16), 0}, {{0x71, SHIFT_PRESSED}}},
      {"empty list", {0}, {}},
      {"every modifier",
       {VK_RETURN | ((far2::PKF_CONTROL | far2::PKF_ALT) << 16), 'Q' | (far2::PKF_ALT << 16),
        VK_INSERT | ((far2::PKF_CONTROL | far2::PKF_ALT | far2::PKF_SHIFT) << 16), VK_ESCAPE, 0},
       {{VK_RETURN, LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED},
        {'Q', LEFT_ALT_PRESSED},
        {VK_INSERT, LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED | SHIFT_PRESSED},
        {VK_ESCAPE, 0}}},
      // Only the three PKF_ bits have a Far 3 state.
      {"other high bits", {VK_F3 | (0x00F8 << 16), 0}, {{VK_F3, 0}}},
  };
  far2::FarMenuItem item = {L"Item", 0, 0, 0};
  for (const BreakKeysCase& c : cases) {
    SCOPED_TRACE(c.name);
    host.ClearCalls();
    MenuOf(0, c.far2.data(), nullptr, &item, 1);
    HostCall call = Only("Menu");
    // An empty list and a null list are different things: {0} must still reach the host as a list
    // with no entries. Its size alone would not show that, hence the separate flag.
    ASSERT_TRUE(call.hasBreakKeys);
    ASSERT_EQ(c.far3.size(), call.breakKeys.size());
    for (size_t i = 0; i < c.far3.size(); ++i) {
      EXPECT_EQ(c.far3[i].VirtualKeyCode, call.breakKeys[i].VirtualKeyCode) << i;
      EXPECT_EQ(c.far3[i].ControlKeyState, call.breakKeys[i].ControlKeyState) << i;
    }
  }
}

// The counterpart of the empty list above: with no array from the plugin, none is made up for the
// host.
TEST_F(UiServices, NullBreakKeyListReachesTheHostAsNull) {
  far2::FarMenuItem item = {L"Item", 0, 0, 0};
  MenuOf(0, nullptr, nullptr, &item, 1);
  HostCall call = Only("Menu");
  EXPECT_FALSE(call.hasBreakKeys);
  EXPECT_EQ(0, call.Int("BreakKeys"));
}

TEST_F(UiServices, TheHostWritesTheBreakCodeIntoTheModulesVariable) {
  far2::FarMenuItem items[] = {{L"One", 0, 0, 0}, {L"Two", 0, 0, 0}};
  const int keys[] = {VK_F2 | (far2::PKF_SHIFT << 16), VK_DELETE, 0};
  // A start value that no queued answer uses, so the checks below prove that the variable was
  // written.
  int breakCode = 12345;
  // The first argument is the menu's result and the second the break code, here index 1, the
  // VK_DELETE entry of keys. The recorded address equals &breakCode, so the host writes straight
  // into the plugin's variable and nothing is copied back later. The second call shows that -1
  // arrives as well.
  host.AnswerMenu(1, 1);
  EXPECT_EQ(1, MenuOf(0, keys, &breakCode, items, 2));
  EXPECT_EQ(1, breakCode);
  EXPECT_EQ(static_cast<long long>(reinterpret_cast<UINT_PTR>(&breakCode)),
            Only("Menu").Int("BreakCode"));
  host.AnswerMenu(0, -1);
  EXPECT_EQ(0, MenuOf(0, keys, &breakCode, items, 2));
  EXPECT_EQ(-1, breakCode);
}

TEST_F(UiServices, MenuWithoutItemsShowsNothing) {
  far2::FarMenuItem item = {L"Item", 0, 0, 0};
  // Had one of these calls reached the host it would have returned 0, so the -1 results come from
  // the service itself. The last call has a valid count but no array, which ends in the same way.
  host.AnswerMenu(0);
  EXPECT_EQ(-1, MenuOf(0, nullptr, nullptr, &item, 0));
  EXPECT_EQ(-1, MenuOf(0, nullptr, nullptr, &item, -3));
  EXPECT_EQ(-1, MenuOf(far2::FMENU_USEEXT, nullptr, nullptr, nullptr, 2));
  EXPECT_TRUE(host.CallsOf("Menu").empty());
}

// The plugin's arrays shorter than the call says: the items end where the
// readable memory ends, or the break-key list has no terminator before it.
// Nothing past the end is read, the host is not asked, and a trace line
// tells why the call ended with -1.
using testing_support::EdgePage;

TEST_F(UiServices, MenuArraysShorterThanTheirCountEndTheCallWithMinusOne) {
  EdgePage page;
  ASSERT_TRUE(page.ok());
  // The two items end exactly where the readable memory ends, so an attempt to read items[2] meets
  // memory that cannot be read instead of stray bytes that might look valid.
  far2::FarMenuItem* items = page.Tail<far2::FarMenuItem>(2);
  items[0] = {L"One", 0, 0, 0};
  items[1] = {L"Two", 0, 0, 0};
  const int goodKeys[] = {VK_F2, 0};

  struct Case {
    const char* what;
    DWORD flags;
    const void* items;
    int count;
    bool unterminatedKeys;
    const wchar_t* traced;  // null: the menu is shown
  } const cases[] = {
      {"all items there", 0, items, 2, false, nullptr},
      {"one item more than there is", 0, items, 3, false, L"psi2.Menu: items"},
      {"a count far beyond the array", 0, items, 0x7FFFFFFF, false, L"psi2.Menu: items"},
      {"extended items, one more", far2::FMENU_USEEXT, page.Tail<far2::FarMenuItemEx>(1), 2, false,
       L"psi2.Menu: items"},
      {"break keys without their terminator", 0, items, 2, true, L"psi2.Menu: break keys"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.ClearCalls();
    host.ClearTrace();
    const int* keys = goodKeys;
    if (c.unterminatedKeys) {
      // The keys are written at the end of the same page, where the plain items lie. That is why
      // this case brings its own items, and why it stands last: a later row using items could find
      // them overwritten.
      int* tail = page.Tail<int>(2);
      tail[0] = VK_F2;
      tail[1] = VK_F3;  // and then no more memory
      keys = tail;
    }
    // Items for the unterminated-keys case are the two plain ones, placed
    // where they stay readable.
    far2::FarMenuItem safe[2] = {{L"One", 0, 0, 0}, {L"Two", 0, 0, 0}};
    const void* menuItems = c.unterminatedKeys ? safe : c.items;
    // Queued for refused cases too, so their -1 cannot be the host's own answer for a closed menu.
    // What they leave over is the same 1 that the next case expects.
    host.AnswerMenu(1);
    int result = MenuOf(c.flags, keys, nullptr, menuItems, c.count);
    std::vector<std::wstring> notes = host.TraceLinesContaining(L"cannot be read");
    if (!c.traced) {
      EXPECT_EQ(1, result);
      EXPECT_EQ(1u, host.CallsOf("Menu").size());
      EXPECT_TRUE(notes.empty());
    } else {
      EXPECT_EQ(-1, result);
      EXPECT_TRUE(host.CallsOf("Menu").empty());
      // Fatal, because notes[0] is read next. The note must start with the plugin's name and say
      // which array was at fault, so that items and break keys can be told apart in a trace.
      ASSERT_EQ(1u, notes.size());
      EXPECT_EQ(0u, notes[0].find(L"uitest.dll"));
      EXPECT_NE(std::wstring::npos, notes[0].find(c.traced));
      // The call still has its begin and end lines around the note.
      EXPECT_EQ(3u, host.TraceLines().size());
    }
  }
}

TEST_F(UiServices, MessageItemsShorterThanTheirCountEndTheCallWithMinusOne) {
  EdgePage page;
  ASSERT_TRUE(page.ok());
  const wchar_t** lines = page.Tail<const wchar_t*>(2);
  lines[0] = L"Title";
  lines[1] = L"Line";
  // The text has a page of its own, since it would otherwise share the end of the first page with
  // the array of lines.
  EdgePage textPage;
  ASSERT_TRUE(textPage.ok());
  wchar_t* text = textPage.Tail<wchar_t>(3);
  // The three characters fill the space up to the last readable byte. They are copied with memcpy
  // because a string copy would also write a terminator, past the end of the page.
  memcpy(text, L"T\nL", 3 * sizeof(wchar_t));  // no terminator before the end
  struct Case {
    const char* what;
    DWORD flags;
    const void* items;
    int count;
    bool shown;
  } const cases[] = {
      {"all lines there", 0, lines, 2, true},
      {"one line more than there is", 0, lines, 3, false},
      {"no array at all", far2::FMSG_WARNING, nullptr, 2, false},
      {"one text without its end", far2::FMSG_ALLINONE, text, 0, false},
      {"one text with its end", far2::FMSG_ALLINONE, L"T\nL", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.ClearCalls();
    host.ClearTrace();
    host.AnswerMessage(0);
    // The cast serves both forms: for FMSG_ALLINONE the pointer is really the text itself. Its
    // count of 0 is valid there, so the end of the text has to be found from the terminator and
    // not from the count.
    int result = Message(wpi, 0, c.flags, nullptr, static_cast<const wchar_t* const*>(c.items),
                         c.count, 0);
    std::vector<std::wstring> notes = host.TraceLinesContaining(L"psi2.Message: items");
    if (c.shown) {
      EXPECT_EQ(0, result);
      EXPECT_EQ(1u, host.CallsOf("Message").size());
      EXPECT_TRUE(notes.empty());
    } else {
      EXPECT_EQ(-1, result);
      EXPECT_TRUE(host.CallsOf("Message").empty());
      EXPECT_EQ(1u, notes.size());
    }
  }
}

// ---------------------------------------------------------------------------
// Text, help, screen

TEST_F(UiServices, TextDrawsInTheFar2ColourAndANullStringFlushesWithZeroColour) {
  // The colour byte is split into its halves: 0x1F has foreground 0xF and background 0x1, which
  // the host gets as 0xFF00000F and 0xFF000001. In the next call 0x12345670 is cut to 0x70, so the
  // foreground is 0 and the background 7.
  Text(wpi, 3, 4, 0x1F, L"hello");
  // Only the low byte is a colour.
  Text(wpi, 0, 1, 0x12345670, L"black on grey");
  Text(wpi, -1, -1, 0x1F, nullptr);
  std::vector<HostCall> calls = host.CallsOf("Text");
  ASSERT_EQ(3u, calls.size());

  EXPECT_EQ(3, calls[0].Int("X"));
  EXPECT_EQ(4, calls[0].Int("Y"));
  EXPECT_EQ(L"hello", calls[0].Text("Str"));
  EXPECT_EQ(0x3, calls[0].Int("ColorFlags"));
  EXPECT_EQ(0xFF00000F, calls[0].Int("ForegroundColor"));
  EXPECT_EQ(0xFF000001, calls[0].Int("BackgroundColor"));
  EXPECT_EQ(0, calls[0].Int("ColorReserved"));

  EXPECT_EQ(0xFF000000, calls[1].Int("ForegroundColor"));
  EXPECT_EQ(0xFF000007, calls[1].Int("BackgroundColor"));

  EXPECT_FALSE(calls[2].HasText("Str"));
  // A null string does not mean a null colour: the host still gets a pointer, and the 0x1F passed
  // with the call must not show in the record.
  EXPECT_NE(0, calls[2].Int("Color"));  // a record, all zero
  EXPECT_EQ(0, calls[2].Int("ColorFlags"));
  EXPECT_EQ(0, calls[2].Int("ForegroundColor"));
  EXPECT_EQ(0, calls[2].Int("BackgroundColor"));
  EXPECT_EQ(0, calls[2].Int("ColorReserved"));
}

TEST_F(UiServices, ShowHelpKeepsTheFiveHelpBits) {
  // From 0xFFFFFFFF five bits are left, three low ones and the top two, 0xC0000007. The top bit is
  // among them, so the 64-bit value also shows that it is not spread into the high half.
  const FlagsCase cases[] = {
      {far2::FHELP_SELFHELP, far3::FHELP_SELFHELP},
      {far2::FHELP_FARHELP, far3::FHELP_FARHELP},
      {far2::FHELP_CUSTOMFILE | far2::FHELP_NOSHOWERROR,
       far3::FHELP_CUSTOMFILE | far3::FHELP_NOSHOWERROR},
      {far2::FHELP_CUSTOMPATH | far2::FHELP_USECONTENTS,
       far3::FHELP_CUSTOMPATH | far3::FHELP_USECONTENTS},
      // 0x8 would mean "ModuleName is a GUID" to the host.
      {0x00000008 | 0x00010000, 0},
      {0xFFFFFFFF, 0xC0000007ULL},
  };
  for (const FlagsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "Far 2 flags 0x" << c.far2);
    host.ClearCalls();
    EXPECT_TRUE(ShowHelp(wpi, L"C:\\plug\\plug.dll", L"Contents", c.far2));
    HostCall call = Only("ShowHelp");
    EXPECT_EQ(c.far3, static_cast<unsigned long long>(call.Int("Flags")));
    EXPECT_EQ(L"C:\\plug\\plug.dll", call.Text("ModuleName"));
    EXPECT_EQ(L"Contents", call.Text("Topic"));
  }
}

TEST_F(UiServices, SavedScreenHandleComesBackAndIsRestoredUnchanged) {
  HANDLE screen = SaveScreen(wpi, 1, 2, 30, 40);
  // Taken before the second SaveScreen below, while there is still one such call in the record.
  HostCall save = Only("SaveScreen");
  EXPECT_EQ(1, save.Int("X1"));
  EXPECT_EQ(2, save.Int("Y1"));
  EXPECT_EQ(30, save.Int("X2"));
  EXPECT_EQ(40, save.Int("Y2"));
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(static_cast<long long>(reinterpret_cast<UINT_PTR>(screen)), save.result);
  // Negative coordinates are passed on as they are, so X2 is still -1 and not a large positive
  // number.
  SaveScreen(wpi, 0, 0, -1, -1);
  EXPECT_EQ(-1, host.CallsOf("SaveScreen")[1].Int("X2"));

  RestoreScreen(wpi, screen);
  EXPECT_EQ(static_cast<long long>(reinterpret_cast<UINT_PTR>(screen)),
            Only("RestoreScreen").Int("hScreen"));
}

// ---------------------------------------------------------------------------
// CmpName, GetMsg, InputBox

TEST_F(UiServices, CmpNameComparesTheWholeStringOrOnlyItsNamePart) {
  // Any nonzero skipPath counts, hence the 5. The pairs show the difference: read* fails on the
  // whole path C:\docs\readme.txt but matches its name part readme.txt, and for *docs* it is the
  // other way round. A string without a path is compared as it stands.
  const struct {
    const wchar_t* pattern;
    const wchar_t* string;
    int skipPath;
    int match;
    const wchar_t* compared;  // what the host's ProcessName got
  } cases[] = {
      {L"read*", L"C:\\docs\\readme.txt", 0, 0, L"C:\\docs\\readme.txt"},
      {L"read*", L"C:\\docs\\readme.txt", 1, 1, L"readme.txt"},
      {L"*docs*", L"C:\\docs\\readme.txt", 0, 1, L"C:\\docs\\readme.txt"},
      {L"*docs*", L"C:\\docs\\readme.txt", 1, 0, L"readme.txt"},
      {L"*.doc", L"file.doc", 5, 1, L"file.doc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pattern << " " << c.string << " skip " << c.skipPath);
    host.ClearCalls();
    EXPECT_EQ(c.match, CmpName(wpi, c.pattern, c.string, c.skipPath));
    HostCall call = Only("ProcessName");
    EXPECT_EQ(c.pattern, call.Text("param1"));
    EXPECT_EQ(c.compared, call.Text("param2"));
    EXPECT_EQ(0, call.Int("size"));
    EXPECT_EQ(0, call.Int("flags"));
    // The name part is found by the host's PointToName, which is asked only when the path is to be
    // skipped.
    EXPECT_EQ(c.skipPath ? 1u : 0u, host.CallsOf("PointToName").size());
  }
}

TEST_F(UiServices, GetMsgAsksTheHostOnlyForTheModulesOwnStrings) {
  // The texts are registered under the plugin's GUID, so GetMsg finds them only if it turns the
  // module number into the right GUID. Valid numbers are 0 and 1, which makes 7 below a missing
  // one.
  host.SetMessages(kPluginGuid, {L"zero", L"one"});
  const wchar_t* one = GetMsg(wpi, kModuleNumber, 1);
  ASSERT_NE(nullptr, one);
  EXPECT_STREQ(L"one", one);
  HostCall call = Only("GetMsg");
  ASSERT_TRUE(call.HasGuid("PluginId"));
  EXPECT_TRUE(SameGuid(kPluginGuid, call.Guid("PluginId")));
  EXPECT_EQ(1, call.Int("MsgId"));

  // A number the host has no text for: still a string.
  const wchar_t* missing = GetMsg(wpi, kModuleNumber, 7);
  ASSERT_NE(nullptr, missing);
  EXPECT_STREQ(L"", missing);
  EXPECT_EQ(2u, host.CallsOf("GetMsg").size());

  // Another module's number never reaches the host.
  for (INT_PTR other : {INT_PTR(0), INT_PTR(kModuleNumber + 1), INT_PTR(-1)}) {
    const wchar_t* foreign = GetMsg(wpi, other, 0);
    ASSERT_NE(nullptr, foreign);
    EXPECT_STREQ(L"", foreign);
  }
  EXPECT_EQ(2u, host.CallsOf("GetMsg").size());
}

// With all bits set the result is 0x7F, the seven flags named in this table. FIB_EDITPATH has to
// be moved to its Far 3 place by itself, since copying the low byte would let the undefined 0x40
// and 0x80 through as path flags.
const FlagsCase kInputBoxFlags[] = {
    {0, 0},
    {far2::FIB_ENABLEEMPTY, far3::FIB_ENABLEEMPTY},
    {far2::FIB_PASSWORD | far2::FIB_BUTTONS, far3::FIB_PASSWORD | far3::FIB_BUTTONS},
    {far2::FIB_EXPANDENV | far2::FIB_NOUSELASTHISTORY | far2::FIB_NOAMPERSAND,
     far3::FIB_EXPANDENV | far3::FIB_NOUSELASTHISTORY | far3::FIB_NOAMPERSAND},
    // The path flag moved; in Far 3 the old bit means nothing.
    {far2::FIB_EDITPATH, far3::FIB_EDITPATH},
    {far2::FIB_EDITPATH | far2::FIB_BUTTONS, far3::FIB_EDITPATH | far3::FIB_BUTTONS},
    // Far 2 does not define 0x40 and 0x80; in Far 3 they are path flags.
    {0x40 | 0x80, 0},
    {0x80000000, 0},
    // No bit spreads into the high half.
    {0xFFFFFFFF, 0x7F},
};

TEST_F(UiServices, InputBoxFlagsReachTheHostMapped) {
  for (const FlagsCase& c : kInputBoxFlags) {
    SCOPED_TRACE(testing::Message() << std::hex << "Far 2 flags 0x" << c.far2);
    host.ClearCalls();
    // No buffer together with size 0 is accepted and still reaches the host. Only a null buffer
    // that claims to have room, or a negative size, is turned away, as a later test shows.
    InputBox(wpi, L"Title", L"Sub", L"History", L"Source", nullptr, 0, L"Topic", c.far2);
    EXPECT_EQ(c.far3, static_cast<unsigned long long>(Only("InputBox").Int("Flags")));
  }
}

TEST_F(UiServices, InputBoxPassesItsTextsAndGuidsAndReturnsTheAnswer) {
  wchar_t dest[16];
  // Known content to begin with, so the typed text found afterwards must have come from the host.
  // The recorded DestText is the address of dest itself, so the host writes into the plugin's
  // buffer directly.
  wcscpy(dest, L"unchanged");
  host.AnswerInputBox(L"typed text", 1);
  EXPECT_EQ(1, InputBox(wpi, L"Title", L"Sub", L"History", L"Source", dest, 16, L"Topic", 0));
  EXPECT_STREQ(L"typed text", dest);
  HostCall call = Only("InputBox");
  ExpectGuids(call, kInputGuid);
  EXPECT_EQ(L"Title", call.Text("Title"));
  EXPECT_EQ(L"Sub", call.Text("SubTitle"));
  EXPECT_EQ(L"History", call.Text("HistoryName"));
  EXPECT_EQ(L"Source", call.Text("SrcText"));
  EXPECT_EQ(L"Topic", call.Text("HelpTopic"));
  EXPECT_EQ(16, call.Int("DestSize"));
  EXPECT_EQ(static_cast<long long>(reinterpret_cast<UINT_PTR>(dest)), call.Int("DestText"));

  // Cancelled: the buffer stays as it was.
  EXPECT_EQ(0, InputBox(wpi, L"Title", nullptr, nullptr, nullptr, dest, 16, nullptr, 0));
  EXPECT_STREQ(L"typed text", dest);
}

TEST_F(UiServices, InputBoxWithoutRoomForTheAnswerIsCancelledBeforeTheHost) {
  // The text must survive both refusals: the service neither clears the buffer nor writes a
  // terminator into it when it gives up.
  wchar_t dest[4] = L"abc";
  EXPECT_EQ(0, InputBox(wpi, L"Title", nullptr, nullptr, nullptr, dest, -1, nullptr, 0));
  EXPECT_EQ(0, InputBox(wpi, L"Title", nullptr, nullptr, nullptr, nullptr, 16, nullptr, 0));
  EXPECT_STREQ(L"abc", dest);
  EXPECT_TRUE(host.CallsOf("InputBox").empty());
}

// ---------------------------------------------------------------------------
// Tracing and a host without the service

TEST_F(UiServices, EveryServiceIsTracedUnderItsName) {
  far2::FarMenuItem item = {L"Item", 0, 0, 0};
  const wchar_t* const lines[] = {L"Title", L"Ok"};
  wchar_t dest[8] = L"";
  const struct {
    const wchar_t* name;
    // The lambdas capture nothing, which is what lets them be stored as plain function pointers.
    // What they need from the test comes in as arguments: the menu item, the message lines and the
    // input buffer.
    void (*call)(WrappedPlugin*, const void*, const void*, wchar_t*);
  } cases[] = {
      {L"psi2.ShowHelp", [](WrappedPlugin* w, const void*, const void*, wchar_t*) {
         ShowHelp(w, L"m", L"t", 0);
       }},
      {L"psi2.SaveScreen", [](WrappedPlugin* w, const void*, const void*, wchar_t*) {
         SaveScreen(w, 0, 0, 1, 1);
       }},
      {L"psi2.RestoreScreen", [](WrappedPlugin* w, const void*, const void*, wchar_t*) {
         RestoreScreen(w, nullptr);
       }},
      {L"psi2.Text", [](WrappedPlugin* w, const void*, const void*, wchar_t*) {
         Text(w, 0, 0, 7, L"x");
       }},
      {L"psi2.Menu", [](WrappedPlugin* w, const void* items, const void*, wchar_t*) {
         Menu(w, 0, -1, -1, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
              static_cast<const far2::FarMenuItem*>(items), 1);
       }},
      {L"psi2.Message", [](WrappedPlugin* w, const void*, const void* text, wchar_t*) {
         Message(w, 0, 0, nullptr, static_cast<const wchar_t* const*>(text), 2, 1);
       }},
      // The service's trace label, as every Kestrix build has written it.
      {L"psi2.CmdName", [](WrappedPlugin* w, const void*, const void*, wchar_t*) {
         CmpName(w, L"*", L"a", 0);
       }},
      {L"psi2.GetMsg(42)", [](WrappedPlugin* w, const void*, const void*, wchar_t*) {
         GetMsg(w, kModuleNumber, 42);
       }},
      {L"psi2.GetMsg(-3)", [](WrappedPlugin* w, const void*, const void*, wchar_t*) {
         // Module number 0 is not the plugin's own, so this call is answered without the host, yet
         // it must leave its two trace lines like the others. The message number in the label
         // keeps its sign.
         GetMsg(w, 0, -3);
       }},
      {L"psi2.InputBox", [](WrappedPlugin* w, const void*, const void*, wchar_t* d) {
         InputBox(w, nullptr, nullptr, nullptr, nullptr, d, 8, nullptr, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name);
    host.ClearTrace();
    c.call(wpi, &item, lines, dest);
    std::vector<std::wstring> trace = host.TraceLines();
    // One line when the call begins and one when it ends, and nothing in between. A service that
    // called another traced service inside would add lines and fail here.
    ASSERT_EQ(2u, trace.size());
    EXPECT_EQ(0u, trace[0].find(L"uitest.dll"));
    EXPECT_NE(std::wstring::npos, trace[0].find(L") " + std::wstring(c.name)));
    EXPECT_NE(std::wstring::npos, trace[1].find(L"-end- " + std::wstring(c.name)));
  }
}

TEST_F(UiServices, ServicesTheHostLacksGiveTheNeutralAnswer) {
  // Zeroing both tables turns every service pointer into null, as with a host that does not offer
  // them. Each service must check its pointer before the call; otherwise this test would crash
  // instead of failing a comparison.
  memset(&wpi->psi3, 0, sizeof(wpi->psi3));
  memset(&wpi->fsf3, 0, sizeof(wpi->fsf3));
  far2::FarMenuItem item = {L"Item", 0, 0, 0};
  const wchar_t* const lines[] = {L"Title", L"Ok"};
  int breakCode = 5;
  EXPECT_FALSE(ShowHelp(wpi, L"m", L"t", 0));
  EXPECT_EQ(nullptr, SaveScreen(wpi, 0, 0, 1, 1));
  RestoreScreen(wpi, nullptr);
  Text(wpi, 0, 0, 7, L"x");
  EXPECT_EQ(-1, MenuOf(0, nullptr, &breakCode, &item, 1));
  // The break code stays 5: without a host menu there is nobody to write it, and the service does
  // not set it on its own.
  EXPECT_EQ(5, breakCode);
  EXPECT_EQ(-1, Message(wpi, 0, 0, nullptr, lines, 2, 1));
  // With skipPath set the comparison needs two host functions, PointToName and ProcessName. Both
  // are missing here, and the answer is that the name does not match.
  EXPECT_EQ(0, CmpName(wpi, L"*", L"a", 1));
  // Plugins use the result as a string without a check, so even with no host function behind it
  // GetMsg has to return an empty text and not null.
  ASSERT_NE(nullptr, GetMsg(wpi, kModuleNumber, 0));
  EXPECT_STREQ(L"", GetMsg(wpi, kModuleNumber, 0));
  EXPECT_EQ(0, InputBox(wpi, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0));
  EXPECT_TRUE(host.Calls().empty());
}

}  // namespace
