/*
 * Keeps one section's text between configuration passes and rebuilds a section from it while the
 * file's attributes, size and last write time still match. IniFileNow takes those,
 * SectionFromSnapshot compares them, and KeepSnapshot stores them beside the text. `valid` alone
 * decides whether the text may be used; the block outlives a drop.
 */
#include "core/ini_snapshot.h"

#include <cwchar>

#include "core/wrapper_heap.h"

namespace kestrix {

namespace {

bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  return a.dwFileAttributes == b.dwFileAttributes && a.nFileSizeHigh == b.nFileSizeHigh &&
         a.nFileSizeLow == b.nFileSizeLow &&
         a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
         a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

}  // namespace

bool IniFileNow(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* now) {
  return path && path[0] && GetFileAttributesExW(path, GetFileExInfoStandard, now) &&
         !(now->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SectionFromSnapshot(const IniSnapshot* snapshot, const WIN32_FILE_ATTRIBUTE_DATA& now,
                         IniSection* section, const wchar_t* file, const wchar_t* name) {
  if (!snapshot->valid || !SameFile(snapshot->file, now)) return false;
  IniSectionFromText(section, file, name, snapshot->text);
  return true;
}

void KeepSnapshot(IniSnapshot* snapshot, const IniSection* section,
                  const WIN32_FILE_ATTRIBUTE_DATA& before) {
  snapshot->valid = false;
  if (HasIniChanges(section)) return;  // not the file's content
  size_t chars = 0;
  wchar_t* text = IniSectionText(section, &chars);
  // The capacity starts at 0, so the first text is adopted as the block. Later, 60 characters are
  // copied into a block of 100, while 120 replace it.
  if (chars > snapshot->capacity) {
    WrapperFree(snapshot->text);
    snapshot->text = text;
    snapshot->capacity = chars;
  } else {
    wmemcpy(snapshot->text, text, chars);
    WrapperFree(text);
  }
  // Taken before the read: a write during it leaves these data older than the file, so the next
  // comparison fails.
  snapshot->file = before;
  snapshot->valid = true;
}

void DropSnapshot(IniSnapshot* snapshot) { snapshot->valid = false; }

void FreeSnapshot(IniSnapshot* snapshot) {
  WrapperFree(snapshot->text);
  snapshot->text = nullptr;
  snapshot->capacity = 0;
  snapshot->valid = false;
}

}  // namespace kestrix
