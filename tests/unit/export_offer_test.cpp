// Which loader exports the host may see: the bits a Far 2 library's exports
// earn, and the names each bit lets through. The kestrix tool reports the
// same answers from a plugin's file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "core/export_filter.h"
#include "core/library_loader.h"
#include "core/wrapped_plugin.h"

namespace {

using namespace kestrix;

// Checks the filter's two halves separately: which support bits a library's exports earn, and
// which names a set of bits lets through. With() builds an export record in which the named slots
// hold Marker's address; the record is only inspected, so any non-null function will do. The
// second table tries each name with no bits, all bits, its own bit alone and all but its own.
void Marker() {}

// Treats the record as a plain array of FARPROC in the order of kFar2ExportNames, so the struct's
// members and that list must stay in step. A name missing from the list sets no slot and raises no
// error.
Far2Exports With(std::initializer_list<const char*> names) {
  Far2Exports exports;
  memset(&exports, 0, sizeof(exports));
  FARPROC* slots = reinterpret_cast<FARPROC*>(&exports);
  for (const char* name : names)
    for (int i = 0; i < kFar2ExportCount; ++i)
      if (strcmp(kFar2ExportNames[i], name) == 0) slots[i] = reinterpret_cast<FARPROC>(&Marker);
  return exports;
}

TEST(ExportOffer, Far2ExportsEarnTheirBits) {
  struct Case {
    std::initializer_list<const char*> exports;
    unsigned bits;
  };
  // Either AnalyseW or OpenFilePluginW earns the analyse bit, and either editor export would do
  // for theirs. FreeCustomDataW alone earns nothing, though the bit that GetCustomDataW earns lets
  // both names through.
  const Case kCases[] = {
      {{}, 0},
      {{"SetStartupInfoW", "GetPluginInfoW", "OpenPluginW", "ExitFARW", "ProcessKeyW"}, 0},
      {{"AnalyseW"}, SUPPORTS_ANALYSE},
      {{"OpenFilePluginW"}, SUPPORTS_ANALYSE},
      {{"GetCustomDataW"}, SUPPORTS_CUSTOMDATA},
      {{"FreeCustomDataW"}, 0},
      {{"ProcessDialogEventW"}, SUPPORTS_DIALOGEVENT},
      {{"ProcessEditorInputW"}, SUPPORTS_EDITOREVENT},
      {{"ProcessEditorEventW", "ProcessEditorInputW"}, SUPPORTS_EDITOREVENT},
      {{"SetFindListW"}, SUPPORTS_FINDLIST},
      {{"ProcessViewerEventW"}, SUPPORTS_VIEWEREVENT},
      {{"GetFilesW", "PutFilesW", "DeleteFilesW"}, SUPPORTS_GETFILES | SUPPORTS_PUTFILES | SUPPORTS_DELETEFILES},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.bits, SupportedExportsOf(With(c.exports))) << c.bits;
}

TEST(ExportOffer, EachBitLetsItsExportsThrough) {
  struct Case {
    const char* name;
    unsigned bit;  // 0: always offered
  } const kCases[] = {
      {"AnalyseW", SUPPORTS_ANALYSE},           {"GetCustomDataW", SUPPORTS_CUSTOMDATA},
      {"FreeCustomDataW", SUPPORTS_CUSTOMDATA}, {"ProcessDialogEventW", SUPPORTS_DIALOGEVENT},
      {"ProcessEditorEventW", SUPPORTS_EDITOREVENT}, {"ProcessEditorInputW", SUPPORTS_EDITOREVENT},
      {"SetFindListW", SUPPORTS_FINDLIST},      {"ProcessViewerEventW", SUPPORTS_VIEWEREVENT},
      {"GetFilesW", SUPPORTS_GETFILES},         {"PutFilesW", SUPPORTS_PUTFILES},
      {"DeleteFilesW", SUPPORTS_DELETEFILES},   {"GetGlobalInfoW", 0},
      {"OpenW", 0},                             {"CloseAnalyseW", 0},
      {"GetOpenPanelInfoW", 0},                 {"KestrinGetProcAddress", 0},
  };
  const unsigned all = 0x1FF;
  for (const Case& c : kCases) {
    // With no bits set, just the names marked 0 are offered.
    EXPECT_EQ(c.bit == 0, IsExportOffered(0, c.name)) << c.name;
    EXPECT_TRUE(IsExportOffered(all, c.name)) << c.name;
    if (c.bit) {
      EXPECT_TRUE(IsExportOffered(c.bit, c.name)) << c.name;
      // Fails if a name were let through by another export's bit.
      EXPECT_FALSE(IsExportOffered(all & ~c.bit, c.name)) << c.name;
    }
  }
  // Lookups by ordinal are never filtered.
  EXPECT_TRUE(IsExportOffered(0, MAKEINTRESOURCEA(3)));
}

}  // namespace
