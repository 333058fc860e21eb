/*
 * Forwards calls to the wrapped library or the host, dropping the instance argument that the
 * target does not take. A missing target is not an error: the functions with a result answer 0,
 * and PassFreeCustomData does nothing.
 */
#include "core/passthrough_entries.h"

#include "core/wrapped_plugin.h"

namespace kestrix {

UINT_PTR WINAPI UnservedEntry(WrappedPlugin*, UINT_PTR) { return 0; }

intptr_t WINAPI PassGetCustomData(WrappedPlugin* wpi, const wchar_t* FilePath,
                                  wchar_t** CustomData) {
  // The export table holds untyped pointers, so this type must match the export's real signature
  // and calling convention.
  typedef int(WINAPI * Fn)(const wchar_t*, wchar_t**);
  if (!wpi->m_Far2Exports.GetCustomDataW) return 0;
  return reinterpret_cast<Fn>(wpi->m_Far2Exports.GetCustomDataW)(FilePath, CustomData);
}

void WINAPI PassFreeCustomData(WrappedPlugin* wpi, wchar_t* CustomData) {
  typedef void(WINAPI * Fn)(wchar_t*);
  if (wpi->m_Far2Exports.FreeCustomDataW)
    reinterpret_cast<Fn>(wpi->m_Far2Exports.FreeCustomDataW)(CustomData);
}

int WINAPI PassGetNumberOfLinks(WrappedPlugin* wpi, const wchar_t* Name) {
  // Before SetStartupInfoW the host's table is still empty.
  if (!wpi->fsf3.GetNumberOfLinks) return 0;
  return (int)wpi->fsf3.GetNumberOfLinks(Name);
}

}  // namespace kestrix
