// WrapperDlgProc and ProcessDialogEventW: the host's events reach the
// plugin's Far 2 procedure in Far 2 form with the wrapper as handle, what
// the plugin writes goes back into the host's records, and fixed item
// colours are emulated.
#include <gtest/gtest.h>

#include "dialogs/dialog_procedure.h"
#include "input/color_translation.h"
#include "support/dialog_fixture.h"

using namespace dialog_test;
using simhost::DialogInput;
using simhost::HostCall;

namespace {

// These values are the dialog's item numbers: they index items[] here and Items[] in the host's
// dialog, and events carry them as Param1. SetUp must fill one record for each value before
// kCount.
enum { kText, kColored, kPlain, kEdit, kList, kUser, kOk, kCount };

// The item array, the list and the cells are members because the dialog keeps pointing at them
// through the run, and some tests read them again afterwards.
class DialogProcedure : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    listItems[0] = {0, L"one", {}};
    listItems[1] = {0, L"two", {}};
    list = {2, listItems};
    items[kText] = Item(far2::DI_TEXT, 5, 1, 0, 1, L"Label");
    // This item and kPlain carry the same low byte 0x1F and differ in DIF_SETCOLOR, so kPlain is
    // the control: its colour must not change just because those bits happen to be set.
    items[kColored] = Item(far2::DI_CHECKBOX, 5, 2, 0, 2, L"Colored", far2::DIF_SETCOLOR | 0x1F);
    items[kPlain] = Item(far2::DI_CHECKBOX, 5, 3, 0, 3, L"Plain", 0x1F);
    items[kEdit] = Item(far2::DI_EDIT, 5, 4, 30, 4, L"");
    items[kEdit].History = L"EditHistory";
    items[kList] = Item(far2::DI_LISTBOX, 5, 5, 30, 6, L"");
    items[kList].ListItems = &list;
    // Columns 32 to 35 and rows 1 to 2 make 4 x 2 = 8 cells, the size of the cells array. A larger
    // rectangle would need a larger array.
    items[kUser] = Item(far2::DI_USERCONTROL, 32, 1, 35, 2, nullptr);
    for (int i = 0; i < 8; ++i) {
      cells[i].Char.UnicodeChar = L'.';
      cells[i].Attributes = 0x07;
    }
    items[kUser].VBuf = cells;
    items[kOk] = Item(far2::DI_BUTTON, 5, 7, 0, 7, L"OK");
  }
  far3::FarColor Color(BYTE c) {
    far3::FarColor out;
    // Zeroed first so that a field the conversion leaves alone does not hold stack garbage.
    memset(&out, 0, sizeof(out));
    kestrix::Far2ColorToFar3(c, out);
    return out;
  }
  // Compares the flags and the two colours by field; other members of FarColor do not count.
  bool SameColor(const far3::FarColor& a, const far3::FarColor& b) {
    return a.Flags == b.Flags && a.ForegroundColor == b.ForegroundColor &&
           a.BackgroundColor == b.BackgroundColor;
  }
  // Creates the dialog, queues the input and runs it to the end. The script has to be set before
  // DialogRun, which returns only once the dialog has closed. The returned handle is still live so
  // that the caller can look at HostOf(h), and the caller must then pass it to DialogFree.
  HANDLE Run(std::vector<DialogInput> script, bool withProc = true) {
    HANDLE h = Init(items, kCount, withProc);
    Engine().ScriptRun(script);
    result = kestrix::DialogRun(wpi, h);
    return h;
  }

  far2::FarListItem listItems[2];
  far2::FarList list;
  CHAR_INFO cells[8];
  far2::FarDialogItem items[kCount];
  int result = 0;
};

TEST_F(DialogProcedure, FixedColoursWithoutAPluginProcedure) {
  HANDLE h = Run({DialogInput::Click(kOk)}, false);
  EXPECT_EQ(kOk, result);
  simhost::HostDialog* d = HostOf(h);
  // Foreground 0xF, background 1 for the item with DIF_SETCOLOR only.
  EXPECT_TRUE(SameColor(Color(0x1F), d->Items[kColored].LastColor));
  EXPECT_FALSE(SameColor(Color(0x1F), d->Items[kPlain].LastColor));
  // The plugin's array shows the colour bits again after the run.
  EXPECT_EQ((DWORD)(far2::DIF_SETCOLOR | 0x1F), items[kColored].Flags & 0x1FF);
  kestrix::DialogFree(wpi, h);
}

TEST_F(DialogProcedure, FixedColourAppliesOnlyWhenTheProcedureLeavesTheColours) {
  handler = [&](HANDLE hDlg, int msg, int p1, LONG_PTR p2) -> LONG_PTR {
    if (msg == far2::DN_CTLCOLORDLGITEM && p1 == kPlain) return 0x4E;  // one byte: Colors[0]
    // Zero means the procedure chose no colours, so the fixed 0x1F of DIF_SETCOLOR must step in.
    if (msg == far2::DN_CTLCOLORDLGITEM && p1 == kColored) return 0;
    return kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
  };
  HANDLE h = Run({DialogInput::Click(kOk)});
  simhost::HostDialog* d = HostOf(h);
  EXPECT_TRUE(SameColor(Color(0x1F), d->Items[kColored].LastColor));
  EXPECT_TRUE(SameColor(Color(0x4E), d->Items[kPlain].LastColor));
  kestrix::DialogFree(wpi, h);

  // A packed value of the plugin's wins over the fixed colour.
  received.clear();
  // The same item now gets 0x2A from the procedure while its flags still ask for 0x1F.
  handler = [&](HANDLE hDlg, int msg, int p1, LONG_PTR p2) -> LONG_PTR {
    if (msg == far2::DN_CTLCOLORDLGITEM && p1 == kColored) return 0x2A;
    return kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
  };
  h = Run({DialogInput::Click(kOk)});
  EXPECT_TRUE(SameColor(Color(0x2A), HostOf(h)->Items[kColored].LastColor));
  kestrix::DialogFree(wpi, h);
}

// A host whose DefDlgProc answers colour events with a non-zero value: a
// plugin that passes that answer on has chosen no colours of its own.
TEST_F(DialogProcedure, ColoursPassedOnFromDefDlgProcAreNotTakenForThePlugins) {
  // The host's default still runs first and its answer is kept for other messages. Just the two
  // colour events have the answer replaced by 1. Read as a packed colour, that would be byte 0x01,
  // foreground index 1 on background 0, which is what the checks on kPlain rule out.
  host.SetHandler("DefDlgProc", [&](const HostCall& c) -> long long {
    // Recorded arguments are plain integers, so handles and pointers are cast back through
    // UINT_PTR.
    HANDLE hDlg = (HANDLE)(UINT_PTR)c.Int("hDlg");
    void* p2 = (void*)(UINT_PTR)c.Int("Param2");
    long long answer = Engine().Default(hDlg, c.Int("Msg"), c.Int("Param1"), p2);
    if (c.Int("Msg") == far3::DN_CTLCOLORDLGITEM || c.Int("Msg") == far3::DN_CTLCOLORDIALOG) return 1;
    return answer;
  });
  HANDLE h = Run({DialogInput::Click(kOk)});
  simhost::HostDialog* d = HostOf(h);
  EXPECT_TRUE(SameColor(Color(0x1F), d->Items[kColored].LastColor));
  // The host's own colour stays (black on cyan), not colour byte 1.
  EXPECT_EQ(0xFF000000u, d->Items[kPlain].LastColor.ForegroundColor);
  EXPECT_EQ(0xFF000003u, d->Items[kPlain].LastColor.BackgroundColor);
  kestrix::DialogFree(wpi, h);
}

// The Far 2 idiom: take the default colours from DefDlgProc and change one.
TEST_F(DialogProcedure, DefDlgProcAnswersColourEventsWithTheColours) {
  // Both are filled from inside the handler while the dialog runs, and checked after it.
  LONG_PTR defaults = 0, dialogDefault = 0;
  handler = [&](HANDLE hDlg, int msg, int p1, LONG_PTR p2) -> LONG_PTR {
    if (msg == far2::DN_CTLCOLORDLGITEM && p1 == kPlain) {
      defaults = kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
      // Colors[0] sits in the lowest byte, so the mask clears that one and keeps the other three:
      // 0x203E3F30 becomes 0x203E3F00, and with 0x4E it is 0x203E3F4E.
      return (defaults & ~0xFF) | 0x4E;
    }
    if (msg == far2::DN_CTLCOLORDIALOG) return dialogDefault = kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
    return kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
  };
  HANDLE h = Run({DialogInput::Click(kOk)});
  // The host's defaults: black on cyan, white on cyan, yellow on cyan, black on green.
  EXPECT_EQ(0x203E3F30, defaults);
  // The dialog event has a single colour, so the answer is one byte and not a packed group of
  // four.
  EXPECT_EQ(0x30, dialogDefault);
  simhost::HostDialog* d = HostOf(h);
  EXPECT_TRUE(SameColor(Color(0x4E), d->Items[kPlain].LastColor));
  kestrix::DialogFree(wpi, h);
}

TEST_F(DialogProcedure, EventsReachThePluginInFar2Form) {
  std::vector<LONG_PTR> keys;
  std::vector<int> clicks;
  // Minus one marks "no event seen"; the colours of a text fit in the low 16 bits, so they cannot
  // be mistaken for it.
  LONG_PTR colorsOfText = -1;
  std::wstring editText;
  const wchar_t* editHistory = nullptr;
  LONG_PTR listPos = -1;
  handler = [&](HANDLE hDlg, int msg, int p1, LONG_PTR p2) -> LONG_PTR {
    // The fixture has logged the event by the time this handler runs, so received.back() is the
    // event in hand.
    EXPECT_EQ(hDlg, received.back().hDlg);
    switch (msg) {
      case far2::DN_KEY:
        keys.push_back(p2);
        break;
      case far2::DN_MOUSECLICK:
        clicks.push_back(p1);
        break;
      case far2::DN_CTLCOLORDLGITEM:
        if (p1 == kText) colorsOfText = p2;
        break;
      case far2::DN_EDITCHANGE: {
        const far2::FarDialogItem* item = reinterpret_cast<const far2::FarDialogItem*>(p2);
        // The text is copied during the event, while the history name is kept as a bare pointer.
        // It is read after the run but before DialogFree.
        editText = item->PtrData;
        editHistory = item->History;
        break;
      }
      case far2::DN_LISTCHANGE:
        listPos = p2;
        break;
      default:
        break;
    }
    // The handler only watches: each message goes on to DefDlgProc, so the dialog behaves as it
    // would without it.
    return kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
  };
  // Six inputs give three DN_KEY events and one DN_MOUSECLICK: the key press and the two wheel
  // turns arrive as keys, the button click as a click. Typing and picking show up as DN_EDITCHANGE
  // and DN_LISTCHANGE instead.
  HANDLE h = Run({DialogInput::Key('A', L'a', RIGHT_CTRL_PRESSED), DialogInput::Wheel(kList, 1),
                  DialogInput::Wheel(kList, -1), DialogInput::Type(kEdit, L"typed"),
                  DialogInput::Pick(kList, 1), DialogInput::Click(kOk)});
  EXPECT_EQ(kOk, result);
  ASSERT_EQ(3u, keys.size());
  EXPECT_EQ((LONG_PTR)(far2::KEY_CTRL | 'A'), keys[0]);  // right Ctrl reported as Ctrl
  EXPECT_EQ((LONG_PTR)far2::KEY_MSWHEEL_UP, keys[1]);
  EXPECT_EQ((LONG_PTR)far2::KEY_MSWHEEL_DOWN, keys[2]);
  ASSERT_EQ(1u, clicks.size());
  EXPECT_EQ(kOk, clicks[0]);
  EXPECT_NE(-1, colorsOfText);
  EXPECT_EQ(0, colorsOfText >> 16);  // a text gets two colours from the host
  EXPECT_EQ(L"typed", editText);
  EXPECT_STREQ(L"EditHistory", editHistory);
  // List positions count from zero, so 1 is the entry "two".
  EXPECT_EQ(1, listPos);
  // DN_CLOSE arrives as 1; the plugin's handle is the wrapper.
  EXPECT_EQ(1, received.back().Msg);
  EXPECT_EQ(kOk, received.back().Param1);
  EXPECT_EQ(h, received.back().hDlg);
  EXPECT_EQ(1, CountOf(far2::DN_INITDIALOG));
  EXPECT_EQ(1, CountOf(far2::DN_DRAWDIALOGDONE));
  kestrix::DialogFree(wpi, h);
}

TEST_F(DialogProcedure, MessageConversionTable) {
  struct Case {
    intptr_t far3;
    int far2;
  } cases[] = {{far3::DN_DRAGGED, far2::DN_DRAGGED},         {far3::DN_RESIZECONSOLE, far2::DN_RESIZECONSOLE},
               {far3::DN_DRAWDIALOGDONE, far2::DN_DRAWDIALOGDONE}, {far3::DN_LISTHOTKEY, far2::DN_LISTHOTKEY},
               {far3::DN_CLOSE, 1},   {far3::DN_BTNCLICK, far3::DN_BTNCLICK}, {far3::DM_GETCURSORSIZE, 55},
               {far3::DM_GETDIALOGINFO, 67}, {far3::DM_GETDLGITEM, 0}, {far3::DM_GETDLGITEMSHORT, 0},
               {far3::DN_GETVALUE, far3::DN_GETVALUE}, {far3::DM_USER + 1, far3::DM_USER + 1}, {-2, -2}};
  // Some messages get another number, some pass unchanged (DN_BTNCLICK, DM_USER + 1, even -2), and
  // the two item reads give 0, which stands for no Far 2 form.
  for (const Case& c : cases) {
    // The parameter is passed by reference and may be replaced. The marker 0x77 shows that these
    // messages leave it alone, including those that convert to 0.
    LONG_PTR p2 = 0x77;
    EXPECT_EQ(c.far2, kestrix::Far3DlgMessageToFar2(wpi, c.far3, 0, p2, nullptr)) << c.far3;
    EXPECT_EQ(0x77, p2);
  }
  // 300 list colours are cut to 255.
  std::vector<far3::FarColor> colors(300, Color(0x1F));
  // The record stays in Far 3 form. The conversion points p2 at a Far 2 record instead, which is
  // why the checks below read through p2 and not through lc.
  far3::FarDialogItemColors lc = {sizeof(lc), 0, 300, colors.data()};
  LONG_PTR p2 = reinterpret_cast<LONG_PTR>(&lc);
  EXPECT_EQ(far2::DN_CTLCOLORDLGLIST, kestrix::Far3DlgMessageToFar2(wpi, far3::DN_CTLCOLORDLGLIST, 0, p2, nullptr));
  EXPECT_EQ(255, reinterpret_cast<far2::FarListColors*>(p2)->ColorCount);
  // Index 254 is the last of the 255 colours kept, so this shows that the array is filled right up
  // to the cut.
  EXPECT_EQ(0x1F, reinterpret_cast<far2::FarListColors*>(p2)->Colors[254]);
  // Records missing where one is needed: no Far 2 form.
  const intptr_t needRecord[] = {far3::DM_SETTEXT, far3::DM_LISTGETITEM, far3::DM_LISTADD,
                                 far3::DN_CTLCOLORDLGLIST, far3::DN_EDITCHANGE, far3::DN_CONTROLINPUT};
  for (intptr_t m : needRecord) {
    // A zero parameter plays the missing record. The conversion has to answer 0 before it reads
    // anything through it.
    LONG_PTR none = 0;
    EXPECT_EQ(0, kestrix::Far3DlgMessageToFar2(wpi, m, 0, none, nullptr)) << m;
  }
  // A double click is a click; a horizontal wheel to the left is KEY_MSWHEEL_LEFT.
  INPUT_RECORD mouse;
  // Zeroed so that no stray button, modifier or wheel bits decide the result; each case sets just
  // the fields it is about.
  memset(&mouse, 0, sizeof(mouse));
  mouse.EventType = MOUSE_EVENT;
  mouse.Event.MouseEvent.dwEventFlags = DOUBLE_CLICK;
  p2 = reinterpret_cast<LONG_PTR>(&mouse);
  EXPECT_EQ(far2::DN_MOUSECLICK, kestrix::Far3DlgMessageToFar2(wpi, far3::DN_CONTROLINPUT, 0, p2, nullptr));
  // p2 is set again before each call because the conversion may have overwritten it, as the last
  // case shows, where it ends up holding a key code.
  p2 = reinterpret_cast<LONG_PTR>(&mouse);
  // The same double click counts as a click when it comes as DN_CONTROLINPUT, but as a general
  // mouse event when it comes as DN_INPUT.
  EXPECT_EQ(far2::DN_MOUSEEVENT, kestrix::Far3DlgMessageToFar2(wpi, far3::DN_INPUT, 0, p2, nullptr));
  mouse.Event.MouseEvent.dwEventFlags = MOUSE_HWHEELED;
  mouse.Event.MouseEvent.dwButtonState = 0xFF880000;  // -120 in the high word
  p2 = reinterpret_cast<LONG_PTR>(&mouse);
  EXPECT_EQ(far2::DN_KEY, kestrix::Far3DlgMessageToFar2(wpi, far3::DN_CONTROLINPUT, 0, p2, nullptr));
  EXPECT_EQ((LONG_PTR)far2::KEY_MSWHEEL_LEFT, p2);
}

TEST_F(DialogProcedure, WhatThePluginWritesGoesBackToTheHostsRecords) {
  far3::FarListPos pos = {sizeof(pos), 5, 6};
  kestrix::Far2EventResultToFar3(wpi, far3::DM_LISTGETCURPOS, 0, 0, &pos, 1);  // no Far 2 record
  EXPECT_EQ(5, pos.SelectPos);
  far2::FarListPos mine = {1, 2};
  // With a Far 2 record present, its 1 and 2 replace the host's 5 and 6.
  kestrix::Far2EventResultToFar3(wpi, far3::DM_LISTGETCURPOS, 0, reinterpret_cast<LONG_PTR>(&mine), &pos, 1);
  EXPECT_EQ(1, pos.SelectPos);
  EXPECT_EQ(2, pos.TopPos);
  far3::FarColor color = Color(0x07);
  // Here the plugin's choice is the return value in the last argument, 0x4E. The 0x07 is the
  // colour it was offered and must not win.
  kestrix::Far2EventResultToFar3(wpi, far3::DN_CTLCOLORDIALOG, 0, 0x07, &color, 0x4E);
  EXPECT_TRUE(SameColor(Color(0x4E), color));
}

TEST_F(DialogProcedure, WhatThePluginDrawsInItsCellsReachesTheHost) {
  handler = [&](HANDLE hDlg, int msg, int p1, LONG_PTR p2) -> LONG_PTR {
    if (msg == far2::DN_DRAWDLGITEM && p1 == kUser) {
      far2::FarDialogItem* item = reinterpret_cast<far2::FarDialogItem*>(p2);
      EXPECT_EQ(cells, item->VBuf);  // the plugin's own array
      item->VBuf[0].Char.UnicodeChar = L'#';
      // The plugin writes an old-style attribute byte; the host's cell must end up with the
      // matching FarColor.
      item->VBuf[0].Attributes = 0x4E;
    }
    return kestrix::DefDlgProc(wpi, hDlg, msg, p1, p2);
  };
  HANDLE h = Run({DialogInput::Click(kOk)});
  simhost::HostDialog* d = HostOf(h);
  // An assertion that stops the test, because the next checks read through this pointer.
  ASSERT_NE(nullptr, d->Items[kUser].VBuf);
  EXPECT_EQ(L'#', d->Items[kUser].VBuf[0].Char);
  EXPECT_TRUE(SameColor(Color(0x4E), d->Items[kUser].VBuf[0].Attributes));
  // The neighbouring cell was not touched and keeps the dot from SetUp.
  EXPECT_EQ(L'.', d->Items[kUser].VBuf[1].Char);
  kestrix::DialogFree(wpi, h);
}

TEST_F(DialogProcedure, AProcedureThatReturnsGarbage) {
  handler = [&](HANDLE, int msg, int, LONG_PTR) -> LONG_PTR {
    // DN_CLOSE gets a proper TRUE so that the dialog can end. Colour, drawing, edit and button
    // events all get the garbage value, and the run has to survive it.
    return msg == far2::DN_CLOSE ? TRUE : (LONG_PTR)0xDEADBEEF;
  };
  HANDLE h = Run({DialogInput::Click(kColored), DialogInput::Type(kEdit, L"x"), DialogInput::Click(kOk)});
  // Buttons do not close when the procedure says it handled them; Esc
  // closes at the end.
  EXPECT_EQ(-1, result);
  kestrix::DialogFree(wpi, h);
}

TEST_F(DialogProcedure, HostHandlesOutsideTheMapsAreNotDelivered) {
  // The address of a local is a non-null handle that no dialog was registered under.
  int local = 0;
  EXPECT_EQ(0, kestrix::WrapperDlgProc(&local, far3::DN_INITDIALOG, 0, nullptr));
  EXPECT_EQ(0, kestrix::WrapperDlgProc(nullptr, far3::DN_CLOSE, 0, nullptr));
  EXPECT_TRUE(received.empty());
}

// ProcessDialogEventW shows the plugin every dialog's events.
int WINAPI Far2DialogEvent(int Event, void* Param) {
  far2::FarDialogEvent* e = static_cast<far2::FarDialogEvent*>(Param);
  // This is called through a bare export pointer and can capture nothing, so it reaches the
  // running test through Current().
  DialogFixture::Current()->received.push_back({e->hDlg, e->Msg, e->Param1, e->Param2});
  // Result is written whatever the function returns. That lets the test tell "not called" from
  // "called, but the answer was zero".
  e->Result = 0x55;
  return Event == far2::DE_DLGPROCINIT ? 1 : 0;
}

TEST_F(DialogProcedure, ProcessDialogEventW) {
  // The handle 0x1234 belongs to no wrapped dialog; it must reach the export unchanged. The
  // starting Result of 7 shows later whether it was overwritten.
  far3::FarDialogEvent e3 = {sizeof(e3), reinterpret_cast<HANDLE>(0x1234), far3::DN_BTNCLICK, 3, nullptr, 7};
  far3::ProcessDialogEventInfo info = {sizeof(info), far3::DE_DLGPROCINIT, &e3};
  EXPECT_EQ(0, kestrix::ProcessDialogEventW(wpi, &info));  // no export: nothing called
  wpi->m_Far2Exports.ProcessDialogEventW = reinterpret_cast<FARPROC>(&Far2DialogEvent);
  EXPECT_EQ(1, kestrix::ProcessDialogEventW(wpi, &info));
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(reinterpret_cast<HANDLE>(0x1234), received[0].hDlg);
  EXPECT_EQ(0x1001, received[0].Msg);
  EXPECT_EQ(3, received[0].Param1);
  EXPECT_EQ(0x55, e3.Result);
  // Put back to 7, since the call above left 0x55 there.
  e3.Result = 7;
  info.Event = far3::DE_DLGPROCEND;
  EXPECT_EQ(0, kestrix::ProcessDialogEventW(wpi, &info));
  EXPECT_EQ(7, e3.Result);  // a zero answer copies nothing
  // An event number that is neither of the two known ones. The count stays at 2, one call each for
  // DE_DLGPROCINIT and DE_DLGPROCEND, so the export was not called for it.
  info.Event = 3;
  EXPECT_EQ(0, kestrix::ProcessDialogEventW(wpi, &info));
  EXPECT_EQ(2u, received.size());
  // Back to an event that is known to be delivered, so that the message alone can be the reason
  // for the drop.
  info.Event = far3::DE_DLGPROCINIT;
  e3.Msg = far3::DM_GETDLGITEM;  // no Far 2 form: dropped
  EXPECT_EQ(0, kestrix::ProcessDialogEventW(wpi, &info));
  EXPECT_EQ(0, kestrix::ProcessDialogEventW(wpi, nullptr));
  EXPECT_EQ(2u, received.size());
}

}  // namespace
