/*
 * Builds the record of one service call and turns it into a line of report text. The Add functions
 * append arguments in the order they are called and return the same object, so a recorder can
 * chain them. The typed lookups all go through Find, and Describe prints the arguments, then the
 * copied lists, then the result, using the text helpers below.
 */
#include "host_call.h"

#include <cstdio>
#include <cstring>

namespace simhost {

// The first argument of that name wins. The pointer leads into args, so a later Add call may
// invalidate it.
const RecordedArg* HostCall::Find(const char* name) const {
  for (const RecordedArg& arg : args)
    if (arg.name == name) return &arg;
  return nullptr;
}

long long HostCall::Int(const char* name) const {
  const RecordedArg* arg = Find(name);
  return arg ? arg->value : 0;
}

bool HostCall::HasText(const char* name) const {
  const RecordedArg* arg = Find(name);
  return arg && arg->hasText;
}

// A null string and an empty one both come back empty here; HasText tells them apart.
std::wstring HostCall::Text(const char* name) const {
  const RecordedArg* arg = Find(name);
  return arg ? arg->text : std::wstring();
}

bool HostCall::HasGuid(const char* name) const {
  const RecordedArg* arg = Find(name);
  return arg && arg->hasGuid;
}

GUID HostCall::Guid(const char* name) const {
  const RecordedArg* arg = Find(name);
  return arg ? arg->guid : GUID{};
}

HostCall& HostCall::AddInt(const char* name, long long value) {
  RecordedArg arg;
  arg.name = name;
  arg.value = value;
  args.push_back(arg);
  return *this;
}

HostCall& HostCall::AddPtr(const char* name, const void* value) {
  // Going through UINT_PTR zero-extends a 32-bit address, so 0x80000000 is recorded as a positive
  // number.
  return AddInt(name, static_cast<long long>(reinterpret_cast<UINT_PTR>(value)));
}

HostCall& HostCall::AddText(const char* name, const wchar_t* text) {
  AddPtr(name, text);
  // AddPtr has already pushed the argument, so args.back() is this one, and a null pointer still
  // leaves an entry with value 0.
  if (text) {
    args.back().hasText = true;
    args.back().text = text;
  }
  return *this;
}

HostCall& HostCall::AddGuid(const char* name, const GUID* guid) {
  AddPtr(name, guid);
  if (guid) {
    args.back().hasGuid = true;
    args.back().guid = *guid;
  }
  return *this;
}

std::wstring HexText(unsigned long long value) {
  wchar_t buffer[32];
  swprintf(buffer, 32, L"0x%llX", value);
  return buffer;
}

std::wstring QuotedText(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    if (c == L'\n')
      out += L"\\n";
    else if (c == L'"')
      out += L"\\\"";
    else
      out += c;
  }
  return out + L"\"";
}

std::wstring HostCall::Describe() const {
  std::wstring out = Widen(service) + L"(";
  for (size_t i = 0; i < args.size(); ++i) {
    const RecordedArg& arg = args[i];
    if (i) out += L", ";
    out += Widen(arg.name) + L"=";
    // Text and GUID are tested before the number, because their value is only an address. Flags
    // stay hexadecimal even when small: 17 prints as 0x11 under a name containing "Flags" and as
    // 17 elsewhere, while 5000 prints as 0x1388.
    if (arg.hasText)
      out += QuotedText(arg.text);
    else if (arg.hasGuid)
      out += L"{" + GuidText(arg.guid) + L"}";
    else if (arg.value == 0)
      out += L"0";
    else if (arg.name.find("Flags") == std::string::npos && arg.value >= -16 && arg.value <= 4096)
      out += std::to_wstring(arg.value);
    else
      out += HexText(arg.value);
  }
  out += L")";
  if (!items.empty()) {
    out += L" lines:";
    for (const std::wstring& item : items) out += L" " + QuotedText(item);
  }
  if (!menuItems.empty()) {
    out += L" items:";
    for (const RecordedMenuItem& item : menuItems)
      out += L" [" + HexText(item.Flags) + L" " +
             (item.hasText ? QuotedText(item.Text) : std::wstring(L"null")) + L"]";
  }
  // Tested by flag and not by size, so a list that was passed but empty still prints its heading.
  if (hasBreakKeys) {
    out += L" breakkeys:";
    for (const far3::FarKey& key : breakKeys)
      out += L" " + HexText(key.VirtualKeyCode) + L"/" + HexText(key.ControlKeyState);
  }
  // GetMsg answers with a text the host's language table keeps alive.
  if (service == "GetMsg" && result)
    out += L" -> " + QuotedText(reinterpret_cast<const wchar_t*>(static_cast<intptr_t>(result)));
  else
    out += L" -> " + std::to_wstring(result);
  return out;
}

std::wstring GuidText(const GUID& g) {
  wchar_t buffer[40];
  // The text takes 36 characters and the terminator, which fits the 40.
  swprintf(buffer, 40, L"%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
           static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
           g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buffer;
}

bool SameGuid(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

// Converts char by char without decoding, which suits ASCII names.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace simhost
