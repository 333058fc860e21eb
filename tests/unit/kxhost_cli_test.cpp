// The command-line code kxhost and the kestrix tool share: strict numbers,
// option tables, inline values, flags, script files and their nesting.
#include <gtest/gtest.h>

#include <windows.h>

#include "kxhost_cli.h"
#include "plugin_folder.h"

namespace {

using kxhost::OptionTable;
using kxhost::ParsedArgs;

TEST(KxhostCliParse, IntegersAreStrict) {
  struct Case {
    const wchar_t* text;
    bool ok;
    long long value;
  } const kCases[] = {
      {L"0", true, 0},          {L"17", true, 17},      {L"-1", true, -1},  {L"+4", true, 4},
      {L"0x1F", true, 31},      {L"0X1f", true, 31},    {L"-0x10", true, -16},
      {L"", false, 0},          {L"x", false, 0},       {L"1x", false, 0},  {L"0x", false, 0},
      {L"-", false, 0},         {L" 1", false, 0},      {L"1 ", false, 0},  {L"1.5", false, 0},
      {L"0x1G", false, 0},      {L"99999999999999999999", false, 0},
      {L"9223372036854775807", true, 9223372036854775807LL},
  };
  // The accepted rows fix the grammar: an optional sign, then decimal digits or 0x in either case
  // with hex digits, so -0x10 gives -16. Blanks on either side, a bare sign or a bare 0x are
  // refused, and so is a number past 9223372036854775807.
  for (const Case& c : kCases) {
    long long value = 12345;
    EXPECT_EQ(c.ok, kxhost::ParseInteger(c.text, &value)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.value, value) << c.text;
    }
  }
}

// The last field is true only for answer, the option whose value has to pass the number check. A
// null value name, as on keep, makes a flag that takes no value.
const OptionTable& Table() {
  static const OptionTable table = {
      {L"answer", L"N", L"a number", L"--answer 1", true},
      {L"msg", L"TEXT", L"a text", L"--msg hi", false},
      {L"keep", nullptr, L"a flag", L"--keep", false},
  };
  return table;
}

bool Parse(const std::vector<std::wstring>& args, ParsedArgs* out) {
  return kxhost::ParseArgs(L"test", Table(), args, out);
}

TEST(KxhostCliParse, OptionsKeepTheirOrderAndPositionalsStayApart) {
  ParsedArgs args;
  // Each option that needs a value takes the next argument whatever it looks like, so --msg
  // swallows "--not an option". The eight arguments become four options and two positionals.
  ASSERT_TRUE(Parse({L"--answer", L"2", L"a.dll", L"--msg", L"--not an option", L"--answer=0x3", L"--keep", L"b.dll"},
                    &args));
  ASSERT_EQ(4u, args.options.size());
  EXPECT_EQ(L"answer", args.options[0].first);
  EXPECT_EQ(L"2", args.options[0].second);
  EXPECT_EQ(L"--not an option", args.options[1].second);  // a value is taken as it is
  EXPECT_EQ(L"0x3", args.options[2].second);
  EXPECT_EQ(L"keep", args.options[3].first);
  // Values gathers the repeats in order and Last picks the final one. Both give the text as typed,
  // so 0x3 stays 0x3 and is not turned into 3.
  EXPECT_EQ((std::vector<std::wstring>{L"2", L"0x3"}), args.Values(L"answer"));
  EXPECT_EQ(L"0x3", args.Last(L"answer"));
  EXPECT_EQ((std::vector<std::wstring>{L"a.dll", L"b.dll"}), args.positional);
  EXPECT_FALSE(args.help);

  ParsedArgs help;
  ASSERT_TRUE(Parse({L"a.dll", L"--help"}, &help));
  EXPECT_TRUE(help.help);
}

TEST(KxhostCliParse, WrongOptionsAreRefused) {
  const std::vector<std::vector<std::wstring>> kWrong = {
      {L"--answer", L"x"}, {L"--answer"}, {L"--answer="}, {L"--msg"}, {L"--keep=1"}, {L"--colour", L"red"},
      {L"--script"},       {L"--script", L"C:\\no\\such\\file.kxs"},
  };
  // A fresh ParsedArgs for each row keeps one failed parse from affecting the next. Note that
  // --answer= counts as a missing number, and an unknown option fails instead of becoming a
  // positional.
  for (const auto& wrong : kWrong) {
    ParsedArgs args;
    EXPECT_FALSE(Parse(wrong, &args)) << wrong[0];
  }
}

class KxhostScript : public ::testing::Test {
 protected:
  simhost::PluginFolder folder;
  void SetUp() override { ASSERT_TRUE(folder.Create(L"cliscript")); }
};

TEST_F(KxhostScript, LinesBecomeOptionsInPlace) {
  // The byte order mark stands right before the '#', so it has to be dropped for the first line to
  // count as a comment. The last line is UTF-8 and ends in a bare LF, unlike the others.
  ASSERT_TRUE(folder.WriteBytes(L"s.kxs",
                                "\xEF\xBB\xBF# a comment\r\n"
                                "  answer 1  \r\n"
                                "\r\n"
                                "msg Do you like menus?\r\n"
                                "plugin far2ui.dll\r\n"
                                "keep\r\n"
                                "msg \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n"));
  ParsedArgs args;
  // The script sits between two --answer options, so the order 0, 1, 2 shows that its lines are
  // inserted where --script stands. Its plugin line ends up among the positionals.
  ASSERT_TRUE(Parse({L"--answer", L"0", L"--script", folder.File(L"s.kxs"), L"--answer", L"2"}, &args));
  EXPECT_EQ((std::vector<std::wstring>{L"0", L"1", L"2"}), args.Values(L"answer"));
  EXPECT_EQ((std::vector<std::wstring>{L"Do you like menus?", L"\u041F\u0440\u0438\u0432\u0435\u0442"}),
            args.Values(L"msg"));
  EXPECT_TRUE(args.Has(L"keep"));
  EXPECT_EQ((std::vector<std::wstring>{L"far2ui.dll"}), args.positional);
}

TEST_F(KxhostScript, BadLinesAndEndlessNestingAreRefused) {
  // Script lines go through the same number check as the command line, so "maybe" fails the whole
  // parse.
  ASSERT_TRUE(folder.WriteBytes(L"bad.kxs", "answer maybe\r\n"));
  ParsedArgs bad;
  EXPECT_FALSE(Parse({L"--script", folder.File(L"bad.kxs")}, &bad));

  // A script that includes itself ends with an error, not a hang.
  std::wstring self = folder.File(L"self.kxs");
  std::string line = "script ";
  for (wchar_t c : self) line += static_cast<char>(c);
  ASSERT_TRUE(folder.WriteBytes(L"self.kxs", line + "\r\n"));
  ParsedArgs nested;
  EXPECT_FALSE(Parse({L"--script", self}, &nested));
}

}  // namespace
