#pragma once

#include <QString>
#include <cstdint>
#include <cstring>

// Little-endian field reads for the picture decoders. Callers check the bounds first.
inline uint16_t ReadLE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

inline int32_t ReadLE32Signed(const uint8_t* p) {
  const uint32_t u = ReadLE32(p);
  int32_t s;
  std::memcpy(&s, &u, 4);
  return s;
}

// A sentence of another layer (the picture budget check) as the tail of a decoder's message.
inline QString AsReason(const QString& sentence) {
  if (sentence.isEmpty()) return sentence;
  return sentence.left(1).toLower() + sentence.mid(1);
}
