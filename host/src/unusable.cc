// CTovUnusable: a value whose type no column can have (typeCode 0, -1 or -2),
// so that building a table from it fails. It has no content: non-null ones of
// one code are all equal.
// Packed form: 01: 1 byte.
#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "pack_fields.h"
#include "value_order.h"

namespace {

constexpr TovLong kLowestUnusable = -2;

// The code is a parameter because objects of this one class differ in it: values with codes -1 and
// -2 are unordered even when both are null. The other value needs no cast, as only its null flag
// is read.
kysql::Order CompareUnusable(const CTovUnusable& a, TovLong code, const CTovData* other) {
  if (other == nullptr || other->typeCode() != code) return kysql::Order::kUnordered;
  kysql::Order order;
  if (kysql::OrderNulls(HostTestAccess::IsNull(a), HostTestAccess::IsNull(*other), &order)) {
    return order;
  }
  return kysql::Order::kEqual;
}

}  // namespace

// A code outside the range becomes kTovTypeUnusable instead of failing, so 5 and -3 both end up as
// that code.
CTovUnusable::CTovUnusable(TovLong code) noexcept
    : code_(code >= kLowestUnusable && code <= kTovTypeUnusable ? code : kTovTypeUnusable) {}

CTovUnusable::~CTovUnusable() = default;

CTovUnusable* CTovUnusable::duplicate() const {
  kysql::HostEnter(HostOp::kDuplicate);
  return new CTovUnusable(*this);
}

TovULong CTovUnusable::packValueSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  // Null and present values both pack to a single byte.
  return ReportedPackSize(1);
}

TovULong CTovUnusable::packValueTo(CTovObjPack& pack) const {
  kysql::HostEnter(HostOp::kPackTo);
  if (null_) return PackNull(pack);
  // Returns the number of bytes written, 0 when the pack refuses the byte.
  return pack.putBytes(&kysql::kPackedPresent, 1) == eTovTrue ? 1 : 0;
}

ETovBoolean CTovUnusable::unpackValueFrom(CTovObjPack& pack) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  const kysql::Lead lead = kysql::ReadLead(pack, nullptr, 0);
  if (lead == kysql::Lead::kBad) return eTovFalse;
  // The code is not in the packed form, so a value keeps its own whatever object was packed.
  null_ = lead == kysql::Lead::kNull;
  return eTovTrue;
}

ETovBoolean CTovUnusable::assign(const CTovData* source) {
  kysql::HostEnter(HostOp::kAssign);
  // Objects with different codes do not take each other's null flag.
  if (source == nullptr || source->typeCode() != code_) return eTovFalse;
  null_ = HostTestAccess::IsNull(*source);
  return eTovTrue;
}

ETovBoolean CTovUnusable::isEqual(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsEqual);
  return kysql::EqualAnswer(CompareUnusable(*this, code_, other));
}

ETovBoolean CTovUnusable::isGreater(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsGreater);
  return kysql::GreaterAnswer(CompareUnusable(*this, code_, other));
}

TovLong CTovUnusable::typeCode() const {
  kysql::HostEnter(HostOp::kTypeCode);
  return code_;
}
