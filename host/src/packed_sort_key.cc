// TovPackedSortKey: the sort keys of the values a table stores packed, here
// the numbers. A key is 8 bytes, big-endian, so that unsigned byte order is
// the values' order: an integer with its sign bit flipped; a double's bits,
// all flipped for a negative one and the sign bit set for any other, with -0
// written as +0 (isEqual holds between them) and the one NaN a double holds
// above +infinity (it sorts after every number and equals itself).
#include <bit>
#include <cstdint>

#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"

namespace {

constexpr unsigned kKeyBytes = 8;

std::uint64_t IntegerKey(std::int64_t v) { return static_cast<std::uint64_t>(v) ^ (std::uint64_t{1} << 63); }

std::uint64_t DoubleKey(double d) {
  if (d == 0) d = 0;  // -0 as +0
  const auto bits = std::bit_cast<std::uint64_t>(d);
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

TovULong WriteKey(std::uint64_t key, unsigned char* out, TovULong capacity) {
  for (unsigned k = 0; k < kKeyBytes && k < capacity; ++k) {
    out[k] = static_cast<unsigned char>(key >> (8 * (kKeyBytes - 1 - k)));
  }
  return kKeyBytes;
}

}  // namespace

// Counted, never made to throw, and it asks the value nothing through its
// virtual operations: the library calls it as a pure function.
TovULong TovPackedSortKey(const CTovData* value, unsigned char* key, TovULong capacity) {
  kysql::CountCall(HostOp::kPackedSortKey);
  if (value == nullptr || HostTestAccess::IsNull(*value)) return kTovNoSortKey;
  if (const auto* integer = dynamic_cast<const CTovInteger*>(value)) {
    return WriteKey(IntegerKey(integer->getValue()), key, capacity);
  }
  if (const auto* real = dynamic_cast<const CTovDouble*>(value)) {
    return WriteKey(DoubleKey(real->getValue()), key, capacity);
  }
  return kTovNoSortKey;
}
