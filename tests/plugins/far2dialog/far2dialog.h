// What the far2dialog sample read back from its dialogs, for the tests
// (DlgValues export).
#pragma once

#include <windows.h>

namespace far2dialog {

// Items of the configuration dialog.
enum ConfigItem {
  CI_BOX, CI_NAMELABEL, CI_NAME, CI_PORTLABEL, CI_PORT, CI_LOGGING, CI_VERBOSE, CI_ADVANCED,
  CI_FAST, CI_SAFE, CI_MODELABEL, CI_MODE, CI_COLORS, CI_RETRIES, CI_BAR, CI_SEPARATOR, CI_OK,
  CI_CANCEL, CI_COUNT
};

struct Values {
  int runs;              // configuration dialogs run
  int result;            // DialogRun's answer
  int closeRefused;      // DN_CLOSE with OK refused (empty name)
  int logging, verbose, advanced, fast, safe;  // DM_GETCHECK at DN_CLOSE
  int loggingInArray;    // the plugin's item array after the run
  wchar_t name[64];      // DM_GETTEXTPTR
  wchar_t port[16];      // DM_GETCONSTTEXTPTR
  wchar_t modeText[32];  // DM_GETDLGITEM of the combo box: its text
  int modeItems;         // and its list
  int mode;              // DM_LISTGETCURPOS of the combo box
  int color;             // DM_LISTGETCURPOS of the list box
  LONG_PTR colorData;    // DM_LISTGETDATA of that list item
  int verboseEnabled;    // DM_ENABLE query after the logging box was ticked
  int retriesShown;      // DM_SHOWITEM query
  int dialogEvents;      // ProcessDialogEventW calls with DE_DLGPROCINIT
  int dialogEventsEnd;   // and with DE_DLGPROCEND
  // The second dialog, driven with messages before its run.
  int earlyResult;
  int earlyCheck;
  int earlyTextLength;
  wchar_t earlyText[32];
};

}  // namespace far2dialog
