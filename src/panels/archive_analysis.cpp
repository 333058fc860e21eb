#include "panels/archive_analysis.h"

#include <climits>
#include <cstring>

#include "core/guarded_read.h"
#include "core/module_state.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "panels/far2_panel_exports.h"
#include "panels/op_mode.h"

namespace kestrix {

const wchar_t kCloseMenuMacro[] = L"if Area.Menu then Keys('Esc') end";

namespace {

const HANDLE kFar2Invalid = INVALID_HANDLE_VALUE;
const HANDLE kFar2DealtWith = reinterpret_cast<HANDLE>(-2);
const int kAnalyzeModeClosesMenu = 3;

// The instance whose stop name g_AnalyseStopName is. It is alive while the
// name is set: an instance that ends frees the name it set.
WrappedPlugin* g_AnalyseStopOwner = nullptr;

// Drops the stop name and the owner's pointer to it, so that no instance
// keeps the address of a freed name (a later name may be given the same
// address and would then look like that instance's own).
void ClearAnalyseStopName() {
  if (!g_AnalyseStopName) return;
  if (g_AnalyseStopOwner && g_AnalyseStopOwner->mpsz_AnalyseStopName == g_AnalyseStopName)
    g_AnalyseStopOwner->mpsz_AnalyseStopName = nullptr;
  WrapperFree(g_AnalyseStopName);
  g_AnalyseStopName = nullptr;
  g_AnalyseStopOwner = nullptr;
}

void FreeAnalyseCopy(WrappedPlugin* wpi) {
  WrapperFree(wpi->mp_AnalyseCopy);
  wpi->mp_AnalyseCopy = nullptr;
}

// The file data the host offers, or none when the record does not hold any
// that can be read.
size_t UsableBufferSize(const far3::AnalyseInfo* info) {
  if (!info->Buffer || !CanReadMemory(info->Buffer, info->BufferSize)) return 0;
  return info->BufferSize;
}

// One block: the record, then the file data, then the name with its terminator.
far3::AnalyseInfo* CopyAnalyseInfo(const far3::AnalyseInfo* info) {
  const size_t data = UsableBufferSize(info);
  const size_t nameChars = info->FileName ? (size_t)lstrlenW(info->FileName) + 1 : 0;
  const size_t head = sizeof(far3::AnalyseInfo);
  if (data > (size_t)INT_MAX || nameChars > ((size_t)INT_MAX - head - data) / sizeof(wchar_t))
    return nullptr;
  BYTE* block = static_cast<BYTE*>(WrapperAlloc(head + data + nameChars * sizeof(wchar_t)));
  if (!block) return nullptr;
  far3::AnalyseInfo* copy = reinterpret_cast<far3::AnalyseInfo*>(block);
  memcpy(copy, info, head);
  copy->BufferSize = data;
  copy->Buffer = nullptr;
  copy->FileName = nullptr;
  if (data) {
    memcpy(block + head, info->Buffer, data);
    copy->Buffer = block + head;
  }
  if (nameChars) {
    wchar_t* name = reinterpret_cast<wchar_t*>(block + head + data);
    memcpy(name, info->FileName, nameChars * sizeof(wchar_t));
    copy->FileName = name;
  }
  return copy;
}

void PostCloseMenuMacro(WrappedPlugin* wpi) {
  if (!wpi->psi3.MacroControl) return;
  far3::MacroSendMacroText macro;
  memset(&macro, 0, sizeof(macro));
  macro.StructSize = sizeof(macro);
  macro.Flags = 0x1;  // KMFLAGS_SILENTCHECK
  macro.SequenceText = kCloseMenuMacro;
  wpi->psi3.MacroControl(&wpi->m_PluginGuid, far3::MCTL_SENDSTRING, far3::MSSC_POST, &macro);
}

}  // namespace

bool Far3AnalyseInfoToFar2(const far3::AnalyseInfo* info, far2::AnalyseData* out) {
  const size_t data = UsableBufferSize(info);
  if (data > (size_t)INT_MAX) return false;
  out->StructSize = sizeof(*out);
  out->lpwszFileName = info->FileName;
  out->pBuffer = data ? static_cast<const unsigned char*>(info->Buffer) : nullptr;
  out->dwBufferSize = (DWORD)data;
  out->OpMode = Far3OpModeToFar2(info->OpMode);
  return true;
}

HANDLE WINAPI AnalyseW(WrappedPlugin* wpi, const far3::AnalyseInfo* info) {
  TraceScope scope(L"AnalyseW", wpi->ms_PluginFile);

  // Another library already dealt with this very file: do not open it again.
  if (g_AnalyseStopName && g_AnalyseStopName != wpi->mpsz_AnalyseStopName && info &&
      info->FileName && lstrcmpW(info->FileName, g_AnalyseStopName) == 0)
    return nullptr;
  ClearAnalyseStopName();
  if (!info) return nullptr;

  const Far2Exports& e = wpi->m_Far2Exports;
  const int opMode = Far3OpModeToFar2(info->OpMode);
  if (e.AnalyseW) {
    far2::AnalyseData ad;
    if (!Far3AnalyseInfoToFar2(info, &ad)) return nullptr;
    return reinterpret_cast<far2fn::Analyse>(e.AnalyseW)(&ad) ? reinterpret_cast<HANDLE>(1)
                                                               : nullptr;
  }

  FreeAnalyseCopy(wpi);
  if (!e.OpenFilePluginW) return nullptr;
  far3::AnalyseInfo* copy = CopyAnalyseInfo(info);
  if (!copy) return nullptr;
  wpi->mp_AnalyseCopy = copy;

  HANDLE h = reinterpret_cast<far2fn::OpenFilePlugin>(e.OpenFilePluginW)(
      copy->FileName, static_cast<const unsigned char*>(copy->Buffer),
      copy->Buffer ? (int)copy->BufferSize : 0, opMode);
  if (h != nullptr && h != kFar2Invalid && h != kFar2DealtWith) return h;

  FreeAnalyseCopy(wpi);
  if (h != kFar2DealtWith) return nullptr;

  if (info->FileName && info->FileName[0]) {
    g_AnalyseStopName = WrapperStrDup(info->FileName);
    g_AnalyseStopOwner = wpi;
    wpi->mpsz_AnalyseStopName = g_AnalyseStopName;
  }
  if (wpi->mn_AnalyzeMode == kAnalyzeModeClosesMenu) PostCloseMenuMacro(wpi);
  return kFar2Invalid;
}

void WINAPI CloseAnalyseW(WrappedPlugin* wpi, const far3::CloseAnalyseInfo* info) {
  TraceScope scope(L"CloseAnalyseW", wpi->ms_PluginFile);
  const Far2Exports& e = wpi->m_Far2Exports;
  if (e.ClosePluginW && info && info->StructSize >= 8) {
    const UINT_PTR h = reinterpret_cast<UINT_PTR>(info->Handle);
    if ((h == 0 || h == 1) && e.AnalyseW) return;
    if (h != 0 && h != (UINT_PTR)-1 && h != (UINT_PTR)-2)
      reinterpret_cast<far2fn::ClosePlugin>(e.ClosePluginW)(info->Handle);
  }
  FreeAnalyseCopy(wpi);
}

}  // namespace kestrix
