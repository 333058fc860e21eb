// SHA-1 message digest (FIPS 180-4), for name-based GUIDs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrix {

class Sha1 {
 public:
  Sha1();
  void Update(const void* data, size_t size);
  // Writes the 20-byte digest; the object is spent afterwards.
  void Final(uint8_t digest[20]);

 private:
  void Block(const uint8_t* block);

  uint32_t m_State[5];
  uint64_t m_Bytes;
  uint8_t m_Buffer[64];
  size_t m_Used;
};

}  // namespace kestrix
