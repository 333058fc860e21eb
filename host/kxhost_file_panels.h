// The twopanels subcommand of kxhost: Far 3's two file panels over two
// small folders, a Far 2 plugin run from the plugins menu against them,
// and the panels as the user sees them afterwards.
#pragma once

#include "kxhost_cli.h"

namespace kxhost {

const OptionTable& TwoPanelsOptions();
int RunTwoPanels(const ParsedArgs& args);

}  // namespace kxhost
