/*
 * Formats into a caller's fixed buffer and counts the result with wcslen, because the formatters
 * return a negative value when text is cut.
 */
#include "core/text_format.h"

#include <cstdarg>
#include <cwchar>

namespace kestrix {

int FormatText(wchar_t* buffer, size_t chars, const wchar_t* format, ...) {
  if (!buffer || chars == 0) return 0;
  va_list args;
  va_start(args, format);
#ifdef _MSC_VER
  _vsnwprintf_s(buffer, chars, _TRUNCATE, format, args);
#else
  vswprintf(buffer, chars, format, args);
#endif
  va_end(args);
  buffer[chars - 1] = 0;
  return (int)wcslen(buffer);
}

}  // namespace kestrix
