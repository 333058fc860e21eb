/*
 * Forwards a Far 2 module's utility calls to the matching host functions in wpi->fsf3, adapting
 * sizes, flags, results and callbacks on the way. Each entry point opens a trace scope, then
 * checks that the host supplies the function; if it does not, the module gets a neutral answer: 0,
 * null, no action or, for XLat, its own line back. Sorting, searching and directory walks pack the
 * module's callback into a stack record and give the host a fixed trampoline plus the record's
 * address. That holds only while the host runs the callback before its own call returns.
 */
#include "services/standard_functions.h"

#include <cstring>

#include "core/owned_blocks.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "panels/panel_items.h"

namespace kestrix {

namespace {

// Far 2 sizes are signed; a negative one is read as "no room at all", so the
// host only reports what it would need.
size_t Capacity(int size) { return size > 0 ? static_cast<size_t>(size) : 0; }

// The search bits that reach the host, with their values unchanged; FarRecursiveSearch masks off
// everything else in the module's flag word.
const DWORD kSearchFlags = far2::FRS_RETUPDIR | far2::FRS_RECUR | far2::FRS_SCANSYMLINK;
const DWORD kLinkTypeMask = 0x7;
const DWORD kLinkFlags = far2::FLINK_SHOWERRMSG | far2::FLINK_DONOTUPDATEPANEL;

// Lives on the stack of the sorting or searching call for as long as the
// host runs it.
struct ComparatorContext {
  // Null when compareEx is set: each entry point fills exactly one of the two, and the trampoline
  // relies on that.
  Far2Compare compare;
  Far2CompareEx compareEx;  // set for qsortex, with its user parameter
  void* userParam;
};

// Bridges two calling conventions: the host calls this WINAPI function with a context, while the
// module's comparators are __cdecl and the plain one takes no context. A set compareEx decides
// which shape is called, and the comparator's result goes back unchanged.
int WINAPI CompareTrampoline(const void* a, const void* b, void* context) {
  const ComparatorContext* c = static_cast<const ComparatorContext*>(context);
  return c->compareEx ? c->compareEx(a, b, c->userParam) : c->compare(a, b);
}

// Carries the module's callback and its own parameter through the host's single context pointer.
struct SearchContext {
  far2::FRSUSERFUNC callback;
  void* param;
};

// Converts the host's item to the Far 2 layout for each call, because the module's callback
// expects Far 2 find data. The converted item is local, so the module may use that record only
// until its callback returns. The callback's result goes back to the host as it is.
int WINAPI SearchTrampoline(const far3::PluginPanelItem* item, const wchar_t* fullName,
                            void* context) {
  const SearchContext* c = static_cast<const SearchContext*>(context);
  far2::PluginPanelItem item2;
  // Without a host item the conversion is skipped, and the callback then sees all-zero find data
  // instead of stack leftovers.
  memset(&item2, 0, sizeof(item2));
  if (item) Far3PanelItemToFar2(item, &item2);
  return c->callback(&item2.FindData, fullName, c->param);
}

}  // namespace

far3::LINK_TYPE MkLinkType(DWORD Flags) { return static_cast<far3::LINK_TYPE>(Flags & kLinkTypeMask); }

far3::MKLINK_FLAGS MkLinkFlags(DWORD Flags) { return Flags & kLinkFlags; }

int WINAPI GetFileOwner(WrappedPlugin* wpi, const wchar_t* Computer, const wchar_t* Name,
                        wchar_t* Owner, int Size) {
  TraceScope scope(L"fsf2.GetFileOwner", wpi->ms_PluginFile);
  if (!wpi->fsf3.GetFileOwner) return 0;
  // The host takes an unsigned size, so a plain cast would turn -1 into a huge capacity; Capacity
  // makes it 0. The host's size_t result is narrowed to the int Far 2 expects.
  return static_cast<int>(wpi->fsf3.GetFileOwner(Computer, Name, Owner, Capacity(Size)));
}

int WINAPI GetPathRoot(WrappedPlugin* wpi, const wchar_t* Path, wchar_t* Root, int DestSize) {
  TraceScope scope(L"fsf2.GetPathRoot", wpi->ms_PluginFile);
  if (!wpi->fsf3.GetPathRoot) return 0;
  return static_cast<int>(wpi->fsf3.GetPathRoot(Path, Root, Capacity(DestSize)));
}

int WINAPI CopyToClipboard(WrappedPlugin* wpi, const wchar_t* Data) {
  TraceScope scope(L"fsf2.CopyToClipboardWrap", wpi->ms_PluginFile);
  if (!wpi->fsf3.CopyToClipboard) return 0;
  return wpi->fsf3.CopyToClipboard(far3::FCT_ANY, Data);
}

wchar_t* WINAPI PasteFromClipboard(WrappedPlugin* wpi) {
  TraceScope scope(L"fsf2.PasteFromClipboard", wpi->ms_PluginFile);
  if (!wpi->fsf3.PasteFromClipboard) return nullptr;
  // The first call has no buffer and only asks for the length; the second one fetches the text
  // into a block of that size.
  size_t length = wpi->fsf3.PasteFromClipboard(far3::FCT_ANY, nullptr, 0);
  if (!length) return nullptr;
  // The size is in bytes, at two per wchar_t, plus one more character. A length of 5 gives 12
  // bytes, so index 5 is the last valid slot and takes the terminator.
  wchar_t* buffer = static_cast<wchar_t*>(HandOutAlloc(kDeleteBufferBlocks, 2 * length + 2));
  if (!buffer) return nullptr;
  wpi->fsf3.PasteFromClipboard(far3::FCT_ANY, buffer, length);
  // The host's count may or may not hold the terminator; the module gets a
  // terminated string either way.
  buffer[length] = 0;
  return buffer;
}

wchar_t* WINAPI XLat(WrappedPlugin* wpi, wchar_t* Line, int StartPos, int EndPos, DWORD Flags) {
  TraceScope scope(L"fsf2.XLat", wpi->ms_PluginFile);
  // The module may go on using the returned pointer as its text, so without the host function it
  // gets its own line back, not null.
  if (!wpi->fsf3.XLat) return Line;
  return wpi->fsf3.XLat(Line, StartPos, EndPos, static_cast<far3::XLAT_FLAGS>(Flags));
}

void WINAPI FarRecursiveSearch(WrappedPlugin* wpi, const wchar_t* InitDir, const wchar_t* Mask,
                               far2::FRSUSERFUNC Func, DWORD Flags, void* Param) {
  TraceScope scope(L"fsf2.RecursiveSearch", wpi->ms_PluginFile);
  // A null callback must stop here, since the trampoline calls it without a check.
  if (!wpi->fsf3.FarRecursiveSearch || !Func) return;
  SearchContext context = {Func, Param};
  wpi->fsf3.FarRecursiveSearch(InitDir, Mask, &SearchTrampoline,
                               static_cast<far3::FRSMODE>(Flags & kSearchFlags), &context);
}

int WINAPI MkTemp(WrappedPlugin* wpi, wchar_t* Dest, DWORD size, const wchar_t* Prefix) {
  TraceScope scope(L"fsf2.MkTemp", wpi->ms_PluginFile);
  if (!wpi->fsf3.MkTemp) return 0;
  return static_cast<int>(wpi->fsf3.MkTemp(Dest, size, Prefix));
}

int WINAPI ProcessName(WrappedPlugin* wpi, const wchar_t* param1, wchar_t* param2, DWORD size,
                       DWORD flags) {
  TraceScope scope(L"fsf2.ProcessName", wpi->ms_PluginFile);
  if (!wpi->fsf3.ProcessName) return 0;
  return static_cast<int>(
      wpi->fsf3.ProcessName(param1, param2, size, static_cast<far3::PROCESSNAME_FLAGS>(flags)));
}

int WINAPI MkLink(WrappedPlugin* wpi, const wchar_t* Src, const wchar_t* Dest, DWORD Flags) {
  TraceScope scope(L"fsf2.MkLink", wpi->ms_PluginFile);
  if (!wpi->fsf3.MkLink) return 0;
  // One Far 2 word is split into two host arguments: with Flags 0x3 the type is 3 and no option
  // bit is set.
  return wpi->fsf3.MkLink(Src, Dest, MkLinkType(Flags), MkLinkFlags(Flags));
}

int WINAPI ConvertPath(WrappedPlugin* wpi, far2::CONVERTPATHMODES Mode, const wchar_t* Src,
                       wchar_t* Dest, int DestSize) {
  TraceScope scope(L"fsf2.ConvertPath", wpi->ms_PluginFile);
  if (!wpi->fsf3.ConvertPath) return 0;
  // Just these three modes are passed on by a direct cast; any other value gives 0 without asking
  // the host.
  if (Mode != far2::CPM_FULL && Mode != far2::CPM_REAL && Mode != far2::CPM_NATIVE) return 0;
  return static_cast<int>(wpi->fsf3.ConvertPath(static_cast<far3::CONVERTPATHMODES>(Mode), Src,
                                                Dest, Capacity(DestSize)));
}

int WINAPI GetReparsePointInfo(WrappedPlugin* wpi, const wchar_t* Src, wchar_t* Dest,
                               int DestSize) {
  TraceScope scope(L"fsf2.GetReparsePointInfo", wpi->ms_PluginFile);
  if (!wpi->fsf3.GetReparsePointInfo) return 0;
  return static_cast<int>(wpi->fsf3.GetReparsePointInfo(Src, Dest, Capacity(DestSize)));
}

DWORD WINAPI FarGetCurrentDirectory(WrappedPlugin* wpi, DWORD Size, wchar_t* Buffer) {
  TraceScope scope(L"fsf2.GetCurrentDirectory", wpi->ms_PluginFile);
  if (!wpi->fsf3.GetCurrentDirectory) return 0;
  // Size is already unsigned here, so it needs no Capacity step.
  return static_cast<DWORD>(wpi->fsf3.GetCurrentDirectory(Size, Buffer));
}

void WINAPI FarQSort(WrappedPlugin* wpi, void* base, size_t nelem, size_t width,
                     Far2Compare fcmp) {
  TraceScope scope(L"fsf2.FarStdQSort", wpi->ms_PluginFile);
  // An empty array may come with a null base or zero width and still goes to the host. With
  // elements present both are required, otherwise the array is left as it was.
  if (!wpi->fsf3.qsort || !fcmp || (nelem && (!base || !width))) return;
  ComparatorContext context = {fcmp, nullptr, nullptr};
  wpi->fsf3.qsort(base, nelem, width, &CompareTrampoline, &context);
}

void WINAPI FarQSortEx(WrappedPlugin* wpi, void* base, size_t nelem, size_t width,
                       Far2CompareEx fcmp, void* userparam) {
  TraceScope scope(L"fsf2.FarStdQSortEx", wpi->ms_PluginFile);
  if (!wpi->fsf3.qsort || !fcmp || (nelem && (!base || !width))) return;
  // Filling compareEx, not compare, is what makes the trampoline pass userparam as the third
  // argument.
  ComparatorContext context = {nullptr, fcmp, userparam};
  wpi->fsf3.qsort(base, nelem, width, &CompareTrampoline, &context);
}

void* WINAPI FarBSearch(WrappedPlugin* wpi, const void* key, const void* base, size_t nelem,
                        size_t width, Far2Compare fcmp) {
  TraceScope scope(L"fsf2.FarStdBSearch", wpi->ms_PluginFile);
  if (!wpi->fsf3.bsearch || !fcmp || (nelem && (!base || !width))) return nullptr;
  ComparatorContext context = {fcmp, nullptr, nullptr};
  // The result is the host's pointer, passed back unchanged; refused arguments give null, which
  // the module reads as not found.
  return wpi->fsf3.bsearch(key, base, nelem, width, &CompareTrampoline, &context);
}

}  // namespace kestrix
