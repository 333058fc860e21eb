/*
 * Converts panel items field by field between the Far 2 and Far 3 layouts, singly or as whole
 * arrays. The array forms check count and memory first, take a zero-filled block from the private
 * heap, then run the item converter and the user-data converter on each entry. User data travels
 * apart from the other fields because a Far 2 block has to be copied for the host. The address of
 * the free callback stored in the item later tells such a copy from a plain value on the way back.
 */
#include "panels/panel_items.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "api/far2_constants.h"
#include "core/guarded_read.h"
#include "core/owned_blocks.h"
#include "core/wrapper_heap.h"

namespace kestrix {

// The array forms step through memory the other side laid out, so a changed member or packing has
// to stop the build here.
static_assert(sizeof(far2::PluginPanelItem) == 92, "Far 2 item");
static_assert(sizeof(far3::PluginPanelItem) == 112, "Far 3 item");
// Equal values let the converters carry these flags with a bare mask: 0x40000000 | 0x80000000 is
// the 0xC0000000 of kCrossingItemFlags.
static_assert((DWORD)far3::PPIF_SELECTED == 0x40000000u &&
                  (DWORD)far3::PPIF_PROCESSDESCR == 0x80000000u,
              "the crossing item flags have the same values on both sides");

const OwnedKind kUserDataCopies = {L"item user data"};

namespace {

// Besides freeing the copy, this function's address is the mark Far3UserDataToFar2 looks for, so
// every copied block must carry exactly this callback.
void WINAPI FreeUserDataCopy(void* data, const far3::FarPanelItemFreeInfo*) {
  FreeHandedOut(kUserDataCopies, data);
}

// A Far 2 PPIF_USERDATA block: its first DWORD is its size in bytes, and
// the host keeps a copy of it, since the library frees its own with the list.
void* CopyUserDataBlock(DWORD_PTR userData) {
  const void* block = reinterpret_cast<const void*>(userData);
  // The size can be read only once its own four bytes are known to be readable; the whole block is
  // then checked with that size.
  if (!block || !CanReadMemory(block, sizeof(DWORD))) return nullptr;
  const DWORD size = *static_cast<const DWORD*>(block);
  // A size below 4 would not even cover the size field itself. A block of exactly 4 bytes passes
  // and is copied.
  if (size < sizeof(DWORD) || !CanReadMemory(block, size)) return nullptr;
  void* copy = HandOutAlloc(kUserDataCopies, size);
  if (copy) memcpy(copy, block, size);
  return copy;
}

}  // namespace

void Far2UserDataToFar3(const far2::PluginPanelItem* src, far3::PluginPanelItem* dst) {
  dst->UserData.Data = nullptr;
  dst->UserData.FreeData = nullptr;
  if (!(src->Flags & far2::PPIF_USERDATA)) {
    dst->UserData.Data = reinterpret_cast<void*>(src->UserData);
    return;
  }
  // When the copy fails, both members stay null, so the host gets an item without user data and no
  // callback to run on it.
  dst->UserData.Data = CopyUserDataBlock(src->UserData);
  if (dst->UserData.Data) dst->UserData.FreeData = &FreeUserDataCopy;
}

void Far3UserDataToFar2(const far3::PluginPanelItem* src, far2::PluginPanelItem* dst) {
  dst->UserData = reinterpret_cast<DWORD_PTR>(src->UserData.Data);
  // The flag is added to what dst already holds, so dst->Flags must be filled before this call.
  if (src->UserData.Data && src->UserData.FreeData == &FreeUserDataCopy)
    dst->Flags |= far2::PPIF_USERDATA;
}

void Far2PanelItemToFar3(const far2::PluginPanelItem* src, far3::PluginPanelItem* dst) {
  const far2::FAR_FIND_DATA& fd = src->FindData;
  dst->FileAttributes = fd.dwFileAttributes;
  dst->CreationTime = fd.ftCreationTime;
  dst->LastAccessTime = fd.ftLastAccessTime;
  dst->LastWriteTime = fd.ftLastWriteTime;
  dst->ChangeTime = fd.ftLastWriteTime;
  dst->FileSize = fd.nFileSize;
  dst->AllocationSize = fd.nPackSize;
  dst->FileName = const_cast<wchar_t*>(fd.lpwszFileName);
  dst->AlternateFileName = const_cast<wchar_t*>(fd.lpwszAlternateFileName);
  dst->Flags = src->Flags & kCrossingItemFlags;
  dst->NumberOfLinks = src->NumberOfLinks;
  dst->Description = src->Description;
  dst->Owner = src->Owner;
  dst->CustomColumnData = src->CustomColumnData;
  // The host walks CustomColumnNumber entries of the array: a negative count
  // would read far past it.
  dst->CustomColumnNumber =
      (src->CustomColumnData && src->CustomColumnNumber > 0) ? (size_t)src->CustomColumnNumber : 0;
  dst->CRC32 = src->CRC32;
}

void Far3PanelItemToFar2(const far3::PluginPanelItem* src, far2::PluginPanelItem* dst) {
  far2::FAR_FIND_DATA& fd = dst->FindData;
  fd.dwFileAttributes = (DWORD)src->FileAttributes;
  fd.ftCreationTime = src->CreationTime;
  fd.ftLastAccessTime = src->LastAccessTime;
  fd.ftLastWriteTime = src->LastWriteTime;
  fd.nFileSize = src->FileSize;
  fd.nPackSize = src->AllocationSize;
  fd.lpwszFileName = src->FileName;
  fd.lpwszAlternateFileName = src->AlternateFileName;
  dst->Flags = (DWORD)src->Flags & kCrossingItemFlags;
  dst->NumberOfLinks = (DWORD)src->NumberOfLinks;
  dst->Description = src->Description;
  dst->Owner = src->Owner;
  dst->CustomColumnData = src->CustomColumnData;
  // The size_t count is compared before it is narrowed: 3000000000 would turn negative as an int,
  // so it gives 0 columns instead.
  dst->CustomColumnNumber = (src->CustomColumnData && src->CustomColumnNumber <= (size_t)INT_MAX)
                                ? (int)src->CustomColumnNumber
                                : 0;
  dst->CRC32 = (DWORD)src->CRC32;
}

void Far2FindDataToFar3Item(const far2::FAR_FIND_DATA* src, far3::PluginPanelItem* dst) {
  memset(dst, 0, sizeof(*dst));
  dst->FileAttributes = src->dwFileAttributes;
  dst->CreationTime = src->ftCreationTime;
  dst->LastAccessTime = src->ftLastAccessTime;
  dst->LastWriteTime = src->ftLastWriteTime;
  dst->ChangeTime = src->ftLastWriteTime;
  dst->FileSize = src->nFileSize;
  dst->AllocationSize = src->nPackSize;
  dst->FileName = const_cast<wchar_t*>(src->lpwszFileName);
  dst->AlternateFileName = const_cast<wchar_t*>(src->lpwszAlternateFileName);
}

far3::PluginPanelItem* Far2PanelItemsToFar3(const far2::PluginPanelItem* items, int count) {
  // The division keeps count * 112 from wrapping: with a 32-bit size_t the largest count let
  // through is 38347922.
  if (!items || count <= 0 || (size_t)count > SIZE_MAX / sizeof(far3::PluginPanelItem))
    return nullptr;
  // A count larger than the array would run off the end of the other side's memory.
  if (!CanReadMemory(items, (size_t)count * sizeof(*items))) return nullptr;
  far3::PluginPanelItem* out =
      static_cast<far3::PluginPanelItem*>(WrapperCalloc((size_t)count, sizeof(*out)));
  if (!out) return nullptr;
  // The zero-filled array supplies the Reserved members, which neither converter writes. A
  // user-data block that cannot be copied leaves its own item without data and does not fail the
  // array.
  for (int i = 0; i < count; ++i) {
    Far2PanelItemToFar3(&items[i], &out[i]);
    Far2UserDataToFar3(&items[i], &out[i]);
  }
  return out;
}

far2::PluginPanelItem* Far3PanelItemsToFar2(const far3::PluginPanelItem* items, size_t count) {
  // The Far 2 side counts items in an int.
  if (!items || count == 0 || count > (size_t)INT_MAX ||
      count > SIZE_MAX / sizeof(far2::PluginPanelItem) ||
      !CanReadMemory(items, count * sizeof(*items)))
    return nullptr;
  far2::PluginPanelItem* out =
      static_cast<far2::PluginPanelItem*>(WrapperCalloc(count, sizeof(*out)));
  if (!out) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    // This order matters: the item converter assigns Flags outright, so running it second would
    // wipe the PPIF_USERDATA bit the user-data converter sets.
    Far3PanelItemToFar2(&items[i], &out[i]);
    Far3UserDataToFar2(&items[i], &out[i]);
  }
  return out;
}

}  // namespace kestrix
