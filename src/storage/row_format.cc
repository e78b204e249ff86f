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
#include <cstring>

#include "foundation/error_codes.h"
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

const TTabState* DescriptorState(const TempTableImpl* impl) {
  return impl->descriptor != nullptr ? impl->descriptor->state() : nullptr;
}

bool IsNullValue(const CTovData& v) { return v.isNull() == eTovTrue; }

// The widest packed value updateColumn packs aside without a block from the
// host.
constexpr std::size_t kLocalPackBytes = 256;

// Packs `value` into a packed column's stored part, which keeps its place and
// length: the value is packed aside first and copied over only once every host
// call has answered, so a failure leaves the row as it was. False for a value
// the part cannot hold; 40968 when no room to pack aside can be had.
ETovBoolean UpdatePackedPart(const ColumnDesc& column, unsigned char* row, const CTovData& value) {
  CTovData* prototype = column.prototype;
  if (prototype->isCompatible(&value) != eTovTrue) return eTovFalse;
  const std::uint16_t length = PackedLengthOf(column, row);
  if (prototype->assign(&value) != eTovTrue) return eTovFalse;
  if (prototype->packValueSize() > length) return eTovFalse;
  unsigned char local[kLocalPackBytes];
  struct Aside {
    unsigned char* block = nullptr;
    ~Aside() { TovMemoryFree(block); }
  } aside;
  unsigned char* room = local;
  if (length > sizeof local) {
    aside.block = static_cast<unsigned char*>(TovMemoryMalloc(length));
    if (aside.block == nullptr) {
      ReportCode(kNoMemory);
      return eTovFalse;
    }
    room = aside.block;
  }
  CTovObjPack pack;
  pack.setBuffer(room, length);
  const TovULong n = prototype->packValueTo(pack);
  if (n == 0 || n > length) return eTovFalse;
  std::memcpy(const_cast<unsigned char*>(PackedValueOf(column, row)), room, n);
  return eTovTrue;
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
    std::int64_t bytes = StoredPartBytes(descriptor->columns[k], row[k]);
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
    const CTovData* v = row[k];
    if (v == nullptr) return eTovFalse;
    if (!WriteStoredValue(descriptor->columns[k], *v, base, &part, size)) return eTovFalse;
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
  // Counted before anything can change: a failed update may have written.
  if (impl_->storage != nullptr && impl_->storage->state() != nullptr) ++impl_->storage->state()->updates;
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
    case kClassPacked:
      return UpdatePackedPart(*desc, row, *value);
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
