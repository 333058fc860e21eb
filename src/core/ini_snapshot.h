// The plugin's section as one configuration pass read it, kept for the
// later passes of the same instance: Far 3 starts a plugin with several
// calls (GetGlobalInfoW, SetStartupInfoW, GetPluginInfoW), each of which
// needs the configuration. A later pass takes its copy from here while the
// file still has the size, last write time and attributes it had when the
// copy was read, instead of opening and parsing the file again. A user's
// edit changes them; every start (a new instance) reads the file anew, and
// whatever writes the file drops the snapshot.
#pragma once

#include <windows.h>

#include "core/ini_section.h"

namespace kestrix {

// The block that holds the text stays with the instance once made, so that
// passes after the first neither allocate nor free.
struct IniSnapshot {
  wchar_t* text = nullptr;  // the section's entries, as IniSectionText gives them
  size_t capacity = 0;      // characters the block holds
  bool valid = false;       // the text is the file as `file` describes it
  WIN32_FILE_ATTRIBUTE_DATA file = {};  // the file before the read
};

// The file as it is now; false when there is none (or no path).
bool IniFileNow(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* now);
// When the snapshot holds the file as `now` describes it: `section` (empty
// before) becomes a copy of it and the answer is true.
bool SectionFromSnapshot(const IniSnapshot* snapshot, const WIN32_FILE_ATTRIBUTE_DATA& now,
                         IniSection* section, const wchar_t* file, const wchar_t* name);
// Keeps `section`, just read and not changed, for a file that was as
// `before` describes it when the read began.
void KeepSnapshot(IniSnapshot* snapshot, const IniSection* section,
                  const WIN32_FILE_ATTRIBUTE_DATA& before);
// The file changed (or is about to): the snapshot no longer holds it.
void DropSnapshot(IniSnapshot* snapshot);
// Gives the block back; for the end of the instance.
void FreeSnapshot(IniSnapshot* snapshot);

}  // namespace kestrix
