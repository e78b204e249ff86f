// CTovDouble: a double, numeric, compatible with CTovInteger. It orders
// totally (NaN equals NaN and sorts after every number, -0 equals +0) and
// holds every NaN as the one quiet NaN. Arithmetic with a null operand, and
// division by 0, gives null.
// Packed form: 01, then the IEEE 754 double: 9 bytes.
#include <cstdint>

#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "numeric.h"
#include "pack_fields.h"

namespace {

constexpr std::size_t kBodyBytes = sizeof(double);


}  // namespace

// The value starts null, and the operators below return this form as their null result.
CTovDouble::CTovDouble() noexcept : value_(0.0) {}

// Computed results pass through here too, so a NaN from an operator is brought to the one held
// form without a step of its own.
CTovDouble::CTovDouble(double value) noexcept : value_(kysql::CanonicalDouble(value)) {
  null_ = false;
}

CTovDouble::CTovDouble(const CTovDouble& other) noexcept = default;

CTovDouble::~CTovDouble() = default;

CTovDouble& CTovDouble::operator=(double value) {
  // The hook can throw an injected code; standing before the first store, it leaves the value
  // unchanged when it does.
  kysql::HostEnter(HostOp::kArithmetic);
  value_ = kysql::CanonicalDouble(value);
  null_ = false;
  return *this;
}

CTovDouble& CTovDouble::operator=(const CTovDouble& other) {
  kysql::HostEnter(HostOp::kArithmetic);
  // No canonical step is needed, since the other value was already brought to that form when it
  // was stored.
  value_ = other.value_;
  null_ = other.null_;
  return *this;
}

CTovDouble CTovDouble::operator+(const CTovDouble& other) const {
  kysql::HostEnter(HostOp::kArithmetic);
  if (null_ || other.null_) return CTovDouble();
  // Infinity plus minus infinity gives NaN, which is a value and not a null.
  return CTovDouble(value_ + other.value_);
}

// Null sticks: once either operand is null the total stays null through later additions. A running
// sum must therefore start from CTovDouble(0.0), because a default CTovDouble plus 5 is still
// null.
CTovDouble& CTovDouble::operator+=(const CTovDouble& other) {
  kysql::HostEnter(HostOp::kArithmetic);
  if (null_ || other.null_) {
    null_ = true;
    // Zeroed so that a null made here holds the same 0.0 as a default one.
    value_ = 0.0;
  } else {
    value_ = kysql::CanonicalDouble(value_ + other.value_);
  }
  return *this;
}

CTovDouble CTovDouble::operator/(TovLong divisor) const {
  kysql::HostEnter(HostOp::kArithmetic);
  // Tested first because floating-point division by 0 would give an infinity or NaN instead of
  // null.
  if (null_ || divisor == 0) return CTovDouble();
  // The divisor is converted, so the quotient keeps its fraction: 7.0 / 2 gives 3.5.
  return CTovDouble(value_ / static_cast<double>(divisor));
}

CTovDouble* CTovDouble::duplicate() const {
  kysql::HostEnter(HostOp::kDuplicate);
  return new CTovDouble(*this);
}

TovULong CTovDouble::packValueSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  return ReportedPackSize(null_ ? 1 : 1 + kBodyBytes);
}

TovULong CTovDouble::packValueTo(CTovObjPack& pack) const {
  kysql::HostEnter(HostOp::kPackTo);
  if (null_) return PackNull(pack);
  kysql::PackedFields fields;
  fields.Put(kysql::kPackedPresent);
  fields.Put(value_);
  return fields.WriteTo(pack);
}

ETovBoolean CTovDouble::unpackValueFrom(CTovObjPack& pack) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  unsigned char body[kBodyBytes];
  const kysql::Lead lead = kysql::ReadLead(pack, body, sizeof body);
  if (lead == kysql::Lead::kBad) return eTovFalse;
  if (lead == kysql::Lead::kNull) {
    null_ = true;
    value_ = 0.0;
    return eTovTrue;
  }
  // Every pattern of eight bytes is some double, so there is nothing to refuse as a date must;
  // only NaN patterns are replaced by the held one.
  value_ = kysql::CanonicalDouble(kysql::FieldReader(body).Get<double>());
  null_ = false;
  return eTovTrue;
}

ETovBoolean CTovDouble::assign(const CTovData* source) {
  kysql::HostEnter(HostOp::kAssign);
  if (source == nullptr) return eTovFalse;
  const TovLong code = source->typeCode();
  // Refused before null_ is touched, so a source of another type leaves the value as it was.
  if (!kysql::IsNumberCode(code)) return eTovFalse;
  null_ = HostTestAccess::IsNull(*source);
  if (null_) {
    value_ = 0.0;
  } else if (code == kTovTypeDouble) {
    value_ = static_cast<const CTovDouble*>(source)->value_;
  } else {
    // This branch takes every number code other than double to be a CTovInteger. If IsNumberCode
    // comes to accept a third type, it needs a branch of its own here, or the cast is wrong.
    value_ = static_cast<double>(static_cast<const CTovInteger*>(source)->getValue());
  }
  return eTovTrue;
}

ETovBoolean CTovDouble::isEqual(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsEqual);
  return kysql::EqualAnswer(kysql::CompareNumbers(*this, kTovTypeDouble, other));
}

ETovBoolean CTovDouble::isGreater(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsGreater);
  return kysql::GreaterAnswer(kysql::CompareNumbers(*this, kTovTypeDouble, other));
}

TovLong CTovDouble::typeCode() const {
  kysql::HostEnter(HostOp::kTypeCode);
  return kTovTypeDouble;
}

ETovBoolean CTovDouble::isNumeric() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovTrue;
}

ETovBoolean CTovDouble::isCompatible(const CTovData* other) const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kysql::NumberCompatible(other);
}

ETovBoolean CTovDouble::getDouble(double* out) const {
  kysql::HostEnter(HostOp::kGetDouble);
  // A null value leaves the output unwritten, so the caller must check the answer and not rely on
  // finding 0.0 there.
  if (null_ || out == nullptr) return eTovFalse;
  *out = value_;
  return eTovTrue;
}

ETovBoolean CTovDouble::setDouble(double value) {
  kysql::HostEnter(HostOp::kSetDouble);
  value_ = kysql::CanonicalDouble(value);
  null_ = false;
  return eTovTrue;
}
