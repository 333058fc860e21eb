// kxhost editor: lays out one folder with Far 2 editor plugins, each behind
// a loader of its own and the same Kestrix.dll, opens a small text in the
// host's editor and plays what the user does: moving the cursor, picking
// items of the editor's plugins menu, typing, pressing keys. After each step
// the editor is printed as Far 3 would show it; at the end the macro texts
// the host received.
#include "kxhost_editor.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "editor_windows.h"
#include "host_call.h"
#include "kxhost_plugin_files.h"
#include "macro_engine.h"
#include "plugin_folder.h"
#include "sim_host.h"

namespace kxhost {

// The table is built on the first call and shared from then on. The options at, menu, type and key
// are steps that RunEditor plays in command-line order; text, file, title and about set up the
// session wherever they stand.
const OptionTable& EditorOptions() {
  static const OptionTable options = {
      {L"text", L"TEXT", L"The text the editor opens with; \\n starts a new line.",
       L"--text \"hello world\\nsecond line\" far2editcase.dll", false},
      {L"file", L"NAME", L"The file name the editor shows (default C:\\demo\\notes.txt).",
       L"--file C:\\demo\\letter.txt far2editcase.dll", false},
      {L"at", L"LINE:POS", L"The user moves the cursor to a line and position (both from 0).",
       L"--at 0:8 far2editcase.dll", false},
      {L"menu", L"DLL:N", L"The user picks item N (from 0) of that plugin in the editor's plugins menu (F11).",
       L"--menu far2editcase.dll:0 far2editcase.dll", false},
      {L"type", L"TEXT", L"The user types TEXT.", L"--type \"more words\" far2autowrap.dll", false},
      {L"key", L"NAME", L"The user presses Enter, Home, End, Up or Down.", L"--key End far2autowrap.dll", false},
      {L"title", L"TEXT", L"A heading printed first.", L"--title \"An editor session\" far2editcase.dll", false},
      {L"about", L"TEXT", L"One line under the heading.", L"--about \"The user converts a word.\" far2editcase.dll",
       false},
  };
  return options;
}

namespace {

// Turns a backslash followed by n into a line break, so hello\nworld opens as two lines. Other
// backslashes, including one at the very end, are kept. There is no way to escape the pair itself:
// a path like C:\new in the text would break after "C:".
std::wstring Unescape(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') {
      out += L'\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits at the last colon, so the part on the left may itself contain colons; "0:8" gives "0" and
// "8". Without a colon it returns false and leaves both outputs untouched.
bool SplitAt(const std::wstring& text, std::wstring* left, std::wstring* right) {
  size_t colon = text.rfind(L':');
  if (colon == std::wstring::npos) return false;
  *left = text.substr(0, colon);
  *right = text.substr(colon + 1);
  return true;
}

// Prints the rendered text line by line. Empty lines in the middle are kept, while a final line
// break adds no extra line: "a\n\nb\n" prints a, an empty line and b.
void Show(simhost::SimEditor& editor) {
  std::wstring text = editor.Render();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    Line(L"  | " + text.substr(start, end - start));
    start = end + 1;
  }
}

// The editor keys the user can press; 0 for any other name.
WORD EditorKey(const std::wstring& name) {
  return name == L"Enter" ? VK_RETURN : name == L"Home" ? VK_HOME : name == L"End" ? VK_END
         : name == L"Up" ? VK_UP : name == L"Down" ? VK_DOWN : 0;
}

// Ties a DLL name to its loaded plugin and menu. plugin stays null until the loading loop fills
// it, and it is a borrowed pointer that must not be used once the host is reset. info is kept
// because the steps pass the address of its menu GUIDs to Open.
struct Wrapped {
  std::wstring dll;
  simhost::HostedPlugin* plugin = nullptr;
  simhost::PluginInfoCopy info;
};

}  // namespace

// Returns 2 for wrong usage and 1 when a file, the folder or a loader fails. The options are read
// twice: first to reject bad steps before anything is copied or loaded, then to play them.
int RunEditor(const ParsedArgs& args) {
  if (args.positional.empty()) {
    Error(L"editor: name at least one Far 2 plugin DLL (see kxhost editor --help)");
    return 2;
  }
  // The plugins and the user's steps are checked before anything runs.
  std::vector<std::wstring> paths;
  for (const std::wstring& typed : args.positional) {
    std::wstring path = FindPlugin(typed);
    if (path.empty()) {
      Error(L"editor: no such file: " + typed);
      return 1;
    }
    paths.push_back(path);
  }
  for (const auto& option : args.options) {
    std::wstring left, right;
    long long a = 0, b = 0;
    // SplitAt must come first, since it fills the two halves that ParseInteger then reads. The
    // check covers the form alone: "999:0" passes even if the text has one line.
    if (option.first == L"at" &&
        (!SplitAt(option.second, &left, &right) || !ParseInteger(left, &a) || !ParseInteger(right, &b))) {
      Error(L"editor: --at wants LINE:POS, not " + option.second);
      return 2;
    }
    if (option.first == L"menu") {
      bool given = false;
      if (SplitAt(option.second, &left, &right) && ParseInteger(right, &a))
        for (const std::wstring& path : paths) given = given || _wcsicmp(FileName(path).c_str(), left.c_str()) == 0;
      if (!given) {
        Error(L"editor: --menu wants DLL:N naming a plugin given and one of its menu items, not " + option.second);
        return 2;
      }
    }
    if (option.first == L"key" && !EditorKey(option.second)) {
      Error(L"editor: unknown key " + option.second + L" (Enter, Home, End, Up or Down)");
      return 2;
    }
  }

  std::wstring bin = simhost::ExecutableFolder();
  std::unique_ptr<simhost::PluginFolder> folder(new simhost::PluginFolder);
  if (!folder->Create(L"editor") || !folder->CopyIn(bin + L"Kestrix.dll")) {
    Error(L"editor: cannot lay out the plugin folder (is Kestrix.dll next to kxhost.exe?)");
    return 1;
  }
  std::vector<Wrapped> plugins;
  // Each plugin gets its own renamed loader and an ini, named after that loader, whose PluginFile
  // entry names the plugin DLL. Kestrix.dll was copied once above and serves them all.
  for (const std::wstring& path : paths) {
    std::wstring dll = FileName(path);
    std::wstring loader = simhost::LoaderNameFor(dll);
    std::string ini = "[Plugin]\r\nPluginFile=" + std::string(dll.begin(), dll.end()) + "\r\n";
    if (!folder->CopyIn(path) || !folder->CopyIn(bin + L"KestrixLoader.dll", loader) ||
        !folder->WriteBytes(simhost::IniNameFor(loader), ini)) {
      Error(L"editor: cannot copy " + path + L" and its loader into the folder");
      return 1;
    }
    Wrapped w;
    w.dll = dll;
    plugins.push_back(w);
  }

  // Declared after folder, so on an early return the host is destroyed first, and the plugins are
  // gone before the folder that holds their files.
  std::unique_ptr<simhost::SimHost> host(new simhost::SimHost);
  std::wstring title = args.Last(L"title");
  Line(L"=== " + (title.empty() ? std::wstring(L"Far 2 editor plugins in Far 3's editor") : title) + L" ===");
  if (args.Has(L"about")) Line(args.Last(L"about"));
  Line();
  std::wstring names;
  // The calls follow Far 3's own order for a plugin: global info, then startup info, which hands
  // the plugin the host's functions, and then the plugin info with its menu. w is a reference so
  // that the results stay in the vector.
  for (Wrapped& w : plugins) {
    w.plugin = host->Load(folder->File(simhost::LoaderNameFor(w.dll)));
    if (!w.plugin->Loaded()) {
      Error(L"editor: Far 3 cannot load the loader of " + w.dll);
      return 1;
    }
    w.plugin->GetGlobalInfo();
    w.plugin->SetStartupInfo();
    w.info = w.plugin->GetPluginInfo();
    names += (names.empty() ? L"" : L", ") + w.dll;
  }
  Line(L"The folder " + folder->Path() + L" holds " + names + L", a renamed loader for each and one Kestrix.dll.");

  std::wstring file = args.Has(L"file") ? args.Last(L"file") : L"C:\\demo\\notes.txt";
  simhost::SimEditor& editor =
      host->Model<simhost::HostWindows>().OpenEditorText(file, Unescape(args.Last(L"text")));
  Line();
  Line(L"Far 3 opens " + file + L" in its editor ('|' is the cursor, [ ] a selection):");
  Show(editor);

  // Plays the steps in the order given, so "--at 0:8 --menu far2editcase.dll:0" moves the cursor
  // before the plugin runs. The other options are skipped without printing anything.
  for (const auto& option : args.options) {
    const std::wstring& name = option.first;
    const std::wstring& value = option.second;
    std::wstring left, right;
    long long a = 0, b = 0;
    if (name != L"at" && name != L"menu" && name != L"type" && name != L"key") continue;
    Line();
    if (name == L"at") {
      SplitAt(value, &left, &right);  // checked with the options
      ParseInteger(left, &a);
      ParseInteger(right, &b);
      // Far's editor interface reads -1 as "leave unchanged", so only line and position move. The
      // first field is the structure size that Far 3 structures carry.
      far3::EditorSetPosition pos = {sizeof(pos), (intptr_t)a, (intptr_t)b, -1, -1, -1, -1};
      editor.Control(far3::ECTL_SETPOSITION, 0, &pos);
      Line(L"The user moves the cursor to line " + std::to_wstring(a + 1) + L", column " + std::to_wstring(b + 1) + L":");
    } else if (name == L"menu") {
      Wrapped* target = nullptr;
      if (SplitAt(value, &left, &right) && ParseInteger(right, &a))
        for (Wrapped& w : plugins)
          if (_wcsicmp(w.dll.c_str(), left.c_str()) == 0) target = &w;
      // The item number can be checked only now that the plugin has reported its menu. A negative
      // number has to be refused before the cast to size_t, which would turn it into a huge index.
      if (!target || a < 0 || (size_t)a >= target->info.PluginMenu.Guids.size()) {
        Error(L"editor: --menu wants DLL:N naming a plugin given and one of its menu items, not " + value);
        host.reset();  // every plugin exits, so the folder can go
        return 2;
      }
      // The menu texts may be fewer than the GUIDs, in which case the item is shown with an empty
      // name but can still be opened.
      std::wstring item = (size_t)a < target->info.PluginMenu.Strings.size() ? target->info.PluginMenu.Strings[(size_t)a] : L"";
      Line(L"The user presses F11 and picks \"" + item + L"\" (" + target->dll + L"):");
      target->plugin->Open(far3::OPEN_EDITOR, &target->info.PluginMenu.Guids[(size_t)a]);
    } else if (name == L"type") {
      Line(L"The user types \"" + value + L"\":");
      // Typed text is passed on as it was given; unlike --text, a \n in it is not turned into a
      // line break here.
      editor.TypeText(value);
    } else if (name == L"key") {
      WORD vk = EditorKey(value);  // checked with the options
      Line(L"The user presses " + value + L":");
      editor.PressKey(vk);
    } else {
      continue;
    }
    // A step may close the editor, and then there is nothing left to draw or to act on. The
    // remaining steps are dropped, but the macro and trace reports below are still printed.
    if (editor.Closed()) {
      Line(L"  (the editor is closed)");
      break;
    }
    Show(editor);
  }

  // Refers to a list inside the host, so it must be read before host.reset() below.
  const std::vector<simhost::SentMacro>& posted = host->Model<simhost::MacroEngine>().Posted();
  if (!posted.empty()) {
    Line();
    Line(L"Macro texts the host's macro engine received (MacroControl MCTL_SENDSTRING):");
    for (const simhost::SentMacro& m : posted) Line(L"  " + m.text);
  }
  Line();
  Line(L"Kestrix traced " + std::to_wstring(host->TraceLinesContaining(L"psi2.EditorControl").size()) +
       L" lines of psi2.EditorControl, " + std::to_wstring(host->TraceLinesContaining(L"ProcessEditorInputW").size()) +
       L" of ProcessEditorInputW and " + std::to_wstring(host->TraceLinesContaining(L"psi2.AdvControl").size()) +
       L" of psi2.AdvControl.");
  host.reset();
  return 0;
}

}  // namespace kxhost
