/*
 * Answers Far 2's AdvControl commands with calls on the host's Far 3 tables. AdvControl chooses
 * the GUID to act under and switches on the command; Param then goes on to Host unchanged, travels
 * as a number in Param1, or passes through a helper that converts the record. The helpers for
 * windows and colours fill zeroed Far 3 structures, call the host and copy the answer back into
 * the plugin's Far 2 memory. Settings, word delimiters and macros go to other services instead.
 * Nothing here is remembered between calls, and temporary arrays from the wrapper heap are freed
 * before the helper returns.
 */
#include "services/adv_control.h"

#include <cstring>

#include "api/far2.h"
#include "api/far3.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "input/color_translation.h"
#include "input/key_translation.h"
#include "services/macro_control.h"
#include "services/system_settings.h"

namespace kestrix {

namespace {

const GUID kNoPlugin = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// Far 3 palette entries: Far 2 indexes below this one address the same colour.
const int kFar3PaletteSize = 146;

intptr_t Host(WrappedPlugin* wpi, const GUID* id, far3::ADVANCED_CONTROL_COMMANDS command, intptr_t param1,
              void* param2) {
  // A host table without this entry answers 0, which the callers here take as failure, so they
  // need no check of their own.
  if (!wpi->psi3.AdvControl) return 0;
  return wpi->psi3.AdvControl(id, command, param1, param2);
}

// A nonzero mn_FakeFarVersion wins and the host is not asked at all. The version is returned and,
// when Param is given, stored there too; if the host fails, the result is 0 and Param is left as
// it was.
INT_PTR FarVersion(WrappedPlugin* wpi, const GUID* id, void* Param) {
  DWORD version = wpi->mn_FakeFarVersion;
  if (!version) {
    far3::VersionInfo info;
    memset(&info, 0, sizeof(info));
    if (!Host(wpi, id, far3::ACTL_GETFARMANAGERVERSION, 0, &info)) return 0;
    // The build fills the high word, the major number bits 8 to 15 and the minor number the low
    // byte: 3.0 build 5000 (0x1388) becomes 0x13880300. The shift keeps just the low 16 bits of
    // the build.
    version = (info.Build << 16) | ((info.Major & 0xFF) << 8) | (info.Minor & 0xFF);
  }
  if (Param) *static_cast<DWORD*>(Param) = version;
  return static_cast<INT_PTR>(version);
}

INT_PTR WaitKey(WrappedPlugin* wpi, const GUID* id, void* Param) {
  // Far 2 passes the key code itself; none (or KEY_NONE) waits for any key.
  DWORD key = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(Param));
  // The key was cut to 32 bits above, so a 64-bit -1 and a plain 0xFFFFFFFF both match the last
  // test.
  if (!Param || key == far2::KEY_NONE || key == static_cast<DWORD>(-1))
    return Host(wpi, id, far3::ACTL_WAITKEY, 0, nullptr);
  INPUT_RECORD record;
  memset(&record, 0, sizeof(record));
  Far2KeyToInputRecord(key, &record, nullptr);
  // A code that did not become a key event cannot be waited for as a key, so any key will do. The
  // zeroed record makes this hold also when the conversion writes nothing, because KEY_EVENT is
  // not 0.
  if (record.EventType != KEY_EVENT) return Host(wpi, id, far3::ACTL_WAITKEY, 0, nullptr);
  return Host(wpi, id, far3::ACTL_WAITKEY, 0, &record);
}

// Param is the palette index itself, not a pointer. It is mapped to Far 3's numbering for the
// call, and the colour read is mapped back to a Far 2 value.
INT_PTR GetColor(WrappedPlugin* wpi, const GUID* id, void* Param) {
  far3::FarColor color;
  memset(&color, 0, sizeof(color));
  int index = Far2ColorIndexToFar3(static_cast<int>(reinterpret_cast<INT_PTR>(Param)));
  if (!Host(wpi, id, far3::ACTL_GETCOLOR, index, &color)) return 0;
  return Far3ColorToFar2(color);
}

INT_PTR GetArrayColor(WrappedPlugin* wpi, const GUID* id, void* Param) {
  // Without a buffer the answer is the number of bytes the plugin has to provide.
  if (!Param) return kFar2PaletteBytes;
  BYTE* bytes = static_cast<BYTE*>(Param);
  // Cleared first, so entries that no Far 3 colour maps to read as 0, as does the whole array when
  // the host fails.
  memset(bytes, 0, kFar2PaletteBytes);
  // The first call, with no array, asks how many colours there are; the second passes that number
  // as the room available.
  intptr_t n = Host(wpi, id, far3::ACTL_GETARRAYCOLOR, 0, nullptr);
  if (n <= 0) return n;
  far3::FarColor* colors = static_cast<far3::FarColor*>(WrapperCalloc(static_cast<size_t>(n), sizeof(far3::FarColor)));
  if (!colors) return 0;
  intptr_t got = Host(wpi, id, far3::ACTL_GETARRAYCOLOR, n, colors);
  // The host cannot have filled more than it was given room for.
  if (got > n) got = n;
  for (intptr_t i = 0; i < got; ++i) {
    int j = Far3ColorIndexToFar2(static_cast<int>(i));
    // The loop runs over Far 3 indexes, so each must be mapped back to its Far 2 slot. Slots
    // outside 0 to 146 are skipped, which leaves the last of the 148 bytes at 0.
    if (j >= 0 && j < kFar2PaletteBytes - 1) bytes[j] = Far3ColorToFar2(colors[i]);
  }
  WrapperFree(colors);
  return got;
}

// Far 2 palette indexes are sent in runs of consecutive Far 3 indexes, so a
// range across or beyond index 71 reaches the host's matching entries;
// Far 2's index 71 has no Far 3 entry and is left out.
INT_PTR SetArrayColor(WrappedPlugin* wpi, const GUID* id, const far2::FarSetColors* set) {
  if (!set || set->ColorCount <= 0 || !set->Colors || set->StartIndex < 0) return 0;
  int count = set->ColorCount;
  far3::FarColor* colors = static_cast<far3::FarColor*>(WrapperCalloc(static_cast<size_t>(count), sizeof(far3::FarColor)));
  if (!colors) return 0;
  // Converting everything up front lets a run below point straight into this array instead of
  // needing a block of its own.
  for (int i = 0; i < count; ++i) Far2ColorToFar3(set->Colors[i], colors[i]);
  INT_PTR result = TRUE;
  bool sent = false;
  int i = 0;
  while (i < count) {
    // Each pass starts a run at the first index that has a Far 3 entry. For StartIndex 70 with
    // four colours, index 70 goes alone, 71 is skipped, and 72 and 73 go together if their Far 3
    // indexes are consecutive.
    int first = Far2ColorIndexToFar3(set->StartIndex + i);
    if (first < 0 || first >= kFar3PaletteSize) {
      ++i;
      continue;
    }
    int run = 1;
    while (i + run < count && Far2ColorIndexToFar3(set->StartIndex + i + run) == first + run) ++run;
    far3::FarSetColors set3;
    memset(&set3, 0, sizeof(set3));
    set3.StructSize = sizeof(set3);
    // The redraw bit is the one flag handed on, and it goes with each run sent.
    set3.Flags = set->Flags & far3::FSETCLR_REDRAW;
    set3.StartIndex = static_cast<size_t>(first);
    set3.ColorsCount = static_cast<size_t>(run);
    // The converted array lines up with the plugin's own, so the offset is i, while StartIndex
    // above is in Far 3's numbering.
    set3.Colors = colors + i;
    INT_PTR one = Host(wpi, id, far3::ACTL_SETARRAYCOLOR, 0, &set3);
    // The first run's result stands unless a later run fails: results 1, 0, 1 give 0, because a
    // later success does not overwrite a failure.
    if (!sent || !one) result = one;
    sent = true;
    i += run;
  }
  WrapperFree(colors);
  return sent ? result : 0;
}

// With names, the host gets the plugin's own buffers and sizes and writes the text there directly.
// Without names it gets null buffers of size 0. The plugin's record is updated after success
// alone, and the sizes the host reports are copied back in both cases.
INT_PTR GetWindowInfo(WrappedPlugin* wpi, const GUID* id, far2::WindowInfo* info, bool withNames) {
  far3::WindowInfo info3;
  memset(&info3, 0, sizeof(info3));
  info3.StructSize = sizeof(info3);
  info3.Pos = info->Pos;
  if (withNames) {
    info3.TypeName = info->TypeName;
    info3.TypeNameSize = info->TypeNameSize;
    info3.Name = info->Name;
    info3.NameSize = info->NameSize;
  }
  intptr_t result = Host(wpi, id, far3::ACTL_GETWINDOWINFO, 0, &info3);
  if (!result) return 0;
  info->Pos = static_cast<int>(info3.Pos);
  info->Type = info3.Type;
  // Far 3 packs these two states into Flags, where Far 2 has a separate 0 or 1 field for each.
  info->Modified = (info3.Flags & far3::WIF_MODIFIED) ? 1 : 0;
  info->Current = (info3.Flags & far3::WIF_CURRENT) ? 1 : 0;
  info->TypeNameSize = static_cast<int>(info3.TypeNameSize);
  info->NameSize = static_cast<int>(info3.NameSize);
  return result;
}

// Type of window that goes with a host macro area.
int WindowTypeOfArea(intptr_t area) {
  switch (area) {
    case far3::MACROAREA_SHELL:
    case far3::MACROAREA_INFOPANEL:
    case far3::MACROAREA_QVIEWPANEL:
    case far3::MACROAREA_TREEPANEL:
      return far3::WTYPE_PANELS;
    case far3::MACROAREA_VIEWER:
      return far3::WTYPE_VIEWER;
    case far3::MACROAREA_EDITOR:
      return far3::WTYPE_EDITOR;
    case far3::MACROAREA_DIALOG:
    case far3::MACROAREA_SEARCH:
    case far3::MACROAREA_DISKS:
    case far3::MACROAREA_FINDFOLDER:
    case far3::MACROAREA_SHELLAUTOCOMPLETION:
    case far3::MACROAREA_DIALOGAUTOCOMPLETION:
      return far3::WTYPE_DIALOG;
    case far3::MACROAREA_MAINMENU:
    case far3::MACROAREA_MENU:
    case far3::MACROAREA_USERMENU:
      return far3::WTYPE_VMENU;
    case far3::MACROAREA_HELP:
      return far3::WTYPE_HELP;
    // An area not listed gives 0, which GetShortWindowInfo reports as no window.
    default:
      return 0;
  }
}

INT_PTR GetShortWindowInfo(WrappedPlugin* wpi, const GUID* id, far2::WindowInfo* info) {
  if (GetCurrentThreadId() == GetMainThreadId()) return GetWindowInfo(wpi, id, info, false);
  // Away from the main thread only the current window is known, from the
  // host's macro area.
  if (info->Pos != -1) return 0;
  // The two buffer pointers belong to the plugin and must survive the clearing of the record. The
  // sizes stay 0, as no text is supplied on this path.
  wchar_t* typeName = info->TypeName;
  wchar_t* name = info->Name;
  memset(info, 0, sizeof(*info));
  info->TypeName = typeName;
  info->Name = name;
  info->Pos = -1;
  intptr_t area = wpi->psi3.MacroControl ? wpi->psi3.MacroControl(id, far3::MCTL_GETAREA, 0, nullptr) : -1;
  info->Type = WindowTypeOfArea(area);
  info->Current = info->Type ? 1 : 0;
  return info->Current;
}

// The setting is measured first. Up to 259 characters are read straight into the plugin's buffer;
// from 260 on, the text goes through a temporary block and its first 259 characters are copied
// with a terminator.
INT_PTR WordDiv(WrappedPlugin* wpi, void* Param) {
  size_t length = GetFarSettingString(wpi, nullptr, far3::FSSF_EDITOR, L"WordDiv", nullptr);
  if (!Param) return static_cast<INT_PTR>(length);
  wchar_t* buffer = static_cast<wchar_t*>(Param);
  if (length < kFar2WordDivChars) return static_cast<INT_PTR>(GetFarSettingString(wpi, nullptr, far3::FSSF_EDITOR, L"WordDiv", buffer));
  // Far 2 promises a buffer of kFar2WordDivChars characters: cut to it.
  buffer[0] = 0;
  wchar_t* whole = static_cast<wchar_t*>(WrapperAlloc((length + 1) * sizeof(wchar_t)));
  if (!whole) return 0;
  size_t got = GetFarSettingString(wpi, nullptr, far3::FSSF_EDITOR, L"WordDiv", whole);
  // The setting is read a second time here; if its length has changed since it was measured, the
  // plugin's buffer keeps the empty string set above.
  if (got == length) {
    memcpy(buffer, whole, (kFar2WordDivChars - 1) * sizeof(wchar_t));
    buffer[kFar2WordDivChars - 1] = 0;
  }
  WrapperFree(whole);
  // This is the full length even when the text was cut: a setting of 300 characters returns 300
  // although the buffer holds 259.
  return static_cast<INT_PTR>(got);
}

// A null value is passed on as null. Otherwise the two numbers are copied into a Far 3 record,
// which also needs its StructSize.
INT_PTR SetProgressValue(WrappedPlugin* wpi, const GUID* id, const far2::PROGRESSVALUE* value) {
  if (!value) return Host(wpi, id, far3::ACTL_SETPROGRESSVALUE, 0, nullptr);
  far3::ProgressValue value3;
  memset(&value3, 0, sizeof(value3));
  value3.StructSize = sizeof(value3);
  value3.Completed = value->Completed;
  value3.Total = value->Total;
  return Host(wpi, id, far3::ACTL_SETPROGRESSVALUE, 0, &value3);
}

}  // namespace

INT_PTR WINAPI AdvControl(WrappedPlugin* wpi, INT_PTR ModuleNumber, int Command, void* Param) {
  wchar_t text[64];
  // The cast shows the low 32 bits of Param, so a 64-bit pointer appears shortened in the trace.
  FormatText(text, 64, L"psi2.AdvControl(%i,x%08X)", Command, (unsigned)reinterpret_cast<UINT_PTR>(Param));
  TraceScope scope(text, wpi->ms_PluginFile);
  // The plugin's GUID is used just when the module number is the wrapped DLL's handle; for other
  // numbers the call is made under kNoPlugin.
  const GUID* id = ModuleNumber == reinterpret_cast<INT_PTR>(wpi->mh_Dll) ? &wpi->m_PluginGuid : &kNoPlugin;
  // The same Param read as a number, for commands whose argument is a value and not an address.
  intptr_t value = reinterpret_cast<intptr_t>(Param);
  switch (Command) {
    case far2::ACTL_GETFARVERSION:
      return FarVersion(wpi, id, Param);
    case far2::ACTL_GETSYSWORDDIV:
      return WordDiv(wpi, Param);
    case far2::ACTL_WAITKEY:
      return WaitKey(wpi, id, Param);
    case far2::ACTL_GETCOLOR:
      return GetColor(wpi, id, Param);
    case far2::ACTL_GETARRAYCOLOR:
      return GetArrayColor(wpi, id, Param);
    case far2::ACTL_KEYMACRO:
      return KeyMacro(wpi, id, static_cast<far2::ActlKeyMacro*>(Param));
    case far2::ACTL_POSTKEYSEQUENCE:
      return PostKeySequence(wpi, id, static_cast<const far2::KeySequence*>(Param));
    case far2::ACTL_GETWINDOWINFO:
      // GetWindowInfo reads the record at once, so a null one has to be stopped here.
      return Param ? GetWindowInfo(wpi, id, static_cast<far2::WindowInfo*>(Param), true) : 0;
    case far2::ACTL_GETWINDOWCOUNT:
      return Host(wpi, id, far3::ACTL_GETWINDOWCOUNT, 0, Param);
    // Far 3 reads the window number, the progress state and the exit code
    // from Param1.
    case far2::ACTL_SETCURRENTWINDOW:
      return Host(wpi, id, far3::ACTL_SETCURRENTWINDOW, value, nullptr);
    case far2::ACTL_COMMIT:
      return Host(wpi, id, far3::ACTL_COMMIT, 0, Param);
    case far2::ACTL_GETFARHWND:
      return Host(wpi, id, far3::ACTL_GETFARHWND, 0, Param);
    case far2::ACTL_GETSYSTEMSETTINGS:
    case far2::ACTL_GETPANELSETTINGS:
    case far2::ACTL_GETINTERFACESETTINGS:
    case far2::ACTL_GETCONFIRMATIONS:
    case far2::ACTL_GETDESCSETTINGS:
    case far2::ACTL_GETDIALOGSETTINGS:
      // Six queries share this call; the command number tells the helper which group of settings
      // is wanted.
      return static_cast<INT_PTR>(GetFar2SettingsBits(wpi, Command));
    case far2::ACTL_SETARRAYCOLOR:
      return SetArrayColor(wpi, id, static_cast<const far2::FarSetColors*>(Param));
    case far2::ACTL_GETPLUGINMAXREADDATA:
      return static_cast<INT_PTR>(GetFarSettingNumber(wpi, nullptr, far3::FSSF_SYSTEM, L"PluginMaxReadData"));
    case far2::ACTL_GETSHORTWINDOWINFO:
      return Param ? GetShortWindowInfo(wpi, id, static_cast<far2::WindowInfo*>(Param)) : 0;
    case far2::ACTL_REDRAWALL:
      return Host(wpi, id, far3::ACTL_REDRAWALL, 0, Param);
    case far2::ACTL_SYNCHRO:
      return Host(wpi, id, far3::ACTL_SYNCHRO, 0, Param);
    case far2::ACTL_SETPROGRESSSTATE:
      return Host(wpi, id, far3::ACTL_SETPROGRESSSTATE, value, nullptr);
    case far2::ACTL_SETPROGRESSVALUE:
      return SetProgressValue(wpi, id, static_cast<const far2::PROGRESSVALUE*>(Param));
    case far2::ACTL_QUIT:
      return Host(wpi, id, far3::ACTL_QUIT, value, nullptr);
    // Here Param goes through unconverted, so the host works directly on the plugin's own
    // rectangle or coordinates.
    case far2::ACTL_GETFARRECT:
      return Host(wpi, id, far3::ACTL_GETFARRECT, 0, Param);
    case far2::ACTL_GETCURSORPOS:
      return Host(wpi, id, far3::ACTL_GETCURSORPOS, 0, Param);
    case far2::ACTL_SETCURSORPOS:
      return Host(wpi, id, far3::ACTL_SETCURSORPOS, 0, Param);
    default:
      // ACTL_CONSOLEMODE, ACTL_EJECTMEDIA and the commands Far 3 dropped.
      return 0;
  }
}

}  // namespace kestrix
