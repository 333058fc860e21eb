#include "core/configuration.h"

#include <rpc.h>
#include <cwchar>
#include <cwctype>

#include "core/text_format.h"
#include "core/wrapped_plugin.h"

namespace kestrix {

const wchar_t kIniSection[] = L"Plugin";

namespace {

const int kValueChars = 2048;
const int kLoaderPathChars = 257;

template <size_t N>
void CopyCut(wchar_t (&dst)[N], const wchar_t* src) {
  lstrcpynW(dst, src, (int)N);
}

// Present with an empty value leaves the member as it was; missing gives
// the default.
template <size_t N>
void ReadString(const wchar_t* ini, const wchar_t* key, const wchar_t* def,
                wchar_t (&member)[N]) {
  wchar_t value[kValueChars];
  GetPrivateProfileStringW(kIniSection, key, def, value, kValueChars, ini);
  if (value[0]) CopyCut(member, value);
}

void ReadGuid(const wchar_t* ini, const wchar_t* key, GUID* member) {
  wchar_t value[kValueChars];
  GetPrivateProfileStringW(kIniSection, key, L"", value, kValueChars, ini);
  if (!value[0]) return;
  GUID parsed;
  if (GuidFromText(value, &parsed))
    *member = parsed;
  else
    WriteNewGuid(ini, key, member);
}

void WriteKey(const wchar_t* ini, const wchar_t* key, const wchar_t* value) {
  WritePrivateProfileStringW(kIniSection, key, value, ini);  // failure ignored
}

void WriteDefaults(WrappedPlugin* wpi, const wchar_t* fileName) {
  const wchar_t* ini = wpi->ms_IniFile;
  CopyCut(wpi->ms_PluginFile, fileName);
  WriteKey(ini, L"PluginFile", wpi->ms_PluginFile);
  WriteKey(ini, L"MinFarVersion", L"0x00000000");
  WriteKey(ini, L"AnalyzeMode", L"2");
  WriteKey(ini, L"OldPutFilesParams", L"0");
  WriteKey(ini, L"EditorColorPriority", L"0");
  wchar_t title[MAX_PATH + 1];
  lstrcpynW(title, fileName, MAX_PATH + 1);
  if (wchar_t* dot = wcsrchr(title, L'.')) *dot = 0;
  WriteKey(ini, L"Title", title);
  WriteKey(ini, L"Description", L"Far 2.x plugin");
  WriteKey(ini, L"Author", L"<Unknown>");
  WriteKey(ini, L"RegRoot", L"Software\\Far Manager\\Plugins");
  WriteKey(ini, L"Version", L"1.0.0.0");
  WriteKey(ini, L"ForcePrefix", L"");
  WriteKey(ini, L"FakeFarVersion", L"");
  WriteKey(ini, L"DoNotFreeLibrary", L"0");
  WriteKey(ini, L"LoadOnStartup", L"0");
  GUID guid;
  WriteNewGuid(ini, L"GUID", &guid);
  WriteNewGuid(ini, L"DialogsGUID", &guid);
}

void FallbackIdentity(WrappedPlugin* wpi, const wchar_t* loaderPath) {
  CopyCut(wpi->ms_Title, loaderPath[0] ? loaderPath : L"Kestrix");
  CopyCut(wpi->ms_Description, L"Far2->Far3 plugin wrapper");
  CopyCut(wpi->ms_Author, L"Vellmora");
  CopyCut(wpi->ms_RegRoot, L"Software\\Far Manager\\Plugins");
  wpi->ms_ForcePrefix[0] = 0;
  UuidCreate(&wpi->m_PluginGuid);
  UuidCreate(&wpi->m_DialogsGuid);
}

wchar_t* NamePart(wchar_t* path) {
  wchar_t* slash = wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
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
  return text && text[0] &&
         UuidFromStringW(reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(text)), guid) == RPC_S_OK;
}

bool WriteNewGuid(const wchar_t* ini, const wchar_t* key, GUID* guid) {
  if (UuidCreate(guid) != RPC_S_OK) return false;
  wchar_t text[64];
  WritePrivateProfileStringW(kIniSection, key, FormatGuid(guid, text, false), ini);
  return true;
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

bool DiscoverPluginFile(WrappedPlugin* wpi, const wchar_t* loaderPath) {
  static const wchar_t* const kPatterns[] = {L"*.dll", L"*.dl_"};
  wchar_t* name = NamePart(wpi->ms_PluginPath);
  const size_t nameRoom = (size_t)(wpi->ms_PluginPath + MAX_PATH + 1 - name);
  const wchar_t* loaderName = wcsrchr(loaderPath, L'\\');
  loaderName = loaderName ? loaderName + 1 : loaderPath;

  for (const wchar_t* pattern : kPatterns) {
    lstrcpynW(name, pattern, (int)nameRoom);
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW(wpi->ms_PluginPath, &fd);
    if (find == INVALID_HANDLE_VALUE) continue;
    *name = 0;
    do {
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      if (lstrcmpiW(fd.cFileName, loaderName) == 0) continue;
      lstrcpynW(name, fd.cFileName, (int)nameRoom);
      HMODULE lib = LoadLibraryExW(wpi->ms_PluginPath, nullptr,
                                   LOAD_WITH_ALTERED_SEARCH_PATH);
      if (!lib) continue;
      if (GetProcAddress(lib, "SetStartupInfoW") && !GetProcAddress(lib, "GetGlobalInfoW")) {
        wpi->mh_Dll = lib;
        break;
      }
      if (!GetPrivateProfileIntW(kIniSection, L"DoNotFreeLibrary", 0, wpi->ms_IniFile))
        FreeLibrary(lib);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    if (wpi->mh_Dll) {
      WriteDefaults(wpi, name);
      return true;
    }
  }
  wpi->ms_PluginFile[0] = 0;
  return false;
}

void ReadConfiguration(WrappedPlugin* wpi) {
  wchar_t loaderPath[kLoaderPathChars];
  DWORD len = LoaderPath(wpi->mh_Loader, loaderPath, kLoaderPathChars);
  if (len == 0) {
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
  CopyCut(wpi->ms_PluginPath, loaderPath);
  wchar_t* name = NamePart(wpi->ms_PluginPath);
  const wchar_t* ini = wpi->ms_IniFile;

  bool usable = true;
  bool search = false;
  HANDLE h = CreateFileW(ini, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
  } else {
    h = CreateFileW(ini, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    else usable = false;
    search = true;
  }

  if (!search) {
    int room = (MAX_PATH + 1) - (int)len;
    if (room < 1) room = 1;
    GetPrivateProfileStringW(kIniSection, L"PluginFile", L"", name, (DWORD)room, ini);
    if (name[0]) CopyCut(wpi->ms_PluginFile, name);
    else search = true;
  }
  if (search) DiscoverPluginFile(wpi, loaderPath);

  if (!usable) {
    FallbackIdentity(wpi, loaderPath);
    return;
  }

  wpi->mn_AnalyzeMode = AnalyzeModeFromInt(
      (int)GetPrivateProfileIntW(kIniSection, L"AnalyzeMode", 2, ini));
  wpi->mn_EditorColorPriority =
      (int)GetPrivateProfileIntW(kIniSection, L"EditorColorPriority", 0, ini);
  wpi->mn_OldPutFilesParams = OldPutFilesParamsFromInt(
      (int)GetPrivateProfileIntW(kIniSection, L"OldPutFilesParams", 0, ini));

  wchar_t value[kValueChars];
  GetPrivateProfileStringW(kIniSection, L"MinFarVersion", L"0", value, kValueChars, ini);
  ParseMinFarVersion(value, &wpi->mn_MinFarVersion);

  ReadString(ini, L"Title", L"Sample Far3 plugin", wpi->ms_Title);
  ReadString(ini, L"Description", L"Far 2.x plugin", wpi->ms_Description);
  ReadString(ini, L"Author", L"Vellmora", wpi->ms_Author);
  ReadString(ini, L"RegRoot", L"Software\\Far Manager\\Plugins", wpi->ms_RegRoot);
  ReadString(ini, L"ForcePrefix", L"", wpi->ms_ForcePrefix);

  GetPrivateProfileStringW(kIniSection, L"FakeFarVersion", L"", value, kValueChars, ini);
  wpi->mn_FakeFarVersion = ParseFakeFarVersion(value);

  wpi->mb_DoNotFreeLibrary =
      GetPrivateProfileIntW(kIniSection, L"DoNotFreeLibrary", 0, ini) != 0;
  wpi->mb_LoadOnStartup = GetPrivateProfileIntW(kIniSection, L"LoadOnStartup", 0, ini) != 0;

  GetPrivateProfileStringW(kIniSection, L"Version", L"1.0.0.0", value, kValueChars, ini);
  DWORD version[5];
  ParseVersion(value, version);
  wpi->m_Version.Major = version[0];
  wpi->m_Version.Minor = version[1];
  wpi->m_Version.Revision = version[2];
  wpi->m_Version.Build = version[3];
  wpi->m_Version.Stage = (far3::VERSION_STAGE)version[4];

  ReadGuid(ini, L"GUID", &wpi->m_PluginGuid);
  ReadGuid(ini, L"DialogsGUID", &wpi->m_DialogsGuid);
  ReadGuid(ini, L"ApiMessage", &wpi->m_ApiMessageGuid);
  ReadGuid(ini, L"ApiMenu", &wpi->m_ApiMenuGuid);
  ReadGuid(ini, L"ApiInput", &wpi->m_ApiInputGuid);
}

}  // namespace kestrix
