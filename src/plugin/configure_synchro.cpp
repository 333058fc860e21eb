/*
 * Passes the host's configuration and synchro calls on to the Far 2 exports, answering 0 when the
 * export or the needed data is absent. A configuration item arrives as a GUID and leaves as its
 * index in the instance's stored GUID list.
 */
#include "plugin/configure_synchro.h"

#include <cstring>

#include "core/trace.h"
#include "core/wrapped_plugin.h"

namespace kestrix {

namespace {

typedef far2::PFN_ConfigureW Far2Configure;
typedef far2::PFN_ProcessSynchroEventW Far2ProcessSynchroEvent;

}  // namespace

intptr_t WINAPI ConfigureW(WrappedPlugin* wpi, const far3::ConfigureInfo* info) {
  TraceScope scope(L"ConfigureW", wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.ConfigureW || wpi->mn_PluginConfigGuids <= 0 ||
      !wpi->mp_PluginConfigGuids || !info || !info->Guid)
    return 0;
  Far2Configure configure = reinterpret_cast<Far2Configure>(wpi->m_Far2Exports.ConfigureW);
  static const GUID kZero = {};
  // An all-zero GUID names no item, so the plugin is asked for its first one.
  if (memcmp(info->Guid, &kZero, sizeof(GUID)) == 0) return configure(0);
  // The position is the Far 2 item number: a match on the third GUID calls configure(2). An
  // unlisted GUID never reaches the plugin.
  for (int i = 0; i < wpi->mn_PluginConfigGuids; ++i)
    if (memcmp(&wpi->mp_PluginConfigGuids[i], info->Guid, sizeof(GUID)) == 0) return configure(i);
  return 0;
}

intptr_t WINAPI ProcessSynchroEventW(WrappedPlugin* wpi,
                                     const far3::ProcessSynchroEventInfo* info) {
  TraceScope scope(L"ProcessSynchroEventW", wpi->ms_PluginFile);
  if (!wpi->m_Far2Exports.ProcessSynchroEventW || !info) return 0;
  return reinterpret_cast<Far2ProcessSynchroEvent>(wpi->m_Far2Exports.ProcessSynchroEventW)(
      (int)info->Event, info->Param);
}

}  // namespace kestrix
