// CTovTimestamp: a date part, a time part (with its optional zone) and a null
// flag of its own. Timestamps order by date, then time of day; zones are not
// compared.
// Packed form: 01, u32 major, u16 minor, then the time fields as CTovTime
// packs them (time_fields.h): 16 or 25 bytes.
// Invariant: a non-null timestamp has both parts non-null; a null one has
// both parts null.
#include <cstdint>

#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "pack_fields.h"
#include "time_fields.h"
#include "value_order.h"
#include "value_rules.h"

namespace {

// The fixed part after the lead byte, 4 + 2 = 6 bytes, which unpackValueFrom reads in one go; the
// time fields vary in length and are read separately.
constexpr std::size_t kDateBytes = sizeof(std::uint32_t) + sizeof(std::uint16_t);

// The date part's words, then the time of day.
kysql::Order CompareParts(const CTovTimestamp& a, const CTovTimestamp& b) {
  // The time of day counts only on equal dates. February 29 at 23:00 has minor word 2 * 32 + 29 =
  // 93 and March 1 at 01:00 of the same year has 97, so the first is less despite its later hour.
  const kysql::Order dates = kysql::CompareDateWords(a.DatePart(), b.DatePart());
  if (dates != kysql::Order::kEqual) return dates;
  return kysql::CompareBy(a.TimePart().getTimeOfDay(), b.TimePart().getTimeOfDay());
}

kysql::Order CompareTimestamps(const CTovTimestamp& a, const CTovData* other) {
  return kysql::CompareSameType(a, kTovTypeTimestamp, other, CompareParts);
}

// Guards both ways of building from parts, the constructor and setValue, so that neither makes a
// half-null timestamp.
bool BothPresent(const CTovDate& date, const CTovTime& time) {
  return !HostTestAccess::IsNull(date) && !HostTestAccess::IsNull(time);
}

}  // namespace

CTovTimestamp::CTovTimestamp() noexcept = default;

CTovTimestamp::CTovTimestamp(const CTovDate& date, const CTovTime& time) noexcept {
  // With either part null the members keep their defaults, so the other part is dropped and the
  // whole timestamp is null.
  if (!BothPresent(date, time)) return;
  date_ = date;
  time_ = time;
  null_ = false;
}

CTovTimestamp::CTovTimestamp(const CTovTimestamp& other) noexcept = default;

CTovTimestamp& CTovTimestamp::operator=(const CTovTimestamp& other) noexcept {
  CTovData::operator=(other);
  date_ = other.date_;
  time_ = other.time_;
  return *this;
}

CTovTimestamp::~CTovTimestamp() = default;

CTovTimestamp* CTovTimestamp::duplicate() const {
  kysql::HostEnter(HostOp::kDuplicate);
  return new CTovTimestamp(*this);
}

TovULong CTovTimestamp::packValueSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  if (null_) return ReportedPackSize(1);
  return ReportedPackSize(static_cast<TovULong>(1 + kDateBytes + kysql::TimeFieldsSize(time_)));
}

TovULong CTovTimestamp::packValueTo(CTovObjPack& pack) const {
  kysql::HostEnter(HostOp::kPackTo);
  if (null_) return PackNull(pack);
  kysql::PackedFields fields;
  fields.Put(kysql::kPackedPresent);
  // The cast pins this field to the 32-bit type that unpackValueFrom reads back.
  fields.Put(static_cast<std::uint32_t>(date_.getMajor()));
  fields.Put(date_.getMinor());
  kysql::PutTimeFields(fields, time_);
  return fields.WriteTo(pack);
}

ETovBoolean CTovTimestamp::unpackValueFrom(CTovObjPack& pack) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  unsigned char body[kDateBytes];
  const kysql::Lead lead = kysql::ReadLead(pack, body, sizeof body);
  if (lead == kysql::Lead::kBad) return eTovFalse;
  if (lead == kysql::Lead::kNull) {
    *this = CTovTimestamp();
    return eTovTrue;
  }
  kysql::FieldReader fields(body);
  const TovULong major = fields.Get<std::uint32_t>();
  const auto minor = fields.Get<std::uint16_t>();
  CTovTime time;
  // The date is checked first, so a bad one leaves the time fields unread in the pack. Once both
  // tests pass, the constructors below get acceptable parts and the result is not null. A minor
  // word of 93 splits into month 93 >> 5 = 2 and day 93 & 31 = 29, accepted with major word 2024
  // and refused with 2023.
  if (!kysql::ValidDateWords(major, minor) || !kysql::ReadTimeFields(pack, &time)) return eTovFalse;
  *this = CTovTimestamp(CTovDate(static_cast<int>(major), minor >> kysql::kDayOfMonthBits,
                                 minor & ((1 << kysql::kDayOfMonthBits) - 1)),
                        time);
  return eTovTrue;
}

// The fresh value has both parts null, so no old date or time stays behind the null flag.
void CTovTimestamp::setNull() {
  kysql::HostEnter(HostOp::kSetNull);
  *this = CTovTimestamp();
}

ETovBoolean CTovTimestamp::assign(const CTovData* source) {
  kysql::HostEnter(HostOp::kAssign);
  if (source == nullptr || source->typeCode() != kTovTypeTimestamp) return eTovFalse;
  *this = static_cast<const CTovTimestamp&>(*source);
  return eTovTrue;
}

ETovBoolean CTovTimestamp::isEqual(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsEqual);
  return kysql::EqualAnswer(CompareTimestamps(*this, other));
}

ETovBoolean CTovTimestamp::isGreater(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsGreater);
  return kysql::GreaterAnswer(CompareTimestamps(*this, other));
}

TovLong CTovTimestamp::typeCode() const {
  kysql::HostEnter(HostOp::kTypeCode);
  return kTovTypeTimestamp;
}

ETovBoolean CTovTimestamp::isDateTime() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovTrue;
}

TovLong CTovTimestamp::dateTimeKind() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kTovKindTimestamp;
}

ETovBoolean CTovTimestamp::isCompatible(const CTovData* other) const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kysql::SameType(other, kTovTypeTimestamp);
}

ETovBoolean CTovTimestamp::setValue(const CTovDate& date, const CTovTime& time) {
  kysql::HostEnter(HostOp::kComponent);
  // Checked before either part is touched, so a refusal keeps the old timestamp, null or not. The
  // zone of the new time comes with it.
  if (!BothPresent(date, time)) return eTovFalse;
  date_ = date;
  time_ = time;
  null_ = false;
  return eTovTrue;
}
