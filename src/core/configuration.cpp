#include "core/configuration.h"

#include <rpc.h>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "core/ini_section.h"
#include "core/ini_snapshot.h"
#include "core/name_guid.h"
#include "core/pe_exports.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"

namespace kestrix {

const wchar_t kIniSection[] = L"Plugin";

namespace {

const int kValueChars = 2048;
const int kLoaderPathChars = 257;
const wchar_t kDefaultRegRoot[] = L"Software\\Far Manager\\Plugins";

template <size_t N>
void CopyCut(wchar_t (&dst)[N], const wchar_t* src) {
  lstrcpynW(dst, src, (int)N);
}

wchar_t* NamePart(wchar_t* path) {
  wchar_t* slash = wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}

// The RPC runtime is loaded only when a GUID is made (a first start), not
// with Kestrix into every process that starts a wrapped plugin.
bool MakeGuid(GUID* guid) {
  typedef RPC_STATUS(RPC_ENTRY * UuidCreateFn)(UUID*);
  static UuidCreateFn create = nullptr;
  if (!create) {
    HMODULE rpc = LoadLibraryW(L"rpcrt4.dll");
    if (rpc) create = reinterpret_cast<UuidCreateFn>(reinterpret_cast<void*>(GetProcAddress(rpc, "UuidCreate")));
  }
  if (!create) return false;
  RPC_STATUS status = create(guid);
  return status == RPC_S_OK || status == RPC_S_UUID_LOCAL_ONLY;
}

void TraceDerivedGuids(WrappedPlugin* wpi) {
  if (wpi->mb_DerivedGuidsTraced) return;
  wpi->mb_DerivedGuidsTraced = TRUE;
  wchar_t line[MAX_PATH + 128];
  FormatText(line, MAX_PATH + 128,
             L"GUIDs derived from the loader's path: the INI file cannot keep them (%ls)",
             wpi->ms_IniFile[0] ? wpi->ms_IniFile : L"no path");
  wchar_t loader[kLoaderPathChars];
  TraceNote(PluginOrLoaderName(wpi, loader, kLoaderPathChars), line);
}

enum IniState { INI_EXISTS, INI_READONLY, INI_CREATED, INI_UNUSABLE };

// Whether the file can be read now; a file that does not exist is created,
// empty, with a UTF-16LE byte-order mark so that the profile functions keep
// every text in Unicode. A file that exists is never created again.
IniState TestIniFile(const wchar_t* ini, unsigned long long* bytes) {
  *bytes = 0;
  HANDLE h = CreateFileW(ini, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER size;
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0) *bytes = (unsigned long long)size.QuadPart;
    CloseHandle(h);
    // Marked read-only by its owner: read, never written (as a system that
    // enforces the mark would refuse the write anyway).
    DWORD attributes = GetFileAttributesW(ini);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      return INI_READONLY;
    return INI_EXISTS;
  }
  // There but not readable now (held open without sharing, a directory):
  // unusable for this pass, and not to be replaced.
  if (GetFileAttributesW(ini) != INVALID_FILE_ATTRIBUTES) return INI_UNUSABLE;
  h = CreateFileW(ini, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return INI_UNUSABLE;
  static const BYTE kBom[2] = {0xFF, 0xFE};
  DWORD written = 0;
  WriteFile(h, kBom, sizeof(kBom), &written, nullptr);
  CloseHandle(h);
  return INI_CREATED;
}

// The pass's copy of the section from the snapshot, while the file is as
// it was when the snapshot was read. `now` is null for a file that cannot
// be asked about.
bool SectionFromSnapshot(WrappedPlugin* wpi, const WIN32_FILE_ATTRIBUTE_DATA* now,
                         IniSection* section) {
  return now && SectionFromSnapshot(&wpi->m_IniSnapshot, *now, section, wpi->ms_IniFile,
                                    kIniSection);
}

// Reads the section, and keeps it for the next pass when the file's state
// before the read is known.
void ReadSection(WrappedPlugin* wpi, const WIN32_FILE_ATTRIBUTE_DATA* now,
                 unsigned long long bytes, IniSection* section) {
  ReadIniSection(section, wpi->ms_IniFile, kIniSection, bytes);
  if (now) KeepSnapshot(&wpi->m_IniSnapshot, section, *now);
  else DropSnapshot(&wpi->m_IniSnapshot);
}

// Writes the pass's changes; after a write the snapshot is not the file.
bool WriteSection(WrappedPlugin* wpi, IniSection* section) {
  if (HasIniChanges(section)) DropSnapshot(&wpi->m_IniSnapshot);
  return WriteIniChanges(section);
}

// After the search found `fileName`: "PluginFile" and every default key the
// section lacks, in the order of a new file. Keys already there are kept.
void AddMissingDefaults(IniSection* section, const wchar_t* fileName) {
  wchar_t title[MAX_PATH + 1];
  lstrcpynW(title, fileName, MAX_PATH + 1);
  if (wchar_t* dot = wcsrchr(title, L'.')) *dot = 0;
  SetIniValue(section, L"PluginFile", fileName);
  const struct {
    const wchar_t* key;
    const wchar_t* value;
  } defaults[] = {
      {L"MinFarVersion", L"0x00000000"},
      {L"AnalyzeMode", L"2"},
      {L"OldPutFilesParams", L"0"},
      {L"EditorColorPriority", L"0"},
      {L"Title", title},
      {L"Description", L"Far 2.x plugin"},
      {L"Author", L"<Unknown>"},
      {L"RegRoot", kDefaultRegRoot},
      {L"Version", L"1.0.0.0"},
      {L"ForcePrefix", L""},
      {L"FakeFarVersion", L""},
      {L"DoNotFreeLibrary", L"0"},
      {L"LoadOnStartup", L"0"},
  };
  for (const auto& d : defaults)
    if (!FindIniValue(section, d.key)) SetIniValue(section, d.key, d.value);
  // "GUID" and "DialogsGUID" follow when the GUIDs are read.
}

// Texts Far 3 needs non-empty: an empty value gives the default too.
template <size_t N>
void ReadText(const IniSection* section, const wchar_t* key, const wchar_t* def,
              wchar_t (&member)[N]) {
  wchar_t value[kValueChars];
  GetIniText(section, key, value, kValueChars);
  CopyCut(member, value[0] ? value : def);
}

void ReadSettings(WrappedPlugin* wpi, const IniSection* s) {
  wpi->mn_AnalyzeMode = AnalyzeModeFromInt(GetIniInt(s, L"AnalyzeMode", 2));
  wpi->mn_EditorColorPriority = GetIniInt(s, L"EditorColorPriority", 0);
  wpi->mn_OldPutFilesParams = OldPutFilesParamsFromInt(GetIniInt(s, L"OldPutFilesParams", 0));

  wchar_t value[kValueChars];
  if (!GetIniText(s, L"MinFarVersion", value, kValueChars)) lstrcpyW(value, L"0");
  ParseMinFarVersion(value, &wpi->mn_MinFarVersion);

  ReadText(s, L"Title", L"Sample Far3 plugin", wpi->ms_Title);
  ReadText(s, L"Description", L"Far 2.x plugin", wpi->ms_Description);
  ReadText(s, L"Author", L"Vellmora", wpi->ms_Author);
  ReadText(s, L"RegRoot", kDefaultRegRoot, wpi->ms_RegRoot);
  GetIniText(s, L"ForcePrefix", value, kValueChars);  // missing or empty: none
  CopyCut(wpi->ms_ForcePrefix, value);

  GetIniText(s, L"FakeFarVersion", value, kValueChars);
  wpi->mn_FakeFarVersion = ParseFakeFarVersion(value);

  wpi->mb_DoNotFreeLibrary = GetIniInt(s, L"DoNotFreeLibrary", 0) != 0;
  wpi->mb_LoadOnStartup = GetIniInt(s, L"LoadOnStartup", 0) != 0;

  if (!GetIniText(s, L"Version", value, kValueChars)) lstrcpyW(value, L"1.0.0.0");
  DWORD version[5];
  ParseVersion(value, version);
  wpi->m_Version.Major = version[0];
  wpi->m_Version.Minor = version[1];
  wpi->m_Version.Revision = version[2];
  wpi->m_Version.Build = version[3];
  wpi->m_Version.Stage = (far3::VERSION_STAGE)version[4];
}

struct GuidKey {
  const wchar_t* key;
  GUID WrappedPlugin::*member;
  bool required;  // made when missing or empty
};
const GuidKey kGuidKeys[] = {
    {L"GUID", &WrappedPlugin::m_PluginGuid, true},
    {L"DialogsGUID", &WrappedPlugin::m_DialogsGuid, true},
    {L"ApiMessage", &WrappedPlugin::m_ApiMessageGuid, false},
    {L"ApiMenu", &WrappedPlugin::m_ApiMenuGuid, false},
    {L"ApiInput", &WrappedPlugin::m_ApiInputGuid, false},
};
const int kGuidKeyCount = sizeof(kGuidKeys) / sizeof(kGuidKeys[0]);

bool IsZeroGuid(const GUID& g) {
  static const GUID kZero = {};
  return memcmp(&g, &kZero, sizeof(GUID)) == 0;
}

// Accepted text is taken as written. Text that is not a GUID, and a missing
// or empty plugin or dialogs GUID, get a new GUID, written back. Once the
// instance's GUIDs are fixed they stay; the file only gets them back.
void ReadGuids(WrappedPlugin* wpi, IniSection* section, bool made[]) {
  for (int i = 0; i < kGuidKeyCount; ++i) {
    const GuidKey& k = kGuidKeys[i];
    GUID& member = wpi->*k.member;
    made[i] = false;
    wchar_t text[kValueChars];
    GetIniText(section, k.key, text, kValueChars);
    GUID parsed;
    if (GuidFromText(text, &parsed)) {
      if (!wpi->mb_IdentityFixed) member = parsed;
      continue;
    }
    if (!text[0] && !k.required) continue;
    if (!wpi->mb_IdentityFixed) {
      made[i] = true;
      if (!MakeGuid(&member)) {
        member = GUID();  // derived below, as for an unwritable file
        continue;
      }
    } else if (IsZeroGuid(member)) {
      continue;
    }
    wchar_t formatted[64];
    SetIniValue(section, k.key, FormatGuid(&member, formatted, false));
  }
}

void DeriveGuids(WrappedPlugin* wpi, const wchar_t* loaderPath, const bool made[]) {
  bool any = false;
  for (int i = 0; i < kGuidKeyCount; ++i) {
    if (!made[i]) continue;
    wpi->*kGuidKeys[i].member = LoaderKeyGuid(loaderPath, kGuidKeys[i].key);
    any = true;
  }
  if (any) TraceDerivedGuids(wpi);
}

// No usable INI file. An instance that already has its identity keeps it;
// a new one gets texts naming the loader and GUIDs that are the same on
// every start.
void FallbackIdentity(WrappedPlugin* wpi, const wchar_t* loaderPath) {
  if (wpi->mb_IdentityFixed) return;
  CopyCut(wpi->ms_Title, loaderPath[0] ? loaderPath : L"Kestrix");
  CopyCut(wpi->ms_Description, L"Far2->Far3 plugin wrapper");
  CopyCut(wpi->ms_Author, L"Vellmora");
  CopyCut(wpi->ms_RegRoot, kDefaultRegRoot);
  wpi->ms_ForcePrefix[0] = 0;
  if (loaderPath[0]) {
    wpi->m_PluginGuid = LoaderKeyGuid(loaderPath, L"GUID");
    wpi->m_DialogsGuid = LoaderKeyGuid(loaderPath, L"DialogsGUID");
    TraceDerivedGuids(wpi);
  } else {
    MakeGuid(&wpi->m_PluginGuid);
    MakeGuid(&wpi->m_DialogsGuid);
  }
  wpi->mb_IdentityFixed = TRUE;
}

}  // namespace

wchar_t* FormatGuid(const GUID* guid, wchar_t* buffer, bool quoted) {
  static const GUID kZero = {};
  const GUID& g = guid ? *guid : kZero;
  FormatText(buffer, 39,
           quoted ? L"\"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X\""
                  : L"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
           (unsigned)g.Data1, (unsigned)g.Data2, (unsigned)g.Data3,
           g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
           g.Data4[5], g.Data4[6], g.Data4[7]);
  return buffer;
}

DWORD LoaderPath(HMODULE loader, wchar_t* buffer, DWORD chars) {
  DWORD n = GetModuleFileNameW(loader, buffer, chars);
  if (n == 0 || n >= chars) {
    buffer[0] = 0;
    return 0;
  }
  return n;
}

const wchar_t* PluginOrLoaderName(const WrappedPlugin* wpi, wchar_t* buffer, DWORD chars) {
  if (wpi->ms_PluginFile[0]) return wpi->ms_PluginFile;
  LoaderPath(wpi->mh_Loader, buffer, chars);
  return buffer;
}

bool GuidFromText(const wchar_t* text, GUID* guid) {
  if (!text) return false;
  size_t n = wcslen(text);
  if (n == 38 && text[0] == L'{' && text[37] == L'}') {
    ++text;
    n = 36;
  }
  if (n != 36) return false;
  BYTE b[16];
  int digits = 0;
  for (size_t i = 0; i < 36; ++i) {
    wchar_t c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != L'-') return false;
      continue;
    }
    int v;
    if (c >= L'0' && c <= L'9') v = c - L'0';
    else if (c >= L'a' && c <= L'f') v = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') v = c - L'A' + 10;
    else return false;
    if (digits % 2 == 0) b[digits / 2] = (BYTE)(v << 4);
    else b[digits / 2] |= (BYTE)v;
    ++digits;
  }
  guid->Data1 = (DWORD)b[0] << 24 | (DWORD)b[1] << 16 | (DWORD)b[2] << 8 | b[3];
  guid->Data2 = (WORD)(b[4] << 8 | b[5]);
  guid->Data3 = (WORD)(b[6] << 8 | b[7]);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = b[8 + i];
  return true;
}

void ReadNumberedGuidSets(WrappedPlugin* wpi, NumberedGuids* sets, int setCount) {
  bool any = false;
  for (int s = 0; s < setCount; ++s) {
    sets[s].filled = 0;
    if (sets[s].count > 0) any = true;
  }
  if (!any) return;
  IniSection section;
  if (!wpi->mb_IniUnusable && wpi->ms_IniFile[0]) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    const WIN32_FILE_ATTRIBUTE_DATA* now = IniFileNow(wpi->ms_IniFile, &data) ? &data : nullptr;
    if (!SectionFromSnapshot(wpi, now, &section)) {
      const unsigned long long bytes =
          now ? (unsigned long long)data.nFileSizeHigh << 32 | data.nFileSizeLow : 0;
      ReadSection(wpi, now, bytes, &section);
    }
  } else {
    EmptyIniSection(&section, wpi->ms_IniFile, kIniSection);
  }
  wchar_t loader[kLoaderPathChars];
  const bool haveLoader = LoaderPath(wpi->mh_Loader, loader, kLoaderPathChars) != 0;
  bool** made = static_cast<bool**>(WrapperCalloc((size_t)setCount, sizeof(bool*)));
  for (int s = 0; s < setCount; ++s) {
    NumberedGuids& set = sets[s];
    if (set.count < 1) continue;
    made[s] = static_cast<bool*>(WrapperCalloc((size_t)set.count, sizeof(bool)));
    for (; set.filled < set.count; ++set.filled) {
      wchar_t key[64], text[kValueChars];
      FormatText(key, 64, set.keyPattern, set.filled + 1);
      GetIniText(&section, key, text, kValueChars);
      GUID& guid = set.guids[set.filled];
      if (GuidFromText(text, &guid)) continue;
      if (MakeGuid(&guid)) {
        wchar_t formatted[64];
        SetIniValue(&section, key, FormatGuid(&guid, formatted, false));
        made[s][set.filled] = true;
      } else if (haveLoader) {
        guid = LoaderKeyGuid(loader, key);
        TraceDerivedGuids(wpi);
      } else {
        break;
      }
    }
  }
  const bool writable = !wpi->mb_IniReadOnly && wpi->ms_IniFile[0];
  const bool stored = writable ? WriteSection(wpi, &section) : !HasIniChanges(&section);
  for (int s = 0; s < setCount; ++s) {
    if (!stored && haveLoader) {
      for (int i = 0; i < sets[s].filled; ++i) {
        if (!made[s][i]) continue;
        wchar_t key[64];
        FormatText(key, 64, sets[s].keyPattern, i + 1);
        sets[s].guids[i] = LoaderKeyGuid(loader, key);
      }
    }
    WrapperFree(made[s]);
  }
  if (!stored && haveLoader) TraceDerivedGuids(wpi);
  WrapperFree(made);
  FreeIniSection(&section);
}

int ReadNumberedGuids(WrappedPlugin* wpi, const wchar_t* keyPattern, int count, GUID* guids) {
  NumberedGuids set = {keyPattern, count, guids, 0};
  ReadNumberedGuidSets(wpi, &set, 1);
  return set.filled;
}

int AnalyzeModeFromInt(int value) {
  return (value >= 1 && value <= 3) ? value : 2;
}

int OldPutFilesParamsFromInt(int value) {
  return (value == 0 || value == 1) ? value : 0;
}

bool ParseMinFarVersion(const wchar_t* text, DWORD* value) {
  if (!text || text[0] != L'0' || text[1] != L'x') return false;
  DWORD v = 0;
  for (const wchar_t* p = text + 2; iswxdigit(*p); ++p) {
    int digit = (*p <= L'9') ? *p - L'0' : (towlower(*p) - L'a' + 10);
    v = (v << 4) | (DWORD)digit;
  }
  *value = v;
  return true;
}

void ParseVersion(const wchar_t* text, DWORD version[5]) {
  for (int i = 0; i < 5; ++i) version[i] = 0;
  if (!text) return;
  long numbers[5] = {0, 0, 0, 0, 0};
  wchar_t* end = nullptr;
  numbers[0] = wcstol(text, &end, 10);
  if (*end != L'.') return;
  int count = 1;
  while (count < 5 && *end == L'.') {
    numbers[count++] = wcstol(end + 1, &end, 10);
  }
  for (int i = 0; i < 4; ++i) version[i] = (DWORD)numbers[i];
  if (numbers[4] >= 0 && numbers[4] <= 3) version[4] = (DWORD)numbers[4];
}

DWORD ParseFakeFarVersion(const wchar_t* text) {
  if (!text) return 0;
  wchar_t* end = nullptr;
  long major = wcstol(text, &end, 10), minor = 0, build = 0;
  if (major > 0 && *end == L'.') {
    minor = wcstol(end + 1, &end, 10);
    if (*end == L'.') build = wcstol(end + 1, &end, 10);
  }
  if ((major == 1 || major == 2) && minor >= 0 && build >= 0)
    return (DWORD)build * 65536u + (DWORD)major * 256u + (DWORD)minor;
  return 0;
}

bool DiscoverPluginFile(WrappedPlugin* wpi, const wchar_t* loaderPath, wchar_t* found) {
  static const wchar_t* const kPatterns[] = {L"*.dll", L"*.dl_"};
  static const char* const kExports[] = {"SetStartupInfoW", "GetGlobalInfoW"};
  found[0] = 0;
  wchar_t* name = NamePart(wpi->ms_PluginPath);
  const size_t nameRoom = (size_t)(wpi->ms_PluginPath + MAX_PATH + 1 - name);
  const wchar_t* loaderName = wcsrchr(loaderPath, L'\\');
  loaderName = loaderName ? loaderName + 1 : loaderPath;

  for (const wchar_t* pattern : kPatterns) {
    lstrcpynW(name, pattern, (int)nameRoom);
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(wpi->ms_PluginPath, &fd);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (lstrcmpiW(fd.cFileName, loaderName) == 0) continue;
      if (wcslen(fd.cFileName) >= nameRoom) continue;  // its path does not fit
      lstrcpyW(name, fd.cFileName);
      // Judged by its file: a sibling loader or any other module must not
      // run its start-up code just for being looked at.
      bool exports[2];
      if (!FileExportsNames(wpi->ms_PluginPath, kExports, 2, exports)) continue;
      if (!exports[0] || exports[1]) continue;
      HMODULE lib = LoadLibraryExW(wpi->ms_PluginPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      if (!lib) continue;
      wpi->mh_Dll = lib;
      lstrcpynW(found, fd.cFileName, MAX_PATH + 1);
      break;
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    if (wpi->mh_Dll) {
      CopyCut(wpi->ms_PluginFile, found);
      return true;
    }
  }
  // Nothing found: the path keeps a pattern, which loading reports as a
  // missing module (never a candidate that was turned down).
  lstrcpynW(name, kPatterns[1], (int)nameRoom);
  wpi->ms_PluginFile[0] = 0;
  return false;
}

bool CreateDefaultIni(const wchar_t* iniPath, const wchar_t* pluginFile) {
  if (GetFileAttributesW(iniPath) != INVALID_FILE_ATTRIBUTES) return false;
  unsigned long long bytes = 0;
  if (TestIniFile(iniPath, &bytes) != INI_CREATED) return false;
  IniSection section;
  EmptyIniSection(&section, iniPath, kIniSection);
  AddMissingDefaults(&section, pluginFile);
  bool written = WriteIniChanges(&section);
  FreeIniSection(&section);
  if (!written) DeleteFileW(iniPath);
  return written;
}

void ReadConfiguration(WrappedPlugin* wpi) {
  wchar_t loaderPath[kLoaderPathChars];
  DWORD len = LoaderPath(wpi->mh_Loader, loaderPath, kLoaderPathChars);
  if (len == 0) {
    wpi->mb_IniUnusable = TRUE;
    wpi->mb_IniReadOnly = TRUE;
    FallbackIdentity(wpi, loaderPath);
    return;
  }

  CopyCut(wpi->ms_IniFile, loaderPath);
  {
    wchar_t* iniName = NamePart(wpi->ms_IniFile);
    wchar_t* dot = wcsrchr(iniName, L'.');
    if (!dot) dot = iniName + lstrlenW(iniName);
    size_t room = (size_t)(wpi->ms_IniFile + MAX_PATH + 1 - dot);
    lstrcpynW(dot, L".ini", (int)room);
  }
  const wchar_t* ini = wpi->ms_IniFile;

  // A later pass of the instance takes the section it read while the file
  // is unchanged; otherwise the file is tested and read.
  WIN32_FILE_ATTRIBUTE_DATA data;
  const WIN32_FILE_ATTRIBUTE_DATA* now = IniFileNow(ini, &data) ? &data : nullptr;
  IniSection section;
  IniState state;
  if (SectionFromSnapshot(wpi, now, &section)) {
    state = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? INI_READONLY : INI_EXISTS;
  } else {
    unsigned long long bytes = 0;
    state = TestIniFile(ini, &bytes);
    if (state == INI_EXISTS || state == INI_READONLY) {
      ReadSection(wpi, now, bytes, &section);
    } else {
      DropSnapshot(&wpi->m_IniSnapshot);
      EmptyIniSection(&section, ini, kIniSection);
    }
  }
  wpi->mb_IniUnusable = state == INI_UNUSABLE;
  wpi->mb_IniReadOnly = state != INI_EXISTS && state != INI_CREATED;

  // The library, once loaded, stays the one the instance names; the folder
  // is searched only while none is loaded.
  bool searched = false;
  wchar_t found[MAX_PATH + 1];
  if (!wpi->mh_Dll) {
    CopyCut(wpi->ms_PluginPath, loaderPath);
    wchar_t* name = NamePart(wpi->ms_PluginPath);
    wchar_t value[kValueChars];
    GetIniText(&section, L"PluginFile", value, kValueChars);
    if (value[0]) {
      int room = (MAX_PATH + 1) - (int)len;
      if (room < 1) room = 1;
      lstrcpynW(name, value, room);
      CopyCut(wpi->ms_PluginFile, name);
    } else {
      searched = DiscoverPluginFile(wpi, loaderPath, found);
    }
  }

  if (state == INI_UNUSABLE) {
    FreeIniSection(&section);
    FallbackIdentity(wpi, loaderPath);
    return;
  }

  if (searched) AddMissingDefaults(&section, found);
  ReadSettings(wpi, &section);
  bool made[kGuidKeyCount];
  ReadGuids(wpi, &section, made);
  const bool stored = state == INI_READONLY ? !HasIniChanges(&section) : WriteSection(wpi, &section);
  if (!stored) DeriveGuids(wpi, loaderPath, made);
  else {
    // A GUID that could not even be generated is derived as well.
    bool failed[kGuidKeyCount];
    for (int i = 0; i < kGuidKeyCount; ++i) failed[i] = made[i] && IsZeroGuid(wpi->*kGuidKeys[i].member);
    DeriveGuids(wpi, loaderPath, failed);
  }
  wpi->mb_IdentityFixed = TRUE;
  FreeIniSection(&section);
}

}  // namespace kestrix
