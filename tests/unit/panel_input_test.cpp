// Keys, mouse records and panel events reaching a Far 2 panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/far2_keys.h"
#include "core/trace.h"
#include "panels/panel_input.h"
#include "support/wrapped_instance.h"
#include "trace_capture.h"

using namespace kestrix;

namespace {

// The two fakes append what they receive to g_keys and g_events in call order and answer g_result.
// A test sets g_result, calls the wrapper, then checks both the recorded arguments and that the
// fake's answer came back. These are globals that outlive a test, so SetUp has to reset them.
struct KeyCall {
  HANDLE handle;
  int key;
  unsigned state;
};
std::vector<KeyCall> g_keys;
struct EventCall {
  HANDLE handle;
  int event;
  void* param;
};
std::vector<EventCall> g_events;
int g_result;

int WINAPI FakeProcessKey(HANDLE h, int key, unsigned state) {
  g_keys.push_back({h, key, state});
  return g_result;
}
int WINAPI FakeProcessEvent(HANDLE h, int event, void* param) {
  g_events.push_back({h, event, param});
  return g_result;
}

const HANDLE kPanel = reinterpret_cast<HANDLE>(0x3131);

// Starts from a zeroed record, so whatever is not set here, such as the character, stays 0. The
// scan code is derived from the virtual key by MapVirtualKeyW.
far3::ProcessPanelInputInfo KeyInput(WORD vk, DWORD state) {
  far3::ProcessPanelInputInfo in = {};
  in.StructSize = sizeof(in);
  in.hPanel = kPanel;
  in.Rec.EventType = KEY_EVENT;
  in.Rec.Event.KeyEvent.bKeyDown = TRUE;
  in.Rec.Event.KeyEvent.wRepeatCount = 1;
  in.Rec.Event.KeyEvent.wVirtualKeyCode = vk;
  in.Rec.Event.KeyEvent.wVirtualScanCode = (WORD)MapVirtualKeyW(vk, 0);
  in.Rec.Event.KeyEvent.dwControlKeyState = state;
  return in;
}

class PanelInputTest : public testing_support::WrappedInstanceTest {
 protected:
  void SetUp() override {
    // The base SetUp goes first: the exports below are written into wpi, which comes from the base
    // fixture.
    WrappedInstanceTest::SetUp();
    g_MainThreadId = GetCurrentThreadId();
    g_keys.clear();
    g_events.clear();
    g_result = 1;
    wpi->m_Far2Exports.ProcessKeyW = Export(&FakeProcessKey);
    wpi->m_Far2Exports.ProcessEventW = Export(&FakeProcessEvent);
    simhost::StartTraceCapture();
    // Clearing after the start keeps lines traced during setup from satisfying a Traced check.
    simhost::ClearCapturedTrace();
  }
  void TearDown() override {
    simhost::StopTraceCapture();
    WrappedInstanceTest::TearDown();
  }
  // Matches a fragment anywhere in a line, so prefixes and line endings do not matter to the
  // checks.
  static bool Traced(const std::wstring& fragment) {
    for (const std::wstring& line : simhost::CapturedTraceLines())
      if (line.find(fragment) != std::wstring::npos) return true;
    return false;
  }
};

TEST_F(PanelInputTest, KeysReachProcessKeyAsVirtualKeyAndControlState) {
  struct Case {
    WORD vk;
    DWORD state;
    int key;
    // Left and right modifiers fold into one bit each: Ctrl 0x1, Alt 0x2, Shift 0x4. Left Alt with
    // Shift therefore gives 0x2 | 0x4 = 0x6.
    unsigned control;
  } cases[] = {
      {VK_F5, 0, 0x74, 0},
      {VK_F5, RIGHT_CTRL_PRESSED, 0x74, 0x1},
      {VK_F5, LEFT_CTRL_PRESSED, 0x74, 0x1},
      {VK_F3, LEFT_ALT_PRESSED | SHIFT_PRESSED, 0x72, 0x6},
      {VK_F7, RIGHT_ALT_PRESSED, 0x76, 0x2},
      {VK_RETURN, 0, VK_RETURN, 0},
  };
  for (const Case& c : cases) {
    // Each case must start empty, because the checks below read entry 0 and expect exactly one
    // call.
    g_keys.clear();
    far3::ProcessPanelInputInfo in = KeyInput(c.vk, c.state);
    EXPECT_EQ(1, ProcessPanelInputW(wpi, &in));
    ASSERT_EQ(1u, g_keys.size());
    EXPECT_EQ(kPanel, g_keys[0].handle);
    EXPECT_EQ(c.key, g_keys[0].key) << c.vk << " " << c.state;
    EXPECT_EQ(c.control, g_keys[0].state) << c.vk << " " << c.state;
  }
  // The trace shows the state as it came in: RIGHT_CTRL_PRESSED is 0x4 there, while the fake
  // received it as 0x1.
  EXPECT_TRUE(Traced(L"ProcessPanelInputW(Key,0x74,0x4)"));
}

TEST_F(PanelInputTest, MouseRecordsAreForwardedToo) {
  far3::ProcessPanelInputInfo in = {};
  in.StructSize = sizeof(in);
  in.hPanel = kPanel;
  in.Rec.EventType = MOUSE_EVENT;
  in.Rec.Event.MouseEvent.dwEventFlags = MOUSE_WHEELED;
  // The high word is the signed wheel delta: 0x0078 is 120, one notch, and positive means forward.
  in.Rec.Event.MouseEvent.dwButtonState = 0x00780000;  // wheel forward
  g_result = 0;
  EXPECT_EQ(0, ProcessPanelInputW(wpi, &in));
  ASSERT_EQ(1u, g_keys.size());
  // Only the low 18 bits are compared, so bits above them in either value do not affect the
  // result.
  EXPECT_EQ((int)(far2::KEY_MSWHEEL_UP & 0x3FFFF), g_keys[0].key & 0x3FFFF);
  EXPECT_TRUE(Traced(L"ProcessPanelInputW(???,"));
}

TEST_F(PanelInputTest, WithoutProcessKeyEveryRecordAnswersZeroAndIsTraced) {
  wpi->m_Far2Exports.ProcessKeyW = nullptr;
  far3::ProcessPanelInputInfo in = KeyInput(VK_F2, 0);
  EXPECT_EQ(0, ProcessPanelInputW(wpi, &in));
  // A null record gets the same answer as a missing export. The trace check below concerns the F2
  // record, which is logged although it is not delivered.
  EXPECT_EQ(0, ProcessPanelInputW(wpi, nullptr));
  EXPECT_TRUE(g_keys.empty());
  EXPECT_TRUE(Traced(L"ProcessPanelInputW(Key,0x71,0x0)"));
}

TEST_F(PanelInputTest, EventsPassUnchanged) {
  wchar_t command[] = L"cd sub";
  far3::ProcessPanelEventInfo ev = {sizeof(ev), far3::FE_COMMAND, command, kPanel};
  EXPECT_EQ(1, ProcessPanelEventW(wpi, &ev));
  ev.Event = 77;  // unknown to Far 2: still delivered
  ev.Param = nullptr;
  g_result = 0;
  EXPECT_EQ(0, ProcessPanelEventW(wpi, &ev));
  ASSERT_EQ(2u, g_events.size());
  EXPECT_EQ(kPanel, g_events[0].handle);
  EXPECT_EQ(5, g_events[0].event);
  // Compares addresses, not text: the parameter is handed on as it is, without a copy of the
  // command line.
  EXPECT_EQ(command, g_events[0].param);
  EXPECT_EQ(77, g_events[1].event);
  EXPECT_TRUE(Traced(L"ProcessEventW(5)"));
  wpi->m_Far2Exports.ProcessEventW = nullptr;
  // With g_result at 1, an answer of 0 can't have come from the fake. The unchanged count of 2
  // below confirms that neither call reached it.
  g_result = 1;
  EXPECT_EQ(0, ProcessPanelEventW(wpi, &ev));
  EXPECT_EQ(0, ProcessPanelEventW(wpi, nullptr));
  EXPECT_EQ(2u, g_events.size());
}

}  // namespace
