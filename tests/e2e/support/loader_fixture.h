// End-to-end fixture: a fresh plugin folder laid out like a user's install
// (loader renamed after the plugin, Kestrix.dll, chosen sample plugins from
// the test's own folder, optionally an INI file) and the simulated Far 3
// host that loads the loader from it.
//
// A case per capability is a few lines:
//
//   TEST_F(LoaderTest, Something) {
//     Prepare(FolderSpec().Plugin(L"far2basic.dll"));
//     Start();                       // GetGlobalInfoW, SetStartupInfoW, GetPluginInfoW
//     host.AnswerMessage(0);
//     HANDLE h = plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[0]);
//     EXPECT_EQ(1u, host.CallsOf("Message").size());
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin_folder.h"
#include "sim_host.h"

namespace e2e {

struct FolderSpec {
  std::vector<std::wstring> plugins;  // sample plugin DLLs from the test's folder
  std::wstring loader;                // default: named after the first plugin
  bool withKestrix = true;
  std::wstring kestrixFrom;           // copy this file of the test's folder as Kestrix.dll
  std::string kestrixBytes;           // or write these bytes as Kestrix.dll
  bool hasIni = false;
  std::string ini;                    // the loader's INI file, written as is

  FolderSpec& Plugin(const std::wstring& name) {
    plugins.push_back(name);
    return *this;
  }
  FolderSpec& Loader(const std::wstring& name) {
    loader = name;
    return *this;
  }
  FolderSpec& NoKestrix() {
    withKestrix = false;
    return *this;
  }
  FolderSpec& KestrixFrom(const std::wstring& name) {
    kestrixFrom = name;
    return *this;
  }
  FolderSpec& KestrixBytes(const std::string& bytes) {
    kestrixBytes = bytes;
    return *this;
  }
  FolderSpec& Ini(const std::string& text) {
    hasIni = true;
    ini = text;
    return *this;
  }
};

// InitPluginResult() when the loader reported no result.
constexpr int kNoInitPluginResult = -1000;

class LoaderTest : public ::testing::Test {
 protected:
  // The folder outlives the host, which unloads everything first.
  simhost::PluginFolder folder;
  simhost::SimHost host;
  simhost::HostedPlugin* plugin = nullptr;
  std::wstring loaderName;
  simhost::GlobalInfoCopy global;  // filled by Start
  simhost::PluginInfoCopy info;    // filled by Start

  // Lays the folder out and loads the loader like Far 3 (plugin is set).
  void Prepare(const FolderSpec& layout);
  // The host's first three calls, in Far 3's order.
  void Start();

  // The InitPlugin result the loader reported on the debugger output.
  int InitPluginResult() const;
  // The log a sample plugin keeps next to itself ("far2basic.dll" ->
  // far2basic.log); readable after Kestrix has unloaded the plugin.
  std::wstring SampleLog(const std::wstring& plugin = L"far2basic.dll") const;
  std::wstring IniFile() const { return simhost::IniNameFor(loaderName); }
  std::wstring IniValue(const wchar_t* key) const;
};

// Folder of the test executable, with a trailing backslash.
std::wstring BinFolder();

// Runs a command line, collecting stdout and stderr; the exit code, or -1
// when it could not run or did not end within the timeout.
int RunProcess(const std::wstring& commandLine, std::wstring* output, DWORD timeoutMs = 120000);

// What a run of one of the built programs answered.
struct ToolRun {
  int code = 0;
  std::wstring output;
};
// Runs `program` from the test's folder with `arguments`.
ToolRun RunTool(const wchar_t* program, const std::wstring& arguments);

bool Contains(const std::wstring& text, const std::wstring& fragment);
std::wstring JoinLines(const std::vector<std::wstring>& lines);

}  // namespace e2e
