// The loader's forwarding, watched through a fake Kestrix.dll whose entry
// slots record their calls: every Far 3 export and every one of the 43
// service entry points reaches its own slot, with the instance first, the
// arguments unchanged and in order, the stack balanced, and the slot's
// result handed back.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "../plugins/fakekestrix/fakekestrix.h"
#include "api/loader_info.h"
#include "support/loader_fixture.h"

// Calls a standard-call function with `count` words and reports in
// `imbalance` how many bytes the stack pointer moved beyond what the
// callee should have popped (0 when it popped exactly 4 * count).
// Assembly because no portable form can see the stack pointer; the
// helper restores it itself, so a faulty callee cannot derail the test.
extern "C" UINT_PTR __cdecl KxCallStdcall(const void* fn, const UINT_PTR* words, int count, int* imbalance);

#if defined(__GNUC__) && defined(__i386__)
asm(".text\n"
    ".globl _KxCallStdcall\n"
    "_KxCallStdcall:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 12(%ebp), %esi\n"  // words
    "  movl 16(%ebp), %ecx\n"  // count
    "  movl %esp, %edi\n"      // the stack pointer before the arguments
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  call *8(%ebp)\n"
    "  movl %esp, %ecx\n"
    "  subl %edi, %ecx\n"
    "  movl %edi, %esp\n"
    "  movl 20(%ebp), %edx\n"
    "  movl %ecx, (%edx)\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebp\n"
    "  ret\n");
#elif defined(_MSC_VER) && defined(_M_IX86)
extern "C" UINT_PTR __cdecl KxCallStdcall(const void* fn, const UINT_PTR* words, int count, int* imbalance) {
  UINT_PTR result;
  int moved;
  __asm {
    mov esi, words
    mov ecx, count
    mov edi, esp
  next:
    test ecx, ecx
    jz done
    dec ecx
    push dword ptr [esi + ecx * 4]
    jmp next
  done:
    call dword ptr [fn]
    mov ecx, esp
    sub ecx, edi
    mov esp, edi
    mov moved, ecx
    mov result, eax
  }
  *imbalance = moved;
  return result;
}
#else
#error "KxCallStdcall needs an x86 implementation for this compiler"
#endif

namespace e2e {
namespace {

using fakekestrix::SlotCall;
using fakekestrix::SlotResult;
using kestrix::kEntryArgCount;
using kestrix::kServiceEntry;

struct ExportCase {
  const char* name;
  int slot;
  bool hasResult;  // false: void in the Far 3 API, nothing to hand back
};

// Every export the loader must have, and nothing else.
const ExportCase kExports[] = {
    {"KestrinGetProcAddress", kestrix::ENTRY_KestrinGetProcAddress, true},
    {"KestrinGetOldProcAddress", kestrix::ENTRY_KestrinGetOldProcAddress, true},
    {"SetStartupInfoW", kestrix::ENTRY_SetStartupInfoW, false},
    {"GetGlobalInfoW", kestrix::ENTRY_GetGlobalInfoW, false},
    {"GetPluginInfoW", kestrix::ENTRY_GetPluginInfoW, false},
    {"OpenW", kestrix::ENTRY_OpenW, true},
    {"AnalyseW", kestrix::ENTRY_AnalyseW, true},
    {"CloseAnalyseW", kestrix::ENTRY_CloseAnalyseW, false},
    {"ClosePanelW", kestrix::ENTRY_ClosePanelW, false},
    {"CompareW", kestrix::ENTRY_CompareW, true},
    {"ConfigureW", kestrix::ENTRY_ConfigureW, true},
    {"DeleteFilesW", kestrix::ENTRY_DeleteFilesW, true},
    {"ExitFARW", kestrix::ENTRY_ExitFARW, false},
    {"FreeVirtualFindDataW", kestrix::ENTRY_FreeVirtualFindDataW, false},
    {"GetFilesW", kestrix::ENTRY_GetFilesW, true},
    {"GetFindDataW", kestrix::ENTRY_GetFindDataW, true},
    {"FreeFindDataW", kestrix::ENTRY_FreeFindDataW, false},
    {"GetOpenPanelInfoW", kestrix::ENTRY_GetOpenPanelInfoW, false},
    {"MakeDirectoryW", kestrix::ENTRY_MakeDirectoryW, true},
    {"ProcessDialogEventW", kestrix::ENTRY_ProcessDialogEventW, true},
    {"ProcessEditorEventW", kestrix::ENTRY_ProcessEditorEventW, true},
    {"ProcessEditorInputW", kestrix::ENTRY_ProcessEditorInputW, true},
    {"ProcessPanelEventW", kestrix::ENTRY_ProcessPanelEventW, true},
    {"ProcessHostFileW", kestrix::ENTRY_ProcessHostFileW, true},
    {"ProcessPanelInputW", kestrix::ENTRY_ProcessPanelInputW, true},
    {"ProcessSynchroEventW", kestrix::ENTRY_ProcessSynchroEventW, true},
    {"ProcessViewerEventW", kestrix::ENTRY_ProcessViewerEventW, true},
    {"PutFilesW", kestrix::ENTRY_PutFilesW, true},
    {"SetDirectoryW", kestrix::ENTRY_SetDirectoryW, true},
    {"SetFindListW", kestrix::ENTRY_SetFindListW, true},
    {"GetCustomDataW", kestrix::ENTRY_GetCustomDataW, true},
    {"FreeCustomDataW", kestrix::ENTRY_FreeCustomDataW, false},
};

// Names in the module's export directory; `unnamed` counts exports
// reachable only by ordinal.
std::vector<std::string> ExportNames(HMODULE module, DWORD* unnamed) {
  std::vector<std::string> names;
  const BYTE* base = reinterpret_cast<const BYTE*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  *unnamed = 0;
  if (!dir.VirtualAddress) return names;
  const IMAGE_EXPORT_DIRECTORY* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  const DWORD* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    names.push_back(reinterpret_cast<const char*>(base + nameRvas[i]));
  *unnamed = exports->NumberOfFunctions - exports->NumberOfNames;
  return names;
}

// Argument words nobody else would pass: the call's tag in the top half,
// the position in the low byte, so a swapped or shifted word shows.
std::vector<UINT_PTR> Words(UINT_PTR tag, int count) {
  std::vector<UINT_PTR> words(static_cast<size_t>(count) + 1);  // never empty
  for (int i = 0; i < count; ++i) words[i] = (tag << 16) | 0xA500u | static_cast<UINT_PTR>(i + 1);
  return words;
}

class LoaderForwarding : public LoaderTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Prepare(FolderSpec().KestrixFrom(L"fakekestrix.dll")));
    ASSERT_EQ(0, InitPluginResult()) << "the loader did not start the fake Kestrix";
    fake = GetModuleHandleW(folder.File(L"Kestrix.dll").c_str());
    ASSERT_NE(nullptr, fake) << "the loader did not load the fake from its own folder";
    ASSERT_TRUE(fakekestrix::ResolveControls(fake, &controls));
    instance = controls.instance();
  }

  // Calls `fn` with the words and checks that exactly one slot call was
  // recorded: `slot`, with the instance and the words in order, and that
  // the stack pointer came back where it was. The call's result.
  UINT_PTR CallAndExpect(const void* fn, const std::vector<UINT_PTR>& words, int slot, const std::string& what) {
    int count = kEntryArgCount[slot];
    controls.reset();
    int imbalance = 0x7FFFFFFF;
    UINT_PTR result = KxCallStdcall(fn, words.data(), count, &imbalance);
    EXPECT_EQ(0, imbalance) << what << ": the stack moved by " << imbalance << " bytes";
    EXPECT_EQ(1, controls.callCount()) << what;
    SlotCall call = {};
    if (!controls.lastCall(&call)) return result;
    EXPECT_EQ(slot, call.slot) << what;
    EXPECT_EQ(instance, call.instance) << what;
    EXPECT_EQ(count, call.argCount) << what;
    for (int i = 0; i < count && i < call.argCount; ++i)
      EXPECT_EQ(words[i], call.args[i]) << what << ": argument " << i;
    return result;
  }

  const void* ExportOf(const char* name) const {
    return reinterpret_cast<const void*>(GetProcAddress(plugin->module, name));
  }

  HMODULE fake = nullptr;
  fakekestrix::Controls controls = {};
  void* instance = nullptr;
};

TEST_F(LoaderForwarding, ExportsExactlyTheFar3EntryPointsAndNothingForSlot25) {
  DWORD unnamed = 0;
  std::vector<std::string> names = ExportNames(plugin->module, &unnamed);
  EXPECT_EQ(0u, unnamed) << "exports without a name cannot be told apart";
  std::set<std::string> expected;
  for (const ExportCase& e : kExports) {
    EXPECT_NE(kestrix::ENTRY_Unserved25, e.slot) << e.name;
    expected.insert(e.name);
  }
  std::set<std::string> actual(names.begin(), names.end());
  EXPECT_EQ(names.size(), actual.size()) << "an export name appears twice";
  for (const std::string& name : actual) EXPECT_TRUE(expected.count(name)) << "unexpected export " << name;
  for (const std::string& name : expected) EXPECT_TRUE(actual.count(name)) << "missing export " << name;
}

TEST_F(LoaderForwarding, EveryExportReachesItsSlotWithTheInstanceAndItsArguments) {
  // ExitFARW goes last: after it the loader stops forwarding.
  std::vector<ExportCase> order;
  for (const ExportCase& e : kExports)
    if (e.slot != kestrix::ENTRY_ExitFARW) order.push_back(e);
  for (const ExportCase& e : kExports)
    if (e.slot == kestrix::ENTRY_ExitFARW) order.push_back(e);
  for (const ExportCase& e : order) {
    const void* fn = ExportOf(e.name);
    ASSERT_NE(nullptr, fn) << e.name;
    UINT_PTR result = CallAndExpect(fn, Words(0xE000u + e.slot, kEntryArgCount[e.slot]), e.slot, e.name);
    if (e.hasResult) {
      EXPECT_EQ(SlotResult(e.slot), result) << e.name;
    }
  }
}

TEST_F(LoaderForwarding, EveryServiceReachesItsSlotWithTheInstanceAndItsArguments) {
  const kestrix::EntryPoint* services = controls.services();
  std::set<const void*> distinct;
  for (int i = 0; i < kestrix::SERVICE_COUNT; ++i) {
    const void* fn = reinterpret_cast<const void*>(services[i]);
    ASSERT_NE(nullptr, fn) << "service " << i;
    distinct.insert(fn);
  }
  EXPECT_EQ(static_cast<size_t>(kestrix::SERVICE_COUNT), distinct.size());
  // Repeated rounds with fresh words: a forwarder that pops the wrong
  // count or keeps state from an earlier call shows on a later round.
  for (UINT_PTR round = 0; round < 3; ++round) {
    for (int i = 0; i < kestrix::SERVICE_COUNT; ++i) {
      int slot = kServiceEntry[i];
      std::string what = "service " + std::to_string(i) + " (slot " + std::to_string(slot) + ")";
      UINT_PTR result = CallAndExpect(reinterpret_cast<const void*>(services[i]),
                                      Words(0x5000u + round * 0x100 + static_cast<UINT_PTR>(i), kEntryArgCount[slot]),
                                      slot, what);
      EXPECT_EQ(SlotResult(slot), result) << what;
    }
  }
}

TEST_F(LoaderForwarding, NothingReachesTheSlotsAfterExitFar) {
  std::vector<UINT_PTR> words = Words(0xDEADu, 1);
  int imbalance = 0;
  KxCallStdcall(ExportOf("ExitFARW"), words.data(), 1, &imbalance);
  ASSERT_EQ(1, controls.callCount());
  controls.reset();
  for (const ExportCase& e : kExports) {
    int count = kEntryArgCount[e.slot];
    words = Words(0xD000u + e.slot, count);
    if (e.slot == kestrix::ENTRY_KestrinGetProcAddress) {
      // Answered by the loader itself now, which reads the name.
      words[0] = reinterpret_cast<UINT_PTR>(plugin->module);
      words[1] = reinterpret_cast<UINT_PTR>("OpenW");
    }
    KxCallStdcall(ExportOf(e.name), words.data(), count, &imbalance);
    EXPECT_EQ(0, imbalance) << e.name;
  }
  const kestrix::EntryPoint* services = controls.services();
  for (int i = 0; i < kestrix::SERVICE_COUNT; ++i) {
    int count = kEntryArgCount[kServiceEntry[i]];
    words = Words(0xC000u + i, count);
    KxCallStdcall(reinterpret_cast<const void*>(services[i]), words.data(), count, &imbalance);
    EXPECT_EQ(0, imbalance) << "service " << i;
  }
  EXPECT_EQ(0, controls.callCount()) << "a call reached a slot of the ended instance";
}

}  // namespace
}  // namespace e2e
