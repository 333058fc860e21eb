/*
 * Performs the handshake with the loader: it checks the record's size and build, creates the
 * private heap with one WrappedPlugin on it, reads the configuration, loads the wrapped library,
 * and then hands back the plugin's GUID and the filled slots. The order matters, since the
 * configuration is read into the instance before the library is loaded with it. A refused record
 * gets its reason written into the loader's text buffers where they are usable. After a failed
 * load the instance is deleted and the loader's pointer to it cleared.
 */
#include "wiring/init_plugin.h"

#include <cwchar>

#include "core/configuration.h"
#include "core/library_loader.h"
#include "core/module_state.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"

using namespace kestrix;

namespace {

const int kMinErrorBuffer = 255;
const int kMaxErrorText = 4096;

// The loader's path for the one-line texts: its tail when it would not fit.
void ShortLoaderName(HMODULE loader, int lineSize, wchar_t (&out)[MAX_PATH + 1]) {
  int len = (int)LoaderPath(loader, out, MAX_PATH + 1);
  if (len == 0) {
    lstrcpynW(out, L"[Kestrix]", MAX_PATH + 1);
    return;
  }
  // Keeps the end of the path, where the file name stands. With lineSize 255 and len 258, keep is
  // 254 and the 255 characters from offset 4 move to the front, terminator included; source and
  // target overlap, hence memmove.
  if (len >= lineSize) {
    int keep = lineSize - 1;
    memmove(out, out + (len - keep), (size_t)(keep + 1) * sizeof(wchar_t));
  }
}

int ReportBadField(LoaderInfo* info, const wchar_t* field, const wchar_t* lineFormat,
                   unsigned required, unsigned received, int result) {
  // Both texts are optional and are judged separately; the result code goes back whether or not a
  // buffer could be used.
  if (info->ErrorText && info->ErrorTextSize >= kMinErrorBuffer &&
      info->ErrorTextSize <= kMaxErrorText) {
    FormatText(info->ErrorText, (size_t)info->ErrorTextSize,
               L"Kestrix\nInitPlugin failed. Invalid value of pInfo2->%ls\nRequired: %u, received: %u",
               field, required, received);
  }
  if (info->ErrorLine && info->ErrorLineSize >= kMinErrorBuffer) {
    wchar_t name[MAX_PATH + 1];
    ShortLoaderName(info->hLoader, info->ErrorLineSize, name);
    FormatText(info->ErrorLine, (size_t)info->ErrorLineSize, lineFormat, name, received,
               required);
  }
  return result;
}

}  // namespace

extern "C" int WINAPI InitPlugin(LoaderInfo* pInfo2) {
  if (!pInfo2) return INIT_NULL_INFO;
  if (pInfo2->StructSize != LOADERINFO_SIZE)
    return ReportBadField(pInfo2, L"StructSize", L"<%ls> Incorrect struct size # (%u!=%u)",
                          LOADERINFO_SIZE, pInfo2->StructSize, INIT_BAD_STRUCT_SIZE);
  if (pInfo2->Far3Build != LOADER_FAR3_BUILD)
    return ReportBadField(pInfo2, L"Far3Build", L"<%ls> Incorrect build # (%u!=%u)",
                          LOADER_FAR3_BUILD, pInfo2->Far3Build, INIT_BAD_FAR3_BUILD);

  g_hModule = pInfo2->hWrapper;

  // A heap that cannot be created and an instance that cannot be allocated both end as null and
  // give the same code.
  WrappedPlugin* wpi = CreateWrapperHeap() ? WrapperNew<WrappedPlugin>(pInfo2) : nullptr;
  pInfo2->Instance = wpi;
  if (!wpi) return INIT_LOAD_FAILED;

  ReadConfiguration(wpi);

  if (!LoadWrappedLibrary(wpi)) {
    // The text lives inside the instance, so it has to be copied out before WrapperDelete.
    if (pInfo2->ErrorLine && pInfo2->ErrorLineSize > 0 && wpi->ms_ErrorLine[0])
      lstrcpynW(pInfo2->ErrorLine, wpi->ms_ErrorLine, pInfo2->ErrorLineSize);
    WrapperDelete(wpi);
    pInfo2->Instance = nullptr;
    return INIT_LOAD_FAILED;
  }

  pInfo2->PluginGuid = wpi->m_PluginGuid;
  // Reached only after a successful load; the earlier returns leave the loader's slots as they
  // were.
  FillEntries(pInfo2->Entries);
  return INIT_OK;
}
