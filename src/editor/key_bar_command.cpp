/*
 * Null and -1 go back untouched, and any other key bar is converted into the caller's record,
 * which must outlive the host call that uses it.
 */
#include "editor/key_bar_command.h"

#include <cstring>

#include "api/far2.h"
#include "panels/key_bar.h"

namespace kestrix {

void* KeyBarCommandParam(WrappedPlugin* wpi, void* Param, far3::FarSetKeyBarTitles* record) {
  if (!Param || Param == reinterpret_cast<void*>(-1)) return Param;
  memset(record, 0, sizeof(*record));
  record->StructSize = sizeof(*record);
  record->Titles = Far2KeyBarToFar3(wpi, static_cast<const far2::KeyBarTitles*>(Param));
  return record;
}

}  // namespace kestrix
