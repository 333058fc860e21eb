// The INI file and the plugin's identity as Far 3 sees them through the
// loader: a file that cannot keep GUIDs still gives one identity per start
// and the same one on the next, and looking for the Far 2 library does not
// start the other loaders of the folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/loader_fixture.h"

namespace e2e {
namespace {

using simhost::GuidText;
using simhost::SameGuid;

const std::vector<std::wstring> kMessages = {
    L"Greet the user", L"Ask a question", L"far2ui asks", L"Do you like menus?", L"&Yes", L"&No",
};

class Configuration : public LoaderTest {};

std::wstring IniValueOf(const std::wstring& file, const wchar_t* key) {
  wchar_t value[512];
  GetPrivateProfileStringW(L"Plugin", key, L"", value, 512, file.c_str());
  return value;
}

enum Unwritable { kDirectory, kHeldOpen, kReadOnly, kImmutableFolder };

// Each probe has a name of its own: a probe made just before the folder
// turns immutable cannot be deleted on close and stays, and a fixed name
// would then fail every later probe.
bool CanCreateFileIn(const std::wstring& folder) {
  static int probes = 0;
  std::wstring name = folder + L"\\probe" + std::to_wstring(++probes) + L".tmp";
  HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// Sets or clears the Linux immutable flag of a folder with chattr, which
// Wine starts as a Unix program; true once the folder behaves accordingly.
// False where there is no chattr, no Wine, or the file system or the user
// may not set the flag.
bool SetImmutable(const std::wstring& folder, bool on) {
  typedef char*(CDECL * UnixName)(LPCWSTR);
  UnixName unixName = reinterpret_cast<UnixName>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  const wchar_t kChattr[] = L"Z:\\usr\\bin\\chattr";
  if (!unixName || GetFileAttributesW(kChattr) == INVALID_FILE_ATTRIBUTES) return false;
  char* path = unixName(folder.c_str());
  if (!path) return false;
  std::wstring line = std::wstring(kChattr) + (on ? L" +i \"" : L" -i \"");
  for (const char* p = path; *p; ++p) line += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  line += L"\"";
  HeapFree(GetProcessHeap(), 0, path);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  // A Unix program gives Wine no handle to wait on: watch for its effect.
  for (int i = 0; i < 40; ++i) {
    if (CanCreateFileIn(folder) != on) return true;
    Sleep(50);
  }
  return false;
}

struct UnwritableCase {
  const char* name;
  Unwritable kind;
  std::string ini;  // what the file holds (not for the directory)
};

struct StartResult {
  GUID plugin = {};
  std::vector<GUID> menu;
  std::vector<std::wstring> menuTexts;
  std::vector<GUID> messagePluginIds;
  size_t derivedLines = 0;
  bool libraryFreed = false;
};

TEST_F(Configuration, UnwritableIniFileKeepsOneIdentityOnEveryStart) {
  const UnwritableCase cases[] = {
      {"a directory in place of the file", kDirectory, ""},
      {"a file held open without sharing", kHeldOpen, "[Plugin]\r\nPluginFile=far2ui.dll\r\nTitle=held\r\n"},
      {"a read-only file without GUID and menu keys", kReadOnly,
       "[Plugin]\r\nPluginFile=far2ui.dll\r\nTitle=read-only\r\n"},
      {"an immutable folder without the file", kImmutableFolder, ""},
  };
  for (const UnwritableCase& c : cases) {
    SCOPED_TRACE(c.name);
    simhost::PluginFolder local;
    ASSERT_TRUE(local.Create(L"unwritable"));
    ASSERT_TRUE(local.CopyIn(BinFolder() + L"KestrixLoader.dll", L"far2uiLoader.dll"));
    ASSERT_TRUE(local.CopyIn(BinFolder() + L"Kestrix.dll"));
    ASSERT_TRUE(local.CopyIn(BinFolder() + L"far2ui.dll"));
    const std::wstring ini = local.File(L"far2uiLoader.ini");
    HANDLE held = INVALID_HANDLE_VALUE;
    struct Mutable {
      const std::wstring* folder = nullptr;
      ~Mutable() {
        if (folder) SetImmutable(*folder, false);
      }
    } restore;
    if (c.kind == kDirectory) {
      ASSERT_TRUE(CreateDirectoryW(ini.c_str(), nullptr));
    } else if (c.kind == kImmutableFolder) {
      if (!SetImmutable(local.Path(), true)) {
        std::printf("  (skipped: the folder cannot be made immutable here)\n");
        continue;
      }
      restore.folder = &local.Path();
    } else {
      ASSERT_TRUE(local.WriteBytes(L"far2uiLoader.ini", c.ini));
      if (c.kind == kHeldOpen) {
        held = CreateFileW(ini.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
      } else {
        ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
      }
    }

    StartResult starts[2];
    for (StartResult& r : starts) {
      host.ClearTrace();
      host.ClearCalls();
      simhost::HostedPlugin* p = host.Load(local.File(L"far2uiLoader.dll"));
      ASSERT_TRUE(p->Loaded());
      simhost::GlobalInfoCopy g = p->GetGlobalInfo();
      r.plugin = g.Guid;
      // Far 3 answers GetMsg for the plugin it knows under this GUID.
      host.SetMessages(g.Guid, kMessages);
      p->SetStartupInfo();
      simhost::PluginInfoCopy pi = p->GetPluginInfo();
      r.menu = pi.PluginMenu.Guids;
      r.menuTexts = pi.PluginMenu.Strings;
      host.AnswerMessage(0);
      ASSERT_FALSE(r.menu.empty());
      p->Open(far3::OPEN_PLUGINSMENU, &r.menu[0]);
      for (const simhost::HostCall& call : host.CallsOf("Message"))
        r.messagePluginIds.push_back(call.Guid("PluginId"));
      for (const simhost::HostCall& call : host.CallsOf("GetMsg"))
        EXPECT_TRUE(SameGuid(g.Guid, call.Guid("PluginId"))) << "GetMsg";
      r.derivedLines = host.TraceLinesContaining(L"GUIDs derived from the loader's path").size();
      host.UnloadAll();
      r.libraryFreed = GetModuleHandleW(local.File(L"far2ui.dll").c_str()) == nullptr;
    }

    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i ? "second start" : "first start");
      const StartResult& r = starts[i];
      EXPECT_EQ(0x5000, r.plugin.Data3 & 0xF000) << GuidText(r.plugin);  // name-based
      ASSERT_EQ(2u, r.menuTexts.size());
      EXPECT_EQ(L"Greet the user", r.menuTexts[0]);
      EXPECT_EQ(L"Ask a question", r.menuTexts[1]);
      ASSERT_EQ(2u, r.messagePluginIds.size());
      for (const GUID& id : r.messagePluginIds) EXPECT_TRUE(SameGuid(r.plugin, id)) << GuidText(id);
      EXPECT_EQ(1u, r.derivedLines);
      EXPECT_TRUE(r.libraryFreed);  // loaded once, freed once
    }
    EXPECT_TRUE(SameGuid(starts[0].plugin, starts[1].plugin));
    ASSERT_EQ(starts[0].menu.size(), starts[1].menu.size());
    for (size_t i = 0; i < starts[0].menu.size(); ++i)
      EXPECT_TRUE(SameGuid(starts[0].menu[i], starts[1].menu[i])) << i;

    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (c.kind == kDirectory) {
      EXPECT_TRUE(RemoveDirectoryW(ini.c_str()));
    } else if (c.kind == kImmutableFolder) {
      EXPECT_FALSE(local.Exists(L"far2uiLoader.ini"));
      EXPECT_TRUE(SetImmutable(local.Path(), false));
      restore.folder = nullptr;
    } else {
      SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
      EXPECT_EQ(std::wstring(c.ini.begin(), c.ini.end()), local.ReadText(L"far2uiLoader.ini"));
    }
  }
}

TEST_F(Configuration, SearchDoesNotStartTheOtherLoadersOfTheFolder) {
  // A second wrapped plugin in the same folder, with its own loader. The
  // Far 2 library is a .dl_ file, so that every .dll is looked at first.
  simhost::PluginFolder local;
  ASSERT_TRUE(local.Create(L"siblings"));
  ASSERT_TRUE(local.CopyIn(BinFolder() + L"KestrixLoader.dll", L"far2basicLoader.dll"));
  ASSERT_TRUE(local.CopyIn(BinFolder() + L"KestrixLoader.dll", L"otherLoader.dll"));
  ASSERT_TRUE(local.CopyIn(BinFolder() + L"Kestrix.dll"));
  ASSERT_TRUE(local.CopyIn(BinFolder() + L"far2basic.dll", L"far2basic.dl_"));
  host.ClearTrace();
  simhost::HostedPlugin* p = host.Load(local.File(L"far2basicLoader.dll"));
  ASSERT_TRUE(p->Loaded());
  simhost::GlobalInfoCopy g = p->GetGlobalInfo();
  p->SetStartupInfo();
  simhost::PluginInfoCopy pi = p->GetPluginInfo();
  EXPECT_EQ(L"far2basic", g.Title);
  EXPECT_EQ(L"far2basic.dl_", std::wstring(IniValueOf(local.File(L"far2basicLoader.ini"), L"PluginFile")));
  EXPECT_EQ(2u, pi.PluginMenu.Strings.size());
  EXPECT_NE(nullptr, GetModuleHandleW(local.File(L"far2basic.dl_").c_str()));
  // The other loader never ran: not loaded now, no start-up of its own in the
  // trace, no INI file of its own.
  EXPECT_EQ(nullptr, GetModuleHandleW(local.File(L"otherLoader.dll").c_str()));
  EXPECT_TRUE(host.TraceLinesContaining(L"otherLoader.dll").empty());
  EXPECT_FALSE(local.Exists(L"otherLoader.ini"));
  host.UnloadAll();
}

}  // namespace
}  // namespace e2e
