// kxhost: the simulated Far 3 host on the command line. Every subcommand
// is one line of kCommands below; its options and help text come from its
// own option table (see kxhost_cli.h).
#include <windows.h>

#include <string>
#include <vector>

#include "kxhost_cli.h"
#include "kxhost_demo.h"
#include "kxhost_panels.h"
#include "kxhost_dialog.h"
#include "kxhost_editor.h"
#include "kxhost_file_panels.h"
#include "plugin_problems.h"
#include "sim_host.h"

namespace kxhost {
namespace {

// Declared ahead because kCommands takes its address, while its definition further down calls
// FindCommand and so needs the finished table.
int RunScript(const ParsedArgs& args);

// Empty because run has no options of its own: the lines of its script are parsed against the
// option table of the subcommand the script picks.
const OptionTable kNoOptions = {};


// The option functions are called while this table is initialised, before wmain. PanelsOptions
// keeps its table in a function-local static, so that call builds it whatever the initialisation
// order between source files.
const Command kCommands[] = {
    {L"demo", L"<Far2PluginDll>... | --folder DIR",
     L"Lays out a fresh folder the way a user installs a Far 2 plugin (the plugin, KestrixLoader.dll renamed "
     L"after it, Kestrix.dll, all taken from the given paths or from next to kxhost.exe), loads each loader "
     L"like Far 3, opens the first plugins-menu item, and tells what the user would see, the host calls in "
     L"order, Kestrix's trace and the INI file it wrote. The folder is removed at the end unless --keep.",
     &DemoOptions(), &RunDemo},
    {L"panels", L"<Far2PanelPluginDll> [<Far2FilePluginDll>...]",
     L"Opens the first plugin's panel from the plugins menu and plays the user's keys (--key) on it: the panel "
     L"as Far 3 draws it after each step, the host's calls of the panel exports and Kestrix's trace. Files "
     L"entered in the panel go through the analysis step over every plugin given.",
     &PanelsOptions(), &RunPanels},
    {L"dialog", L"<Far2PluginDll>",
     L"Opens a plugins-menu item of a Far 2 plugin that shows a dialog, draws the dialog as Far 3 shows it, "
     L"plays the user's clicks, typing and list picks, and prints the dialog when it closes, the plugin's "
     L"messages to it and what the plugin showed afterwards.",
     &DialogOptions(), &RunDialog},
    {L"editor", L"<Far2PluginDll>...",
     L"Opens a small text in the host's editor with the given Far 2 editor plugins loaded (one folder, a loader "
     L"for each, one Kestrix.dll), plays the user's cursor moves, editor-menu picks, typing and keys, prints the "
     L"editor as Far 3 shows it after each step and the macro texts the host received.",
     &EditorOptions(), &RunEditor},
    {L"twopanels", L"<Far2PluginDll>",
     L"Shows Far 3's two file panels over two small folders, runs the first plugins-menu item of a Far 2 plugin "
     L"against them, and tells what the plugin asked of the panels and what they show afterwards.",
     &TwoPanelsOptions(), &RunTwoPanels},
    {L"run", L"<script.kxs>",
     L"Runs a script file: a line \"command NAME\" picks the subcommand (default demo), every other line is "
     L"one of its options without the dashes, \"plugin NAME\" names a plugin DLL, '#' starts a comment.",
     &kNoOptions, &RunScript},
};

// The match is exact and case-sensitive, so "Demo" does not find demo. The pointer refers into the
// static table and stays valid; null means an unknown name, which both callers turn into exit code
// 2.
const Command* FindCommand(const std::wstring& name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

void PrintHelp() {
  Line(L"kxhost: a simulated Far Manager 3 host. It loads Far 3 plugin modules (Kestrix loaders) the way");
  Line(L"Far 3 does, answers their service calls from a script instead of a screen, and prints what happened.");
  Line();
  Line(L"usage: kxhost <command> [options] [arguments]");
  Line(L"       kxhost <command> --help     shows the options of one command, with an example each");
  Line();
  Line(L"Commands:");
  // Two passes over the table: one short line per command first, then the option help of each, so
  // a new row in kCommands shows up in both.
  for (const Command& command : kCommands) Line(L"  " + std::wstring(command.name) + L" " + command.arguments);
  for (const Command& command : kCommands) {
    Line();
    Line(L"--- " + std::wstring(command.name) + L" ---");
    PrintCommandHelp(command);
  }
  Line();
  Line(L"Examples:");
  Line(L"  kxhost demo far2basic.dll");
  Line(L"  kxhost demo --answer 1 --msg \"Greet the user\" --msg \"Ask a question\" far2ui.dll");
  Line(L"  kxhost demo --folder C:\\Far\\Plugins\\MyPlugin");
  Line(L"  kxhost run session.kxs");
  Line();
  Line(L"Exit codes: 0 done, 1 a file or folder is missing or cannot be used, 2 a wrong command line,");
  Line(L"  3 the session ran but a plugin did not do its job: a wrapped plugin could not start (its error item");
  Line(L"  in the plugins menu), Far 3 refused a plugin (empty title, description or author), or a plugin call");
  Line(L"  faulted (the host caught the exception), the plugins menu lacks the --item named, or the plugin");
  Line(L"  opened no panel for kxhost panels or showed no dialog for kxhost dialog. Each is named on the error");
  Line(L"  output.");
}

int RunCommand(const Command& command, const std::vector<std::wstring>& rest) {
  ParsedArgs args;
  // Typed and scripted arguments both end up here. A failed parse gives 1 when missingFile is set
  // and 2 for any other mistake on the command line.
  if (!ParseArgs(command.name, *command.options, rest, &args)) return args.missingFile ? 1 : 2;
  if (args.help) {
    PrintCommandHelp(command);
    return 0;
  }
  return command.run(args);
}

// A session that ran to its end still fails when a plugin did not do its
// job; each problem is named on the error output.
int WithPluginProblems(int status) {
  std::vector<simhost::PluginProblem> problems = simhost::PluginProblems();
  // A nonzero status wins: a session that ended with 1 or 2 keeps that code, and noted problems
  // only turn a 0 into kPluginProblemExit.
  if (status != 0 || problems.empty()) return status;
  for (const simhost::PluginProblem& problem : problems) Error(problem.module + L": " + problem.what);
  return kPluginProblemExit;
}

int RunScript(const ParsedArgs& args) {
  if (args.positional.size() != 1) {
    Error(L"run: name one script file (see kxhost run --help)");
    return 2;
  }
  std::vector<std::wstring> lines;
  std::wstring error;
  if (!ReadScript(args.positional[0], &lines, &error)) {
    Error(L"run: " + error);
    return 1;
  }
  std::wstring name = L"demo";
  std::vector<std::wstring> rest;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::wstring kCommand = L"--command=";
    // The prefix is 10 characters long, so "--command=panels" gives "panels". Such a line is not
    // passed on; when several name a command the last one wins, and with none the name stays demo.
    if (lines[i].compare(0, kCommand.size(), kCommand) == 0) {
      name = lines[i].substr(kCommand.size());
      continue;
    }
    rest.push_back(lines[i]);
  }
  const Command* command = FindCommand(name);
  // Refusing run itself keeps a script from starting itself again without end; it gets the same
  // message as an unknown name.
  if (!command || command->run == &RunScript) {
    Error(L"run: " + args.positional[0] + L" names an unknown command \"" + name + L"\"");
    return 2;
  }
  // wmain applies WithPluginProblems to whatever comes back, so a scripted session reaches exit
  // code 3 the same way as a typed one.
  return RunCommand(*command, rest);
}

}  // namespace
}  // namespace kxhost

int wmain(int argc, wchar_t** argv) {
  using namespace kxhost;
  std::wstring first = argc > 1 ? argv[1] : L"";
  // No arguments prints the same help but exits with 2, a wrong command line; asking for help
  // exits with 0.
  if (argc < 2 || first == L"--help" || first == L"-h" || first == L"/?" || first == L"help") {
    PrintHelp();
    return argc < 2 ? 2 : 0;
  }
  const Command* command = FindCommand(first);
  if (!command) {
    Error(L"unknown command \"" + first + L"\" (kxhost --help lists them)");
    return 2;
  }
  // Set before the command runs, because a subcommand creates its own SimHost, as RunPanels does.
  simhost::SimHost::CatchFaultsInNewHosts(true);
  // Skips the program name and the subcommand; with argc 2 the range is empty and the command gets
  // no arguments.
  return WithPluginProblems(RunCommand(*command, std::vector<std::wstring>(argv + 2, argv + argc)));
}
