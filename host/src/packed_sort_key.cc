// TovPackedSortKey: the sort keys of the values a table stores packed, here
// the numbers, such that unsigned byte order is the values' order.
//
// An integer takes as few bytes as hold it, behind a header byte that says
// how many, so that small numbers have short keys (a table's key prefix then
// holds the whole number and the start of the next key):
//   v >= 0: 0x80 + n, then v's n low bytes, big-endian (0: 0x80 alone)
//   v <  0: 0x7F - n, then v's n low bytes of two's complement, big-endian,
//           n the fewest that hold v (-1 to -128: n = 1)
// A longer non-negative number has a greater header, a longer negative one a
// lesser; among keys of one length the bytes order as the numbers. A key is
// never a beginning of another (its header gives its length).
//
// A double takes 8 bytes: its bits, all flipped for a negative one and the
// sign bit set for any other, with -0 written as +0 (isEqual holds between
// them) and the one NaN a double holds above +infinity (it sorts after every
// number and equals itself).
#include <bit>
#include <cstdint>

#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"

namespace {

constexpr unsigned kDoubleKeyBytes = 8;

std::uint64_t OrderedDouble(double d) {
  if (d == 0) d = 0;  // -0 as +0
  const auto bits = std::bit_cast<std::uint64_t>(d);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Writes the `count` low bytes of `bits` big-endian at out[at..], as far as
// the capacity goes.
void PutBytes(std::uint64_t bits, unsigned count, unsigned at, unsigned char* out, TovULong capacity) {
  for (unsigned k = 0; k < count && at + k < capacity; ++k) {
    out[at + k] = static_cast<unsigned char>(bits >> (8 * (count - 1 - k)));
  }
}

TovULong IntegerKey(std::int64_t v, unsigned char* out, TovULong capacity) {
  // The fewest bytes that hold v in its sign's form.
  unsigned n = 0;
  if (v >= 0) {
    while (n < 8 && (static_cast<std::uint64_t>(v) >> (8 * n)) != 0) ++n;
  } else {
    n = 1;
    while (n < 8 && v < -(std::int64_t{1} << (8 * n - 1))) ++n;
  }
  const unsigned header = v >= 0 ? 0x80 + n : 0x7F - n;
  if (capacity > 0) out[0] = static_cast<unsigned char>(header);
  PutBytes(static_cast<std::uint64_t>(v), n, 1, out, capacity);
  return 1 + n;
}

TovULong DoubleKey(double d, unsigned char* out, TovULong capacity) {
  PutBytes(OrderedDouble(d), kDoubleKeyBytes, 0, out, capacity);
  return kDoubleKeyBytes;
}

}  // namespace

// Counted, never made to throw, and it asks the value nothing through its
// virtual operations: the library calls it as a pure function.
TovULong TovPackedSortKey(const CTovData* value, unsigned char* key, TovULong capacity) {
  kysql::CountCall(HostOp::kPackedSortKey);
  if (value == nullptr || HostTestAccess::IsNull(*value)) return kTovNoSortKey;
  if (const auto* integer = dynamic_cast<const CTovInteger*>(value)) {
    return IntegerKey(integer->getValue(), key, capacity);
  }
  if (const auto* real = dynamic_cast<const CTovDouble*>(value)) {
    return DoubleKey(real->getValue(), key, capacity);
  }
  return kTovNoSortKey;
}
