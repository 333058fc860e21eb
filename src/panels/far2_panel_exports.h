// Signatures of the Far 2 panel exports of a wrapped library, as the panel
// translators call them.
#pragma once

#include <windows.h>

#include "api/far2.h"

namespace kestrix {
namespace far2fn {

typedef void(WINAPI* GetOpenPluginInfo)(HANDLE hPlugin, far2::OpenPluginInfo* Info);
typedef int(WINAPI* GetFindData)(HANDLE hPlugin, far2::PluginPanelItem** pPanelItem,
                                 int* pItemsNumber, int OpMode);
typedef void(WINAPI* FreeFindData)(HANDLE hPlugin, far2::PluginPanelItem* PanelItem,
                                   int ItemsNumber);
typedef int(WINAPI* SetFindList)(HANDLE hPlugin, const far2::PluginPanelItem* PanelItem,
                                 int ItemsNumber);
typedef int(WINAPI* ProcessKey)(HANDLE hPlugin, int Key, unsigned int ControlState);
typedef int(WINAPI* ProcessEvent)(HANDLE hPlugin, int Event, void* Param);
typedef void(WINAPI* ClosePlugin)(HANDLE hPlugin);
typedef int(WINAPI* Compare)(HANDLE hPlugin, const far2::PluginPanelItem* Item1,
                             const far2::PluginPanelItem* Item2, unsigned int Mode);
typedef int(WINAPI* DeleteFiles)(HANDLE hPlugin, far2::PluginPanelItem* PanelItem,
                                 int ItemsNumber, int OpMode);
typedef int(WINAPI* GetFiles)(HANDLE hPlugin, far2::PluginPanelItem* PanelItem, int ItemsNumber,
                              int Move, const wchar_t** DestPath, int OpMode);
typedef int(WINAPI* PutFiles)(HANDLE hPlugin, far2::PluginPanelItem* PanelItem, int ItemsNumber,
                              int Move, const wchar_t* SrcPath, int OpMode);
// The earlier form, without the source path.
typedef int(WINAPI* PutFilesOld)(HANDLE hPlugin, far2::PluginPanelItem* PanelItem,
                                 int ItemsNumber, int Move, int OpMode);
typedef int(WINAPI* MakeDirectory)(HANDLE hPlugin, const wchar_t** Name, int OpMode);
typedef int(WINAPI* ProcessHostFile)(HANDLE hPlugin, far2::PluginPanelItem* PanelItem,
                                     int ItemsNumber, int OpMode);
typedef int(WINAPI* SetDirectory)(HANDLE hPlugin, const wchar_t* Dir, int OpMode);
typedef int(WINAPI* Analyse)(const far2::AnalyseData* Data);
typedef HANDLE(WINAPI* OpenFilePlugin)(const wchar_t* Name, const unsigned char* Data,
                                       int DataSize, int OpMode);

}  // namespace far2fn
}  // namespace kestrix
