// A DLL with no exports and no start-up work: it stands in for a loader
// module (or a non-plugin library) where only its file name matters.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
