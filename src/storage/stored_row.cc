// Readers of the stored row format shared by every part of the library that
// looks at stored values: the null test, packed values, a row's length.
#include "storage/stored_row.h"

namespace tmptbl {
namespace {
// Reads and marks values in stored rows, with the storage class choosing how each slot is read.
// The class fixes the width of the null marker, and text and packed slots lead to their values by
// offsets counted from the row's start. Packed values have no marker, so their null test unpacks
// them into the column's prototype first. Storing a double keeps the marker pattern out of real
// values, which the marker tests rely on.
constexpr std::uint64_t kAllOnes64 = ~std::uint64_t{0};
constexpr std::uint64_t kQuietNaN = 0x7FF8000000000000ull;
}  // namespace

void StoreDouble(unsigned char* p, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // Compared as integers, since a NaN is unequal even to itself as a double.
  if (bits == kAllOnes64) bits = kQuietNaN;
  std::memcpy(p, &bits, sizeof bits);
}

ETovBoolean UnpackStoredValue(const ColumnDesc& column, const unsigned char* row, CTovData* into) {
  CTovObjPack pack;
  pack.setBuffer(const_cast<unsigned char*>(PackedValueOf(column, row)), PackedLengthOf(column, row));
  return into->unpackValueFrom(pack);
}

bool SlotIsNull(std::uint16_t storageClass, const unsigned char* slot) {
  switch (storageClass) {
    case kClassYearMonth:
    case kClassBits:
      return IsNull4(slot);
    case kClassChar:
      return Load16(slot) == kNullWord16;
    default:
      return IsNull8(slot);
  }
}

void StoreNullMarker(std::uint16_t storageClass, unsigned char* slot) {
  switch (storageClass) {
    case kClassYearMonth:
    case kClassBits:
      StoreNull4(slot);
      break;
    case kClassChar:
      Store16(slot, kNullWord16);
      break;
    default:
      StoreNull8(slot);
      break;
  }
}

ETovBoolean StoredValueIsNull(const ColumnDesc& column, const unsigned char* row) {
  if (HasNullMarker(column.storageClass)) {
    return SlotIsNull(column.storageClass, row + column.offset) ? eTovTrue : eTovFalse;
  }
  if (column.storageClass != kClassPacked) return eTovUnknown;
  // Overwrites what the prototype held, so no value can be kept there across this call.
  UnpackStoredValue(column, row, column.prototype);
  return column.prototype->isNull() == eTovTrue ? eTovTrue : eTovFalse;
}

std::uint32_t StoredRowLength(const TTabState& descriptor, const unsigned char* row, int columns) {
  std::uint64_t length = descriptor.fixedSize;
  const int n = columns < descriptor.colCount ? columns : descriptor.colCount;
  // With fixedSize 12, a bit string of 5 bytes and a packed value of 7 give 12 + 6 + 8 = 26; a
  // null bit string would add nothing.
  for (int k = 0; k < n; ++k) {
    const ColumnDesc& column = descriptor.columns[k];
    const unsigned char* slot = row + column.offset;
    switch (column.storageClass) {
      case kClassChar:
        if (Load16(slot) != kNullWord16) {
          const auto* text = reinterpret_cast<const TovUcChar*>(row + Load16(slot));
          length += 2 + TovUcStrsize(text);
        }
        break;
      case kClassBits:
        if (!IsNull4(slot)) length += EvenBytes(Load16(slot + kBitsByteLength));
        break;
      case kClassPacked:
        length += EvenBytes(Load16(slot + kPackedLength));
        break;
      default:
        break;
    }
  }
  return static_cast<std::uint32_t>(length);
}

}  // namespace tmptbl
