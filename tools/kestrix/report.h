// Output of the kestrix tool: plain text for a person, or one JSON
// document for a script. A report is built as a small tree of values and
// then printed in either form.
#pragma once

#include <string>
#include <vector>

namespace kestrix_tool {

class Value {
 public:
  enum Kind { Null, Bool, Number, Text, List, Object };

  Value() = default;
  static Value Of(bool b);
  static Value Of(long long n);
  static Value Of(const std::wstring& text);
  static Value MakeList();
  static Value MakeObject();

  Value& Add(const Value& item);                           // to a list
  Value& Set(const std::string& key, const Value& value);  // to an object, keeping the order of keys

  Kind kind() const { return m_Kind; }
  std::wstring Json() const;

 private:
  Kind m_Kind = Null;
  bool m_Bool = false;
  long long m_Number = 0;
  std::wstring m_Text;
  std::vector<Value> m_Items;
  std::vector<std::pair<std::string, Value>> m_Members;
};

std::wstring JsonString(const std::wstring& text);

}  // namespace kestrix_tool
