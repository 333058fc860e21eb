// Bad input from a Far 2 plugin through the real loader and Kestrix: menu
// counts without strings, Menu arrays shorter than their counts, frees of
// blocks Kestrix never handed out. None of them may fault or corrupt the
// heap; a test-only build of Kestrix (kestrixprobe) reports the heap's
// accounting.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "api/far2.h"
#include "edge_page.h"
#include "plugin_panel.h"
#include "support/loader_fixture.h"

namespace e2e {
namespace {

using testing_support::EdgePage;

class BadInput : public LoaderTest {
 protected:
  // A folder with `sample`, the test-only Kestrix and an INI file naming
  // the sample; `beforeStart` runs between loading and the host's first
  // calls.
  void StartWith(const std::wstring& sample, void (*beforeStart)(HMODULE) = nullptr) {
    std::string name(sample.begin(), sample.end());
    Prepare(FolderSpec().Plugin(sample).KestrixFrom(L"kestrixprobe.dll").Ini(
        "[Plugin]\r\nPluginFile=" + name + "\r\n"));
    module_ = GetModuleHandleW(folder.File(sample).c_str());
    kestrix_ = GetModuleHandleW(folder.File(L"Kestrix.dll").c_str());
    ASSERT_NE(nullptr, module_) << "Kestrix did not load " << name;
    ASSERT_NE(nullptr, kestrix_);
    if (beforeStart) beforeStart(module_);
    Start();
  }

  template <typename Fn>
  Fn From(HMODULE module, const char* name) {
    FARPROC fn = module ? GetProcAddress(module, name) : nullptr;
    EXPECT_NE(nullptr, fn) << name;
    return reinterpret_cast<Fn>(fn);
  }
  const far2::PluginStartupInfo* Psi(const char* name) {
    return From<const far2::PluginStartupInfo*(WINAPI*)()>(module_, name)();
  }
  long LiveBlocks() { return From<long(WINAPI*)()>(kestrix_, "ProbeLiveBlocks")(); }
  long LiveBlocksAtStart() { return From<long(WINAPI*)()>(kestrix_, "ProbeLiveBlocksAtStart")(); }
  unsigned HandedOut() { return From<unsigned(WINAPI*)()>(kestrix_, "ProbeHandedOut")(); }
  bool HeapValid() { return From<BOOL(WINAPI*)()>(kestrix_, "ProbeHeapValid")() != FALSE; }
  void* HandOutBuffer(unsigned size) {
    return From<void*(WINAPI*)(unsigned)>(kestrix_, "ProbeHandOutBuffer")(size);
  }
  void* KestrixBlock(unsigned size) { return From<void*(WINAPI*)(unsigned)>(kestrix_, "ProbeAlloc")(size); }
  void FreeKestrixBlock(void* p) { From<void(WINAPI*)(void*)>(kestrix_, "ProbeFree")(p); }

  int Menu(const far2::PluginStartupInfo* psi, DWORD flags, const int* breakKeys, const void* items,
           int count) {
    return psi->Menu(psi->ModuleNumber, -1, -1, 0, flags, L"Bad", nullptr, nullptr, breakKeys, nullptr,
                     static_cast<const far2::FarMenuItem*>(items), count);
  }

  HMODULE module_ = nullptr;
  HMODULE kestrix_ = nullptr;
};

void ThreeMenusWithoutStrings(HMODULE sample) {
  reinterpret_cast<void(WINAPI*)(int, int, int)>(GetProcAddress(sample, "BadSetMenuCounts"))(2, 1, 3);
}

TEST_F(BadInput, MenuCountsWithoutStringsGiveTheHostNoItems) {
  StartWith(L"far2bad.dll", &ThreeMenusWithoutStrings);
  EXPECT_EQ(0u, info.PluginMenu.Count);
  EXPECT_EQ(0u, info.DiskMenu.Count);
  EXPECT_EQ(0u, info.PluginConfig.Count);
  EXPECT_EQ(L"", IniValue(L"PluginMenuGUID1"));
  EXPECT_EQ(L"", IniValue(L"DiskMenuGUID1"));
  EXPECT_EQ(L"", IniValue(L"PluginConfigGUID1"));
  // Asked again, the same.
  simhost::PluginInfoCopy again = plugin->GetPluginInfo();
  EXPECT_EQ(0u, again.PluginMenu.Count);
}

TEST_F(BadInput, MenuReadsNoFurtherThanThePluginsArrays) {
  StartWith(L"far2bad.dll");
  const far2::PluginStartupInfo* psi = Psi("BadStartupInfo");
  ASSERT_NE(nullptr, psi);
  EdgePage page;
  ASSERT_TRUE(page.ok());

  far2::FarMenuItem* items = page.Tail<far2::FarMenuItem>(2);
  items[0] = {L"One", 0, 0, 0};
  items[1] = {L"Two", 0, 0, 0};
  host.ClearTrace();
  EXPECT_EQ(-1, Menu(psi, 0, nullptr, items, 3));
  EXPECT_EQ(-1, Menu(psi, far2::FMENU_USEEXT, nullptr, page.Tail<far2::FarMenuItemEx>(1), 2));

  far2::FarMenuItem safe[] = {{L"One", 0, 0, 0}, {L"Two", 0, 0, 0}};
  int* keys = page.Tail<int>(2);
  keys[0] = VK_F2;
  keys[1] = VK_F3;  // no terminator before the memory ends
  EXPECT_EQ(-1, Menu(psi, 0, keys, safe, 2));
  EXPECT_TRUE(host.CallsOf("Menu").empty());
  std::vector<std::wstring> notes = host.TraceLinesContaining(L"cannot be read");
  ASSERT_EQ(3u, notes.size()) << JoinLines(host.TraceLines());
  EXPECT_TRUE(Contains(notes[0], L"psi2.Menu: items"));
  EXPECT_TRUE(Contains(notes[2], L"psi2.Menu: break keys"));

  // Kestrix and the host carry on: the same arrays within their bounds work.
  host.AnswerMenu(1);
  EXPECT_EQ(1, Menu(psi, 0, nullptr, items, 2));
  keys[1] = 0;
  host.AnswerMenu(0);
  EXPECT_EQ(0, Menu(psi, 0, keys, safe, 2));
  EXPECT_EQ(2u, host.CallsOf("Menu").size());
}

TEST_F(BadInput, MessageReadsNoFurtherThanItsLines) {
  StartWith(L"far2bad.dll");
  const far2::PluginStartupInfo* psi = Psi("BadStartupInfo");
  ASSERT_NE(nullptr, psi);
  EdgePage page;
  ASSERT_TRUE(page.ok());
  const wchar_t** lines = page.Tail<const wchar_t*>(2);
  lines[0] = L"Title";
  lines[1] = L"Line";
  host.ClearTrace();
  EXPECT_EQ(-1, psi->Message(psi->ModuleNumber, 0, nullptr, lines, 3, 0));
  EXPECT_EQ(-1, psi->Message(psi->ModuleNumber, 0, nullptr, lines, -1, 0));
  EXPECT_TRUE(host.CallsOf("Message").empty());
  EXPECT_EQ(1u, host.TraceLinesContaining(L"psi2.Message: items").size());
  host.AnswerMessage(0);
  EXPECT_EQ(0, psi->Message(psi->ModuleNumber, 0, nullptr, lines, 2, 0));
  EXPECT_EQ(1u, host.CallsOf("Message").size());
}

TEST_F(BadInput, DeleteBufferFreesOnlyKestrixsBuffersEachOnce) {
  StartWith(L"far2bad.dll");
  const far2::PluginStartupInfo* psi = Psi("BadStartupInfo");
  ASSERT_NE(nullptr, psi);
  far2::FARSTDDELETEBUFFER deleteBuffer = psi->FSF->DeleteBuffer;
  ASSERT_NE(nullptr, deleteBuffer);

  int onStack[4] = {};
  void* processHeap = HeapAlloc(GetProcessHeap(), 0, 64);
  void* notHandedOut = KestrixBlock(64);  // Kestrix's own, still in use
  const long live = LiveBlocks();
  const void* foreign[] = {nullptr, onStack, processHeap, notHandedOut,
                           psi->ModuleName /* inside Kestrix's instance */, psi /* the plugin's */};
  for (const void* p : foreign) deleteBuffer(const_cast<void*>(p));
  EXPECT_EQ(live, LiveBlocks());
  EXPECT_TRUE(HeapValid());
  EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, processHeap));
  EXPECT_STRNE(L"", psi->ModuleName);
  HeapFree(GetProcessHeap(), 0, processHeap);

  // A buffer Kestrix handed out is freed once; a second free of the same
  // address, now given to another block, leaves that block alone.
  void* buffer = HandOutBuffer(64);
  ASSERT_NE(nullptr, buffer);
  EXPECT_EQ(1u, HandedOut());
  deleteBuffer(buffer);
  EXPECT_EQ(0u, HandedOut());
  const long afterFree = LiveBlocks();
  void* reused = KestrixBlock(64);
  deleteBuffer(buffer);
  EXPECT_EQ(afterFree + 1, LiveBlocks());
  EXPECT_TRUE(HeapValid());
  FreeKestrixBlock(reused);
  FreeKestrixBlock(notHandedOut);
  EXPECT_EQ(afterFree - 1, LiveBlocks());
}

// From InitPlugin to ExitFARW, with menus, messages and opening in between,
// an instance gives back every block it took and leaves nothing handed out.
TEST_F(BadInput, AnInstanceReturnsEveryBlockItTook) {
  StartWith(L"far2ui.dll");
  ASSERT_EQ(2u, info.PluginMenu.Count);
  const long started = LiveBlocks();
  for (int round = 0; round < 3; ++round) {
    host.AnswerMessage(round % 2);
    plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[1]);
    plugin->GetPluginInfo();
    const far2::PluginStartupInfo* psi = Psi("UiStartupInfo");
    ASSERT_NE(nullptr, psi);
    far2::FarMenuItem items[] = {{L"One", 0, 0, 0}, {L"Two", 0, 0, 0}};
    const int keys[] = {VK_F2, VK_F3, 0};
    host.AnswerMenu(1);
    EXPECT_EQ(1, Menu(psi, 0, keys, items, 2));
    EXPECT_EQ(started, LiveBlocks()) << "round " << round;
  }
  EXPECT_EQ(0u, HandedOut());
  plugin->ExitFAR();
  EXPECT_EQ(LiveBlocksAtStart(), LiveBlocks());
  EXPECT_EQ(0u, HandedOut());
  EXPECT_TRUE(HeapValid());
}

// A panel session: item lists and the host's copies of the files' user
// data blocks are all handed back, the copies through each item's own
// callback when the host drops the item.
TEST_F(BadInput, APanelSessionReturnsEveryListAndUserDataCopy) {
  StartWith(L"far2panel.dll");
  ASSERT_LE(1u, info.PluginMenu.Count);
  CreateDirectoryW(folder.File(L"other").c_str(), nullptr);
  {
    simhost::PanelSession session(host, folder.File(L"other"), folder.File(L"other"));
    simhost::PluginPanel* panel = session.OpenFromPluginsMenu(plugin, &info.PluginMenu.Guids[0]);
    ASSERT_NE(nullptr, panel);
    EXPECT_LT(0u, HandedOut()) << "the host holds copies of the files' blocks";
    for (const wchar_t* key : {L"goto:report.txt", L"F5", L"goto:docs", L"Enter", L"Home", L"Enter"})
      session.Press(key);
    EXPECT_EQ(L"", panel->Description().curDir) << "back at the root";
  }
  EXPECT_EQ(0u, HandedOut());
  plugin->ExitFAR();
  EXPECT_EQ(LiveBlocksAtStart(), LiveBlocks());
  EXPECT_EQ(0u, HandedOut());
  EXPECT_TRUE(HeapValid());
}

}  // namespace
}  // namespace e2e
