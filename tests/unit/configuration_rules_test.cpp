// Value rules of the INI keys, one table per key.
#include <gtest/gtest.h>

#include "core/configuration.h"

using namespace kestrix;

TEST(ConfigurationRules, IntegerKeysFallBackOutsideTheirRange) {
  // The analyze mode accepts 1 to 3 and otherwise becomes 2; the other key is 1 only for exactly
  // 1. Values are not masked, so 7 gives 2 and not 3.
  struct Case { int value, analyze, oldPut; } cases[] = {
    {0, 2, 0}, {1, 1, 1}, {2, 2, 0}, {3, 3, 0}, {5, 2, 0}, {7, 2, 0}, {-1, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.analyze, AnalyzeModeFromInt(c.value)) << c.value;
    EXPECT_EQ(c.oldPut, OldPutFilesParamsFromInt(c.value)) << c.value;
  }
}

TEST(ConfigurationRules, MinFarVersionNeedsLowerCaseHexPrefix) {
  // Digits are read up to the first character that is not hexadecimal, so "0x7080200zz" is applied
  // as 0x7080200. The bare prefix "0x" also counts and gives 0.
  struct Case { const wchar_t* text; bool applied; DWORD value; } cases[] = {
    {L"0x0123", true, 0x123},
    {L"0X0123", false, 0},
    {L"0", false, 0},
    {L"0x00000000", true, 0},
    {L"0x7080200zz", true, 0x7080200},
    {L"0xABCDEF01", true, 0xABCDEF01},
    {L"0x", true, 0},
    {L"123", false, 0},
  };
  for (const Case& c : cases) {
    // The marker shows that rejected text leaves the caller's value untouched.
    DWORD v = 0xDEADBEEF;
    EXPECT_EQ(c.applied, ParseMinFarVersion(c.text, &v)) << c.text;
    EXPECT_EQ(c.applied ? c.value : 0xDEADBEEF, v) << c.text;
  }
}

TEST(ConfigurationRules, VersionTextGivesFiveNumbers) {
  // A lone number is not enough: "3" gives all zeros. In the fifth place 2 is kept while 9 becomes
  // 0.
  struct Case { const wchar_t* text; DWORD v[5]; } cases[] = {
    {L"2.5", {2, 5, 0, 0, 0}},
    {L"3", {0, 0, 0, 0, 0}},
    {L"1.2.3.4.9", {1, 2, 3, 4, 0}},
    {L"1.2.3.4.2", {1, 2, 3, 4, 2}},
    {L"1.0.0.0", {1, 0, 0, 0, 0}},
    {L"4.1.7", {4, 1, 7, 0, 0}},
    {L"", {0, 0, 0, 0, 0}},
    {L"x.y", {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Starting from nines proves that all five fields are written, even for empty text.
    DWORD v[5] = {9, 9, 9, 9, 9};
    ParseVersion(c.text, v);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.v[i], v[i]) << c.text << " field " << i;
  }
}

TEST(ConfigurationRules, FakeFarVersionOnlyForFar1And2) {
  // The build goes in the high word, the major version in the next byte and the minor in the
  // lowest. For 1.75.2634 these are 0x0A4A, 0x01 and 0x4B, giving 0x0A4A014B. A major version of 0
  // or 3 gives 0, as does a negative part.
  struct Case { const wchar_t* text; DWORD value; } cases[] = {
    {L"2.0.1800", 0x07080200},
    {L"1.75.2634", 0x0A4A014B},
    {L"3.0.100", 0},
    {L"2", 0x200},
    {L"2.1", 0x201},
    {L"0.5.1", 0},
    {L"2.-1.5", 0},
    {L"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, ParseFakeFarVersion(c.text)) << c.text;
}

TEST(ConfigurationRules, FormatGuidPlainQuotedAndNull) {
  const GUID g = {0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  // Room for 36 characters of GUID text, two quotes and the terminator.
  wchar_t buf[39];
  EXPECT_STREQ(L"0123ABCD-4567-89EF-0123-456789ABCDEF", FormatGuid(&g, buf, false));
  EXPECT_STREQ(L"\"0123ABCD-4567-89EF-0123-456789ABCDEF\"", FormatGuid(&g, buf, true));
  EXPECT_STREQ(L"00000000-0000-0000-0000-000000000000", FormatGuid(nullptr, buf, false));
}

TEST(ConfigurationRules, GuidTextWithOrWithoutBracesInEitherCase) {
  const wchar_t kUpper[] = L"D2E6577E-0A1B-4C2D-8E3F-405162738495";
  // Braces must come as a pair or not at all, and dashes and digit counts must match exactly.
  struct Case {
    const wchar_t* text;
    bool accepted;
  } cases[] = {
      {L"D2E6577E-0A1B-4C2D-8E3F-405162738495", true},
      {L"d2e6577e-0a1b-4c2d-8e3f-405162738495", true},
      {L"{D2E6577E-0A1B-4C2D-8E3F-405162738495}", true},
      {L"{d2e6577e-0A1B-4c2d-8E3F-405162738495}", true},
      {L"{D2E6577E-0A1B-4C2D-8E3F-405162738495", false},
      {L"D2E6577E-0A1B-4C2D-8E3F-405162738495}", false},
      {L"(D2E6577E-0A1B-4C2D-8E3F-405162738495)", false},
      {L"{{D2E6577E-0A1B-4C2D-8E3F-405162738495}}", false},
      {L"D2E6577E0A1B4C2D8E3F405162738495", false},
      {L"D2E6577E-0A1B-4C2D-8E3F-40516273849", false},
      {L"D2E6577E-0A1B-4C2D-8E3F-4051627384955", false},
      {L"D2E6577E-0A1B-4C2D-8E3F_405162738495", false},
      {L"G2E6577E-0A1B-4C2D-8E3F-405162738495", false},
      {L"not a guid", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    GUID g = {};
    EXPECT_EQ(c.accepted, GuidFromText(c.text, &g)) << c.text;
    // Accepted text is formatted again, which proves that every spelling yields the same GUID and
    // that output is in upper case without braces.
    if (c.accepted) {
      wchar_t buf[39];
      EXPECT_STREQ(kUpper, FormatGuid(&g, buf, false)) << c.text;
    }
  }
  GUID g;
  EXPECT_FALSE(GuidFromText(nullptr, &g));
}
