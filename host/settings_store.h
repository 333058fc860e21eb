// The simulated host's settings (SettingsControl): the host's own values
// under the Far 3 roots, seeded with Far 3's defaults, reached through a
// handle opened with the all-zero GUID; a handle opened with a plugin's
// GUID reaches that plugin's own (initially empty) values under root 0.
// Roots the host does not have are refused, as are records whose
// StructSize is too small.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>

#include "api/far3.h"

namespace simhost {

class SimHost;

struct SettingValue {
  far3::FARSETTINGSTYPES type = far3::FST_UNKNOWN;
  unsigned long long number = 0;
  std::wstring text;
};

class SettingsStore {
 public:
  explicit SettingsStore(SimHost& host);

  intptr_t Control(HANDLE hHandle, intptr_t Command, intptr_t Param1, void* Param2);

  // The host's own values; a test changes or removes one.
  void SetNumber(size_t root, const std::wstring& name, unsigned long long value);
  void SetString(size_t root, const std::wstring& name, const std::wstring& value);
  void Remove(size_t root, const std::wstring& name);
  // No host value at all.
  void Clear() { m_Host.clear(); }
  // SCTL_CREATE fails while refused.
  void RefuseCreate(bool refuse) { m_RefuseCreate = refuse; }
  // Handles handed out and not yet freed.
  size_t OpenHandles() const { return m_Handles.size(); }

  static bool KnownRoot(size_t root);

 private:
  typedef std::map<std::pair<size_t, std::wstring>, SettingValue> Values;
  struct Open {
    GUID guid;
    bool host;
  };
  Values& ValuesOf(const Open& open);

  Values m_Host;
  std::map<std::wstring, Values> m_PluginValues;  // by GUID text
  std::map<UINT_PTR, Open> m_Handles;
  UINT_PTR m_NextHandle = 0x5E770000;
  bool m_RefuseCreate = false;
};

}  // namespace simhost
