/*
 * Command-line plumbing: console output, option parsing, script files and help text. ParseArgs
 * walks the arguments against a command's option table and sorts them into options and
 * positionals. When it meets --script, ReadScript turns the file's lines into ordinary arguments,
 * which are spliced in at that point and parsed by the same loop. Failures are printed through
 * Error, prefixed with the program name that Program holds for the whole process, so
 * SetProgramName has to run before any output that should carry another name.
 */
#include "kxhost_cli.h"

#include <windows.h>

#include <cstddef>
#include <cwchar>
#include <cwctype>

namespace kxhost {
namespace {

void Write(DWORD which, const std::wstring& text) {
  HANDLE out = GetStdHandle(which);
  DWORD mode = 0;
  DWORD written = 0;
  // GetConsoleMode succeeds only on a console handle. Output redirected to a file or pipe fails
  // here and is written as UTF-8 bytes instead.
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                  nullptr, nullptr);
  if (bytes <= 0) return;
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], bytes, nullptr,
                      nullptr);
  WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// The match is case-sensitive. The result points into the table, so it is valid only as long as
// the table is.
const OptionRule* FindOption(const OptionTable& table, const std::wstring& name) {
  for (const OptionRule& option : table)
    if (name == option.name) return &option;
  return nullptr;
}

std::wstring Trim(const std::wstring& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && iswspace(text[begin])) ++begin;
  while (end > begin && iswspace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool ReadFileText(const std::wstring& path, std::wstring* text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // After the FF FE mark the bytes are UTF-16 little-endian, the same layout as wchar_t on
    // Windows. The division drops an odd trailing byte: 7 bytes in the file give 2 characters.
    text->assign(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    return true;
  }
  size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  text->clear();
  // An empty file, or one holding just the mark, is a success with empty text. MultiByteToWideChar
  // returns 0 for zero input, which the check below would take for a failure.
  if (bytes.size() == skip) return true;
  int chars = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip),
                                  nullptr, 0);
  if (chars <= 0) return false;
  text->resize(static_cast<size_t>(chars));
  MultiByteToWideChar(CP_UTF8, 0, bytes.data() + skip, static_cast<int>(bytes.size() - skip), &(*text)[0],
                      chars);
  return true;
}

}  // namespace

void Out(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text); }
void Line(const std::wstring& text) { Out(text + L"\n"); }
// Being a function-local static, the name is constructed on first use, so it is ready however
// early Error is called.
std::wstring& Program() {
  static std::wstring name = L"kxhost";
  return name;
}

void Error(const std::wstring& text) { Write(STD_ERROR_HANDLE, Program() + L": " + text + L"\n"); }
void SetProgramName(const wchar_t* name) { Program() = name; }
const std::wstring& ProgramName() { return Program(); }

bool ParsedArgs::Has(const wchar_t* name) const {
  for (const auto& option : options)
    if (option.first == name) return true;
  return false;
}

std::vector<std::wstring> ParsedArgs::Values(const wchar_t* name) const {
  std::vector<std::wstring> values;
  for (const auto& option : options)
    if (option.first == name) values.push_back(option.second);
  return values;
}

// Options are stored in the order parsed, so a repeated option is decided by its last occurrence.
// An absent option and one with an empty value both give an empty string; Has tells them apart.
std::wstring ParsedArgs::Last(const wchar_t* name) const {
  std::vector<std::wstring> values = Values(name);
  return values.empty() ? std::wstring() : values.back();
}

bool ParseInteger(const std::wstring& text, long long* value) {
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[i] == L'-' || text[i] == L'+') negative = text[i++] == L'-';
  int base = 10;
  if (text.size() > i + 1 && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  unsigned long long result = 0;
  for (; i < text.size(); ++i) {
    wchar_t c = text[i];
    int digit;
    if (c >= L'0' && c <= L'9')
      digit = c - L'0';
    else if (base == 16 && c >= L'a' && c <= L'f')
      digit = c - L'a' + 10;
    else if (base == 16 && c >= L'A' && c <= L'F')
      digit = c - L'A' + 10;
    else
      return false;
    // Tests before multiplying, so the product cannot overflow. After 922337203685477580 a final
    // digit 7 passes, since (max - 7) / 10 is that same number, while 8 gives a limit one lower
    // and is refused. The same limit applies to negative numbers.
    if (result > (0x7FFFFFFFFFFFFFFFULL - digit) / base) return false;
    result = result * base + digit;
  }
  *value = negative ? -static_cast<long long>(result) : static_cast<long long>(result);
  return true;
}

bool ReadScript(const std::wstring& path, std::vector<std::wstring>* args, std::wstring* error) {
  std::wstring text;
  if (!ReadFileText(path, &text)) {
    *error = L"cannot read the script file " + path;
    return false;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    // Trimming also removes the '\r' left by CRLF line ends, which would otherwise stick to the
    // value.
    std::wstring line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == L'#') continue;
    size_t space = line.find_first_of(L" \t");
    std::wstring name = line.substr(0, space);
    std::wstring value = space == std::wstring::npos ? std::wstring() : Trim(line.substr(space));
    // One line is one option with its value, written inline: a line without
    // its value never takes the next line as the value.
    if (name == L"plugin")
      args->push_back(value);
    else
      args->push_back(L"--" + name + L"=" + value);
  }
  return true;
}

bool ParseArgs(const std::wstring& command, const OptionTable& table, const std::vector<std::wstring>& given,
               ParsedArgs* out) {
  // A working copy, because script lines are inserted into the list while it is being walked.
  std::vector<std::wstring> args = given;
  int scripts = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& arg = args[i];
    if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
      out->help = true;
      continue;
    }
    // Anything not starting with two dashes is positional, and so is a bare "--". A negative
    // number such as "-5" therefore lands here unless an option before it took it as its value.
    if (arg.size() < 3 || arg.compare(0, 2, L"--") != 0) {
      out->positional.push_back(arg);
      continue;
    }
    std::wstring name = arg.substr(2);
    std::wstring inlineValue;
    bool hasInline = false;
    size_t equals = name.find(L'=');
    if (equals != std::wstring::npos) {
      inlineValue = name.substr(equals + 1);
      name.resize(equals);
      hasInline = true;
    }
    if (name == L"script") {
      if (!hasInline && i + 1 >= args.size()) {
        Error(command + L": --script needs a file name");
        return false;
      }
      std::wstring path = hasInline ? inlineValue : args[++i];
      // Counts every script file read during this call, not the nesting depth. The seventeenth is
      // refused, which ends the expansion of a script that names itself.
      if (++scripts > 16) {
        Error(command + L": too many nested script files");
        return false;
      }
      std::vector<std::wstring> lines;
      std::wstring error;
      if (!ReadScript(path, &lines, &error)) {
        Error(command + L": " + error);
        // Set only for an unreadable script, so a caller can tell this failure from a usage error.
        out->missingFile = true;
        return false;
      }
      // The lines go right after the current argument, so they are parsed next and options later
      // on the command line still come after them and win in Last. The insertion may reallocate
      // the list and leave arg dangling, so arg must not be used past this point.
      args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.begin(), lines.end());
      continue;
    }
    const OptionRule* option = FindOption(table, name);
    if (!option) {
      Error(command + L": unknown option --" + name + L" (see " + ProgramName() + L" " + command + L" --help)");
      return false;
    }
    std::wstring value;
    if (option->value) {
      if (!hasInline && i + 1 >= args.size()) {
        Error(command + L": --" + name + L" needs a value: " + option->example);
        return false;
      }
      // A value in the next argument is taken as it stands, even when it begins with dashes.
      value = hasInline ? inlineValue : args[++i];
      long long number = 0;
      // A script line that lacks its value arrives with an empty inline value. A numeric option is
      // refused here because ParseInteger rejects empty text; other options accept it.
      if (option->numeric && !ParseInteger(value, &number)) {
        Error(command + L": --" + name + L" wants a number, not \"" + value + L"\": " + option->example);
        return false;
      }
    } else if (hasInline && !inlineValue.empty()) {  // "keep" in a script is "--keep="
      Error(command + L": --" + name + L" takes no value");
      return false;
    }
    out->options.emplace_back(name, value);
  }
  return true;
}

void PrintCommandHelp(const Command& command) {
  Line(L"usage: " + ProgramName() + L" " + std::wstring(command.name) + L" [options] " + command.arguments);
  Line();
  Line(command.summary);
  // The return also guards the front() call further down, which needs at least one option.
  if (!command.options || command.options->empty()) return;
  Line();
  Line(L"Options (each may also be a line of a --script file, without the dashes):");
  for (const OptionRule& option : *command.options) {
    std::wstring head = L"  --" + std::wstring(option.name) + (option.value ? L" " + std::wstring(option.value) : L"");
    Line(head);
    Line(L"      " + std::wstring(option.help));
    Line(L"      example: " + ProgramName() + L" " + std::wstring(command.name) + L" " + option.example);
  }
  Line(L"  --script FILE");
  // The script lines this command takes, after its own first option.
  const OptionRule& first = command.options->front();
  Line(L"      Reads further options from FILE, one per line without the dashes (\"" + std::wstring(first.name) +
       (first.value ? L" " + std::wstring(first.value) : std::wstring()) + L"\"); \"plugin NAME\" gives an argument.");
  Line(L"      example: " + ProgramName() + L" " + std::wstring(command.name) + L" --script session.kxs");
  Line(L"  --help");
  Line(L"      Shows this text.");
}

}  // namespace kxhost
