/*
 * Answers macro commands by recording them instead of running them. Control dispatches each
 * command; sent texts pass through CheckText, and the outcome of a check is kept until the next
 * one so that LastError can report it. Posting leaves that stored error alone. Added macros live
 * in a separate list until they are deleted by id.
 */
#include "macro_engine.h"

#include <cstring>

#include "sim_host.h"

namespace simhost {

MacroEngine::MacroEngine(SimHost& host) : m_Host(host) {}

std::vector<std::wstring> MacroEngine::AddedMacros() const {
  std::vector<std::wstring> texts;
  for (const Added& added : m_Added) texts.push_back(added.text);
  return texts;
}

DWORD MacroEngine::CheckText(const std::wstring& text, COORD* position) {
  int depth = 0;
  wchar_t quote = 0;
  SHORT line = 0, column = 0, quoteLine = 0, quoteColumn = 0;
  for (size_t i = 0; i < text.size(); ++i, ++column) {
    wchar_t c = text[i];
    if (c == L'\n') {
      ++line;
      // The loop's ++column brings this to 0 for the first character of the new line.
      column = -1;
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == L'"' || c == L'\'') {
      quote = c;
      quoteLine = line;
      quoteColumn = column;
    } else if (c == L'(') {
      ++depth;
    } else if (c == L')' && --depth < 0) {
      position->X = column;
      position->Y = line;
      return far3::MPEC_ERROR;
    }
  }
  if (quote) {
    position->X = quoteColumn;
    position->Y = quoteLine;
    return far3::MPEC_ERROR;
  }
  if (depth > 0) {
    position->X = column;
    position->Y = line;
    return far3::MPEC_ERROR;
  }
  return far3::MPEC_SUCCESS;
}

// Always returns the size needed unless StructSize is too small, so a caller can ask with a null
// result first and then pass a buffer. For "(a" that is the record plus three wide characters, the
// null included.
intptr_t MacroEngine::LastError(size_t size, far3::MacroParseResult* result) {
  // The record, then the text its ErrSrc points to.
  size_t needed = sizeof(far3::MacroParseResult) + (m_ErrSrc.size() + 1) * sizeof(wchar_t);
  if (result && size >= needed) {
    if (result->StructSize < sizeof(far3::MacroParseResult)) return 0;
    wchar_t* text = reinterpret_cast<wchar_t*>(result + 1);
    memcpy(text, m_ErrSrc.c_str(), (m_ErrSrc.size() + 1) * sizeof(wchar_t));
    result->ErrCode = m_ErrCode;
    result->ErrPos = m_ErrPos;
    result->ErrSrc = text;
  }
  return static_cast<intptr_t>(needed);
}

intptr_t MacroEngine::Control(const GUID* PluginId, intptr_t Command, intptr_t Param1, void* Param2) {
  switch (Command) {
    case far3::MCTL_LOADALL:
      ++m_Loads;
      return TRUE;
    case far3::MCTL_SAVEALL:
      ++m_Saves;
      return TRUE;
    case far3::MCTL_GETSTATE:
      return m_State;
    case far3::MCTL_GETAREA:
      return m_Host.MacroArea();
    case far3::MCTL_GETLASTERROR:
      return LastError(static_cast<size_t>(Param1), static_cast<far3::MacroParseResult*>(Param2));
    case far3::MCTL_SENDSTRING: {
      const far3::MacroSendMacroText* send = static_cast<const far3::MacroSendMacroText*>(Param2);
      if (!send || send->StructSize < sizeof(far3::MacroSendMacroText)) return FALSE;
      if (Param1 != far3::MSSC_POST && Param1 != far3::MSSC_CHECK) return FALSE;
      SentMacro sent;
      // Keeps a null text apart from an empty one; both pass CheckText as empty.
      sent.hasText = send->SequenceText != nullptr;
      if (send->SequenceText) sent.text = send->SequenceText;
      sent.flags = send->Flags;
      sent.aKey = send->AKey;
      sent.area = m_Host.MacroArea();
      if (PluginId) sent.plugin = *PluginId;
      COORD position = {};
      DWORD code = CheckText(sent.text, &position);
      if (Param1 == far3::MSSC_POST) {
        // An unsound post is refused and not recorded, whereas a check is recorded either way.
        if (code != far3::MPEC_SUCCESS) return FALSE;
        m_Posted.push_back(sent);
        return TRUE;
      }
      m_Checked.push_back(sent);
      m_ErrCode = code;
      m_ErrPos = code == far3::MPEC_SUCCESS ? COORD{0, 0} : position;
      m_ErrSrc = code == far3::MPEC_SUCCESS ? std::wstring() : sent.text;
      return code == far3::MPEC_SUCCESS ? TRUE : FALSE;
    }
    case far3::MCTL_ADDMACRO: {
      const far3::MacroAddMacro* add = static_cast<const far3::MacroAddMacro*>(Param2);
      if (!add || add->StructSize < sizeof(far3::MacroAddMacro) || !add->SequenceText) return FALSE;
      // Stored without a CheckText pass and without comparing ids; MCTL_DELMACRO removes the
      // oldest entry with a matching id.
      m_Added.push_back(Added{add->Id, add->SequenceText});
      return TRUE;
    }
    case far3::MCTL_DELMACRO:
      for (size_t i = 0; i < m_Added.size(); ++i) {
        if (m_Added[i].id == Param2) {
          m_Added.erase(m_Added.begin() + static_cast<ptrdiff_t>(i));
          return TRUE;
        }
      }
      return FALSE;
    default:
      return 0;
  }
}

}  // namespace simhost
