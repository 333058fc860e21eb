// One dialog item in both forms: the Far 2 FarDialogItem the plugin builds
// and the Far 3 FarDialogItem the host takes. Strings are never copied:
// text, history, mask and list item texts cross as the same pointers. The
// structures that differ (list item arrays, user-control cells) are rebuilt
// into stores the caller owns and passes in; every conversion that reaches a
// list first releases the array its store holds.
#pragma once

#include <windows.h>

#include "api/far2.h"
#include "api/far3.h"
#include "core/cell_buffers.h"

namespace kestrix {

// Item types 0..11 and 255 are the same in both versions; anything else is
// taken as DI_TEXT.
int MapDialogItemType(int type);

// Flag words: bits 0x200 and up of the low half cross unchanged; the Far 2
// colour byte and DIF_SETCOLOR (bits 0-8) and the Far 3 high half (default
// button, focus) do not.
unsigned long long Far2ItemFlagsToFar3(DWORD flags2);
DWORD Far3ItemFlagsToFar2(unsigned long long flags3);

void Far2ListItemToFar3(const far2::FarListItem& src, far3::FarListItem& dst);
void Far3ListItemToFar2(const far3::FarListItem& src, far2::FarListItem& dst);

// Cells of a user control from its coordinates; 0 when they give none.
unsigned UserControlCells(intptr_t x1, intptr_t y1, intptr_t x2, intptr_t y2);

// `dst` is expected zero-filled (fields a type does not use stay as given).
// `list3` owns the Far 3 list array, `cells3` the Far 3 cell array.
void Far2DialogItemToFar3(const far2::FarDialogItem& src, far3::FarDialogItem& dst,
                          far3::FarList& list3, Far3CellBuffer& cells3);

// `noLists`: list items are not converted (short item queries); a list
// item's Param is then 0.
void Far3DialogItemToFar2(const far3::FarDialogItem& src, far2::FarDialogItem& dst,
                          far2::FarList& list2, Far2CellBuffer& cells2, bool noLists);

// The Far 2 form of an item's colours: byte k is colour k (k < 4) as a
// Far 2 colour byte, 0 where the host gave fewer.
DWORD PackDialogItemColors(const far3::FarDialogItemColors& colors);

// Releases what the stores hold (a plugin-owned cell array is left alone)
// and clears them.
void ReleaseListStore(far3::FarList& list3);
void ReleaseListStore(far2::FarList& list2);
void ReleaseCellStore(Far3CellBuffer& cells3);
void ReleaseCellStore(Far2CellBuffer& cells2);

}  // namespace kestrix
