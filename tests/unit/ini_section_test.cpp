// A section of a profile file read in one call, looked up like the profile
// functions do, and written back in one call.
#include <gtest/gtest.h>

#include <string>

#include "core/ini_section.h"
#include "core/module_state.h"
#include "core/wrapper_heap.h"
#include "support/profile_calls.h"
#include "support/temp_folder.h"

using namespace kestrix;
using testing_support::ProfileCalls;
using testing_support::TempFolder;

namespace {

// The Plugin section lies between two others, and Other has a Title of its own, so a read that
// crosses a section border gives a wrong answer. Inside Plugin the key Title occurs twice in
// different case. The first one counts, and its value carries quotes and surrounding blanks.
const wchar_t kText[] =
    L"[Other]\r\nTitle=wrong section\r\n"
    L"[Plugin]\r\n"
    L"; Note=a comment\r\n"
    L"  Title  =  \"Quoted title\"  \r\n"
    L"title=second of the same key\r\n"
    L"Empty=\r\n"
    L"Single='x'\r\n"
    L"Half=\"open\r\n"
    L"Hex=0x1F\r\n"
    L"Negative=-12\r\n"
    L"Trailing=42abc\r\n"
    L"Junk=abc\r\n"
    L"NoEquals\r\n"
    L"[Last]\r\nKey=value\r\n";

class IniSectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleStartup(GetModuleHandleW(nullptr));
    file_ = folder_.file(L"test.ini");
    // A failed assertion here makes GoogleTest skip the test body, but TearDown still runs.
    ASSERT_TRUE(testing_support::WriteTextFile(file_, kText));
  }
  void TearDown() override { ModuleShutdown(); }
  // Asks Windows for the value at run time. An absent key comes back as "<missing>", which keeps
  // it apart from a key with an empty value such as Empty.
  std::wstring Profile(const wchar_t* section, const wchar_t* key) {
    wchar_t v[256];
    GetPrivateProfileStringW(section, key, L"<missing>", v, 256, file_.c_str());
    return v;
  }

  TempFolder folder_;
  std::wstring file_;
};

}  // namespace

TEST_F(IniSectionTest, LookupsAnswerAsTheProfileFunctionsDo) {
  IniSection s;
  ReadIniSection(&s, file_.c_str(), L"Plugin", 0);
  const wchar_t* keys[] = {L"Title", L"TITLE", L"Empty", L"Single", L"Half", L"Hex", L"Negative",
                           L"Junk", L"Missing", L"NoEquals"};
  // No expected texts are written down here: whatever the system answers for a key is the right
  // answer, also for odd lines such as NoEquals.
  for (const wchar_t* key : keys) {
    wchar_t value[256];
    bool present = GetIniText(&s, key, value, 256);
    std::wstring expected = Profile(L"Plugin", key);
    if (expected == L"<missing>") {
      EXPECT_FALSE(present) << key;
    } else {
      EXPECT_TRUE(present) << key;
      // The value is compared just for a present key, because the buffer has no defined content
      // before a successful lookup.
      EXPECT_EQ(expected, value) << key;
    }
  }
  // FindIniValue gives the raw value with its quotes, while GetIniText removes them first.
  EXPECT_STREQ(L"\"Quoted title\"", FindIniValue(&s, L"title"));  // as written
  EXPECT_EQ(nullptr, FindIniValue(&s, L"; Note"));  // a comment is no key
  wchar_t cut[5];
  EXPECT_TRUE(GetIniText(&s, L"Title", cut, 5));
  // Five characters hold four letters and the terminator. The quotes go before the cut, otherwise
  // the result would be a quote and "Quo". A cut value still counts as found.
  EXPECT_STREQ(L"Quot", cut);
  FreeIniSection(&s);
}

TEST_F(IniSectionTest, IntegersWithTheirDefaults) {
  IniSection s;
  ReadIniSection(&s, file_.c_str(), L"Plugin", 0);
  struct Case {
    const wchar_t* key;
    // 0x1F is read as hexadecimal, 31, and 42abc stops at the first letter, 42. Junk is present
    // but has no digits, so it gives 0, while an empty or missing value gives the default 7.
    int value;
  } cases[] = {{L"Hex", 31}, {L"Negative", -12}, {L"Trailing", 42}, {L"Junk", 0},
               {L"Empty", 7}, {L"Missing", 7}};
  for (const Case& c : cases) EXPECT_EQ(c.value, GetIniInt(&s, c.key, 7)) << c.key;
  // The system function returns UINT, so -12 has to be cast before the comparison. Hex is checked
  // against its constant alone.
  for (const wchar_t* key : {L"Negative", L"Trailing", L"Junk", L"Empty", L"Missing"})
    EXPECT_EQ((UINT)GetIniInt(&s, key, 7), GetPrivateProfileIntW(L"Plugin", key, 7, file_.c_str())) << key;
  FreeIniSection(&s);
}

TEST_F(IniSectionTest, OneReadAndOneWrite) {
  ProfileCalls calls;
  ASSERT_TRUE(calls.Installed());
  // Taken before the first read. The same count at the end shows that both rounds gave back every
  // block they took.
  const long blocks = WrapperHeapLiveBlocks();
  IniSection s;
  ReadIniSection(&s, file_.c_str(), L"Plugin", 0);
  EXPECT_EQ(1, calls.Reads());
  EXPECT_FALSE(HasIniChanges(&s));
  EXPECT_TRUE(WriteIniChanges(&s));  // nothing to write
  EXPECT_EQ(0, calls.Writes());

  SetIniValue(&s, L"Empty", L"filled");
  EXPECT_TRUE(HasIniChanges(&s));
  EXPECT_TRUE(WriteIniChanges(&s));
  EXPECT_EQ(1, calls.Writes());
  EXPECT_EQ(0, calls.SectionWrites());  // one key: written alone
  EXPECT_EQ(L"filled", Profile(L"Plugin", L"Empty"));
  FreeIniSection(&s);

  // Sets the counters back, so that the write counted below belongs to the second round.
  calls.Reset();
  ReadIniSection(&s, file_.c_str(), L"Plugin", 0);
  SetIniValue(&s, L"Hex", L"0x20");
  SetIniValue(&s, L"Added", L"one");
  SetIniValue(&s, L"Added", L"two");  // set twice, written once
  SetIniValue(&s, L"Other", L"three");
  // A pending value is found before it is written, and in any letter case.
  EXPECT_EQ(L"two", std::wstring(FindIniValue(&s, L"added")));
  EXPECT_TRUE(WriteIniChanges(&s));
  // Four calls changed three keys, Hex, Added and Other, and they still reach the file in a single
  // write.
  EXPECT_EQ(1, calls.Writes());
  FreeIniSection(&s);
  EXPECT_EQ(blocks, WrapperHeapLiveBlocks());

  EXPECT_EQ(L"0x20", Profile(L"Plugin", L"Hex"));
  EXPECT_EQ(L"two", Profile(L"Plugin", L"Added"));
  EXPECT_EQ(L"three", Profile(L"Plugin", L"Other"));
  EXPECT_EQ(L"Quoted title", Profile(L"Plugin", L"Title"));  // quotes kept in the file
  EXPECT_EQ(L"-12", Profile(L"Plugin", L"Negative"));
  // The other sections are untouched.
  EXPECT_EQ(L"wrong section", Profile(L"Other", L"Title"));
  EXPECT_EQ(L"value", Profile(L"Last", L"Key"));
}

TEST_F(IniSectionTest, MissingFileAndMissingSectionAreEmpty) {
  IniSection s;
  ReadIniSection(&s, folder_.file(L"none.ini").c_str(), L"Plugin", 0);
  // A file that does not exist is no error: the section is empty, lookups give null, and it is
  // freed like any other.
  EXPECT_EQ(0, s.count);
  EXPECT_EQ(nullptr, FindIniValue(&s, L"Title"));
  FreeIniSection(&s);
  ReadIniSection(&s, file_.c_str(), L"Absent", 0);
  EXPECT_EQ(0, s.count);
  FreeIniSection(&s);
}

TEST_F(IniSectionTest, LargeSectionIsReadWhole) {
  std::wstring text = L"[Plugin]\r\n";
  for (int i = 0; i < 3000; ++i) text += L"Key" + std::to_wstring(i) + L"=value number " + std::to_wstring(i) + L"\r\n";
  ASSERT_TRUE(testing_support::WriteTextFile(file_, text));
  // The text has 78,790 characters, so 0 and 16 are far too small. The hint may steer the first
  // buffer but must not limit what is read.
  for (unsigned long long hint : {0ull, 16ull, (unsigned long long)text.size()}) {
    IniSection s;
    ReadIniSection(&s, file_.c_str(), L"Plugin", hint);
    EXPECT_EQ(3000, s.count) << hint;
    EXPECT_STREQ(L"value number 2999", FindIniValue(&s, L"Key2999")) << hint;
    FreeIniSection(&s);
  }
}
