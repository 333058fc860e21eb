// The command line of kxhost: console output, the option tables of its
// subcommands, script files, and the table of subcommands itself.
//
// A subcommand is one line in the table of kxhost_main.cpp:
//
//   {L"panels", L"<Far2PluginDll>", L"Opens the plugin's panel and lists its files.",
//    &PanelsOptions, &RunPanels},
//
// where RunPanels lives in a file of its own (host/kxhost_panels.cpp) and
// gets the parsed arguments: options in the order given, and positionals.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kxhost {

// --- output ----------------------------------------------------------------
// UTF-16 to a console, UTF-8 to a pipe or a file.
// The exit code of a session that ran but in which a plugin did not do its
// job (see plugin_problems.h).
constexpr int kPluginProblemExit = 3;

void Out(const std::wstring& text);
void Line(const std::wstring& text = std::wstring());
// "kxhost: <text>" on the error output.
void Error(const std::wstring& text);
// The name Error and the help texts use (default "kxhost"); the kestrix
// tool shares this command-line code.
void SetProgramName(const wchar_t* name);
const std::wstring& ProgramName();

// --- options -----------------------------------------------------------------
struct OptionRule {
  const wchar_t* name;     // without the dashes: L"answer"
  const wchar_t* value;    // what the value is (L"N", L"TEXT"); null for a flag
  const wchar_t* help;     // one sentence
  const wchar_t* example;  // a complete example use: L"--answer 1"
  bool numeric;            // the value must be an integer
};
typedef std::vector<OptionRule> OptionTable;

struct ParsedArgs {
  std::vector<std::pair<std::wstring, std::wstring>> options;  // name, value ("" for flags), in order
  std::vector<std::wstring> positional;
  bool help = false;
  bool missingFile = false;  // a --script file that is not there: exit code 1, not 2

  bool Has(const wchar_t* name) const;
  std::vector<std::wstring> Values(const wchar_t* name) const;
  std::wstring Last(const wchar_t* name) const;  // "" when absent
};

// Parses `args` against the table. "--help" (or "-h") anywhere sets `help`.
// "--script FILE" reads the file's lines as further arguments, in place.
// Unknown options, a missing value and a value that is not a number where
// one is wanted are reported on the error output; the result is then false.
bool ParseArgs(const std::wstring& command, const OptionTable& table, const std::vector<std::wstring>& args,
               ParsedArgs* out);

// Reads a script file: one option per line, written as on the command line
// but without the dashes ("answer 1", "msg Do you like menus?", "keep");
// "plugin NAME" adds a positional argument; blank lines and lines starting
// with '#' are skipped. The value is the rest of the line, as it stands;
// each line becomes one argument, "--answer=1", so a line without its value
// is an empty value (or a flag), never the next line.
bool ReadScript(const std::wstring& path, std::vector<std::wstring>* args, std::wstring* error);

// Strict integer parsing: optional sign, decimal or 0x hex, nothing else.
bool ParseInteger(const std::wstring& text, long long* value);

// --- subcommands --------------------------------------------------------------
typedef int (*CommandFunction)(const ParsedArgs& args);

struct Command {
  const wchar_t* name;
  const wchar_t* arguments;  // the positional part of its usage line
  const wchar_t* summary;    // what it does, one or two sentences
  const OptionTable* options;
  CommandFunction run;
};

// Prints "usage: kxhost <name> ..." and every option with its example.
void PrintCommandHelp(const Command& command);

}  // namespace kxhost
