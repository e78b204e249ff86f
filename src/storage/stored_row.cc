// Readers and writers of the stored row format (drawn in stored_row.h), shared
// by every part of the library that looks at stored values or makes them: the
// table's insert and column access, the comparison, the key search and the
// row copies of the relational operators.
#include "storage/stored_row.h"

#include "foundation/error_codes.h"
#include "foundation/report.h"

namespace tmptbl {
namespace {

constexpr std::uint64_t kAllOnes64 = ~std::uint64_t{0};
// All ones is itself a NaN pattern, so putting this NaN in its place changes no numeric value,
// only which NaN is stored.
constexpr std::uint64_t kQuietNaN = 0x7FF8000000000000ull;

bool IsNullValue(const CTovData& v) { return v.isNull() == eTovTrue; }

// Whole bytes needed for a bit count: 0 gives 0, 8 gives 1, 9 gives 2.
std::uint64_t BitBytes(std::uint64_t bits) { return (bits + 7) / 8; }

// Bytes of a text's part from the text's Size: 2 for no text, rounded up
// to even.
std::uint64_t TextPartBytes(TovULong size) { return EvenBytes(size == 0 ? 2 : size); }

// The 40971 of a refused value; -1 for StoredPartBytes.
std::int64_t RefuseValue(int code) {
  // StoredPartBytes passes kColumnNotStorable here as well as kBadArgument. A part's length is 0
  // or more, so -1 cannot be mistaken for one, and RowStorSize tests for a negative answer.
  ReportCode(code);
  return -1;
}

// A date's and a time's components, read from the host value before any
// byte is written.
struct DateWords {
  std::uint32_t major;
  std::uint16_t minor;
};
struct TimeParts {
  double ofDay;
  bool hasZone;
  double zoneMagnitude;
  std::uint32_t zoneSign;
};

DateWords ReadDateWords(const CTovDate& date) { return {date.getMajor(), date.getMinor()}; }

TimeParts ReadTimeParts(const CTovTime& time) {
  // The zone members start at 0 and are read from the host only when there is a zone;
  // StoreTimeParts looks at them under the same condition.
  TimeParts parts{time.getTimeOfDay(), time.hasZone() == eTovTrue, 0, 0};
  if (parts.hasZone) {
    parts.zoneMagnitude = time.Zone().getMagnitude();
    parts.zoneSign = time.Zone().getSign();
  }
  return parts;
}

// A date's words; the two unused bytes get 0, so that the null test reads
// defined bytes.
void StoreDateWords(unsigned char* slot, DateWords date) {
  Store32(slot + kDateMajor, date.major);
  Store16(slot + kDateMinor, date.minor);
  Store16(slot + kDateUnused, 0);
}

// A time of day and its zone, or the zone's marker when it has none (the
// sign word is then not written).
void StoreTimeParts(unsigned char* timeOfDay, unsigned char* zone, unsigned char* sign, const TimeParts& time) {
  StoreDouble(timeOfDay, time.ofDay);
  if (time.hasZone) {
    StoreDouble(zone, time.zoneMagnitude);
    Store32(sign, time.zoneSign);
  } else {
    // The marker takes the place of the zone's magnitude and the sign word keeps whatever bytes it
    // had, so a reader must test the marker before it uses the sign, as ReadTime and SameZone do.
    StoreNull8(zone);
  }
}

// Reads a time of day and its zone into `time`; false when the host refuses
// the components.
bool ReadTime(const unsigned char* timeOfDay, const unsigned char* zone, const unsigned char* sign,
              CTovTime* time) {
  if (time->setTimeOfDay(LoadDouble(timeOfDay)) != eTovTrue) return false;
  // The zone is cleared explicitly because `time` may be a caller's object that still holds the
  // zone of an earlier read.
  if (IsNull8(zone)) {
    time->setZoneNull();
    return true;
  }
  return time->setZone(LoadDouble(zone), Load32(sign)) == eTovTrue;
}

}  // namespace

void StoreDouble(unsigned char* p, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // A double with all 64 bits set would look like a marker instead of a value, so it is swapped
  // for the quiet NaN. Other bit patterns, -0.0 and the remaining NaNs included, are stored
  // unchanged.
  if (bits == kAllOnes64) bits = kQuietNaN;
  std::memcpy(p, &bits, sizeof bits);
}

// Writes the marker at the start of the slot in the width its class is tested with, and leaves the
// slot's other bytes alone. Callers ask HasNullMarker first, because the default case writes eight
// bytes for whatever class it is given.
void StoreNullMarker(std::uint16_t storageClass, unsigned char* slot) {
  switch (storageClass) {
    case kClassYearMonth:
    case kClassBits:
      StoreNull4(slot);
      break;
    case kClassChar:
      // This word otherwise holds the text's offset in the row, so the marker has to be a value
      // that no text's offset takes.
      Store16(slot, kNullWord16);
      break;
    default:
      StoreNull8(slot);
      break;
  }
}

// --- Readers ---------------------------------------------------------------

ETovBoolean RefuseUnpackedValue(CTovData* into) {
  ReportCode(kBadArgument);
  // Once the code is reported without a throw, `into` ends up null, so no partly unpacked value
  // stays behind in it.
  into->setNull();
  return eTovFalse;
}

// Reads the classes whose value lies wholly in the slot. The caller must have ruled out null and
// checked that `out` is of the column's class, as getColumn does: the casts below are unchecked.
ETovBoolean ReadFixedSlot(std::uint16_t storageClass, const unsigned char* slot, CTovData* out) {
  switch (storageClass) {
    case kClassDouble:
      return out->setDouble(LoadDouble(slot));
    case kClassYearMonth:
      return static_cast<CTovYM*>(out)->setValue(Load32(slot + kYmMagnitude), Load32(slot + kYmSign));
    case kClassDayTime:
      return static_cast<CTovDT*>(out)->setValue(LoadDouble(slot + kDtMagnitude), Load32(slot + kDtSign));
    case kClassDate:
      return static_cast<CTovDate*>(out)->setWords(Load32(slot + kDateMajor), Load16(slot + kDateMinor));
    case kClassTime:
      return ReadTime(slot + kTimeOfDay, slot + kTimeZone, slot + kTimeZoneSign, static_cast<CTovTime*>(out))
                 ? eTovTrue
                 : eTovFalse;
    case kClassTimestamp: {
      // Both halves are built in locals, so `out` is not touched until the date and the time have
      // been accepted.
      CTovDate date;
      CTovTime time;
      if (date.setWords(Load32(slot + kTsMajor), Load16(slot + kTsMinor)) != eTovTrue) return eTovFalse;
      if (!ReadTime(slot + kTsTimeOfDay, slot + kTsZone, slot + kTsZoneSign, &time)) return eTovFalse;
      return static_cast<CTovTimestamp*>(out)->setValue(date, time);
    }
    default:
      return eTovFalse;
  }
}

// Gives the bytes a column's variable part occupies, padding to even included. False means there
// is no part (a fixed class, a null text or null bits), and `*bytes` is then left as it was. A
// packed column has a part even when its value is null.
bool StoredPart(const ColumnDesc& column, const unsigned char* row, std::uint64_t* bytes) {
  const unsigned char* slot = row + column.offset;
  switch (column.storageClass) {
    case kClassChar:
      // The slot of a text keeps only an offset, so the length has to be found by scanning the
      // text itself.
      if (Load16(slot) == kNullWord16) return false;
      *bytes = 2 + std::uint64_t{TovUcStrsize(reinterpret_cast<const TovUcChar*>(row + Load16(slot)))};
      return true;
    case kClassBits:
      if (IsNull4(slot)) return false;
      *bytes = EvenBytes(Load16(slot + kBitsByteLength));
      return true;
    case kClassPacked:
      *bytes = EvenBytes(Load16(slot + kPackedLength));
      return true;
    default:
      return false;
  }
}

// Finds the furthest end of the parts of the first `columns` columns; a count above colCount is
// cut to it, and 0 gives just the fixed size.
std::uint32_t StoredRowLength(const TTabState& descriptor, const unsigned char* row, int columns) {
  std::uint64_t end = descriptor.fixedSize;
  const int n = columns < descriptor.colCount ? columns : descriptor.colCount;
  for (int k = 0; k < n; ++k) {
    const ColumnDesc& column = descriptor.columns[k];
    std::uint64_t bytes = 0;
    if (!StoredPart(column, row, &bytes)) continue;
    const std::uint64_t partEnd = Load16(row + column.offset) + bytes;
    // The maximum is taken, not a sum, because updateColumn can null a text and leave its bytes in
    // place. With a fixed size of 24, a text at 24 to 32 and bits at 32 to 36, nulling the text
    // still gives 36, where a sum would give 28.
    if (partEnd > end) end = partEnd;
  }
  return static_cast<std::uint32_t>(end);
}

namespace {

bool SameBytes(const unsigned char* a, const unsigned char* b, std::size_t n) { return std::memcmp(a, b, n) == 0; }

// A time's or a timestamp's zone: the marker in both, or the same magnitude
// and sign word.
bool SameZone(const unsigned char* a, const unsigned char* b) {
  // When either side has the marker the sign words are not compared, since they may never have
  // been written.
  if (IsNull8(a) || IsNull8(b)) return IsNull8(a) && IsNull8(b);
  return SameBytes(a, b, 8 + 4);
}

// One column's written bytes in two rows of one layout.
bool SameStoredValue(const ColumnDesc& column, const unsigned char* rowA, const unsigned char* rowB) {
  const unsigned char* a = rowA + column.offset;
  const unsigned char* b = rowB + column.offset;
  if (HasNullMarker(column.storageClass)) {
    const bool nullA = SlotIsNull(column.storageClass, a), nullB = SlotIsNull(column.storageClass, b);
    // Two nulls match whatever the rest of their slots holds, and a null never matches a value.
    // Packed columns skip this test because their null state is part of the packed bytes.
    if (nullA || nullB) return nullA == nullB;
  }
  switch (column.storageClass) {
    case kClassDouble:
      // Compares bits, not numbers: 0.0 and -0.0 differ, while two NaNs with the same bits match.
      return SameBytes(a, b, 8);
    case kClassYearMonth:
      return SameBytes(a, b, 8);
    case kClassDayTime:
      return SameBytes(a, b, 12);
    case kClassDate:
      // The count stops at the unused bytes, so only the two date words take part.
      return SameBytes(a, b, kDateUnused);
    case kClassTime:
      return SameBytes(a, b, 8) && SameZone(a + kTimeZone, b + kTimeZone);
    case kClassTimestamp:
      return SameBytes(a, b, kTsZone) && SameZone(a + kTsZone, b + kTsZone);
    case kClassChar: {
      // The offsets are followed but not compared: equal texts may stand at different places in
      // their rows.
      const auto* textA = rowA + Load16(a);
      const auto* textB = rowB + Load16(b);
      const std::size_t size = TovUcStrsize(reinterpret_cast<const TovUcChar*>(textA));
      return size == TovUcStrsize(reinterpret_cast<const TovUcChar*>(textB)) && SameBytes(textA, textB, size);
    }
    case kClassBits:
      // The bit length is needed besides the byte length: 9 and 10 bits both fill 2 bytes. Lengths
      // are compared first, so the byte comparison stays within both parts.
      return Load16(a + kBitsBitLength) == Load16(b + kBitsBitLength) &&
             Load16(a + kBitsByteLength) == Load16(b + kBitsByteLength) &&
             SameBytes(rowA + Load16(a + kBitsOffset), rowB + Load16(b + kBitsOffset), Load16(a + kBitsByteLength));
    case kClassPacked:
      return Load16(a + kPackedLength) == Load16(b + kPackedLength) &&
             SameBytes(rowA + Load16(a + kPackedOffset), rowB + Load16(b + kPackedOffset), Load16(a + kPackedLength));
    default:
      return false;
  }
}

}  // namespace

// Both rows must be stored in `layout`. This is identity of stored bytes, stricter than equality
// of values; with no columns the rows count as identical.
bool StoredRowsIdentical(const TTabState& layout, const unsigned char* a, const unsigned char* b) {
  for (int k = 0; k < layout.colCount; ++k) {
    if (!SameStoredValue(layout.columns[k], a, b)) return false;
  }
  return true;
}

// --- Writers ---------------------------------------------------------------

void CopyStoredValue(const ColumnDesc& from, const unsigned char* row, const ColumnDesc& to, unsigned char* dest,
                     std::uint64_t* part) {
  const unsigned char* slot = row + from.offset;
  unsigned char* target = dest + to.offset;
  // The whole slot goes over first, marker or lengths included, so a null or fixed value is
  // complete at this point. `from` and `to` must have the same storage class, and the caller must
  // have made room in `dest`, as no size is checked here.
  std::memcpy(target, slot, SlotBytes(from.storageClass));
  std::uint64_t bytes = 0;
  if (!StoredPart(from, row, &bytes)) return;
  std::uint64_t written = bytes;  // a text's part is all text and its zero
  // Only bytes the writers filled are copied, while `*part` still advances by the even length: 3
  // bytes of bits are copied and the next part starts 4 further on.
  if (from.storageClass == kClassBits) written = Load16(slot + kBitsByteLength);
  if (from.storageClass == kClassPacked) written = Load16(slot + kPackedLength);
  std::memcpy(dest + *part, row + Load16(slot), static_cast<std::size_t>(written));
  // Replaces the source row's offset that came with the slot. A part at 40 in the old row that
  // lands at 64 in the new one gets 64 here.
  Store16(target, static_cast<std::uint16_t>(*part));  // every part's offset is the slot's first word
  *part += bytes;
}

// Loads `v` into the column's prototype, which each call overwrites, so what it holds is good only
// until the next value is taken. A null that assign refuses, for instance one of another type,
// becomes the prototype's own null.
bool TakePackedValue(CTovData* prototype, const CTovData& v) {
  if (prototype->assign(&v) == eTovTrue) return true;
  if (!IsNullValue(v)) return false;
  prototype->setNull();
  return true;
}

std::int64_t StoredPartBytes(const ColumnDesc& column, const CTovData* v) {
  if (v == nullptr) return RefuseValue(kBadArgument);
  // The range test relies on the storable classes being numbered without gaps from kClassDouble to
  // kClassPacked.
  if (column.storageClass < kClassDouble || column.storageClass > kClassPacked) {
    return RefuseValue(kColumnNotStorable);
  }
  if (column.storageClass == kClassPacked) {
    // Any value the prototype can take, or a null one of any type.
    if (!TakePackedValue(column.prototype, *v)) return RefuseValue(kBadArgument);
    return static_cast<std::int64_t>(EvenBytes(column.prototype->packValueSize()));
  }
  const bool null = IsNullValue(*v);
  // This check has to precede the cast to CTovChar below, and the writers' unchecked casts depend
  // on it too. A null is accepted whatever its type.
  if (!null && !ValueOfClass(*v, column.storageClass)) return RefuseValue(kBadArgument);
  if (null) return 0;
  switch (column.storageClass) {
    case kClassDouble: {
      double d;
      // The number is read only to learn whether the value converts; WriteFixedSlot does not look
      // at that answer when it reads it again.
      return v->getDouble(&d) == eTovTrue ? 0 : RefuseValue(kBadArgument);
    }
    case kClassChar:
      return static_cast<std::int64_t>(TextPartBytes(static_cast<const CTovChar&>(*v).Text().Size()));
    case kClassBits: {
      const TovULong bits = v->bitLength();
      // The slot keeps the bit count in a 16-bit word, so a longer string could not be described
      // there.
      if (bits > kMaxStoredBits) return RefuseValue(kBadArgument);
      return static_cast<std::int64_t>(EvenBytes(BitBytes(bits)));
    }
    default:
      return 0;
  }
}

// Expects a non-null value already checked against the class, and has no way to answer a failure.
void WriteFixedSlot(std::uint16_t storageClass, unsigned char* slot, const CTovData& v) {
  switch (storageClass) {
    case kClassDouble: {
      double d = 0;
      v.getDouble(&d);
      StoreDouble(slot, d);
      break;
    }
    case kClassYearMonth: {
      const auto& ym = static_cast<const CTovYM&>(v);
      const std::uint32_t magnitude = ym.getMagnitude();
      const std::uint32_t sign = ym.getSign();
      Store32(slot + kYmMagnitude, magnitude);
      Store32(slot + kYmSign, sign);
      break;
    }
    case kClassDayTime: {
      const auto& dt = static_cast<const CTovDT&>(v);
      const double magnitude = dt.getMagnitude();
      const std::uint32_t sign = dt.getSign();
      StoreDouble(slot + kDtMagnitude, magnitude);
      Store32(slot + kDtSign, sign);
      break;
    }
    case kClassDate:
      StoreDateWords(slot, ReadDateWords(static_cast<const CTovDate&>(v)));
      break;
    case kClassTime: {
      const TimeParts time = ReadTimeParts(static_cast<const CTovTime&>(v));
      StoreTimeParts(slot + kTimeOfDay, slot + kTimeZone, slot + kTimeZoneSign, time);
      break;
    }
    case kClassTimestamp: {
      const auto& ts = static_cast<const CTovTimestamp&>(v);
      const DateWords date = ReadDateWords(ts.DatePart());
      const TimeParts time = ReadTimeParts(ts.TimePart());
      // Writes with the date class's offsets, so a timestamp's slot must begin laid out like a
      // date's. Both halves were read above, before this first store.
      StoreDateWords(slot, date);
      StoreTimeParts(slot + kTsTimeOfDay, slot + kTsZone, slot + kTsZoneSign, time);
      break;
    }
    default:
      break;
  }
}

bool WriteTextPart(const ColumnDesc& column, const CTovChar& text, unsigned char* row, std::uint64_t* part,
                   std::uint64_t size) {
  const TovULong textSize = text.Text().Size();
  const std::uint64_t n = TextPartBytes(textSize);
  // Testing `*part` first keeps the unsigned subtraction from wrapping. With size 36 and a part at
  // 32, 4 bytes fit and 6 are refused.
  if (*part > size || n > size - *part) return false;
  auto* at = reinterpret_cast<TovUcChar*>(row + *part);
  if (textSize == 0) {
    at[0] = 0;  // no text: the empty text
  } else if (text.Text().getToUcChar(at, static_cast<TovULong>(n)) != eTovTrue) {
    return false;
  }
  // The slot and `*part` change only after the text is in place, so a refusal leaves both as they
  // were.
  Store16(row + column.offset, static_cast<std::uint16_t>(*part));
  *part += n;
  return true;
}

bool WriteBitsPart(const ColumnDesc& column, const CTovData& bits, unsigned char* row, std::uint64_t* part,
                   std::uint64_t size) {
  // bitLength gives the room to reserve and getBits the count really delivered; lengths and
  // advance follow the latter. A count of 17 stores 3 bytes and moves `*part` by 4.
  const TovULong capacity = bits.bitLength();
  TovULong count = 0;
  if (*part > size || EvenBytes(BitBytes(capacity)) > size - *part) return false;
  if (bits.getBits(row + *part, capacity, &count) != eTovTrue || count > capacity) return false;
  const std::uint64_t bytes = BitBytes(count);
  unsigned char* slot = row + column.offset;
  Store16(slot + kBitsOffset, static_cast<std::uint16_t>(*part));
  Store16(slot + kBitsByteLength, static_cast<std::uint16_t>(bytes));
  Store16(slot + kBitsBitLength, static_cast<std::uint16_t>(count));
  *part += EvenBytes(bytes);
  return true;
}

bool WritePackedPart(const ColumnDesc& column, const CTovData& v, unsigned char* row, std::uint64_t* part,
                     std::uint64_t size) {
  if (*part > size) return false;
  const std::uint64_t room = size - *part;
  CTovObjPack pack;
  pack.setBuffer(row + *part, static_cast<std::size_t>(room));
  // The value is taken again although sizing did so too, because the prototype may have held
  // another value since.
  if (!TakePackedValue(column.prototype, v)) return false;
  const TovULong n = column.prototype->packValueTo(pack);
  // Even a null packs to at least one byte, so 0 means that packing failed.
  if (n == 0 || n > room) return false;
  unsigned char* slot = row + column.offset;
  Store16(slot + kPackedOffset, static_cast<std::uint16_t>(*part));
  Store16(slot + kPackedLength, static_cast<std::uint16_t>(n));
  *part += EvenBytes(n);
  return true;
}

// Writes one column and moves `*part` past any variable part. The casts rely on StoredPartBytes
// having accepted the value for this column first.
bool WriteStoredValue(const ColumnDesc& column, const CTovData& v, unsigned char* row, std::uint64_t* part,
                      std::uint64_t size) {
  // A packed value carries its null state itself.
  if (HasNullMarker(column.storageClass) && IsNullValue(v)) {
    StoreNullMarker(column.storageClass, row + column.offset);  // and no variable part
    return true;
  }
  switch (column.storageClass) {
    case kClassDouble:
    case kClassYearMonth:
    case kClassDayTime:
    case kClassDate:
    case kClassTime:
    case kClassTimestamp:
      WriteFixedSlot(column.storageClass, row + column.offset, v);
      return true;
    case kClassChar:
      return WriteTextPart(column, static_cast<const CTovChar&>(v), row, part, size);
    case kClassBits:
      return WriteBitsPart(column, v, row, part, size);
    case kClassPacked:
      return WritePackedPart(column, v, row, part, size);
    default:
      // A class the descriptor never gives: reported, the slot left.
      ReportCode(kColumnNotStorable);
      return true;
  }
}

}  // namespace tmptbl
