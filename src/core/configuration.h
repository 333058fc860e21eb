// The INI file next to the loader: plugin file, identity and switches.
#pragma once

#include <windows.h>

namespace kestrix {

class WrappedPlugin;

extern const wchar_t kIniSection[];  // "Plugin"

void ReadConfiguration(WrappedPlugin* wpi);
// The loader's full path; an empty string (and 0) when it cannot be read
// whole into `chars` characters.
DWORD LoaderPath(HMODULE loader, wchar_t* buffer, DWORD chars);
// How one-line texts name the plugin: its file name, else the loader's
// path (read into `buffer`).
const wchar_t* PluginOrLoaderName(const WrappedPlugin* wpi, wchar_t* buffer, DWORD chars);
// Searches the loader's folder for the Far 2 library, judging each
// candidate by the export table in its file and loading only the one
// chosen: sets mh_Dll, ms_PluginPath and ms_PluginFile and copies the whole
// file name into `found` (MAX_PATH + 1 characters).
bool DiscoverPluginFile(WrappedPlugin* wpi, const wchar_t* loaderPath, wchar_t* found);
// A GUID from INI text: 32 hexadecimal digits in the 8-4-4-4-12 form, in
// either case, with or without one pair of braces; false otherwise.
bool GuidFromText(const wchar_t* text, GUID* guid);
// The GUIDs of the numbered keys `keyPattern` 1 to `count` (such as
// "PluginMenuGUID%i") into `guids`, read with one profile call. A key that
// is missing or holds no GUID text gets a new GUID; all new ones are written
// back with one call, or, when the file cannot keep them, replaced by the
// GUIDs derived from the loader's path and the key, the same on every start.
// Returns how many GUIDs were filled (fewer than `count` only when no GUID
// could be made at all).
int ReadNumberedGuids(WrappedPlugin* wpi, const wchar_t* keyPattern, int count, GUID* guids);
// The same for several sets of numbered keys (the menus of one plugin),
// with one read and at most one write for all of them; each set's `filled`
// is what ReadNumberedGuids returns for it.
struct NumberedGuids {
  const wchar_t* keyPattern;
  int count;
  GUID* guids;
  int filled;
};
void ReadNumberedGuidSets(WrappedPlugin* wpi, NumberedGuids* sets, int setCount);
// Creates the INI file a loader gets when Kestrix itself finds `pluginFile`
// in its folder: byte-order mark, "PluginFile" and every default key (the
// GUIDs follow on the first start). False, and nothing written, when the
// file exists already or cannot be created.
bool CreateDefaultIni(const wchar_t* iniPath, const wchar_t* pluginFile);
// Writes the GUID as text (buffer of at least 39 characters); null = all-zero.
wchar_t* FormatGuid(const GUID* guid, wchar_t* buffer, bool quoted);

// Value rules of the INI keys, exposed for the table tests.
int AnalyzeModeFromInt(int value);
int OldPutFilesParamsFromInt(int value);
bool ParseMinFarVersion(const wchar_t* text, DWORD* value);
void ParseVersion(const wchar_t* text, DWORD version[5]);
DWORD ParseFakeFarVersion(const wchar_t* text);

}  // namespace kestrix
