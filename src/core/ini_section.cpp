/*
 * Loads one section of an INI file into memory, answers lookups from it and writes changes back in
 * a single profile call. A section starts empty, from the file or from given text, and is split in
 * place, so unchanged entries point into the section's text buffer. Setting a value gives that
 * entry heap copies of key and value and marks it changed; this mark decides both what is freed
 * and what is written. Nothing reaches the file until the changes are written explicitly, and
 * freeing the section drops any that were not.
 */
#include "core/ini_section.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

#include "core/wrapper_heap.h"

namespace kestrix {

namespace {

const DWORD kMinSectionChars = 4096;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

wchar_t* Trim(wchar_t* s) {
  while (IsBlank(*s)) ++s;
  size_t n = wcslen(s);
  while (n && IsBlank(s[n - 1])) s[--n] = 0;
  return s;
}

// Grows by doubling from 32, so a request for 33 entries gives 64. Growth moves the array: an
// IniEntry pointer taken earlier is invalid afterwards.
void Reserve(IniSection* section, int count) {
  if (count <= section->capacity) return;
  int capacity = section->capacity ? section->capacity * 2 : 32;
  while (capacity < count) capacity *= 2;
  IniEntry* entries = static_cast<IniEntry*>(WrapperCalloc((size_t)capacity, sizeof(IniEntry)));
  if (section->count) memcpy(entries, section->entries, sizeof(IniEntry) * (size_t)section->count);
  WrapperFree(section->entries);
  section->entries = entries;
  section->capacity = capacity;
}

// Keys compare without regard to case, and of duplicate keys the first one in the section wins.
IniEntry* Find(const IniSection* section, const wchar_t* key) {
  for (int i = 0; i < section->count; ++i)
    if (lstrcmpiW(section->entries[i].key, key) == 0) return &section->entries[i];
  return nullptr;
}

// Splits the section's text into its entries, in place.
void ParseEntries(IniSection* section) {
  wchar_t* next = nullptr;
  for (wchar_t* line = section->text; line && *line; line = next) {
    // Taken before the '=' is overwritten with a null, which would shorten the line and make
    // wcslen stop inside it.
    next = line + wcslen(line) + 1;
    wchar_t* eq = wcschr(line, L'=');
    if (!eq) continue;
    wchar_t* key = line;
    while (IsBlank(*key)) ++key;
    // Skips comment lines and lines with nothing but blanks before the '='.
    if (*key == L';' || key == eq) continue;
    *eq = 0;
    key = Trim(key);
    wchar_t* value = Trim(eq + 1);
    Reserve(section, section->count + 1);
    IniEntry& e = section->entries[section->count++];
    e.key = key;
    e.value = value;
    e.changed = false;
  }
}

}  // namespace

void EmptyIniSection(IniSection* section, const wchar_t* file, const wchar_t* name) {
  // Only the pointers are kept, so both strings must outlive the section.
  section->file = file;
  section->name = name;
  section->text = nullptr;
  section->entries = nullptr;
  section->count = 0;
  section->capacity = 0;
}

void ReadIniSection(IniSection* section, const wchar_t* file, const wchar_t* name,
                    unsigned long long fileBytes) {
  EmptyIniSection(section, file, name);

  // A file of N bytes holds at most N characters in any encoding.
  DWORD chars = fileBytes > 0x100000 ? 0x100002 : (DWORD)fileBytes + 2;
  if (chars < kMinSectionChars) chars = kMinSectionChars;
  const DWORD kMaxChars = 0x1000000;
  for (;;) {
    wchar_t* text = static_cast<wchar_t*>(WrapperAlloc(chars * sizeof(wchar_t)));
    DWORD got = GetPrivateProfileSectionW(name, text, chars, file);
    // GetPrivateProfileSectionW reports a cut result as the buffer size minus 2: with 4096
    // characters, 4094 means the text did not fit. The buffer is then doubled and the read
    // repeated, until it fits or the size limit is reached.
    if (got + 2 < chars || chars >= kMaxChars) {
      // Ensures the double null that ends the list, since the parser stops at an empty line.
      text[got < chars ? got : chars - 1] = 0;
      if (got + 1 < chars) text[got + 1] = 0;
      section->text = text;
      break;
    }
    WrapperFree(text);  // cut: the size was not known, or the file grew
    chars *= 2;
  }

  ParseEntries(section);
}

void IniSectionFromText(IniSection* section, const wchar_t* file, const wchar_t* name,
                        const wchar_t* text) {
  EmptyIniSection(section, file, name);
  // Starts at 1 for the null that closes the list: the lines "a=1" and "b=2" need 4 + 4 + 1 = 9
  // characters.
  size_t chars = 1;
  if (text)
    for (const wchar_t* p = text; *p; p += wcslen(p) + 1) chars += wcslen(p) + 1;
  section->text = static_cast<wchar_t*>(WrapperAlloc(chars * sizeof(wchar_t)));
  if (text) wmemcpy(section->text, text, chars);
  else section->text[0] = 0;
  ParseEntries(section);
}

void FreeIniSection(IniSection* section) {
  for (int i = 0; i < section->count; ++i) {
    IniEntry& e = section->entries[i];
    // Unchanged entries point into section->text and must not be freed one by one.
    if (e.changed) {
      // Set entries own both texts.
      WrapperFree(e.key);
      WrapperFree(e.value);
    }
  }
  WrapperFree(section->entries);
  WrapperFree(section->text);
  section->entries = nullptr;
  section->text = nullptr;
  section->count = section->capacity = 0;
}

const wchar_t* FindIniValue(const IniSection* section, const wchar_t* key) {
  const IniEntry* e = Find(section, key);
  return e ? e->value : nullptr;
}

bool GetIniText(const IniSection* section, const wchar_t* key, wchar_t* out, size_t chars) {
  if (!chars) return false;
  out[0] = 0;
  const wchar_t* value = FindIniValue(section, key);
  if (!value) return false;
  size_t n = wcslen(value);
  // Strips one pair of matching quotes, so "abc" in quotes yields abc, while a value with a quote
  // on one side only stays as it is.
  if (n >= 2 && (value[0] == L'"' || value[0] == L'\'') && value[n - 1] == value[0]) {
    ++value;
    n -= 2;
  }
  // A value too long for `out` is cut to fit, and the result is still true.
  if (n > chars - 1) n = chars - 1;
  wmemcpy(out, value, n);
  out[n] = 0;
  return true;
}

int GetIniInt(const IniSection* section, const wchar_t* key, int def) {
  wchar_t text[64];
  if (!GetIniText(section, key, text, 64)) return def;
  const wchar_t* p = text;
  while (IsBlank(*p)) ++p;
  bool negative = false;
  if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
  unsigned base = 10;
  if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && iswxdigit(p[2])) {
    base = 16;
    p += 2;
  }
  // Text that does not start with a number counts as 0, but an empty value gives the default, like
  // a missing key. Parsing stops at the first character that is no digit: "12abc" gives 12 and
  // "-0x10" gives -16.
  if (!iswdigit(*p) && !(base == 16 && iswxdigit(*p))) return text[0] ? 0 : def;
  unsigned value = 0;
  for (;; ++p) {
    unsigned digit;
    if (*p >= L'0' && *p <= L'9') digit = (unsigned)(*p - L'0');
    else if (base == 16 && iswxdigit(*p)) digit = (unsigned)(towlower(*p) - L'a' + 10);
    else break;
    // Unsigned arithmetic, so a number too large wraps around and is not reported.
    value = value * base + digit;
  }
  return negative ? -(int)value : (int)value;
}

void SetIniValue(IniSection* section, const wchar_t* key, const wchar_t* value) {
  IniEntry* e = Find(section, key);
  if (!e) {
    Reserve(section, section->count + 1);
    e = &section->entries[section->count++];
    e->key = nullptr;
    e->value = nullptr;
    e->changed = false;
  }
  // Copied before the old value is freed, because `value` may point into this very entry.
  wchar_t* newValue = WrapperStrDup(value ? value : L"");
  if (e->changed) {
    WrapperFree(e->value);
  } else {
    // An entry from the file keeps its spelling of the key. The key is copied even though it is
    // unchanged, because a changed entry must own both texts.
    e->key = WrapperStrDup(e->key ? e->key : key);
    e->changed = true;
  }
  e->value = newValue;
}

bool HasIniChanges(const IniSection* section) {
  for (int i = 0; i < section->count; ++i)
    if (section->entries[i].changed) return true;
  return false;
}

// Builds the list of "key=value" strings, each ended by a null and the whole by one more, with
// changed and unchanged entries in section order. The caller frees the result with WrapperFree;
// `chars` may be null and otherwise receives the length including the closing null.
wchar_t* IniSectionText(const IniSection* section, size_t* chars) {
  size_t total = 1;
  for (int i = 0; i < section->count; ++i)
    total += wcslen(section->entries[i].key) + 1 + wcslen(section->entries[i].value) + 1;
  wchar_t* text = static_cast<wchar_t*>(WrapperAlloc(total * sizeof(wchar_t)));
  wchar_t* p = text;
  for (int i = 0; i < section->count; ++i) {
    const IniEntry& e = section->entries[i];
    size_t k = wcslen(e.key), v = wcslen(e.value);
    wmemcpy(p, e.key, k);
    p += k;
    *p++ = L'=';
    wmemcpy(p, e.value, v);
    p += v;
    *p++ = 0;
  }
  *p = 0;
  if (chars) *chars = total;
  return text;
}

bool WriteIniChanges(IniSection* section) {
  int changed = 0;
  const IniEntry* only = nullptr;
  for (int i = 0; i < section->count; ++i) {
    const IniEntry& e = section->entries[i];
    if (e.changed) {
      ++changed;
      only = &e;
    }
  }
  if (changed == 0) return true;
  bool ok;
  // A single change is written as one key and leaves the rest of the section alone. Several go out
  // in one call that replaces the whole section, which is why the text must include the unchanged
  // entries too.
  if (changed == 1) {
    ok = WritePrivateProfileStringW(section->name, only->key, only->value, section->file) != FALSE;
  } else {
    wchar_t* text = IniSectionText(section, nullptr);
    ok = WritePrivateProfileSectionW(section->name, text, section->file) != FALSE;
    WrapperFree(text);
  }
  return ok;
}

}  // namespace kestrix
