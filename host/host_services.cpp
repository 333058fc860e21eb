/*
 * Implements the functions a Far 3 plugin calls through its startup structures, so that a test can
 * watch each call and decide its answer. A service packs its arguments into a HostCall and passes
 * it with a lambda to Answer, which records the call, lets a test's handler reply or else runs the
 * lambda, and stores the result. Lambdas do the work here for strings, sorting and paths, while
 * panels, dialogs, editors, macros and settings are forwarded to the models of the current host.
 * The two Fill functions at the end connect all this to the plugin by writing the function
 * pointers.
 */
#include "host_services.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "dialog_engine.h"
#include "file_panels.h"
#include "host_controls.h"
#include "host_dir_lists.h"
#include "host_call.h"
#include "editor_windows.h"
#include "key_names.h"
#include "macro_engine.h"
#include "settings_advcontrol.h"
#include "settings_store.h"
#include "sim_host.h"

namespace simhost {
namespace {

// Copies of plugin arrays stop here: a garbage count must not make the
// host read far past the plugin's memory.
constexpr size_t kMaxCopiedItems = 4096;

// Results travel as long long whatever the service returns. The second parameter picks the
// overload at compile time, because the pointer cast and the number cast cannot both compile for
// one T. Going through UINT_PTR cuts the value to pointer size first.
template <typename T>
T FromResult(long long value, std::true_type) {
  return reinterpret_cast<T>(static_cast<UINT_PTR>(value));
}
template <typename T>
T FromResult(long long value, std::false_type) {
  return static_cast<T>(value);
}

// The inverse of the pointer overload of FromResult. The unsigned step keeps a 32-bit address with
// its top bit set from turning into a negative number.
long long Ptr(const void* p) { return static_cast<long long>(reinterpret_cast<UINT_PTR>(p)); }

// Every service: the call is recorded on entry (so nested calls keep their
// order); a test's handler answers it, or else the built-in behaviour,
// which gets the current host; the result is recorded on the way out.
// `then` runs after the built-in behaviour only (never after a test's
// handler, whose answer may be any number), with the recorded call's index.
template <typename T, typename BuiltIn, typename Then>
T AnswerThen(HostCall& call, BuiltIn builtIn, Then then) {
  // Taken here and not in Call, so every service gets its thread id in one place, on the thread
  // the plugin called from.
  call.threadId = GetCurrentThreadId();
  SimHost* host = SimHost::Current();
  // With no current host nothing is recorded and the built-in behaviour does not run: the plugin
  // gets 0 or a null pointer, and its output buffers stay as they were.
  if (!host) return FromResult<T>(0, std::is_pointer<T>());
  // The index is kept because a built-in may call back into the plugin, which can record further
  // calls before this one has its result. By then the last record need not be this one.
  size_t index = host->Record(call);
  long long result = 0;
  // A handler that answers replaces the built-in completely, side effects included. If it answers
  // GetDirList, for example, HostDirList does not run and no list is registered.
  if (!host->RunHandler(call, &result)) {
    result = builtIn(*host);
    then(*host, index, result);
  }
  host->SetResult(index, result);
  return FromResult<T>(result, std::is_pointer<T>());
}

// The built-in runs before this returns, which is why the services can let their lambdas capture
// parameters and locals by reference.
template <typename T, typename BuiltIn>
T Answer(HostCall& call, BuiltIn builtIn) {
  return AnswerThen<T>(call, builtIn, [](SimHost&, size_t, long long) {});
}

// A service without behaviour of its own answers a fixed value.
template <typename T>
T Stub(HostCall& call, long long answer = 0) {
  // Even a fixed answer goes through Answer, so the call is still recorded and a test's handler
  // can still replace the value.
  return Answer<T>(call, [answer](SimHost&) { return answer; });
}

// The service name given here is the one the record carries. Arguments must be added before the
// call goes to Answer, which records it at once.
HostCall Call(const char* service) {
  HostCall call;
  call.service = service;
  return call;
}

// A control call's record: what it controls (already in `call`), then the
// command, Param1 and Param2.
HostCall ControlCall(HostCall& call, const char* command, intptr_t value, intptr_t param1, void* param2) {
  // The copy matters: callers pass a reference to a temporary HostCall that is gone at the end of
  // their statement, so the result has to be a value of its own.
  HostCall out = call;
  out.AddInt(command, value).AddInt("Param1", param1).AddPtr("Param2", param2);
  return out;
}

// Flags and sizes are unsigned 64-bit while the record holds signed numbers. The bits survive the
// cast, so a flag in the top bit shows up as a negative number.
long long U(unsigned long long value) { return static_cast<long long>(value); }

// Always one line more than there are newlines: "a\nb" gives two lines, "a\n" gives "a" and an
// empty one, and an empty text gives one empty line. Only a null text gives no lines.
std::vector<std::wstring> SplitLines(const wchar_t* text) {
  std::vector<std::wstring> lines;
  if (!text) return lines;
  std::wstring line;
  for (const wchar_t* p = text; *p; ++p) {
    if (*p == L'\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += *p;
    }
  }
  lines.push_back(line);
  return lines;
}

// Null and empty both come out as an empty string, so a caller that must tell them apart has to
// note it separately, as HostMenu does with hasText.
std::wstring Copy(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// Copies as much as fits and always terminates. With size 5, "abcdefg" becomes "abcd" and the
// terminator. A null buffer or a size of 0 writes nothing, which lets callers offer a size query
// by returning the full length themselves.
void CopyOut(const std::wstring& text, wchar_t* dest, size_t size) {
  if (!dest || size == 0) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  wmemcpy(dest, text.data(), n);
  dest[n] = 0;
}

// Returns a pointer into path, not a copy. Each separator moves the start behind it, so
// C:\dir\a.txt and C:a.txt both give a.txt, and a path that ends in a separator gives an empty
// name.
const wchar_t* NamePart(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  return name;
}

// ---------------------------------------------------------------------------
// PluginStartupInfo members

intptr_t WINAPI HostMenu(const GUID* PluginId, const GUID* Id, intptr_t X, intptr_t Y,
                         intptr_t MaxHeight, far3::FARMENUFLAGS Flags, const wchar_t* Title,
                         const wchar_t* Bottom, const wchar_t* HelpTopic,
                         const far3::FarKey* BreakKeys, intptr_t* BreakCode,
                         const far3::FarMenuItem* Item, size_t ItemsNumber) {
  // The raw pointers and counts are recorded as given, then the arrays behind them are copied,
  // since the plugin may release or change its arrays once the call has returned.
  HostCall call = Call("Menu");
  call.AddGuid("PluginId", PluginId)
      .AddGuid("Id", Id)
      .AddInt("X", X)
      .AddInt("Y", Y)
      .AddInt("MaxHeight", MaxHeight)
      .AddInt("Flags", U(Flags))
      .AddText("Title", Title)
      .AddText("Bottom", Bottom)
      .AddText("HelpTopic", HelpTopic)
      .AddPtr("BreakKeys", BreakKeys)
      .AddPtr("BreakCode", BreakCode)
      .AddPtr("Item", Item)
      .AddInt("ItemsNumber", static_cast<long long>(ItemsNumber));
  if (Item) {
    // The cap applies to the copies alone; ItemsNumber above keeps the number the plugin passed,
    // so a test can still see it.
    for (size_t i = 0; i < ItemsNumber && i < kMaxCopiedItems; ++i) {
      RecordedMenuItem copy;
      copy.Flags = Item[i].Flags;
      copy.hasText = Item[i].Text != nullptr;
      copy.Text = Copy(Item[i].Text);
      copy.VirtualKeyCode = Item[i].AccelKey.VirtualKeyCode;
      copy.ControlKeyState = Item[i].AccelKey.ControlKeyState;
      copy.UserData = Item[i].UserData;
      call.menuItems.push_back(copy);
    }
  }
  if (BreakKeys) {
    call.hasBreakKeys = true;
    // BreakKeys comes without a count. An entry with both fields zero ends it, and that entry is
    // not copied; the cap bounds the loop when no such entry turns up.
    for (size_t i = 0; i < kMaxCopiedItems; ++i) {
      if (BreakKeys[i].VirtualKeyCode == 0 && BreakKeys[i].ControlKeyState == 0) break;
      call.breakKeys.push_back(BreakKeys[i]);
    }
  }
  return Answer<intptr_t>(call, [&](SimHost& host) -> long long {
    // Each menu that reaches the built-in takes the host's next menu answer. BreakCode is optional
    // for the plugin, so it is written only when present.
    MenuAnswer answer = host.NextMenuAnswer();
    if (BreakCode) *BreakCode = answer.breakCode;
    return answer.item;
  });
}

intptr_t WINAPI HostMessage(const GUID* PluginId, const GUID* Id, far3::FARMESSAGEFLAGS Flags,
                            const wchar_t* HelpTopic, const wchar_t* const* Items,
                            size_t ItemsNumber, intptr_t ButtonsNumber) {
  // Far 3 words an error message after the thread's last error as it is
  // when the call arrives.
  const DWORD lastError = GetLastError();
  HostCall call = Call("Message");
  call.AddInt("LastError", lastError);
  call.AddGuid("PluginId", PluginId)
      .AddGuid("Id", Id)
      .AddInt("Flags", U(Flags))
      .AddText("HelpTopic", HelpTopic)
      .AddPtr("Items", Items)
      .AddInt("ItemsNumber", static_cast<long long>(ItemsNumber))
      .AddInt("ButtonsNumber", ButtonsNumber);
  // With this flag Items is not an array but one string with newlines between the lines, so
  // ItemsNumber plays no part in splitting it. Reading it as an array would take characters for
  // pointers.
  if (Flags & far3::FMSG_ALLINONE) {
    call.items = SplitLines(reinterpret_cast<const wchar_t*>(Items));
  } else if (Items) {
    for (size_t i = 0; i < ItemsNumber && i < kMaxCopiedItems; ++i)
      call.items.push_back(Copy(Items[i]));
  }
  return Answer<intptr_t>(call, [&](SimHost& host) -> long long { return host.NextMessageAnswer(); });
}

const wchar_t* WINAPI HostGetMsg(const GUID* PluginId, intptr_t MsgId) {
  HostCall call = Call("GetMsg");
  call.AddGuid("PluginId", PluginId).AddInt("MsgId", MsgId);
  // The text is returned as a bare pointer, so whatever MessageText points at has to stay alive
  // while the plugin uses it. A null PluginId is looked up as a zeroed GUID.
  return Answer<const wchar_t*>(call, [&](SimHost& host) -> long long { return Ptr(
        host.MessageText(PluginId ? *PluginId : GUID{}, MsgId)); });
}

intptr_t WINAPI HostPanelControl(HANDLE hPanel, far3::FILE_CONTROL_COMMANDS Command,
                                 intptr_t Param1, void* Param2) {
  HostCall call = ControlCall(Call("PanelControl").AddPtr("hPanel", hPanel), "Command", Command, Param1, Param2);
  return Answer<intptr_t>(call, [&](SimHost&) -> long long {
    // The panels are found through their own Current and not through the host. Without any, every
    // panel command answers 0.
    FilePanels* panels = FilePanels::Current();
    return panels ? panels->Control(hPanel, Command, Param1, Param2) : 0;
  });
}

HANDLE WINAPI HostSaveScreen(intptr_t X1, intptr_t Y1, intptr_t X2, intptr_t Y2) {
  HostCall call = Call("SaveScreen");
  call.AddInt("X1", X1).AddInt("Y1", Y1).AddInt("X2", X2).AddInt("Y2", Y2);
  // No screen content is kept: the handle only gives a test something to match with the hScreen of
  // a later RestoreScreen, which does nothing but get recorded.
  return Answer<HANDLE>(call, [&](SimHost& host) -> long long { return Ptr(host.NewScreenHandle()); });
}

void WINAPI HostRestoreScreen(HANDLE hScreen) {
  HostCall call = Call("RestoreScreen");
  call.AddPtr("hScreen", hScreen);
  Stub<long long>(call);
}

intptr_t WINAPI HostGetDirList(const wchar_t* Dir, far3::PluginPanelItem** pPanelItem,
                               size_t* pItemsNumber) {
  HostCall call = Call("GetDirList");
  call.AddText("Dir", Dir).AddPtr("pPanelItem", pPanelItem).AddPtr("pItemsNumber", pItemsNumber);
  // The array handed out here belongs to the host's registry until the plugin gives the same
  // address back through one of the two free services.
  return Answer<intptr_t>(call, [&](SimHost&) -> long long { return HostDirList(Dir, pPanelItem, pItemsNumber); });
}

intptr_t WINAPI HostGetPluginDirList(const GUID* PluginId, HANDLE hPanel, const wchar_t* Dir,
                                     far3::PluginPanelItem** pPanelItem, size_t* pItemsNumber) {
  HostCall call = Call("GetPluginDirList");
  call.AddGuid("PluginId", PluginId)
      .AddPtr("hPanel", hPanel)
      .AddText("Dir", Dir)
      .AddPtr("pPanelItem", pPanelItem)
      .AddPtr("pItemsNumber", pItemsNumber);
  // PluginId and hPanel are only recorded; they have no influence on which items come back.
  return Answer<intptr_t>(call, [&](SimHost&) -> long long { return HostPluginDirList(Dir, pPanelItem, pItemsNumber); });
}

void WINAPI HostFreeDirList(far3::PluginPanelItem* PanelItem, size_t nItemsNumber) {
  HostCall call = Call("FreeDirList");
  call.AddPtr("PanelItem", PanelItem).AddInt("nItemsNumber", static_cast<long long>(nItemsNumber));
  // The braces and the return 0 are there because Answer needs a number from every built-in, even
  // for a service that returns nothing to the plugin.
  Answer<long long>(call, [&](SimHost&) -> long long { HostFreeList(PanelItem, nItemsNumber); return 0; });
}

void WINAPI HostFreePluginDirList(HANDLE hPanel, far3::PluginPanelItem* PanelItem,
                                  size_t nItemsNumber) {
  HostCall call = Call("FreePluginDirList");
  call.AddPtr("hPanel", hPanel)
      .AddPtr("PanelItem", PanelItem)
      .AddInt("nItemsNumber", static_cast<long long>(nItemsNumber));
  // Shares HostFreeList with FreeDirList, so a list from either source is accepted by either
  // service. A test that cares which one was used has to look at the recorded service name.
  Answer<long long>(call, [&](SimHost&) -> long long { HostFreeList(PanelItem, nItemsNumber); return 0; });
}

intptr_t WINAPI HostViewer(const wchar_t* FileName, const wchar_t* Title, intptr_t X1, intptr_t Y1,
                           intptr_t X2, intptr_t Y2, far3::VIEWER_FLAGS Flags, uintptr_t CodePage) {
  HostCall call = Call("Viewer");
  call.AddText("FileName", FileName)
      .AddText("Title", Title)
      .AddInt("X1", X1)
      .AddInt("Y1", Y1)
      .AddInt("X2", X2)
      .AddInt("Y2", Y2)
      .AddInt("Flags", U(Flags))
      .AddInt("CodePage", static_cast<long long>(CodePage));
  return Answer<intptr_t>(call, [&](SimHost& host) -> long long {
    // The four coordinates stay in the record only; the model gets the names, flags and code page.
    // HostEditor treats its coordinates the same way.
    return host.Model<HostWindows>().Viewer(FileName, Title, Flags, CodePage);
  });
}

intptr_t WINAPI HostEditor(const wchar_t* FileName, const wchar_t* Title, intptr_t X1, intptr_t Y1,
                           intptr_t X2, intptr_t Y2, far3::EDITOR_FLAGS Flags, intptr_t StartLine,
                           intptr_t StartChar, uintptr_t CodePage) {
  HostCall call = Call("Editor");
  call.AddText("FileName", FileName)
      .AddText("Title", Title)
      .AddInt("X1", X1)
      .AddInt("Y1", Y1)
      .AddInt("X2", X2)
      .AddInt("Y2", Y2)
      .AddInt("Flags", U(Flags))
      .AddInt("StartLine", StartLine)
      .AddInt("StartChar", StartChar)
      .AddInt("CodePage", static_cast<long long>(CodePage));
  return Answer<intptr_t>(call, [&](SimHost& host) -> long long {
    // Windows opened here belong to the same model type that EditorControl and ViewerControl ask
    // below, so those two can work on what Viewer and Editor opened.
    return host.Model<HostWindows>().Editor(FileName, Title, Flags, StartLine, StartChar, CodePage);
  });
}

void WINAPI HostText(intptr_t X, intptr_t Y, const far3::FarColor* Color, const wchar_t* Str) {
  HostCall call = Call("Text");
  call.AddInt("X", X).AddInt("Y", Y).AddPtr("Color", Color);
  // The colour is read while the plugin's structure is valid. With a null Color these entries are
  // absent from the record, so a test should check the Color pointer first.
  if (Color) {
    call.AddInt("ColorFlags", U(Color->Flags))
        .AddInt("ForegroundColor", Color->ForegroundColor)
        .AddInt("BackgroundColor", Color->BackgroundColor)
        .AddPtr("ColorReserved", Color->Reserved);
  }
  call.AddText("Str", Str);
  // Nothing is drawn; the record of position, colour and text is the whole effect.
  Stub<long long>(call);
}

intptr_t WINAPI HostEditorControl(intptr_t EditorID, far3::EDITOR_CONTROL_COMMANDS Command,
                                  intptr_t Param1, void* Param2) {
  HostCall call = ControlCall(Call("EditorControl").AddInt("EditorID", EditorID), "Command", Command, Param1, Param2);
  return Answer<intptr_t>(call, [&](SimHost& host) -> long long {
    return host.Model<HostWindows>().EditorControl(EditorID, Command, Param1, Param2);
  });
}

BOOL WINAPI HostShowHelp(const wchar_t* ModuleName, const wchar_t* Topic, far3::FARHELPFLAGS Flags) {
  HostCall call = Call("ShowHelp");
  call.AddText("ModuleName", ModuleName).AddText("Topic", Topic).AddInt("Flags", U(Flags));
  // Claims success without showing anything, unlike most stubs here, which answer 0.
  return Stub<BOOL>(call, TRUE);
}

intptr_t WINAPI HostAdvControl(const GUID* PluginId, far3::ADVANCED_CONTROL_COMMANDS Command,
                               intptr_t Param1, void* Param2) {
  HostCall call = ControlCall(Call("AdvControl").AddGuid("PluginId", PluginId), "Command", Command, Param1, Param2);
  return Answer<intptr_t>(call, [&](SimHost& host) -> long long {
    // PluginId goes along with the command, so the model can tell which plugin is asking.
    return host.Model<HostConsole>().Control(PluginId, Command, Param1, Param2);
  });
}

intptr_t WINAPI HostInputBox(const GUID* PluginId, const GUID* Id, const wchar_t* Title,
                             const wchar_t* SubTitle, const wchar_t* HistoryName,
                             const wchar_t* SrcText, wchar_t* DestText, size_t DestSize,
                             const wchar_t* HelpTopic, far3::INPUTBOXFLAGS Flags) {
  HostCall call = Call("InputBox");
  call.AddGuid("PluginId", PluginId)
      .AddGuid("Id", Id)
      .AddText("Title", Title)
      .AddText("SubTitle", SubTitle)
      .AddText("HistoryName", HistoryName)
      .AddText("SrcText", SrcText)
      .AddPtr("DestText", DestText)
      .AddInt("DestSize", static_cast<long long>(DestSize))
      .AddText("HelpTopic", HelpTopic)
      .AddInt("Flags", U(Flags));
  return Answer<intptr_t>(call, [&](SimHost& host) -> long long {
    InputBoxAnswer answer;
    if (!host.NextInputBoxAnswer(&answer)) return 0;  // nobody typed: cancelled
    // DestText is changed only for a nonzero result, so a cancelled box leaves the plugin's buffer
    // alone. Text too long for DestSize is cut and still terminated. SrcText is only recorded and
    // is not used as a default answer.
    if (answer.result) CopyOut(answer.text, DestText, DestSize);
    return answer.result;
  });
}

BOOL WINAPI HostColorDialog(const GUID* PluginId, far3::COLORDIALOGFLAGS Flags, far3::FarColor* Color) {
  HostCall call = Call("ColorDialog");
  call.AddGuid("PluginId", PluginId).AddInt("Flags", U(Flags)).AddPtr("Color", Color);
  // Answers FALSE and leaves *Color untouched, as if the user had cancelled.
  return Stub<BOOL>(call);
}

HANDLE WINAPI HostDialogInit(const GUID* PluginId, const GUID* Id, intptr_t X1, intptr_t Y1,
                             intptr_t X2, intptr_t Y2, const wchar_t* HelpTopic,
                             const far3::FarDialogItem* Item, size_t ItemsNumber, intptr_t Reserved,
                             far3::FARDIALOGFLAGS Flags, far3::FARWINDOWPROC DlgProc, void* Param) {
  HostCall call = Call("DialogInit");
  call.AddGuid("PluginId", PluginId)
      .AddGuid("Id", Id)
      .AddInt("X1", X1)
      .AddInt("Y1", Y1)
      .AddInt("X2", X2)
      .AddInt("Y2", Y2)
      .AddText("HelpTopic", HelpTopic)
      .AddPtr("Item", Item)
      .AddInt("ItemsNumber", static_cast<long long>(ItemsNumber))
      .AddInt("Reserved", Reserved)
      .AddInt("Flags", U(Flags))
      .AddPtr("DlgProc", reinterpret_cast<const void*>(DlgProc))
      .AddPtr("Param", Param);
  // The dialog engine gets everything but Reserved, which is only recorded. The pointer it returns
  // becomes the hDlg that the other dialog services pass back to it.
  return Answer<HANDLE>(call, [&](SimHost& host) {
    return Ptr(host.Dialogs().Init(PluginId, Id, X1, Y1, X2, Y2, HelpTopic, Item, ItemsNumber, Flags,
                                   DlgProc, Param));
  });
}

intptr_t WINAPI HostDialogRun(HANDLE hDlg) {
  HostCall call = Call("DialogRun");
  call.AddPtr("hDlg", hDlg);
  // Run may call the plugin's dialog procedure, and services used there are recorded after this
  // entry and before its result is set.
  return Answer<intptr_t>(call, [&](SimHost& host) { return (long long)host.Dialogs().Run(hDlg); });
}

void WINAPI HostDialogFree(HANDLE hDlg) {
  HostCall call = Call("DialogFree");
  call.AddPtr("hDlg", hDlg);
  Answer<long long>(call, [&](SimHost& host) {
    host.Dialogs().Free(hDlg);
    // The LL suffix gives the lambda a long long result, the type AnswerThen stores.
    return 0LL;
  });
}

intptr_t WINAPI HostSendDlgMessage(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2) {
  HostCall call = ControlCall(Call("SendDlgMessage").AddPtr("hDlg", hDlg), "Msg", Msg, Param1, Param2);
  // The one service here that needs the extra step. Reading the result as a string is sound only
  // because Send produced it, and that is why the step is skipped when a handler made up the
  // answer.
  return AnswerThen<intptr_t>(
      call, [&](SimHost& host) { return (long long)host.Dialogs().Send(hDlg, Msg, Param1, Param2); },
      [&](SimHost& host, size_t index, long long result) {
        // The text lives in the dialog only as long as the dialog; keep what it said.
        if (Msg == far3::DM_GETCONSTTEXTPTR && result)
          host.SetResultText(index, reinterpret_cast<const wchar_t*>(static_cast<intptr_t>(result)));
      });
}

intptr_t WINAPI HostDefDlgProc(HANDLE hDlg, intptr_t Msg, intptr_t Param1, void* Param2) {
  HostCall call = ControlCall(Call("DefDlgProc").AddPtr("hDlg", hDlg), "Msg", Msg, Param1, Param2);
  return Answer<intptr_t>(call, [&](SimHost& host) {
    // Goes to Default and not to Send. A plugin's dialog procedure calls this for messages it does
    // not handle itself, so sending them again would lead back into that procedure.
    return (long long)host.Dialogs().Default(hDlg, Msg, Param1, Param2);
  });
}

intptr_t WINAPI HostViewerControl(intptr_t ViewerID, far3::VIEWER_CONTROL_COMMANDS Command,
                                  intptr_t Param1, void* Param2) {
  HostCall call = ControlCall(Call("ViewerControl").AddInt("ViewerID", ViewerID), "Command", Command, Param1, Param2);
  return Answer<intptr_t>(call, [&](SimHost& host) -> long long {
    return host.Model<HostWindows>().ViewerControl(ViewerID, Command, Param1, Param2);
  });
}

intptr_t WINAPI HostPluginsControl(HANDLE hHandle, far3::FAR_PLUGINS_CONTROL_COMMANDS Command,
                                   intptr_t Param1, void* Param2) {
  HostCall call = ControlCall(Call("PluginsControl").AddPtr("hHandle", hHandle), "Command", Command, Param1, Param2);
  // The handle is passed on unchecked; HostPlugins decides what an unknown one answers. The filter
  // and expression services below follow the same pattern.
  return Answer<intptr_t>(call, [&](SimHost&) -> long long { return HostPlugins(hHandle, Command, Param1, Param2); });
}

intptr_t WINAPI HostFileFilterControl(HANDLE hHandle, far3::FAR_FILE_FILTER_CONTROL_COMMANDS Command,
                                      intptr_t Param1, void* Param2) {
  HostCall call = ControlCall(Call("FileFilterControl").AddPtr("hHandle", hHandle), "Command", Command, Param1, Param2);
  return Answer<intptr_t>(call, [&](SimHost&) -> long long { return HostFileFilters(hHandle, Command, Param1, Param2); });
}

intptr_t WINAPI HostRegExpControl(HANDLE hHandle, far3::FAR_REGEXP_CONTROL_COMMANDS Command,
                                  intptr_t Param1, void* Param2) {
  HostCall call = ControlCall(Call("RegExpControl").AddPtr("hHandle", hHandle), "Command", Command, Param1, Param2);
  return Answer<intptr_t>(call, [&](SimHost&) -> long long { return HostRegExps(hHandle, Command, Param1, Param2); });
}

intptr_t WINAPI HostMacroControl(const GUID* PluginId, far3::FAR_MACRO_CONTROL_COMMANDS Command,
                                 intptr_t Param1, void* Param2) {
  HostCall call = ControlCall(Call("MacroControl").AddGuid("PluginId", PluginId), "Command", Command, Param1, Param2);
  return Answer<intptr_t>(call, [&](SimHost& host) -> long long {
    // Like AdvControl, this is keyed by the plugin's GUID, whereas SettingsControl below works on
    // a handle.
    return host.Model<MacroEngine>().Control(PluginId, Command, Param1, Param2);
  });
}

intptr_t WINAPI HostSettingsControl(HANDLE hHandle, far3::FAR_SETTINGS_CONTROL_COMMANDS Command,
                                    intptr_t Param1, void* Param2) {
  HostCall call = ControlCall(Call("SettingsControl").AddPtr("hHandle", hHandle), "Command", Command, Param1, Param2);
  return Answer<intptr_t>(call, [&](SimHost& host) -> long long {
    return host.Model<SettingsStore>().Control(hHandle, Command, Param1, Param2);
  });
}

// ---------------------------------------------------------------------------
// FarStandardFunctions members

int WINAPI HostAtoi(const wchar_t* s) {
  HostCall call = Call("atoi");
  call.AddText("s", s);
  // Leading blanks are skipped and reading stops at the first character that is no digit: " 12ab"
  // gives 12, and text without a number gives 0. A value out of range ends at the limit of long,
  // which is 32 bits wide on Windows.
  return Answer<int>(call, [&](SimHost& host) -> long long { return s ? static_cast<int>(wcstol(s, nullptr, 10)) : 0; });
}

__int64 WINAPI HostAtoi64(const wchar_t* s) {
  HostCall call = Call("atoi64");
  call.AddText("s", s);
  return Answer<__int64>(call, [&](SimHost& host) -> long long { return s ? _wcstoi64(s, nullptr, 10) : 0; });
}

wchar_t* WINAPI HostItoa(int value, wchar_t* string, int radix) {
  HostCall call = Call("itoa");
  call.AddInt("value", value).AddPtr("string", string).AddInt("radix", radix);
  return Answer<wchar_t*>(call, [&](SimHost& host) -> long long {
    if (!string) return 0;
    // The buffer comes without a size, so the plugin must provide enough room: radix 2 can need 32
    // digits and the terminator, 33 characters in all.
    _itow(value, string, radix);
    return Ptr(string);
  });
}

wchar_t* WINAPI HostItoa64(__int64 value, wchar_t* string, int radix) {
  HostCall call = Call("itoa64");
  call.AddInt("value", value).AddPtr("string", string).AddInt("radix", radix);
  return Answer<wchar_t*>(call, [&](SimHost& host) -> long long {
    if (!string) return 0;
    // The 64-bit form can need 64 digits and the terminator in radix 2. As in HostItoa, the answer
    // is the plugin's own buffer, or null if it passed none.
    _i64tow(value, string, radix);
    return Ptr(string);
  });
}

// The host's printf family uses the system's formatting rules (%s is a
// wide string in a wide format).
int FormatInto(const char* service, wchar_t* Buffer, size_t Sizebuf, const wchar_t* Format, va_list args) {
  HostCall call = Call(service);
  call.AddPtr("Buffer", Buffer).AddInt("Sizebuf", static_cast<long long>(Sizebuf)).AddText("Format", Format);
  // args is consumed once, and only here. When a test's handler answers, the arguments are never
  // read and Buffer stays unchanged.
  return Answer<int>(call, [&](SimHost&) -> long long {
    if (!Buffer || !Sizebuf || !Format) return 0;
    // One character is held back for the terminator, because _vsnwprintf writes none when the text
    // fills the whole count or is cut.
    int n = _vsnwprintf(Buffer, Sizebuf - 1, Format, args);
    // With Sizebuf 5 at most 4 characters are written. "abc" returns 3 and has its terminator;
    // "abcd" returns 4 and gets it here; "abcde" is cut to "abcd", gets it here, and the negative
    // return goes to the plugin.
    if (n < 0 || static_cast<size_t>(n) >= Sizebuf - 1) Buffer[Sizebuf - 1] = 0;
    return n;
  });
}

// sprintf has no size; it gets a practically unbounded one.
int WINAPIV HostSprintf(wchar_t* Buffer, const wchar_t* Format, ...) {
  va_list args;
  // The list is opened and closed here because only the variadic function itself can do so;
  // FormatInto merely uses it while this call is active.
  va_start(args, Format);
  int n = FormatInto("sprintf", Buffer, 0x7FFFFFF, Format, args);
  va_end(args);
  return n;
}

int WINAPIV HostSnprintf(wchar_t* Buffer, size_t Sizebuf, const wchar_t* Format, ...) {
  va_list args;
  va_start(args, Format);
  int n = FormatInto("snprintf", Buffer, Sizebuf, Format, args);
  va_end(args);
  return n;
}

int WINAPIV HostSscanf(const wchar_t* Buffer, const wchar_t* Format, ...) {
  HostCall call = Call("sscanf");
  call.AddText("Buffer", Buffer).AddText("Format", Format);
  // Nothing is parsed: the answer is 0 converted fields and the output pointers are not touched.
  // The variable arguments are not recorded either.
  return Stub<int>(call);
}

typedef int(WINAPI* HostComparator)(const void*, const void*, void*);

// Insertion sort: stable, needs no allocation beyond one element, and the
// arrays the tests sort are small.
void WINAPI HostQsort(void* base, size_t nelem, size_t width, HostComparator fcmp, void* userparam) {
  HostCall call = Call("qsort");
  call.AddPtr("base", base)
      .AddInt("nelem", static_cast<long long>(nelem))
      .AddInt("width", static_cast<long long>(width))
      .AddPtr("fcmp", reinterpret_cast<const void*>(fcmp))
      .AddPtr("userparam", userparam);
  Answer<long long>(call, [&](SimHost& host) -> long long {
    // A null array or comparator or a zero width leaves everything in place. An nelem of 0 or 1
    // passes this check but never enters the loop.
    if (!(base && fcmp && width)) return 0;
    unsigned char* bytes = static_cast<unsigned char*>(base);
    std::vector<unsigned char> held(width);
    for (size_t i = 1; i < nelem; ++i) {
      // The element is moved out, so its slot can be overwritten by the shifts below. The
      // comparator therefore sees its second argument outside the array and must not work out
      // positions from the address.
      memcpy(held.data(), bytes + i * width, width);
      size_t j = i;
      // Only strictly greater elements move, which keeps equal ones in their old order. For 3, 1,
      // 2: holding 1 shifts 3 and gives 1, 3, 2; holding 2 shifts 3, stops at 1 and gives 1, 2, 3.
      while (j > 0 && fcmp(bytes + (j - 1) * width, held.data(), userparam) > 0) {
        memcpy(bytes + j * width, bytes + (j - 1) * width, width);
        --j;
      }
      memcpy(bytes + j * width, held.data(), width);
    }
    return 0;
  });
}

void* WINAPI HostBsearch(const void* key, const void* base, size_t nelem, size_t width,
                         HostComparator fcmp, void* userparam) {
  HostCall call = Call("bsearch");
  call.AddPtr("key", key)
      .AddPtr("base", base)
      .AddInt("nelem", static_cast<long long>(nelem))
      .AddInt("width", static_cast<long long>(width))
      .AddPtr("fcmp", reinterpret_cast<const void*>(fcmp))
      .AddPtr("userparam", userparam);
  return Answer<void*>(call, [&](SimHost& host) -> long long {
    // An nelem of 0 is fine: the loop does not start and the answer is null. key is not checked,
    // since only the comparator knows what it means.
    if (!(base && fcmp)) return 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(base);
    size_t low = 0, high = nelem;
    // The match, if there is one, lies in low up to but not including high. With 5 elements mid is
    // first 2; if the key is greater, low becomes 3 and the next mid is 4; if it is smaller there,
    // high becomes 4 and mid is 3.
    while (low < high) {
      size_t mid = low + (high - low) / 2;
      // The key is always the first argument, so a comparator may expect two different types. The
      // array must already be in this comparator's order, and among equal elements any one may be
      // found.
      int order = fcmp(key, bytes + mid * width, userparam);
      if (order == 0) return Ptr(bytes + mid * width);
      if (order < 0)
        high = mid;
      else
        low = mid + 1;
    }
    return 0;
  });
}

// Character classes and case mapping.
int CharResult(const char* service, wchar_t ch, int value) {
  HostCall call = Call(service);
  call.AddInt("Ch", ch);
  return Stub<int>(call, value);
}
// The C library promises just some nonzero value for a match; the four tests bring it down to 1,
// so plugins and tests see a fixed number.
int WINAPI HostLIsLower(wchar_t Ch) { return CharResult("LIsLower", Ch, iswlower(Ch) ? 1 : 0); }
int WINAPI HostLIsUpper(wchar_t Ch) { return CharResult("LIsUpper", Ch, iswupper(Ch) ? 1 : 0); }
int WINAPI HostLIsAlpha(wchar_t Ch) { return CharResult("LIsAlpha", Ch, iswalpha(Ch) ? 1 : 0); }
int WINAPI HostLIsAlphanum(wchar_t Ch) { return CharResult("LIsAlphanum", Ch, iswalnum(Ch) ? 1 : 0); }
wchar_t WINAPI HostLUpper(wchar_t Ch) {
  return static_cast<wchar_t>(CharResult("LUpper", Ch, static_cast<int>(towupper(Ch))));
}
wchar_t WINAPI HostLLower(wchar_t Ch) {
  return static_cast<wchar_t>(CharResult("LLower", Ch, static_cast<int>(towlower(Ch))));
}

void MapBuffer(const char* service, wchar_t* buf, intptr_t length, bool upper) {
  HostCall call = Call(service);
  call.AddPtr("Buf", buf).AddInt("Length", length);
  Answer<long long>(call, [&](SimHost& host) -> long long {
    // Goes by length alone, so characters behind an embedded terminator are changed too. A null
    // buffer or a length of 0 or less changes nothing.
    for (intptr_t i = 0; buf && i < length; ++i)
      buf[i] = static_cast<wchar_t>(upper ? towupper(buf[i]) : towlower(buf[i]));
    return 0;
  });
}
void WINAPI HostLUpperBuf(wchar_t* Buf, intptr_t Length) { MapBuffer("LUpperBuf", Buf, Length, true); }
void WINAPI HostLLowerBuf(wchar_t* Buf, intptr_t Length) { MapBuffer("LLowerBuf", Buf, Length, false); }

void MapString(const char* service, wchar_t* s, bool upper) {
  HostCall call = Call(service);
  // The text is recorded before the mapping, so the record shows what the plugin passed and not
  // the result.
  call.AddText("s1", s);
  Answer<long long>(call, [&](SimHost& host) -> long long {
    // Unlike MapBuffer this stops at the terminator. Each character is replaced by exactly one
    // other, so the string keeps its length and needs no extra room.
    for (wchar_t* p = s; p && *p; ++p) *p = static_cast<wchar_t>(upper ? towupper(*p) : towlower(*p));
    return 0;
  });
}
void WINAPI HostLStrupr(wchar_t* s1) { MapString("LStrupr", s1, true); }
void WINAPI HostLStrlwr(wchar_t* s1) { MapString("LStrlwr", s1, false); }

int WINAPI HostLStricmp(const wchar_t* s1, const wchar_t* s2) {
  HostCall call = Call("LStricmp");
  call.AddText("s1", s1).AddText("s2", s2);
  return Answer<int>(call, [&](SimHost& host) -> long long {
    // A missing string answers 0, the same number as for equal strings.
    if (!(s1 && s2)) return 0;
    return _wcsicmp(s1, s2);
  });
}

int WINAPI HostLStrnicmp(const wchar_t* s1, const wchar_t* s2, intptr_t n) {
  HostCall call = Call("LStrnicmp");
  call.AddText("s1", s1).AddText("s2", s2).AddInt("n", n);
  return Answer<int>(call, [&](SimHost& host) -> long long {
    // The test on n comes before the cast below: a negative n would turn into a huge size_t and
    // remove the limit.
    if (!(s1 && s2 && n > 0)) return 0;
    return _wcsnicmp(s1, s2, static_cast<size_t>(n));
  });
}

// In-place string edits; each returns the string it was given.
void WINAPI HostUnquote(wchar_t* Str) {
  HostCall call = Call("Unquote");
  call.AddText("Str", Str);
  Answer<long long>(call, [&](SimHost& host) -> long long {
    if (!Str) return 0;
    // Removes every quotation mark, not just an outer pair. out never runs ahead of p, so the
    // string can be rewritten in place; a"b"c becomes abc.
    wchar_t* out = Str;
    for (wchar_t* p = Str; *p; ++p)
      if (*p != L'"') *out++ = *p;
    *out = 0;
    return 0;
  });
}

wchar_t* TrimString(const char* service, wchar_t* Str, bool left, bool right) {
  HostCall call = Call(service);
  call.AddText("Str", Str);
  return Answer<wchar_t*>(call, [&](SimHost& host) -> long long {
    if (!Str) return 0;
    if (left) {
      wchar_t* p = Str;
      while (*p == L' ' || *p == L'\t') ++p;
      // memmove, because source and target overlap, and one character more than the length so that
      // the terminator moves along. The pointer the plugin holds stays the start of the string.
      memmove(Str, p, (wcslen(p) + 1) * sizeof(wchar_t));
    }
    if (right) {
      size_t n = wcslen(Str);
      while (n > 0 && (Str[n - 1] == L' ' || Str[n - 1] == L'\t')) Str[--n] = 0;
    }
    return Ptr(Str);
  });
}
wchar_t* WINAPI HostLTrim(wchar_t* Str) { return TrimString("LTrim", Str, true, false); }
wchar_t* WINAPI HostRTrim(wchar_t* Str) { return TrimString("RTrim", Str, false, true); }
wchar_t* WINAPI HostTrim(wchar_t* Str) { return TrimString("Trim", Str, true, true); }

// Keeps the tail of a too long string behind "...".
wchar_t* Truncate(const char* service, wchar_t* Str, intptr_t MaxLength) {
  HostCall call = Call(service);
  call.AddText("Str", Str).AddInt("MaxLength", MaxLength);
  return Answer<wchar_t*>(call, [&](SimHost& host) -> long long {
    if (!Str) return 0;
    size_t n = wcslen(Str);
    // A string that already fits is left alone, and so is any string when MaxLength is negative.
    if (MaxLength >= 0 && n > static_cast<size_t>(MaxLength)) {
      size_t max = static_cast<size_t>(MaxLength);
      // For "abcdefghij" and MaxLength 7 the last 4 characters move behind the dots and give
      // "...ghij". With a limit of 3 or less there is no room for dots and text, so the start is
      // simply cut: limit 2 gives "ab".
      if (max > 3) {
        memmove(Str + 3, Str + n - (max - 3), (max - 3) * sizeof(wchar_t));
        Str[0] = Str[1] = Str[2] = L'.';
      }
      Str[max] = 0;
    }
    return Ptr(Str);
  });
}
wchar_t* WINAPI HostTruncStr(wchar_t* Str, intptr_t MaxLength) { return Truncate("TruncStr", Str, MaxLength); }
wchar_t* WINAPI HostTruncPathStr(wchar_t* Str, intptr_t MaxLength) {
  // Same rule as TruncStr: path separators get no special treatment, and only the recorded name
  // differs.
  return Truncate("TruncPathStr", Str, MaxLength);
}

wchar_t* WINAPI HostQuoteSpaceOnly(wchar_t* Str) {
  HostCall call = Call("QuoteSpaceOnly");
  call.AddText("Str", Str);
  return Answer<wchar_t*>(call, [&](SimHost& host) -> long long {
    if (!Str) return 0;
    // Only spaces count, not tabs, and a string that already starts with a quotation mark is left
    // alone. The text grows by two characters, so the plugin's buffer must have room for them.
    if (wcschr(Str, L' ') && Str[0] != L'"') {
      size_t n = wcslen(Str);
      // Moves the n characters without the terminator, which is written anew behind the closing
      // mark.
      memmove(Str + 1, Str, n * sizeof(wchar_t));
      Str[0] = L'"';
      Str[n + 1] = L'"';
      Str[n + 2] = 0;
    }
    return Ptr(Str);
  });
}

const wchar_t* WINAPI HostPointToName(const wchar_t* Path) {
  HostCall call = Call("PointToName");
  call.AddText("Path", Path);
  return Answer<const wchar_t*>(call, [&](SimHost& host) -> long long {
    if (!Path) return 0;
    // The answer points into the plugin's own Path, so it is valid just as long as that string and
    // must not be freed.
    return Ptr(NamePart(Path));
  });
}

size_t WINAPI HostGetPathRoot(const wchar_t* Path, wchar_t* Root, size_t DestSize) {
  HostCall call = Call("GetPathRoot");
  call.AddText("Path", Path).AddPtr("Root", Root).AddInt("DestSize", static_cast<long long>(DestSize));
  // Answers 0 and does not write to Root.
  return Stub<size_t>(call);
}

BOOL WINAPI HostAddEndSlash(wchar_t* Path) {
  HostCall call = Call("AddEndSlash");
  call.AddText("Path", Path);
  return Answer<BOOL>(call, [&](SimHost& host) -> long long {
    if (!Path) return 0;
    size_t n = wcslen(Path);
    // An empty path also gets a backslash and becomes "\". Either kind of slash at the end counts
    // as present. The buffer needs room for one more character.
    if (n == 0 || (Path[n - 1] != L'\\' && Path[n - 1] != L'/')) {
      Path[n] = L'\\';
      Path[n + 1] = 0;
    }
    return TRUE;
  });
}

BOOL WINAPI HostCopyToClipboard(far3::FARCLIPBOARD_TYPE Type, const wchar_t* Data) {
  HostCall call = Call("CopyToClipboard");
  call.AddInt("Type", Type).AddText("Data", Data);
  // The system clipboard is left alone, so running tests does not disturb it; the text can be
  // checked in the record.
  return Stub<BOOL>(call);
}

size_t WINAPI HostPasteFromClipboard(far3::FARCLIPBOARD_TYPE Type, wchar_t* Data, size_t Size) {
  HostCall call = Call("PasteFromClipboard");
  call.AddInt("Type", Type).AddPtr("Data", Data).AddInt("Size", static_cast<long long>(Size));
  return Stub<size_t>(call);
}

size_t WINAPI HostFarInputRecordToName(const INPUT_RECORD* Key, wchar_t* KeyText, size_t Size) {
  HostCall call = Call("FarInputRecordToName");
  call.AddPtr("Key", Key).AddPtr("KeyText", KeyText).AddInt("Size", static_cast<long long>(Size));
  // The event data is a union, so the key fields mean something only for a keyboard event.
  if (Key && Key->EventType == KEY_EVENT) {
    call.AddInt("VirtualKeyCode", Key->Event.KeyEvent.wVirtualKeyCode)
        .AddInt("ControlKeyState", Key->Event.KeyEvent.dwControlKeyState);
  }
  return Answer<size_t>(call, [&](SimHost& host) -> long long {
    if (!Key) return 0;
    std::wstring name = KeyRecordToName(*Key);
    if (name.empty()) return 0;
    // A short buffer gets a cut name, but the answer below is still the full size with terminator:
    // a name of 2 characters answers 3. With a null KeyText this works as a size query.
    CopyOut(name, KeyText, Size);
    return static_cast<long long>(name.size() + 1);
  });
}

BOOL WINAPI HostFarNameToInputRecord(const wchar_t* Name, INPUT_RECORD* Key) {
  HostCall call = Call("FarNameToInputRecord");
  call.AddText("Name", Name).AddPtr("Key", Key);
  return Answer<BOOL>(call, [&](SimHost& host) -> long long {
    if (!(Name && Key)) return 0;
    // Turned into a plain TRUE or FALSE; what is written to *Key is up to KeyNameToRecord.
    return KeyNameToRecord(Name, Key) ? TRUE : FALSE;
  });
}

wchar_t* WINAPI HostXLat(wchar_t* Line, intptr_t StartPos, intptr_t EndPos, far3::XLAT_FLAGS Flags) {
  HostCall call = Call("XLat");
  call.AddText("Line", Line).AddInt("StartPos", StartPos).AddInt("EndPos", EndPos).AddInt("Flags", U(Flags));
  // Answers null and leaves Line as it is.
  return Stub<wchar_t*>(call);
}

size_t WINAPI HostGetFileOwner(const wchar_t* Computer, const wchar_t* Name, wchar_t* Owner, size_t Size) {
  HostCall call = Call("GetFileOwner");
  call.AddText("Computer", Computer).AddText("Name", Name).AddPtr("Owner", Owner).AddInt("Size", static_cast<long long>(Size));
  return Stub<size_t>(call);
}

size_t WINAPI HostGetNumberOfLinks(const wchar_t* Name) {
  HostCall call = Call("GetNumberOfLinks");
  call.AddText("Name", Name);
  return Answer<size_t>(call, [&](SimHost& host) -> long long {
    if (!Name) return 0;
    // Asks for attributes only and shares everything, so a file that is open elsewhere can usually
    // still be counted. The backup flag is what allows a folder to be opened this way.
    HANDLE file = CreateFileW(Name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info;
    // Read into a variable first, so the handle is closed whether or not the query worked. A
    // failure answers 0, which no existing file has as its count.
    long long links = GetFileInformationByHandle(file, &info) ? info.nNumberOfLinks : 0;
    CloseHandle(file);
    return links;
  });
}

void WINAPI HostFarRecursiveSearch(const wchar_t* InitDir, const wchar_t* Mask, far3::FRSUSERFUNC Func,
                                   far3::FRSMODE Flags, void* Param) {
  HostCall call = Call("FarRecursiveSearch");
  call.AddText("InitDir", InitDir)
      .AddText("Mask", Mask)
      .AddPtr("Func", reinterpret_cast<const void*>(Func))
      .AddInt("Flags", U(Flags))
      .AddPtr("Param", Param);
  // Func is called from inside this service, so whatever the plugin calls from its callback is
  // recorded after this entry. A stopped search looks the same as a finished one to the plugin.
  Answer<long long>(call, [&](SimHost&) -> long long {
    HostRecursiveSearch(InitDir, Mask, Func, Flags, Param);
    return 0;
  });
}

size_t WINAPI HostMkTemp(wchar_t* Dest, size_t DestSize, const wchar_t* Prefix) {
  HostCall call = Call("MkTemp");
  call.AddPtr("Dest", Dest).AddInt("DestSize", static_cast<long long>(DestSize)).AddText("Prefix", Prefix);
  return Stub<size_t>(call);
}

size_t WINAPI HostProcessName(const wchar_t* param1, wchar_t* param2, size_t size,
                              far3::PROCESSNAME_FLAGS flags) {
  HostCall call = Call("ProcessName");
  call.AddText("param1", param1).AddText("param2", param2).AddInt("size", static_cast<long long>(size)).AddInt("flags", U(flags));
  return Answer<size_t>(call, [&](SimHost& host) -> long long {
    if (!(param1 && param2)) return 0;
    // The path is skipped only in param2, the name; the masks in param1 are compared as they are.
    const wchar_t* name = (flags & far3::PN_SKIPPATH) ? NamePart(param2) : param2;
    // Keeps just the bits in which the commands differ, so PN_SKIPPATH and other flags do not
    // disturb the comparisons below.
    unsigned long long command = flags & 0x00FF0000ULL;
    if (command == far3::PN_CMPNAME) return MaskMatches(param1, name) ? TRUE : FALSE;
    // The check goes no further than this: any mask that is not empty is accepted.
    if (command == far3::PN_CHECKMASK) return *param1 ? TRUE : FALSE;
    if (command != far3::PN_CMPNAMELIST) return 0;
    std::wstring list = param1;
    // For "*.cpp,*.h" the first round tests *.cpp and the second starts at 6 and tests *.h. A
    // trailing separator leaves an empty last part, which is skipped.
    for (size_t start = 0; start <= list.size();) {
      size_t end = list.find_first_of(L",;", start);
      if (end == std::wstring::npos) end = list.size();
      std::wstring mask = list.substr(start, end - start);
      if (!mask.empty() && MaskMatches(mask.c_str(), name)) return TRUE;
      start = end + 1;
    }
    return FALSE;
  });
}

BOOL WINAPI HostMkLink(const wchar_t* Src, const wchar_t* Dest, far3::LINK_TYPE Type, far3::MKLINK_FLAGS Flags) {
  HostCall call = Call("MkLink");
  call.AddText("Src", Src).AddText("Dest", Dest).AddInt("Type", Type).AddInt("Flags", U(Flags));
  // No link is created on disk; the answer is FALSE.
  return Stub<BOOL>(call);
}

// Full path of Src; CPM_NATIVE adds the "\\?\" prefix. The result is the
// size needed including the terminator, so a caller may ask with a null
// buffer first.
size_t WINAPI HostConvertPath(far3::CONVERTPATHMODES Mode, const wchar_t* Src, wchar_t* Dest, size_t DestSize) {
  HostCall call = Call("ConvertPath");
  call.AddInt("Mode", Mode).AddText("Src", Src).AddPtr("Dest", Dest).AddInt("DestSize", static_cast<long long>(DestSize));
  return Answer<size_t>(call, [&](SimHost& host) -> long long {
    if (!Src) return 0;
    // Asked with no buffer, the system gives the size including the terminator. The second call
    // gives the length without it, so a good result is smaller than needed.
    DWORD needed = GetFullPathNameW(Src, 0, nullptr, nullptr);
    if (!needed) return 0;
    std::wstring full(needed, L'\0');
    DWORD n = GetFullPathNameW(Src, needed, &full[0], nullptr);
    // The path can need more room the second time if the current directory has changed in between;
    // that counts as a failure, not as a cut path.
    if (n == 0 || n >= needed) return 0;
    full.resize(n);
    // A path that already has the prefix is not given a second one. C:\a\b becomes \\?\C:\a\b,
    // while \\server\share loses its two leading backslashes and becomes \\?\UNC\server\share.
    if (Mode == far3::CPM_NATIVE && full.compare(0, 4, L"\\\\?\\") != 0) {
      if (full.compare(0, 2, L"\\\\") == 0)
        full = L"\\\\?\\UNC\\" + full.substr(2);
      else
        full = L"\\\\?\\" + full;
    }
    CopyOut(full, Dest, DestSize);
    // Counted after the prefix was added: C:\a\b.txt has 10 characters and answers 11, and in
    // native mode 15. The answer does not depend on DestSize, so the plugin can compare the two to
    // see whether the text was cut.
    return static_cast<long long>(full.size() + 1);
  });
}

size_t WINAPI HostGetReparsePointInfo(const wchar_t* Src, wchar_t* Dest, size_t DestSize) {
  HostCall call = Call("GetReparsePointInfo");
  call.AddText("Src", Src).AddPtr("Dest", Dest).AddInt("DestSize", static_cast<long long>(DestSize));
  return Stub<size_t>(call);
}

size_t WINAPI HostGetCurrentDirectory(size_t Size, wchar_t* Buffer) {
  HostCall call = Call("GetCurrentDirectory");
  call.AddInt("Size", static_cast<long long>(Size)).AddPtr("Buffer", Buffer);
  return Answer<size_t>(call, [&](SimHost& host) -> long long {
    // Same two-step query as in ConvertPath. For C:\work the first call gives 8 and the second 7,
    // and the plugin gets 8.
    DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (!needed) return 0;
    std::wstring dir(needed, L'\0');
    DWORD n = GetCurrentDirectoryW(needed, &dir[0]);
    dir.resize(n < needed ? n : 0);
    CopyOut(dir, Buffer, Size);
    return static_cast<long long>(dir.size() + 1);
  });
}

size_t WINAPI HostFormatFileSize(unsigned __int64 Size, intptr_t Width, far3::FARFORMATFILESIZEFLAGS Flags,
                                 wchar_t* Dest, size_t DestSize) {
  HostCall call = Call("FormatFileSize");
  call.AddInt("Size", U(Size)).AddInt("Width", Width).AddInt("Flags", U(Flags)).AddPtr("Dest", Dest).AddInt("DestSize", static_cast<long long>(DestSize));
  // Answers 0 and leaves Dest unwritten; the size and flags can be read from the record.
  return Stub<size_t>(call);
}

// Matches the whole name, ignoring case, with * for any run of characters and ? for exactly one.
// Both pointers must be valid, and MaskMatches checks that before it calls.
bool MatchFrom(const wchar_t* mask, const wchar_t* name) {
  for (;; ++mask, ++name) {
    if (*mask == L'*') {
      while (*mask == L'*') ++mask;
      // A star at the end takes whatever is left, including nothing.
      if (!*mask) return true;
      // Tries the rest of the mask at each position of the name. For *.txt and a.b.txt the rest is
      // .txt: it fails at a, at .b and at b, and matches at the last dot. Several stars nest these
      // tries, so long masks with many stars can get slow.
      for (; *name; ++name)
        if (MatchFrom(mask, name)) return true;
      return MatchFrom(mask, name);
    }
    // The mask is used up, so the name must be as well: "ab" does not match "abc". The next line
    // covers the opposite case, where the name ends first.
    if (!*mask) return !*name;
    if (!*name) return false;
    if (*mask != L'?' && towupper(*mask) != towupper(*name)) return false;
  }
}

}  // namespace

bool MaskMatches(const wchar_t* mask, const wchar_t* name) {
  if (!mask || !name) return false;
  if (MatchFrom(mask, name)) return true;
  // "name.*" also matches "name": a name without extension has an empty one.
  size_t length = wcslen(mask);
  // The dot is looked for in the last path part only, so one in a folder name does not count. For
  // read*.* and readme the first try fails for want of a dot; then the mask is shortened to read*,
  // which matches.
  if (length >= 2 && mask[length - 2] == L'.' && mask[length - 1] == L'*' && !wcschr(NamePart(name), L'.')) {
    std::wstring stem(mask, length - 2);
    return MatchFrom(stem.c_str(), name);
  }
  return false;
}

void FillStandardFunctions(far3::FarStandardFunctions* fsf) {
  // Cleared first, so a member that gets no function below is null and not a stray address.
  ZeroMemory(fsf, sizeof(*fsf));
  fsf->StructSize = sizeof(far3::FarStandardFunctions);
  // Each function must have the exact signature and calling convention of its member, since the
  // plugin calls straight through the pointer. A new service needs its line here, or the plugin
  // finds null.
  fsf->atoi = HostAtoi;
  fsf->atoi64 = HostAtoi64;
  fsf->itoa = HostItoa;
  fsf->itoa64 = HostItoa64;
  fsf->sprintf = HostSprintf;
  fsf->sscanf = HostSscanf;
  fsf->qsort = HostQsort;
  fsf->bsearch = HostBsearch;
  fsf->snprintf = HostSnprintf;
  fsf->LIsLower = HostLIsLower;
  fsf->LIsUpper = HostLIsUpper;
  fsf->LIsAlpha = HostLIsAlpha;
  fsf->LIsAlphanum = HostLIsAlphanum;
  fsf->LUpper = HostLUpper;
  fsf->LLower = HostLLower;
  fsf->LUpperBuf = HostLUpperBuf;
  fsf->LLowerBuf = HostLLowerBuf;
  fsf->LStrupr = HostLStrupr;
  fsf->LStrlwr = HostLStrlwr;
  fsf->LStricmp = HostLStricmp;
  fsf->LStrnicmp = HostLStrnicmp;
  fsf->Unquote = HostUnquote;
  fsf->LTrim = HostLTrim;
  fsf->RTrim = HostRTrim;
  fsf->Trim = HostTrim;
  fsf->TruncStr = HostTruncStr;
  fsf->TruncPathStr = HostTruncPathStr;
  fsf->QuoteSpaceOnly = HostQuoteSpaceOnly;
  fsf->PointToName = HostPointToName;
  fsf->GetPathRoot = HostGetPathRoot;
  fsf->AddEndSlash = HostAddEndSlash;
  fsf->CopyToClipboard = HostCopyToClipboard;
  fsf->PasteFromClipboard = HostPasteFromClipboard;
  fsf->FarInputRecordToName = HostFarInputRecordToName;
  fsf->FarNameToInputRecord = HostFarNameToInputRecord;
  fsf->XLat = HostXLat;
  fsf->GetFileOwner = HostGetFileOwner;
  fsf->GetNumberOfLinks = HostGetNumberOfLinks;
  fsf->FarRecursiveSearch = HostFarRecursiveSearch;
  fsf->MkTemp = HostMkTemp;
  fsf->ProcessName = HostProcessName;
  fsf->MkLink = HostMkLink;
  fsf->ConvertPath = HostConvertPath;
  fsf->GetReparsePointInfo = HostGetReparsePointInfo;
  fsf->GetCurrentDirectory = HostGetCurrentDirectory;
  fsf->FormatFileSize = HostFormatFileSize;
}

void FillStartupInfo(far3::PluginStartupInfo* psi, const wchar_t* moduleName,
                     far3::FarStandardFunctions* fsf) {
  ZeroMemory(psi, sizeof(*psi));
  psi->StructSize = sizeof(far3::PluginStartupInfo);
  // Only the pointer is stored, so moduleName must live as long as the plugin may read it. The
  // same holds for fsf.
  psi->ModuleName = moduleName;
  psi->Menu = HostMenu;
  psi->Message = HostMessage;
  psi->GetMsg = HostGetMsg;
  psi->PanelControl = HostPanelControl;
  psi->SaveScreen = HostSaveScreen;
  psi->RestoreScreen = HostRestoreScreen;
  psi->GetDirList = HostGetDirList;
  psi->GetPluginDirList = HostGetPluginDirList;
  psi->FreeDirList = HostFreeDirList;
  psi->FreePluginDirList = HostFreePluginDirList;
  psi->Viewer = HostViewer;
  psi->Editor = HostEditor;
  psi->Text = HostText;
  psi->EditorControl = HostEditorControl;
  // Just links the table; FillStandardFunctions has to be called separately before the plugin uses
  // it.
  psi->FSF = fsf;
  psi->ShowHelp = HostShowHelp;
  psi->AdvControl = HostAdvControl;
  psi->InputBox = HostInputBox;
  psi->ColorDialog = HostColorDialog;
  psi->DialogInit = HostDialogInit;
  psi->DialogRun = HostDialogRun;
  psi->DialogFree = HostDialogFree;
  psi->SendDlgMessage = HostSendDlgMessage;
  psi->DefDlgProc = HostDefDlgProc;
  psi->ViewerControl = HostViewerControl;
  psi->PluginsControl = HostPluginsControl;
  psi->FileFilterControl = HostFileFilterControl;
  psi->RegExpControl = HostRegExpControl;
  psi->MacroControl = HostMacroControl;
  psi->SettingsControl = HostSettingsControl;
  psi->Private = nullptr;
}

}  // namespace simhost
