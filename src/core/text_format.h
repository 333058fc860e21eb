// printf-style formatting into fixed wide buffers: always terminated, cut
// to capacity. Use %ls for wide strings (portable across runtimes).
#pragma once

#include <cstddef>

namespace kestrix {

// Returns the number of characters stored (without the terminator).
int FormatText(wchar_t* buffer, size_t chars, const wchar_t* format, ...);

}  // namespace kestrix
