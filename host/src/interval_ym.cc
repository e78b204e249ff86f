// CTovYM: a year-month interval, a sign word (0 positive, 1 negative) and an
// unsigned magnitude in months. Intervals order by their signed value.
// Packed form: 01, u32 magnitude, u8 sign: 6 bytes.
// Invariants: the magnitude is never 0xFFFFFFFF (the stored null marker);
// zero has sign 0; the sign is 0 or 1.
#include <cstdint>

#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "pack_fields.h"
#include "value_order.h"
#include "value_rules.h"

namespace {

// Keeps a nullable count of months as magnitude and sign, and works on a signed 64-bit number for
// sums, quotients and ordering. FromMonths turns a result back into the two fields and applies the
// range limit. Outside values pass NormalizeYearMonth, which can adjust the sign, before the
// fields are set and null_ is cleared. Readers test null_ before they use the fields.
constexpr std::size_t kBodyBytes = sizeof(std::uint32_t) + sizeof(std::uint8_t);

std::int64_t SignedMonths(const CTovYM& v) {
  // The magnitude is widened to a signed type before it is negated; negating the unsigned value
  // would wrap instead of giving, say, -14.
  const auto magnitude = static_cast<std::int64_t>(v.getMagnitude());
  return v.getSign() != 0 ? -magnitude : magnitude;
}

// The interval of `months`; null when its magnitude is out of range.
CTovYM FromMonths(std::int64_t months) {
  const std::int64_t magnitude = months < 0 ? -months : months;
  // The marker itself is excluded, so the largest month count kept is 4294967294. A sum such as
  // 4294967290 + 10 yields a null interval instead of wrapping to a small one.
  if (magnitude >= kysql::kYearMonthMarker) return CTovYM();
  return CTovYM(static_cast<TovULong>(magnitude), months < 0 ? 1 : 0);
}

// By the signed value.
kysql::Order CompareSigned(const CTovYM& a, const CTovYM& b) {
  return kysql::CompareBy(SignedMonths(a), SignedMonths(b));
}

kysql::Order CompareIntervals(const CTovYM& a, const CTovData* other) {
  return kysql::CompareSameType(a, kTovTypeYearMonth, other, CompareSigned);
}

}  // namespace

CTovYM::CTovYM() noexcept : magnitude_(0), sign_(0) {}

CTovYM::CTovYM(TovULong magnitude, TovULong sign) noexcept : CTovYM() {
  // On refusal the fields stay as the delegated default constructor left them. null_ is cleared
  // only once both fields hold accepted values.
  if (!kysql::NormalizeYearMonth(magnitude, &sign)) return;
  magnitude_ = magnitude;
  sign_ = sign;
  null_ = false;
}

CTovYM::CTovYM(const CTovYM& other) noexcept
    : CTovData(other), magnitude_(other.magnitude_), sign_(other.sign_) {}

CTovYM::~CTovYM() = default;

CTovYM& CTovYM::operator=(const CTovYM& other) {
  kysql::HostEnter(HostOp::kArithmetic);
  // The base assignment copies the null state; the two fields below do not carry it.
  CTovData::operator=(other);
  magnitude_ = other.magnitude_;
  sign_ = other.sign_;
  return *this;
}

CTovYM CTovYM::operator+(const CTovYM& other) const {
  kysql::HostEnter(HostOp::kArithmetic);
  if (null_ || other.null_) return CTovYM();
  return FromMonths(SignedMonths(*this) + SignedMonths(other));
}

CTovYM CTovYM::operator/(TovLong divisor) const {
  kysql::HostEnter(HostOp::kArithmetic);
  // The zero test must come before the division, since integer division by zero is undefined. -7
  // months / 2 gives -3, and -1 / 2 gives 0, which is stored with sign 0.
  if (null_ || divisor == 0) return CTovYM();
  return FromMonths(SignedMonths(*this) / divisor);  // truncates toward zero
}

CTovYM* CTovYM::duplicate() const {
  kysql::HostEnter(HostOp::kDuplicate);
  return new CTovYM(*this);
}

TovULong CTovYM::packValueSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  return ReportedPackSize(null_ ? 1 : 1 + kBodyBytes);
}

TovULong CTovYM::packValueTo(CTovObjPack& pack) const {
  kysql::HostEnter(HostOp::kPackTo);
  if (null_) return PackNull(pack);
  kysql::PackedFields fields;
  fields.Put(kysql::kPackedPresent);
  // The cast fixes the field at four bytes whatever the width of TovULong, because Put writes as
  // many bytes as its argument's type has. The reader takes the same width back.
  fields.Put(static_cast<std::uint32_t>(magnitude_));
  fields.Put(static_cast<std::uint8_t>(sign_));
  return fields.WriteTo(pack);
}

ETovBoolean CTovYM::unpackValueFrom(CTovObjPack& pack) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  unsigned char body[kBodyBytes];
  const kysql::Lead lead = kysql::ReadLead(pack, body, sizeof body);
  if (lead == kysql::Lead::kBad) return eTovFalse;
  if (lead == kysql::Lead::kNull) {
    null_ = true;
    return eTovTrue;
  }
  kysql::FieldReader fields(body);
  const TovULong magnitude = fields.Get<std::uint32_t>();
  TovULong sign = fields.Get<std::uint8_t>();
  // Checked on locals before any member is written, so a refused body leaves the previous interval
  // intact. The pack position has already moved past the bytes.
  if (!kysql::NormalizeYearMonth(magnitude, &sign)) return eTovFalse;
  magnitude_ = magnitude;
  sign_ = sign;
  null_ = false;
  return eTovTrue;
}

ETovBoolean CTovYM::assign(const CTovData* source) {
  kysql::HostEnter(HostOp::kAssign);
  if (source == nullptr || source->typeCode() != kTovTypeYearMonth) return eTovFalse;
  const auto& from = static_cast<const CTovYM&>(*source);
  // Copies member by member instead of using operator=, which would enter the hook a second time
  // as kArithmetic. A null source is accepted and makes this interval null.
  null_ = from.null_;
  magnitude_ = from.magnitude_;
  sign_ = from.sign_;
  return eTovTrue;
}

ETovBoolean CTovYM::isEqual(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsEqual);
  return kysql::EqualAnswer(CompareIntervals(*this, other));
}

ETovBoolean CTovYM::isGreater(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsGreater);
  return kysql::GreaterAnswer(CompareIntervals(*this, other));
}

TovLong CTovYM::typeCode() const {
  kysql::HostEnter(HostOp::kTypeCode);
  return kTovTypeYearMonth;
}

ETovBoolean CTovYM::isYearMonth() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovTrue;
}

ETovBoolean CTovYM::isCompatible(const CTovData* other) const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kysql::SameType(other, kTovTypeYearMonth);
}

std::int64_t CTovYM::Months() const {
  kysql::HostEnter(HostOp::kComponent);
  // null_ is tested first because unpackValueFrom marks an interval null without resetting its
  // fields. Null and a zero interval both give 0 here.
  return null_ ? 0 : SignedMonths(*this);
}

ETovBoolean CTovYM::setValue(TovULong magnitude, TovULong sign) {
  kysql::HostEnter(HostOp::kComponent);
  if (!kysql::NormalizeYearMonth(magnitude, &sign)) return eTovFalse;
  magnitude_ = magnitude;
  sign_ = sign;
  null_ = false;
  return eTovTrue;
}
