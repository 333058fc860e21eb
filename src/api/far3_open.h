// Far Manager 3 plugin API (build 3000), 32-bit: opening a plugin (OpenW and
// the records its Data points to), archive analysis, macro values, exit.
#pragma once

#include "api/far3_base.h"

namespace far3 {

// ---------------------------------------------------------------------------
// Operation modes (64-bit OpMode of panel exports)
// ---------------------------------------------------------------------------
constexpr OPERATION_MODES OPM_NONE = 0;
// Each mode is one bit and several can arrive together, so test with & rather than ==: a silent
// search gives 0x1 | 0x2 = 0x3, which equals neither constant. OPM_SILENT asks the plugin to work
// without prompting the user.
constexpr OPERATION_MODES OPM_SILENT = 0x0000000000000001ULL;
constexpr OPERATION_MODES OPM_FIND = 0x0000000000000002ULL;
constexpr OPERATION_MODES OPM_VIEW = 0x0000000000000004ULL;
constexpr OPERATION_MODES OPM_EDIT = 0x0000000000000008ULL;
constexpr OPERATION_MODES OPM_TOPLEVEL = 0x0000000000000010ULL;
constexpr OPERATION_MODES OPM_DESCR = 0x0000000000000020ULL;
constexpr OPERATION_MODES OPM_QUICKVIEW = 0x0000000000000040ULL;
constexpr OPERATION_MODES OPM_PGDN = 0x0000000000000080ULL;
constexpr OPERATION_MODES OPM_COMMANDS = 0x0000000000000100ULL;

// ---------------------------------------------------------------------------
// OpenW
// ---------------------------------------------------------------------------
enum OPENFROM {
  // The numbers cross the binary boundary, so they have to stay as they are. Zero is a real
  // source: a zero-filled OpenInfo reads as a call from the left disk menu, not as "unset".
  OPEN_LEFTDISKMENU = 0,
  OPEN_PLUGINSMENU = 1,
  OPEN_FINDLIST = 2,
  OPEN_SHORTCUT = 3,
  OPEN_COMMANDLINE = 4,
  OPEN_EDITOR = 5,
  OPEN_VIEWER = 6,
  OPEN_FILEPANEL = 7,
  OPEN_DIALOG = 8,
  OPEN_ANALYSE = 9,
  OPEN_RIGHTDISKMENU = 10,
  OPEN_FROMMACRO = 11,
};

struct OpenInfo {
  size_t StructSize;
  enum OPENFROM OpenFrom;
  const GUID* Guid;
  // A pointer carried as an integer, so OpenFrom has to be checked before the cast. With OpenFrom
  // 4 it becomes an OpenCommandLineInfo pointer, with 9 OpenAnalyseInfo, with 11 OpenMacroInfo. A
  // wrong pairing still compiles and reads unrelated fields.
  intptr_t Data;
};
// Four 4-byte fields give 16 without padding. That holds only in a 32-bit build: with 8-byte
// pointers the assertion stops the compilation.
static_assert(sizeof(OpenInfo) == 16, "OpenInfo");
static_assert(offsetof(OpenInfo, StructSize) == 0, "OpenInfo.StructSize");
static_assert(offsetof(OpenInfo, OpenFrom) == 4, "OpenInfo.OpenFrom");
static_assert(offsetof(OpenInfo, Guid) == 8, "OpenInfo.Guid");
static_assert(offsetof(OpenInfo, Data) == 12, "OpenInfo.Data");

// Data of OPEN_COMMANDLINE.
struct OpenCommandLineInfo {
  size_t StructSize;
  const wchar_t* CommandLine;
};
static_assert(sizeof(OpenCommandLineInfo) == 8, "OpenCommandLineInfo");
static_assert(offsetof(OpenCommandLineInfo, StructSize) == 0, "OpenCommandLineInfo.StructSize");
static_assert(offsetof(OpenCommandLineInfo, CommandLine) == 4, "OpenCommandLineInfo.CommandLine");

// Data of OPEN_SHORTCUT.
constexpr FAROPENSHORTCUTFLAGS FOSF_NONE = 0;
constexpr FAROPENSHORTCUTFLAGS FOSF_ACTIVE = 0x0000000000000001ULL;

struct OpenShortcutInfo {
  size_t StructSize;
  const wchar_t* HostFile;
  const wchar_t* ShortcutData;
  FAROPENSHORTCUTFLAGS Flags;
};
static_assert(sizeof(OpenShortcutInfo) == 24, "OpenShortcutInfo");
static_assert(offsetof(OpenShortcutInfo, StructSize) == 0, "OpenShortcutInfo.StructSize");
static_assert(offsetof(OpenShortcutInfo, HostFile) == 4, "OpenShortcutInfo.HostFile");
static_assert(offsetof(OpenShortcutInfo, ShortcutData) == 8, "OpenShortcutInfo.ShortcutData");
static_assert(offsetof(OpenShortcutInfo, Flags) == 16, "OpenShortcutInfo.Flags");

// Data of OPEN_DIALOG.
struct OpenDlgPluginData {
  size_t StructSize;
  HANDLE hDlg;
};
static_assert(sizeof(OpenDlgPluginData) == 8, "OpenDlgPluginData");
static_assert(offsetof(OpenDlgPluginData, StructSize) == 0, "OpenDlgPluginData.StructSize");
static_assert(offsetof(OpenDlgPluginData, hDlg) == 4, "OpenDlgPluginData.hDlg");

// ---------------------------------------------------------------------------
// Macro values (data of OPEN_FROMMACRO and of macro calls)
// ---------------------------------------------------------------------------
enum FARMACROVARTYPE {
  FMVT_UNKNOWN = 0,
  FMVT_INTEGER = 1,
  FMVT_STRING = 2,
  FMVT_DOUBLE = 3,
  FMVT_BOOLEAN = 4,
  FMVT_BINARY = 5,
  FMVT_POINTER = 6,
  FMVT_NIL = 7,
  FMVT_ARRAY = 8,
  FMVT_PANEL = 9,
};

// The payloads of FMVT_BINARY and FMVT_ARRAY; named here because a type may
// not be declared inside an anonymous union.
struct FarMacroValueBinary {
  void* Data;
  size_t Size;
};
struct FarMacroValueArray {
  // The elaborated struct name also declares FarMacroValue in this namespace, which lets the array
  // refer to a type defined further down. An element may itself be an array, so code that walks
  // the values has to recurse.
  struct FarMacroValue* Values;
  size_t Count;
};

struct FarMacroValue {
  // Tells which union member may be read; check it first, because they all start at byte 8. An
  // integer 1 read as Double gives a tiny denormal number, not 1.0, and FMVT_NIL has no member of
  // its own.
  enum FARMACROVARTYPE Type;
  union {
    __int64 Integer;
    __int64 Boolean;
    double Double;
    const wchar_t* String;
    void* Pointer;
    struct FarMacroValueBinary Binary;
    struct FarMacroValueArray Array;
  };
};
// The 4-byte tag, 4 bytes of padding and the 8-byte union make 16. This is also the stride of
// OpenMacroInfo::Values, so Values[2] lies at byte 32.
static_assert(sizeof(FarMacroValue) == 16, "FarMacroValue");
static_assert(alignof(FarMacroValue) == 8, "FarMacroValue alignment");
static_assert(offsetof(FarMacroValue, Type) == 0, "FarMacroValue.Type");
static_assert(offsetof(FarMacroValue, Integer) == 8, "FarMacroValue.Integer");
static_assert(offsetof(FarMacroValue, Double) == 8, "FarMacroValue.Double");
static_assert(offsetof(FarMacroValue, String) == 8, "FarMacroValue.String");
static_assert(offsetof(FarMacroValue, Binary) == 8, "FarMacroValue.Binary");
static_assert(offsetof(FarMacroValue, Array) == 8, "FarMacroValue.Array");

// Data of OPEN_FROMMACRO.
struct OpenMacroInfo {
  size_t StructSize;
  size_t Count;
  struct FarMacroValue* Values;
};
static_assert(sizeof(OpenMacroInfo) == 12, "OpenMacroInfo");
static_assert(offsetof(OpenMacroInfo, StructSize) == 0, "OpenMacroInfo.StructSize");
static_assert(offsetof(OpenMacroInfo, Count) == 4, "OpenMacroInfo.Count");
static_assert(offsetof(OpenMacroInfo, Values) == 8, "OpenMacroInfo.Values");

// ---------------------------------------------------------------------------
// Archive analysis (AnalyseW, CloseAnalyseW, OPEN_ANALYSE)
// ---------------------------------------------------------------------------
struct AnalyseInfo {
  size_t StructSize;
  const wchar_t* FileName;
  void* Buffer;
  // The number of bytes at Buffer, which holds the beginning of the file, so this is not the
  // file's length. The data is raw and has no terminator: compare BufferSize with a signature's
  // length before looking for it.
  size_t BufferSize;
  OPERATION_MODES OpMode;
};
static_assert(sizeof(AnalyseInfo) == 24, "AnalyseInfo");
static_assert(offsetof(AnalyseInfo, StructSize) == 0, "AnalyseInfo.StructSize");
static_assert(offsetof(AnalyseInfo, FileName) == 4, "AnalyseInfo.FileName");
static_assert(offsetof(AnalyseInfo, Buffer) == 8, "AnalyseInfo.Buffer");
static_assert(offsetof(AnalyseInfo, BufferSize) == 12, "AnalyseInfo.BufferSize");
static_assert(offsetof(AnalyseInfo, OpMode) == 16, "AnalyseInfo.OpMode");

// Data of OPEN_ANALYSE: the analysed file and the handle AnalyseW returned.
struct OpenAnalyseInfo {
  size_t StructSize;
  struct AnalyseInfo* Info;
  HANDLE Handle;
};
static_assert(sizeof(OpenAnalyseInfo) == 12, "OpenAnalyseInfo");
static_assert(offsetof(OpenAnalyseInfo, StructSize) == 0, "OpenAnalyseInfo.StructSize");
static_assert(offsetof(OpenAnalyseInfo, Info) == 4, "OpenAnalyseInfo.Info");
static_assert(offsetof(OpenAnalyseInfo, Handle) == 8, "OpenAnalyseInfo.Handle");

struct CloseAnalyseInfo {
  size_t StructSize;
  // The same kind of AnalyseW handle that OpenAnalyseInfo carries, so the code behind both records
  // has to agree on what it points to and on who releases it.
  HANDLE Handle;
};
static_assert(sizeof(CloseAnalyseInfo) == 8, "CloseAnalyseInfo");
static_assert(offsetof(CloseAnalyseInfo, StructSize) == 0, "CloseAnalyseInfo.StructSize");
static_assert(offsetof(CloseAnalyseInfo, Handle) == 4, "CloseAnalyseInfo.Handle");

// ---------------------------------------------------------------------------
// ExitFARW
// ---------------------------------------------------------------------------
struct ExitInfo {
  size_t StructSize;
};
static_assert(sizeof(ExitInfo) == 4, "ExitInfo");
static_assert(offsetof(ExitInfo, StructSize) == 0, "ExitInfo.StructSize");

}  // namespace far3
