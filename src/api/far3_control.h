// Far Manager 3 plugin API (build 3000), 32-bit: records of AdvControl
// (windows, palette, progress, media), of PluginsControl and RegExpControl,
// and of the configuration, synchronisation and console-input exports.
#pragma once

#include "api/far3_base.h"

namespace far3 {

// ---------------------------------------------------------------------------
// Windows (ACTL_GETWINDOWINFO, ACTL_GETWINDOWTYPE)
// ---------------------------------------------------------------------------
enum WINDOWINFO_TYPE {
  // The numbering starts at 1, so a zero-filled Type field matches none of the declared window
  // kinds.
  WTYPE_PANELS = 1,
  WTYPE_VIEWER = 2,
  WTYPE_EDITOR = 3,
  WTYPE_DIALOG = 4,
  WTYPE_VMENU = 5,
  WTYPE_HELP = 6,
};

// The two flags are separate bits and can be set together: a value of 3 means modified and
// current. Test them with a mask, not with ==.
constexpr WINDOWINFO_FLAGS WIF_MODIFIED = 0x0000000000000001ULL;
constexpr WINDOWINFO_FLAGS WIF_CURRENT = 0x0000000000000002ULL;

struct WindowInfo {
  // The caller stores sizeof(WindowInfo), which is 40 here, before the call; this is how the host
  // recognises the record's layout.
  size_t StructSize;
  intptr_t Id;
  // TypeName and Name are writable, unlike the const text pointers in this header: they are the
  // caller's buffers, and TypeNameSize and NameSize give their capacities. Change a buffer and its
  // size together.
  wchar_t* TypeName;
  wchar_t* Name;
  intptr_t TypeNameSize;
  intptr_t NameSize;
  intptr_t Pos;
  enum WINDOWINFO_TYPE Type;
  // Eight 4-byte members come before Flags, so it lands on offset 32 without padding. Adding a
  // single 4-byte member above it would open a 4-byte gap as well and move it to 40.
  WINDOWINFO_FLAGS Flags;
};
static_assert(sizeof(WindowInfo) == 40, "WindowInfo");
static_assert(offsetof(WindowInfo, StructSize) == 0, "WindowInfo.StructSize");
static_assert(offsetof(WindowInfo, Id) == 4, "WindowInfo.Id");
static_assert(offsetof(WindowInfo, TypeName) == 8, "WindowInfo.TypeName");
static_assert(offsetof(WindowInfo, Name) == 12, "WindowInfo.Name");
static_assert(offsetof(WindowInfo, TypeNameSize) == 16, "WindowInfo.TypeNameSize");
static_assert(offsetof(WindowInfo, NameSize) == 20, "WindowInfo.NameSize");
static_assert(offsetof(WindowInfo, Pos) == 24, "WindowInfo.Pos");
static_assert(offsetof(WindowInfo, Type) == 28, "WindowInfo.Type");
static_assert(offsetof(WindowInfo, Flags) == 32, "WindowInfo.Flags");

// Carries the window kind alone, so unlike WindowInfo it needs no text buffers set up first.
struct WindowType {
  size_t StructSize;
  enum WINDOWINFO_TYPE Type;
};
static_assert(sizeof(WindowType) == 8, "WindowType");
static_assert(offsetof(WindowType, StructSize) == 0, "WindowType.StructSize");
static_assert(offsetof(WindowType, Type) == 4, "WindowType.Type");

// ---------------------------------------------------------------------------
// Palette (ACTL_SETARRAYCOLOR)
// ---------------------------------------------------------------------------
constexpr FARSETCOLORFLAGS FSETCLR_NONE = 0;
constexpr FARSETCOLORFLAGS FSETCLR_REDRAW = 0x0000000000000001ULL;

struct FarSetColors {
  // Flags needs 8-byte alignment, so four padding bytes follow this member and Flags starts at
  // offset 8.
  size_t StructSize;
  FARSETCOLORFLAGS Flags;
  // StartIndex is a position in the host's palette, while Colors is read from its own element 0.
  // With StartIndex 10 and ColorsCount 3, Colors[0] to Colors[2] go to palette entries 10, 11 and
  // 12.
  size_t StartIndex;
  size_t ColorsCount;
  struct FarColor* Colors;
};
// The members end at byte 28; the 8-byte alignment that Flags brings rounds the size up to 32.
static_assert(sizeof(FarSetColors) == 32, "FarSetColors");
static_assert(offsetof(FarSetColors, StructSize) == 0, "FarSetColors.StructSize");
static_assert(offsetof(FarSetColors, Flags) == 8, "FarSetColors.Flags");
static_assert(offsetof(FarSetColors, StartIndex) == 16, "FarSetColors.StartIndex");
static_assert(offsetof(FarSetColors, ColorsCount) == 20, "FarSetColors.ColorsCount");
static_assert(offsetof(FarSetColors, Colors) == 24, "FarSetColors.Colors");

// ---------------------------------------------------------------------------
// Progress (ACTL_SETPROGRESSVALUE)
// ---------------------------------------------------------------------------
struct ProgressValue {
  size_t StructSize;
  // Progress is the ratio of Completed to Total, so the unit is the caller's choice as long as
  // both use the same one: 1 of 4 shows the same as 25 of 100. Both are 64-bit, so byte counts
  // above 4 GB fit.
  unsigned __int64 Completed;
  unsigned __int64 Total;
};
static_assert(sizeof(ProgressValue) == 24, "ProgressValue");
static_assert(offsetof(ProgressValue, StructSize) == 0, "ProgressValue.StructSize");
static_assert(offsetof(ProgressValue, Completed) == 8, "ProgressValue.Completed");
static_assert(offsetof(ProgressValue, Total) == 16, "ProgressValue.Total");

// ---------------------------------------------------------------------------
// Removable media
// ---------------------------------------------------------------------------
struct ActlEjectMedia {
  size_t StructSize;
  // This 4-byte member fills the space between StructSize and the 8-byte Flags, so the record has
  // no padding: 4 + 4 + 8 = 16.
  DWORD Letter;
  FAREJECTMEDIAFLAGS Flags;
};
static_assert(sizeof(ActlEjectMedia) == 16, "ActlEjectMedia");
static_assert(offsetof(ActlEjectMedia, StructSize) == 0, "ActlEjectMedia.StructSize");
static_assert(offsetof(ActlEjectMedia, Letter) == 4, "ActlEjectMedia.Letter");
static_assert(offsetof(ActlEjectMedia, Flags) == 8, "ActlEjectMedia.Flags");

// Has the same layout as ActlEjectMedia, and both flag types are typedefs of the same integer. The
// compiler therefore accepts a flag of one record in the other, so keep the two sets apart by
// hand.
struct ActlMediaType {
  size_t StructSize;
  DWORD Letter;
  FARMEDIATYPEFLAGS Flags;
};
static_assert(sizeof(ActlMediaType) == 16, "ActlMediaType");
static_assert(offsetof(ActlMediaType, StructSize) == 0, "ActlMediaType.StructSize");
static_assert(offsetof(ActlMediaType, Letter) == 4, "ActlMediaType.Letter");
static_assert(offsetof(ActlMediaType, Flags) == 8, "ActlMediaType.Flags");

// ---------------------------------------------------------------------------
// PluginsControl (PCTL_GETPLUGININFORMATION)
// ---------------------------------------------------------------------------
struct FarGetPluginInformation {
  size_t StructSize;
  const wchar_t* ModuleName;
  FAR_PLUGIN_FLAGS Flags;
  // PluginInfo and GlobalInfo are only forward-declared in far3_base.h. Pointers are enough for
  // the layout here, but code that reads through them must include the header that defines them.
  struct PluginInfo* PInfo;
  struct GlobalInfo* GInfo;
};
static_assert(sizeof(FarGetPluginInformation) == 24, "FarGetPluginInformation");
static_assert(offsetof(FarGetPluginInformation, StructSize) == 0, "FarGetPluginInformation.StructSize");
static_assert(offsetof(FarGetPluginInformation, ModuleName) == 4, "FarGetPluginInformation.ModuleName");
static_assert(offsetof(FarGetPluginInformation, Flags) == 8, "FarGetPluginInformation.Flags");
static_assert(offsetof(FarGetPluginInformation, PInfo) == 16, "FarGetPluginInformation.PInfo");
static_assert(offsetof(FarGetPluginInformation, GInfo) == 20, "FarGetPluginInformation.GInfo");

// ---------------------------------------------------------------------------
// RegExpControl (RECTL_MATCHEX, RECTL_SEARCHEX)
// ---------------------------------------------------------------------------
struct RegExpMatch {
  // Both positions are signed, so a record can hold -1, a value that no real text position uses.
  intptr_t start;
  intptr_t end;
};
static_assert(sizeof(RegExpMatch) == 8, "RegExpMatch");
static_assert(offsetof(RegExpMatch, start) == 0, "RegExpMatch.start");
static_assert(offsetof(RegExpMatch, end) == 4, "RegExpMatch.end");

// Unlike most records in this header, this one has no StructSize, so nothing in it tells the host
// which layout the caller was built with. The asserts below are what keeps the two sides in step.
struct RegExpSearch {
  const wchar_t* Text;
  intptr_t Position;
  intptr_t Length;
  // Points to an array supplied by the caller, with Count as its number of elements. Setting Count
  // higher than the array's real length would let matches be written past its end.
  struct RegExpMatch* Match;
  intptr_t Count;
  void* Reserved;
};
static_assert(sizeof(RegExpSearch) == 24, "RegExpSearch");
static_assert(offsetof(RegExpSearch, Text) == 0, "RegExpSearch.Text");
static_assert(offsetof(RegExpSearch, Position) == 4, "RegExpSearch.Position");
static_assert(offsetof(RegExpSearch, Length) == 8, "RegExpSearch.Length");
static_assert(offsetof(RegExpSearch, Match) == 12, "RegExpSearch.Match");
static_assert(offsetof(RegExpSearch, Count) == 16, "RegExpSearch.Count");
static_assert(offsetof(RegExpSearch, Reserved) == 20, "RegExpSearch.Reserved");

// ---------------------------------------------------------------------------
// ConfigureW, ProcessSynchroEventW, ProcessConsoleInputW
// ---------------------------------------------------------------------------
struct ConfigureInfo {
  size_t StructSize;
  // A pointer of 4 bytes, not an embedded 16-byte GUID, which is why the record is just 8 bytes
  // long. Compare the GUIDs it points to, not the addresses.
  const GUID* Guid;
};
static_assert(sizeof(ConfigureInfo) == 8, "ConfigureInfo");
static_assert(offsetof(ConfigureInfo, StructSize) == 0, "ConfigureInfo.StructSize");
static_assert(offsetof(ConfigureInfo, Guid) == 4, "ConfigureInfo.Guid");

enum SYNCHRO_EVENTS {
  SE_COMMONSYNCHRO = 0,
};

struct ProcessSynchroEventInfo {
  size_t StructSize;
  // Declared as a plain integer, not as SYNCHRO_EVENTS, so compare it with the enumerators before
  // giving Param a meaning.
  intptr_t Event;
  // For SE_COMMONSYNCHRO this is the pointer the plugin itself handed over when it asked for the
  // event. The plugin alone knows its type and must keep the target alive until the event arrives.
  void* Param;
};
static_assert(sizeof(ProcessSynchroEventInfo) == 12, "ProcessSynchroEventInfo");
static_assert(offsetof(ProcessSynchroEventInfo, StructSize) == 0, "ProcessSynchroEventInfo.StructSize");
static_assert(offsetof(ProcessSynchroEventInfo, Event) == 4, "ProcessSynchroEventInfo.Event");
static_assert(offsetof(ProcessSynchroEventInfo, Param) == 8, "ProcessSynchroEventInfo.Param");

struct ProcessConsoleInputInfo {
  size_t StructSize;
  PROCESSCONSOLEINPUT_FLAGS Flags;
  // The input record is embedded by value. It takes 20 bytes from offset 16 and so ends at 36; the
  // alignment of Flags rounds the whole record up to 40.
  INPUT_RECORD Rec;
};
static_assert(sizeof(ProcessConsoleInputInfo) == 40, "ProcessConsoleInputInfo");
static_assert(offsetof(ProcessConsoleInputInfo, StructSize) == 0, "ProcessConsoleInputInfo.StructSize");
static_assert(offsetof(ProcessConsoleInputInfo, Flags) == 8, "ProcessConsoleInputInfo.Flags");
static_assert(offsetof(ProcessConsoleInputInfo, Rec) == 16, "ProcessConsoleInputInfo.Rec");

// A console input record together with the host's own key code for it.
struct FAR_INPUT_RECORD {
  DWORD IntKey;
  // INPUT_RECORD needs only 4-byte alignment, so it follows IntKey directly and the size is
  // exactly 4 + 20 = 24. In ProcessConsoleInputInfo the same record sits at offset 16, so the two
  // structures cannot be cast to each other.
  INPUT_RECORD Rec;
};
static_assert(sizeof(FAR_INPUT_RECORD) == 24, "FAR_INPUT_RECORD");
static_assert(offsetof(FAR_INPUT_RECORD, IntKey) == 0, "FAR_INPUT_RECORD.IntKey");
static_assert(offsetof(FAR_INPUT_RECORD, Rec) == 4, "FAR_INPUT_RECORD.Rec");

}  // namespace far3
