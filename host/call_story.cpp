/*
 * Turns recorded host calls into one-line texts. CallStory looks the service name up in a shared
 * map of story functions and falls back to PlainStory, which lists the arguments as name=value
 * pairs. RegisterBuiltIn fills the map once, and both CallStory and RegisterCallStory run it
 * first, so a caller needs no set-up step. The functions that name messages, open kinds and flags
 * work from fixed tables and do not touch the map; the dialog message story uses one of them.
 */
#include "call_story.h"

#include <cwchar>
#include <map>

#include "api/far3.h"

namespace simhost {
namespace {

// The map is created on first use, so a story registered from a static initialiser finds it ready,
// whatever the order in which source files are initialised.
std::map<std::string, CallStoryFunction>& Stories() {
  static std::map<std::string, CallStoryFunction> stories;
  return stories;
}

// "&Yes" -> "Yes": the hot-key marker is not shown.
std::wstring Label(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A single & is dropped, while && becomes one &: in "R&&D" the first & passes this test, the
    // next line steps over it and the second & is appended, giving "R&D". A & at the very end
    // marks no letter and stays.
    if (text[i] == L'&' && i + 1 < text.size() && text[i + 1] != L'&') continue;
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The recorded items hold the text lines, followed by the labels of any custom buttons. With the
// items Title, Delete?, &Yes, &No and ButtonsNumber 2, the last two become the buttons Yes and No,
// and result 1 is told as a choice of [No].
std::wstring MessageStory(const HostCall& call) {
  unsigned long long flags = static_cast<unsigned long long>(call.Int("Flags"));
  std::vector<std::wstring> lines = call.items;
  std::vector<std::wstring> buttons;
  long long count = call.Int("ButtonsNumber");
  static const struct {
    unsigned long long kind;
    std::vector<const wchar_t*> names;
  } kStandard[] = {
      {far3::FMSG_MB_OK, {L"OK"}},
      {far3::FMSG_MB_OKCANCEL, {L"OK", L"Cancel"}},
      {far3::FMSG_MB_ABORTRETRYIGNORE, {L"Abort", L"Retry", L"Ignore"}},
      {far3::FMSG_MB_YESNO, {L"Yes", L"No"}},
      {far3::FMSG_MB_YESNOCANCEL, {L"Yes", L"No", L"Cancel"}},
      {far3::FMSG_MB_RETRYCANCEL, {L"Retry", L"Cancel"}},
  };
  // The masked button field is compared as one number, not bit by bit, so at most one standard set
  // matches.
  for (const auto& standard : kStandard)
    if ((flags & 0xF0000ULL) == standard.kind)
      for (const wchar_t* name : standard.names) buttons.push_back(name);
  // Labels are taken from the items only when no standard set matched. A count that is zero,
  // negative or above the number of items is ignored, which keeps the start index below from
  // wrapping round; all items then stay text lines.
  if (buttons.empty() && count > 0 && static_cast<size_t>(count) <= lines.size()) {
    for (size_t i = lines.size() - static_cast<size_t>(count); i < lines.size(); ++i)
      buttons.push_back(Label(lines[i]));
    // The labels were the last items; cutting them off keeps them from being printed again as
    // text.
    lines.resize(lines.size() - static_cast<size_t>(count));
  }
  std::wstring text = (flags & far3::FMSG_WARNING) ? L"Warning box" : L"Message box";
  if (!lines.empty()) {
    text += L" " + QuotedText(lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) text += L" | " + QuotedText(lines[i]);
  }
  for (const std::wstring& button : buttons) text += L" [" + button + L"]";
  long long result = call.result;
  // The empty case has to come first: without buttons every result would otherwise fail the range
  // test and be told as Esc.
  if (buttons.empty())
    text += L" (no buttons: shown while the plugin works)";
  else if (result >= 0 && static_cast<size_t>(result) < buttons.size())
    text += L" -> the user chose [" + buttons[static_cast<size_t>(result)] + L"]";
  else
    text += L" -> the user pressed Esc";
  return text;
}

std::wstring MenuStory(const HostCall& call) {
  std::wstring text = L"Menu";
  if (call.HasText("Title")) text += L" " + QuotedText(call.Text("Title"));
  text += L":";
  for (size_t i = 0; i < call.menuItems.size(); ++i) {
    const RecordedMenuItem& item = call.menuItems[i];
    // Separators are printed but keep their place in the numbering. The result indexes all items,
    // so for A, separator, B a result of 2 means B.
    if (item.Flags & far3::MIF_SEPARATOR) {
      text += L" ---";
      continue;
    }
    text += L" " + QuotedText(Label(item.Text));
  }
  if (!call.breakKeys.empty()) text += L" (" + std::to_wstring(call.breakKeys.size()) + L" break keys)";
  long long result = call.result;
  if (result >= 0 && static_cast<size_t>(result) < call.menuItems.size())
    text += L" -> the user chose " + QuotedText(Label(call.menuItems[static_cast<size_t>(result)].Text));
  else
    text += L" -> the user pressed Esc";
  return text;
}

std::wstring InputBoxStory(const HostCall& call) {
  std::wstring text = L"Input box";
  if (call.HasText("Title")) text += L" " + QuotedText(call.Text("Title"));
  if (call.HasText("SubTitle")) text += L" | " + QuotedText(call.Text("SubTitle"));
  if (call.HasText("SrcText")) text += L", filled with " + QuotedText(call.Text("SrcText"));
  text += call.result ? L" -> the user typed an answer and pressed Enter" : L" -> the user pressed Esc";
  return text;
}

std::wstring GetMsgStory(const HostCall& call) {
  std::wstring text = L"GetMsg(" + std::to_wstring(call.Int("MsgId")) + L")";
  // The recorded result is the address of the message text and is followed here, so that string
  // must still be in this process's memory when the story is told.
  if (call.result)
    text += L" -> " + QuotedText(reinterpret_cast<const wchar_t*>(static_cast<intptr_t>(call.result)));
  else
    text += L" -> null (no such message)";
  return text;
}

// The cast through UINT_PTR cuts the value to pointer width first, so a 32-bit build drops the
// upper half of a sign-extended handle.
std::wstring HandleText(long long value) { return HexText(static_cast<unsigned long long>(static_cast<UINT_PTR>(value))); }

std::wstring DialogInitStory(const HostCall& call) {
  std::wstring text = L"DialogInit: a dialog of " + std::to_wstring(call.Int("ItemsNumber")) + L" items";
  if (call.HasText("HelpTopic")) text += L", help topic " + QuotedText(call.Text("HelpTopic"));
  if (call.HasGuid("Id")) text += L", id " + GuidText(call.Guid("Id"));
  long long handle = call.result;
  // Both 0 and -1 (INVALID_HANDLE_VALUE) count as a refusal.
  if (handle == 0 || handle == -1)
    return text + L" -> refused";
  return text + L" -> dialog " + HandleText(handle);
}

std::wstring DialogRunStory(const HostCall& call) {
  std::wstring text = L"DialogRun(dialog " + HandleText(call.Int("hDlg")) + L"): the dialog shows";
  if (call.result >= 0) return text + L"; it closed with item " + std::to_wstring(call.result);
  return text + L"; it was cancelled (-1)";
}

std::wstring DialogFreeStory(const HostCall& call) {
  return L"DialogFree(dialog " + HandleText(call.Int("hDlg")) + L")";
}

// Serves both SendDlgMessage and DefDlgProc, hence the service name from the call. Param2 is left
// out, since its meaning changes with the message.
std::wstring DialogMessageStory(const HostCall& call) {
  return Widen(call.service) + L"(dialog " + HandleText(call.Int("hDlg")) + L", " +
         DialogMessageText(call.Int("Msg")) + L", item " + std::to_wstring(call.Int("Param1")) + L") -> " +
         std::to_wstring(call.result);
}

// The match is exact and case-sensitive. PlainStory drops an argument with such a name unless its
// text was recorded, because a bare address tells a reader nothing.
bool IsPointerName(const std::string& name) {
  static const char* const kPointers[] = {"Items", "Item", "BreakKeys", "BreakCode", "DestText", "Param2",
                                          "Color", "pPanelItem", "pItemsNumber", "Param", "DlgProc"};
  for (const char* p : kPointers)
    if (name == p) return true;
  return false;
}

std::wstring PlainStory(const HostCall& call) {
  std::wstring out = Widen(call.service) + L"(";
  bool first = true;
  for (const RecordedArg& arg : call.args) {
    if (arg.name == "PluginId" || (IsPointerName(arg.name) && !arg.hasText)) continue;
    if (!first) out += L", ";
    // Cleared only once an argument is really printed, so skipped ones leave no stray comma.
    first = false;
    out += Widen(arg.name) + L"=";
    // Recorded text wins over a GUID, and both win over the number. Any name that contains "Flags"
    // is printed in hexadecimal.
    if (arg.hasText)
      out += QuotedText(arg.text);
    else if (arg.hasGuid)
      out += GuidText(arg.guid);
    else if (arg.name.find("Flags") != std::string::npos)
      out += HexText(static_cast<unsigned long long>(arg.value));
    else
      out += std::to_wstring(arg.value);
  }
  return out + L") -> " + std::to_wstring(call.result);
}

// The guard makes repeated calls cheap, and emplace leaves an existing entry alone.
void RegisterBuiltIn() {
  static bool done = false;
  if (done) return;
  done = true;
  Stories().emplace("Message", &MessageStory);
  Stories().emplace("Menu", &MenuStory);
  Stories().emplace("InputBox", &InputBoxStory);
  Stories().emplace("GetMsg", &GetMsgStory);
  Stories().emplace("DialogInit", &DialogInitStory);
  Stories().emplace("DialogRun", &DialogRunStory);
  Stories().emplace("DialogFree", &DialogFreeStory);
  Stories().emplace("SendDlgMessage", &DialogMessageStory);
  Stories().emplace("DefDlgProc", &DialogMessageStory);
}

}  // namespace

std::wstring DialogMessageText(long long msg) {
  // The index is the message number, so the order must not change, and nullptr keeps the place of
  // a number without a name: 7 gives DM_GETTEXT, 8 is printed as "8" and 9 gives DM_KEY.
  static const wchar_t* const kMessages[] = {
      L"DM_FIRST", L"DM_CLOSE", L"DM_ENABLE", L"DM_ENABLEREDRAW", L"DM_GETDLGDATA", L"DM_GETDLGITEM",
      L"DM_GETDLGRECT", L"DM_GETTEXT", nullptr, L"DM_KEY", L"DM_MOVEDIALOG", L"DM_SETDLGDATA",
      L"DM_SETDLGITEM", L"DM_SETFOCUS", L"DM_REDRAW", L"DM_SETTEXT", L"DM_SETMAXTEXTLENGTH", L"DM_SHOWDIALOG",
      L"DM_GETFOCUS", L"DM_GETCURSORPOS", L"DM_SETCURSORPOS", nullptr, L"DM_SETTEXTPTR", L"DM_SHOWITEM",
      L"DM_ADDHISTORY", L"DM_GETCHECK", L"DM_SETCHECK", L"DM_SET3STATE", L"DM_LISTSORT", L"DM_LISTGETITEM",
      L"DM_LISTGETCURPOS", L"DM_LISTSETCURPOS", L"DM_LISTDELETE", L"DM_LISTADD", L"DM_LISTADDSTR",
      L"DM_LISTUPDATE", L"DM_LISTINSERT", L"DM_LISTFINDSTRING", L"DM_LISTINFO", L"DM_LISTGETDATA",
      L"DM_LISTSETDATA", L"DM_LISTSETTITLES", L"DM_LISTGETTITLES", L"DM_RESIZEDIALOG", L"DM_SETITEMPOSITION",
      L"DM_GETDROPDOWNOPENED", L"DM_SETDROPDOWNOPENED", L"DM_SETHISTORY", L"DM_GETITEMPOSITION",
      L"DM_SETINPUTNOTIFY", L"DM_EDITUNCHANGEDFLAG", L"DM_GETITEMDATA", L"DM_SETITEMDATA", L"DM_LISTSET",
      L"DM_GETCURSORSIZE", L"DM_SETCURSORSIZE", L"DM_LISTGETDATASIZE", L"DM_GETSELECTION", L"DM_SETSELECTION",
      L"DM_GETEDITPOSITION", L"DM_SETEDITPOSITION", L"DM_SETCOMBOBOXEVENT", L"DM_GETCOMBOBOXEVENT",
      L"DM_GETCONSTTEXTPTR", L"DM_GETDLGITEMSHORT", L"DM_SETDLGITEMSHORT", L"DM_GETDIALOGINFO"};
  // Indexed by the distance from DN_FIRST: DN_FIRST + 1 is DN_BTNCLICK.
  static const wchar_t* const kNotifications[] = {
      L"DN_FIRST", L"DN_BTNCLICK", L"DN_CTLCOLORDIALOG", L"DN_CTLCOLORDLGITEM", L"DN_CTLCOLORDLGLIST",
      L"DN_DRAWDIALOG", L"DN_DRAWDLGITEM", L"DN_EDITCHANGE", L"DN_ENTERIDLE", L"DN_GOTFOCUS", L"DN_HELP",
      L"DN_HOTKEY", L"DN_INITDIALOG", L"DN_KILLFOCUS", L"DN_LISTCHANGE", L"DN_DRAGGED", L"DN_RESIZECONSOLE",
      L"DN_DRAWDIALOGDONE", L"DN_LISTHOTKEY", L"DN_INPUT", L"DN_CONTROLINPUT", L"DN_CLOSE", L"DN_GETVALUE"};
  const long long dn = far3::DN_FIRST;
  const wchar_t* name = nullptr;
  if (msg >= 0 && msg < static_cast<long long>(sizeof(kMessages) / sizeof(kMessages[0])))
    name = kMessages[msg];
  else if (msg >= dn && msg - dn < static_cast<long long>(sizeof(kNotifications) / sizeof(kNotifications[0])))
    name = kNotifications[msg - dn];
  else if (msg == far3::DM_KILLSAVESCREEN)
    name = L"DM_KILLSAVESCREEN";
  else if (msg == far3::DM_ALLKEYMODE)
    name = L"DM_ALLKEYMODE";
  else if (msg >= far3::DM_USER)
    return L"DM_USER+" + std::to_wstring(msg - far3::DM_USER);
  return name ? std::wstring(name) : std::to_wstring(msg);
}

bool RegisterCallStory(const char* service, CallStoryFunction story) {
  // The built-in stories go in first, so the assignment below can replace one of them; the last
  // registration for a service wins.
  RegisterBuiltIn();
  Stories()[service] = story;
  return true;
}

std::wstring CallStory(const HostCall& call) {
  RegisterBuiltIn();
  auto found = Stories().find(call.service);
  return found != Stories().end() ? found->second(call) : PlainStory(call);
}

std::wstring OpenFromName(int from) {
  static const wchar_t* const kNames[] = {
      L"OPEN_LEFTDISKMENU", L"OPEN_PLUGINSMENU", L"OPEN_FINDLIST", L"OPEN_SHORTCUT",
      L"OPEN_COMMANDLINE",  L"OPEN_EDITOR",      L"OPEN_VIEWER",   L"OPEN_FILEPANEL",
      L"OPEN_DIALOG",       L"OPEN_ANALYSE",     L"OPEN_RIGHTDISKMENU", L"OPEN_FROMMACRO"};
  if (from >= 0 && from < static_cast<int>(sizeof(kNames) / sizeof(kNames[0]))) return kNames[from];
  return std::to_wstring(from);
}

std::wstring MessageFlagsText(unsigned long long flags) {
  static const struct {
    unsigned long long bit;
    const wchar_t* name;
  } kBits[] = {{far3::FMSG_WARNING, L"FMSG_WARNING"},
               {far3::FMSG_ERRORTYPE, L"FMSG_ERRORTYPE"},
               {far3::FMSG_KEEPBACKGROUND, L"FMSG_KEEPBACKGROUND"},
               {far3::FMSG_LEFTALIGN, L"FMSG_LEFTALIGN"},
               {far3::FMSG_ALLINONE, L"FMSG_ALLINONE"}};
  static const wchar_t* const kButtons[] = {nullptr,        L"FMSG_MB_OK",          L"FMSG_MB_OKCANCEL",
                                            L"FMSG_MB_ABORTRETRYIGNORE", L"FMSG_MB_YESNO", L"FMSG_MB_YESNOCANCEL",
                                            L"FMSG_MB_RETRYCANCEL"};
  std::wstring text;
  // Holds the bits not yet named. Whatever is left at the end is appended in hexadecimal, so no
  // set bit goes unmentioned.
  unsigned long long rest = flags;
  for (const auto& b : kBits)
    if (flags & b.bit) {
      text += (text.empty() ? L"" : L"|") + std::wstring(b.name);
      rest &= ~b.bit;
    }
  // Bits 16 to 19 hold a number, not separate flags: 0x40000 gives 4, FMSG_MB_YESNO. A value of 7
  // or more has no name and stays in the remainder.
  unsigned buttons = static_cast<unsigned>((flags >> 16) & 0xF);
  if (buttons >= 1 && buttons <= 6) {
    text += (text.empty() ? L"" : L"|") + std::wstring(kButtons[buttons]);
    rest &= ~0xF0000ULL;
  }
  if (rest) text += (text.empty() ? L"" : L"|") + HexText(rest);
  return text.empty() ? L"0" : text;
}

}  // namespace simhost
