// CTovInteger: a 64-bit signed integer, numeric, compatible with CTovDouble.
// Packed form: n (1..8), then the n low bytes of the value, two's complement,
// the fewest that hold it:
//   0        -> 01 00            -1 -> 01 FF          127 -> 01 7F
//   128      -> 02 80 00         INT64_MIN -> 08 00 00 00 00 00 00 00 80
// Unpacking and comparing run inside every sort of a packed column: they pass
// the hook once and do no more than the bytes need.
#include <bit>
#include <cstdint>

#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "numeric.h"
#include "pack_fields.h"

namespace {

// Holds a nullable 64-bit integer and carries it to and from its packed bytes. ByteWidth sets the
// packed length for both packValueSize and packValueTo, so the size announced and the bytes
// written agree. Comparison and conversion from double go through the shared helpers in numeric.h.
// The operations call HostEnter before they touch the value, so a throw from there leaves the
// object unchanged.
constexpr unsigned kMaxBytes = 8;

// The fewest bytes that hold `value` in two's complement, sign bit included.
unsigned ByteWidth(std::int64_t value) {
  // For negative values ~value drops the repeated sign bits, and unlike -value it cannot overflow
  // at INT64_MIN. Adding 8 before dividing rounds up and leaves room for the sign bit: 127 has 7
  // bits, 15 / 8 = 1 byte; 128 has 8 bits, 16 / 8 = 2 bytes.
  const auto magnitude = static_cast<std::uint64_t>(value < 0 ? ~value : value);
  return static_cast<unsigned>((std::bit_width(magnitude) + 8) / 8);
}


}  // namespace

CTovInteger::CTovInteger(std::int64_t value) noexcept : value_(value) { null_ = false; }

CTovInteger::~CTovInteger() = default;

CTovInteger* CTovInteger::duplicate() const {
  kysql::HostEnter(HostOp::kDuplicate);
  return new CTovInteger(*this);
}

TovULong CTovInteger::packValueSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  return ReportedPackSize(null_ ? 1 : 1 + ByteWidth(value_));
}

TovULong CTovInteger::packValueTo(CTovObjPack& pack) const {
  kysql::HostEnter(HostOp::kPackTo);
  if (null_) return PackNull(pack);
  const unsigned n = ByteWidth(value_);
  unsigned char bytes[1 + kMaxBytes];
  bytes[0] = static_cast<unsigned char>(n);
  auto bits = static_cast<std::uint64_t>(value_);
  // The shifts are done on an unsigned copy, and the low byte goes out first. The loop stops after
  // n bytes, since the rest only repeat the sign.
  for (unsigned k = 1; k <= n; ++k, bits >>= 8) bytes[k] = static_cast<unsigned char>(bits);
  return pack.putBytes(bytes, 1 + n) == eTovTrue ? 1 + n : 0;
}

ETovBoolean CTovInteger::unpackValueFrom(CTovObjPack& pack) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  const unsigned char* lead = pack.take(1);
  if (lead == nullptr || *lead > kMaxBytes) return eTovFalse;
  const unsigned n = *lead;
  if (n == 0) {
    null_ = true;
    value_ = 0;
    return eTovTrue;
  }
  const unsigned char* bytes = pack.take(n);
  // Members are written only after both reads succeed, so a truncated pack leaves the old value in
  // place.
  if (bytes == nullptr) return eTovFalse;
  std::uint64_t bits = 0;
  for (unsigned k = n; k-- > 0;) bits = bits << 8 | bytes[k];
  const unsigned unused = 64 - 8 * n;  // sign-extend from the top byte read
  // Moves the top byte read up to bit 63, then shifts back arithmetically to copy its sign bit
  // down. With n = 1 and byte FF, unused is 56 and the result is -1; with bytes 80 00 the top bit
  // is clear and the result is 128.
  value_ = static_cast<std::int64_t>(bits << unused) >> unused;
  null_ = false;
  return eTovTrue;
}

ETovBoolean CTovInteger::assign(const CTovData* source) {
  kysql::HostEnter(HostOp::kAssign);
  if (source == nullptr) return eTovFalse;
  const TovLong code = source->typeCode();
  if (!kysql::IsNumberCode(code)) return eTovFalse;
  if (HostTestAccess::IsNull(*source)) {
    null_ = true;
    value_ = 0;
    return eTovTrue;
  }
  std::int64_t value;
  if (code == kTovTypeInteger) {
    value = static_cast<const CTovInteger*>(source)->getValue();
  } else if (!kysql::DoubleToInteger(static_cast<const CTovDouble*>(source)->getValue(), &value)) {
    return eTovFalse;
  }
  value_ = value;
  null_ = false;
  return eTovTrue;
}

ETovBoolean CTovInteger::isEqual(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsEqual);
  return kysql::EqualAnswer(kysql::CompareNumbers(*this, kTovTypeInteger, other));
}

ETovBoolean CTovInteger::isGreater(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsGreater);
  return kysql::GreaterAnswer(kysql::CompareNumbers(*this, kTovTypeInteger, other));
}

TovLong CTovInteger::typeCode() const {
  kysql::HostEnter(HostOp::kTypeCode);
  return kTovTypeInteger;
}

ETovBoolean CTovInteger::isNumeric() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovTrue;
}

ETovBoolean CTovInteger::isCompatible(const CTovData* other) const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kysql::NumberCompatible(other);
}

// Magnitudes above 2^53 may be rounded: 9007199254740993 comes out as 9007199254740992. On null,
// *out is not written.
ETovBoolean CTovInteger::getDouble(double* out) const {
  kysql::HostEnter(HostOp::kGetDouble);
  if (null_ || out == nullptr) return eTovFalse;
  *out = static_cast<double>(value_);
  return eTovTrue;
}

ETovBoolean CTovInteger::setDouble(double value) {
  kysql::HostEnter(HostOp::kSetDouble);
  std::int64_t whole;
  // A refused double leaves both the old value and the null state as they were.
  if (!kysql::DoubleToInteger(value, &whole)) return eTovFalse;
  value_ = whole;
  null_ = false;
  return eTovTrue;
}

void CTovInteger::setValue(std::int64_t value) {
  kysql::HostEnter(HostOp::kComponent);
  value_ = value;
  null_ = false;
}
