// The demo subcommand of kxhost.
#pragma once

#include "kxhost_cli.h"

namespace kxhost {

const OptionTable& DemoOptions();
int RunDemo(const ParsedArgs& args);

}  // namespace kxhost
