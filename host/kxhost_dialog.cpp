// kxhost dialog: lays out a fresh folder with the plugin, the renamed
// loader and Kestrix.dll, opens a plugins-menu item, and prints the dialog
// the plugin shows as the host draws it, what the user does in it, the
// dialog when it closes, the plugin's messages to the dialog, and what the
// plugin showed afterwards.
#include "kxhost_dialog.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "dialog_engine.h"
#include "host_call.h"
#include "kxhost_plugin_files.h"
#include "plugin_folder.h"
#include "plugin_problems.h"
#include "sim_host.h"

namespace kxhost {

using simhost::DialogInput;
using simhost::HostCall;
using simhost::SimHost;

// The table is built once, on the first call, and shared by reference afterwards. Rows ending in
// true take a plain number; rows whose value is a pair, a key name or free text end in false, and
// RunDialog parses the pairs and key names itself.
const OptionTable& DialogOptions() {
  static const OptionTable options = {
      {L"item", L"N", L"The plugins-menu item the user opens (default 0, the first).", L"--item 1 far2dialog.dll",
       true},
      {L"click", L"N", L"The user clicks item N of the dialog (ticks a box, picks a radio button, presses a button).",
       L"--click 5 far2dialog.dll", true},
      {L"type", L"N=TEXT", L"The user types TEXT into edit item N (replacing what it held).",
       L"--type \"2=build-01\" far2dialog.dll", false},
      {L"pick", L"N=POS", L"The user picks entry POS (from 0) of list or combo box N.",
       L"--pick 12=2 far2dialog.dll", false},
      {L"key", L"NAME", L"The user presses Enter, Esc, Tab or Space in the focused item.", L"--key Enter far2dialog.dll",
       false},
      {L"answer", L"N", L"The button the next message box is answered with (default 0).", L"--answer 0 far2dialog.dll",
       true},
      {L"title", L"TEXT", L"A heading printed first.", L"--title \"A dialog\" far2dialog.dll", false},
      {L"about", L"TEXT", L"One line under the heading.", L"--about \"The user ticks a box.\" far2dialog.dll", false},
  };
  return options;
}

namespace {

// Splits at the first '=', so the text part may hold more of them: "2=a=b" gives n 2 and rest
// "a=b", and "2=" gives an empty rest. rest is already overwritten when the number in front turns
// out not to parse, so callers must go by the return value.
bool SplitPair(const std::wstring& text, long long* n, std::wstring* rest) {
  size_t eq = text.find(L'=');
  if (eq == std::wstring::npos) return false;
  *rest = text.substr(eq + 1);
  return ParseInteger(text.substr(0, eq), n);
}

// Drops the '&' that marks a hotkey letter in dialog texts, so "&Enable logging" is printed as
// "Enable logging". A doubled '&' disappears as well.
std::wstring Plain(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'&') out += c;
  return out;
}

// "item 5 "Enable logging"" for an item of the dialog; edits and combo
// boxes go by the label in front of them.
std::wstring ItemName(simhost::HostDialog* d, intptr_t item) {
  // A null dialog or a number outside the item array still gets a printable name, "item 7". The
  // report of a step aimed at a missing item relies on this.
  if (!d || item < 0 || (size_t)item >= d->Items.size()) return L"item " + std::to_wstring(item);
  const simhost::HostDialogItem& it = d->Items[(size_t)item];
  bool labelled = it.Type == far3::DI_EDIT || it.Type == far3::DI_FIXEDIT || it.Type == far3::DI_PSWEDIT ||
                  it.Type == far3::DI_COMBOBOX;
  std::wstring text = Plain(it.Text);
  // The label is looked for solely in the item directly before, and it must be DI_TEXT. An edit at
  // item 2 with the text "Name:" at item 1 becomes item 2 "Name:"; without such a neighbour the
  // edit goes by its own text.
  if (labelled && item > 0 && d->Items[(size_t)item - 1].Type == far3::DI_TEXT)
    text = Plain(d->Items[(size_t)item - 1].Text);
  return L"item " + std::to_wstring(item) + (text.empty() ? L"" : L" \"" + text + L"\"");
}

// Returns null for a message not listed here; the printing code then falls back to "message" and
// the number, so a new message needs a case only to be shown by name.
const wchar_t* Far3MessageName(long long msg) {
  switch (msg) {
    case far3::DM_GETCHECK: return L"DM_GETCHECK";
    case far3::DM_SETCHECK: return L"DM_SETCHECK";
    case far3::DM_ENABLE: return L"DM_ENABLE";
    case far3::DM_SHOWITEM: return L"DM_SHOWITEM";
    case far3::DM_GETTEXT: return L"DM_GETTEXT";
    case far3::DM_SETTEXTPTR: return L"DM_SETTEXTPTR";
    case far3::DM_GETCONSTTEXTPTR: return L"DM_GETCONSTTEXTPTR";
    case far3::DM_LISTGETCURPOS: return L"DM_LISTGETCURPOS";
    case far3::DM_LISTSETDATA: return L"DM_LISTSETDATA";
    case far3::DM_LISTGETDATA: return L"DM_LISTGETDATA";
    case far3::DM_LISTGETDATASIZE: return L"DM_LISTGETDATASIZE";
    case far3::DM_GETDLGITEM: return L"DM_GETDLGITEM";
    default: return nullptr;
  }
}

}  // namespace

// Exit codes: 2 for wrong usage, including a menu item the plugin lacks, 1 when a file, the folder
// or the loader fails, and kPluginProblemExit when the loader loads but the plugin is refused. A
// plugin that shows no dialog is noted as a problem, yet the function still returns 0.
int RunDialog(const ParsedArgs& args) {
  if (args.positional.size() != 1) {
    Error(L"dialog: name one Far 2 plugin DLL (see kxhost dialog --help)");
    return 2;
  }
  std::wstring pluginPath = FindPlugin(args.positional[0]);
  if (pluginPath.empty()) {
    Error(L"dialog: no such file: " + args.positional[0]);
    return 1;
  }
  std::wstring pluginFile = FileName(pluginPath);
  std::wstring loader = simhost::LoaderNameFor(pluginFile);

  // The user's actions, in the order given.
  std::vector<DialogInput> inputs;
  std::vector<std::wstring> described;
  std::unique_ptr<SimHost> host(new SimHost);
  bool answered = false;
  // Options are walked in command-line order, so clicks, typing, picks and keys mixed on the
  // command line reach the dialog in that same mixed order. The whole script is parsed before the
  // folder is laid out or the plugin started.
  for (const auto& option : args.options) {
    long long n = 0;
    std::wstring rest;
    if (option.first == L"click" && ParseInteger(option.second, &n)) {
      inputs.push_back(DialogInput::Click((intptr_t)n));
    } else if (option.first == L"type" && SplitPair(option.second, &n, &rest)) {
      inputs.push_back(DialogInput::Type((intptr_t)n, rest));
    } else if (option.first == L"pick" && SplitPair(option.second, &n, &rest) && ParseInteger(rest, &n)) {
      long long item = 0;
      SplitPair(option.second, &item, &rest);
      inputs.push_back(DialogInput::Pick((intptr_t)item, (intptr_t)n));
    } else if (option.first == L"key") {
      const std::wstring& k = option.second;
      if (k == L"Enter") inputs.push_back(DialogInput::Enter());
      else if (k == L"Esc") inputs.push_back(DialogInput::Escape());
      else if (k == L"Tab") inputs.push_back(DialogInput::Key(VK_TAB, L'\t'));
      else if (k == L"Space") inputs.push_back(DialogInput::Key(VK_SPACE, L' '));
      else {
        Error(L"dialog: unknown key " + k + L" (Enter, Esc, Tab or Space)");
        return 2;
      }
    } else if (option.first == L"answer" && ParseInteger(option.second, &n)) {
      host->AnswerMessage((intptr_t)n);
      answered = true;
    } else if (option.first == L"type" || option.first == L"pick") {
      Error(L"dialog: --" + option.first + L" wants N=VALUE, not " + option.second);
      return 2;
    }
  }
  // Gives the host an answer even when the user named none, so a message box from the plugin is
  // answered with button 0.
  if (!answered) host->AnswerMessage(0);

  std::wstring title = args.Last(L"title");
  Line(L"=== " + (title.empty() ? std::wstring(L"A Far 2 dialog in Far 3") : title) + L" ===");
  if (args.Has(L"about")) Line(args.Last(L"about"));
  Line();

  std::unique_ptr<simhost::PluginFolder> folder(new simhost::PluginFolder);
  if (!LayOutPluginFolder(*folder, L"dialog", pluginPath, loader)) return 1;
  Line(L"The plugin folder " + folder->Path() + L" holds " + pluginFile + L", " + loader + L" and Kestrix.dll.");

  simhost::PluginInfoCopy info;
  simhost::HostedPlugin* plugin = host->Start(folder->File(loader), nullptr, &info);
  if (!plugin->Loaded()) {
    Error(L"dialog: Far 3 " + std::wstring(plugin->loadError ? L"cannot load " : L"refuses ") + loader);
    // loadError separates a loader that could not be loaded, exit 1, from one that loaded but was
    // refused, which has an exit code of its own.
    return plugin->loadError ? 1 : kPluginProblemExit;
  }
  long long item = 0;
  if (args.Has(L"item")) ParseInteger(args.Last(L"item"), &item);
  // The GUID array decides how many items there are, because Open below needs the GUID. An empty
  // menu fails here too, since even the default item 0 is then out of range.
  if (item < 0 || (size_t)item >= info.PluginMenu.Guids.size()) {
    Error(L"dialog: the plugin has no plugins-menu item " + std::to_wstring(item));
    return 2;
  }
  // The texts are a separate array that may be shorter than the GUIDs, so a missing text becomes
  // empty instead of being read past the end.
  std::wstring itemText = (size_t)item < info.PluginMenu.Strings.size() ? info.PluginMenu.Strings[(size_t)item] : L"";

  simhost::DialogEngine& dialogs = host->Dialogs();
  // The script has to be in place before plugin->Open, because the dialog opens, runs and closes
  // inside that call.
  dialogs.ScriptRun(inputs);
  // The dialog is drawn when it opens and once more when it closes; the
  // user's actions are told as they happen, in between.
  bool opened = false;
  size_t afterRun = 0;
  // The handler stands in for the host's DialogRun and runs while plugin->Open is still on the
  // stack. It captures the locals by reference, so inputs, opened and afterRun must outlive the
  // host's use of it.
  host->SetHandler("DialogRun", [&](const HostCall& c) -> long long {
    HANDLE h = (HANDLE)(UINT_PTR)c.Int("hDlg");
    simhost::HostDialog* d = dialogs.Find(h);
    // The opening picture and the list of steps are printed for the first dialog found, once.
    // Later runs still reach dialogs.Run, without this report.
    if (!opened && d) {
      opened = true;
      Line();
      Line(L"The plugin shows its dialog; Far 3 draws it (\">\" marks the focus):");
      Out(dialogs.Render(h));
      Line();
      Line(L"What the user does:");
      if (inputs.empty()) Line(L"  nothing, then Esc");
      // The steps are described before Run plays them, so item names and list entries are read
      // from the dialog as it stands at opening, not as earlier steps may have changed it.
      for (const DialogInput& in : inputs) {
        // A step aimed at an item or entry the dialog lacks changes nothing; say so.
        const bool item = in.item >= 0 && (size_t)in.item < d->Items.size();
        const std::wstring none = L" (the dialog has no item " + std::to_wstring(in.item) + L"; nothing happens)";
        switch (in.kind) {
          case DialogInput::CLICK: Line(L"  clicks " + ItemName(d, in.item) + (item ? L"" : none)); break;
          case DialogInput::TYPE:
            Line(L"  types \"" + in.text + L"\" into " + ItemName(d, in.item) + (item ? L"" : none));
            break;
          case DialogInput::PICK: {
            if (!item) {
              Line(L"  picks entry " + std::to_wstring(in.pos) + L" in " + ItemName(d, in.item) + none);
            } else if (in.pos < 0 || (size_t)in.pos >= d->Items[in.item].ListTexts.size()) {
              const size_t entries = d->Items[in.item].ListTexts.size();
              Line(L"  picks entry " + std::to_wstring(in.pos) + L" in " + ItemName(d, in.item) +
                   (entries ? L" (its list has " + std::to_wstring(entries) + L" entries; nothing happens)"
                            : std::wstring(L" (it has no list entries; nothing happens)")));
            } else {
              Line(L"  picks \"" + d->Items[in.item].ListTexts[in.pos] + L"\" in " + ItemName(d, in.item));
            }
            break;
          }
          default:
            // Space is the fallback name. That holds because the option loop lets through just
            // Enter, Esc, Tab and Space; a further key needs a name here as well.
            Line(std::wstring(L"  presses ") + (in.vk == VK_RETURN ? L"Enter" : in.vk == VK_ESCAPE ? L"Esc"
                                                 : in.vk == VK_TAB    ? L"Tab" : L"Space"));
            break;
        }
      }
    }
    intptr_t result = dialogs.Run(h);
    // The dialog is looked up again because the plugin's code ran during Run, and the pointer from
    // before the run should not be relied on. A handle that no longer resolves skips the closing
    // report.
    d = dialogs.Find(h);
    if (d && d->Runs == 1) {
      Line();
      Line(L"The dialog when it closes (DialogRun answers " + std::to_wstring(result) + L", " +
           (result >= 0 ? ItemName(d, result) : std::wstring(L"Esc")) + L"):");
      Out(dialogs.Render(h));
      Line();
      Line(L"The events the plugin's dialog procedure answered (drawing and colour events left out):");
      for (const simhost::DialogEvent& e : d->Events) {
        std::wstring name = simhost::DialogMessageName(e.Msg);
        // Events without a known name are dropped along with the drawing and colour ones, which
        // are recognised by a part of their name, for instance DN_CTLCOLORDLGITEM or
        // DN_DRAWDIALOG. DN_INITDIALOG is printed without an item because it concerns the whole
        // dialog.
        if (name.empty() || name.find(L"COLOR") != std::wstring::npos || name.find(L"DRAW") != std::wstring::npos)
          continue;
        std::wstring target = e.Msg == far3::DN_INITDIALOG ? std::wstring() : L" " + ItemName(d, e.Param1);
        Line(L"  " + name + target + L" -> " + std::to_wstring(e.Result));
      }
    }
    // Marks where the calls made after the run begin. Another run moves the mark forward, and a
    // value still 0 later means that this handler did not finish a run.
    afterRun = host->Calls().size();
    return result;
  });
  Line();
  Line(L"The user picks \"" + itemText + L"\" in the plugins menu (F11).");
  // Calls made while the plugin was starting lie before this index and so stay out of the report.
  size_t mark = host->Calls().size();
  plugin->Open(far3::OPEN_PLUGINSMENU, &info.PluginMenu.Guids[(size_t)item]);
  if (!opened) {
    // The session is about a dialog: without one the plugin did not do its job.
    Line();
    Line(L"The plugin showed no dialog" +
         std::wstring(inputs.empty() ? L"." : L", so the user's steps were not used."));
    simhost::NotePluginProblem(folder->File(loader), L"showed no dialog for its plugins-menu item " +
                                                         std::to_wstring(item) + L" \"" + itemText + L"\"");
  }

  std::vector<HostCall> calls = host->Calls();
  Line();
  Line(L"The plugin's messages to its dialog, as Far 3 got them (Far 3 numbers, records in Far 3 form):");
  // The second message list ends at the first DialogFree after the run, or at the end of the calls
  // if the plugin did not free the dialog.
  size_t freed = calls.size();
  for (size_t i = afterRun; i < calls.size(); ++i)
    if (calls[i].service == "DialogFree") {
      freed = i;
      break;
    }
  // Prints the SendDlgMessage calls with from <= index < to. For text pointers and list data the
  // raw result would be an address, so the text, or whether there was data, is printed instead.
  auto print = [&](size_t from, size_t to) {
    int shown = 0;
    for (size_t i = from; i < to && i < calls.size(); ++i) {
      if (calls[i].service != "SendDlgMessage") continue;
      long long msg = calls[i].Int("Msg");
      const wchar_t* name = Far3MessageName(msg);
      std::wstring result = std::to_wstring(calls[i].result);
      if (msg == far3::DM_GETCONSTTEXTPTR)
        result = calls[i].HasText("ResultText") ? L"\"" + calls[i].Text("ResultText") + L"\"" : L"no text";
      else if (msg == far3::DM_LISTGETDATA)
        result = calls[i].result ? L"the host's copy of the item's data" : L"no data";
      Line(L"  " + (name ? std::wstring(name) : L"message " + std::to_wstring(msg)) + L"(" +
           std::to_wstring(calls[i].Int("Param1")) + L") -> " + result);
      ++shown;
    }
    if (!shown) Line(L"  (none)");
  };
  // With mark 10, afterRun 42 and DialogFree at 50, this prints from calls 10 to 41 and the second
  // list from calls 42 to 49. Without a finished run everything from mark on goes into the first
  // list.
  print(mark, afterRun ? afterRun : calls.size());
  if (afterRun) {
    Line(L"After the run Kestrix reads the final check states into the plugin's item array, as Far 2 kept them:");
    print(afterRun, freed);
  }
  // Scans from mark and not from afterRun, so a message box is also reported when the plugin
  // showed it in place of a dialog.
  for (size_t i = mark; i < calls.size(); ++i) {
    if (calls[i].service != "Message") continue;
    Line();
    Line(L"The plugin then shows a message box:");
    for (const std::wstring& l : calls[i].items) Line(L"  | " + l);
  }
  Line();
  std::vector<std::wstring> trace = host->TraceLinesContaining(L"psi2.Dialog");
  // The two counts do not overlap: "psi2.SendDlgMessage" does not contain "psi2.Dialog".
  Line(L"Kestrix traced " + std::to_wstring(trace.size()) + L" lines of psi2.DialogInit/Run/Free, and " +
       std::to_wstring(host->TraceLinesContaining(L"psi2.SendDlgMessage").size()) +
       L" of psi2.SendDlgMessage; host dialogs left: " + std::to_wstring(dialogs.LiveDialogs()) + L".");
  // The host has to go before the folder, so that the plugin has exited when its files are
  // removed. folder is declared after host and would otherwise be destroyed first.
  host.reset();
  return 0;
}

}  // namespace kxhost
