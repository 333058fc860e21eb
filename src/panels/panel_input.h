// Keys, mouse and panel events for a plugin panel.
#pragma once

#include <windows.h>

#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

intptr_t WINAPI ProcessPanelInputW(WrappedPlugin* wpi, const far3::ProcessPanelInputInfo* info);
intptr_t WINAPI ProcessPanelEventW(WrappedPlugin* wpi, const far3::ProcessPanelEventInfo* info);

}  // namespace kestrix
