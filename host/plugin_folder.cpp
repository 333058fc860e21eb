/*
 * Makes, fills, reads and deletes a working folder for a plugin, and clears away folders that
 * ended processes left behind. Create sweeps the shared temp root, makes a uniquely named folder
 * and holds a lock file open in it; that open handle is what the sweep of another process tests.
 * Adopt points the object at an existing folder without taking ownership, so the destructor leaves
 * it alone. The file methods take names relative to the stored path, so Create or Adopt has to
 * succeed first. ReleaseModules belongs before Remove when libraries from the folder are still
 * loaded.
 */
#include "plugin_folder.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace simhost {
namespace {

std::wstring TempRoot() {
  wchar_t temp[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, temp);
  // When the buffer is too small, GetTempPathW returns the length it needs, so a count of MAX_PATH
  // or more means there is no usable path and the current directory serves instead.
  std::wstring root = (n > 0 && n < MAX_PATH) ? std::wstring(temp, n) : std::wstring(L".\\");
  if (root.back() != L'\\') root += L'\\';
  return root + L"kestrix-host";
}

// Every folder holds a lock file its owner keeps open without delete
// sharing; a folder whose lock file can be deleted has no live owner.
const wchar_t kLockFile[] = L".kestrix-host-lock";
// A kept folder (the demo's) is never removed by someone else.
const wchar_t kKeepFile[] = L".kestrix-host-keep";

// Everything in a folder but the file named `keep` (its lock file, which
// its owner still holds open).
void RemoveContents(const std::wstring& path, const wchar_t* keep = nullptr);

// Works with RemoveContents in mutual recursion. A file that cannot be deleted leaves its folder
// non-empty, so the failure shows in the result of every folder above it.
bool RemoveTree(const std::wstring& path) {
  RemoveContents(path);
  return RemoveDirectoryW(path.c_str()) != 0;
}

// Whether nothing but the file named `keep` is left in the folder.
bool EmptyBut(const std::wstring& path, const wchar_t* keep) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
  // A folder that is already gone cannot be searched and has nothing left in it, so this counts as
  // empty.
  if (find == INVALID_HANDLE_VALUE) return true;
  bool empty = true;
  do {
    std::wstring name = data.cFileName;
    if (name != L"." && name != L".." && name != keep) empty = false;
  } while (empty && FindNextFileW(find, &data));
  FindClose(find);
  return empty;
}

void RemoveContents(const std::wstring& path, const wchar_t* keep) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = data.cFileName;
    // Without the test for "." and ".." the recursion would loop in this folder and climb out of
    // it.
    if (name == L"." || name == L".." || (keep && name == keep)) continue;
    std::wstring full = path + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(full);
    } else {
      // DeleteFileW refuses read-only files, and CopyFileW carries that attribute over from the
      // source.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(full.c_str());
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

// A folder without a lock file is stale only when it has not changed for
// longer than any owner takes between making the folder and its lock file
// (the last write time: Wine cannot set or keep a creation time).
bool OlderThanAMinute(const std::wstring& folder) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  // When the time cannot be read, the folder is taken for new and left alone.
  if (!GetFileAttributesExW(folder.c_str(), GetFileExInfoStandard, &data)) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER made, current;
  made.LowPart = data.ftLastWriteTime.dwLowDateTime;
  made.HighPart = data.ftLastWriteTime.dwHighDateTime;
  current.LowPart = now.dwLowDateTime;
  current.HighPart = now.dwHighDateTime;
  // FILETIME counts 100 ns ticks, so a minute is 600,000,000. The first comparison keeps a write
  // time in the future from wrapping to a huge age.
  return current.QuadPart > made.QuadPart && current.QuadPart - made.QuadPart > 60ull * 10000000ull;
}

void RemoveStaleFolders(const std::wstring& root) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((root + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring folder = root + L"\\" + name;
    // Comes before the lock test, because the lock file of a kept folder can be deleted once its
    // owner has ended.
    if (GetFileAttributesW((folder + L"\\" + kKeepFile).c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    std::wstring lock = folder + L"\\" + kLockFile;
    if (GetFileAttributesW(lock.c_str()) != INVALID_FILE_ATTRIBUTES) {
      // The deletion is the test itself: it fails while the owner holds its handle, and when it
      // succeeds the mark is gone as well.
      if (!DeleteFileW(lock.c_str())) continue;  // its owner is alive
    } else if (!OlderThanAMinute(folder)) {
      continue;  // its owner may be about to make the lock file
    }
    // Whatever cannot be deleted now stays without a lock file, so a later sweep judges it by its
    // age.
    RemoveTree(folder);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

bool DecodesAsUtf8(const std::string& bytes) {
  if (bytes.empty()) return true;
  // The flag makes the call fail on a malformed sequence instead of replacing it. A lone byte 0xE9
  // fails here and is then read in the ANSI code page.
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                             nullptr, 0) > 0;
}

std::wstring Decode(const std::string& bytes, UINT codePage) {
  if (bytes.empty()) return std::wstring();
  // The first call only counts the characters; the second one fills a string of exactly that size.
  int chars = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
  if (chars > 0)
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], chars);
  return text;
}

}  // namespace

std::wstring ExecutableFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut, so it is treated as a failure.
  if (n == 0 || n >= MAX_PATH) return std::wstring();
  std::wstring folder(path, n);
  size_t slash = folder.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

std::wstring LoaderNameFor(const std::wstring& pluginFile) {
  // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole text is taken as
  // the name.
  std::wstring name = pluginFile.substr(pluginFile.find_last_of(L"\\/") + 1);
  size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  return name + L"Loader.dll";
}

std::wstring IniNameFor(const std::wstring& loaderFile) {
  std::wstring name = loaderFile;
  size_t dot = name.find_last_of(L'.');
  // A dot counts only when no separator follows it: "C:\my.dir\loader" becomes
  // "C:\my.dir\loader.ini", not "C:\my.ini".
  if (dot != std::wstring::npos && name.find_first_of(L"\\/", dot) == std::wstring::npos) name.resize(dot);
  return name + L".ini";
}

PluginFolder::~PluginFolder() {
  // Remove closes the lock itself and marks it invalid, so the next line closes it only when
  // Remove did not run.
  if (m_Owned && !m_Keep) Remove();
  if (m_Lock != INVALID_HANDLE_VALUE) CloseHandle(m_Lock);
}

bool PluginFolder::Create(const std::wstring& tag) {
  // Shared by all objects in the process, so two folders made within the same tick still get
  // different names.
  static LONG counter = 0;
  std::wstring root = TempRoot();
  // Usually the root exists already, so the result is not checked; a real failure shows when the
  // folder below it cannot be made.
  CreateDirectoryW(root.c_str(), nullptr);
  RemoveStaleFolders(root);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring path = root + L"\\" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(GetTickCount() % 1000000) + L"-" +
                        std::to_wstring(InterlockedIncrement(&counter));
    if (!CreateDirectoryW(path.c_str(), nullptr)) continue;
    m_Lock = CreateFileW((path + L"\\" + kLockFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    // A folder without its lock file would look stale to others after a minute, so it is given up
    // and another name is tried.
    if (m_Lock == INVALID_HANDLE_VALUE) {
      RemoveDirectoryW(path.c_str());
      continue;
    }
    m_Path = path;
    m_Owned = true;
    return true;
  }
  return false;
}

bool PluginFolder::Adopt(const std::wstring& path) {
  // Trailing separators are cut, but "C:\" keeps its own, since "C:" would mean the current
  // directory of that drive.
  std::wstring clean = path;
  while (clean.size() > 3 && (clean.back() == L'\\' || clean.back() == L'/')) clean.pop_back();
  wchar_t full[MAX_PATH];
  DWORD n = GetFullPathNameW(clean.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) return false;
  DWORD attributes = GetFileAttributesW(full);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // Set only after all checks, so a failed Adopt leaves the object as it was.
  m_Path = full;
  m_Owned = false;
  return true;
}

std::wstring PluginFolder::File(const std::wstring& name) const { return m_Path + L"\\" + name; }

bool PluginFolder::Exists(const std::wstring& name) const {
  return GetFileAttributesW(File(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool PluginFolder::CopyIn(const std::wstring& source, const std::wstring& name) {
  std::wstring target = name.empty() ? source.substr(source.find_last_of(L"\\/") + 1) : name;
  // FALSE lets the copy replace an existing file of that name.
  return CopyFileW(source.c_str(), File(target).c_str(), FALSE) != 0;
}

bool PluginFolder::WriteBytes(const std::wstring& name, const std::string& bytes) {
  HANDLE file = CreateFileW(File(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

std::wstring PluginFolder::ReadText(const std::wstring& name) const {
  HANDLE file = CreateFileW(File(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that cannot be opened gives the same empty text as an empty file; Exists can tell them
  // apart.
  if (file == INVALID_HANDLE_VALUE) return std::wstring();
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // An odd last byte is dropped: 7 bytes are the mark, two characters and one byte left over.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return Decode(bytes.substr(3), CP_UTF8);
  return Decode(bytes, DecodesAsUtf8(bytes) ? CP_UTF8 : CP_ACP);
}

std::vector<std::wstring> PluginFolder::List(const std::wstring& pattern) const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(File(pattern).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // The order of a directory search depends on the file system; sorting makes it repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

void PluginFolder::Keep() {
  // The flag holds back this object's destructor, and the marker file holds back the sweeps of
  // other processes. Without a folder only the flag is set.
  m_Keep = true;
  if (!m_Path.empty()) WriteBytes(kKeepFile, std::string());
}

void PluginFolder::ReleaseModules() const {
  for (const std::wstring& name : List(L"*.dll")) {
    // FreeLibrary drops one reference at a time and GetModuleHandleW adds none, so this repeats
    // until the module is gone. The bound ends it for one that never unloads.
    for (int i = 0; i < 64; ++i) {
      // The full path keeps a library of the same name from another folder out of this.
      HMODULE module = GetModuleHandleW(File(name).c_str());
      if (!module || !FreeLibrary(module)) break;
    }
  }
}

bool PluginFolder::Remove() {
  // With no lock to hold, the tree goes in one pass. A second call after success finds an empty
  // path and returns true.
  if (m_Path.empty() || m_Lock == INVALID_HANDLE_VALUE) {
    if (m_Lock != INVALID_HANDLE_VALUE) CloseHandle(m_Lock);
    m_Lock = INVALID_HANDLE_VALUE;
    bool gone = m_Path.empty() || RemoveTree(m_Path);
    if (gone) m_Path.clear();
    return gone;
  }
  // Emptied while the lock still tells other processes the folder is in
  // use. Once the lock is closed another process may take the folder for
  // stale and remove it at the same moment: gone is gone, whoever removed it.
  // What cannot be deleted (a library the process still maps) leaves the
  // folder, with its lock file closed, for a later run to remove.
  RemoveContents(m_Path, kLockFile);
  const bool emptied = EmptyBut(m_Path, kLockFile);
  CloseHandle(m_Lock);
  m_Lock = INVALID_HANDLE_VALUE;
  bool gone = false;
  // Skipped when something is left over, so the path stays set. Otherwise it tries for up to 24
  // pauses of 20 ms, about half a second, since another process may briefly hold the folder or the
  // lock file.
  for (int attempt = 0; emptied && attempt < 25 && !gone; ++attempt) {
    if (attempt) Sleep(20);
    DeleteFileW(File(kLockFile).c_str());
    gone = RemoveDirectoryW(m_Path.c_str()) || GetFileAttributesW(m_Path.c_str()) == INVALID_FILE_ATTRIBUTES;
  }
  if (gone) m_Path.clear();
  return gone;
}

}  // namespace simhost
