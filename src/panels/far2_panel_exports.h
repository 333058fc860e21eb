// Signatures of the Far 2 panel exports of a wrapped library, as the panel
// translators call them.
#pragma once

#include <windows.h>

#include "api/far2.h"

namespace kestrix {
namespace far2fn {

// The panel exports as the API declares them, under the names the panel
// translators use.
typedef far2::PFN_GetOpenPluginInfoW GetOpenPluginInfo;
typedef far2::PFN_GetFindDataW GetFindData;
typedef far2::PFN_FreeFindDataW FreeFindData;
typedef far2::PFN_SetFindListW SetFindList;
typedef far2::PFN_ProcessKeyW ProcessKey;
typedef far2::PFN_ProcessEventW ProcessEvent;
typedef far2::PFN_ClosePluginW ClosePlugin;
typedef far2::PFN_CompareW Compare;
typedef far2::PFN_DeleteFilesW DeleteFiles;
typedef far2::PFN_GetFilesW GetFiles;
typedef far2::PFN_PutFilesW PutFiles;
// The earlier form, without the source path.
typedef far2::PFN_PutFilesOldW PutFilesOld;
typedef far2::PFN_MakeDirectoryW MakeDirectory;
typedef far2::PFN_ProcessHostFileW ProcessHostFile;
typedef far2::PFN_SetDirectoryW SetDirectory;
typedef far2::PFN_AnalyseW Analyse;
typedef far2::PFN_OpenFilePluginW OpenFilePlugin;

}  // namespace far2fn
}  // namespace kestrix
