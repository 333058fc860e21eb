// Editor and viewer events reaching the wrapped library's Far 2 exports,
// and psi2.Editor / psi2.Viewer opening through the host.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "core/module_state.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "editor/editor_events.h"
#include "host_services.h"
#include "sim_host.h"
#include "support/wrapped_instance.h"

using namespace kestrix;

namespace {

// The pointed-to value is stored along with the pointer, because the pointer may lead to memory
// that is gone once the event call returns.
struct SeenEvent {
  int event;
  void* param;
  intptr_t pointee;  // what a pointer param pointed to at the call
};
std::vector<SeenEvent> g_Seen;
const INPUT_RECORD* g_SeenInput = nullptr;

// Param is read as a pointer only for the close and focus events. For a redraw it holds a constant
// cast to a pointer, and reading through that would crash. The answer 7 differs from 0, so a test
// can tell that the export ran and that its result was passed on.
int WINAPI FakeEditorEvent(int Event, void* Param) {
  bool pointer = Event == 3 || Event == 6 || Event == 7;
  g_Seen.push_back(SeenEvent{Event, Param, pointer && Param ? *static_cast<int*>(Param) : 0});
  return 7;
}
// The viewer's close event is number 1 where the editor's is 3, so the two fakes need different
// lists.
int WINAPI FakeViewerEvent(int Event, void* Param) {
  bool pointer = Event == 1 || Event == 6 || Event == 7;
  g_Seen.push_back(SeenEvent{Event, Param, pointer && Param ? *static_cast<int*>(Param) : 0});
  return 7;
}
// Keeps the address and not a copy, since the test checks that the very record the host supplied
// is handed on.
int WINAPI FakeEditorInput(const INPUT_RECORD* Rec) {
  g_SeenInput = Rec;
  return 1;
}

class EditorEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Seen.clear();
    g_SeenInput = nullptr;
    ModuleStartup(GetModuleHandleW(nullptr));
    wpi = testing_support::NewHostedInstance(L"events.dll");
    ASSERT_NE(nullptr, wpi);
    // The exports are set directly, so no real library has to provide them.
    wpi->m_Far2Exports.ProcessEditorEventW = reinterpret_cast<FARPROC>(&FakeEditorEvent);
    wpi->m_Far2Exports.ProcessViewerEventW = reinterpret_cast<FARPROC>(&FakeViewerEvent);
    wpi->m_Far2Exports.ProcessEditorInputW = reinterpret_cast<FARPROC>(&FakeEditorInput);
  }
  void TearDown() override {
    WrapperDelete(wpi);
    ModuleShutdown();
  }

  // The default IDs differ, 5 here and 9 for the viewer, so a mix-up between the two would show in
  // the pointed-to value.
  intptr_t EditorEvent(intptr_t event, void* param = nullptr, intptr_t id = 5) {
    far3::ProcessEditorEventInfo info = {sizeof(info), event, param, id};
    return ProcessEditorEventW(wpi, &info);
  }
  intptr_t ViewerEvent(intptr_t event, void* param = nullptr, intptr_t id = 9) {
    far3::ProcessViewerEventInfo info = {sizeof(info), event, param, id};
    return ProcessViewerEventW(wpi, &info);
  }

  simhost::SimHost host;
  WrappedPlugin* wpi = nullptr;
};

// Two changes in a row leave one mark. The first redraw reports it as EEREDRAW_CHANGE and uses it
// up, so the second falls back to EEREDRAW_ALL.
TEST_F(EditorEventsTest, ChangesAreFoldedIntoTheNextRedraw) {
  far3::EditorChange change = {sizeof(change), far3::ECTYPE_CHANGED, 0};
  EXPECT_EQ(0, EditorEvent(far3::EE_CHANGE, &change));
  EXPECT_EQ(0, EditorEvent(far3::EE_CHANGE, &change));
  EXPECT_TRUE(g_Seen.empty()) << "Far 2 has no change event";
  EXPECT_EQ(7, EditorEvent(far3::EE_REDRAW));
  EXPECT_EQ(7, EditorEvent(far3::EE_REDRAW));
  ASSERT_EQ(2u, g_Seen.size());
  EXPECT_EQ(reinterpret_cast<void*>(far2::EEREDRAW_CHANGE), g_Seen[0].param);
  EXPECT_EQ(reinterpret_cast<void*>(far2::EEREDRAW_ALL), g_Seen[1].param);
}

TEST_F(EditorEventsTest, CloseAndFocusEventsGetAPointerToTheEditorId) {
  // The marker holds 0, so the 5 expected below can come only from the editor ID and not from the
  // host's own Param.
  int marker = 0;
  for (intptr_t event : {far3::EE_CLOSE, far3::EE_GOTFOCUS, far3::EE_KILLFOCUS}) {
    g_Seen.clear();
    EditorEvent(event, &marker, 5);
    ASSERT_EQ(1u, g_Seen.size()) << event;
    EXPECT_EQ(event, g_Seen[0].event);
    EXPECT_NE(static_cast<void*>(&marker), g_Seen[0].param);
    EXPECT_EQ(5, g_Seen[0].pointee) << event;
  }
  g_Seen.clear();
  EditorEvent(far3::EE_READ, &marker);
  EditorEvent(far3::EE_SAVE, &marker);
  ASSERT_EQ(2u, g_Seen.size());
  EXPECT_EQ(&marker, g_Seen[0].param) << "other events keep the host's Param";
  EXPECT_EQ(&marker, g_Seen[1].param);
}

TEST_F(EditorEventsTest, EventsFar2DoesNotKnowAndMissingExportsAnswerZero) {
  EXPECT_EQ(0, EditorEvent(9));
  EXPECT_EQ(0, EditorEvent(-1));
  EXPECT_TRUE(g_Seen.empty());
  EXPECT_EQ(0, ProcessEditorEventW(wpi, nullptr));
  EXPECT_EQ(0, ProcessViewerEventW(wpi, nullptr));
  EXPECT_EQ(0, ProcessEditorInputW(wpi, nullptr));

  far3::ProcessEditorInputInfo input;
  memset(&input, 0, sizeof(input));
  input.StructSize = sizeof(input);
  input.Rec.EventType = KEY_EVENT;
  EXPECT_EQ(1, ProcessEditorInputW(wpi, &input));
  EXPECT_EQ(&input.Rec, g_SeenInput) << "the record is passed as the host gave it";

  // This part comes last because the checks above need the exports. Null entries stand for a
  // library that lacks them, and the same events that gave 7 or 1 must now answer 0.
  wpi->m_Far2Exports.ProcessEditorEventW = nullptr;
  wpi->m_Far2Exports.ProcessEditorInputW = nullptr;
  wpi->m_Far2Exports.ProcessViewerEventW = nullptr;
  EXPECT_EQ(0, EditorEvent(far3::EE_READ));
  EXPECT_EQ(0, ProcessEditorInputW(wpi, &input));
  EXPECT_EQ(0, ViewerEvent(far3::VE_READ));
}

TEST_F(EditorEventsTest, ViewerCloseAndFocusEventsGetAPointerToTheViewerId) {
  for (intptr_t event : {far3::VE_CLOSE, far3::VE_GOTFOCUS, far3::VE_KILLFOCUS}) {
    g_Seen.clear();
    // Far 3 passes no Param with these; a Far 2 plugin reads the ID through it.
    EXPECT_EQ(7, ViewerEvent(event, nullptr, 9));
    ASSERT_EQ(1u, g_Seen.size());
    ASSERT_NE(nullptr, g_Seen[0].param) << event;
    EXPECT_EQ(9, g_Seen[0].pointee) << event;
  }
  g_Seen.clear();
  int marker = 0;
  ViewerEvent(far3::VE_READ, &marker);
  EXPECT_EQ(&marker, g_Seen[0].param);
}

TEST_F(EditorEventsTest, OpeningWidensTheFlagsToTheBitsBothVersionsKnow) {
  EXPECT_EQ(far3::EEC_OPEN_ERROR, Editor(wpi, nullptr, nullptr, 0, 0, -1, -1, 0xFFFFFFFF, 1, 1, 0));
  simhost::HostCall call = host.CallsOf("Editor").back();
  // With every bit set on the way in, just those known to both versions may arrive. The viewer's
  // mask further down, 0x30F, lacks the bit 0x10 that the editor's has.
  EXPECT_EQ(0x31F, call.Int("Flags"));
  EXPECT_EQ(0, Viewer(wpi, L"Z:\\no\\such\\file.txt", nullptr, 0, 0, -1, -1, 0xFFFFFFFF, 1200));
  call = host.CallsOf("Viewer").back();
  EXPECT_EQ(0x30F, call.Int("Flags"));
  EXPECT_EQ(1200, call.Int("CodePage"));
  EXPECT_EQ(L"Z:\\no\\such\\file.txt", call.Text("FileName"));
  // The top bit must be dropped while EF_NONMODAL gets through. The differing numbers for the
  // position and the start line and column make swapped arguments visible.
  Editor(wpi, L"new.txt", L"Title", 1, 2, 3, 4, far2::EF_NONMODAL | 0x80000000, 7, 3, (UINT)-1);
  call = host.CallsOf("Editor").back();
  EXPECT_EQ(static_cast<long long>(far3::EF_NONMODAL), call.Int("Flags"));
  EXPECT_EQ(7, call.Int("StartLine"));
  EXPECT_EQ(3, call.Int("StartChar"));
  EXPECT_EQ(4, call.Int("Y2"));
  EXPECT_EQ(L"Title", call.Text("Title"));
  // The code page must be widened as an unsigned number: (UINT)-1 arrives as 4294967295, not as a
  // 64-bit -1.
  EXPECT_EQ(0xFFFFFFFFLL, call.Int("CodePage"));
}

}  // namespace
