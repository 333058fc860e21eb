// Reading what a module file is from its bytes: the sample modules get
// their kinds, and damaged or foreign files end the reading with a neutral
// verdict instead of a fault.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "file_bytes.h"
#include "module_file.h"
#include "plugin_folder.h"

namespace {

using simhost::ModuleKind;
using testing_support::ReadFileBytes;

TEST(ModuleFile, SampleModulesGetTheirKinds) {
  std::wstring bin = simhost::ExecutableFolder();
  struct Case {
    const wchar_t* name;
    ModuleKind kind;
  } const kCases[] = {
      {L"far2basic.dll", ModuleKind::Far2Plugin},   {L"far3probe.dll", ModuleKind::Far3Plugin},
      {L"far1ansi.dll", ModuleKind::Far1Plugin},    {L"KestrixLoader.dll", ModuleKind::KestrixLoader},
      {L"Kestrix.dll", ModuleKind::Kestrix},        {L"stubmodule.dll", ModuleKind::NotPlugin},
      {L"nosuch.dll", ModuleKind::Missing},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.kind, simhost::ReadModuleFile(bin + c.name).kind) << c.name;

  simhost::ModuleFile basic = simhost::ReadModuleFile(bin + L"far2basic.dll");
  EXPECT_TRUE(basic.Exports("OpenPluginW"));
  EXPECT_FALSE(basic.Exports("GetGlobalInfoW"));
  EXPECT_TRUE(basic.Imports("KERNEL32.dll", "GetModuleFileNameW") || basic.Imports("kernel32", "GetModuleFileNameW"));
  EXPECT_FALSE(basic.Imports("user32", "GetModuleFileNameW"));
}

TEST(ModuleFile, DamagedFilesEndTheReading) {
  std::string good = ReadFileBytes(simhost::ExecutableFolder() + L"far2basic.dll");
  ASSERT_GT(good.size(), 4096u);
  LONG ntOffset = 0;
  memcpy(&ntOffset, good.data() + 0x3C, sizeof(ntOffset));

  std::string farHeaders = good;
  LONG beyond = 0x7FFFFFF0;
  memcpy(&farHeaders[0x3C], &beyond, sizeof(beyond));
  std::string amd64 = good;
  WORD machine = IMAGE_FILE_MACHINE_AMD64;
  memcpy(&amd64[ntOffset + 4], &machine, sizeof(machine));
  std::string noDll = good;
  WORD characteristics = 0;
  memcpy(&characteristics, noDll.data() + ntOffset + 4 + 18, sizeof(characteristics));
  characteristics &= ~IMAGE_FILE_DLL;
  memcpy(&noDll[ntOffset + 4 + 18], &characteristics, sizeof(characteristics));

  struct Case {
    const char* what;
    std::string bytes;
    ModuleKind kind;
  } const kCases[] = {
      {"empty", std::string(), ModuleKind::NotModule},
      {"MZ only", std::string("MZ"), ModuleKind::NotModule},
      {"text", std::string("[Plugin]\r\nTitle=x\r\n"), ModuleKind::NotModule},
      {"headers cut", good.substr(0, static_cast<size_t>(ntOffset) + 10), ModuleKind::NotModule},
      {"headers beyond the file", farHeaders, ModuleKind::NotModule},
      {"another machine", amd64, ModuleKind::Not32Bit},
      {"a program", noDll, ModuleKind::NotDll},
      // The headers are whole, the export table is not there: a DLL without exports.
      {"sections cut", good.substr(0, 1024), ModuleKind::NotPlugin},
  };
  simhost::PluginFolder folder;
  ASSERT_TRUE(folder.Create(L"modulefile"));
  for (const Case& c : kCases) {
    ASSERT_TRUE(folder.WriteBytes(L"m.dll", c.bytes));
    EXPECT_EQ(c.kind, simhost::ReadModuleFile(folder.File(L"m.dll")).kind) << c.what;
  }
  // Every prefix of a real plugin reads without a fault and is never taken
  // for more than it shows.
  for (size_t size = 0; size < good.size(); size += 97) {
    ASSERT_TRUE(folder.WriteBytes(L"m.dll", good.substr(0, size)));
    ModuleKind kind = simhost::ReadModuleFile(folder.File(L"m.dll")).kind;
    EXPECT_TRUE(kind == ModuleKind::NotModule || kind == ModuleKind::NotPlugin || kind == ModuleKind::Far2Plugin)
        << size;
  }
}

}  // namespace
