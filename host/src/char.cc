// CTovChar: a character string with its character-set name, collation and
// coercibility. It compares by its own collation; assign and unpacking take
// the text only, so a value keeps the attributes it was made with.
// Packed form: 01, u16 count of code units, the code units: 3 + 2n bytes
// (always odd). The attributes are not packed.
// Invariant: a null value holds no text; the collation is never 0xFFFFFFFF.
#include <cstdint>

#include "KySqlData.h"
#include "collation.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "pack_fields.h"
#include "value_order.h"

namespace {

constexpr TovULong kNoCollation = 0xFFFFFFFF;  // what a library criterion means by "the column's"
// The count is packed as a u16, so 65535 code units is the longest text that has a packed form.
constexpr std::size_t kMaxPackedUnits = 0xFFFF;
constexpr std::size_t kCountBytes = sizeof(std::uint16_t);

bool ValidCoercibility(ETovCAttr coercibility) {
  return coercibility >= eTovCoercible && coercibility <= eTovExplicit;
}

// By the collation of the left-hand value.
kysql::Order CompareByCollation(const CTovChar& a, const CTovChar& b) {
  // The answer can depend on which side asks. "A" with collation 1 against "a" with collation 0
  // folds both to 0x61 and finds them equal; asked from the other side, binary order gives 0x61 -
  // 0x41 = 32, not equal.
  const int c = kysql::Collate(a.CollIdent(), HostTestAccess::Units(a.Text()),
                               HostTestAccess::Units(b.Text()));
  // Collate returns a difference of code units, not just -1, 0 or 1, so only its sign may be used.
  return kysql::CompareBy(c, 0);
}

kysql::Order CompareText(const CTovChar& a, const CTovData* other) {
  return kysql::CompareSameType(a, kTovTypeChar, other, CompareByCollation);
}

// Whether a copy holds all that its original holds (a copy made without
// memory lacks text).
bool CopiedWhole(const CTovChar& copy, const CTovChar& from) {
  // Lengths are enough here, since a failed text copy shows as a shorter text. The character-set
  // name is checked too because the copy constructor marks a lost text by a null state but gives
  // no sign of a lost name.
  return HostTestAccess::IsNull(copy) == HostTestAccess::IsNull(from) &&
         HostTestAccess::Length(copy.Text()) == HostTestAccess::Length(from.Text()) &&
         HostTestAccess::Length(copy.CharSetName()) == HostTestAccess::Length(from.CharSetName());
}

}  // namespace

CTovChar::CTovChar() noexcept : collation_(kTovCollationBinary), coercibility_(eTovCoercible) {}

// A constructor has no result to report a refusal with, so an unusable collation or coercibility
// is replaced by the default; setCollation and setCoercibility refuse the same arguments instead.
CTovChar::CTovChar(const TovUcChar* text, TovULong collation, ETovCAttr coercibility)
    : collation_(collation != kNoCollation ? collation : kTovCollationBinary),
      coercibility_(ValidCoercibility(coercibility) ? coercibility : eTovCoercible) {
  // A null pointer, an ill-formed text or a lack of memory all end in a null value.
  null_ = !HostTestAccess::Assign(text_, text);
}

CTovChar::CTovChar(const CTovChar& other)
    : CTovData(other),
      text_(other.text_),
      charSetName_(other.charSetName_),
      collation_(other.collation_),
      coercibility_(other.coercibility_) {
  // Copying text_ can run out of memory without an error. Marking the copy null keeps the missing
  // text from passing for a real empty string.
  if (HostTestAccess::Length(text_) != HostTestAccess::Length(other.text_)) null_ = true;
}

CTovChar::~CTovChar() = default;

// The caller owns the result. A null pointer means no complete copy could be made; a partial one
// is deleted here and never handed out.
CTovChar* CTovChar::duplicate() const {
  kysql::HostEnter(HostOp::kDuplicate);
  CTovChar* copy = new CTovChar(*this);
  if (copy != nullptr && !CopiedWhole(*copy, *this)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

void CTovChar::Clear() { setNull(); }

// Dropping the text with the flag keeps the rule that a null value holds no text. Collation,
// coercibility and character-set name stay for the next text.
void CTovChar::setNull() {
  kysql::HostEnter(HostOp::kSetNull);
  null_ = true;
  HostTestAccess::Drop(text_);
}

TovULong CTovChar::packValueSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  const std::size_t units = HostTestAccess::Length(text_);
  // The text "abc" takes 1 + 2 + 2 * 3 = 9 bytes; a null takes the single marker byte.
  return ReportedPackSize(null_ ? 1 : static_cast<TovULong>(1 + kCountBytes + 2 * units));
}

TovULong CTovChar::packValueTo(CTovObjPack& pack) const {
  kysql::HostEnter(HostOp::kPackTo);
  if (null_) return PackNull(pack);
  const std::size_t units = HostTestAccess::Length(text_);
  // This must come before the cast below, which would turn 65536 units into a count of 0, and
  // before the first write, so that a text too long leaves the pack untouched.
  if (units > kMaxPackedUnits) return 0;
  kysql::PackedFields fields;
  fields.Put(kysql::kPackedPresent);
  fields.Put(static_cast<std::uint16_t>(units));
  const std::size_t textBytes = units * sizeof(TovUcChar);
  // The marker and count go in first, then the units straight from the text without a second
  // buffer. If the second write fails, the first is already in the pack, so a result of 0 means
  // the pack's content is not a whole value.
  if (fields.WriteTo(pack) == 0 ||
      pack.putBytes(HostTestAccess::Units(text_), textBytes) != eTovTrue) {
    return 0;
  }
  return static_cast<TovULong>(fields.size() + textBytes);
}

ETovBoolean CTovChar::unpackValueFrom(CTovObjPack& pack) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  unsigned char body[kCountBytes];
  const kysql::Lead lead = kysql::ReadLead(pack, body, sizeof body);
  if (lead == kysql::Lead::kBad) return eTovFalse;
  if (lead == kysql::Lead::kNull) {
    null_ = true;
    HostTestAccess::Drop(text_);
    return eTovTrue;
  }
  const std::size_t units = kysql::FieldReader(body).Get<std::uint16_t>();
  // The units are read into a block of their own, so a short pack or an ill-formed text leaves the
  // old value as it was.
  TovUcChar* block = HostTestAccess::NewUnits(units);
  if (block == nullptr) return eTovFalse;
  if (pack.getBytes(block, units * sizeof(TovUcChar)) != eTovTrue) {
    TovMemoryFree(block);
    return eTovFalse;
  }
  // Adopt takes over the block in both outcomes and frees it itself on failure; freeing it here as
  // well would be a double free.
  if (!HostTestAccess::Adopt(text_, block, units)) return eTovFalse;
  null_ = false;
  return eTovTrue;
}

ETovBoolean CTovChar::assign(const CTovData* source) {
  kysql::HostEnter(HostOp::kAssign);
  // The type code is what makes the downcast below valid, so it has to be tested first.
  if (source == nullptr || source->typeCode() != kTovTypeChar) return eTovFalse;
  const auto& from = static_cast<const CTovChar&>(*source);
  if (from.null_) {
    null_ = true;
    HostTestAccess::Drop(text_);
    return eTovTrue;
  }
  // On failure the old text and null state both stay, because null_ is cleared only after the copy
  // has succeeded.
  if (!HostTestAccess::Copy(text_, from.text_)) return eTovFalse;
  null_ = false;
  return eTovTrue;
}

ETovBoolean CTovChar::isEqual(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsEqual);
  return kysql::EqualAnswer(CompareText(*this, other));
}

ETovBoolean CTovChar::isGreater(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsGreater);
  return kysql::GreaterAnswer(CompareText(*this, other));
}

TovLong CTovChar::typeCode() const {
  kysql::HostEnter(HostOp::kTypeCode);
  return kTovTypeChar;
}

ETovBoolean CTovChar::isCharacter() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovTrue;
}

ETovBoolean CTovChar::isCompatible(const CTovData* other) const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kysql::SameType(other, kTovTypeChar);
}

// Unlike the constructor, a null pointer here is a failure that keeps the old value; it does not
// make the value null.
ETovBoolean CTovChar::setUcChar(const TovUcChar* text) {
  kysql::HostEnter(HostOp::kSetUcChar);
  if (!HostTestAccess::Assign(text_, text)) return eTovFalse;
  null_ = false;
  return eTovTrue;
}

ETovBoolean CTovChar::setCollation(TovULong collation) {
  kysql::HostEnter(HostOp::kComponent);
  // Only the reserved identifier is refused. Any other is stored, even one that Collate does not
  // know and therefore compares in binary order.
  if (collation == kNoCollation) return eTovFalse;
  collation_ = collation;
  return eTovTrue;
}

ETovBoolean CTovChar::setCoercibility(ETovCAttr coercibility) {
  kysql::HostEnter(HostOp::kComponent);
  if (!ValidCoercibility(coercibility)) return eTovFalse;
  coercibility_ = coercibility;
  return eTovTrue;
}
