// UTF-8 validation and conversion. Runs of ASCII, the common case in files,
// go eight bytes at a time; the rest follows the well-formed byte sequences
// of Unicode's table 3-7, so overlong forms, surrogates and anything past
// U+10FFFF are refused.
#include "utf8.h"

#include <cstdint>
#include <cstring>

namespace kysql {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kLowBits = 0x0101010101010101u;

// Whether the eight bytes at `p` are ASCII and none is zero.
bool AsciiWord(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  const bool hasZero = ((w - kLowBits) & ~w & kHighBits) != 0;
  return (w & kHighBits) == 0 && !hasZero;
}

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed sequence at p[0..left), 0 when there is none.
std::size_t SequenceLength(const unsigned char* p, std::size_t left) {
  const unsigned char c = p[0];
  if (c >= 0x01 && c <= 0x7F) return 1;
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && Continuation(p[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (left < 3 || !Continuation(p[1]) || !Continuation(p[2])) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && p[1] > 0x9F) return 0;  // a surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (left < 4 || !Continuation(p[1]) || !Continuation(p[2]) || !Continuation(p[3])) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && p[1] > 0x8F) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;  // zero, a continuation byte alone, C0, C1, F5 and above
}

}  // namespace

std::size_t Utf8Units(const char* text, std::size_t bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t units = 0;
  std::size_t k = 0;
  while (k < bytes) {
    if (bytes - k >= 8 && AsciiWord(p + k)) {
      k += 8;
      units += 8;
      continue;
    }
    const std::size_t n = SequenceLength(p + k, bytes - k);
    if (n == 0) return kNotUtf8;
    k += n;
    units += n == 4 ? 2 : 1;
  }
  return units;
}

void Utf8Decode(const char* text, std::size_t bytes, TovUcChar* units) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t k = 0;
  while (k < bytes) {
    const unsigned char c = p[k];
    if (c < 0x80) {
      *units++ = c;
      k += 1;
    } else if (c < 0xE0) {
      *units++ = static_cast<TovUcChar>(((c & 0x1F) << 6) | (p[k + 1] & 0x3F));
      k += 2;
    } else if (c < 0xF0) {
      *units++ = static_cast<TovUcChar>(((c & 0x0F) << 12) | ((p[k + 1] & 0x3F) << 6) |
                                        (p[k + 2] & 0x3F));
      k += 3;
    } else {
      const std::uint32_t scalar = ((c & 0x07u) << 18) | ((p[k + 1] & 0x3Fu) << 12) |
                                   ((p[k + 2] & 0x3Fu) << 6) | (p[k + 3] & 0x3Fu);
      *units++ = static_cast<TovUcChar>(0xD800 + ((scalar - 0x10000) >> 10));
      *units++ = static_cast<TovUcChar>(0xDC00 + ((scalar - 0x10000) & 0x3FF));
      k += 4;
    }
  }
}

std::size_t Utf8Bytes(const TovUcChar* units, std::size_t count) {
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const TovUcChar u = units[k];
    if (u < 0x80) {
      bytes += 1;
    } else if (u < 0x800) {
      bytes += 2;
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      bytes += 4;  // a pair: one scalar past U+FFFF
      ++k;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

void Utf8Encode(const TovUcChar* units, std::size_t count, char* out) {
  auto put = [&out](std::uint32_t byte) { *out++ = static_cast<char>(byte); };
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t u = units[k];
    if (u < 0x80) {
      put(u);
    } else if (u < 0x800) {
      put(0xC0 | (u >> 6));
      put(0x80 | (u & 0x3F));
    } else if (u >= 0xD800 && u <= 0xDBFF) {
      const std::uint32_t scalar = 0x10000 + ((u - 0xD800) << 10) + (units[++k] - 0xDC00u);
      put(0xF0 | (scalar >> 18));
      put(0x80 | ((scalar >> 12) & 0x3F));
      put(0x80 | ((scalar >> 6) & 0x3F));
      put(0x80 | (scalar & 0x3F));
    } else {
      put(0xE0 | (u >> 12));
      put(0x80 | ((u >> 6) & 0x3F));
      put(0x80 | (u & 0x3F));
    }
  }
}

}  // namespace kysql
