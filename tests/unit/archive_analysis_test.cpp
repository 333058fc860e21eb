// The host's analysis step over both kinds of Far 2 library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/module_state.h"
#include "panels/archive_analysis.h"
#include "plugin/open_exit.h"
#include "support/wrapped_instance.h"

using namespace kestrix;

namespace {

// Holds one call to FakeOpenFilePlugin. Name and bytes are copied rather than pointed to, so a
// test can check them after AnalyseW has returned. nullName and nullData keep a null pointer apart
// from an empty string or an empty buffer.
struct OpenFileCall {
  std::wstring name;
  bool nullName;
  std::string data;
  bool nullData;
  int size;
  int opMode;
};
std::vector<OpenFileCall> g_openFile;
// The structs are copied, but the pointers inside them still refer to the caller's memory. That
// lets tests check whether the caller's own buffers were passed through.
std::vector<far2::AnalyseData> g_analyse;
const HANDLE kOpenedByOpenPlugin = reinterpret_cast<HANDLE>(0xB0B0);
std::vector<HANDLE> g_closed;
std::vector<std::wstring> g_macros;
HANDLE g_openResult;
int g_analyseResult;

HANDLE WINAPI FakeOpenFilePlugin(const wchar_t* name, const unsigned char* data, int size, int opMode) {
  OpenFileCall c;
  c.nullName = !name;
  if (name) c.name = name;
  c.nullData = !data;
  // The bytes are read only for a non-null pointer and a positive size, while size itself is
  // recorded as received, so a size sent without data would still show up.
  if (data && size > 0) c.data.assign(reinterpret_cast<const char*>(data), (size_t)size);
  c.size = size;
  c.opMode = opMode;
  g_openFile.push_back(c);
  return g_openResult;
}
int WINAPI FakeAnalyse(const far2::AnalyseData* ad) {
  g_analyse.push_back(*ad);
  return g_analyseResult;
}
void WINAPI FakeClosePlugin(HANDLE h) { g_closed.push_back(h); }
std::vector<far2::AnalyseData> g_openAnalyse;  // what OpenPluginW(OPEN_ANALYSE) was given
// Records the item only for OPEN_ANALYSE. The handle returned differs from kOpened, so a test can
// tell which export produced the result.
HANDLE WINAPI FakeOpenPlugin(int from, INT_PTR item) {
  if (from == far2::OPEN_ANALYSE && item)
    g_openAnalyse.push_back(*reinterpret_cast<const far2::AnalyseData*>(item));
  return kOpenedByOpenPlugin;
}
intptr_t WINAPI FakeMacroControl(const GUID*, far3::FAR_MACRO_CONTROL_COMMANDS cmd, intptr_t p1,
                                 void* p2) {
  const far3::MacroSendMacroText* m = static_cast<const far3::MacroSendMacroText*>(p2);
  // A macro that is not posted, or whose record has another size or flags, is dropped here. A
  // wrongly built request therefore appears in a test as a missing entry in g_macros.
  if (cmd == far3::MCTL_SENDSTRING && p1 == far3::MSSC_POST && m && m->StructSize == 40 &&
      m->Flags == 1)
    g_macros.push_back(m->SequenceText);
  return 1;
}

const HANDLE kOpened = reinterpret_cast<HANDLE>(0xA0A0);
// Distinct from INVALID_HANDLE_VALUE, which is -1. The library returns -2 and the tests expect
// AnalyseW to turn it into INVALID_HANDLE_VALUE for the host.
const HANDLE kDealtWith = reinterpret_cast<HANDLE>(-2);

class AnalyseTest : public testing_support::WrappedInstanceTest {
 protected:
  // The fakes write to globals that outlive a test, so they are all reset here. The base class
  // runs first because Library needs wpi.
  void SetUp() override {
    WrappedInstanceTest::SetUp();
    g_openFile.clear();
    g_analyse.clear();
    g_closed.clear();
    g_macros.clear();
    g_openAnalyse.clear();
    g_openResult = kOpened;
    g_analyseResult = 1;
    Library(wpi);
    memset(&ai, 0, sizeof(ai));
    ai.StructSize = sizeof(ai);
    ai.FileName = L"C:\\a.kxa";
    ai.Buffer = data;
    // Five bytes leave out the terminating zero of data, which has six.
    ai.BufferSize = 5;
    // Only 0x10 is expected to reach the library; the tests check that the 0x1000 bit is gone.
    ai.OpMode = 0x10 | 0x1000;
  }
  // The stop name is a global shared by all instances, so it must be freed and cleared here, or it
  // would carry over into the next test. `other` is null in tests that never call Other().
  void TearDown() override {
    WrapperDelete(other);
    other = nullptr;
    WrapperFree(g_AnalyseStopName);
    g_AnalyseStopName = nullptr;
    WrappedInstanceTest::TearDown();
  }
  // AnalyseW is left unset, so by default analysis goes through OpenFilePluginW. Tests of the
  // other route set that export themselves.
  static void Library(WrappedPlugin* w) {
    w->m_Far2Exports.OpenFilePluginW = Export(&FakeOpenFilePlugin);
    w->m_Far2Exports.ClosePluginW = Export(&FakeClosePlugin);
    w->psi3.MacroControl = &FakeMacroControl;
  }
  // Call this at most once per test, since TearDown deletes only the instance held in `other`.
  WrappedPlugin* Other() {
    LoaderInfo info = {};
    info.StructSize = 528;
    other = WrapperNew<WrappedPlugin>(&info);
    Library(other);
    return other;
  }
  // structSize can be set too small to cover the handle, which is how a truncated record is
  // tested.
  void CloseAnalyse(WrappedPlugin* w, HANDLE h, size_t structSize = sizeof(far3::CloseAnalyseInfo)) {
    far3::CloseAnalyseInfo ci = {structSize, h};
    CloseAnalyseW(w, &ci);
  }
  char data[6] = "KXA1!";
  far3::AnalyseInfo ai;
  WrappedPlugin* other = nullptr;
};

TEST_F(AnalyseTest, OwnAnalyseAcceptsWithoutACopy) {
  wpi->m_Far2Exports.AnalyseW = Export(&FakeAnalyse);
  EXPECT_EQ(reinterpret_cast<HANDLE>(1), AnalyseW(wpi, &ai));
  ASSERT_EQ(1u, g_analyse.size());
  EXPECT_EQ(20, g_analyse[0].StructSize);
  EXPECT_EQ(ai.FileName, g_analyse[0].lpwszFileName);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(data), g_analyse[0].pBuffer);
  EXPECT_EQ(5u, g_analyse[0].dwBufferSize);
  EXPECT_EQ(0x10, g_analyse[0].OpMode);
  EXPECT_EQ(nullptr, wpi->mp_AnalyseCopy);
  EXPECT_TRUE(g_openFile.empty());
  // The value 1 only means "accepted" and is no handle from the library, so closing it must not
  // reach ClosePluginW.
  CloseAnalyse(wpi, reinterpret_cast<HANDLE>(1));
  EXPECT_TRUE(g_closed.empty());
  g_analyseResult = 0;
  EXPECT_EQ(nullptr, AnalyseW(wpi, &ai));
}

TEST_F(AnalyseTest, OpenFilePluginHandleKeepsAPrivateCopyUntilClose) {
  EXPECT_EQ(kOpened, AnalyseW(wpi, &ai));
  ASSERT_EQ(1u, g_openFile.size());
  EXPECT_EQ(L"C:\\a.kxa", g_openFile[0].name);
  EXPECT_EQ("KXA1!", g_openFile[0].data);
  EXPECT_EQ(0x10, g_openFile[0].opMode);
  const far3::AnalyseInfo* copy = static_cast<const far3::AnalyseInfo*>(wpi->mp_AnalyseCopy);
  ASSERT_NE(nullptr, copy);
  // The copy is one heap block: 24 bytes for the record, 5 of data and 9 wide characters of 2
  // bytes for the name with its terminator, 47 in all.
  EXPECT_EQ(24 + 5 + 2 * 9u, HeapSize(WrapperHeap, 0, wpi->mp_AnalyseCopy));
  EXPECT_NE(ai.Buffer, copy->Buffer);
  EXPECT_NE(ai.FileName, copy->FileName);
  EXPECT_STREQ(ai.FileName, copy->FileName);
  EXPECT_EQ(0, memcmp(data, copy->Buffer, 5));
  CloseAnalyse(wpi, kOpened);
  EXPECT_EQ(std::vector<HANDLE>{kOpened}, g_closed);
  EXPECT_EQ(nullptr, wpi->mp_AnalyseCopy);
}

TEST_F(AnalyseTest, RefusalsLeaveNoCopy) {
  for (HANDLE h : {INVALID_HANDLE_VALUE, (HANDLE) nullptr}) {
    g_openResult = h;
    EXPECT_EQ(nullptr, AnalyseW(wpi, &ai));
    EXPECT_EQ(nullptr, wpi->mp_AnalyseCopy);
  }
  wpi->m_Far2Exports.OpenFilePluginW = nullptr;
  EXPECT_EQ(nullptr, AnalyseW(wpi, &ai));
  EXPECT_EQ(nullptr, AnalyseW(wpi, nullptr));
  // Only the two passes of the loop reached the library; the missing export and the null record
  // add no call.
  EXPECT_EQ(2u, g_openFile.size());
  // This is the count with no copy held. The next test expects live + 2, the extra block being the
  // copy.
  EXPECT_EQ(live + 1, WrapperHeapLiveBlocks());
}

TEST_F(AnalyseTest, ANewAnalysisReplacesAForgottenCopy) {
  EXPECT_EQ(kOpened, AnalyseW(wpi, &ai));
  EXPECT_EQ(kOpened, AnalyseW(wpi, &ai));
  EXPECT_EQ(live + 2, WrapperHeapLiveBlocks()) << "one copy at a time";
}

TEST_F(AnalyseTest, DealtWithStopsOtherLibrariesForThatFileOnly) {
  wpi->mn_AnalyzeMode = 3;
  g_openResult = kDealtWith;
  EXPECT_EQ(INVALID_HANDLE_VALUE, AnalyseW(wpi, &ai));
  EXPECT_EQ(nullptr, wpi->mp_AnalyseCopy);
  ASSERT_NE(nullptr, g_AnalyseStopName);
  EXPECT_STREQ(L"C:\\a.kxa", g_AnalyseStopName);
  // The instance keeps the same pointer as the global, not a copy of the text. This is how the
  // setter of the stop name is recognised later.
  EXPECT_EQ(g_AnalyseStopName, wpi->mpsz_AnalyseStopName);
  EXPECT_EQ(std::vector<std::wstring>{L"if Area.Menu then Keys('Esc') end"}, g_macros);

  WrappedPlugin* b = Other();
  g_openResult = kOpened;
  EXPECT_EQ(nullptr, AnalyseW(b, &ai));
  EXPECT_EQ(1u, g_openFile.size()) << "B was not asked";
  EXPECT_NE(nullptr, g_AnalyseStopName);

  // Another file name ends the stop: B is asked and the global is cleared.
  far3::AnalyseInfo otherFile = ai;
  otherFile.FileName = L"C:\\b.kxa";
  EXPECT_EQ(kOpened, AnalyseW(b, &otherFile));
  EXPECT_EQ(nullptr, g_AnalyseStopName);
  EXPECT_EQ(2u, g_openFile.size());
  CloseAnalyse(b, kOpened);
}

TEST_F(AnalyseTest, TheLibraryThatSetTheStopNameIsAskedAgain) {
  wpi->mn_AnalyzeMode = 2;
  g_openResult = kDealtWith;
  EXPECT_EQ(INVALID_HANDLE_VALUE, AnalyseW(wpi, &ai));
  EXPECT_TRUE(g_macros.empty()) << "only mode 3 closes the menu";
  // The name still matches, but this instance set it, so it is asked again and the call count
  // reaches 2. Another instance would have been refused.
  EXPECT_EQ(INVALID_HANDLE_VALUE, AnalyseW(wpi, &ai));
  EXPECT_EQ(2u, g_openFile.size());
}

TEST_F(AnalyseTest, DealtWithForANamelessFileSetsNoStopName) {
  g_openResult = kDealtWith;
  for (const wchar_t* name : {(const wchar_t*)nullptr, L""}) {
    ai.FileName = name;
    EXPECT_EQ(INVALID_HANDLE_VALUE, AnalyseW(wpi, &ai));
    EXPECT_EQ(nullptr, g_AnalyseStopName);
  }
  // The first pass used a null name, which must arrive as null and not as an empty string.
  EXPECT_TRUE(g_openFile[0].nullName);
}

TEST_F(AnalyseTest, DataSizeWithoutDataIsNotHandedOn) {
  ai.Buffer = nullptr;
  ai.BufferSize = 4096;
  EXPECT_EQ(kOpened, AnalyseW(wpi, &ai));
  ASSERT_EQ(1u, g_openFile.size());
  EXPECT_TRUE(g_openFile[0].nullData);
  EXPECT_EQ(0, g_openFile[0].size);
  // The claimed 4096 bytes take no room in the copy: 24 for the record plus 18 for the name gives
  // 42.
  EXPECT_EQ(24 + 2 * 9u, HeapSize(WrapperHeap, 0, wpi->mp_AnalyseCopy));
  wpi->m_Far2Exports.AnalyseW = Export(&FakeAnalyse);
  EXPECT_EQ(reinterpret_cast<HANDLE>(1), AnalyseW(wpi, &ai));
  EXPECT_EQ(nullptr, g_analyse[0].pBuffer);
  EXPECT_EQ(0u, g_analyse[0].dwBufferSize);
  CloseAnalyse(wpi, kOpened);
}

TEST_F(AnalyseTest, ShortCloseRecordOnlyFreesTheCopy) {
  EXPECT_EQ(kOpened, AnalyseW(wpi, &ai));
  // Four bytes do not reach the handle field, so the handle must not be used, yet the copy is
  // still freed. A null record behaves the same way.
  CloseAnalyse(wpi, kOpened, 4);
  EXPECT_TRUE(g_closed.empty());
  EXPECT_EQ(nullptr, wpi->mp_AnalyseCopy);
  EXPECT_EQ(kOpened, AnalyseW(wpi, &ai));
  CloseAnalyseW(wpi, nullptr);
  EXPECT_EQ(nullptr, wpi->mp_AnalyseCopy);
  // None of these values is an open panel, so none may be passed to ClosePluginW.
  for (HANDLE h : {(HANDLE) nullptr, INVALID_HANDLE_VALUE, kDealtWith}) CloseAnalyse(wpi, h);
  EXPECT_TRUE(g_closed.empty());
}

}  // namespace

namespace {

TEST_F(AnalyseTest, AStopNameOnceClearedIsNoLongerAnyonesOwn) {
  // A's stop name is dropped by B's analysis of another file; a later stop
  // name of B (a block of the same size, so likely at the same address)
  // must still keep A away from B's file.
  g_openResult = kDealtWith;
  EXPECT_EQ(INVALID_HANDLE_VALUE, AnalyseW(wpi, &ai));
  WrappedPlugin* b = Other();
  far3::AnalyseInfo second = ai;
  second.FileName = L"C:\\b.kxa";
  // One call does two things: the new file name drops A's stop name, then the library's -2 sets
  // one owned by B.
  EXPECT_EQ(INVALID_HANDLE_VALUE, AnalyseW(b, &second));
  EXPECT_EQ(nullptr, wpi->mpsz_AnalyseStopName) << "A's stop name is gone";
  EXPECT_EQ(g_AnalyseStopName, b->mpsz_AnalyseStopName);
  // Taken before A is called, so the later comparison shows whether A's library was reached at
  // all.
  const size_t asked = g_openFile.size();
  EXPECT_EQ(nullptr, AnalyseW(wpi, &second));
  EXPECT_EQ(asked, g_openFile.size()) << "A was not asked for B's file";

  // The instance that set a stop name and then clears it holds none either.
  g_openResult = kOpened;
  EXPECT_EQ(kOpened, AnalyseW(b, &ai));
  EXPECT_EQ(nullptr, g_AnalyseStopName);
  EXPECT_EQ(nullptr, b->mpsz_AnalyseStopName);
  CloseAnalyse(b, kOpened);
}

}  // namespace

namespace {

// The library's own AnalyseW accepted; OpenW hands the same file data to
// OpenPluginW as AnalyseW was given.
TEST_F(AnalyseTest, OpenAfterOwnAnalyseGetsTheSameDataAsTheAnalysis) {
  wpi->m_Far2Exports.AnalyseW = Export(&FakeAnalyse);
  wpi->m_Far2Exports.OpenPluginW = Export(&FakeOpenPlugin);
  // handedOn says whether pointer and size should both arrive. If either is missing, the library
  // must get null and 0, as with {data, 0}, where the valid pointer is dropped too.
  struct Case {
    const void* buffer;
    size_t size;
    bool handedOn;
  } cases[] = {
      {data, 5, true},
      {nullptr, 4096, false},  // a size without data
      {data, 0, false},
  };
  for (const Case& c : cases) {
    g_analyse.clear();
    g_openAnalyse.clear();
    ai.Buffer = const_cast<void*>(c.buffer);
    ai.BufferSize = c.size;
    ASSERT_EQ(reinterpret_cast<HANDLE>(1), AnalyseW(wpi, &ai));
    // Imitates the host, which passes the handle from AnalyseW back to OpenW together with the
    // analysis record.
    far3::OpenAnalyseInfo oa = {sizeof(oa), &ai, reinterpret_cast<HANDLE>(1)};
    far3::OpenInfo oi = {};
    oi.StructSize = sizeof(oi);
    oi.OpenFrom = far3::OPEN_ANALYSE;
    oi.Data = reinterpret_cast<intptr_t>(&oa);
    EXPECT_EQ(kOpenedByOpenPlugin, OpenW(wpi, &oi));
    ASSERT_EQ(1u, g_analyse.size());
    ASSERT_EQ(1u, g_openAnalyse.size());
    const far2::AnalyseData& a = g_analyse[0];
    const far2::AnalyseData& o = g_openAnalyse[0];
    EXPECT_EQ(c.handedOn ? reinterpret_cast<const unsigned char*>(data) : nullptr, o.pBuffer)
        << c.size;
    EXPECT_EQ(c.handedOn ? 5u : 0u, o.dwBufferSize) << c.size;
    // The two records come from separate calls, AnalyseW and OpenW, so each field is compared to
    // keep both conversions in step.
    EXPECT_EQ(a.StructSize, o.StructSize);
    EXPECT_EQ(a.lpwszFileName, o.lpwszFileName);
    EXPECT_EQ(a.pBuffer, o.pBuffer);
    EXPECT_EQ(a.dwBufferSize, o.dwBufferSize);
    EXPECT_EQ(a.OpMode, o.OpMode);
  }
}

}  // namespace
