// KySqlDataText.h: every data value to and from text, in UTF-8.
//
// The forms an engine reads from files and prints, one per value type. Each
// form read back gives the same value (for a double, the same bits but for
// the one NaN; times and intervals to the microsecond, which a day-time
// interval of more than 2^33 seconds, some 270 years, holds no longer: it
// keeps the precision of its double).
//
//   type           written as                        also read
//   CTovInteger    -42                                +42
//   CTovDouble     shortest round-trip form: 0.1, -0, 1e+300, inf, -inf, nan
//                                                     +1.5, 1E5, infinity
//   CTovChar       the text itself, UTF-8
//   CTovBitString  0110 (one digit per bit; no digits: no bits)
//   CTovDate       2024-02-29 (year 0001 to 9999)
//   CTovTime       13:45:00, 13:45:00.25, 13:45:00+02:00 (zone -14:00 to
//                  +14:00; the fraction in its shortest form, up to 6 digits)
//   CTovTimestamp  2024-02-29 13:45:00.25-05:30 (a date, a space, a time)
//   CTovYM         1-06, -1-06, 0-00 (years, then months 00 to 11)
//                                                     P1Y6M, -P18M (ISO 8601)
//   CTovDT         3 04:05:06.5, -0 00:00:01 (days, then HH:MM:SS and a
//                  fraction of up to 6 digits; zero has no sign)
//                                                     P3DT4H5M6.5S, -PT90S
//
// Reading is strict: no spaces around a form, every field of its digits
// (HH, MM, SS and a date's MM and DD are two digits, a year four), every
// component in its range (hours 00-23, minutes and seconds 00-59), at most 6
// fraction digits, integers within 64 bits, doubles within the double range.
// Text must be well-formed UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF) and hold no zero byte, as a wide text holds no zero.
#pragma once

#include <cstddef>

#include "KySqlData.h"

// Reads `bytes` bytes of `text` (UTF-8, not necessarily zero-terminated) as a
// value of `value`'s own type (its typeCode decides) into `value`, which is
// non-null afterwards. A text value keeps its collation and coercibility and
// reuses its block when the new text fits it (an empty text keeps it too;
// a block grows to at least twice its room), so one value read row after
// row allocates only now and then, when a text is longer than any before.
// False, `value` unchanged, for a form the type does not have, a null
// `value` or an unusable type; eTovUnknown, `value` unchanged, when a text
// or bit string finds no memory.
KYSQLDATA_API ETovBoolean TovValueFromText(CTovData* value, const char* text,
                                           std::size_t bytes);

// Writes the text form of `value` (UTF-8, no terminator) into `buffer` when
// it fits in `capacity` bytes, and returns its length in bytes either way, so
// that a caller whose buffer was too small can grow it and call again. A null
// value, a null pointer and an unusable type have no form: 0 (which the empty
// text and the bit string of no bits also give: ask isNull to tell them).
KYSQLDATA_API std::size_t TovValueToText(const CTovData* value, char* buffer,
                                         std::size_t capacity);

// Room that the form of every value but a text, a bit string and a day-time
// interval of more than 10^40 days ever needs.
inline constexpr std::size_t kTovTextFormRoom = 64;
