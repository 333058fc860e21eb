// Far Manager 3 plugin API (build 3000), 32-bit: what a plugin tells the host
// about itself (GetGlobalInfoW, GetPluginInfoW).
#pragma once

#include "api/far3_base.h"

namespace far3 {

// Filled by the plugin when the host calls GetGlobalInfoW. The three texts are passed as bare
// pointers that the host follows after the function has returned, so they must not point to local
// buffers.
struct GlobalInfo {
  size_t StructSize;
  struct VersionInfo MinFarVersion;
  struct VersionInfo Version;
  GUID Guid;
  const wchar_t* Title;
  const wchar_t* Description;
  const wchar_t* Author;
};
static_assert(sizeof(GlobalInfo) == 72, "GlobalInfo");
static_assert(offsetof(GlobalInfo, StructSize) == 0, "GlobalInfo.StructSize");
// Each VersionInfo takes 20 bytes: 4 + 20 = 24 for Version, and 24 + 20 = 44 for Guid.
static_assert(offsetof(GlobalInfo, MinFarVersion) == 4, "GlobalInfo.MinFarVersion");
static_assert(offsetof(GlobalInfo, Version) == 24, "GlobalInfo.Version");
static_assert(offsetof(GlobalInfo, Guid) == 44, "GlobalInfo.Guid");
static_assert(offsetof(GlobalInfo, Title) == 60, "GlobalInfo.Title");
static_assert(offsetof(GlobalInfo, Description) == 64, "GlobalInfo.Description");
static_assert(offsetof(GlobalInfo, Author) == 68, "GlobalInfo.Author");

// PluginInfo::Flags
constexpr PLUGIN_FLAGS PF_NONE = 0;
// Bits to be ORed: a plugin offered in both editor and viewer uses PF_EDITOR | PF_VIEWER, 0x4 |
// 0x8 = 0xC.
constexpr PLUGIN_FLAGS PF_PRELOAD = 0x0000000000000001ULL;
constexpr PLUGIN_FLAGS PF_DISABLEPANELS = 0x0000000000000002ULL;
constexpr PLUGIN_FLAGS PF_EDITOR = 0x0000000000000004ULL;
constexpr PLUGIN_FLAGS PF_VIEWER = 0x0000000000000008ULL;
constexpr PLUGIN_FLAGS PF_FULLCMDLINE = 0x0000000000000010ULL;
constexpr PLUGIN_FLAGS PF_DIALOG = 0x0000000000000020ULL;

// One menu: parallel arrays of item GUIDs and item texts.
struct PluginMenuItem {
  const GUID* Guids;
  const wchar_t* const* Strings;
  // Length of both arrays: Guids[i] identifies the item shown as Strings[i]. A shorter array would
  // be read past its end.
  size_t Count;
};
static_assert(sizeof(PluginMenuItem) == 12, "PluginMenuItem");
static_assert(offsetof(PluginMenuItem, Guids) == 0, "PluginMenuItem.Guids");
static_assert(offsetof(PluginMenuItem, Strings) == 4, "PluginMenuItem.Strings");
static_assert(offsetof(PluginMenuItem, Count) == 8, "PluginMenuItem.Count");

struct PluginInfo {
  size_t StructSize;
  PLUGIN_FLAGS Flags;
  // The three menus are embedded by value, 12 bytes each, at 16, 28 and 40. Only their arrays lie
  // outside the record and must outlive the call.
  struct PluginMenuItem DiskMenu;
  struct PluginMenuItem PluginMenu;
  struct PluginMenuItem PluginConfig;
  const wchar_t* CommandPrefix;
};
static_assert(sizeof(PluginInfo) == 56, "PluginInfo");
// Flags needs 8-byte alignment, so bytes 4 to 7 are padding.
static_assert(offsetof(PluginInfo, StructSize) == 0, "PluginInfo.StructSize");
static_assert(offsetof(PluginInfo, Flags) == 8, "PluginInfo.Flags");
static_assert(offsetof(PluginInfo, DiskMenu) == 16, "PluginInfo.DiskMenu");
static_assert(offsetof(PluginInfo, PluginMenu) == 28, "PluginInfo.PluginMenu");
static_assert(offsetof(PluginInfo, PluginConfig) == 40, "PluginInfo.PluginConfig");
static_assert(offsetof(PluginInfo, CommandPrefix) == 52, "PluginInfo.CommandPrefix");

}  // namespace far3
