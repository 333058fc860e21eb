// kxhost demo: the simulated Far 3 host loads wrapped Far 2 plugins the
// way a user installs them and tells what happened, step by step: what the
// user did, what Far 3 shows, then Kestrix's trace and its INI file.
#include "kxhost_demo.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "call_story.h"
#include "dialog_engine.h"
#include "host_call.h"
#include "key_names.h"
#include "kxhost_plugin_files.h"
#include "module_file.h"
#include "plugin_folder.h"
#include "plugin_panel.h"
#include "plugin_problems.h"
#include "sim_host.h"

namespace kxhost {

using simhost::GuidText;
using simhost::HostCall;
using simhost::HostedPlugin;
using simhost::PluginFolder;
using simhost::QuotedText;
using simhost::SimHost;

// One table serves both parsing and help text. A null value column makes an option a flag, and a
// true last column makes ParseArgs reject a value that is not an integer. The formats ParseArgs
// does not know, such as key names and dialog steps, are checked by RunDemo before the session
// starts, so a new option with its own syntax needs its check there. The table is static because
// callers get a reference to it.
const OptionTable& DemoOptions() {
  static const OptionTable options = {
      {L"answer", L"N",
       L"The button the next message box is answered with: 0 is the first button, -1 is Esc. "
       L"Given several times, the answers are used in order; without any, the first message box gets 0.",
       L"--answer 1 far2ui.dll", true},
      {L"menu", L"N", L"The item the next menu is answered with (-1 is Esc); used in order.",
       L"--menu 2 far2ui.dll", true},
      {L"input", L"TEXT", L"The text the user types into the next input box (then Enter); used in order.",
       L"--input \"C:\\Temp\" far2ui.dll", false},
      {L"msg", L"TEXT",
       L"The next entry of the plugin's language table (GetMsg 0, 1, ...), as Far 3 reads it from the "
       L"plugin's .lng file.",
       L"--msg \"Greet the user\" --msg \"Ask a question\" far2ui.dll", false},
      {L"item", L"N", L"The plugins-menu item the user opens (default 0, the first).",
       L"--item 1 far2ui.dll", true},
      {L"key", L"NAME",
       L"A key the user presses in the panel the plugin opened (ProcessPanelInputW); used in order.",
       L"--key F5 --key CtrlA far2files.dll", false},
      {L"dialog", L"STEPS",
       L"What the user does in the next dialog the plugin runs, steps separated by ';': \"type N=TEXT\" "
       L"(the edit item N gets TEXT), \"click N\", \"pick N=POS\" (list item N, position POS), \"key NAME\", "
       L"\"enter\", \"esc\". One --dialog per dialog, in order; a dialog left open is closed with Esc.",
       L"--dialog \"type 2=report.txt; click 5\" far2dialog.dll", false},
      {L"folder", L"DIR",
       L"Runs every Far 3 plugin module in an existing folder (every loader, whatever its name) instead of "
       L"laying out a fresh one; nothing is copied and the folder is left as it is.",
       L"--folder C:\\Far\\Plugins\\MyPlugin", false},
      {L"keep", nullptr,
       L"Keeps the fresh folder (it is removed at the end otherwise) and prints the command that runs it again.",
       L"--keep far2basic.dll", false},
      {L"again", nullptr,
       L"Starts Far 3 a second time from the same folder, as a user does the next day: Far 3 shows the menus "
       L"from its plugin cache, loads the plugin only when the user opens its item and then calls "
       L"GetGlobalInfoW, SetStartupInfoW and OpenW with the cached item GUID (no GetPluginInfoW); the GUIDs "
       L"come back from the INI file.",
       L"--again far2basic.dll", false},
      {L"title", L"TEXT", L"A heading printed first (demo scenes name themselves with it).",
       L"--title \"A message box\" far2ui.dll", false},
      {L"about", L"TEXT", L"One line under the heading: what the scene shows.",
       L"--about \"The plugin asks, the user answers No.\" far2ui.dll", false},
  };
  return options;
}

namespace {

// Trims within the half-open range [begin, end) and returns a copy. A range of nothing but white
// space shrinks until begin meets end, which gives an empty string.
std::wstring TrimmedPart(const std::wstring& text, size_t begin, size_t end) {
  while (begin < end && iswspace(text[begin])) ++begin;
  while (end > begin && iswspace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// "type 2=report.txt; click 5" -> the inputs of one dialog run (the same
// words as the dialog command's options); false with the wrong step in `bad`.
bool ParseDialogSteps(const std::wstring& steps, std::vector<simhost::DialogInput>* inputs, std::wstring* bad) {
  size_t start = 0;
  // The comparison is <= so that the text after a final ';' is still visited as an empty step; the
  // loop ends once start is one past the size. An empty `steps` therefore gives one empty step, no
  // inputs and the result true.
  while (start <= steps.size()) {
    size_t end = steps.find(L';', start);
    if (end == std::wstring::npos) end = steps.size();
    std::wstring step = TrimmedPart(steps, start, end);
    start = end + 1;
    // Empty steps are skipped, not refused: "click 5;; enter;" gives two inputs.
    if (step.empty()) continue;
    size_t space = step.find(L' ');
    std::wstring verb = step.substr(0, space);
    // The range starts at the space itself, so several spaces after the verb are trimmed away:
    // "type   2=a" leaves "2=a". Without a space the whole step is the verb and `rest` is empty.
    std::wstring rest = space == std::wstring::npos ? std::wstring() : TrimmedPart(step, space, step.size());
    // The split is at the first '=', so the typed text may hold more of them: "type 2=a=b" gives
    // item 2 and the text "a=b". A ';' cannot be part of the text, since it has already ended the
    // step.
    size_t equals = rest.find(L'=');
    std::wstring left = rest.substr(0, equals);
    std::wstring right = equals == std::wstring::npos ? std::wstring() : rest.substr(equals + 1);
    long long item = 0, pos = 0;
    *bad = step;
    // `bad` was set before this step was judged, so each failing return below leaves the right
    // step in it. After a success it holds the last step and means nothing. The verbs are compared
    // case-sensitively, and "enter" and "esc" with anything after them are refused.
    if (verb == L"enter" && rest.empty()) {
      inputs->push_back(simhost::DialogInput::Enter());
    } else if (verb == L"esc" && rest.empty()) {
      inputs->push_back(simhost::DialogInput::Escape());
    } else if (verb == L"click" && ParseInteger(rest, &item)) {
      inputs->push_back(simhost::DialogInput::Click(static_cast<intptr_t>(item)));
    } else if (verb == L"type" && equals != std::wstring::npos && ParseInteger(left, &item)) {
      // The '=' is required here, but the text after it may be empty: "type 2=" types an empty
      // string into item 2.
      inputs->push_back(simhost::DialogInput::Type(static_cast<intptr_t>(item), right));
    } else if (verb == L"pick" && ParseInteger(left, &item) && ParseInteger(right, &pos)) {
      inputs->push_back(simhost::DialogInput::Pick(static_cast<intptr_t>(item), static_cast<intptr_t>(pos)));
    } else if (verb == L"key") {
      // Uses the same key names as --key. The record serves just to carry the virtual key, the
      // character and the control state over to the dialog input.
      INPUT_RECORD record;
      if (!simhost::PanelKeyRecord(rest, &record)) return false;
      inputs->push_back(simhost::DialogInput::Key(record.Event.KeyEvent.wVirtualKeyCode,
                                                  record.Event.KeyEvent.uChar.UnicodeChar,
                                                  record.Event.KeyEvent.dwControlKeyState));
    } else {
      return false;
    }
  }
  return true;
}

// The longest result is "0x" with 16 digits and the terminator, 19 characters, so the buffer of 32
// is enough. A value of 255 gives "0xFF".
std::wstring Hex(unsigned long long value) {
  wchar_t buffer[32];
  swprintf(buffer, 32, L"0x%llX", value);
  return buffer;
}

std::wstring Quote(const std::wstring& text) { return L"\"" + text + L"\""; }

std::wstring VersionText(const far3::VersionInfo& v) {
  static const wchar_t* const kStages[] = {L"release", L"alpha", L"beta", L"release candidate"};
  std::wstring text = std::to_wstring(v.Major) + L"." + std::to_wstring(v.Minor) + L"." +
                      std::to_wstring(v.Revision) + L"." + std::to_wstring(v.Build);
  int stage = static_cast<int>(v.Stage);
  return text + L" " + (stage >= 0 && stage < 4 ? std::wstring(kStages[stage]) : L"stage " + std::to_wstring(stage));
}

// Joins the names of the set bits with '|' in the order of the table, for example
// "PF_EDITOR|PF_VIEWER". Bits that are not in the table add nothing to the text.
std::wstring PluginFlagsText(unsigned long long flags) {
  static const struct {
    unsigned long long bit;
    const wchar_t* name;
  } kNames[] = {{far3::PF_PRELOAD, L"PF_PRELOAD"},         {far3::PF_DISABLEPANELS, L"PF_DISABLEPANELS"},
                {far3::PF_EDITOR, L"PF_EDITOR"},           {far3::PF_VIEWER, L"PF_VIEWER"},
                {far3::PF_FULLCMDLINE, L"PF_FULLCMDLINE"}, {far3::PF_DIALOG, L"PF_DIALOG"}};
  std::wstring names;
  for (const auto& entry : kNames)
    if (flags & entry.bit) names += (names.empty() ? L"" : L"|") + std::wstring(entry.name);
  return names.empty() ? L"none" : names;
}

void PrintMenu(const wchar_t* title, const simhost::MenuCopy& menu) {
  if (menu.Count == 0) {
    Line(L"  " + std::wstring(title) + L": no items");
    return;
  }
  Line(L"  " + std::wstring(title) + L":");
  // Runs to the longer of the two lists and fills in what the shorter one lacks, so a mismatch
  // between texts and GUIDs is shown and nothing is read past the end. With two texts and one
  // GUID, line [1] ends in "(no GUID)".
  for (size_t i = 0; i < menu.Strings.size() || i < menu.Guids.size(); ++i) {
    std::wstring guid = i < menu.Guids.size() ? GuidText(menu.Guids[i]) : std::wstring(L"(no GUID)");
    std::wstring text = i < menu.Strings.size() ? menu.Strings[i] : std::wstring();
    Line(L"    [" + std::to_wstring(i) + L"] " + Quote(text) + L"  " + guid);
  }
}

// The host's calls since `from`, in the order they happened; returns the new end.
size_t PrintCallsSince(const SimHost& host, size_t from, const wchar_t* heading = L"In order, the plugin's calls of the host and what Far 3 shows:") {
  // Works on one snapshot of the list. Callers keep the returned size as their next `from`, so a
  // call of the host is told once, under the step that caused it. With nothing new, not even the
  // heading is printed.
  std::vector<HostCall> calls = host.Calls();
  if (calls.size() > from) {
    Line(L"  " + std::wstring(heading));
    for (size_t i = from; i < calls.size(); ++i) {
      // A dialog procedure hands most events on to Far 3's default handling;
      // one line tells a run of those.
      if (calls[i].service == "DefDlgProc" && i + 1 < calls.size() && calls[i + 1].service == "DefDlgProc") {
        // Counts per message name in a vector, not a map, so that the names appear in the order in
        // which they first came.
        std::vector<std::pair<std::wstring, int>> counts;
        size_t j = i;
        for (; j < calls.size() && calls[j].service == "DefDlgProc"; ++j) {
          std::wstring name = simhost::DialogMessageText(calls[j].Int("Msg"));
          auto found = std::find_if(counts.begin(), counts.end(),
                                    [&](const std::pair<std::wstring, int>& c) { return c.first == name; });
          if (found == counts.end())
            counts.emplace_back(name, 1);
          else
            ++found->second;
        }
        std::wstring text = L"DefDlgProc, Far 3's default handling, for " + std::to_wstring(j - i) + L" events:";
        for (size_t k = 0; k < counts.size(); ++k)
          text += (k ? L", " : L" ") + counts[k].first +
                  (counts[k].second > 1 ? L" x" + std::to_wstring(counts[k].second) : std::wstring());
        Line(L"    " + text);
        // The loop's own ++i then lands on j, the first call after the run. If calls 4, 5 and 6
        // are DefDlgProc, j stops at 7, the line says 3 events, i becomes 6 and the loop goes on
        // with 7. A lone DefDlgProc does not enter this branch and is told by CallStory like the
        // others.
        i = j - 1;
        continue;
      }
      Line(L"    " + simhost::CallStory(calls[i]));
    }
  }
  return calls.size();
}

// A text file is shown only when it decodes to text; anything else is
// described, never dumped.
bool LooksLikeText(const std::wstring& text) {
  // Besides control characters this refuses U+FFFD, the character decoders put in place of bytes
  // they cannot decode. Tab, carriage return and line feed pass, and so does an empty text.
  for (wchar_t c : text)
    if (c == 0 || (c < 0x20 && c != L'\r' && c != L'\n' && c != L'\t') || c == 0xFFFD) return false;
  return true;
}

std::wstring IniEncoding(const std::string& head) {
  // The casts are needed where plain char is signed: there the byte 0xFF reads as -1 and would not
  // equal 0xFF. A file shorter than its mark, or one that could not be read, falls through to the
  // last answer.
  if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF && static_cast<unsigned char>(head[1]) == 0xFE)
    return L"UTF-16LE with byte-order mark";
  if (head.size() >= 3 && head.compare(0, 3, "\xEF\xBB\xBF") == 0) return L"UTF-8 with byte-order mark";
  return L"no byte-order mark, so Windows reads it in the ANSI code page";
}

std::string ReadHead(const std::wstring& path) {
  // Sharing for both reading and writing lets the file be opened while another handle on it is
  // still open for writing, provided that handle shares reading.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  char buffer[4] = {};
  DWORD read = 0;
  ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
  CloseHandle(file);
  // Takes the length from `read`, not from the buffer, so a file of 3 bytes gives 3 characters and
  // a failed read gives an empty string. Zero bytes inside the head are kept.
  return std::string(buffer, read);
}

// The name of the INI file follows from the loader's name, so several loaders in one folder have
// one each. The text is checked before anything of it is printed.
void PrintIni(const PluginFolder& folder, const std::wstring& loader) {
  std::wstring ini = simhost::IniNameFor(loader);
  if (!folder.Exists(ini)) {
    Line(L"Kestrix wrote no INI file " + ini + L".");
    return;
  }
  std::wstring text = folder.ReadText(ini);
  if (!LooksLikeText(text)) {
    Line(L"The INI file " + ini + L" is not text; not shown.");
    return;
  }
  Line(L"The INI file next to the loader, " + ini + L" (" + IniEncoding(ReadHead(folder.File(ini))) +
       L"); the user may edit the title, description and author:");
  size_t start = 0;
  // Splits at line feeds and drops a carriage return before them. A file that ends in a line break
  // gives no extra empty line, since start then equals the size and the loop stops.
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    Line(L"  " + line);
    start = end + 1;
  }
}

// The part of the command line that RunLoader, RunFromCache and FinishSession need. RunDemo fills
// and checks it once, and the same object then serves each loader and both starts. Answers to
// message boxes, menus, input boxes and dialogs are not here: they are queued in the host.
struct Session {
  std::vector<std::wstring> messages;
  long long item = 0;
  bool itemGiven = false;  // --item named it: a menu without it is a plugin that did not do its job
  std::vector<std::wstring> keys;
};

// Problems noted since the list held `from` of them (a fault Far 3 caught).
void TellProblemsSince(size_t from) {
  std::vector<simhost::PluginProblem> problems = simhost::PluginProblems();
  for (size_t i = from; i < problems.size(); ++i)
    Line(L"  " + problems[i].what + L"; Far 3 catches it and goes on.");
}

// The scripted answers a start of Far 3 left untouched, named as typed:
// the plugin showed fewer message boxes, menus, input boxes or dialogs than
// the session expected. The first message box's default answer (a session
// without --answer) does not count.
void TellUnusedAnswers(SimHost& host, const ParsedArgs& args) {
  SimHost::UnusedAnswers unused = host.Unused();
  // Without --answer, RunDemo queues one answer that the user never typed. If it is left over it
  // must come off the count.
  if (!args.Has(L"answer") && unused.messages > 0) --unused.messages;
  std::wstring list;
  auto add = [&](const wchar_t* option, size_t count, bool text) {
    std::vector<std::wstring> values = args.Values(option);
    // Answers are used from the front, so the unused ones are the last `count` values. With --menu
    // 1 --menu 2 --menu 3 and two left over, the loop starts at index 1 and lists "--menu 2,
    // --menu 3". The min keeps the unsigned subtraction from wrapping around when the host has
    // more left over than was typed.
    for (size_t i = values.size() - std::min(count, values.size()); i < values.size(); ++i)
      list += (list.empty() ? L"--" : L", --") + std::wstring(option) + L" " +
              (text ? QuotedText(values[i]) : values[i]);
  };
  add(L"answer", unused.messages, false);
  add(L"menu", unused.menus, false);
  add(L"input", unused.inputs, true);
  add(L"dialog", host.Dialogs().UnusedRuns(), true);
  if (list.empty()) return;
  Line();
  Line(L"Not used, since the plugin did not ask for them: " + list + L".");
}

// The heading of one loader's part of the story.
void AnnounceLoader(const std::wstring& loader) {
  Line();
  Line(L"--- " + loader + L" ---");
}

// What the user does once the plugin is open, and what follows until Far 3
// quits: keys in the panel, closing it, ExitFARW, then Kestrix's trace of it
// all and the INI file.
void FinishSession(SimHost& host, HostedPlugin* plugin, HANDLE panel, const Session& session, size_t mark,
                   const PluginFolder& folder, const std::wstring& loader) {
  // Keys without a panel are reported and dropped; the session still goes on to ExitFARW, the
  // trace and the INI file.
  if (!panel && !session.keys.empty()) {
    std::wstring keys;
    for (const std::wstring& key : session.keys) keys += L" " + key;
    Line();
    Line(L"No panel is open, so the user's keys (--key" + keys + L") are not pressed.");
  }
  if (panel) {
    for (const std::wstring& key : session.keys) {
      INPUT_RECORD record = {};
      simhost::PanelKeyRecord(key, &record);  // checked with the options
      Line();
      Line(L"The user presses " + key + L" in the plugin's panel.");
      far3::ProcessPanelInputInfo input = {};
      input.StructSize = sizeof(input);
      input.hPanel = panel;
      input.Rec = record;
      // Tells two zero results apart: with `found` false the plugin has no ProcessPanelInputW at
      // all, otherwise a zero return means that it left the key to Far 3.
      bool found = false;
      intptr_t handled = plugin->Call("ProcessPanelInputW", &input, &found);
      Line(L"  ProcessPanelInputW(" + key + L") -> " +
           (!found ? std::wstring(L"not offered") : handled ? std::wstring(L"the plugin handled it")
                                                           : std::wstring(L"left to Far 3")));
      // Moving the mark on after each key puts the calls that key caused under its own heading.
      mark = PrintCallsSince(host, mark);
    }
    Line();
    Line(L"The user closes the panel (ClosePanelW).");
    far3::ClosePanelInfo close = {};
    close.StructSize = sizeof(close);
    close.hPanel = panel;
    plugin->Call("ClosePanelW", &close);
    mark = PrintCallsSince(host, mark);
  }

  Line();
  Line(L"The user quits Far 3 (ExitFARW); Kestrix unloads the Far 2 plugin.");
  // Must come before the trace is fetched below, or the lines about unloading the plugin would be
  // missing from it.
  plugin->ExitFAR();
  PrintCallsSince(host, mark);

  Line();
  std::vector<std::wstring> trace = host.TraceLines();
  Line(L"Kestrix's trace of all this (" + std::to_wstring(trace.size()) +
       L" lines of debugger output): per call a begin line and an -end- line, each with the plugin's file, "
       L"the thread and the time; a call made inside another is indented under it.");
  // Three spaces after the ")" are the mark of an indented, that is nested, call. The explanation
  // that follows is printed just when such a line is there.
  bool menusAsked = std::any_of(trace.begin(), trace.end(), [](const std::wstring& line) {
    return line.find(L")   GetPluginInfoW") != std::wstring::npos;
  });
  if (menusAsked)
    Line(L"  (GetPluginInfoW indented under SetStartupInfoW is Kestrix asking the Far 2 plugin for its menus, "
         L"not a call of Far 3.)");
  for (const std::wstring& line : trace) Line(L"  " + line);
  Line();
  PrintIni(folder, loader);
}

// A start with no plugin cache: Far 3 loads the module and asks who the
// plugin is, hands over its services and asks for the menu items, then
// keeps the answers in its cache. The user then opens item `session.item`.
void RunLoader(SimHost& host, const PluginFolder& folder, const std::wstring& loader, const Session& session) {
  // One host runs all the loaders of a start, so the trace is emptied and the mark set to the
  // present number of calls; otherwise this loader's story would repeat that of the loaders before
  // it.
  host.ClearTrace();
  size_t mark = host.Calls().size();
  const std::wstring path = folder.File(loader);
  // Forgets an earlier entry, and a new one is stored only after GetPluginInfo further down. A
  // loader that fails to load or is refused thus has no entry, and RunFromCache then starts it as
  // the first time.
  SimHost::PluginCache().erase(path);

  if (simhost::ReadModuleFile(path).kind == simhost::ModuleKind::KestrixLoader)
    Line(L"Far 3 starts, finds the Far 3 plugin module " + loader +
         L" and loads it; the loader loads Kestrix.dll, which loads the Far 2 plugin.");
  else
    Line(L"Far 3 starts, finds the Far 3 plugin module " + loader + L" and loads it (a Far 3 plugin of its own).");
  HostedPlugin* plugin = host.Load(path);
  if (!plugin->Loaded()) {
    Line(L"  Far 3 cannot load it: LoadLibraryExW failed with error " + std::to_wstring(plugin->loadError));
    return;
  }
  // The file on disk is read as well, because the loaded plugin shows just what Far 3 sees.
  // Comparing the two sorts each known export into one of three groups: seen, in the file but
  // hidden, or absent from it.
  simhost::ModuleFile file = simhost::ReadModuleFile(path);
  std::wstring seen, hidden, absent;
  for (const char* name : SimHost::KnownExports()) {
    std::wstring wide = L" " + simhost::Widen(name);
    if (plugin->HasExport(name))
      seen += wide;
    else if (file.Exports(name))
      hidden += wide;
    else
      absent += wide;
  }
  Line(L"  Exports Far 3 sees (" + std::to_wstring(plugin->exports.size()) + L" of " +
       std::to_wstring(SimHost::KnownExports().size()) + L"):" + seen);
  if (!hidden.empty()) Line(L"  Hidden from Far 3, since the plugin cannot serve them:" + hidden);
  if (!absent.empty()) Line(L"  Not in the module at all:" + absent);

  Line();
  Line(L"Far 3 asks who the plugin is (GetGlobalInfoW); Plugins configuration shows this.");
  // This call has to come first: the GUID it returns is the key under which the message table is
  // registered. The table must in turn be in place before SetStartupInfo, from where on the Far 2
  // plugin runs and can ask for its texts.
  simhost::GlobalInfoCopy global = plugin->GetGlobalInfo();
  // Far 3 reads the plugin's language file now; the demo's table stands in.
  if (!session.messages.empty()) host.SetMessages(global.Guid, session.messages);
  Line(L"  Title         " + global.Title);
  Line(L"  Version       " + VersionText(global.Version));
  Line(L"  Author        " + global.Author);
  Line(L"  Description   " + global.Description);
  Line(L"  MinFarVersion " + VersionText(global.MinFarVersion));
  Line(L"  GUID          " + GuidText(global.Guid));
  if (session.messages.empty())
    Line(L"  Language file: none, so GetMsg answers \"\" as Far 3 does without a .lng file (--msg gives "
         L"the plugin's texts)");
  else
    Line(L"  Language file: " + std::to_wstring(session.messages.size()) +
         (session.messages.size() == 1 ? L" message" : L" messages") + L" for this GUID");
  mark = PrintCallsSince(host, mark);
  // A refused plugin ends here: no cache entry, no ExitFARW, and so no call of FinishSession with
  // its trace and INI file.
  if (!host.AcceptOrRefuse(*plugin, global)) {
    Line(L"  Far 3 refuses the plugin: its title, description or author is empty. It unloads the module "
         L"without calling ExitFARW.");
    return;
  }

  Line();
  Line(L"Far 3 hands over its services (SetStartupInfoW); Kestrix gives the plugin the Far 2 ones and asks it "
       L"for its menus.");
  plugin->SetStartupInfo();
  mark = PrintCallsSince(host, mark, L"The plugin asks the host, in order:");

  Line();
  Line(L"Far 3 asks for the menu items (GetPluginInfoW); their GUIDs are kept in the INI file.");
  simhost::PluginInfoCopy info = plugin->GetPluginInfo();
  Line(L"  Flags " + PluginFlagsText(info.Flags));
  PrintMenu(L"Plugins menu (F11)", info.PluginMenu);
  PrintMenu(L"Disks menu (Alt+F1)", info.DiskMenu);
  PrintMenu(L"Plugins configuration", info.PluginConfig);
  Line(L"  Command-line prefix " + (info.hasCommandPrefix ? Quote(info.CommandPrefix) : std::wstring(L"none")));
  mark = PrintCallsSince(host, mark, L"The plugin asks the host, in order:");
  // Stores the answers under the loader's full path, the same key RunFromCache looks up. The cache
  // is reached through the class and not through a host, so it is still filled after RunDemo has
  // replaced the host.
  SimHost::PluginCache()[path] = simhost::CachedPlugin{global, info};
  Line(L"  Far 3 keeps who the plugin is and its menu items in its plugin cache.");

  Line();
  // RunDemo has already refused negative numbers; the test keeps the cast to an unsigned index
  // valid should another caller pass one.
  size_t index = session.item >= 0 ? static_cast<size_t>(session.item) : 0;
  HANDLE panel = nullptr;
  // The number of GUIDs decides whether the item exists, since OpenW identifies it by GUID; a
  // missing text is shown as empty. With no items at all, even the default 0 ends in the else
  // branch, which counts as a plugin problem only if the user gave --item.
  if (index < info.PluginMenu.Guids.size()) {
    GUID item = info.PluginMenu.Guids[index];
    std::wstring text = index < info.PluginMenu.Strings.size() ? info.PluginMenu.Strings[index] : std::wstring();
    Line(L"The user picks " + Quote(text) + L" in the plugins menu (F11).");
    // Taken before Open, so that TellProblemsSince prints just the faults that happened during it.
    size_t problems = simhost::PluginProblems().size();
    panel = plugin->Open(far3::OPEN_PLUGINSMENU, &item);
    TellProblemsSince(problems);
    std::wstring result = panel ? L"panel handle " + Hex(reinterpret_cast<UINT_PTR>(panel))
                                : std::wstring(L"nothing opened");
    Line(L"  OpenW(" + simhost::OpenFromName(far3::OPEN_PLUGINSMENU) + L", item " + std::to_wstring(index) + L" " +
         Quote(text) + L") -> " + result);
    mark = PrintCallsSince(host, mark);
  } else {
    Line(L"The plugins menu has no item " + std::to_wstring(index) + L"; nothing is opened.");
    if (session.itemGiven)
      simhost::NotePluginProblem(folder.File(loader), L"has no plugins-menu item " + std::to_wstring(index) +
                                                          L" (--item " + std::to_wstring(session.item) + L")");
  }
  FinishSession(host, plugin, panel, session, mark, folder, loader);
}

// The value of `key` in the INI file's [Plugin] section, as text; empty
// when the file or the key is not there.
std::wstring IniValue(const PluginFolder& folder, const std::wstring& loader, const std::wstring& key) {
  std::wstring ini = simhost::IniNameFor(loader);
  if (!folder.Exists(ini)) return std::wstring();
  // A GUID with its braces is 38 characters long, so it fits. The full path is passed because
  // GetPrivateProfileStringW looks for a bare file name in the Windows directory.
  wchar_t value[128] = {};
  GetPrivateProfileStringW(L"Plugin", key.c_str(), L"", value, 128, folder.File(ini).c_str());
  return value;
}

// Braces and case aside, the same GUID text.
bool SameGuidText(std::wstring a, std::wstring b) {
  auto plain = [](std::wstring& text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](wchar_t c) { return c == L'{' || c == L'}'; }),
               text.end());
    for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(c));
  };
  plain(a);
  plain(b);
  return !a.empty() && a == b;
}

// A start with the plugin cache filled, as Far 3 starts on every day after
// the first: the menus come from the cache, and the module is loaded only
// when the user opens one of its items.
void RunFromCache(SimHost& host, const PluginFolder& folder, const std::wstring& loader, const Session& session) {
  const std::wstring path = folder.File(loader);
  auto cached = SimHost::PluginCache().find(path);
  if (cached == SimHost::PluginCache().end()) {
    Line(L"Far 3 has nothing in its plugin cache for " + loader + L", so it starts it as the first time.");
    RunLoader(host, folder, loader, session);
    return;
  }
  // A copy, so the comparison with the INI file at the end uses what was cached before the module
  // was loaded, whatever happens to the cache in between.
  const simhost::CachedPlugin entry = cached->second;
  host.ClearTrace();
  size_t mark = host.Calls().size();

  Line(L"Far 3 starts and finds " + loader + L" in its plugin cache: it shows the plugin and its menu items "
       L"from there, without loading the module.");
  Line(L"  Title         " + entry.global.Title);
  Line(L"  GUID          " + GuidText(entry.global.Guid));
  PrintMenu(L"Plugins menu (F11)", entry.info.PluginMenu);
  // What is in memory before the user chooses anything: nothing of it.
  std::vector<std::wstring> modules = {loader, L"Kestrix.dll"};
  // The Far 2 plugin's file name is known just from the INI file. Without that entry the list
  // below covers the loader and Kestrix.dll alone.
  std::wstring far2 = IniValue(folder, loader, L"PluginFile");
  if (!far2.empty()) modules.push_back(far2);
  std::wstring unloaded, loaded;
  // Asks with the full path, so a module of the same name from another folder does not count as
  // loaded. GetModuleHandleW neither loads the module nor adds a reference to it, so asking
  // changes nothing.
  for (const std::wstring& name : modules)
    (GetModuleHandleW(folder.File(name).c_str()) ? loaded : unloaded) += L" " + name;
  if (!unloaded.empty()) Line(L"  Not loaded yet:" + unloaded);
  if (!loaded.empty())
    Line(L"  Still loaded from the first start:" + loaded + L" (this second start runs in the same process; "
         L"Kestrix stays loaded for the life of a process, since its import hooks stay in place, and a real "
         L"Far 3 that starts again is a new process)");
  // Far 3 reads the language file under the cached GUID.
  if (!session.messages.empty()) host.SetMessages(entry.global.Guid, session.messages);

  Line();
  size_t index = session.item >= 0 ? static_cast<size_t>(session.item) : 0;
  // Returning here leaves the module unloaded: with no item to open there is no reason to load it,
  // and so nothing to finish either.
  if (index >= entry.info.PluginMenu.Guids.size()) {
    Line(L"The plugins menu has no item " + std::to_wstring(index) + L"; nothing is loaded or opened.");
    return;
  }
  const GUID item = entry.info.PluginMenu.Guids[index];
  std::wstring text = index < entry.info.PluginMenu.Strings.size() ? entry.info.PluginMenu.Strings[index]
                                                                   : std::wstring();
  Line(L"The user picks " + Quote(text) + L" in the plugins menu (F11). Only now Far 3 loads " + loader +
       L" and calls GetGlobalInfoW, SetStartupInfoW and OpenW with the item's GUID from its cache; it does not "
       L"ask for the menus again (no GetPluginInfoW).");
  HostedPlugin* plugin = nullptr;
  // Loads the module and opens the item in one step. A null panel alone does not mean failure, as
  // the plugin may simply have opened none; whether the start worked is read from `plugin`.
  HANDLE panel = host.OpenFromCache(path, index, &plugin);
  if (!plugin || !plugin->Loaded()) {
    // A load error is nonzero only if the module could not be loaded. Otherwise it was loaded and
    // then refused, and the calls it made until then are still told.
    if (plugin && plugin->loadError)
      Line(L"  Far 3 cannot load it: LoadLibraryExW failed with error " + std::to_wstring(plugin->loadError));
    else
      Line(L"  Far 3 refuses the plugin now: its title, description or author is empty.");
    PrintCallsSince(host, mark);
    return;
  }
  std::wstring result = panel ? L"panel handle " + Hex(reinterpret_cast<UINT_PTR>(panel))
                              : std::wstring(L"nothing opened");
  Line(L"  OpenW(" + simhost::OpenFromName(far3::OPEN_PLUGINSMENU) + L", item GUID " + GuidText(item) + L" " +
       Quote(text) + L") -> " + result);
  mark = PrintCallsSince(host, mark);

  // Kestrix gives the item the GUID it wrote into the INI file on the first
  // start; that is the one Far 3 has cached.
  std::wstring iniGuid = IniValue(folder, loader, L"GUID");
  // The keys in the INI file count from 1 while the menu index counts from 0, so item 0 is
  // compared with PluginMenuGUID1.
  std::wstring iniItem = IniValue(folder, loader, L"PluginMenuGUID" + std::to_wstring(index + 1));
  bool same = SameGuidText(iniGuid, GuidText(entry.global.Guid)) && SameGuidText(iniItem, GuidText(item));
  Line(same ? L"  The plugin's GUID and the item's GUID in the INI file are those Far 3 cached: the plugin keeps "
              L"its settings and macros."
            : L"  The GUIDs in the INI file (GUID=" + iniGuid + L", PluginMenuGUID" + std::to_wstring(index + 1) +
                  L"=" + iniItem + L") differ from those Far 3 cached.");
  FinishSession(host, plugin, panel, session, mark, folder, loader);
}

// UTF-16LE with a byte-order mark, the form Kestrix writes its INI files in.
std::string Utf16File(const std::wstring& text) {
  // The explicit length 2 makes the string from the two bytes of the mark. On Windows a wchar_t is
  // one little-endian UTF-16 unit, so the text's memory can be appended as it is: "A" becomes FF
  // FE 41 00. No terminator is written.
  std::string bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  return bytes;
}

// Several loaders in one folder cannot rely on Kestrix finding "the" Far 2
// library by itself, so each gets an INI naming its own.
bool WriteIniNaming(PluginFolder& folder, const std::wstring& loader, const std::wstring& plugin) {
  GUID guid, dialogs;
  // Both GUIDs are made before anything is written, so a failure leaves no half-filled file. They
  // are new for each loader, which keeps plugins that share a folder apart.
  if (CoCreateGuid(&guid) != S_OK || CoCreateGuid(&dialogs) != S_OK) return false;
  // Cuts at the last dot: "far2.ui.dll" gives the title "far2.ui". A name without a dot is taken
  // whole.
  std::wstring title = plugin.substr(0, plugin.find_last_of(L'.'));
  std::wstring text = L"[Plugin]\r\nPluginFile=" + plugin + L"\r\nTitle=" + title + L"\r\nGUID=" + GuidText(guid) +
                      L"\r\nDialogsGUID=" + GuidText(dialogs) + L"\r\n";
  return folder.WriteBytes(simhost::IniNameFor(loader), Utf16File(text));
}

}  // namespace

// Returns 2 when the command line is wrong, 1 when a file or folder is missing or the plugin
// folder cannot be set up, and 0 once the session has been told, also if a loader did not load or
// was refused.
int RunDemo(const ParsedArgs& args) {
  std::wstring existing = args.Last(L"folder");
  const std::vector<std::wstring>& plugins = args.positional;
  // The two are equal when both the folder and the plugin names are given or neither is; exactly
  // one of them is wanted.
  if (existing.empty() == plugins.empty()) {
    Error(L"demo: name the Far 2 plugin DLLs, or one folder with --folder (see kxhost demo --help)");
    return 2;
  }
  Session session;
  session.messages = args.Values(L"msg");
  session.keys = args.Values(L"key");
  // Checked here so that a mistyped key ends the command before a folder is made or a plugin
  // loaded. FinishSession relies on this and does not look at the result of PanelKeyRecord.
  for (const std::wstring& key : session.keys) {
    INPUT_RECORD record;
    if (!simhost::PanelKeyRecord(key, &record)) {
      Error(L"demo: --key wants a key name like F5, CtrlA or ShiftF2, not \"" + key + L"\"");
      return 2;
    }
  }
  if (args.Has(L"item")) session.itemGiven = ParseInteger(args.Last(L"item"), &session.item);
  if (session.item < 0) {
    Error(L"demo: --item wants an item number from 0, not " + args.Last(L"item"));
    return 2;
  }

  // Parsed once into a list and kept, since the same runs are queued again for the second start of
  // --again.
  std::vector<std::vector<simhost::DialogInput>> dialogs;
  for (const std::wstring& steps : args.Values(L"dialog")) {
    std::vector<simhost::DialogInput> inputs;
    std::wstring bad;
    if (!ParseDialogSteps(steps, &inputs, &bad)) {
      Error(L"demo: --dialog step \"" + bad + L"\" is none of: type N=TEXT, click N, pick N=POS, key NAME, enter, esc");
      return 2;
    }
    dialogs.push_back(inputs);
  }

  // The folder is declared before the host, so on a return the host is destroyed first. Its
  // plugins are then unloaded before the folder object goes, which matters because Windows does
  // not delete a DLL that is in use.
  std::unique_ptr<PluginFolder> folder(new PluginFolder);
  std::unique_ptr<SimHost> host(new SimHost);
  // Fills a new host with the user's answers. The queues belong to the host and are used up as the
  // plugins ask, so a second host needs them again from the start.
  auto script = [&](SimHost& h) {
    bool answered = false;
    // Goes through the options in the order typed, since the answers of each kind are handed out
    // in that order.
    for (const auto& option : args.options) {
      long long n = 0;
      if (option.first == L"answer" && ParseInteger(option.second, &n)) {
        h.AnswerMessage(static_cast<intptr_t>(n));
        answered = true;
      } else if (option.first == L"menu" && ParseInteger(option.second, &n)) {
        h.AnswerMenu(static_cast<intptr_t>(n));
      } else if (option.first == L"input") {
        h.AnswerInputBox(option.second);
      }
    }
    if (!answered) h.AnswerMessage(0);
    for (const auto& inputs : dialogs) h.Dialogs().ScriptRun(inputs);
  };
  script(*host);

  std::vector<std::wstring> loaders;
  std::vector<std::wstring> paths;
  if (!existing.empty()) {
    if (!folder->Adopt(existing)) {
      Error(L"demo: no such folder: " + existing);
      return 1;
    }
    // The kind is read from the module itself, so a renamed loader is found and a Far 2 plugin or
    // Kestrix.dll in the same folder is passed over.
    for (const std::wstring& name : folder->List(L"*.dll"))
      if (simhost::IsFar3Module(simhost::ReadModuleFile(folder->File(name)).kind)) loaders.push_back(name);
    if (loaders.empty()) {
      Error(L"demo: no Far 3 plugin module (no loader) in " + existing);
      return 1;
    }
  } else {
    // All names are resolved before the fresh folder is created, so a mistyped one leaves nothing
    // behind.
    for (const std::wstring& typed : plugins) {
      std::wstring path = FindPlugin(typed);
      if (path.empty()) {
        Error(L"demo: no such file: " + typed);
        return 1;
      }
      paths.push_back(path);
    }
  }

  std::wstring title = args.Last(L"title");
  Line(L"=== " + (title.empty() ? std::wstring(L"Kestrix demo: a simulated Far 3 host") : title) + L" ===");
  if (args.Has(L"about")) Line(args.Last(L"about"));
  Line();
  if (!existing.empty()) {
    Line(L"The plugin folder " + folder->Path() + L" holds the Far 3 plugin modules:");
    for (const std::wstring& loader : loaders) Line(L"  " + loader);
  } else {
    std::wstring bin = simhost::ExecutableFolder();
    if (!folder->Create(L"demo")) {
      Error(L"demo: cannot create a folder under the temp directory");
      return 1;
    }
    Line(L"The user installs the plugin" + std::wstring(paths.size() > 1 ? L"s" : L"") + L" into a fresh folder, " +
         folder->Path() + L":");
    // A missing Kestrix.dll does not end the demo, as the loader's own report of it is part of
    // what can be shown. A plugin or loader that cannot be copied does end it, since there would
    // be nothing to start.
    if (folder->CopyIn(bin + L"Kestrix.dll"))
      Line(L"  Kestrix.dll");
    else
      Line(L"  (no Kestrix.dll next to kxhost.exe: the loader will report it)");
    for (const std::wstring& path : paths) {
      std::wstring name = FileName(path);
      std::wstring loader = simhost::LoaderNameFor(name);
      if (!folder->CopyIn(path, name) || !folder->CopyIn(bin + L"KestrixLoader.dll", loader)) {
        Error(L"demo: cannot copy " + path + L" or KestrixLoader.dll into " + folder->Path());
        return 1;
      }
      simhost::ModuleKind kind = simhost::ReadModuleFile(path).kind;
      // A module of another kind is installed all the same: the line printed for it explains why
      // nothing will start.
      if (kind == simhost::ModuleKind::Far2Plugin) {
        Line(L"  " + name + L", the Far 2 plugin, and KestrixLoader.dll copied as " + loader);
      } else {
        Line(L"  " + name + L" and KestrixLoader.dll copied as " + loader);
        Line(L"  (" + name + L" is " + simhost::ModuleKindText(kind) +
             L", not a Far 2 plugin, so Kestrix finds nothing to start; kestrix check says why)");
      }
      if (paths.size() > 1 && WriteIniNaming(*folder, loader, name))
        Line(L"  " + simhost::IniNameFor(loader) + L", naming " + name + L" (several plugins share the folder)");
      loaders.push_back(loader);
    }
  }
  // The loaders share one host and so one set of answers: what the first plugin uses is gone for
  // the next. That is why the unused answers are told once, after the last loader.
  for (const std::wstring& loader : loaders) {
    AnnounceLoader(loader);
    RunLoader(*host, *folder, loader, session);
  }
  TellUnusedAnswers(*host, args);

  if (args.Has(L"again")) {
    // Destroying the old host first matters: reset(new SimHost) alone would build the second host
    // while the first and its plugins were still there.
    host.reset();  // every plugin exits and is unloaded
    host.reset(new SimHost);
    script(*host);
    Line();
    Line(L"=== Far 3 starts again from the same folder, with its plugin cache filled ===");
    for (const std::wstring& loader : loaders) {
      AnnounceLoader(loader);
      RunFromCache(*host, *folder, loader, session);
    }
    TellUnusedAnswers(*host, args);
  }

  Line();
  bool fresh = existing.empty();
  if (fresh && !args.Has(L"keep")) {
    // The order counts: the host goes first so that its plugins exit and are unloaded, then the
    // remaining modules are released, and only then can the DLL files be deleted.
    host.reset();
    folder->ReleaseModules();
    if (folder->Remove())
      Line(L"The folder is removed again (--keep keeps it).");
    else
      Line(L"The folder " + folder->Path() + L" could not be removed yet; the next run removes it.");
  } else {
    // Keep is for a folder this run created. One given with --folder belongs to the user and is
    // not removed in either case.
    if (fresh) folder->Keep();
    Line(L"Run again with: kxhost demo --folder " + folder->Path());
  }
  return 0;
}

}  // namespace kxhost
