// Ten wrapped plugins in one simulated host, sharing one Kestrix.dll:
// copies of the samples under loader names of their own. All start, their
// menus carry distinct GUIDs, panels and dialogs of several of them are open
// at once, every loader's calls and lookups reach its own library, and they
// unload in a random order (seed printed; KESTRIX_RANDOM_SEED replays it)
// while the others carry on.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "api/far2.h"
#include "plugin_folder.h"
#include "plugin_panel.h"
#include "sim_host.h"
#include "support/loader_fixture.h"

namespace e2e {
namespace {

// The values index kKindFiles, and SetUp picks them as i % 4, so both lists must keep the same
// order. With ten plugins, 0, 4 and 8 are UI, 1, 5 and 9 are PANEL, 2 and 6 are BASIC, 3 and 7 are
// HOOKS. The tests hard-code some of these numbers, so a change to the order or to kPlugins must
// be carried through to them.
enum Kind { UI, PANEL, BASIC, HOOKS };
const wchar_t* const kKindFiles[] = {L"far2ui", L"far2panel", L"far2basic", L"hookprobe"};
const int kPlugins = 10;

// Cuts each wide character down to a char, which keeps the text intact only while it is ASCII.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

bool SameGuid(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

// The text form gives GUIDs the ordering std::set needs. It is 35 characters long
// (8+1+4+1+4+1+16), so 40 leaves room for the terminator.
std::wstring GuidText(const GUID& g) {
  wchar_t text[40];
  swprintf(text, 40, L"%08lX-%04X-%04X-%02X%02X%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2, g.Data3, g.Data4[0],
           g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// Base 0 lets the variable hold decimal or 0x-prefixed hex, and an empty value counts as unset.
// Otherwise the process id, shifted to the top half, is mixed with the tick count so that runs
// started in the same tick rarely share a seed.
unsigned Seed() {
  const char* given = getenv("KESTRIX_RANDOM_SEED");
  if (given && *given) return (unsigned)strtoul(given, nullptr, 0);
  return GetTickCount() ^ (GetCurrentProcessId() << 16);
}

// State of one plugin through load, use and unload. The module handles come from GetModuleHandleW
// and hold no reference, so they go stale once the plugin is unloaded, and `unloaded` must be
// tested before they are used. A null `panel` or `dialog` means that none is open.
struct Wrapped {
  Kind kind;
  std::wstring file, loader;
  simhost::HostedPlugin* hosted = nullptr;
  simhost::GlobalInfoCopy global;
  simhost::PluginInfoCopy info;
  HMODULE library = nullptr;  // the wrapped Far 2 library
  HMODULE loaderModule = nullptr;
  simhost::PluginPanel* panel = nullptr;
  HANDLE dialog = nullptr;
  bool unloaded = false;
};

class ManyPlugins : public ::testing::Test {
 protected:
  simhost::PluginFolder folder;
  simhost::SimHost host;
  std::vector<Wrapped> plugins;
  // Built in SetUp because it needs the two folders created there. It works on `host`, so TearDown
  // drops it before unloading the plugins.
  std::unique_ptr<simhost::PanelSession> session;

  void SetUp() override {
    ASSERT_TRUE(folder.Create(L"ManyPlugins"));
    const std::wstring bin = BinFolder();
    ASSERT_TRUE(folder.CopyIn(bin + L"Kestrix.dll"));
    for (int i = 0; i < kPlugins; ++i) {
      Wrapped w;
      // For i = 5 the kind is PANEL and the copy is named far2panel5.dll. The number makes each
      // file name unique within the shared folder, and the loader and ini names are derived from
      // it.
      w.kind = static_cast<Kind>(i % 4);
      w.file = kKindFiles[w.kind] + std::to_wstring(i) + L".dll";
      w.loader = simhost::LoaderNameFor(w.file);
      ASSERT_TRUE(folder.CopyIn(bin + kKindFiles[w.kind] + L".dll", w.file));
      ASSERT_TRUE(folder.CopyIn(bin + L"KestrixLoader.dll", w.loader));
      ASSERT_TRUE(folder.WriteBytes(simhost::IniNameFor(w.loader), "[Plugin]\r\nPluginFile=" + Narrow(w.file) + "\r\n"));
      plugins.push_back(w);
    }
    CreateDirectoryW(folder.File(L"other").c_str(), nullptr);
    CreateDirectoryW(folder.File(L"temp").c_str(), nullptr);
    session.reset(new simhost::PanelSession(host, folder.File(L"other"), folder.File(L"temp")));
    // A second loop, after `plugins` has stopped growing, so the references into it stay valid.
    for (Wrapped& w : plugins) {
      w.hosted = host.Load(folder.File(w.loader));
      ASSERT_TRUE(w.hosted->Loaded()) << Narrow(w.loader);
      // Far 3's own order: global info first, then startup info, then plugin info. The copies kept
      // here are what later checks compare against.
      w.global = w.hosted->GetGlobalInfo();
      w.hosted->SetStartupInfo();
      w.info = w.hosted->GetPluginInfo();
      // Looked up by full path, so a module of the same name from another folder cannot match. No
      // reference is added, which the test for a vanished loader after FreeLibrary depends on.
      w.library = GetModuleHandleW(folder.File(w.file).c_str());
      w.loaderModule = GetModuleHandleW(folder.File(w.loader).c_str());
      ASSERT_NE(nullptr, w.library) << Narrow(w.file) << " is not loaded";
      session->AddPlugin(w.hosted);
    }
  }
  void TearDown() override {
    session.reset();
    host.UnloadAll();
  }

  template <typename Fn>
  Fn From(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
  }
  // Gives null when the library has no UiStartupInfo export. MakeDialog checks for that; the other
  // users run only on plugins whose dialog was already made through it.
  const far2::PluginStartupInfo* Psi(const Wrapped& w) {
    auto get = From<const far2::PluginStartupInfo*(WINAPI*)()>(w.library, "UiStartupInfo");
    return get ? get() : nullptr;
  }

  // A dialog of one text item made through the plugin's own psi; its data
  // is the plugin's number.
  HANDLE MakeDialog(Wrapped& w, int number, far2::FarDialogItem* items) {
    const far2::PluginStartupInfo* psi = Psi(w);
    if (!psi) return nullptr;
    // Two elements are cleared and filled, so the caller must provide room for both.
    memset(items, 0, 2 * sizeof(far2::FarDialogItem));
    items[0].Type = far2::DI_TEXT;
    items[0].X1 = 2;
    items[0].Y1 = 1;
    // Points into the fixture's own string, which outlives the dialog because texts_ is never
    // changed after construction.
    items[0].PtrData = texts_[number].c_str();
    items[1].Type = far2::DI_BUTTON;
    items[1].Y1 = 2;
    items[1].PtrData = L"OK";
    // With -1, -1 as the corner, 30 and 5 are the width and height of a centred dialog. The last
    // argument is the dialog's data, which CheckTheLiving reads back with DM_GETDLGDATA.
    HANDLE h = psi->DialogInit(psi->ModuleNumber, -1, -1, 30, 5, nullptr, items, 2, 0, 0, nullptr, number);
    // A failed DialogInit is turned into null so that plain null tests on `dialog` work.
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
  }
  std::wstring DialogText(Wrapped& w) {
    const far2::PluginStartupInfo* psi = Psi(w);
    // The message carries no buffer size, so the buffer must exceed any text used here; "Dialog of
    // plugin 9" takes 18 characters and a terminator.
    wchar_t text[64] = {};
    psi->SendDlgMessage(w.dialog, far2::DM_GETTEXTPTR, 0, reinterpret_cast<LONG_PTR>(text));
    return text;
  }

  // Everything still loaded answers as itself.
  void CheckTheLiving(const std::string& when) {
    SCOPED_TRACE(when);
    for (int i = 0; i < kPlugins; ++i) {
      Wrapped& w = plugins[i];
      if (w.unloaded) continue;
      SCOPED_TRACE(Narrow(w.file));
      simhost::PluginInfoCopy again = w.hosted->GetPluginInfo();
      // A failed ASSERT leaves only this function, so the calling test carries on. It also
      // protects the loop below, which indexes both lists by the same k.
      ASSERT_EQ(w.info.PluginMenu.Guids.size(), again.PluginMenu.Guids.size());
      for (size_t k = 0; k < again.PluginMenu.Guids.size(); ++k)
        EXPECT_TRUE(SameGuid(w.info.PluginMenu.Guids[k], again.PluginMenu.Guids[k]));
      if (w.panel) {
        EXPECT_TRUE(w.panel->Refresh());
        EXPECT_EQ(4u, w.panel->Items().size());
      }
      if (w.dialog) {
        const far2::PluginStartupInfo* psi = Psi(w);
        // Each dialog was made with its plugin's number as data, so an answer from another
        // plugin's dialog shows as a wrong number here.
        EXPECT_EQ(i, psi->SendDlgMessage(w.dialog, far2::DM_GETDLGDATA, 0, 0));
        EXPECT_EQ(texts_[i], DialogText(w));
      }
      if (w.kind == HOOKS) {
        // The lookup is made by code inside the wrapped library rather than by the test. With
        // everything loaded, plugins 3 and 7 each query all ten loaders, which makes 20 lookups.
        auto lookup = From<FARPROC(WINAPI*)(HMODULE, LPCSTR)>(w.library, "ProbeLookup");
        ASSERT_NE(nullptr, lookup);
        for (const Wrapped& other : plugins) {
          if (other.unloaded) continue;
          // A lookup on any living loader yields that loader's own library's
          // Far 2 export.
          FARPROC found = lookup(other.loaderModule, "SetStartupInfoW");
          EXPECT_NE(nullptr, found);
          // Both the loader and its library export this name, so the comparison proves which of
          // the two the lookup returned, beyond its being non-null.
          EXPECT_EQ(GetProcAddress(other.library, "SetStartupInfoW"), found) << Narrow(other.loader);
        }
      }
    }
  }

  std::vector<std::wstring> texts_ = [] {
    std::vector<std::wstring> t;
    for (int i = 0; i < kPlugins; ++i) t.push_back(L"Dialog of plugin " + std::to_wstring(i));
    return t;
  }();
};

TEST_F(ManyPlugins, AllStartWithIdentitiesAndMenuGuidsOfTheirOwn) {
  std::set<std::wstring> pluginGuids, menuGuids;
  size_t menuItems = 0;
  for (const Wrapped& w : plugins) {
    SCOPED_TRACE(Narrow(w.file));
    std::wstring result = w.loader + L": InitPlugin returned 0";
    EXPECT_FALSE(host.TraceLinesContaining(result).empty()) << JoinLines(host.TraceLinesContaining(L"InitPlugin"));
    pluginGuids.insert(GuidText(w.global.Guid));
    for (const simhost::MenuCopy* menu : {&w.info.PluginMenu, &w.info.DiskMenu, &w.info.PluginConfig}) {
      ASSERT_EQ(menu->Count, menu->Guids.size());
      // The set drops duplicates while menuItems counts every entry, so the two totals agree at
      // the end only if no GUID occurs twice across plugins or menus.
      for (const GUID& g : menu->Guids) menuGuids.insert(GuidText(g));
      menuItems += menu->Count;
    }
    // Each copy shows what its sample shows.
    const Wrapped& first = plugins[w.kind];
    EXPECT_EQ(first.info.PluginMenu.Strings, w.info.PluginMenu.Strings);
    EXPECT_EQ(first.info.DiskMenu.Count, w.info.DiskMenu.Count);
  }
  EXPECT_EQ((size_t)kPlugins, pluginGuids.size());
  // Keeps the uniqueness check below from passing on empty or nearly empty menus.
  EXPECT_GT(menuItems, (size_t)kPlugins);
  EXPECT_EQ(menuItems, menuGuids.size()) << "no menu GUID is shared";
  for (const std::wstring& g : menuGuids) EXPECT_EQ(0u, pluginGuids.count(g));
}

TEST_F(ManyPlugins, PanelsAndDialogsOpenTogetherAndPluginsUnloadInAnyOrder) {
  const unsigned seed = Seed();
  printf("[ seed     ] KESTRIX_RANDOM_SEED=%u\n", seed);
  RecordProperty("seed", std::to_string(seed));
  SCOPED_TRACE("replay with KESTRIX_RANDOM_SEED=" + std::to_string(seed));

  // Sized once up front so that the addresses handed to MakeDialog do not move; plugin 4 uses
  // items 8 and 9.
  std::vector<far2::FarDialogItem> items(2 * kPlugins);
  for (int i = 0; i < kPlugins; ++i) {
    Wrapped& w = plugins[i];
    if (w.kind == PANEL) {
      ASSERT_FALSE(w.info.PluginMenu.Guids.empty());
      w.panel = session->OpenFromPluginsMenu(w.hosted, &w.info.PluginMenu.Guids[0]);
      ASSERT_NE(nullptr, w.panel) << Narrow(w.file);
    }
    if (w.kind == UI) {
      w.dialog = MakeDialog(w, i, &items[2 * i]);
      ASSERT_NE(nullptr, w.dialog) << Narrow(w.file);
    }
  }
  // One level for each PANEL plugin: 1, 5 and 9.
  EXPECT_EQ(3u, session->Depth());
  CheckTheLiving("all open");

  // Opening one plugin's menu item reaches that plugin only.
  auto count = [&](const Wrapped& w) { return From<int(WINAPI*)()>(w.library, "UiMessageCount")(); };
  host.AnswerMessage(0);
  host.AnswerMessage(0);
  // Plugins 0 and 8 wrap copies of the same sample, so their unchanged counts show that the call
  // was not sent to a sibling.
  plugins[4].hosted->Open(far3::OPEN_PLUGINSMENU, &plugins[4].info.PluginMenu.Guids[0]);
  EXPECT_EQ(0, count(plugins[0]));
  EXPECT_EQ(1, count(plugins[4]));
  EXPECT_EQ(0, count(plugins[8]));

  std::vector<int> order;
  for (int i = 0; i < kPlugins; ++i) order.push_back(i);
  std::mt19937 rng(seed);
  std::shuffle(order.begin(), order.end(), rng);
  // Kept in the trace because std::shuffle may turn the same seed into another order under a
  // different standard library.
  std::wstring orderText;
  for (int i : order) orderText += std::to_wstring(i) + L" ";
  SCOPED_TRACE("unload order " + Narrow(orderText));

  for (int i : order) {
    Wrapped& w = plugins[i];
    // A plugin's own windows close before it goes, as in Far.
    if (w.dialog) {
      // Goes through the plugin's own startup info, so it has to run while the library is still
      // loaded.
      Psi(w)->DialogFree(w.dialog);
      w.dialog = nullptr;
    }
    if (w.panel) {
      // The order is random, so this may close a panel opened before others that are still open.
      EXPECT_TRUE(w.panel->Close());
      w.panel = nullptr;
    }
    w.hosted->ExitFAR();
    EXPECT_TRUE(FreeLibrary(w.hosted->module));
    // The handle is dead after FreeLibrary, and TearDown still calls UnloadAll on the host that
    // holds this record.
    w.hosted->module = nullptr;
    w.unloaded = true;
    // Null shows that the last reference is gone, not merely that FreeLibrary succeeded.
    EXPECT_EQ(nullptr, GetModuleHandleW(folder.File(w.loader).c_str())) << Narrow(w.loader);
    CheckTheLiving("after unloading " + Narrow(w.file));
  }
  // Every panel got its own handles back and closed once.
  for (const Wrapped& w : plugins) {
    if (w.kind != PANEL) continue;
    // Replaces the four characters of ".dll", so far2panel5.dll gives far2panel5.log.
    std::wstring log = folder.ReadText(w.file.substr(0, w.file.size() - 4) + L".log");
    EXPECT_TRUE(Contains(log, L"ClosePluginW ok")) << Narrow(w.file);
    EXPECT_FALSE(Contains(log, L"unknown")) << Narrow(log);
  }
  EXPECT_TRUE(host.TraceLinesContaining(L"cannot be read").empty());
}

// As users install them: each plugin in a folder of its own with its own
// copy of Kestrix.dll. Every copy hooks the host's GetProcAddress and
// forwards to the hook before it; the host still sees for each loader the
// exports its own library can serve, and each copy's lookups stay cheap
// enough that ten of them start at once.
TEST(ManyKestrixCopies, EachLoaderOffersWhatItsOwnLibraryServes) {
  // Declared before the host, so the folders are destroyed after it. Holding them by pointer keeps
  // each folder in place while the vector grows.
  std::vector<std::unique_ptr<simhost::PluginFolder>> folders;
  simhost::SimHost host;
  std::vector<simhost::HostedPlugin*> loaded;
  const std::wstring bin = BinFolder();
  for (int i = 0; i < kPlugins; ++i) {
    const std::wstring sample = i % 2 ? L"far2panel.dll" : L"far2basic.dll";
    folders.emplace_back(new simhost::PluginFolder());
    simhost::PluginFolder& f = *folders.back();
    ASSERT_TRUE(f.Create(L"copy" + std::to_wstring(i)));
    ASSERT_TRUE(f.CopyIn(bin + L"Kestrix.dll"));
    ASSERT_TRUE(f.CopyIn(bin + sample));
    ASSERT_TRUE(f.CopyIn(bin + L"KestrixLoader.dll", simhost::LoaderNameFor(sample)));
    simhost::HostedPlugin* p = host.Load(f.File(simhost::LoaderNameFor(sample)));
    ASSERT_TRUE(p->Loaded());
    p->GetGlobalInfo();
    p->SetStartupInfo();
    EXPECT_GT(p->GetPluginInfo().PluginMenu.Count, 0u);
    loaded.push_back(p);
  }
  std::set<HMODULE> kestrixCopies;
  // The modules all share one file name, so only the full path tells them apart.
  for (const auto& f : folders) kestrixCopies.insert(GetModuleHandleW(f->File(L"Kestrix.dll").c_str()));
  EXPECT_EQ((size_t)kPlugins, kestrixCopies.size()) << "one Kestrix.dll per folder";
  for (int i = 0; i < kPlugins; ++i) {
    SCOPED_TRACE("plugin " + std::to_string(i));
    const bool panel = i % 2 != 0;
    // Optional exports, offered only where the library serves them.
    for (const char* name : {"GetFilesW", "PutFilesW", "DeleteFilesW", "SetFindListW"})
      EXPECT_EQ(panel, loaded[i]->HasExport(name)) << name;
    EXPECT_TRUE(loaded[i]->HasExport("OpenW"));
    EXPECT_TRUE(loaded[i]->HasExport("GetFindDataW"));
    EXPECT_FALSE(loaded[i]->HasExport("ProcessEditorEventW"));
  }
  host.UnloadAll();
}

}  // namespace
}  // namespace e2e
