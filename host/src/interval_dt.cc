// CTovDT: a day-time interval, a sign word (0 positive, 1 negative) and a
// magnitude in seconds. Intervals order by their signed value.
// Packed form: 01, f64 magnitude, u8 sign: 10 bytes.
// Invariants: the magnitude is finite and not negative, so never the NaN of
// a stored null marker; zero is +0 with sign 0; the sign is 0 or 1.
#include <cmath>
#include <cstdint>

#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "pack_fields.h"
#include "value_order.h"
#include "value_rules.h"

namespace {

// Keeps a nullable span of seconds as magnitude and sign, and does its arithmetic and ordering on
// the signed double made from the two. Values from outside, whether constructor arguments,
// setValue or packed bytes, go through NormalizeDayTime before SetInterval stores them. Arithmetic
// results take the same path through FromSeconds and the constructor. The body size is summed
// field by field, 8 + 1 = 9, because a struct of the two could include padding.
constexpr std::size_t kBodyBytes = sizeof(double) + sizeof(std::uint8_t);

double SignedSeconds(const CTovDT& v) {
  return v.getSign() != 0 ? -v.getMagnitude() : v.getMagnitude();
}

// The interval of `seconds`; null when it is not finite.
CTovDT FromSeconds(double seconds) {
  // Splits a signed result back into its parts: -90 + 30 gives -60, stored as magnitude 60 with
  // sign 1. A result of -0.0 is not below zero, so it gets sign 0.
  return CTovDT(std::fabs(seconds), seconds < 0 ? 1 : 0);
}

// By the signed value.
kysql::Order CompareSigned(const CTovDT& a, const CTovDT& b) {
  return kysql::CompareBy(SignedSeconds(a), SignedSeconds(b));
}

kysql::Order CompareIntervals(const CTovDT& a, const CTovData* other) {
  return kysql::CompareSameType(a, kTovTypeDayTime, other, CompareSigned);
}

}  // namespace

CTovDT::CTovDT() noexcept : magnitude_(0.0), sign_(0) {}

// Delegates to the default constructor first, so refused arguments leave the object in that
// default state instead of half set.
CTovDT::CTovDT(double magnitude, TovULong sign) noexcept : CTovDT() {
  if (kysql::NormalizeDayTime(&magnitude, &sign)) HostTestAccess::SetInterval(*this, magnitude, sign);
}

// Copies the fields directly and does not pass the hook, unlike operator=. The CTovData base copy
// brings the null state along.
CTovDT::CTovDT(const CTovDT& other) noexcept
    : CTovData(other), magnitude_(other.magnitude_), sign_(other.sign_) {}

CTovDT::~CTovDT() = default;

CTovDT& CTovDT::operator=(const CTovDT& other) {
  kysql::HostEnter(HostOp::kArithmetic);
  HostTestAccess::CopyInterval(*this, other);
  return *this;
}

CTovDT CTovDT::operator+(const CTovDT& other) const {
  kysql::HostEnter(HostOp::kArithmetic);
  if (null_ || other.null_) return CTovDT();
  return FromSeconds(SignedSeconds(*this) + SignedSeconds(other));
}

CTovDT CTovDT::operator/(TovLong divisor) const {
  kysql::HostEnter(HostOp::kArithmetic);
  // A zero divisor gives the same default interval as a null operand. Other divisions keep the
  // fraction: -90 seconds / 4 is -22.5.
  if (null_ || divisor == 0) return CTovDT();
  return FromSeconds(SignedSeconds(*this) / static_cast<double>(divisor));
}

CTovDT* CTovDT::duplicate() const {
  kysql::HostEnter(HostOp::kDuplicate);
  return new CTovDT(*this);
}

TovULong CTovDT::packValueSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  return ReportedPackSize(null_ ? 1 : 1 + kBodyBytes);
}

TovULong CTovDT::packValueTo(CTovObjPack& pack) const {
  kysql::HostEnter(HostOp::kPackTo);
  if (null_) return PackNull(pack);
  kysql::PackedFields fields;
  fields.Put(kysql::kPackedPresent);
  fields.Put(magnitude_);
  fields.Put(static_cast<std::uint8_t>(sign_));
  return fields.WriteTo(pack);
}

ETovBoolean CTovDT::unpackValueFrom(CTovObjPack& pack) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  unsigned char body[kBodyBytes];
  // ReadLead moves the pack position even when it fails later on: a short body still uses up the
  // first byte. A caller that wants to retry has to restore the position itself.
  const kysql::Lead lead = kysql::ReadLead(pack, body, sizeof body);
  if (lead == kysql::Lead::kBad) return eTovFalse;
  if (lead == kysql::Lead::kNull) {
    HostTestAccess::SetIntervalNull(*this);
    return eTovTrue;
  }
  kysql::FieldReader fields(body);
  double magnitude = fields.Get<double>();
  TovULong sign = fields.Get<std::uint8_t>();
  // The check runs on local copies, so bytes that break the invariants are refused with the object
  // unchanged, although the pack has already moved past them.
  if (!kysql::NormalizeDayTime(&magnitude, &sign)) return eTovFalse;
  HostTestAccess::SetInterval(*this, magnitude, sign);
  return eTovTrue;
}

ETovBoolean CTovDT::assign(const CTovData* source) {
  kysql::HostEnter(HostOp::kAssign);
  // The type code is tested before the cast, which does no check of its own.
  if (source == nullptr || source->typeCode() != kTovTypeDayTime) return eTovFalse;
  HostTestAccess::CopyInterval(*this, static_cast<const CTovDT&>(*source));
  return eTovTrue;
}

ETovBoolean CTovDT::isEqual(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsEqual);
  return kysql::EqualAnswer(CompareIntervals(*this, other));
}

ETovBoolean CTovDT::isGreater(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsGreater);
  return kysql::GreaterAnswer(CompareIntervals(*this, other));
}

TovLong CTovDT::typeCode() const {
  kysql::HostEnter(HostOp::kTypeCode);
  return kTovTypeDayTime;
}

ETovBoolean CTovDT::isDayTime() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovTrue;
}

ETovBoolean CTovDT::isCompatible(const CTovData* other) const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kysql::SameType(other, kTovTypeDayTime);
}

double CTovDT::Seconds() const {
  kysql::HostEnter(HostOp::kComponent);
  // Null reads as 0.0, so a caller that must tell null from a zero interval has to test for null
  // separately.
  return null_ ? 0.0 : SignedSeconds(*this);
}

ETovBoolean CTovDT::setValue(double magnitude, TovULong sign) {
  kysql::HostEnter(HostOp::kComponent);
  if (!kysql::NormalizeDayTime(&magnitude, &sign)) return eTovFalse;
  HostTestAccess::SetInterval(*this, magnitude, sign);
  return eTovTrue;
}
