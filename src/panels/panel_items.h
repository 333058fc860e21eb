// Panel items between the Far 2 form (92 bytes, 2-byte packing) and the Far 3
// form (112 bytes). Every panel translator converts items only through these.
// Strings, descriptions and custom column arrays are never copied: a
// converted item points into the record it came from and is valid as long
// as that record is. User data crosses only in the array forms, the
// user-data conversions below and the panel-item query of psi2 Control.
#pragma once

#include <cstddef>

#include "api/far2.h"
#include "api/far3.h"
#include "core/owned_blocks.h"

namespace kestrix {

// The two item flags both versions share (selected, process description).
constexpr DWORD kCrossingItemFlags = 0xC0000000u;

// Fills dst from src; dst's UserData and Reserved are left as they were
// (callers zero the destination first). Far 3 ChangeTime takes the last-write
// time. A negative custom column count, or a count without an array, gives
// no custom columns.
void Far2PanelItemToFar3(const far2::PluginPanelItem* src, far3::PluginPanelItem* dst);

// Fills dst from src; ChangeTime is not carried; dst's UserData and Reserved
// are left as they were. A custom column count that does not fit a Far 2
// int, or one without an array, gives no custom columns.
void Far3PanelItemToFar2(const far3::PluginPanelItem* src, far2::PluginPanelItem* dst);

// Zeroes dst, then fills its find-data fields (attributes, times, sizes, names).
void Far2FindDataToFar3Item(const far2::FAR_FIND_DATA* src, far3::PluginPanelItem* dst);

// An item's user data, which the library reads back in the items the host
// hands it (GetFilesW, DeleteFilesW, CompareW ...). A plain Far 2 value
// passes as the Far 3 data pointer. A PPIF_USERDATA block (its first DWORD
// is its size) is copied, as the Far 2 host did, into a block the host frees
// through the item's FreeData callback; none when it cannot be read.
void Far2UserDataToFar3(const far2::PluginPanelItem* src, far3::PluginPanelItem* dst);
// The Far 3 data pointer as the Far 2 value; a block copied above comes back
// with PPIF_USERDATA set.
void Far3UserDataToFar2(const far3::PluginPanelItem* src, far2::PluginPanelItem* dst);

// The copies of PPIF_USERDATA blocks handed to the host.
extern const OwnedKind kUserDataCopies;

// New zero-filled arrays from the private heap, converted item by item
// (user data included); null
// for a null source, a count of 0 or less, a count too large to allocate, or
// a source array that cannot be read for that many items.
// The caller frees the array with WrapperFree.
far3::PluginPanelItem* Far2PanelItemsToFar3(const far2::PluginPanelItem* items, int count);
far2::PluginPanelItem* Far3PanelItemsToFar2(const far3::PluginPanelItem* items, size_t count);

}  // namespace kestrix
