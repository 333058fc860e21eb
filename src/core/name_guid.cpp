/*
 * Derives GUIDs by hashing a namespace and a name with SHA-1. Both public functions feed the
 * namespace bytes first, then the name, and let FromDigest shape the result. Any change to the
 * bytes hashed or their order changes every GUID derived, so identities already in use would no
 * longer match.
 */
#include "core/name_guid.h"

#include "core/sha1.h"

namespace kestrix {

const GUID kKestrixNamespace = {0x4B1E5D0A, 0x7C3F, 0x4E29, {0x9A, 0x61, 0x2F, 0x8D, 0x0C, 0x7B, 0x5E, 0x14}};

namespace {

// The GUID's 16 bytes in network order (Data1..Data3 big-endian).
void ToBytes(const GUID& g, uint8_t out[16]) {
  out[0] = (uint8_t)(g.Data1 >> 24);
  out[1] = (uint8_t)(g.Data1 >> 16);
  out[2] = (uint8_t)(g.Data1 >> 8);
  out[3] = (uint8_t)g.Data1;
  out[4] = (uint8_t)(g.Data2 >> 8);
  out[5] = (uint8_t)g.Data2;
  out[6] = (uint8_t)(g.Data3 >> 8);
  out[7] = (uint8_t)g.Data3;
  for (int i = 0; i < 8; ++i) out[8 + i] = g.Data4[i];
}

void AppendUtf8(Sha1& hash, const wchar_t* text) {
  for (const wchar_t* p = text; *p; ++p) {
    unsigned c = *p;
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. At the last
    // character p[1] is the terminator, which fails the test; a lone surrogate is encoded as three
    // bytes.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + ((unsigned)p[1] - 0xDC00);
      ++p;
    }
    uint8_t b[4];
    size_t n;
    if (c < 0x80) {
      b[0] = (uint8_t)c;
      n = 1;
    } else if (c < 0x800) {
      // For example, U+00E9 becomes C3 A9.
      b[0] = (uint8_t)(0xC0 | (c >> 6));
      b[1] = (uint8_t)(0x80 | (c & 0x3F));
      n = 2;
    } else if (c < 0x10000) {
      b[0] = (uint8_t)(0xE0 | (c >> 12));
      b[1] = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
      b[2] = (uint8_t)(0x80 | (c & 0x3F));
      n = 3;
    } else {
      b[0] = (uint8_t)(0xF0 | (c >> 18));
      b[1] = (uint8_t)(0x80 | ((c >> 12) & 0x3F));
      b[2] = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
      b[3] = (uint8_t)(0x80 | (c & 0x3F));
      n = 4;
    }
    hash.Update(b, n);
  }
}

GUID FromDigest(const uint8_t digest[20]) {
  uint8_t b[16];
  // The digest has 20 bytes; the last four are dropped.
  for (int i = 0; i < 16; ++i) b[i] = digest[i];
  // Only the high four bits are replaced: A7 becomes 57.
  b[6] = (uint8_t)((b[6] & 0x0F) | 0x50);  // version 5
  b[8] = (uint8_t)((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  GUID g;
  g.Data1 = (DWORD)b[0] << 24 | (DWORD)b[1] << 16 | (DWORD)b[2] << 8 | b[3];
  g.Data2 = (WORD)(b[4] << 8 | b[5]);
  g.Data3 = (WORD)(b[6] << 8 | b[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
  return g;
}

}  // namespace

GUID NameBasedGuid(const GUID& nameSpace, const void* name, size_t bytes) {
  uint8_t ns[16];
  ToBytes(nameSpace, ns);
  Sha1 hash;
  hash.Update(ns, sizeof(ns));
  hash.Update(name, bytes);
  uint8_t digest[20];
  hash.Final(digest);
  return FromDigest(digest);
}

GUID LoaderKeyGuid(const wchar_t* loaderPath, const wchar_t* key) {
  wchar_t lower[MAX_PATH + 1];
  lstrcpynW(lower, loaderPath ? loaderPath : L"", MAX_PATH + 1);
  // Paths that differ only in case give the same GUID; the key keeps its case.
  CharLowerBuffW(lower, (DWORD)lstrlenW(lower));
  uint8_t ns[16];
  ToBytes(kKestrixNamespace, ns);
  Sha1 hash;
  hash.Update(ns, sizeof(ns));
  AppendUtf8(hash, lower);
  // A "|" cannot occur in a Windows file name, so path and key cannot run into each other.
  hash.Update("|", 1);
  AppendUtf8(hash, key ? key : L"");
  uint8_t digest[20];
  hash.Final(digest);
  return FromDigest(digest);
}

}  // namespace kestrix
