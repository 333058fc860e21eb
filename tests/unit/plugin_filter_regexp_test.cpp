// psi2 PluginsControl, FileFilterControl and RegExpControl against the
// simulated host's plugin list, mask filters and regular expressions: the
// Far 2 commands pass, the others stop before the host, the file-filter test
// gets a Far 3 item, and the regular expressions answer Far 3 match records
// through the module's Far 2 ones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "core/module_state.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "host_controls.h"
#include "host_services.h"
#include "services/plugin_filter_regexp.h"
#include "sim_host.h"
#include "support/temp_folder.h"
#include "support/wrapped_instance.h"

using namespace kestrix;
using simhost::HostCall;

namespace {

// Sets up a module and a wrapped plugin against a simulated host, whose recorded calls and live
// object counts the tests inspect. The host is a member, so it exists before SetUp and outlasts
// TearDown, where the plugin is deleted before the module shuts down. A test must free the filters
// and expressions it creates.
class ExtensionControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    wpi = testing_support::NewHostedInstance(L"controls.dll");
    ASSERT_NE(nullptr, wpi);
    // The mask is held outside the host object, so one test's mask could otherwise carry over to
    // the next.
    simhost::SetFilterMask(L"*");
    filters = simhost::LiveFileFilters();
    regexps = simhost::LiveRegExps();
  }
  void TearDown() override {
    // The counts are checked before the plugin is deleted, so its cleanup can't hide a filter or
    // expression that a test left open.
    EXPECT_EQ(filters, simhost::LiveFileFilters());
    EXPECT_EQ(regexps, simhost::LiveRegExps());
    WrapperDelete(wpi);
    ModuleShutdown();
  }
  HostCall Last(const char* service) {
    std::vector<HostCall> calls = host.CallsOf(service);
    // ASSERT macros can't be used in a function that returns a value. A missing call is therefore
    // reported here and an empty record returned, which avoids calling back() on an empty vector.
    EXPECT_FALSE(calls.empty()) << service;
    return calls.empty() ? HostCall() : calls.back();
  }
  // Makes two host calls, create and then compile, and the create call writes the handle through
  // its last parameter. The caller has to end with RECTL_FREE, or the count in TearDown will not
  // match.
  HANDLE NewRegExp(const wchar_t* pattern) {
    HANDLE re = nullptr;
    EXPECT_EQ(1, RegExpControl(wpi, nullptr, far2::RECTL_CREATE, reinterpret_cast<LONG_PTR>(&re)));
    EXPECT_EQ(1, RegExpControl(wpi, re, far2::RECTL_COMPILE, reinterpret_cast<LONG_PTR>(pattern)));
    return re;
  }

  simhost::SimHost host;
  WrappedPlugin* wpi = nullptr;
  size_t filters = 0, regexps = 0;
};

}  // namespace

TEST_F(ExtensionControls, OnlyTheFar2CommandsReachTheHost) {
  // The three services answer different numbers, so the checks show both that the host's answer is
  // passed back and that the right service was called.
  host.SetHandler("PluginsControl", [](const HostCall&) { return 5LL; });
  host.SetHandler("FileFilterControl", [](const HostCall&) { return 6LL; });
  host.SetHandler("RegExpControl", [](const HostCall&) { return 7LL; });
  HANDLE h = reinterpret_cast<HANDLE>(0x1234);
  for (int command = 0; command <= 2; ++command) {
    EXPECT_EQ(5, PluginsControl(wpi, h, command, 3, 0x4444)) << command;
    HostCall call = Last("PluginsControl");
    EXPECT_EQ(0x1234, call.Int("hHandle"));
    EXPECT_EQ(command, call.Int("Command"));
    EXPECT_EQ(3, call.Int("Param1"));
    EXPECT_EQ(0x4444, call.Int("Param2"));
  }
  // Command 4, the file test, is left out: it reads Param2 as a pointer to find data, and 0x5555
  // is not one. It has its own test below.
  for (int command = 0; command <= 3; ++command) {
    EXPECT_EQ(6, FileFilterControl(wpi, h, command, 2, 0x5555)) << command;
    EXPECT_EQ(0x5555, Last("FileFilterControl").Int("Param2"));
  }
  for (int command = 0; command <= 6; ++command) {
    EXPECT_EQ(7, RegExpControl(wpi, h, command, 0x6666)) << command;
    HostCall call = Last("RegExpControl");
    EXPECT_EQ(command, call.Int("Command"));
    // The Far 2 function has no Param1, so the host is given 0. Param2 arrives unchanged for all
    // seven commands, which means a search record is passed on by its address.
    EXPECT_EQ(0, call.Int("Param1"));
    EXPECT_EQ(0x6666, call.Int("Param2"));
  }
  // Forgets the accepted calls, so the final check for an empty list speaks only of the refused
  // ones.
  host.ClearCalls();
  // Covers values just past the last Far 2 command and both extremes. A check of the upper bound
  // alone would let -1 through.
  const int refused[] = {3, 4, 5, -1, 0x7FFFFFFF};
  for (int command : refused) EXPECT_EQ(0, PluginsControl(wpi, h, command, 0, 0)) << command;
  EXPECT_EQ(0, FileFilterControl(wpi, h, 5, 0, 0));
  EXPECT_EQ(0, FileFilterControl(wpi, h, -1, 0, 0));
  EXPECT_EQ(0, RegExpControl(wpi, h, 7, 0));
  EXPECT_EQ(0, RegExpControl(wpi, h, -1, 0));
  EXPECT_TRUE(host.Calls().empty());
}

TEST_F(ExtensionControls, FilterTestGetsAFar3ItemBuiltFromTheFindData) {
  static far3::PluginPanelItem seen;
  host.SetHandler("FileFilterControl", [](const HostCall& call) -> long long {
    // Copies the item while the call is running, since the checks come after FileFilterControl has
    // returned and must not depend on the item still existing then.
    seen = *reinterpret_cast<const far3::PluginPanelItem*>(static_cast<UINT_PTR>(call.Int("Param2")));
    return 1;
  });
  far2::FAR_FIND_DATA data;
  memset(&data, 0, sizeof(data));
  data.lpwszFileName = L"a.txt";
  data.nFileSize = 10;
  data.nPackSize = 4096;
  data.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  data.ftLastWriteTime.dwLowDateTime = 123;
  HANDLE filter = reinterpret_cast<HANDLE>(0x77);
  EXPECT_EQ(1, FileFilterControl(wpi, filter, far2::FFCTL_ISFILEINFILTER, 9,
                                 reinterpret_cast<LONG_PTR>(&data)));
  HostCall call = Last("FileFilterControl");
  EXPECT_EQ(0x77, call.Int("hHandle"));
  EXPECT_EQ(9, call.Int("Param1"));
  // A different address shows that the host was given a converted item and not the module's find
  // data.
  EXPECT_NE(reinterpret_cast<UINT_PTR>(&data), static_cast<UINT_PTR>(call.Int("Param2")));
  EXPECT_STREQ(L"a.txt", seen.FileName);
  EXPECT_EQ(10u, seen.FileSize);
  EXPECT_EQ(4096u, seen.AllocationSize);
  EXPECT_EQ(0u, seen.Flags);
  EXPECT_EQ(nullptr, seen.UserData.Data);
  // Find data has no change time, so the last-write time of 123 is used for it.
  EXPECT_EQ(123u, seen.ChangeTime.dwLowDateTime);
  EXPECT_EQ(static_cast<uintptr_t>(FILE_ATTRIBUTE_ARCHIVE), seen.FileAttributes);

  host.ClearCalls();
  // Without find data there is nothing to convert, so the answer is 0 and the host is not asked.
  EXPECT_EQ(0, FileFilterControl(wpi, filter, far2::FFCTL_ISFILEINFILTER, 0, 0));
  EXPECT_TRUE(host.Calls().empty());
}

TEST_F(ExtensionControls, MaskFiltersOfTheHost) {
  simhost::SetFilterMask(L"*.txt");
  HANDLE filter = nullptr;
  // The new filter's handle is written through the last parameter; the calls that follow pass it
  // as their first handle.
  ASSERT_EQ(1, FileFilterControl(wpi, reinterpret_cast<HANDLE>(-1), far2::FFCTL_CREATEFILEFILTER,
                                 far2::FFT_PANEL, reinterpret_cast<LONG_PTR>(&filter)));
  ASSERT_NE(nullptr, filter);
  EXPECT_EQ(1, FileFilterControl(wpi, filter, far2::FFCTL_STARTINGTOFILTER, 0, 0));
  far2::FAR_FIND_DATA data;
  memset(&data, 0, sizeof(data));
  data.lpwszFileName = L"notes.txt";
  EXPECT_EQ(1, FileFilterControl(wpi, filter, far2::FFCTL_ISFILEINFILTER, 0, reinterpret_cast<LONG_PTR>(&data)));
  data.lpwszFileName = L"image.png";
  EXPECT_EQ(0, FileFilterControl(wpi, filter, far2::FFCTL_ISFILEINFILTER, 0, reinterpret_cast<LONG_PTR>(&data)));
  // Handles that are not filters, and a filter freed twice.
  int notAFilter = 0;
  EXPECT_EQ(0, FileFilterControl(wpi, &notAFilter, far2::FFCTL_ISFILEINFILTER, 0, reinterpret_cast<LONG_PTR>(&data)));
  EXPECT_EQ(0, FileFilterControl(wpi, &notAFilter, far2::FFCTL_FREEFILEFILTER, 0, 0));
  EXPECT_EQ(1, FileFilterControl(wpi, filter, far2::FFCTL_FREEFILEFILTER, 0, 0));
  // The handle is stale by now, so the second free has to answer 0 and leave the live filter count
  // alone.
  EXPECT_EQ(0, FileFilterControl(wpi, filter, far2::FFCTL_FREEFILEFILTER, 0, 0));
}

TEST_F(ExtensionControls, RegularExpressionsSearchAndMatchIntoFar2Records) {
  const wchar_t* pattern = L"/(\\d+)-(\\d+)/";
  HANDLE re = NewRegExp(pattern);
  // Two groups plus the whole match make three brackets, so the match array below needs three
  // entries.
  EXPECT_EQ(3, RegExpControl(wpi, re, far2::RECTL_BRACKETSCOUNT, 0));
  EXPECT_EQ(1, RegExpControl(wpi, re, far2::RECTL_OPTIMIZE, 0));
  // NewRegExp made the first two calls: entry 0 is the create and entry 1 the compile.
  HostCall compile = host.CallsOf("RegExpControl")[1];
  EXPECT_EQ(far3::RECTL_COMPILE, compile.Int("Command"));
  EXPECT_EQ(0, compile.Int("Param1"));
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(pattern), static_cast<UINT_PTR>(compile.Int("Param2")));

  const wchar_t* text = L"pages 12-345 of 9-9";
  far2::RegExpMatch match[3];
  far2::RegExpSearch search = {text, 0, static_cast<int>(wcslen(text)), match, 3, nullptr};
  ASSERT_EQ(1, RegExpControl(wpi, re, far2::RECTL_SEARCHEX, reinterpret_cast<LONG_PTR>(&search)));
  // Count goes both ways: it carries the array's capacity in and the number of filled entries out.
  // That is why it is set to 3 again before each further search.
  EXPECT_EQ(3, search.Count);
  // Offsets count from the start of the text and the end is exclusive. The word and space before
  // the match take 0 to 5, 12-345 takes 6 to 11, and its second group starts at 9.
  EXPECT_EQ(6, match[0].start);
  EXPECT_EQ(12, match[0].end);
  EXPECT_EQ(9, match[2].start);
  EXPECT_EQ(12, match[2].end);
  // Continuing at the end of the first match finds the next one, 9-9, at offset 16. The offset is
  // still relative to the text and not to Position.
  search.Position = 12;
  search.Count = 3;
  ASSERT_EQ(1, RegExpControl(wpi, re, far2::RECTL_SEARCHEX, reinterpret_cast<LONG_PTR>(&search)));
  EXPECT_EQ(16, match[0].start);
  // Matching is anchored at the position.
  search.Position = 0;
  search.Count = 3;
  // Offset 0 holds a letter, so an anchored match fails there even though a search would succeed.
  // At offset 6, where the digits begin, it succeeds.
  EXPECT_EQ(0, RegExpControl(wpi, re, far2::RECTL_MATCHEX, reinterpret_cast<LONG_PTR>(&search)));
  search.Position = 6;
  EXPECT_EQ(1, RegExpControl(wpi, re, far2::RECTL_MATCHEX, reinterpret_cast<LONG_PTR>(&search)));
  EXPECT_EQ(1, RegExpControl(wpi, re, far2::RECTL_FREE, 0));
}

TEST_F(ExtensionControls, CaseFlagAndPatternsThatDoNotCompile) {
  HANDLE re = NewRegExp(L"/hello/i");
  const wchar_t* text = L"Say HELLO";
  // Without groups the only bracket is the whole match, so one entry is enough.
  far2::RegExpMatch match[1];
  far2::RegExpSearch search = {text, 0, 9, match, 1, nullptr};
  EXPECT_EQ(1, RegExpControl(wpi, re, far2::RECTL_SEARCHEX, reinterpret_cast<LONG_PTR>(&search)));
  EXPECT_EQ(4, match[0].start);
  // An unclosed group, an unknown flag after the closing slash, and a range whose ends are
  // reversed.
  const wchar_t* broken[] = {L"/(unclosed/", L"/a/q", L"[z-a]"};
  for (const wchar_t* pattern : broken) {
    EXPECT_EQ(0, RegExpControl(wpi, re, far2::RECTL_COMPILE, reinterpret_cast<LONG_PTR>(pattern))) << pattern;
    // A failed compile also discards the expression compiled before. The handle found HELLO a
    // moment ago, but now both the search and the bracket count answer 0 until a pattern compiles.
    EXPECT_EQ(0, RegExpControl(wpi, re, far2::RECTL_SEARCHEX, reinterpret_cast<LONG_PTR>(&search)));
    EXPECT_EQ(0, RegExpControl(wpi, re, far2::RECTL_BRACKETSCOUNT, 0));
  }
  // Here it is the search record itself that is missing.
  EXPECT_EQ(0, RegExpControl(wpi, re, far2::RECTL_SEARCHEX, 0));
  // The handle can still be freed after failed compiles, and it has to be, or TearDown finds a
  // live expression. Freeing it again answers 0.
  EXPECT_EQ(1, RegExpControl(wpi, re, far2::RECTL_FREE, 0));
  EXPECT_EQ(0, RegExpControl(wpi, re, far2::RECTL_FREE, 0));
}

TEST_F(ExtensionControls, PluginManagerLoadsFindsAndUnloads) {
  std::wstring path = testing_support::BinaryFolder() + L"\\far3probe.dll";
  int handle = PluginsControl(wpi, nullptr, far2::PCTL_LOADPLUGIN, far2::PLT_PATH,
                              reinterpret_cast<LONG_PTR>(path.c_str()));
  ASSERT_NE(0, handle);
  // Loading a plugin that is already loaded gives the same handle, and the list below still has
  // one entry.
  EXPECT_EQ(handle, PluginsControl(wpi, nullptr, far2::PCTL_FORCEDLOADPLUGIN, far2::PLT_PATH,
                                   reinterpret_cast<LONG_PTR>(path.c_str())));
  ASSERT_EQ(1u, host.Plugins().size());
  EXPECT_TRUE(host.Plugins()[0]->started);
  // Far 3's find command is not one of Far 2's.
  EXPECT_EQ(0, PluginsControl(wpi, nullptr, far3::PCTL_FINDPLUGIN, far3::PFM_MODULENAME,
                              reinterpret_cast<LONG_PTR>(path.c_str())));
  EXPECT_EQ(1, PluginsControl(wpi, reinterpret_cast<HANDLE>(handle), far2::PCTL_UNLOADPLUGIN, 0, 0));
  // Unloading leaves the plugin's entry in the host's list and only changes its state, so entry 0
  // can still be read here.
  EXPECT_FALSE(host.Plugins()[0]->Loaded());
  EXPECT_EQ(0, PluginsControl(wpi, reinterpret_cast<HANDLE>(handle), far2::PCTL_UNLOADPLUGIN, 0, 0));
  std::wstring missing = testing_support::BinaryFolder() + L"\\no-such-plugin.dll";
  EXPECT_EQ(0, PluginsControl(wpi, nullptr, far2::PCTL_LOADPLUGIN, far2::PLT_PATH,
                              reinterpret_cast<LONG_PTR>(missing.c_str())));
}

// A Far 2 module unloads by path (there are no plugin handles in Far 2);
// the host unloads by handle, so the path finds the handle first.
TEST_F(ExtensionControls, UnloadingByPathAsFar2DoesReachesThePlugin) {
  std::wstring path = testing_support::BinaryFolder() + L"\\far3probe.dll";
  ASSERT_NE(0, PluginsControl(wpi, INVALID_HANDLE_VALUE, far2::PCTL_LOADPLUGIN, far2::PLT_PATH,
                              reinterpret_cast<LONG_PTR>(path.c_str())));
  ASSERT_EQ(1u, host.Plugins().size());
  ASSERT_TRUE(host.Plugins()[0]->Loaded());
  // Drops the load call, so that the two calls counted below belong to the unload alone.
  host.ClearCalls();
  EXPECT_EQ(1, PluginsControl(wpi, INVALID_HANDLE_VALUE, far2::PCTL_UNLOADPLUGIN, far2::PLT_PATH,
                              reinterpret_cast<LONG_PTR>(path.c_str())));
  EXPECT_FALSE(host.Plugins()[0]->Loaded());
  std::vector<HostCall> calls = host.CallsOf("PluginsControl");
  ASSERT_EQ(2u, calls.size());
  // The order is essential: the find by module name returns the handle that the unload then needs.
  EXPECT_EQ(far3::PCTL_FINDPLUGIN, calls[0].Int("Command"));
  EXPECT_EQ(far3::PFM_MODULENAME, calls[0].Int("Param1"));
  EXPECT_EQ(far3::PCTL_UNLOADPLUGIN, calls[1].Int("Command"));
  // The simulated host uses the address of its plugin object as the handle, so this ties the
  // result of the find to the unload.
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(host.Plugins()[0].get()),
            static_cast<UINT_PTR>(calls[1].Int("hHandle")));

  // Not loaded any more, or never: nothing to unload, nothing unloaded.
  host.ClearCalls();
  EXPECT_EQ(0, PluginsControl(wpi, INVALID_HANDLE_VALUE, far2::PCTL_UNLOADPLUGIN, far2::PLT_PATH,
                              reinterpret_cast<LONG_PTR>(path.c_str())));
  std::wstring missing = testing_support::BinaryFolder() + L"\\no-such-plugin.dll";
  EXPECT_EQ(0, PluginsControl(wpi, INVALID_HANDLE_VALUE, far2::PCTL_UNLOADPLUGIN, far2::PLT_PATH,
                              reinterpret_cast<LONG_PTR>(missing.c_str())));
  // Each of the two attempts may ask for the handle, but when the find returns none the wrapper
  // has to stop there and not send an unload without a handle.
  for (const HostCall& call : host.CallsOf("PluginsControl"))
    EXPECT_EQ(far3::PCTL_FINDPLUGIN, call.Int("Command"));
}
