// kxhost panels as a user runs it: the panel drawn after each key, the
// analysis step over the plugins given, and the errors of a wrong call.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/loader_fixture.h"

namespace e2e {
namespace {

int Kxhost(const std::wstring& arguments, std::wstring* output) {
  return RunProcess(L"\"" + BinFolder() + L"kxhost.exe\" " + arguments, output);
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(KxhostPanels, KeysChangeWhatThePanelShows) {
  std::wstring out;
  ASSERT_EQ(0, Kxhost(L"panels --trace 1 --file \"in.txt=hello\" --key goto:docs --key Enter --key Home "
                      L"--key Enter --key put:in.txt --key goto:bundle.kxa --key Enter far2panel.dll "
                      L"far2archive.dll",
                      &out))
      << Narrow(out);
  EXPECT_TRUE(Contains(out, L"User: F11, picks \"Virtual panel\" from the plugins menu")) << Narrow(out);
  EXPECT_TRUE(Contains(out, L"=> entered \"docs\""));
  EXPECT_TRUE(Contains(out, L"far2panel:\\docs"));
  EXPECT_TRUE(Contains(out, L"|  readme.txt"));
  EXPECT_TRUE(Contains(out, L"=> back to \"\\\""));
  EXPECT_TRUE(Contains(out, L"=> copied \"in.txt\" in"));
  EXPECT_TRUE(Contains(out, L"host: AnalyseW(bundle.kxa) of far2archiveLoader.dll"));
  EXPECT_TRUE(Contains(out, L"KXA:bundle.kxa"));
  EXPECT_TRUE(Contains(out, L"|  alpha.txt"));
  EXPECT_TRUE(Contains(out, L"Alt      : 6Revers"));
  EXPECT_TRUE(Contains(out, L"trace: far2panel.dll"));
  EXPECT_TRUE(Contains(out, L"ExitFARW lists-outstanding 0"));
  // Open kinds, results and flags by name, not as raw numbers.
  EXPECT_TRUE(Contains(out, L"host: OpenW(OPEN_PLUGINSMENU) -> panel handle 0x")) << Narrow(out);
  EXPECT_TRUE(Contains(out, L"title \"far2panel:\\\", flags ADDDOTS|SHOWPRESERVECASE|USECRC32|SHORTCUT\n"))
      << Narrow(out);
  EXPECT_TRUE(Contains(out, L", it takes the file\n")) << Narrow(out);
  EXPECT_TRUE(Contains(out, L"host: OpenW(OPEN_ANALYSE) of far2archiveLoader.dll -> panel handle 0x")) << Narrow(out);
  EXPECT_FALSE(Contains(out, L"flags 0x")) << Narrow(out);
}

TEST(KxhostPanels, WrongCallsSayWhatIsMissing) {
  std::wstring out;
  EXPECT_EQ(2, Kxhost(L"panels", &out));
  EXPECT_TRUE(Contains(out, L"name the panel plugin first")) << Narrow(out);
  EXPECT_EQ(1, Kxhost(L"panels no-such-plugin.dll", &out));
  EXPECT_TRUE(Contains(out, L"no such file: no-such-plugin.dll")) << Narrow(out);
  // A step the session does not know is refused before the panel opens.
  for (const wchar_t* step : {L"Bogus", L"jump:docs", L"F99"}) {
    EXPECT_EQ(2, Kxhost(L"panels --key goto:docs --key " + std::wstring(step) + L" far2panel.dll", &out)) << step;
    EXPECT_TRUE(Contains(out, L"--key wants a key name")) << Narrow(out);
    EXPECT_FALSE(Contains(out, L"User: F11")) << Narrow(out);
  }
  EXPECT_EQ(0, Kxhost(L"panels --help", &out));
  EXPECT_TRUE(Contains(out, L"example: kxhost panels --key goto:docs --key Enter far2panel.dll")) << Narrow(out);
}

}  // namespace
}  // namespace e2e
