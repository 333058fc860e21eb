/*
 * Computes a SHA-1 digest over data that may arrive in pieces of any size. Update gathers bytes in
 * a 64-byte buffer and runs Block on each full one, which folds it into the five state words.
 * Final pads through Update as well, so it must be called once, after the last data.
 */
#include "core/sha1.h"

#include <cstring>

namespace kestrix {

namespace {

inline uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

}  // namespace

Sha1::Sha1() : m_Bytes(0), m_Used(0) {
  m_State[0] = 0x67452301u;
  m_State[1] = 0xEFCDAB89u;
  m_State[2] = 0x98BADCFEu;
  m_State[3] = 0x10325476u;
  m_State[4] = 0xC3D2E1F0u;
}

void Sha1::Block(const uint8_t* block) {
  uint32_t w[80];
  // Words are read big-endian whatever the machine: bytes 61 62 63 80 become 0x61626380.
  for (int i = 0; i < 16; ++i)
    w[i] = (uint32_t)block[i * 4] << 24 | (uint32_t)block[i * 4 + 1] << 16 |
           (uint32_t)block[i * 4 + 2] << 8 | (uint32_t)block[i * 4 + 3];
  for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3], e = m_State[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    uint32_t t = Rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = t;
  }
  // Adding to the old state, not replacing it, chains each block to those before it.
  m_State[0] += a;
  m_State[1] += b;
  m_State[2] += c;
  m_State[3] += d;
  m_State[4] += e;
}

void Sha1::Update(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  m_Bytes += size;
  while (size) {
    // With 60 bytes waiting and 10 arriving, 4 complete the block and 6 start the next.
    size_t take = 64 - m_Used;
    if (take > size) take = size;
    memcpy(m_Buffer + m_Used, p, take);
    m_Used += take;
    p += take;
    size -= take;
    if (m_Used == 64) {
      Block(m_Buffer);
      m_Used = 0;
    }
  }
}

void Sha1::Final(uint8_t digest[20]) {
  // Taken before padding, because Update counts the padding bytes too.
  const uint64_t bits = m_Bytes * 8;
  const uint8_t pad = 0x80;
  Update(&pad, 1);
  // Zeros run up to offset 56, leaving 8 bytes for the length. When the marker lands beyond that,
  // they fill this block and continue into another.
  const uint8_t zero = 0;
  while (m_Used != 56) Update(&zero, 1);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = (uint8_t)(bits >> (56 - 8 * i));
  Update(length, 8);
  for (int i = 0; i < 5; ++i) {
    digest[i * 4] = (uint8_t)(m_State[i] >> 24);
    digest[i * 4 + 1] = (uint8_t)(m_State[i] >> 16);
    digest[i * 4 + 2] = (uint8_t)(m_State[i] >> 8);
    digest[i * 4 + 3] = (uint8_t)m_State[i];
  }
}

}  // namespace kestrix
