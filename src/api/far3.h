// Far Manager 3 plugin API, build 3000, 32-bit: every record, function type
// and constant Kestrix uses on the host side, in namespace far3. The records
// match the host's layout byte for byte; each one is guarded by
// static_asserts on its size and member offsets.
#pragma once

#include "api/far3_base.h"      // flag typedefs, VersionInfo, FarColor, FarKey
#include "api/far3_commands.h"  // command numbers of the control services
#include "api/far3_info.h"      // GlobalInfo, PluginInfo, PF_*
#include "api/far3_open.h"      // OpenW records, OPENFROM, OPM_*, macro values, ExitInfo
#include "api/far3_ui.h"        // menus, messages, help, input box
#include "api/far3_panel.h"     // panel items, panel exports, PanelControl records
#include "api/far3_dialog.h"    // dialog items, DM_/DN_ messages, list records
#include "api/far3_editor.h"    // EditorControl, ViewerControl, editor/viewer events
#include "api/far3_control.h"   // AdvControl records, plugins, regexp, synchro
#include "api/far3_settings.h"  // SettingsControl
#include "api/far3_startup.h"   // PluginStartupInfo, FarStandardFunctions
#include "api/far3_macro.h"     // MacroControl
