// CTovDate: a calendar date, year 1 to 9999, held as the two words that the
// stored row format copies: the major word (the year) and the minor word
// (month * 32 + day). Dates order by major word, then minor word.
// Packed form: 01, u32 major, u16 minor: 7 bytes.
// Invariant: a non-null date is a valid calendar date (leap years counted),
// so its major word is never the null marker 0xFFFFFFFF.
#include <cstdint>

#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "pack_fields.h"
#include "value_order.h"
#include "value_rules.h"

namespace {

// A sum of the fields, 4 + 2 = 6, not the sizeof of a struct, which padding would usually bring to
// 8.
constexpr std::size_t kBodyBytes = sizeof(std::uint32_t) + sizeof(std::uint16_t);

kysql::Order CompareDates(const CTovDate& a, const CTovData* other) {
  return kysql::CompareSameType(a, kTovTypeDate, other, kysql::CompareDateWords);
}

}  // namespace

CTovDate::CTovDate() noexcept : major_(0), minor_(0) {}

// Delegating first leaves a null date with zero words, and an invalid date simply stays that way:
// 2023-02-29 gives null, while 2024-02-29 gives major 2024 and minor 2 * 32 + 29 = 93.
CTovDate::CTovDate(int year, int month, int day) noexcept : CTovDate() {
  if (!kysql::ValidDate(year, month, day)) return;
  major_ = static_cast<TovULong>(year);
  minor_ = kysql::MinorWord(month, day);
  null_ = false;
}

CTovDate::CTovDate(const CTovDate& other) noexcept
    : CTovData(other), major_(other.major_), minor_(other.minor_) {}

CTovDate& CTovDate::operator=(const CTovDate& other) noexcept {
  CTovData::operator=(other);
  major_ = other.major_;
  minor_ = other.minor_;
  return *this;
}

CTovDate::~CTovDate() = default;

CTovDate* CTovDate::duplicate() const {
  kysql::HostEnter(HostOp::kDuplicate);
  return new CTovDate(*this);
}

TovULong CTovDate::packValueSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  return ReportedPackSize(null_ ? 1 : 1 + kBodyBytes);
}

TovULong CTovDate::packValueTo(CTovObjPack& pack) const {
  kysql::HostEnter(HostOp::kPackTo);
  if (null_) return PackNull(pack);
  kysql::PackedFields fields;
  fields.Put(kysql::kPackedPresent);
  // The cast fixes the field at four bytes even where TovULong is wider; a year up to 9999 loses
  // nothing by it.
  fields.Put(static_cast<std::uint32_t>(major_));
  fields.Put(minor_);
  return fields.WriteTo(pack);
}

ETovBoolean CTovDate::unpackValueFrom(CTovObjPack& pack) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  unsigned char body[kBodyBytes];
  const kysql::Lead lead = kysql::ReadLead(pack, body, sizeof body);
  if (lead == kysql::Lead::kBad) return eTovFalse;
  if (lead == kysql::Lead::kNull) {
    // The old words stay behind the null flag, so code that reads major_ or minor_ must test null_
    // first.
    null_ = true;
    return eTovTrue;
  }
  // The reader hands out fields in sequence, so these two calls must keep the order and widths
  // that packValueTo uses.
  kysql::FieldReader fields(body);
  const TovULong major = fields.Get<std::uint32_t>();
  const auto minor = fields.Get<std::uint16_t>();
  // Checked before anything is stored: a pack with month 2 and day 30 (minor 94) is refused and
  // the old date survives.
  if (!kysql::ValidDateWords(major, minor)) return eTovFalse;
  major_ = major;
  minor_ = minor;
  null_ = false;
  return eTovTrue;
}

ETovBoolean CTovDate::assign(const CTovData* source) {
  kysql::HostEnter(HostOp::kAssign);
  // Only another date is accepted. A null date is a valid source: the assignment copies its null
  // state and the call succeeds.
  if (source == nullptr || source->typeCode() != kTovTypeDate) return eTovFalse;
  *this = static_cast<const CTovDate&>(*source);
  return eTovTrue;
}

ETovBoolean CTovDate::isEqual(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsEqual);
  return kysql::EqualAnswer(CompareDates(*this, other));
}

ETovBoolean CTovDate::isGreater(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsGreater);
  return kysql::GreaterAnswer(CompareDates(*this, other));
}

TovLong CTovDate::typeCode() const {
  kysql::HostEnter(HostOp::kTypeCode);
  return kTovTypeDate;
}

ETovBoolean CTovDate::isDateTime() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovTrue;
}

TovLong CTovDate::dateTimeKind() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kTovKindDate;
}

ETovBoolean CTovDate::isCompatible(const CTovData* other) const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kysql::SameType(other, kTovTypeDate);
}

// Takes the words as a stored row holds them. The null marker 0xFFFFFFFF is not a valid year, so
// it is refused, not turned into a null date; a caller reading rows has to test for it and call
// setNull itself.
ETovBoolean CTovDate::setWords(TovULong major, std::uint16_t minor) {
  kysql::HostEnter(HostOp::kComponent);
  if (!kysql::ValidDateWords(major, minor)) return eTovFalse;
  major_ = major;
  minor_ = minor;
  null_ = false;
  return eTovTrue;
}

ETovBoolean CTovDate::setYMD(int year, int month, int day) {
  kysql::HostEnter(HostOp::kComponent);
  if (!kysql::ValidDate(year, month, day)) return eTovFalse;
  major_ = static_cast<TovULong>(year);
  // A day is at most 31 and so fits below the month's multiple of 32, which makes the order of
  // minor words the calendar order within a year: 31 January is 63, 1 February is 65.
  minor_ = kysql::MinorWord(month, day);
  null_ = false;
  return eTovTrue;
}
