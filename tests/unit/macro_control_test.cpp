// ACTL_KEYMACRO and ACTL_POSTKEYSEQUENCE against the simulated host's macro
// engine: sub-commands, texts and flags, CALLPLUGIN rewriting from SysID to
// GUID, check errors, and key sequences as Keys macros.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/far2.h"
#include "api/far3.h"
#include "core/configuration.h"
#include "core/module_state.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "host_services.h"
#include "input/key_names.h"
#include "macro_engine.h"
#include "services/adv_control.h"
#include "services/macro_control.h"
#include "sim_host.h"
#include "support/wrapped_instance.h"

using namespace kestrix;
using simhost::HostCall;
using simhost::SameGuid;

namespace {

const GUID kPluginGuid = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kOtherGuid = {0xABCDEF01, 0x4444, 0x5555, {9, 8, 7, 6, 5, 4, 3, 2}};
const DWORD kOwnSysId = 0x4B585431;    // "KXT1"
// This is 48879 in decimal, the form that several macro texts below use.
const DWORD kOtherSysId = 0x0000BEEF;
// No module is loaded here: NewInstance stores this number in mh_Dll and Adv passes the same
// number to AdvControl.
const UINT_PTR kModuleNumber = 0x6D000000;

std::wstring Quoted(const GUID& guid) {
  wchar_t text[40];
  return FormatGuid(&guid, text, true);
}

class MacroControlTest : public ::testing::Test {
 protected:
  // The key name functions are taken from wpi's own table, so they can be set only once the
  // instance exists. TearDown goes the other way and resets them before wpi is deleted.
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    wpi = NewInstance(L"macrotest.dll", kPluginGuid, kOwnSysId);
    other = NewInstance(L"other.dll", kOtherGuid, kOtherSysId);
    ResetHostKeyNameFunctions();
    SetHostKeyNameFunctions(wpi->fsf3.FarInputRecordToName, wpi->fsf3.FarNameToInputRecord);
  }
  void TearDown() override {
    ResetHostKeyNameFunctions();
    WrapperDelete(other);
    WrapperDelete(wpi);
    ModuleShutdown();
  }

  // The entry in g_PluginsBySysId ties a SysID to its instance, and so to the GUID that the
  // CALLPLUGIN tests expect. EXPECT is used because the fatal ASSERT macros need a function that
  // returns void.
  WrappedPlugin* NewInstance(const wchar_t* file, const GUID& guid, DWORD sysId) {
    WrappedPlugin* p = testing_support::NewHostedInstance(file);
    EXPECT_NE(nullptr, p);
    if (!p) return nullptr;
    p->mh_Dll = reinterpret_cast<HMODULE>(kModuleNumber);
    p->m_PluginGuid = guid;
    p->m_Info2.SysID = sysId;
    (*g_PluginsBySysId)[sysId] = p;
    return p;
  }

  INT_PTR Adv(int command, void* param) {
    return AdvControl(wpi, static_cast<INT_PTR>(kModuleNumber), command, param);
  }
  INT_PTR Macro(int command, const wchar_t* text = nullptr, DWORD flags = 0, DWORD aKey = 0) {
    far2::ActlKeyMacro macro;
    memset(&macro, 0, sizeof(macro));
    macro.Command = command;
    macro.Param.PlainText.SequenceText = text;
    macro.Param.PlainText.Flags = flags;
    macro.Param.PlainText.AKey = aKey;
    // The call works on the member and not on the local, so a test can read the error fields that
    // a check writes back into Param.
    last = macro;
    INT_PTR result = Adv(far2::ACTL_KEYMACRO, &last);
    return result;
  }
  // The text the host got for a post, or "(none)".
  std::wstring PostedText() {
    // Only the latest post counts. The "(none)" marker keeps a missing post apart from a posted
    // empty text, which one test below sends.
    const std::vector<simhost::SentMacro>& posted = Engine().Posted();
    return posted.empty() ? L"(none)" : posted.back().text;
  }
  simhost::MacroEngine& Engine() { return host.Model<simhost::MacroEngine>(); }

  simhost::SimHost host;
  WrappedPlugin* wpi = nullptr;
  WrappedPlugin* other = nullptr;
  far2::ActlKeyMacro last;
};

TEST_F(MacroControlTest, CallPluginWithAWrappedPluginsSysIdGetsItsGuid) {
  wchar_t text[80];
  // Only the number 0xBEEF gives way to the GUID. The lower-case keyword, the second argument and
  // the text around the call stay as they were.
  swprintf(text, 80, L"$if(1) callplugin(0x%X, 1) $end", kOtherSysId);
  EXPECT_EQ(TRUE, Macro(far2::MCMD_POSTMACROSTRING, text));
  EXPECT_EQ(L"$if(1) callplugin(" + Quoted(kOtherGuid) + L", 1) $end", PostedText());

  swprintf(text, 80, L"CallPlugin( %u )", kOwnSysId);
  EXPECT_EQ(TRUE, Macro(far2::MCMD_POSTMACROSTRING, text));
  EXPECT_EQ(L"CallPlugin( " + Quoted(kPluginGuid) + L" )", PostedText());
  // Apart from the text, the post itself carries the GUID of the sending plugin, wpi.
  EXPECT_TRUE(SameGuid(kPluginGuid, Engine().Posted().back().plugin));
}

TEST_F(MacroControlTest, CallsThatNameNoKnownPluginArePostedUnchanged) {
  // Several of these are near misses: 48879 is registered but has no parenthesis before it,
  // 0x1BEEF matches 0xBEEF only in its low 16 bits, and 99999999999 does not fit in 32 bits.
  const wchar_t* const texts[] = {
      L"CALLPLUGIN ( 123 )", L"CALLPLUGIN(0)", L"CALLPLUGIN(abc)", L"CALLPLUGIN(0x)",
      L"CALLPLUGIN 48879", L"callplugin(0x1BEEF)", L"CALLPLUGIN(99999999999)", L"xCALLPLUGINx", L"",
  };
  for (const wchar_t* text : texts) {
    Macro(far2::MCMD_POSTMACROSTRING, text);
    EXPECT_EQ(text, PostedText()) << text;
  }
}

TEST_F(MacroControlTest, SeveralCallsAreRewrittenAndAnUnknownOneBetweenIsLeft) {
  wchar_t text[160];
  // The unregistered 777 in the middle shows that the scan goes on after a call it leaves alone.
  // The last SysID is written in lower-case hex and is still found.
  swprintf(text, 160, L"CALLPLUGIN(%u,\"a\") CALLPLUGIN(777) callplugin(0x%08x)", kOtherSysId, kOwnSysId);
  Macro(far2::MCMD_POSTMACROSTRING, text);
  EXPECT_EQ(L"CALLPLUGIN(" + Quoted(kOtherGuid) + L",\"a\") CALLPLUGIN(777) callplugin(" + Quoted(kPluginGuid) +
                L")",
            PostedText());
}

TEST_F(MacroControlTest, ManyCallsGrowTheRewrittenTextBeyondItsFirstBlock) {
  std::wstring text, expected;
  // Each pass swaps a five-digit number for a whole GUID, so the result far outgrows the input of
  // 25 times 18 characters.
  for (int i = 0; i < 25; ++i) {
    text += L"CALLPLUGIN(48879) ";
    expected += L"CALLPLUGIN(" + Quoted(kOtherGuid) + L") ";
  }
  // The count is taken before the post, so an equal count afterwards means that no wrapper block
  // outlived the call.
  long blocks = WrapperHeapLiveBlocks();
  Macro(far2::MCMD_POSTMACROSTRING, text.c_str());
  EXPECT_EQ(expected, PostedText());
  EXPECT_EQ(blocks, WrapperHeapLiveBlocks()) << "the copies are freed";
}

TEST_F(MacroControlTest, AMalformedCallIsRefusedByTheHostWithoutHarm) {
  // No closing parenthesis: the number is still rewritten, and the host's
  // check refuses the text.
  EXPECT_EQ(0, Macro(far2::MCMD_POSTMACROSTRING, L"CALLPLUGIN(48879"));
  EXPECT_TRUE(Engine().Posted().empty());
}

TEST_F(MacroControlTest, AStringListIsSentAsLinesAndOnlyTheOutputFlagsPass) {
  // The literal's own terminator follows the written one, which gives the double null that ends a
  // string list. The items are joined by a newline, with none after the last.
  const wchar_t list[] = L"A\0B\0";
  EXPECT_EQ(TRUE, Macro(far2::MCMD_POSTMACROSTRING, list,
                        far2::KSFLAGS_REG_MULTI_SZ | far2::KSFLAGS_DISABLEOUTPUT | 0x40));
  EXPECT_EQ(L"A\nB", PostedText());
  // Equality, not a bit test, shows that both the list flag and 0x40 were dropped.
  EXPECT_EQ(far3::KMFLAGS_DISABLEOUTPUT, Engine().Posted().back().flags);
  Macro(far2::MCMD_POSTMACROSTRING, L"C", far2::KSFLAGS_NOSENDKEYSTOPLUGINS);
  EXPECT_EQ(far3::KMFLAGS_NOSENDKEYSTOPLUGINS, Engine().Posted().back().flags);
}

TEST_F(MacroControlTest, TheAssignedKeyIsSentOnlyForPluginsOf1800AndLater) {
  // The build number is in the high word, so 1799 and 1800 are the two sides of the limit. Below
  // it the host gets an empty record with EventType 0; from it on, Ctrl+B arrives as virtual key
  // 'B' with left Ctrl held.
  wpi->mn_MinFarVersion = (1799u << 16) | 0x0200;
  Macro(far2::MCMD_POSTMACROSTRING, L"A", 0, far2::KEY_CTRL | 'B');
  EXPECT_EQ(0, Engine().Posted().back().aKey.EventType);
  wpi->mn_MinFarVersion = (1800u << 16) | 0x0200;
  Macro(far2::MCMD_POSTMACROSTRING, L"A", 0, far2::KEY_CTRL | 'B');
  const INPUT_RECORD& key = Engine().Posted().back().aKey;
  EXPECT_EQ(KEY_EVENT, key.EventType);
  EXPECT_EQ('B', key.Event.KeyEvent.wVirtualKeyCode);
  EXPECT_TRUE(key.Event.KeyEvent.dwControlKeyState & LEFT_CTRL_PRESSED);
}

TEST_F(MacroControlTest, SubCommandsAreRenamedAndTraced) {
  EXPECT_EQ(TRUE, Macro(far2::MCMD_LOADALL));
  EXPECT_EQ(TRUE, Macro(far2::MCMD_SAVEALL));
  EXPECT_EQ(1, Engine().Loads());
  EXPECT_EQ(1, Engine().Saves());
  std::vector<HostCall> calls = host.CallsOf("MacroControl");
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(far3::MCTL_LOADALL, calls[0].Int("Command"));
  EXPECT_EQ(far3::MCTL_SAVEALL, calls[1].Int("Command"));
  EXPECT_FALSE(host.TraceLinesContaining(L"Far2::MCMD_SAVEALL").empty());
  Engine().SetState(far3::MACROSTATE_RECORDING);
  EXPECT_EQ(far3::MACROSTATE_RECORDING, Macro(far2::MCMD_GETSTATE));
  // The text holds %x and a lone percent sign, so it would come out changed if it were used as a
  // format string on its way to the trace.
  Macro(far2::MCMD_POSTMACROSTRING, L"%x 100% F1");
  EXPECT_FALSE(host.TraceLinesContaining(L"Far2::MCMD_POSTMACROSTRING: %x 100% F1").empty());

  // Clearing the earlier calls lets the empty list below prove that commands 3 and 99 never reach
  // MacroControl. They return 0, and the trace shows the bare number for 99.
  host.ClearCalls();
  EXPECT_EQ(0, Macro(3));
  EXPECT_EQ(0, Macro(99));
  EXPECT_TRUE(host.CallsOf("MacroControl").empty());
  EXPECT_FALSE(host.TraceLinesContaining(L"Far2::ACTL_KEYMACRO(99)").empty());
  EXPECT_EQ(0, Adv(far2::ACTL_KEYMACRO, nullptr));
}

TEST_F(MacroControlTest, TheAreaOfDialogCompletionIsReportedAsShellCompletion) {
  // Of these areas only the host's 16 is changed, to 15. The others, 255 included, come back as
  // they are.
  struct Case {
    intptr_t host, far2;
  } cases[] = {{16, 15}, {15, 15}, {3, 3}, {0, 0}, {255, 255}};
  for (const Case& c : cases) {
    host.SetMacroArea(c.host);
    EXPECT_EQ(c.far2, Macro(far2::MCMD_GETAREA)) << c.host;
  }
}

TEST_F(MacroControlTest, AFailedCheckReturnsTheHostsErrorAndReusesItsBlock) {
  EXPECT_EQ(0, Macro(far2::MCMD_CHECKMACRO, L"Keys(\"abc"));
  EXPECT_EQ((DWORD)far3::MPEC_ERROR, last.Param.MacroResult.ErrCode);
  // Column 5 is the opening quote that is never closed, counted from zero in Keys("abc.
  EXPECT_EQ(5, last.Param.MacroResult.ErrPos.X);
  EXPECT_EQ(0, last.Param.MacroResult.ErrPos.Y);
  ASSERT_NE(nullptr, last.Param.MacroResult.ErrSrc);
  EXPECT_STREQ(L"Keys(\"abc", last.Param.MacroResult.ErrSrc);
  // The address is kept to compare after the next failure, whose text has 3 characters against 9
  // here.
  void* block = wpi->mp_MacroError;
  ASSERT_NE(nullptr, block);

  // The stray parenthesis comes first on the second line, hence X 0 and Y 1.
  EXPECT_EQ(0, Macro(far2::MCMD_CHECKMACRO, L"a\n)"));
  EXPECT_EQ(block, wpi->mp_MacroError) << "a shorter error fits the same block";
  EXPECT_EQ(0, last.Param.MacroResult.ErrPos.X);
  EXPECT_EQ(1, last.Param.MacroResult.ErrPos.Y);
  EXPECT_STREQ(L"a\n)", last.Param.MacroResult.ErrSrc);
  EXPECT_TRUE(Engine().Posted().empty()) << "checking posts nothing";
  ASSERT_EQ(2u, Engine().Checked().size());

  EXPECT_EQ(TRUE, Macro(far2::MCMD_CHECKMACRO, L"Keys('Enter')"));
  EXPECT_EQ(0u, last.Param.MacroResult.ErrCode);
  EXPECT_EQ(nullptr, last.Param.MacroResult.ErrSrc);
}

TEST_F(MacroControlTest, ACheckWhoseErrorCannotBeFetchedReportsAnEmptyError) {
  // The handler answers 0 to every MacroControl call, so the check fails and the query for its
  // error brings nothing either. The plugin still gets code -1 and a readable empty string, not a
  // null pointer.
  host.SetHandler("MacroControl", [](const HostCall&) { return 0LL; });
  EXPECT_EQ(0, Macro(far2::MCMD_CHECKMACRO, L"x"));
  EXPECT_EQ(static_cast<DWORD>(-1), last.Param.MacroResult.ErrCode);
  ASSERT_NE(nullptr, last.Param.MacroResult.ErrSrc);
  EXPECT_STREQ(L"", last.Param.MacroResult.ErrSrc);
}

// ---------------------------------------------------------------------------
// Key sequences

class KeySequenceTest : public MacroControlTest {
 protected:
  // The count is passed apart from the vector, so a test can claim a number of keys that the
  // vector does not hold. An empty vector becomes a null pointer.
  INT_PTR Post(const std::vector<DWORD>& keys, int count, DWORD flags = 0) {
    far2::KeySequence sequence = {flags, count, keys.empty() ? nullptr : keys.data()};
    return Adv(far2::ACTL_POSTKEYSEQUENCE, &sequence);
  }
};

TEST_F(KeySequenceTest, KeysArePostedAsAKeysMacroWithTheHostsNames) {
  EXPECT_EQ(TRUE, Post({far2::KEY_CTRL | 'A', far2::KEY_ENTER}, 2, far2::KSFLAGS_DISABLEOUTPUT | 0x100));
  EXPECT_EQ(L"Keys('CtrlA Enter')", PostedText());
  EXPECT_EQ(far3::KMFLAGS_DISABLEOUTPUT, Engine().Posted().back().flags);
  EXPECT_EQ(0, Engine().Posted().back().aKey.EventType);
  // '[' has no name in the host's table: it adds nothing, not even a space.
  EXPECT_EQ(TRUE, Post({'[', far2::KEY_F5, '['}, 3));
  EXPECT_EQ(L"Keys('F5')", PostedText());
  // A sequence whose keys all lack names is still posted, as an empty Keys macro, and counts as a
  // success.
  EXPECT_EQ(TRUE, Post({'['}, 1));
  EXPECT_EQ(L"Keys('')", PostedText());
}

TEST_F(KeySequenceTest, ZeroNegativeAndHugeCounts) {
  long blocks = WrapperHeapLiveBlocks();
  EXPECT_EQ(0, Post({far2::KEY_ENTER}, 0));
  EXPECT_TRUE(host.CallsOf("MacroControl").empty());
  // A negative count is not handled like zero: it posts an empty Keys macro and returns TRUE,
  // while zero returns 0 without a host call.
  EXPECT_EQ(TRUE, Post({far2::KEY_ENTER}, -3));
  EXPECT_EQ(L"Keys('')", PostedText());
  host.ClearCalls();
  // Only one key stands behind this count, so the limit has to be checked before any key is read,
  // or the loop would run past the vector.
  EXPECT_EQ(0, Post({far2::KEY_ENTER}, kMaxPostedKeys + 1));
  EXPECT_EQ(0, Post({}, 4)) << "no sequence to read";
  EXPECT_TRUE(host.CallsOf("MacroControl").empty());
  EXPECT_EQ(0, Adv(far2::ACTL_POSTKEYSEQUENCE, nullptr));
  EXPECT_EQ(blocks, WrapperHeapLiveBlocks());
}

TEST_F(KeySequenceTest, ALongSequenceNamesEveryKey) {
  // The names alone take 5000 characters, and 499 spaces go between them, so the text must be
  // sized by the number of keys.
  std::vector<DWORD> keys(500, far2::KEY_CTRL | far2::KEY_SHIFT | 'Z');
  EXPECT_EQ(TRUE, Post(keys, 500));
  std::wstring expected = L"Keys('";
  for (int i = 0; i < 500; ++i) expected += i ? L" CtrlShiftZ" : L"CtrlShiftZ";
  EXPECT_EQ(expected + L"')", PostedText());
}

}  // namespace
