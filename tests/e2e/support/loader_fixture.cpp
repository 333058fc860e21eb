/*
 * Lays out a plugin folder on disk, loads the renamed loader from it through the simulated host,
 * and gives tests ways to read back what happened. Prepare sets loaderName and plugin, which Start
 * and the trace, log and INI readers then rely on, so it has to run first. RunProcess stands apart
 * from the fixture: it runs a child under a deadline while a second thread drains the child's
 * output, and RunTool wraps it for programs beside the test.
 */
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
  // At most 24 characters are kept: ACachedStartOpensTheItemTheUserChose becomes
  // ACachedStartOpensTheItem.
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

// A failed ASSERT returns from this function only, not from the calling test, so plugin can still
// be null afterwards; Start checks for that.
void LoaderTest::Prepare(const FolderSpec& layout) {
  ASSERT_TRUE(folder.Create(TestTag()));
  std::wstring bin = BinFolder();
  // Set before anything is copied, because IniFile() derives the INI name from it.
  loaderName = !layout.loader.empty()          ? layout.loader
               : !layout.plugins.empty() ? simhost::LoaderNameFor(layout.plugins[0])
                                            : std::wstring(L"KestrixLoader.dll");
  ASSERT_TRUE(folder.CopyIn(bin + L"KestrixLoader.dll", loaderName)) << "no KestrixLoader.dll in " << bin;
  // Given bytes win over a named file, and both win over withKestrix, so NoKestrix() counts only
  // when neither is set.
  if (!layout.kestrixBytes.empty()) {
    ASSERT_TRUE(folder.WriteBytes(L"Kestrix.dll", layout.kestrixBytes));
  } else if (!layout.kestrixFrom.empty()) {
    ASSERT_TRUE(folder.CopyIn(bin + layout.kestrixFrom, L"Kestrix.dll"));
  } else if (layout.withKestrix) {
    ASSERT_TRUE(folder.CopyIn(bin + L"Kestrix.dll")) << "no Kestrix.dll in " << bin;
  }
  for (const std::wstring& name : layout.plugins)
    ASSERT_TRUE(folder.CopyIn(bin + name)) << "no sample plugin " << name << " in " << bin;
  // hasIni, not the text, decides: an empty text still writes an empty INI file.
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

// Takes the first matching trace line and reads the number straight after the marker, so "returned
// 1" gives 1. The separate constant keeps "no report" apart from a reported 0.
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
  // A missing key and an empty value both come back as an empty string.
  GetPrivateProfileStringW(L"Plugin", key, L"", value, 2048, folder.File(IniFile()).c_str());
  return value;
}

namespace {

// Collects what a child writes into the pipe until every writer has closed
// it (the child and anything the child started with the handle).
struct PipeReader {
  HANDLE pipe;
  std::string bytes;
  static DWORD WINAPI Run(void* self) {
    PipeReader* r = static_cast<PipeReader*>(self);
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(r->pipe, buffer, sizeof(buffer), &read, nullptr) && read > 0) r->bytes.append(buffer, read);
    return 0;
  }
};

// The first call only measures, the second converts. Empty input measures as 0 and gives an empty
// string.
std::wstring FromUtf8(const std::string& bytes) {
  int chars = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
  if (chars > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], chars);
  return text;
}

}  // namespace

int RunProcess(const std::wstring& commandLine, std::wstring* output, DWORD timeoutMs) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
  // The child inherits only the write end; the read end stays with this process.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into its command line buffer, so it gets a copy.
  std::wstring mutableLine = commandLine;
  // The child and whatever it starts share a job, so that a child that
  // outlives the deadline can be ended with everything holding the pipe.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  // Suspended, so that the child is in the job before it can start anything itself.
  BOOL started = CreateProcessW(nullptr, &mutableLine[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                nullptr, &startup, &process);
  // While this copy stays open the pipe never reports its end, and the reader would wait forever.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    if (job) CloseHandle(job);
    return -1;
  }
  if (job && !AssignProcessToJobObject(job, process.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(process.hThread);

  // Left to the thread should it never finish.
  PipeReader* reader = new PipeReader{readEnd, std::string()};
  // Reading must go on while the child runs: a full pipe would block its writes and it would never
  // exit.
  HANDLE readerThread = CreateThread(nullptr, 0, &PipeReader::Run, reader, 0, nullptr);
  if (!readerThread) PipeReader::Run(reader);
  DWORD code = static_cast<DWORD>(-1);
  bool ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
  if (ended) GetExitCodeProcess(process.hProcess, &code);
  // What the child started may still hold the pipe: a few seconds more for
  // the rest of its output, then the job ends.
  if (readerThread && WaitForSingleObject(readerThread, ended ? 5000 : 0) != WAIT_OBJECT_0) {
    if (job) TerminateJobObject(job, static_cast<UINT>(-1));
    if (!ended) TerminateProcess(process.hProcess, static_cast<UINT>(-1));
    // Cancelling makes a blocked ReadFile fail, which ends the reader's loop.
    if (WaitForSingleObject(readerThread, 10000) != WAIT_OBJECT_0) CancelSynchronousIo(readerThread);
  }
  bool collected = !readerThread || WaitForSingleObject(readerThread, 5000) == WAIT_OBJECT_0;
  // The bytes are touched only once the reader has finished, since it may still be appending to
  // them.
  std::string bytes = collected ? reader->bytes : std::string();
  if (readerThread) CloseHandle(readerThread);
  if (collected) {
    CloseHandle(readEnd);
    delete reader;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (job) CloseHandle(job);
  if (output) {
    *output = FromUtf8(bytes);
    if (!collected) *output += L"\n[RunProcess: the output could not be collected]\n";
    if (!ended)
      *output += L"\n[RunProcess: did not end within " + std::to_wstring(timeoutMs / 1000) + L" s and was ended: " +
                 commandLine + L"]\n";
  }
  // A child that itself exits with -1 looks the same here as a timeout; the text added to output
  // tells them apart.
  return ended ? static_cast<int>(code) : -1;
}

ToolRun RunTool(const wchar_t* program, const std::wstring& arguments) {
  ToolRun run;
  // The quotes keep a folder path with spaces together as one program name.
  run.code = RunProcess(L"\"" + BinFolder() + program + L"\" " + arguments, &run.output);
  return run;
}

}  // namespace e2e
