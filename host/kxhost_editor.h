// The editor subcommand of kxhost: Far 2 editor plugins in the host's
// editor, the user's scripted moves, menu picks and typing, the editor as
// Far 3 shows it after each, and the macro texts the host received.
#pragma once

#include "kxhost_cli.h"

namespace kxhost {

const OptionTable& EditorOptions();
int RunEditor(const ParsedArgs& args);

}  // namespace kxhost
