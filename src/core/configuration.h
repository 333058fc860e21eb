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
// Searches the loader's folder for the Far 2 library; sets mh_Dll on success.
bool DiscoverPluginFile(WrappedPlugin* wpi, const wchar_t* loaderPath);
// A GUID from INI text; false for empty or malformed text.
bool GuidFromText(const wchar_t* text, GUID* guid);
// Generates a GUID into `guid` and writes it under `key`; false (nothing
// written) when no GUID could be generated.
bool WriteNewGuid(const wchar_t* ini, const wchar_t* key, GUID* guid);
// Writes the GUID as text (buffer of at least 39 characters); null = all-zero.
wchar_t* FormatGuid(const GUID* guid, wchar_t* buffer, bool quoted);

// Value rules of the INI keys, exposed for the table tests.
int AnalyzeModeFromInt(int value);
int OldPutFilesParamsFromInt(int value);
bool ParseMinFarVersion(const wchar_t* text, DWORD* value);
void ParseVersion(const wchar_t* text, DWORD version[5]);
DWORD ParseFakeFarVersion(const wchar_t* text);

}  // namespace kestrix
