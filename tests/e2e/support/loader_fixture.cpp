#include "support/loader_fixture.h"

#include <windows.h>

#include <cwchar>

namespace e2e {
namespace {

// A folder tag from the running test's name: letters and digits only.
std::wstring TestTag() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test ? test->name() : "e2e";
  std::wstring tag;
  for (char c : name)
    if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && tag.size() < 24)
      tag += static_cast<wchar_t>(c);
  return tag.empty() ? std::wstring(L"e2e") : tag;
}

}  // namespace

std::wstring BinFolder() { return simhost::ExecutableFolder(); }

bool Contains(const std::wstring& text, const std::wstring& fragment) {
  return text.find(fragment) != std::wstring::npos;
}

std::wstring JoinLines(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? L"\n" : L"") + lines[i];
  return text;
}

void LoaderTest::Prepare(const FolderSpec& layout) {
  ASSERT_TRUE(folder.Create(TestTag()));
  std::wstring bin = BinFolder();
  loaderName = !layout.loader.empty()          ? layout.loader
               : !layout.plugins.empty() ? simhost::LoaderNameFor(layout.plugins[0])
                                            : std::wstring(L"KestrixLoader.dll");
  ASSERT_TRUE(folder.CopyIn(bin + L"KestrixLoader.dll", loaderName)) << "no KestrixLoader.dll in " << bin;
  if (!layout.kestrixBytes.empty()) {
    ASSERT_TRUE(folder.WriteBytes(L"Kestrix.dll", layout.kestrixBytes));
  } else if (!layout.kestrixFrom.empty()) {
    ASSERT_TRUE(folder.CopyIn(bin + layout.kestrixFrom, L"Kestrix.dll"));
  } else if (layout.withKestrix) {
    ASSERT_TRUE(folder.CopyIn(bin + L"Kestrix.dll")) << "no Kestrix.dll in " << bin;
  }
  for (const std::wstring& name : layout.plugins)
    ASSERT_TRUE(folder.CopyIn(bin + name)) << "no sample plugin " << name << " in " << bin;
  if (layout.hasIni) {
    ASSERT_TRUE(folder.WriteBytes(IniFile(), layout.ini));
  }
  plugin = host.Load(folder.File(loaderName));
  ASSERT_TRUE(plugin->Loaded()) << "LoadLibraryExW failed with " << plugin->loadError;
}

void LoaderTest::Start() {
  ASSERT_NE(nullptr, plugin) << "Prepare first";
  global = plugin->GetGlobalInfo();
  plugin->SetStartupInfo();
  info = plugin->GetPluginInfo();
}

int LoaderTest::InitPluginResult() const {
  std::wstring marker = loaderName + L": InitPlugin returned ";
  for (const std::wstring& line : host.TraceLines()) {
    size_t at = line.find(marker);
    if (at != std::wstring::npos) return _wtoi(line.c_str() + at + marker.size());
  }
  return kNoInitPluginResult;
}

std::wstring LoaderTest::SampleLog(const std::wstring& plugin) const {
  std::wstring name = plugin.substr(0, plugin.find_last_of(L'.')) + L".log";
  return folder.ReadText(name);
}

std::wstring LoaderTest::IniValue(const wchar_t* key) const {
  wchar_t value[2048];
  GetPrivateProfileStringW(L"Plugin", key, L"", value, 2048, folder.File(IniFile()).c_str());
  return value;
}

int RunProcess(const std::wstring& commandLine, std::wstring* output, DWORD timeoutMs) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  std::wstring mutableLine = commandLine;
  BOOL started = CreateProcessW(nullptr, &mutableLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &startup, &process);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return -1;
  }
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(readEnd);
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &code))
    code = static_cast<DWORD>(-1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (output) {
    int chars = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    output->assign(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
    if (chars > 0)
      MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &(*output)[0], chars);
  }
  return static_cast<int>(code);
}

}  // namespace e2e
