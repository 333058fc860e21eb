// Sample native Far 3 plugin for the benchmarks: the start-up work a small
// menu plugin does itself. On its first start it creates "far3native.ini"
// next to itself with its identity and settings, in one write of the whole
// section; on every start it reads that section once and takes its title,
// GUIDs and menu GUIDs from it.
#include <windows.h>

#include <cwchar>

#include "api/far3.h"

namespace {

far3::PluginStartupInfo g_Psi;
far3::FarStandardFunctions g_Fsf;

// The path of the settings file, empty until the first GetGlobalInfoW call. That emptiness is the
// flag that start-up work is still to be done.
wchar_t g_Ini[MAX_PATH + 8];
// The section as the profile functions return it: "key=value" strings one after another, each with
// its own terminator, then an empty string. Value returns pointers into this buffer, so they hold
// only until it is read again.
wchar_t g_Section[4096];
wchar_t g_Title[128], g_Description[128], g_Author[128];
GUID g_Guid, g_DialogsGuid, g_PluginMenu[2], g_DiskMenu[1], g_ConfigMenu[1];

const wchar_t* const kPluginMenu[] = {L"Native sample: first", L"Native sample: second"};
const wchar_t* const kDiskMenu[] = {L"Native sample disk"};
const wchar_t* const kConfigMenu[] = {L"Native sample settings"};

// Finds a key without regard to case and returns the text after its equals sign, or null. The
// check for the sign right after the key rejects longer names: "PluginMenuGuid" would not match
// "PluginMenuGuid0=...".
const wchar_t* Value(const wchar_t* key) {
  const size_t keyLength = wcslen(key);
  for (const wchar_t* entry = g_Section; *entry; entry += wcslen(entry) + 1)
    if (!_wcsnicmp(entry, key, keyLength) && entry[keyLength] == L'=') return entry + keyLength + 1;
  return nullptr;
}

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"
bool ReadGuid(const wchar_t* key, GUID* guid) {
  const wchar_t* text = Value(key);
  // Text of the wrong length is refused before parsing. On any failure the target GUID stays as it
  // was, because it is written only once all 16 bytes are in.
  if (!text || wcslen(text) != 36) return false;
  unsigned char bytes[16];
  int n = 0;
  for (int i = 0; i < 36 && n < 16; ++i) {
    if (text[i] == L'-') continue;
    unsigned hi = 0, lo = 0;
    // Each pass turns two hex digits into one byte: "1F" gives 1 and 15, so 1 * 16 + 15 = 31. The
    // extra increment below skips the second digit.
    if (swscanf(text + i, L"%1x%1x", &hi, &lo) != 2) return false;
    bytes[n++] = static_cast<unsigned char>(hi * 16 + lo);
    ++i;
  }
  if (n != 16) return false;
  // The text has the most significant byte first, so the numeric fields are built by shifting, not
  // by copying the bytes: "12345678" becomes 0x12345678 in Data1.
  guid->Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
  guid->Data2 = WORD((bytes[4] << 8) | bytes[5]);
  guid->Data3 = WORD((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
  return true;
}

// A missing key and an empty value both give the fallback. Longer text is cut to chars - 1
// characters and still terminated.
void CopyValue(const wchar_t* key, wchar_t* out, size_t chars, const wchar_t* fallback) {
  const wchar_t* text = Value(key);
  lstrcpynW(out, text && *text ? text : fallback, static_cast<int>(chars));
}

// Writes one "key=GUID" entry and returns the place for the next one, past the terminator. For
// "GUID" that is 4 + 1 + 36 characters plus the terminator, 42 in all. Without UuidCreate the
// entry holds a zero GUID.
wchar_t* AppendGuid(wchar_t* at, const wchar_t* key) {
  typedef long(WINAPI * UuidCreateFn)(GUID*);
  static UuidCreateFn create = reinterpret_cast<UuidCreateFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"rpcrt4.dll"), "UuidCreate")));
  GUID guid = {};
  if (create) create(&guid);
  return at + wsprintfW(at, L"%ls=%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", key,
                        guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                        guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                        guid.Data4[6], guid.Data4[7]) + 1;
}

wchar_t* Append(wchar_t* at, const wchar_t* entry) {
  lstrcpyW(at, entry);
  return at + lstrlenW(entry) + 1;
}

// Builds all entries in one buffer so that the file is written once. The GUIDs are new on each
// creation; keeping them in the file is what makes the plugin's identity the same on later starts.
void CreateIni() {
  wchar_t section[4096];
  wchar_t* at = section;
  at = Append(at, L"PluginFile=far3native.dll");
  at = Append(at, L"MinFarVersion=0x00000000");
  at = Append(at, L"AnalyzeMode=2");
  at = Append(at, L"OldPutFilesParams=0");
  at = Append(at, L"EditorColorPriority=0");
  at = Append(at, L"Title=Native sample");
  at = Append(at, L"Description=Native Far 3 sample");
  at = Append(at, L"Author=Kestrix");
  at = Append(at, L"RegRoot=Software\\Far Manager\\Plugins");
  at = Append(at, L"Version=1.0.0.0");
  at = Append(at, L"ForcePrefix=");
  at = Append(at, L"FakeFarVersion=");
  at = Append(at, L"DoNotFreeLibrary=0");
  at = Append(at, L"LoadOnStartup=0");
  at = AppendGuid(at, L"GUID");
  at = AppendGuid(at, L"DialogsGUID");
  at = AppendGuid(at, L"PluginMenuGuid0");
  at = AppendGuid(at, L"PluginMenuGuid1");
  at = AppendGuid(at, L"DiskMenuGuid0");
  at = AppendGuid(at, L"ConfigMenuGuid0");
  *at = 0;
  // The function expects a list closed by an empty string, which the extra zero at the end
  // provides.
  WritePrivateProfileSectionW(L"Plugin", section, g_Ini);
}

void ReadIni() {
  // A length of zero means that the section is absent or empty. The second read then fills
  // g_Section from the new file, so both paths go on with the same buffer.
  if (!GetPrivateProfileSectionW(L"Plugin", g_Section, 4096, g_Ini)) {
    CreateIni();
    GetPrivateProfileSectionW(L"Plugin", g_Section, 4096, g_Ini);
  }
  CopyValue(L"Title", g_Title, 128, L"Native sample");
  CopyValue(L"Description", g_Description, 128, L"Native Far 3 sample");
  CopyValue(L"Author", g_Author, 128, L"Kestrix");
  ReadGuid(L"GUID", &g_Guid);
  ReadGuid(L"DialogsGUID", &g_DialogsGuid);
  ReadGuid(L"PluginMenuGuid0", &g_PluginMenu[0]);
  ReadGuid(L"PluginMenuGuid1", &g_PluginMenu[1]);
  ReadGuid(L"DiskMenuGuid0", &g_DiskMenu[0]);
  ReadGuid(L"ConfigMenuGuid0", &g_ConfigMenu[0]);
}

}  // namespace

extern "C" {

void WINAPI GetGlobalInfoW(far3::GlobalInfo* info) {
  if (!info) return;
  if (!g_Ini[0]) {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&GetGlobalInfoW), &self);
    DWORD n = GetModuleFileNameW(self, g_Ini, MAX_PATH);
    // The last four characters, the extension, are replaced by four others, so the path keeps its
    // length: with "far3native.dll" the copy starts at character 10.
    if (n > 4 && n < MAX_PATH) lstrcpyW(g_Ini + n - 4, L".ini");
    ReadIni();
  }
  info->StructSize = sizeof(*info);
  info->MinFarVersion = far3::VersionInfo{3, 0, 0, 3000, far3::VS_RELEASE};
  info->Version = far3::VersionInfo{1, 0, 0, 0, far3::VS_RELEASE};
  info->Guid = g_Guid;
  // The host gets pointers, so the texts are in static buffers that outlive this call.
  info->Title = g_Title;
  info->Description = g_Description;
  info->Author = g_Author;
}

void WINAPI SetStartupInfoW(const far3::PluginStartupInfo* info) {
  if (!info) return;
  g_Psi = *info;
  if (info->FSF) {
    // The function table is copied as well and the pointer redirected, so g_Psi does not depend on
    // the host's structure staying in place.
    g_Fsf = *info->FSF;
    g_Psi.FSF = &g_Fsf;
  }
}

void WINAPI GetPluginInfoW(far3::PluginInfo* info) {
  if (!info) return;
  info->StructSize = sizeof(*info);
  info->Flags = 0;
  // GUIDs and captions are paired by position, and the count applies to both arrays; they must
  // grow together.
  info->DiskMenu = far3::PluginMenuItem{g_DiskMenu, kDiskMenu, 1};
  info->PluginMenu = far3::PluginMenuItem{g_PluginMenu, kPluginMenu, 2};
  info->PluginConfig = far3::PluginMenuItem{g_ConfigMenu, kConfigMenu, 1};
  info->CommandPrefix = nullptr;
}

HANDLE WINAPI OpenW(const far3::OpenInfo* info) {
  (void)info;
  return nullptr;
}

void WINAPI ExitFARW(const far3::ExitInfo* info) { (void)info; }

}  // extern "C"
