// The simulated host's macro engine (MacroControl): it keeps every macro
// text posted and checked with its flags, key and the area it was sent in,
// answers the state and area queries, checks texts for balanced brackets
// and quotes and reports the last error in the host's size-first form,
// and counts loading and saving of the macro set.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "api/far3.h"

namespace simhost {

class SimHost;

struct SentMacro {
  std::wstring text;
  bool hasText = false;
  unsigned long long flags = 0;
  INPUT_RECORD aKey = {};
  intptr_t area = 0;
  GUID plugin = {};
};

class MacroEngine {
 public:
  explicit MacroEngine(SimHost& host);

  // MacroControl as the host answers it.
  intptr_t Control(const GUID* PluginId, intptr_t Command, intptr_t Param1, void* Param2);

  // Posted texts (MSSC_POST) and checked texts (MSSC_CHECK), in order.
  const std::vector<SentMacro>& Posted() const { return m_Posted; }
  const std::vector<SentMacro>& Checked() const { return m_Checked; }
  void SetState(intptr_t state) { m_State = state; }
  int Loads() const { return m_Loads; }
  int Saves() const { return m_Saves; }
  // Macros added with MCTL_ADDMACRO and not deleted: their texts.
  std::vector<std::wstring> AddedMacros() const;

  // The check the engine does: 0 when the text is sound, else 1 with the
  // position (column, line) of the fault.
  static DWORD CheckText(const std::wstring& text, COORD* position);

 private:
  intptr_t LastError(size_t size, far3::MacroParseResult* result);

  SimHost& m_Host;
  std::vector<SentMacro> m_Posted, m_Checked;
  intptr_t m_State = far3::MACROSTATE_NOMACRO;
  int m_Loads = 0, m_Saves = 0;
  DWORD m_ErrCode = far3::MPEC_SUCCESS;
  COORD m_ErrPos = {};
  std::wstring m_ErrSrc;
  struct Added {
    void* id;
    std::wstring text;
  };
  std::vector<Added> m_Added;
};

}  // namespace simhost
