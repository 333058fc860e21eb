// One section of a profile (INI) file as a copy in memory: read with one
// profile call, looked up as often as needed, changed in the copy and
// written back with one profile call.
#pragma once

#include <windows.h>

#include <cstddef>

namespace kestrix {

struct IniEntry {
  wchar_t* key;    // trimmed
  wchar_t* value;  // trimmed, quotes kept as written
  bool changed;    // set or added since the read
};

struct IniSection {
  const wchar_t* file;
  const wchar_t* name;
  wchar_t* text;       // the section as the profile call returned it
  IniEntry* entries;
  int count;
  int capacity;
};

// Reads the section into `section` (which starts empty). `fileBytes`, the
// size of the file when known (0 otherwise), sizes the buffer so that one
// call reads all of it. Lines without "=" and comment lines are not kept.
void ReadIniSection(IniSection* section, const wchar_t* file, const wchar_t* name,
                    unsigned long long fileBytes);
// A copy made from entries as IniSectionText gives them.
void IniSectionFromText(IniSection* section, const wchar_t* file, const wchar_t* name,
                        const wchar_t* text);
// A copy with nothing in it, for a file that is new or cannot be read.
void EmptyIniSection(IniSection* section, const wchar_t* file, const wchar_t* name);
void FreeIniSection(IniSection* section);

// The value of `key` (compared without regard to case; the first of
// several), null when the key is missing.
const wchar_t* FindIniValue(const IniSection* section, const wchar_t* key);
// The value as a profile read gives it: one pair of matching quotes around
// it removed, cut to `chars` - 1 characters. False (and `out` empty) when
// the key is missing.
bool GetIniText(const IniSection* section, const wchar_t* key, wchar_t* out, size_t chars);
// An integer value as a profile read gives it: optional sign, decimal or
// "0x" hexadecimal digits up to the first other character; `def` when the
// key is missing or holds no number.
int GetIniInt(const IniSection* section, const wchar_t* key, int def);

// Sets `key` to `value` in the copy, adding it at the end when missing.
void SetIniValue(IniSection* section, const wchar_t* key, const wchar_t* value);
bool HasIniChanges(const IniSection* section);
// Every entry of the copy as "key=value", each ended by 0, then one more 0
// (the form the profile section calls use); a block of the private heap.
// `chars`, when given, receives its length with both ends.
wchar_t* IniSectionText(const IniSection* section, size_t* chars);
// Writes the changes with one profile call: the one changed key alone, or
// the whole section when more than one changed. True when nothing had to
// be written or the write succeeded.
bool WriteIniChanges(IniSection* section);

}  // namespace kestrix
