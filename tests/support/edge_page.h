// Two pages of address space: the first committed and readable, the second
// reserved only, so that a read running past the end of the first faults.
// Used to hand a translator arrays that are shorter than their count says.
#pragma once

#include <windows.h>

#include <cstddef>

namespace testing_support {

class EdgePage {
 public:
  EdgePage() {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    page_ = si.dwPageSize;
    base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE, PAGE_NOACCESS));
    if (base_ && !VirtualAlloc(base_, page_, MEM_COMMIT, PAGE_READWRITE)) {
      VirtualFree(base_, 0, MEM_RELEASE);
      base_ = nullptr;
    }
  }
  ~EdgePage() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
  EdgePage(const EdgePage&) = delete;
  EdgePage& operator=(const EdgePage&) = delete;

  bool ok() const { return base_ != nullptr; }
  // The start of the readable page, its size, and the first byte past it.
  char* base() const { return base_; }
  size_t size() const { return page_; }
  char* end() const { return base_ + page_; }
  // The last `count` elements of the readable page: one element more faults.
  template <typename T>
  T* Tail(size_t count) const {
    return reinterpret_cast<T*>(base_ + page_ - count * sizeof(T));
  }

 private:
  char* base_ = nullptr;
  size_t page_ = 0;
};

}  // namespace testing_support
