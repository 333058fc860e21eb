// The panels subcommand of kxhost.
#pragma once

#include "kxhost_cli.h"

namespace kxhost {

const OptionTable& PanelsOptions();
int RunPanels(const ParsedArgs& args);

}  // namespace kxhost
