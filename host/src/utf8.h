// UTF-8 to and from the wide text's UTF-16, for the text forms of values.
// Invariant: Utf8Units accepts exactly the well-formed UTF-8 without a zero
// byte, so what Utf8Decode writes is always well-formed UTF-16 a CTovUcStr
// may hold.
#pragma once

#include <cstddef>

#include "KySqlData.h"

namespace kysql {

// Code units the UTF-16 form of `bytes` bytes of UTF-8 takes; kNotUtf8 when
// they are not well-formed UTF-8 or hold a zero byte.
inline constexpr std::size_t kNotUtf8 = static_cast<std::size_t>(-1);
std::size_t Utf8Units(const char* text, std::size_t bytes);

// Writes the UTF-16 form of text that Utf8Units accepted into `units` (room
// for the count it gave).
void Utf8Decode(const char* text, std::size_t bytes, TovUcChar* units);

// Bytes of the UTF-8 form of well-formed UTF-16.
std::size_t Utf8Bytes(const TovUcChar* units, std::size_t count);

// Writes that form into `out` (room for Utf8Bytes).
void Utf8Encode(const TovUcChar* units, std::size_t count, char* out);

}  // namespace kysql
