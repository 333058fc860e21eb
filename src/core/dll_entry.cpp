/*
 * Both entry points do no work: InitPlugin ignores its argument and DllMain accepts every
 * notification.
 */
#include <windows.h>
#include "api/loader_info.h"

extern "C" int WINAPI InitPlugin(kestrix::LoaderInfo* pInfo2) { return 4; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
