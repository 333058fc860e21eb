// The dialog subcommand of kxhost: a wrapped Far 2 plugin's dialog as Far 3
// shows it, the user's scripted input, and what the plugin read back.
#pragma once

#include "kxhost_cli.h"

namespace kxhost {

const OptionTable& DialogOptions();
int RunDialog(const ParsedArgs& args);

}  // namespace kxhost
