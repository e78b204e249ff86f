// Sizing, forming and reading stored rows: RowStorSize, RowStorForm,
// getColumn, updateColumn, isNullColumn (the layout is drawn in
// stored_row.h).
//
// Values are checked before their components are read or written:
// RowStorSize refuses a row with a missing value, a value that is not of its
// column's type, a value its column cannot take, or a bit string of more than
// 65,535 bits (40971), and a column that cannot be stored (2560), before any
// byte is written. RowStorForm then writes exactly the counted bytes and never
// past them.
#include <cstdint>

#include "foundation/report.h"
#include "storage/arena.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/row_format.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {
namespace {

constexpr std::uint32_t kMaxBits = 65535;

const TTabState* DescriptorState(const TempTableImpl* impl) {
  return impl->descriptor != nullptr ? impl->descriptor->state() : nullptr;
}

bool IsNullValue(const CTovData& v) { return v.isNull() == eTovTrue; }

std::uint64_t BitBytes(std::uint64_t bits) { return (bits + 7) / 8; }

// Bytes of a text's part from the text's Size: 2 for no text, rounded up
// to even.
std::uint64_t TextPartBytes(TovULong size) { return EvenBytes(size == 0 ? 2 : size); }

// Gives `prototype` the value of a packed column's source value; a source
// that cannot be taken is stored as null only when it is null itself.
bool TakePackedValue(CTovData* prototype, const CTovData& v) {
  if (prototype->assign(&v) == eTovTrue) return true;
  if (!IsNullValue(v)) return false;
  prototype->setNull();
  return true;
}

// Bytes that column `column` adds to a stored row beyond its slot, or -1
// when the value is refused (its code reported).
std::int64_t VariableBytes(const ColumnDesc& column, const CTovData* v) {
  if (v == nullptr) {
    ReportCode(kBadArgument);
    return -1;
  }
  if (column.storageClass < kClassDouble || column.storageClass > kClassPacked) {
    ReportCode(kColumnNotStorable);
    return -1;
  }
  if (column.storageClass == kClassPacked) {
    // Any value the prototype can take, or a null one of any type.
    if (!TakePackedValue(column.prototype, *v)) {
      ReportCode(kBadArgument);
      return -1;
    }
    return static_cast<std::int64_t>(EvenBytes(column.prototype->packValueSize()));
  }
  const bool null = IsNullValue(*v);
  if (!null && !ValueOfClass(*v, column.storageClass)) {
    ReportCode(kBadArgument);
    return -1;
  }
  switch (column.storageClass) {
    case kClassDouble: {
      double d;
      if (!null && v->getDouble(&d) != eTovTrue) {
        ReportCode(kBadArgument);
        return -1;
      }
      return 0;
    }
    case kClassChar:
      return null ? 0 : static_cast<std::int64_t>(TextPartBytes(static_cast<const CTovChar&>(*v).Text().Size()));
    case kClassBits: {
      if (null) return 0;
      TovULong bits = v->bitLength();
      if (bits > kMaxBits) {
        ReportCode(kBadArgument);
        return -1;
      }
      return static_cast<std::int64_t>(EvenBytes(BitBytes(bits)));
    }
    default:
      return 0;
  }
}

// A date's words; the two unused bytes get 0, so that the null test reads
// defined bytes.
void WriteDateWords(unsigned char* slot, const CTovDate& date) {
  Store32(slot + kDateMajor, date.getMajor());
  Store16(slot + kDateMinor, date.getMinor());
  Store16(slot + kDateUnused, 0);
}

// A time's zone, or the marker when it has none.
void WriteZone(unsigned char* zone, unsigned char* sign, const CTovTime& time) {
  if (time.hasZone() == eTovTrue) {
    StoreDouble(zone, time.Zone().getMagnitude());
    Store32(sign, time.Zone().getSign());
  } else {
    StoreNull8(zone);
  }
}

// Reads a time of day and its zone into `time`; false when the host refuses
// the components.
bool ReadTime(const unsigned char* timeOfDay, const unsigned char* zone, const unsigned char* sign,
              CTovTime* time) {
  if (time->setTimeOfDay(LoadDouble(timeOfDay)) != eTovTrue) return false;
  if (IsNull8(zone)) {
    time->setZoneNull();
    return true;
  }
  return time->setZone(LoadDouble(zone), Load32(sign)) == eTovTrue;
}

// Writes the slot of a fixed-part class (1 to 6) from a non-null value of
// the column's type.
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
      Store32(slot + kYmMagnitude, ym.getMagnitude());
      Store32(slot + kYmSign, ym.getSign());
      break;
    }
    case kClassDayTime: {
      const auto& dt = static_cast<const CTovDT&>(v);
      StoreDouble(slot + kDtMagnitude, dt.getMagnitude());
      Store32(slot + kDtSign, dt.getSign());
      break;
    }
    case kClassDate:
      WriteDateWords(slot, static_cast<const CTovDate&>(v));
      break;
    case kClassTime: {
      const auto& time = static_cast<const CTovTime&>(v);
      StoreDouble(slot + kTimeOfDay, time.getTimeOfDay());
      WriteZone(slot + kTimeZone, slot + kTimeZoneSign, time);
      break;
    }
    case kClassTimestamp: {
      const auto& ts = static_cast<const CTovTimestamp&>(v);
      WriteDateWords(slot, ts.DatePart());
      StoreDouble(slot + kTsTimeOfDay, ts.TimePart().getTimeOfDay());
      WriteZone(slot + kTsZone, slot + kTsZoneSign, ts.TimePart());
      break;
    }
    default:
      break;
  }
}

// Reads the slot of a fixed-part class (1 to 6), not null, into `out`, which
// is of the column's type (class 1: any numeric value).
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
      return ReadTime(slot + kTimeOfDay, slot + kTimeZone, slot + kTimeZoneSign,
                      static_cast<CTovTime*>(out))
                 ? eTovTrue
                 : eTovFalse;
    case kClassTimestamp: {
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

// The checks getColumn and updateColumn share: a readable table, a column
// and a value (40971 otherwise), a current row. The column's descriptor, or
// null when the call is to return false.
const ColumnDesc* ColumnOfCurrentRow(TempTableImpl* impl, int column, const CTovData* value) {
  if (impl == nullptr || impl->fillState > kFillFilled || impl->directory == nullptr ||
      impl->directory->rowCount == 0) {
    return nullptr;
  }
  if (column < 0 || column >= TTabColNum(impl->descriptor) || value == nullptr) {
    ReportCode(kBadArgument);
    return nullptr;
  }
  if (impl->directory->current == nullptr) return nullptr;
  return TTabColumn(impl->descriptor, column);
}

}  // namespace
}  // namespace tmptbl

using namespace tmptbl;

unsigned CTovTempTable::RowStorSize(const CTovIRow& row) {
  if (impl_ == nullptr) return 0;
  const TTabState* descriptor = DescriptorState(impl_);
  const int n = TTabColNum(impl_->descriptor);
  if (row.ColNum() < n) {
    ReportCode(kBadArgument);
    return kRowRefused;
  }
  std::uint64_t size = descriptor != nullptr ? descriptor->fixedSize : 0;
  for (int k = 0; k < n; ++k) {
    std::int64_t bytes = VariableBytes(descriptor->columns[k], row[k]);
    if (bytes < 0) return kRowRefused;
    size += static_cast<std::uint64_t>(bytes);
  }
  return size > kRowAreaBytes ? kRowTooLarge : static_cast<unsigned>(size);
}

ETovBoolean CTovTempTable::RowStorForm(const CTovIRow& row, void* dest, unsigned size) {
  if (impl_ == nullptr || dest == nullptr) return eTovFalse;
  const TTabState* descriptor = DescriptorState(impl_);
  if (descriptor == nullptr) return eTovTrue;
  auto* base = static_cast<unsigned char*>(dest);
  std::uint64_t part = descriptor->fixedSize;  // where the next variable part starts
  if (part > size) return eTovFalse;
  for (int k = 0; k < descriptor->colCount; ++k) {
    const ColumnDesc& column = descriptor->columns[k];
    const CTovData* v = row[k];
    unsigned char* slot = base + column.offset;
    if (v == nullptr) return eTovFalse;
    // A packed value carries its null state itself.
    if (HasNullMarker(column.storageClass) && IsNullValue(*v)) {
      StoreNullMarker(column.storageClass, slot);  // and no variable part
      continue;
    }
    const std::uint64_t room = size - part;
    switch (column.storageClass) {
      case kClassDouble:
      case kClassYearMonth:
      case kClassDayTime:
      case kClassDate:
      case kClassTime:
      case kClassTimestamp:
        WriteFixedSlot(column.storageClass, slot, *v);
        break;
      case kClassChar: {
        const auto& text = static_cast<const CTovChar&>(*v);
        const TovULong textSize = text.Text().Size();
        const std::uint64_t n = TextPartBytes(textSize);
        if (n > room) return eTovFalse;
        auto* at = reinterpret_cast<TovUcChar*>(base + part);
        if (textSize == 0) {
          at[0] = 0;  // no text: the empty text
        } else if (text.Text().getToUcChar(at, static_cast<TovULong>(n)) != eTovTrue) {
          return eTovFalse;
        }
        Store16(slot, static_cast<std::uint16_t>(part));
        part += n;
        break;
      }
      case kClassBits: {
        TovULong capacity = v->bitLength();
        TovULong bits = 0;
        if (EvenBytes(BitBytes(capacity)) > room) return eTovFalse;
        if (v->getBits(base + part, capacity, &bits) != eTovTrue || bits > capacity) return eTovFalse;
        const std::uint64_t bytes = BitBytes(bits);
        Store16(slot + kBitsOffset, static_cast<std::uint16_t>(part));
        Store16(slot + kBitsByteLength, static_cast<std::uint16_t>(bytes));
        Store16(slot + kBitsBitLength, static_cast<std::uint16_t>(bits));
        part += EvenBytes(bytes);
        break;
      }
      case kClassPacked: {
        CTovObjPack pack;
        pack.setBuffer(base + part, static_cast<std::size_t>(room));
        if (!TakePackedValue(column.prototype, *v)) return eTovFalse;
        TovULong n = column.prototype->packValueTo(pack);
        if (n == 0 || n > room) return eTovFalse;
        Store16(slot + kPackedOffset, static_cast<std::uint16_t>(part));
        Store16(slot + kPackedLength, static_cast<std::uint16_t>(n));
        part += EvenBytes(n);
        break;
      }
      default:
        // A class the descriptor never gives: reported, the slot left.
        ReportCode(kColumnNotStorable);
        break;
    }
  }
  return eTovTrue;
}

ETovBoolean CTovTempTable::getColumn(int column, CTovData* out) {
  const ColumnDesc* desc = ColumnOfCurrentRow(impl_, column, out);
  if (desc == nullptr) return eTovFalse;
  if (!ValueOfClass(*out, desc->storageClass)) {
    ReportCode(kBadArgument);
    return eTovFalse;
  }
  const unsigned char* row = impl_->directory->current;
  const unsigned char* slot = row + desc->offset;
  ETovBoolean null = StoredValueIsNull(*desc, row);
  if (null == eTovUnknown) return eTovFalse;
  if (desc->storageClass != kClassPacked && null == eTovTrue) {
    out->setNull();
    return eTovTrue;
  }
  switch (desc->storageClass) {
    case kClassChar:
      return out->setUcChar(reinterpret_cast<const TovUcChar*>(row + Load16(slot)));
    case kClassBits: {
      TovULong work = 0;
      return out->setBits(row + Load16(slot + kBitsOffset), Load16(slot + kBitsBitLength), &work);
    }
    case kClassPacked:
      // The null test has unpacked the value into the prototype already.
      return out->assign(desc->prototype);
    default:
      return ReadFixedSlot(desc->storageClass, slot, out);
  }
}

ETovBoolean CTovTempTable::updateColumn(int column, CTovData* value) {
  const ColumnDesc* desc = ColumnOfCurrentRow(impl_, column, value);
  if (desc == nullptr) return eTovFalse;
  unsigned char* row = impl_->directory->current;
  unsigned char* slot = row + desc->offset;
  if (HasNullMarker(desc->storageClass) && IsNullValue(*value)) {
    StoreNullMarker(desc->storageClass, slot);
    return eTovTrue;
  }
  switch (desc->storageClass) {
    case kClassDouble: {
      double d;
      if (value->isNumeric() != eTovTrue || value->getDouble(&d) != eTovTrue) return eTovFalse;
      StoreDouble(slot, d);
      return eTovTrue;
    }
    case kClassYearMonth:
    case kClassDayTime:
    case kClassDate:
    case kClassTime:
    case kClassTimestamp:
      if (!ValueOfClass(*value, desc->storageClass)) return eTovFalse;
      WriteFixedSlot(desc->storageClass, slot, *value);  // the slot's size is fixed: it fits
      return eTovTrue;
    case kClassPacked: {
      CTovData* prototype = desc->prototype;
      if (prototype->isCompatible(value) != eTovTrue) return eTovFalse;
      const std::uint16_t length = PackedLengthOf(*desc, row);
      if (prototype->assign(value) != eTovTrue) return eTovFalse;
      if (prototype->packValueSize() > length) return eTovFalse;
      CTovObjPack pack;
      pack.setBuffer(row + Load16(slot + kPackedOffset), length);
      return prototype->packValueTo(pack) != 0 ? eTovTrue : eTovFalse;
    }
    default:
      // Text and bits can only be made null: their parts keep their length.
      return eTovFalse;
  }
}

ETovBoolean CTovTempTable::isNullColumn(int column) {
  // Its callers have checked the state and the column; what stays checked
  // here costs nothing and keeps a wrong call from reading outside the table.
  const ColumnDesc* desc = impl_ != nullptr ? TTabColumn(impl_->descriptor, column) : nullptr;
  if (desc == nullptr || impl_->directory == nullptr || impl_->directory->current == nullptr) {
    return eTovUnknown;
  }
  return StoredValueIsNull(*desc, impl_->directory->current);
}
