// The export names of a 32-bit PE file on disk, read from the file itself:
// nothing of the file is loaded or run.
#pragma once

#include <windows.h>

namespace kestrix {

// Sets found[i] for each of `names` that the file exports by name. False,
// with every found[i] false, when the file cannot be read or is not a
// 32-bit x86 PE image.
bool FileExportsNames(const wchar_t* path, const char* const* names, int count, bool* found);

}  // namespace kestrix
