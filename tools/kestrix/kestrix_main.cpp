// kestrix: the console tool that ships with Kestrix. It tells whether a
// plugin can be wrapped (check) and installs or removes the loader next
// to it (install, uninstall).
#include <windows.h>

#include <string>
#include <vector>

#include "core/wrapper_heap.h"
#include "kxhost_cli.h"
#include "plugin_check.h"
#include "plugin_install.h"

namespace kestrix_tool {
namespace {

using kxhost::Command;
using kxhost::Error;
using kxhost::Line;
using kxhost::OptionTable;
using kxhost::ParsedArgs;

// A null value name makes an option a switch, which RunCheck asks for with Has; the options of
// install name their value and are read with Last.
const OptionTable kCheckOptions = {
    {L"json", nullptr, L"Prints one JSON document instead of text, for scripts.", L"--json MyPlugin.dll", false},
    {L"no-load", nullptr,
     L"Only reads the file; does not load Far 2 plugins in the simulated host (no menu items, no minimum version).",
     L"--no-load MyPlugin.dll", false},
};

const OptionTable kInstallOptions = {
    {L"far", L"DIR",
     L"Where Far.exe is. A Kestrix.dll next to it serves every plugin, so none is copied into the plugin's folder.",
     L"--far \"C:\\Program Files\\Far Manager\" \"C:\\Program Files\\Far Manager\\Plugins\\MyPlugin\"", false},
    {L"plugin", L"NAME", L"Which Far 2 plugin to wrap, when the folder holds several.",
     L"--plugin MyPlugin.dll C:\\Far\\Plugins\\MyPlugin", false},
    {L"loader", L"NAME", L"The name of the loader's copy (default: the plugin's name with Loader.dll).",
     L"--loader MyPlugin3.dll C:\\Far\\Plugins\\MyPlugin", false},
};

// wmain dereferences the options pointer of the command it runs, so one without options still
// needs a table.
const OptionTable kNoOptions = {};

int RunCheck(const ParsedArgs& args) {
  // Exactly one path is accepted. Exit code 2 marks a wrong command line, apart from the 1 of a
  // check that found nothing to wrap.
  if (args.positional.size() != 1) {
    Error(L"check: name one plugin DLL or plugin folder (see kestrix check --help)");
    return 2;
  }
  CheckOptions options;
  // no-load switches the probe off, so this is the reverse of the option.
  options.probe = !args.Has(L"no-load");
  std::vector<ModuleReport> reports = CheckPath(args.positional[0], options);
  if (args.Has(L"json"))
    Line(ToJson(reports).Json());
  else
    PrintText(reports);
  // The exit code covers the whole path: one DLL that can be wrapped is enough for 0, while a
  // folder with none gives 1. A plugin that matched but failed to start in the simulated host does
  // not count.
  return AnyWrappable(reports) ? 0 : 1;
}

int RunInstall(const ParsedArgs& args) {
  if (args.positional.size() != 1) {
    Error(L"install: name one plugin folder (see kestrix install --help)");
    return 2;
  }
  InstallOptions options;
  options.folder = args.positional[0];
  options.farFolder = args.Last(L"far");
  options.plugin = args.Last(L"plugin");
  options.loaderName = args.Last(L"loader");
  return Install(options);
}

int RunUninstall(const ParsedArgs& args) {
  if (args.positional.size() != 1) {
    Error(L"uninstall: name one plugin folder (see kestrix uninstall --help)");
    return 2;
  }
  return Uninstall(args.positional[0]);
}

// wmain finds the command here by name, parses its arguments with its own option table and calls
// its function; PrintHelp walks the same array. A new command needs an entry here, while the
// examples in PrintHelp are written out separately.
const Command kCommands[] = {
    {L"check", L"<plugin DLL or folder>",
     L"Says whether the file (or each DLL of the folder) is a Far 2 Unicode plugin, a Far 3 plugin, an ANSI Far 1 "
     L"plugin or not a plugin, and why. For a Far 2 plugin it lists its Far 2 exports, the Far 3 exports the loader "
     L"will offer for it, the minimum Far version it asks for, whether it imports GetProcAddress, the INI file "
     L"Kestrix would write or has written, and its menu items as GetPluginInfoW reports them in the simulated host. "
     L"Exit code 0 when Kestrix can wrap it, 1 when not.",
     &kCheckOptions, &RunCheck},
    {L"install", L"<plugin folder>",
     L"Checks the folder, then copies KestrixLoader.dll into it as <plugin>Loader.dll and Kestrix.dll beside it, "
     L"and records what it added. Refuses a folder without a Far 2 plugin or with a loader already.",
     &kInstallOptions, &RunInstall},
    {L"uninstall", L"<plugin folder>",
     L"Removes what kestrix install added to the folder, and nothing else.", &kNoOptions, &RunUninstall},
};

void PrintHelp() {
  Line(L"kestrix: runs Far Manager 2 plugins in Far Manager 3 through Kestrix.");
  Line();
  Line(L"usage: kestrix <command> [options] <path>");
  Line(L"       kestrix <command> --help     shows the options of one command, with an example each");
  Line();
  for (const Command& command : kCommands) {
    Line(L"  " + std::wstring(command.name) + L" " + command.arguments);
    Line(L"      " + std::wstring(command.summary));
  }
  Line();
  Line(L"Examples:");
  Line(L"  kestrix check C:\\Far\\Plugins\\MyPlugin");
  Line(L"  kestrix check --json C:\\Far\\Plugins\\MyPlugin\\MyPlugin.dll");
  Line(L"  kestrix install C:\\Far\\Plugins\\MyPlugin");
  Line(L"  kestrix uninstall C:\\Far\\Plugins\\MyPlugin");
  Line();
  Line(L"Exit codes: 0 done (check: Kestrix can wrap it), 1 not possible or refused, 2 a wrong command line.");
}

}  // namespace
}  // namespace kestrix_tool

int wmain(int argc, wchar_t** argv) {
  using namespace kestrix_tool;
  kxhost::SetProgramName(L"kestrix");
  // The INI code of Kestrix the tool shares allocates from its private heap.
  if (!kestrix::CreateWrapperHeap()) {
    kxhost::Error(L"cannot create a heap");
    return 1;
  }
  // Stays empty without arguments, so the comparisons below never read a missing argv entry.
  std::wstring first = argc > 1 ? argv[1] : L"";
  if (argc < 2 || first == L"--help" || first == L"-h" || first == L"/?" || first == L"help") {
    PrintHelp();
    // Help that was asked for is a success; a bare call prints the same text but is a wrong
    // command line.
    return argc < 2 ? 2 : 0;
  }
  for (const kxhost::Command& command : kCommands) {
    if (first != command.name) continue;
    // argc is at least 2 here, so the range from argv + 2 is at worst empty. A failing ParseArgs
    // means exit code 2, except that a missing file gives 1.
    kxhost::ParsedArgs args;
    if (!kxhost::ParseArgs(command.name, *command.options, std::vector<std::wstring>(argv + 2, argv + argc), &args))
      return args.missingFile ? 1 : 2;
    // Comes before run, so --help works without the path that the commands insist on.
    if (args.help) {
      kxhost::PrintCommandHelp(command);
      return 0;
    }
    return command.run(args);
  }
  // Reached when no name in the table matched; the comparison is exact, so Check with a capital is
  // unknown.
  Error(L"unknown command \"" + first + L"\" (kestrix --help lists them)");
  return 2;
}
