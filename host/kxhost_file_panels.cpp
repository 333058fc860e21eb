// kxhost twopanels: lays out a fresh folder with the plugin, the renamed
// loader and Kestrix.dll next to two small folders of files, shows Far 3's
// two file panels over those folders, runs the plugin's first plugins-menu
// item, and tells what the plugin asked of the panels, what it showed, and
// the panels afterwards with the items it selected.
#include "kxhost_file_panels.h"

#include <windows.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file_panels.h"
#include "host_call.h"
#include "host_controls.h"
#include "host_dir_lists.h"
#include "kxhost_plugin_files.h"
#include "plugin_folder.h"
#include "sim_host.h"

namespace kxhost {

using simhost::HostCall;
using simhost::SimHost;

// The table is built on the first call and shared afterwards. left and right may be repeated, one
// file per option, and RunTwoPanels gathers them; the other options go through Last, which yields
// a single value.
const OptionTable& TwoPanelsOptions() {
  static const OptionTable options = {
      {L"left", L"NAME=TEXT", L"A file in the left panel's folder with TEXT as its content (default: a small set).",
       L"--left notes.txt=hello far2compare.dll", false},
      {L"right", L"NAME=TEXT", L"A file in the right panel's folder with TEXT as its content.",
       L"--right notes.txt=hello! far2compare.dll", false},
      {L"filter", L"MASK", L"The mask of the host's panel filter (default *).", L"--filter *.txt far2compare.dll",
       false},
      {L"cmdline", L"TEXT", L"The text of Far's command line.", L"--cmdline \"mail ann@example.com\" far2regex.dll",
       false},
      {L"title", L"TEXT", L"A heading printed first.", L"--title \"Compare panels\" far2compare.dll", false},
      {L"about", L"TEXT", L"One line under the heading.", L"--about \"The user compares.\" far2compare.dll", false},
  };
  return options;
}

namespace {

// Writes one byte per character and replaces a file already there, so a name given twice keeps the
// later content. Returns false if the file cannot be created or fewer bytes were written; empty
// text is a success with 0 bytes.
bool WriteFileAt(const std::wstring& path, const std::wstring& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes(text.begin(), text.end());
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // One fixed time for every file: equal files look equal.
  FILETIME time = {0x5A000000, 0x01D9A000};
  // Creation, access and write time all get the same value. With the real clock, two files of
  // equal content could differ in time and a comparing plugin might report them as different.
  SetFileTime(file, &time, &time, &time);
  CloseHandle(file);
  return written == bytes.size();
}

// Splits at the first '=', so the content may contain more of them or be empty, while the name may
// not be empty: "a.txt=x=1" gives "a.txt" and "x=1", and "=x" is refused.
bool Split(const std::wstring& text, std::wstring* name, std::wstring* content) {
  size_t eq = text.find(L'=');
  if (eq == std::wstring::npos || eq == 0) return false;
  *name = text.substr(0, eq);
  *content = text.substr(eq + 1);
  return true;
}

// "FCTL_GETPANELITEM x26" in the order the commands first came.
std::wstring Tally(const std::vector<HostCall>& calls, const char* service,
                   std::wstring (*name)(long long)) {
  // The map sorts by command number, so the order of first appearance is kept apart in the vector.
  // Commands 7, 3, 7 come out as the name of 7 with x2, followed by the name of 3.
  std::vector<long long> order;
  std::map<long long, int> counts;
  for (const HostCall& c : calls) {
    if (c.service != service) continue;
    long long command = c.Int("Command");
    // A command new to the map starts at 0, so the test is true exactly once, on its first call,
    // and the count goes up either way.
    if (!counts[command]++) order.push_back(command);
  }
  std::wstring text;
  for (long long command : order) {
    if (!text.empty()) text += L", ";
    text += name(command);
    if (counts[command] > 1) text += L" x" + std::to_wstring(counts[command]);
  }
  // RunTwoPanels compares the result with this exact text to leave out empty sections, so the two
  // must change together.
  return text.empty() ? L"(none)" : text;
}

// The command number is the index into the array, so the names must stay in numeric order and the
// bound 5 must match their count. Other numbers are printed as digits.
std::wstring FilterCommandName(long long command) {
  const wchar_t* names[] = {L"FFCTL_CREATEFILEFILTER", L"FFCTL_FREEFILEFILTER", L"FFCTL_OPENFILTERSMENU",
                            L"FFCTL_STARTINGTOFILTER", L"FFCTL_ISFILEINFILTER"};
  return command >= 0 && command < 5 ? names[command] : std::to_wstring(command);
}

// Works like FilterCommandName, with seven names indexed from 0 and the bound 7 to be kept in step
// with them.
std::wstring RegExpCommandName(long long command) {
  const wchar_t* names[] = {L"RECTL_CREATE", L"RECTL_FREE", L"RECTL_COMPILE", L"RECTL_OPTIMIZE",
                            L"RECTL_MATCHEX", L"RECTL_SEARCHEX", L"RECTL_BRACKETSCOUNT"};
  return command >= 0 && command < 7 ? names[command] : std::to_wstring(command);
}

// Draws both panels into one text and then swaps the full folder paths for short names. The
// replacing loops search from the start each time, so they end only if the folder path is not
// empty and the short name does not contain it; "Left" and "Right" meet that for the full paths
// used here.
void ShowPanels(simhost::FilePanels& panels, const std::wstring& leftName, const std::wstring& rightName) {
  // The folders by their short names: the temporary path says nothing.
  std::wstring text = simhost::FilePanels::DescribePanel(panels.Left(), L"Left", panels.ActiveIndex() == 0);
  text += simhost::FilePanels::DescribePanel(panels.Right(), L"Right", panels.ActiveIndex() == 1);
  size_t at;
  while ((at = text.find(panels.Left().folder)) != std::wstring::npos)
    text.replace(at, panels.Left().folder.size(), leftName);
  while ((at = text.find(panels.Right().folder)) != std::wstring::npos)
    text.replace(at, panels.Right().folder.size(), rightName);
  Out(text);
  Line(L"  command line: \"" + panels.CommandLine() + L"\"");
}

}  // namespace

// Returns 2 for wrong usage or a plugin without a menu item, 1 when files or the loader fail, and
// kPluginProblemExit when the plugin is refused.
int RunTwoPanels(const ParsedArgs& args) {
  if (args.positional.size() != 1) {
    Error(L"twopanels: name one Far 2 plugin DLL (see kxhost twopanels --help)");
    return 2;
  }
  std::wstring pluginPath = FindPlugin(args.positional[0]);
  if (pluginPath.empty()) {
    Error(L"twopanels: no such file: " + args.positional[0]);
    return 1;
  }
  std::wstring pluginFile = FileName(pluginPath);
  std::wstring loader = simhost::LoaderNameFor(pluginFile);

  std::vector<std::pair<std::wstring, std::wstring>> leftFiles, rightFiles;
  // The file options are split before the folder is made, so a malformed one ends the command with
  // nothing written.
  for (const auto& option : args.options) {
    if (option.first != L"left" && option.first != L"right") continue;
    std::wstring name, content;
    if (!Split(option.second, &name, &content)) {
      Error(L"twopanels: --" + option.first + L" wants NAME=TEXT, not " + option.second);
      return 2;
    }
    (option.first == L"left" ? leftFiles : rightFiles).push_back({name, content});
  }
  // The default set is used only when neither side was given; with --left alone, the right folder
  // stays empty. The set covers the cases of a comparison: notes.txt is equal on both sides,
  // budget.txt differs in size (10 bytes against 9), and the remaining files exist on one side.
  if (leftFiles.empty() && rightFiles.empty()) {
    leftFiles = {{L"budget.txt", L"2026: 1200"}, {L"notes.txt", L"call Ann"}, {L"todo.txt", L"buy milk"},
                 {L"draft.log", L"x"}};
    rightFiles = {{L"budget.txt", L"2026: 125"}, {L"notes.txt", L"call Ann"}, {L"plan.txt", L"week 1"}};
  }

  std::wstring title = args.Last(L"title");
  Line(L"=== " + (title.empty() ? std::wstring(L"Two file panels and a Far 2 plugin") : title) + L" ===");
  if (args.Has(L"about")) Line(args.Last(L"about"));
  Line();

  std::unique_ptr<simhost::PluginFolder> folder(new simhost::PluginFolder);
  if (!LayOutPluginFolder(*folder, L"twopanels", pluginPath, loader)) return 1;
  std::wstring leftDir = folder->File(L"Left"), rightDir = folder->File(L"Right");
  // laidOut carries the first failure along: once it is false, the && skips the remaining writes
  // and the check below reports a single error.
  bool laidOut = CreateDirectoryW(leftDir.c_str(), nullptr) && CreateDirectoryW(rightDir.c_str(), nullptr);
  for (const auto& f : leftFiles) laidOut = laidOut && WriteFileAt(leftDir + L"\\" + f.first, f.second);
  for (const auto& f : rightFiles) laidOut = laidOut && WriteFileAt(rightDir + L"\\" + f.first, f.second);
  if (!laidOut) {
    Error(L"twopanels: cannot write the panels' folders");
    return 1;
  }
  Line(L"The plugin folder holds " + pluginFile + L", " + loader + L" and Kestrix.dll, and two folders of files,");
  Line(L"Left and Right, that Far 3 shows in its two file panels.");

  std::unique_ptr<SimHost> host(new SimHost);
  host->AnswerMessage(0);
  // The host lists and the filter mask are set through free functions and do not belong to this
  // host object, so they are put into a known state before the plugin starts. The counts of lists
  // and filters still out are read again at the end.
  simhost::ResetHostLists();
  std::wstring mask = args.Has(L"filter") ? args.Last(L"filter") : L"*";
  simhost::SetFilterMask(mask);
  std::unique_ptr<simhost::FilePanels> panels(new simhost::FilePanels(leftDir, rightDir));
  if (args.Has(L"cmdline")) panels->CommandLine() = args.Last(L"cmdline");

  simhost::PluginInfoCopy info;
  simhost::HostedPlugin* plugin = host->Start(folder->File(loader), nullptr, &info);
  if (!plugin->Loaded()) {
    Error(L"twopanels: Far 3 " + std::wstring(plugin->loadError ? L"cannot load " : L"refuses ") + loader);
    // A loader that cannot be loaded gives 1; one that loads but is refused gives the exit code
    // for plugin problems.
    return plugin->loadError ? 1 : kPluginProblemExit;
  }
  if (info.PluginMenu.Guids.empty()) {
    Error(L"twopanels: the plugin has no plugins-menu item");
    return 2;
  }
  std::wstring itemText = info.PluginMenu.Strings.empty() ? L"" : info.PluginMenu.Strings[0];

  Line();
  Line(L"Far 3 shows its panels (\">\" the cursor, \"*\" a selected item):");
  ShowPanels(*panels, L"Left", L"Right");
  Line();
  Line(L"The user presses F11 and picks \"" + itemText + L"\" in the plugins menu" +
       (mask == L"*" ? L"." : L"; the panel filter lets only " + mask + L" through."));
  // The call list is not cleared, so mark remembers its length, while the trace is emptied. Both
  // reports then cover the menu item's run and leave out the plugin's start.
  size_t mark = host->Calls().size();
  host->ClearTrace();
  plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[0]);
  std::vector<HostCall> all = host->Calls();
  // Cuts the calls from before the menu pick: with mark 12 and 40 calls in all, 28 remain. Both
  // iterators must come from the same vector, hence the copy in all.
  std::vector<HostCall> calls(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());

  Line();
  Line(L"What the plugin asked of Far 3 (Far 3 command numbers, records in Far 3 form):");
  Line(L"  panels:  " + Tally(calls, "PanelControl", &simhost::PanelCommandName));
  // The panels line is printed even as "(none)", but filters and regular expressions appear only
  // if the plugin used them.
  std::wstring filters = Tally(calls, "FileFilterControl", &FilterCommandName);
  if (filters != L"(none)") Line(L"  filters: " + filters);
  std::wstring regexps = Tally(calls, "RegExpControl", &RegExpCommandName);
  if (regexps != L"(none)") Line(L"  regular expressions: " + regexps);
  for (const HostCall& c : calls)
    if (c.service == "GetDirList" || c.service == "FreeDirList")
      Line(L"  " + simhost::Widen(c.service) + (c.service == "GetDirList" ? L" of the active panel's folder"
                                                                   : L" of " + std::to_wstring(c.Int("nItemsNumber")) + L" items"));
  for (const HostCall& c : calls) {
    if (c.service != "Message") continue;
    Line();
    Line(L"The plugin shows a message box:");
    for (const std::wstring& l : c.items) Line(L"  | " + l);
  }
  // The plugin may have changed files on disk, so the panels are read again before they are drawn
  // for the second time.
  panels->Left().Reload(true);
  panels->Right().Reload(true);
  Line();
  Line(L"Far 3's panels afterwards:");
  ShowPanels(*panels, L"Left", L"Right");
  Line();
  Line(L"The start of Kestrix's trace of the run:");
  std::vector<std::wstring> trace = host->TraceLinesContaining(L"psi2.");
  // Shows at most the first eight lines, as a sample; the totals follow below.
  for (size_t i = 0; i < trace.size() && i < 8; ++i) Line(L"  " + trace[i]);
  // A call leaves two trace lines, so 52 lines count as 26 calls. The opening bracket in the
  // search text keeps out functions whose names merely begin with "psi2.Control".
  Line(L"Kestrix traced " + std::to_wstring(host->TraceLinesContaining(L"psi2.Control(").size() / 2) +
       L" psi2.Control calls (each with a begin and an end line); host lists still out: " +
       std::to_wstring(simhost::LiveHostLists()) + L", filters still open: " +
       std::to_wstring(simhost::LiveFileFilters()) + L".");
  // The panels go first, then the host with its plugin, and last the folder when the function
  // returns, so that the files are no longer in use when the folder is removed.
  panels.reset();
  host.reset();
  return 0;
}

}  // namespace kxhost
