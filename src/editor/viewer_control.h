// psi2.ViewerControl: Far 2's seven viewer commands on the host's
// ViewerControl for the current viewer, with the information record
// answered field by field and the file name fetched from the host.
#pragma once

#include <windows.h>

namespace kestrix {

class WrappedPlugin;

int WINAPI ViewerControl(WrappedPlugin* wpi, int Command, void* Param);

}  // namespace kestrix
