// CTovTime: a time of day in seconds since midnight with an optional zone (a
// day-time interval of at most 14 hours that has its own null flag). Times
// order by their time of day alone; zones are not compared.
// Packed form: 01, then the time fields (time_fields.h): f64 time of day,
// u8 zone flag, and when the flag is 1, f64 zone magnitude and u8 zone sign:
// 10 or 19 bytes.
// Invariants: the time of day is in [0, 86400), never NaN; a null time has no
// zone; a zone's magnitude is at most 50400 seconds.
#include <cstdint>

#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "pack_fields.h"
#include "time_fields.h"
#include "value_order.h"
#include "value_rules.h"

namespace {

constexpr std::uint8_t kZoneAbsent = 0;
// Doubles as the upper limit for the flag byte in ReadTimeFields, where 2 to 255 are refused.
constexpr std::uint8_t kZonePresent = 1;

// By the time of day alone.
kysql::Order CompareTimeOfDay(const CTovTime& a, const CTovTime& b) {
  return kysql::CompareBy(a.getTimeOfDay(), b.getTimeOfDay());
}

// The type check and the null rule run before CompareTimeOfDay, so the seconds of a null time
// never decide an order: null against midnight is kLess, not kEqual.
kysql::Order CompareTimes(const CTovTime& a, const CTovData* other) {
  return kysql::CompareSameType(a, kTovTypeTime, other, CompareTimeOfDay);
}

bool HasZone(const CTovTime& time) { return !HostTestAccess::IsNull(time.Zone()); }

}  // namespace

// Must take the same branch on the zone as PutTimeFields, since packValueSize reports from here
// what packValueTo writes there.
std::size_t kysql::TimeFieldsSize(const CTovTime& time) {
  return kTimeFieldsBare + (HasZone(time) ? kTimeFieldsZone : 0);
}

void kysql::PutTimeFields(PackedFields& fields, const CTovTime& time) {
  fields.Put(time.getTimeOfDay());
  if (!HasZone(time)) {
    fields.Put(kZoneAbsent);
    return;
  }
  fields.Put(kZonePresent);
  fields.Put(time.Zone().getMagnitude());
  fields.Put(static_cast<std::uint8_t>(time.Zone().getSign()));
}

// Reads in two steps because the flag in the first 9 bytes tells whether 9 more follow. The value
// is built in a local and stored at the end, so a refusal at any step leaves the target alone,
// though bytes already taken from the pack are not put back.
bool kysql::ReadTimeFields(CTovObjPack& pack, CTovTime* time) {
  unsigned char bare[kTimeFieldsBare];
  if (pack.getBytes(bare, sizeof bare) != eTovTrue) return false;
  FieldReader fields(bare);
  const double timeOfDay = fields.Get<double>();
  const auto flag = fields.Get<std::uint8_t>();
  // This check must precede the constructor, which turns a bad time of day into a null time
  // instead of failing; the zone step below would then put a zone on a null value.
  if (!ValidTimeOfDay(timeOfDay) || flag > kZonePresent) return false;
  CTovTime read(timeOfDay);
  if (flag == kZonePresent) {
    unsigned char zone[kTimeFieldsZone];
    if (pack.getBytes(zone, sizeof zone) != eTovTrue) return false;
    FieldReader zoneFields(zone);
    double magnitude = zoneFields.Get<double>();
    TovULong sign = zoneFields.Get<std::uint8_t>();
    // Accepts 50400 and refuses 50401. It also rewrites the locals, so a packed zero zone with
    // sign 1 is stored as +0 with sign 0.
    if (!NormalizeZone(&magnitude, &sign)) return false;
    HostTestAccess::SetInterval(HostTestAccess::Zone(read), magnitude, sign);
  }
  *time = read;
  return true;
}

CTovTime::CTovTime() noexcept : timeOfDay_(0.0) {}

CTovTime::CTovTime(double timeOfDay) noexcept : CTovTime() {
  // A refused time leaves the null value that the delegated constructor made: 86400 and NaN give
  // null, 0 gives midnight.
  if (!kysql::ValidTimeOfDay(timeOfDay)) return;
  timeOfDay_ = timeOfDay;
  null_ = false;
}

CTovTime::CTovTime(const CTovTime& other) noexcept
    : CTovData(other), timeOfDay_(other.timeOfDay_), zone_(other.zone_) {}

CTovTime& CTovTime::operator=(const CTovTime& other) noexcept {
  CTovData::operator=(other);
  timeOfDay_ = other.timeOfDay_;
  HostTestAccess::CopyInterval(zone_, other.zone_);
  return *this;
}

CTovTime::~CTovTime() = default;

CTovTime* CTovTime::duplicate() const {
  kysql::HostEnter(HostOp::kDuplicate);
  return new CTovTime(*this);
}

TovULong CTovTime::packValueSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  // A forced size, when set, alters this report and not the fields that packValueTo writes.
  return ReportedPackSize(null_ ? 1 : static_cast<TovULong>(1 + kysql::TimeFieldsSize(*this)));
}

TovULong CTovTime::packValueTo(CTovObjPack& pack) const {
  kysql::HostEnter(HostOp::kPackTo);
  if (null_) return PackNull(pack);
  kysql::PackedFields fields;
  fields.Put(kysql::kPackedPresent);
  kysql::PutTimeFields(fields, *this);
  return fields.WriteTo(pack);
}

ETovBoolean CTovTime::unpackValueFrom(CTovObjPack& pack) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  const kysql::Lead lead = kysql::ReadLead(pack, nullptr, 0);
  if (lead == kysql::Lead::kBad) return eTovFalse;
  if (lead == kysql::Lead::kNull) {
    *this = CTovTime();
    return eTovTrue;
  }
  return kysql::Answer(kysql::ReadTimeFields(pack, this));
}

// Assigning a fresh time clears the zone along with the value, which keeps a null time free of a
// zone.
void CTovTime::setNull() {
  kysql::HostEnter(HostOp::kSetNull);
  *this = CTovTime();
}

ETovBoolean CTovTime::assign(const CTovData* source) {
  kysql::HostEnter(HostOp::kAssign);
  // The type code match is what makes the cast below valid. A null source of this type is accepted
  // and makes this value null.
  if (source == nullptr || source->typeCode() != kTovTypeTime) return eTovFalse;
  *this = static_cast<const CTovTime&>(*source);
  return eTovTrue;
}

ETovBoolean CTovTime::isEqual(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsEqual);
  return kysql::EqualAnswer(CompareTimes(*this, other));
}

ETovBoolean CTovTime::isGreater(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsGreater);
  return kysql::GreaterAnswer(CompareTimes(*this, other));
}

TovLong CTovTime::typeCode() const {
  kysql::HostEnter(HostOp::kTypeCode);
  return kTovTypeTime;
}

ETovBoolean CTovTime::isDateTime() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovTrue;
}

TovLong CTovTime::dateTimeKind() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kTovKindTime;
}

ETovBoolean CTovTime::isCompatible(const CTovData* other) const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kysql::SameType(other, kTovTypeTime);
}

ETovBoolean CTovTime::hasZone() const {
  kysql::HostEnter(HostOp::kComponent);
  return kysql::Answer(HasZone(*this));
}

// Gives a null time a value, and leaves the zone of a present one as it was.
ETovBoolean CTovTime::setTimeOfDay(double timeOfDay) {
  kysql::HostEnter(HostOp::kComponent);
  if (!kysql::ValidTimeOfDay(timeOfDay)) return eTovFalse;
  timeOfDay_ = timeOfDay;
  null_ = false;
  return eTovTrue;
}

ETovBoolean CTovTime::setZone(double magnitude, TovULong sign) {
  kysql::HostEnter(HostOp::kComponent);
  // A null time must get its time of day before it can take a zone. NormalizeZone changes the
  // by-value parameters, so what is stored is the normalized pair.
  if (null_ || !kysql::NormalizeZone(&magnitude, &sign)) return eTovFalse;
  HostTestAccess::SetInterval(zone_, magnitude, sign);
  return eTovTrue;
}

void CTovTime::setZoneNull() {
  kysql::HostEnter(HostOp::kComponent);
  HostTestAccess::SetIntervalNull(zone_);
}
