// The plugin files a kxhost command is given, and the folder it lays out
// for one of them as a user installs it.
#pragma once

#include <string>

#include "plugin_folder.h"

namespace kxhost {

// The file the user meant: the path as typed, else (for a bare name) the
// sample plugin of that name next to kxhost.exe. Empty when neither exists.
std::wstring FindPlugin(const std::wstring& typed);

// "far2ui.dll" of "C:\bin\far2ui.dll".
std::wstring FileName(const std::wstring& path);

// A fresh folder (its name starting with `purpose`) holding the plugin,
// Kestrix.dll and KestrixLoader.dll copied as `loader`, all from next to
// kxhost.exe but the plugin. False, with an error named for `command`,
// when it cannot be laid out.
bool LayOutPluginFolder(simhost::PluginFolder& folder, const std::wstring& command, const std::wstring& plugin,
                        const std::wstring& loader);

}  // namespace kxhost
