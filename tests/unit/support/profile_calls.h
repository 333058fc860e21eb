// Counts the test program's calls of the profile-file functions (and the
// libraries it loads) while an object of this class lives, by patching the
// program's own import entries; Kestrix's core is linked into the program,
// so its calls are counted too.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

class ProfileCalls {
 public:
  ProfileCalls();
  ~ProfileCalls();
  ProfileCalls(const ProfileCalls&) = delete;
  ProfileCalls& operator=(const ProfileCalls&) = delete;

  // False when an import entry could not be patched (the counts mean nothing).
  bool Installed() const { return installed_; }
  int Reads() const;   // GetPrivateProfileString/Int/SectionW
  int Writes() const;  // WritePrivateProfileString/SectionW
  int SectionWrites() const;
  // Paths passed to LoadLibraryExW / LoadLibraryW, in order.
  std::vector<std::wstring> Loaded() const;
  void Reset();

 private:
  bool installed_ = false;
};

}  // namespace testing_support
