// The fsf2 members whose Far 3 counterparts differ in arguments, flags,
// result or callback shape. Each calls the host's fsf3 member of the same
// job. The sorting and searching members reach the module's Far 2
// comparator through a context record on the caller's stack and one fixed
// trampoline, so nested sorts and sorts on several threads share nothing.
#pragma once

#include <windows.h>

#include "api/far2.h"
#include "api/far3.h"

namespace kestrix {

class WrappedPlugin;

// Far 2 comparator shapes (the caller removes the arguments).
typedef int(__cdecl* Far2Compare)(const void*, const void*);
typedef int(__cdecl* Far2CompareEx)(const void*, const void*, void* userparam);

// Far 2 MkLink flags: the link type in the low three bits, two option bits
// with the Far 3 values, the rest dropped.
far3::LINK_TYPE MkLinkType(DWORD Flags);
far3::MKLINK_FLAGS MkLinkFlags(DWORD Flags);

int WINAPI GetFileOwner(WrappedPlugin* wpi, const wchar_t* Computer, const wchar_t* Name,
                        wchar_t* Owner, int Size);
int WINAPI GetPathRoot(WrappedPlugin* wpi, const wchar_t* Path, wchar_t* Root, int DestSize);
int WINAPI CopyToClipboard(WrappedPlugin* wpi, const wchar_t* Data);
// A new buffer from the private heap, always terminated, freed by the
// module with DeleteBuffer; null when the clipboard is empty.
wchar_t* WINAPI PasteFromClipboard(WrappedPlugin* wpi);
wchar_t* WINAPI XLat(WrappedPlugin* wpi, wchar_t* Line, int StartPos, int EndPos, DWORD Flags);
void WINAPI FarRecursiveSearch(WrappedPlugin* wpi, const wchar_t* InitDir, const wchar_t* Mask,
                               far2::FRSUSERFUNC Func, DWORD Flags, void* Param);
// The Far 2 member is declared with an int result, the host's count of
// characters the name takes (0 when it made none); that count is the answer.
int WINAPI MkTemp(WrappedPlugin* wpi, wchar_t* Dest, DWORD size, const wchar_t* Prefix);
int WINAPI ProcessName(WrappedPlugin* wpi, const wchar_t* param1, wchar_t* param2, DWORD size,
                       DWORD flags);
int WINAPI MkLink(WrappedPlugin* wpi, const wchar_t* Src, const wchar_t* Dest, DWORD Flags);
int WINAPI ConvertPath(WrappedPlugin* wpi, far2::CONVERTPATHMODES Mode, const wchar_t* Src,
                       wchar_t* Dest, int DestSize);
int WINAPI GetReparsePointInfo(WrappedPlugin* wpi, const wchar_t* Src, wchar_t* Dest,
                               int DestSize);
DWORD WINAPI FarGetCurrentDirectory(WrappedPlugin* wpi, DWORD Size, wchar_t* Buffer);
void WINAPI FarQSort(WrappedPlugin* wpi, void* base, size_t nelem, size_t width,
                     Far2Compare fcmp);
void WINAPI FarQSortEx(WrappedPlugin* wpi, void* base, size_t nelem, size_t width,
                       Far2CompareEx fcmp, void* userparam);
void* WINAPI FarBSearch(WrappedPlugin* wpi, const void* key, const void* base, size_t nelem,
                        size_t width, Far2Compare fcmp);

}  // namespace kestrix
