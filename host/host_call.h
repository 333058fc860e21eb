// One call of a host service, as the simulated host recorded it: the
// service name, every argument as an integer, and copies of what the
// pointers pointed to (strings, GUIDs, menu items, break keys, message
// lines) taken at the moment of the call.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "api/far3.h"

namespace simhost {

struct RecordedArg {
  std::string name;
  long long value = 0;   // the argument itself; pointers as their address
  bool hasText = false;  // a string argument that was not null
  std::wstring text;
  bool hasGuid = false;  // a GUID pointer that was not null
  GUID guid = {};
};

struct RecordedMenuItem {
  unsigned long long Flags = 0;
  bool hasText = false;
  std::wstring Text;
  WORD VirtualKeyCode = 0;
  DWORD ControlKeyState = 0;
  intptr_t UserData = 0;
};

struct HostCall {
  std::string service;  // the member name: "Message", "Menu", "ConvertPath", ...
  DWORD threadId = 0;
  std::vector<RecordedArg> args;
  std::vector<std::wstring> items;  // Message: its lines (FMSG_ALLINONE text split at '\n')
  std::vector<RecordedMenuItem> menuItems;
  bool hasBreakKeys = false;
  std::vector<far3::FarKey> breakKeys;  // Menu: the entries before the all-zero terminator
  long long result = 0;

  // Lookups by argument name; a missing argument reads as 0 / empty.
  const RecordedArg* Find(const char* name) const;
  long long Int(const char* name) const;
  bool HasText(const char* name) const;
  std::wstring Text(const char* name) const;
  bool HasGuid(const char* name) const;
  GUID Guid(const char* name) const;

  HostCall& AddInt(const char* name, long long value);
  HostCall& AddPtr(const char* name, const void* value);
  HostCall& AddText(const char* name, const wchar_t* text);
  HostCall& AddGuid(const char* name, const GUID* guid);

  // "Message(PluginId=..., Flags=0x10011, ...) -> -1", for reports.
  std::wstring Describe() const;
};

// Upper-case GUID text without braces, the form Kestrix keeps in INI files.
std::wstring GuidText(const GUID& guid);
bool SameGuid(const GUID& a, const GUID& b);
std::wstring Widen(const std::string& text);
// "0x1F": a value as the reports write it.
std::wstring HexText(unsigned long long value);
// A text in double quotes, with a line break as \n and a quote as \".
std::wstring QuotedText(const std::wstring& text);

}  // namespace simhost
