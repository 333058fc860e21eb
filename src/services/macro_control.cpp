/*
 * Turns Far 2 macro commands and key sequences into calls on the host's MacroControl. KeyMacro
 * traces a command and dispatches it; posting and checking share MacroText, which flattens string
 * lists, and InitSendRecord, which fills the send record. A posted text also passes through
 * RewriteCallPlugin, while a checked text is sent without that step, and PostKeySequence composes
 * a Keys text of its own. Temporary texts stay on the wrapper heap until the host call has
 * returned. What outlives a call is the error block on the instance, since the answer to a failed
 * check takes its ErrSrc from it.
 */
#include "services/macro_control.h"

#include <cstring>
#include <cwctype>

#include "api/far3.h"
#include "core/configuration.h"
#include "core/module_state.h"
#include "core/text_format.h"
#include "core/trace.h"
#include "core/wrapped_plugin.h"
#include "core/wrapper_heap.h"
#include "input/key_names.h"
#include "input/key_translation.h"

namespace kestrix {

namespace {

// Text flags the host takes as they are: no output, no keys to plugins.
const DWORD kPassedTextFlags = far2::KSFLAGS_DISABLEOUTPUT | far2::KSFLAGS_NOSENDKEYSTOPLUGINS;
// A Far 2 plugin's AKey is converted only for plugins built for 2.0.1800
// and later; older ones left it undefined.
const DWORD kAKeyFirstBuild = 1800;

const wchar_t kCallPlugin[] = L"CALLPLUGIN";
const size_t kCallPluginLength = 10;
// A GUID's 36 characters, hyphens included, and the two quotes around them.
const size_t kQuotedGuidLength = 38;
// Room for at least ten replacements before the block must grow, since each one adds fewer than 38
// characters.
const size_t kResultGrowth = 10 * kQuotedGuidLength;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Lower-case letters are not accepted: the caller passes characters from an upper-cased copy.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The quoted GUID text of the plugin a SysID names; false when none does.
bool GuidTextForSysId(WrappedPlugin* wpi, DWORD sysId, wchar_t quoted[kQuotedGuidLength + 1]) {
  const GUID* guid = nullptr;
  // The plugin's own SysID is tried before the shared map, so it is found even when no map exists.
  if (sysId == wpi->m_Info2.SysID) {
    guid = &wpi->m_PluginGuid;
  } else if (g_PluginsBySysId) {
    SysIdMap::const_iterator it = g_PluginsBySysId->find(sysId);
    // An entry without an instance counts as unknown, and the call in the macro text then keeps
    // its number.
    if (it != g_PluginsBySysId->end() && it->second) guid = &it->second->m_PluginGuid;
  }
  if (!guid) return false;
  FormatGuid(guid, quoted, true);
  return true;
}

// A list of strings, each ended by a 0 and the list by an empty one, as one
// text with line feeds between the strings.
wchar_t* JoinStringList(const wchar_t* list) {
  size_t total = 0;
  // Each string counts one character extra for its line feed. "ab" and "c" give 3 + 2 = 5 and a
  // block of 6, while the joined text takes 5 with its terminator, because the last string needs
  // no line feed.
  for (const wchar_t* p = list; *p; p += wcslen(p) + 1) total += wcslen(p) + 1;
  wchar_t* text = static_cast<wchar_t*>(WrapperAlloc((total + 1) * sizeof(wchar_t)));
  if (!text) return nullptr;
  wchar_t* out = text;
  for (const wchar_t* p = list; *p; p += wcslen(p) + 1) {
    // The line feed goes in front of each string but the first, so the text does not end with one.
    if (out != text) *out++ = L'\n';
    size_t n = wcslen(p);
    memcpy(out, p, n * sizeof(wchar_t));
    out += n;
  }
  *out = 0;
  return text;
}

// The text a Far 2 macro command sends: the plugin's own, or a joined copy
// of its string list (set in *copy, to be freed).
const wchar_t* MacroText(const far2::ActlKeyMacroPlainText& plain, wchar_t** copy) {
  *copy = nullptr;
  const wchar_t* text = plain.SequenceText;
  if (!text || !*text || !(plain.Flags & far2::KSFLAGS_REG_MULTI_SZ)) return text;
  *copy = JoinStringList(text);
  // If the copy cannot be made, the plugin's pointer is used as it is; read as plain text, it ends
  // at the first 0, so just the first string is sent.
  return *copy ? *copy : text;
}

// Clearing the record leaves AKey empty unless PostMacroText fills it. Flags outside
// kPassedTextFlags stop here, among them the string-list flag, which MacroText has already acted
// on.
void InitSendRecord(far3::MacroSendMacroText* send, DWORD flags, const wchar_t* text) {
  memset(send, 0, sizeof(*send));
  send->StructSize = sizeof(*send);
  send->Flags = flags & kPassedTextFlags;
  send->SequenceText = text;
}

intptr_t HostMacroControl(WrappedPlugin* wpi, const GUID* pluginId, far3::FAR_MACRO_CONTROL_COMMANDS command,
                          intptr_t param1, void* param2) {
  if (!wpi->psi3.MacroControl) return 0;
  return wpi->psi3.MacroControl(pluginId, command, param1, param2);
}

INT_PTR PostMacroText(WrappedPlugin* wpi, const GUID* pluginId, const far2::ActlKeyMacroPlainText& plain) {
  wchar_t* joined = nullptr;
  const wchar_t* text = MacroText(plain, &joined);
  far3::MacroSendMacroText send;
  // This is either the same pointer or a new block, and the comparison after the host call decides
  // whether it has to be freed.
  const wchar_t* rewritten = text ? RewriteCallPlugin(wpi, text) : text;
  InitSendRecord(&send, plain.Flags, rewritten);
  // The high word of the minimum version is the build: 0x07080200 gives 0x0708, which is 1800, so
  // the key is converted. For a lower build AKey stays zeroed.
  if ((wpi->mn_MinFarVersion >> 16) >= kAKeyFirstBuild) Far2KeyToInputRecord(plain.AKey, &send.AKey, nullptr);
  INT_PTR result = HostMacroControl(wpi, pluginId, far3::MCTL_SENDSTRING, far3::MSSC_POST, &send);
  // Both texts must last until the host call is over, since the send record holds a bare pointer
  // to one of them.
  if (rewritten != text) WrapperFree(const_cast<wchar_t*>(rewritten));
  WrapperFree(joined);
  return result;
}

INT_PTR CheckMacroText(WrappedPlugin* wpi, const GUID* pluginId, far2::ActlKeyMacro* macro) {
  // The answer shares the record with the question: read it all first.
  far2::ActlKeyMacroPlainText plain = macro->Param.PlainText;
  wchar_t* joined = nullptr;
  const wchar_t* text = MacroText(plain, &joined);
  far3::MacroSendMacroText send;
  InitSendRecord(&send, plain.Flags, text);
  INT_PTR result = HostMacroControl(wpi, pluginId, far3::MCTL_SENDSTRING, far3::MSSC_CHECK, &send);
  WrapperFree(joined);

  far2::MacroParseResult& answer = macro->Param.MacroResult;
  answer.ErrPos.X = 0;
  answer.ErrPos.Y = 0;
  if (result) {
    answer.ErrCode = 0;
    answer.ErrSrc = nullptr;
    return result;
  }
  static const wchar_t kNoText[] = L"";
  // General failure values go in first, so the plugin finds a defined answer whichever of the
  // returns below is taken.
  answer.ErrCode = static_cast<DWORD>(-1);
  answer.ErrSrc = kNoText;
  // Without a buffer the host reports the size it needs; less than the fixed part of the record
  // means there are no details to fetch.
  intptr_t size = HostMacroControl(wpi, pluginId, far3::MCTL_GETLASTERROR, 0, nullptr);
  if (size < static_cast<intptr_t>(sizeof(far3::MacroParseResult))) return result;
  // The block is reused and replaced just when too small. Its size is set to 0 before the new
  // allocation, so a failure leaves a null pointer with size 0 and the next check tries again.
  if (!wpi->mp_MacroError || wpi->mn_MacroErrorSize < static_cast<size_t>(size)) {
    WrapperFree(wpi->mp_MacroError);
    wpi->mn_MacroErrorSize = 0;
    wpi->mp_MacroError = WrapperCalloc(1, static_cast<size_t>(size));
    if (!wpi->mp_MacroError) return result;
    wpi->mn_MacroErrorSize = static_cast<size_t>(size);
  }
  far3::MacroParseResult* error = static_cast<far3::MacroParseResult*>(wpi->mp_MacroError);
  // StructSize describes the fixed record, while the size of the whole block travels as param1.
  error->StructSize = sizeof(far3::MacroParseResult);
  if (!HostMacroControl(wpi, pluginId, far3::MCTL_GETLASTERROR, static_cast<intptr_t>(wpi->mn_MacroErrorSize),
                        error))
    return result;
  answer.ErrCode = error->ErrCode;
  answer.ErrPos = error->ErrPos;
  // The plugin receives a pointer, not a copy, so the block must stay alive after the return. A
  // later failed check may refill or replace it, which ends the life of this text.
  answer.ErrSrc = error->ErrSrc ? error->ErrSrc : kNoText;
  return result;
}

}  // namespace

// The search runs in an upper-cased copy, so CallPlugin matches in any letter case. Upper-casing
// goes character by character, so a position in the copy is the same position in the original.
// Edits are made in a separate block whose positions drift away by `shift`.
const wchar_t* RewriteCallPlugin(WrappedPlugin* wpi, const wchar_t* text) {
  size_t length = text ? wcslen(text) : 0;
  if (!length) return text;
  wchar_t* upper = static_cast<wchar_t*>(WrapperAlloc((length + 1) * sizeof(wchar_t)));
  if (!upper) return text;
  for (size_t i = 0; i <= length; ++i) upper[i] = static_cast<wchar_t>(towupper(text[i]));

  wchar_t* result = nullptr;  // made at the first replacement
  size_t resultLength = 0, capacity = 0;
  ptrdiff_t shift = 0;  // result position minus text position
  const wchar_t* found = wcsstr(upper, kCallPlugin);
  while (found) {
    size_t next = static_cast<size_t>(found - upper) + kCallPluginLength;
    size_t p = next;
    while (IsBlank(upper[p])) ++p;
    bool matched = upper[p] == L'(';
    size_t numberStart = 0, numberEnd = 0;
    unsigned long long value = 0;
    if (matched) {
      ++p;
      while (IsBlank(upper[p])) ++p;
      // The first argument must begin with a digit; a call that already has a quoted GUID or a
      // variable there is left alone.
      matched = upper[p] >= L'0' && upper[p] <= L'9';
    }
    if (matched) {
      numberStart = p;
      bool digits = false;
      if (upper[p + 1] == L'X') {
        // The limit in the condition stops the loop as soon as the value passes 32 bits, long
        // before 64 bits could overflow. The oversized value is then refused below.
        for (p += 2; HexDigit(upper[p]) >= 0 && value <= 0xFFFFFFFFull; ++p, digits = true)
          value = value * 16 + static_cast<unsigned>(HexDigit(upper[p]));
      } else {
        for (; upper[p] >= L'0' && upper[p] <= L'9' && value <= 0xFFFFFFFFull; ++p, digits = true)
          value = value * 10 + static_cast<unsigned>(upper[p] - L'0');
      }
      numberEnd = p;
      // Refuses 0, a bare "0x" with no digits after it, and numbers that do not fit a DWORD.
      matched = digits && value != 0 && value <= 0xFFFFFFFFull;
    }
    wchar_t quoted[kQuotedGuidLength + 1];
    if (matched && GuidTextForSysId(wpi, static_cast<DWORD>(value), quoted)) {
      if (!result) {
        capacity = length + kResultGrowth + 1;
        result = static_cast<wchar_t*>(WrapperAlloc(capacity * sizeof(wchar_t)));
        // With no block made, the function falls through to returning the original text.
        if (!result) break;
        memcpy(result, text, (length + 1) * sizeof(wchar_t));
        resultLength = length;
      }
      if (capacity - 1 - resultLength < kQuotedGuidLength) {
        wchar_t* larger = static_cast<wchar_t*>(WrapperAlloc((capacity + kResultGrowth) * sizeof(wchar_t)));
        if (!larger) break;  // what is rewritten so far is sent
        memcpy(larger, result, (resultLength + 1) * sizeof(wchar_t));
        WrapperFree(result);
        result = larger;
        capacity += kResultGrowth;
      }
      // In "CallPlugin(0x10)" the number covers positions 11 to 15, four characters. Replacing
      // them with 38 moves what follows by 34, so `shift` grows by 34 and a later number is found
      // that much further on in the result.
      size_t at = static_cast<size_t>(static_cast<ptrdiff_t>(numberStart) + shift);
      size_t replaced = numberEnd - numberStart;
      // The tail, with its terminator, has to move before the GUID is written, or the GUID would
      // overwrite it.
      memmove(result + at + kQuotedGuidLength, result + at + replaced,
              (resultLength - at - replaced + 1) * sizeof(wchar_t));
      memcpy(result + at, quoted, kQuotedGuidLength * sizeof(wchar_t));
      resultLength = resultLength - replaced + kQuotedGuidLength;
      shift += static_cast<ptrdiff_t>(kQuotedGuidLength) - static_cast<ptrdiff_t>(replaced);
      // The search goes on in the upper-cased copy behind the number, so inserted GUID text is not
      // scanned.
      next = numberEnd;
    }
    found = wcsstr(upper + next, kCallPlugin);
  }
  WrapperFree(upper);
  return result ? result : text;
}

INT_PTR KeyMacro(WrappedPlugin* wpi, const GUID* pluginId, far2::ActlKeyMacro* macro) {
  if (!macro) return 0;
  wchar_t text[260];
  // This first switch just words the trace line; the second, under the trace scope, does the work.
  switch (macro->Command) {
    case far2::MCMD_LOADALL:
      FormatText(text, 260, L"%ls", L"Far2::MCMD_LOADALL");
      break;
    case far2::MCMD_SAVEALL:
      FormatText(text, 260, L"%ls", L"Far2::MCMD_SAVEALL");
      break;
    case far2::MCMD_POSTMACROSTRING:
    case far2::MCMD_CHECKMACRO: {
      wchar_t part[200] = L"";
      if (macro->Param.PlainText.SequenceText) wcsncpy(part, macro->Param.PlainText.SequenceText, 199);
      // wcsncpy adds no terminator when the text has 199 characters or more. The longest prefix
      // has 28 characters, so prefix and part make at most 227 of the 260.
      part[199] = 0;
      FormatText(text, 260, L"%ls%ls",
                 macro->Command == far2::MCMD_POSTMACROSTRING ? L"Far2::MCMD_POSTMACROSTRING: "
                                                              : L"Far2::MCMD_CHECKMACRO: ",
                 part);
      break;
    }
    case far2::MCMD_GETSTATE:
      FormatText(text, 260, L"%ls", L"Far2::MCMD_GETSTATE");
      break;
    case far2::MCMD_GETAREA:
      FormatText(text, 260, L"%ls", L"Far2::MCMD_GETAREA");
      break;
    default:
      FormatText(text, 260, L"Far2::ACTL_KEYMACRO(%i)", macro->Command);
      break;
  }
  TraceScope scope(text, wpi->ms_PluginFile);
  switch (macro->Command) {
    case far2::MCMD_LOADALL:
      return HostMacroControl(wpi, pluginId, far3::MCTL_LOADALL, 0, nullptr);
    case far2::MCMD_SAVEALL:
      return HostMacroControl(wpi, pluginId, far3::MCTL_SAVEALL, 0, nullptr);
    case far2::MCMD_POSTMACROSTRING:
      return PostMacroText(wpi, pluginId, macro->Param.PlainText);
    case far2::MCMD_CHECKMACRO:
      return CheckMacroText(wpi, pluginId, macro);
    case far2::MCMD_GETSTATE:
      return HostMacroControl(wpi, pluginId, far3::MCTL_GETSTATE, 0, nullptr);
    case far2::MCMD_GETAREA: {
      // Far 2 has no area of its own for completion in dialogs.
      intptr_t area = HostMacroControl(wpi, pluginId, far3::MCTL_GETAREA, 0, nullptr);
      return area == far3::MACROAREA_DIALOGAUTOCOMPLETION ? far3::MACROAREA_SHELLAUTOCOMPLETION : area;
    }
    default:
      return 0;
  }
}

INT_PTR PostKeySequence(WrappedPlugin* wpi, const GUID* pluginId, const far2::KeySequence* keys) {
  if (!keys || keys->Count == 0) return 0;
  int count = keys->Count > 0 ? keys->Count : 0;
  // A count the sequence cannot hold is refused rather than read past.
  if (count > kMaxPostedKeys) return 0;
  // The whole array is probed before the first key is read, so a null or unreadable sequence gives
  // 0.
  if (count && (!keys->Sequence || IsBadReadPtr(keys->Sequence, static_cast<UINT_PTR>(count) * sizeof(DWORD))))
    return 0;
  size_t size = 2;
  // A measuring pass: each key's name length plus one for the blank after it. The constants around
  // the loop cover the nine characters of Keys(''), terminator included, with some to spare.
  for (int i = 0; i < count; ++i) size += FarKeyToName(static_cast<int>(keys->Sequence[i]), nullptr, 0) + 1;
  size += 10;
  wchar_t* text = static_cast<wchar_t*>(WrapperAlloc(size * sizeof(wchar_t)));
  if (!text) return 0;
  size_t used = 0;
  const wchar_t kOpen[] = L"Keys('";
  wcscpy(text, kOpen);
  used = wcslen(kOpen);
  for (int i = 0; i < count; ++i) {
    // Room for the closing "')" and the terminator stays free.
    if (size - used <= 4) break;
    text[used] = 0;
    FarKeyToName(static_cast<int>(keys->Sequence[i]), text + used, size - used - 3);
    size_t n = wcslen(text + used);
    // A code without a name is skipped and adds no blank. The 0 stored before the call makes an
    // unwritten name read as empty.
    if (!n) continue;
    used += n;
    text[used++] = L' ';
  }
  // Drops the blank behind the last name: keys named F5 and Enter give Keys('F5 Enter'). The
  // length test keeps the opening text whole when no key had a name.
  if (used > wcslen(kOpen) && text[used - 1] == L' ') --used;
  text[used++] = L'\'';
  text[used++] = L')';
  text[used] = 0;
  far3::MacroSendMacroText send;
  InitSendRecord(&send, keys->Flags, text);
  INT_PTR result = HostMacroControl(wpi, pluginId, far3::MCTL_SENDSTRING, far3::MSSC_POST, &send);
  WrapperFree(text);
  return result;
}

}  // namespace kestrix
