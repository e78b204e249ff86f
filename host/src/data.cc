// CTovData, the base of every data value: its defaults (no predicate holds,
// nothing numeric, no bits, no text), the null state, and the typed packed
// form that packSize / packTo / unpackFrom put around a value's own:
//   +0: 4  type code (the value's typeCode), little-endian
//   +4: n  the packed value (packValueTo)
#include "KySqlData.h"
#include "host_controls.h"
#include "pack_fields.h"

namespace {
constexpr TovULong kTypeCodeBytes = sizeof(TovLong);
}  // namespace

CTovData::~CTovData() = default;

CTovData& CTovData::operator=(const CTovData& other) noexcept {
  null_ = other.null_;  // a forced size stays with the object it was set on
  return *this;
}

void CTovData::Clear() { setNull(); }

// Enters the hook here and again in packValueSize, so one call on a CTovDate counts two kPackSize
// operations.
TovULong CTovData::packSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  const TovULong value = packValueSize();
  // A forced size can be near the top of the range, where adding 4 would wrap to a small number.
  // With a 32-bit TovULong, 0xFFFFFFFB still gives 0xFFFFFFFF, while 0xFFFFFFFC gives 0. An
  // ordinary date gives 4 + 7 = 11.
  return value > ~TovULong{0} - kTypeCodeBytes ? 0 : kTypeCodeBytes + value;
}

TovULong CTovData::packTo(CTovObjPack& pack) const {
  kysql::HostEnter(HostOp::kPackTo);
  const TovLong code = typeCode();
  // The code is written as it lies in memory, so the little-endian layout relies on a
  // little-endian host.
  if (pack.putBytes(&code, sizeof code) != eTovTrue) return 0;
  const TovULong value = packValueTo(pack);
  // A packed value has at least its marker byte, so 0 can only mean failure and must not be turned
  // into a size of 4.
  return value == 0 ? 0 : kTypeCodeBytes + value;
}

ETovBoolean CTovData::unpackFrom(CTovObjPack& pack) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  TovLong code;
  // The code must match exactly: a packed CTovInteger is refused by a CTovDouble, although assign
  // would convert it. A mismatch leaves the value unchanged, but the code has been consumed from
  // the pack.
  if (pack.getBytes(&code, sizeof code) != eTovTrue || code != typeCode()) return eTovFalse;
  return unpackValueFrom(pack);
}

ETovBoolean CTovData::isNull() const {
  kysql::HostEnter(HostOp::kIsNull);
  return null_ ? eTovTrue : eTovFalse;
}

// Sets only the flag; a type that must also release content, as CTovChar does with its text,
// overrides this.
void CTovData::setNull() {
  kysql::HostEnter(HostOp::kSetNull);
  null_ = true;
}

ETovBoolean CTovData::isNumeric() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovFalse;
}

ETovBoolean CTovData::isCharacter() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovFalse;
}

ETovBoolean CTovData::isBitString() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovFalse;
}

ETovBoolean CTovData::isDateTime() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovFalse;
}

TovLong CTovData::dateTimeKind() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kTovNotDateTime;
}

ETovBoolean CTovData::isYearMonth() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovFalse;
}

ETovBoolean CTovData::isDayTime() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovFalse;
}

ETovBoolean CTovData::isCompatible(const CTovData* other) const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return other != nullptr && other->typeCode() == typeCode() ? eTovTrue : eTovFalse;
}

ETovBoolean CTovData::getDouble(double*) const {
  kysql::HostEnter(HostOp::kGetDouble);
  return eTovFalse;
}

ETovBoolean CTovData::setDouble(double) {
  kysql::HostEnter(HostOp::kSetDouble);
  return eTovFalse;
}

TovULong CTovData::bitLength() const {
  kysql::HostEnter(HostOp::kBitLength);
  return 0;
}

// Neither output is written on refusal, so a caller must look at the answer before using them.
ETovBoolean CTovData::getBits(void*, TovULong, TovULong*) const {
  kysql::HostEnter(HostOp::kGetBits);
  return eTovFalse;
}

ETovBoolean CTovData::setBits(const void*, TovULong, TovULong*) {
  kysql::HostEnter(HostOp::kSetBits);
  return eTovFalse;
}

ETovBoolean CTovData::setUcChar(const TovUcChar*) {
  kysql::HostEnter(HostOp::kSetUcChar);
  return eTovFalse;
}

// Forcing changes only the size that is reported; packValueTo goes on writing the real bytes, so
// the two can differ.
TovULong CTovData::ReportedPackSize(TovULong actual) const {
  return forcePackSize_ ? forcedPackSize_ : actual;
}

TovULong CTovData::PackNull(CTovObjPack& pack) const {
  return pack.putBytes(&kysql::kPackedNull, 1) == eTovTrue ? 1 : 0;
}
