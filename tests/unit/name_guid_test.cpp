// SHA-1 and the name-based GUIDs built on it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/configuration.h"
#include "core/name_guid.h"
#include "core/sha1.h"

using namespace kestrix;

namespace {

// Each byte gives two digits, high half first, so 0xDA becomes "da". The lower-case digits have to
// match the case of the digests written in the tests.
std::string Hex(const uint8_t* b, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[b[i] >> 4];
    s += digits[b[i] & 15];
  }
  return s;
}

std::wstring Text(const GUID& g) {
  // The braced form of a GUID is 38 characters and a terminator, so 40 fits either form. The
  // expected text in the test below has no braces.
  wchar_t b[40];
  return FormatGuid(&g, b, false);
}

}  // namespace

TEST(Sha1, KnownDigests) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    Sha1 hash;
    hash.Update(c.message.data(), c.message.size());
    uint8_t digest[20];
    hash.Final(digest);
    EXPECT_EQ(c.digest, Hex(digest, 20)) << c.message.size() << " bytes";
  }
}

TEST(Sha1, PiecesGiveTheDigestOfTheWhole) {
  const std::string message = "The quick brown fox jumps over the lazy dog, twice over, for a longer block";
  Sha1 whole;
  whole.Update(message.data(), message.size());
  uint8_t expected[20];
  whole.Final(expected);
  // SHA-1 works on 64-byte blocks, so the cuts end the first piece well inside a block, one byte
  // short of it, exactly on it and one byte past it. The message has 75 bytes, which leaves 74,
  // 12, 11 and 10 bytes for the second call.
  for (size_t cut : {size_t(1), size_t(63), size_t(64), size_t(65)}) {
    Sha1 pieces;
    pieces.Update(message.data(), cut);
    pieces.Update(message.data() + cut, message.size() - cut);
    uint8_t digest[20];
    pieces.Final(digest);
    EXPECT_EQ(Hex(expected, 20), Hex(digest, 20)) << cut;
  }
}

TEST(NameGuid, Version5OfTheRfcDnsNamespace) {
  const GUID dns = {0x6BA7B810, 0x9DAD, 0x11D1, {0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8}};
  // The length counts the characters of the name without its terminator; hashing one byte more
  // would give another GUID.
  GUID g = NameBasedGuid(dns, "python.org", 10);
  EXPECT_EQ(L"886313E1-3B8A-5372-9B90-0C9AEE199E5D", Text(g));
}

TEST(NameGuid, LoaderKeyGuidIsStableAndNamesPathAndKey) {
  GUID a = LoaderKeyGuid(L"C:\\Far\\Plugins\\Demo\\DemoLoader.dll", L"GUID");
  GUID same = LoaderKeyGuid(L"c:\\far\\plugins\\demo\\demoloader.DLL", L"GUID");
  GUID dialogs = LoaderKeyGuid(L"C:\\Far\\Plugins\\Demo\\DemoLoader.dll", L"DialogsGUID");
  GUID other = LoaderKeyGuid(L"C:\\Far\\Plugins\\Other\\DemoLoader.dll", L"GUID");
  EXPECT_EQ(0, memcmp(&a, &same, sizeof(GUID)));  // the path is taken lower-cased
  EXPECT_NE(0, memcmp(&a, &dialogs, sizeof(GUID)));
  EXPECT_NE(0, memcmp(&a, &other, sizeof(GUID)));
  // The top four bits of Data3 hold the version and the top two bits of Data4[0] the variant, so
  // the masks leave out the bits that come from the hash.
  EXPECT_EQ(0x5000, a.Data3 & 0xF000);     // version 5
  EXPECT_EQ(0x80, a.Data4[0] & 0xC0);      // RFC 4122 variant
  // Not a GUID of the namespace alone: the name is part of it.
  GUID bare = NameBasedGuid(kKestrixNamespace, "", 0);
  EXPECT_NE(0, memcmp(&a, &bare, sizeof(GUID)));
}
