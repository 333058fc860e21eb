/*
 * Builds a tree of values and turns it into JSON text without spaces or line breaks between the
 * parts. Values come from Of, MakeList and MakeObject, are filled through Add and Set, and Json
 * then walks the tree recursively. The kind alone decides what is printed: items added to a value
 * that is not a list are stored but do not show.
 */
#include "report.h"

#include <cwchar>

namespace kestrix_tool {

Value Value::Of(bool b) {
  Value v;
  v.m_Kind = Bool;
  v.m_Bool = b;
  return v;
}

Value Value::Of(long long n) {
  Value v;
  v.m_Kind = Number;
  v.m_Number = n;
  return v;
}

Value Value::Of(const std::wstring& text) {
  Value v;
  v.m_Kind = Text;
  v.m_Text = text;
  return v;
}

Value Value::MakeList() {
  Value v;
  v.m_Kind = List;
  return v;
}

Value Value::MakeObject() {
  Value v;
  v.m_Kind = Object;
  return v;
}

// Stores a copy, so an item must be complete before it is added. Returns this value so that calls
// can be chained.
Value& Value::Add(const Value& item) {
  m_Items.push_back(item);
  return *this;
}

// A key set twice keeps its first position and takes the later value.
Value& Value::Set(const std::string& key, const Value& value) {
  for (auto& member : m_Members)
    if (member.first == key) {
      member.second = value;
      return *this;
    }
  m_Members.emplace_back(key, value);
  return *this;
}

std::wstring JsonString(const std::wstring& text) {
  std::wstring out = L"\"";
  for (wchar_t c : text) {
    switch (c) {
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      default:
        if (c < 0x20) {
          wchar_t buffer[8];
          swprintf(buffer, 8, L"\\u%04x", static_cast<unsigned>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + L"\"";
}

std::wstring Value::Json() const {
  switch (m_Kind) {
    case Null: return L"null";
    case Bool: return m_Bool ? L"true" : L"false";
    case Number: return std::to_wstring(m_Number);
    case Text: return JsonString(m_Text);
    case List: {
      std::wstring out = L"[";
      for (size_t i = 0; i < m_Items.size(); ++i) out += (i ? L"," : L"") + m_Items[i].Json();
      return out + L"]";
    }
    case Object: {
      std::wstring out = L"{";
      // Keys are widened one char at a time, which suits ASCII keys only.
      for (size_t i = 0; i < m_Members.size(); ++i)
        out += (i ? L"," : L"") + JsonString(std::wstring(m_Members[i].first.begin(), m_Members[i].first.end())) +
               L":" + m_Members[i].second.Json();
      return out + L"}";
    }
  }
  return L"null";
}

}  // namespace kestrix_tool
