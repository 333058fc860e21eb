// kxhost panels: a panel session in the simulated Far 3 host. The first
// plugin opens its panel from the plugins menu; the user's keys follow; a
// file entered in the panel goes through the host's analysis step over all
// the plugins given. Each step prints what the user did, what the host did,
// the panel as Far 3 would draw it, and the Kestrix trace lines of the step.
#include "kxhost_panels.h"

#include <windows.h>

#include <string>
#include <vector>

#include "kxhost_plugin_files.h"
#include "plugin_folder.h"
#include "plugin_panel.h"
#include "plugin_problems.h"
#include "sim_host.h"

namespace kxhost {

using simhost::HostedPlugin;
using simhost::PanelSession;
using simhost::PluginFolder;
using simhost::SimHost;

// Built on the first call and kept for the life of the program, so the address that kCommands
// stores stays valid.
const OptionTable& PanelsOptions() {
  static const OptionTable options = {
      {L"key", L"NAME",
       L"A key the user presses in the panel (Enter, F5, F6, F7, F8, Alt+F6, Ctrl+0, Down, Ins ...) or a "
       L"typed action: goto:NAME puts the cursor on an item, click:NAME clicks it with the mouse, "
       L"select:NAME selects it, mkdir:NAME is F7 with "
       L"NAME typed, put:FILE copies FILE from the other panel in, cmd:TEXT types TEXT on the command line. "
       L"Used in order.",
       L"--key goto:docs --key Enter far2panel.dll", false},
      {L"file", L"NAME=TEXT", L"A file placed in the other panel's folder before the session starts.",
       L"--file \"notes.txt=hello\" far2panel.dll", false},
      {L"width", L"N", L"Width of the drawn panel (default 64).", L"--width 80 far2panel.dll", true},
      {L"trace", L"N", L"Kestrix trace lines shown per step (default 3, 0 for none).",
       L"--trace 0 far2panel.dll", true},
      {L"title", L"TEXT", L"A heading printed first.", L"--title \"A panel session\" far2panel.dll", false},
      {L"about", L"TEXT", L"One line under the heading: what the scene shows.",
       L"--about \"The user copies a file out.\" far2panel.dll", false},
  };
  return options;
}

namespace {

// Converts to UTF-8 in two calls, the first only measuring. The length -1 makes the count include
// the terminating null, which the resize drops: "abc" measures 4 and ends as 3 bytes. A failed
// conversion starts from one byte and so ends as an empty string.
std::string Narrow(const std::wstring& text) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 1), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}


// For a bare name find_last_of gives npos, and npos + 1 wraps to 0, so the whole name comes back.
std::wstring Leaf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

void PrintPicture(const std::wstring& picture) {
  size_t start = 0;
  // A newline at the end adds no blank line: "a\nb\n" prints two lines, then start equals the size
  // and the loop stops. Empty lines inside the picture are kept.
  while (start < picture.size()) {
    size_t end = picture.find(L'\n', start);
    if (end == std::wstring::npos) end = picture.size();
    Line(L"    " + picture.substr(start, end - start));
    start = end + 1;
  }
}

// What the host did since `from`, and the first trace lines of the step.
void PrintStep(PanelSession& session, SimHost& host, size_t* mark, size_t traceLines) {
  // CallTexts covers the whole session, so *mark remembers how many entries earlier steps printed
  // and is moved to the end afterwards.
  const std::vector<std::wstring> calls = session.CallTexts();
  for (size_t i = *mark; i < calls.size(); ++i) Line(L"  host: " + calls[i]);
  *mark = calls.size();
  if (traceLines) {
    std::vector<std::wstring> trace = host.TraceLines();
    size_t shown = 0;
    for (const std::wstring& line : trace) {
      // Skipped before the count, so these lines do not use up the limit.
      if (line.find(L"-end-") != std::wstring::npos) continue;
      // With a limit of 3, the first three lines print while shown goes from 0 to 3; a fourth
      // prints the dots instead and ends the loop.
      if (shown++ == traceLines) {
        Line(L"  trace: ...");
        break;
      }
      Line(L"  trace: " + line);
    }
    // Emptied even when lines were cut off, so the next step shows only its own trace.
    host.ClearTrace();
  }
}

}  // namespace

// Works in stages: check the arguments, lay out a folder, load the plugins and play the keys in an
// inner block, then report the logs. Mistakes in the arguments return 2 and missing files 1; a
// plugin that opens no panel is noted as a problem while the status stays 0, for
// WithPluginProblems to raise to 3.
int RunPanels(const ParsedArgs& args) {
  if (args.positional.empty()) {
    Error(L"panels: name the panel plugin first, then any plugins that open files (see kxhost panels --help)");
    return 2;
  }
  std::vector<std::wstring> paths;
  for (const std::wstring& typed : args.positional) {
    std::wstring found = FindPlugin(typed);
    if (found.empty()) {
      Error(L"panels: no such file: " + typed);
      return 1;
    }
    paths.push_back(found);
  }
  // Checks the whole list before a folder is made or a plugin loaded, so a typing mistake in the
  // last key does not stop a session halfway.
  for (const std::wstring& key : args.Values(L"key")) {
    if (!simhost::IsPanelStep(key)) {
      Error(L"panels: --key wants a key name (F5, Alt+F6, Enter) or goto:, click:, select:, mkdir:, put:, cmd:, "
            L"not \"" + key + L"\"");
      return 2;
    }
  }
  // Has decides about the default, not the value, so --trace 0 really means no trace lines rather
  // than falling back to 3.
  const size_t width = args.Has(L"width") ? (size_t)_wtoi(args.Last(L"width").c_str()) : 64;
  const size_t traceLines = args.Has(L"trace") ? (size_t)_wtoi(args.Last(L"trace").c_str()) : 3;

  std::wstring title = args.Last(L"title");
  Line(L"=== " + (title.empty() ? std::wstring(L"A panel session in the simulated Far 3 host") : title) + L" ===");
  if (args.Has(L"about")) Line(args.Last(L"about"));

  // Declared outside the session block because the loaders are loaded from this folder and the
  // logs are read from it after the host is gone.
  PluginFolder folder;
  if (!folder.Create(L"panels")) {
    Error(L"panels: cannot make a folder under %TEMP%");
    return 1;
  }
  std::wstring bin = simhost::ExecutableFolder();
  if (!folder.CopyIn(bin + L"Kestrix.dll")) {
    Error(L"panels: no Kestrix.dll next to kxhost.exe");
    return 1;
  }
  for (const std::wstring& path : paths) {
    std::wstring name = Leaf(path);
    std::wstring loader = simhost::LoaderNameFor(name);
    // Each plugin gets its own copy of the loader plus an INI file that ties the two together: for
    // far2panel.dll it holds PluginFile=far2panel.dll under [Plugin].
    if (!folder.CopyIn(bin + L"KestrixLoader.dll", loader) || !folder.CopyIn(path) ||
        !folder.WriteBytes(simhost::IniNameFor(loader), "[Plugin]\r\nPluginFile=" + Narrow(name) + "\r\n")) {
      Error(L"panels: cannot lay out " + name);
      return 1;
    }
  }
  CreateDirectoryW(folder.File(L"other").c_str(), nullptr);
  CreateDirectoryW(folder.File(L"temp").c_str(), nullptr);
  for (const std::wstring& entry : args.Values(L"file")) {
    // Splits at the first equals sign, so "a.txt=x=y" makes a.txt with the text "x=y". Without
    // one, the whole entry is the name and the file is empty.
    size_t eq = entry.find(L'=');
    std::wstring name = entry.substr(0, eq);
    std::wstring text = eq == std::wstring::npos ? std::wstring() : entry.substr(eq + 1);
    folder.WriteBytes(L"other\\" + name, Narrow(text));
  }
  Line(L"Plugins in " + folder.Path() + L", the other panel shows " + folder.File(L"other"));

  int status = 0;
  {
    // The block sets when the session ends: session is destroyed before the host it was built on,
    // and both are gone before the logs are read below.
    SimHost host;
    PanelSession session(host, folder.File(L"other"), folder.File(L"temp"));
    std::vector<HostedPlugin*> plugins;
    std::vector<simhost::PluginInfoCopy> infos;
    for (const std::wstring& path : paths) {
      HostedPlugin* p = host.Load(folder.File(simhost::LoaderNameFor(Leaf(path))));
      if (!p->Loaded()) {
        Error(L"panels: the loader of " + Leaf(path) + L" did not load");
        return 1;
      }
      // Far 3 asks for the global info first, then passes the startup info, and only then asks for
      // the menu items; keep this order.
      p->GetGlobalInfo();
      p->SetStartupInfo();
      infos.push_back(p->GetPluginInfo());
      plugins.push_back(p);
      session.AddPlugin(p);
    }
    // Drops the trace of loading, so the first step shows only what opening the panel caused.
    host.ClearTrace();
    size_t mark = 0;
    Line();
    // infos follows the order of paths, which is not empty, so index 0 is the panel plugin named
    // first.
    const simhost::MenuCopy& menu = infos[0].PluginMenu;
    // The session is about a panel: a plugin that opens none did not do its
    // job, which is named on the error output (exit code 3), as a fault is.
    const std::wstring firstLoader = folder.File(simhost::LoaderNameFor(Leaf(paths[0])));
    if (menu.Guids.empty()) {
      Line(L"The first plugin has no plugins-menu item; nothing to open.");
      simhost::NotePluginProblem(firstLoader, L"has no plugins-menu item that opens a panel");
      return 0;
    }
    Line(L"User: F11, picks \"" + (menu.Strings.empty() ? std::wstring() : menu.Strings[0]) +
         L"\" from the plugins menu");
    GUID item = menu.Guids[0];
    if (!session.OpenFromPluginsMenu(plugins[0], &item)) {
      Line(L"  the plugin opened no panel");
      simhost::NotePluginProblem(firstLoader, L"opened no panel from its plugins-menu item \"" +
                                                  (menu.Strings.empty() ? std::wstring() : menu.Strings[0]) + L"\"");
    } else {
      PrintStep(session, host, &mark, traceLines);
      PrintPicture(session.Render(width));
      // The whole panel when another one or another folder shows; the
      // items alone while the user works in the same one.
      std::wstring shown = session.Top()->Description().title;
      for (const std::wstring& key : args.Values(L"key")) {
        Line();
        Line(L"User: " + key);
        std::wstring what = session.Press(key);
        Line(L"  => " + what);
        PrintStep(session, host, &mark, traceLines);
        // A key may close the last plugin panel. This must be tested before Description is called,
        // and the keys still left are not played.
        if (!session.Top()) {
          Line(L"    (no plugin panel: Far 3 shows its file panel)");
          break;
        }
        // Compared with the title after the previous step, not the first one, so returning to an
        // earlier folder draws the whole panel again.
        const bool same = session.Top()->Description().title == shown;
        shown = session.Top()->Description().title;
        PrintPicture(session.Render(width, same));
      }
    }
    Line();
    Line(L"User quits Far 3: open panels close (ClosePanelW), then ExitFARW for every plugin.");
  }
  // Runs after the block so that lines written while the plugins shut down are counted too. The
  // log of far2panel.dll is looked for as far2panel.log.
  for (const std::wstring& path : paths) {
    std::wstring log = Leaf(path);
    log = log.substr(0, log.find_last_of(L'.')) + L".log";
    if (!folder.Exists(log)) continue;
    std::wstring text = folder.ReadText(log);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
    // Trailing line ends are already stripped, so the count is the newlines left plus one:
    // "a\nb\n" becomes "a\nb" and gives 2. An empty log gives 0.
    size_t lines = text.empty() ? 0 : 1;
    for (wchar_t c : text) lines += c == L'\n';
    Line(L"The plugin's own log " + log + L": " + std::to_wstring(lines) + L" lines; last: " +
         text.substr(text.find_last_of(L'\n') == std::wstring::npos ? 0 : text.find_last_of(L'\n') + 1));
  }
  return status;
}

}  // namespace kxhost
