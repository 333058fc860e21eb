// The plugin-configuration menu and synchronisation events.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

intptr_t WINAPI ConfigureW(WrappedPlugin* wpi, const far3::ConfigureInfo* info);
intptr_t WINAPI ProcessSynchroEventW(WrappedPlugin* wpi, const far3::ProcessSynchroEventInfo* info);

}  // namespace kestrix
