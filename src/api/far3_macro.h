// Far Manager 3 plugin API (build 3000), 32-bit: the macro service
// (MacroControl) — macro areas and states, posting and checking macro texts,
// macro calls into plugins.
#pragma once

#include "api/far3_base.h"
#include "api/far3_open.h"
#include "api/far3_startup.h"

namespace far3 {

// Area codes run from 0 to 16 and then jump to 255 for MACROAREA_COMMON, so a table indexed by
// area must handle that value separately.
enum FARMACROAREA {
  MACROAREA_OTHER = 0,
  MACROAREA_SHELL = 1,
  MACROAREA_VIEWER = 2,
  MACROAREA_EDITOR = 3,
  MACROAREA_DIALOG = 4,
  MACROAREA_SEARCH = 5,
  MACROAREA_DISKS = 6,
  MACROAREA_MAINMENU = 7,
  MACROAREA_MENU = 8,
  MACROAREA_HELP = 9,
  MACROAREA_INFOPANEL = 10,
  MACROAREA_QVIEWPANEL = 11,
  MACROAREA_TREEPANEL = 12,
  MACROAREA_FINDFOLDER = 13,
  MACROAREA_USERMENU = 14,
  MACROAREA_SHELLAUTOCOMPLETION = 15,
  MACROAREA_DIALOGAUTOCOMPLETION = 16,
  MACROAREA_COMMON = 255,
};

enum FARMACROSTATE {
  // Zero means that no macro is running or being recorded, so any other state is nonzero.
  // Executing and recording each have two codes, and a test for either activity has to accept
  // both.
  MACROSTATE_NOMACRO = 0,
  MACROSTATE_EXECUTING = 1,
  MACROSTATE_EXECUTING_COMMON = 2,
  MACROSTATE_RECORDING = 3,
  MACROSTATE_RECORDING_COMMON = 4,
};

// Param1 of MCTL_SENDSTRING.
enum FARMACROSENDSTRINGCOMMAND {
  MSSC_POST = 0,
  // Checks the text without running it. The value is 2, not 1, so the command cannot be passed as
  // a bool.
  MSSC_CHECK = 2,
};

enum FARMACROPARSEERRORCODE {
  MPEC_SUCCESS = 0,
  MPEC_ERROR = 1,
};

// MacroSendMacroText::Flags, MacroAddMacro::Flags.
constexpr FARKEYMACROFLAGS KMFLAGS_NONE = 0;
// Output has two separate bits, this one and KMFLAGS_ENABLEOUTPUT (0x4). Leaving out one does not
// set the other.
constexpr FARKEYMACROFLAGS KMFLAGS_DISABLEOUTPUT = 0x0000000000000001ULL;
constexpr FARKEYMACROFLAGS KMFLAGS_NOSENDKEYSTOPLUGINS = 0x0000000000000002ULL;
constexpr FARKEYMACROFLAGS KMFLAGS_ENABLEOUTPUT = 0x0000000000000004ULL;
// MCTL_SENDSTRING
struct MacroSendMacroText {
  size_t StructSize;
  FARKEYMACROFLAGS Flags;
  // The 20-byte key record fills offsets 16 to 36, so SequenceText follows without a gap. The only
  // padding is the 4 bytes before Flags.
  INPUT_RECORD AKey;
  const wchar_t* SequenceText;
};
static_assert(sizeof(MacroSendMacroText) == 40, "MacroSendMacroText");
static_assert(offsetof(MacroSendMacroText, StructSize) == 0, "MacroSendMacroText.StructSize");
static_assert(offsetof(MacroSendMacroText, Flags) == 8, "MacroSendMacroText.Flags");
static_assert(offsetof(MacroSendMacroText, AKey) == 16, "MacroSendMacroText.AKey");
static_assert(offsetof(MacroSendMacroText, SequenceText) == 36, "MacroSendMacroText.SequenceText");

// MCTL_GETLASTERROR: the record is followed by the text ErrSrc points to.
struct MacroParseResult {
  size_t StructSize;
  DWORD ErrCode;
  // A COORD of two 16-bit values, so it takes 4 bytes, and X and Y give the column and line of the
  // error in the macro text.
  COORD ErrPos;
  // Points into the same buffer, just behind the record, so copying the 16 bytes alone keeps a
  // pointer into the old buffer. A message of 10 characters needs 16 + 11 * 2 = 38 bytes with its
  // terminator.
  const wchar_t* ErrSrc;
};
static_assert(sizeof(MacroParseResult) == 16, "MacroParseResult");
static_assert(offsetof(MacroParseResult, StructSize) == 0, "MacroParseResult.StructSize");
static_assert(offsetof(MacroParseResult, ErrCode) == 4, "MacroParseResult.ErrCode");
static_assert(offsetof(MacroParseResult, ErrPos) == 8, "MacroParseResult.ErrPos");
static_assert(offsetof(MacroParseResult, ErrSrc) == 12, "MacroParseResult.ErrSrc");

// MCTL_ADDMACRO
struct MacroAddMacro {
  size_t StructSize;
  // Chosen by the plugin and used to name the macro again when deleting it, so it must be distinct
  // for each macro the plugin adds.
  void* Id;
  const wchar_t* SequenceText;
  const wchar_t* Description;
  FARKEYMACROFLAGS Flags;
  INPUT_RECORD AKey;
  enum FARMACROAREA Area;
  FARMACROCALLBACK Callback;
};
// Callback ends at 52, and the 8-byte alignment of Flags rounds the size up to 56.
static_assert(sizeof(MacroAddMacro) == 56, "MacroAddMacro");
static_assert(offsetof(MacroAddMacro, StructSize) == 0, "MacroAddMacro.StructSize");
static_assert(offsetof(MacroAddMacro, Id) == 4, "MacroAddMacro.Id");
static_assert(offsetof(MacroAddMacro, SequenceText) == 8, "MacroAddMacro.SequenceText");
static_assert(offsetof(MacroAddMacro, Description) == 12, "MacroAddMacro.Description");
static_assert(offsetof(MacroAddMacro, Flags) == 16, "MacroAddMacro.Flags");
static_assert(offsetof(MacroAddMacro, AKey) == 24, "MacroAddMacro.AKey");
static_assert(offsetof(MacroAddMacro, Area) == 44, "MacroAddMacro.Area");
static_assert(offsetof(MacroAddMacro, Callback) == 48, "MacroAddMacro.Callback");

// A value handed back to the macro engine (DN_GETVALUE and macro calls).
struct FarGetValue {
  size_t StructSize;
  intptr_t Type;
  struct FarMacroValue Value;
};
// Value starts at 8 and takes the remaining 16 bytes, the size of one FarMacroValue.
static_assert(sizeof(FarGetValue) == 24, "FarGetValue");
static_assert(offsetof(FarGetValue, StructSize) == 0, "FarGetValue.StructSize");
static_assert(offsetof(FarGetValue, Type) == 4, "FarGetValue.Type");
static_assert(offsetof(FarGetValue, Value) == 8, "FarGetValue.Value");

// Call from the macro engine into a plugin, with a callback for the results.
struct FarMacroCall {
  size_t StructSize;
  // Number of elements in Values, not bytes: three arguments take 3 * 16 = 48 bytes. Check it
  // before reading Values[0].
  size_t Count;
  struct FarMacroValue* Values;
  // WINAPI is part of the contract: on 32-bit Windows it means stdcall, where the called function
  // clears the stack, so a mismatch would corrupt it.
  void(WINAPI* Callback)(void* CallbackData, struct FarMacroValue* Values, size_t Count);
  // Opaque to the plugin, which passes it back unchanged as the first argument of Callback.
  void* CallbackData;
};
static_assert(sizeof(FarMacroCall) == 20, "FarMacroCall");
static_assert(offsetof(FarMacroCall, StructSize) == 0, "FarMacroCall.StructSize");
static_assert(offsetof(FarMacroCall, Count) == 4, "FarMacroCall.Count");
static_assert(offsetof(FarMacroCall, Values) == 8, "FarMacroCall.Values");
static_assert(offsetof(FarMacroCall, Callback) == 12, "FarMacroCall.Callback");
static_assert(offsetof(FarMacroCall, CallbackData) == 16, "FarMacroCall.CallbackData");

// Records of the macro-engine plugin itself; their enumerators are not used
// here, so the two enums only fix the 32-bit member width.
enum MACROCALLTYPE {};
enum MACROPLUGINRETURNTYPE {};

// Data leads to the FarMacroCall that holds the arguments. CallType has to stay 4 bytes wide for
// Handle to fall on offset 8.
struct OpenMacroPluginInfo {
  size_t StructSize;
  enum MACROCALLTYPE CallType;
  HANDLE Handle;
  struct FarMacroCall* Data;
};
static_assert(sizeof(OpenMacroPluginInfo) == 16, "OpenMacroPluginInfo");
static_assert(offsetof(OpenMacroPluginInfo, StructSize) == 0, "OpenMacroPluginInfo.StructSize");
static_assert(offsetof(OpenMacroPluginInfo, CallType) == 4, "OpenMacroPluginInfo.CallType");
static_assert(offsetof(OpenMacroPluginInfo, Handle) == 8, "OpenMacroPluginInfo.Handle");
static_assert(offsetof(OpenMacroPluginInfo, Data) == 12, "OpenMacroPluginInfo.Data");

// Begins with Count instead of StructSize, so code that sets the first member to the record's size
// would announce 12 values here.
struct MacroPluginReturn {
  size_t Count;
  struct FarMacroValue* Values;
  enum MACROPLUGINRETURNTYPE ReturnType;
};
static_assert(sizeof(MacroPluginReturn) == 12, "MacroPluginReturn");
static_assert(offsetof(MacroPluginReturn, Count) == 0, "MacroPluginReturn.Count");
static_assert(offsetof(MacroPluginReturn, Values) == 4, "MacroPluginReturn.Values");
static_assert(offsetof(MacroPluginReturn, ReturnType) == 8, "MacroPluginReturn.ReturnType");

struct MacroPrivateInfo {
  size_t StructSize;
  FARAPICALLFAR CallFar;
};
static_assert(sizeof(MacroPrivateInfo) == 8, "MacroPrivateInfo");
static_assert(offsetof(MacroPrivateInfo, StructSize) == 0, "MacroPrivateInfo.StructSize");
static_assert(offsetof(MacroPrivateInfo, CallFar) == 4, "MacroPrivateInfo.CallFar");

}  // namespace far3
