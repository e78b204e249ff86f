// CompareStoredRows: the null tests and the rule of each storage class over
// the stored bytes (the layout is drawn in storage/stored_row.h); and the
// comparison of two rows under a criteria list, built on it.
#include "order/row_compare.h"

#include "foundation/error_codes.h"
#include "foundation/report.h"
#include "order/criteria_access.h"
#include "storage/stored_row.h"

namespace tmptbl {
namespace {

// Both values not null: the class's rule on the two slots, each at its own
// layout's offset (their class is the left one's).
int CompareSlots(const ColumnDesc& column, const unsigned char* leftRow, const ColumnDesc& rightColumn,
                 const unsigned char* rightRow, TovULong collation) {
  const unsigned char* a = leftRow + column.offset;
  const unsigned char* b = rightRow + rightColumn.offset;
  if (column.storageClass == kClassChar) {
    // The sentinel selects the collation stored with the left column. Any other value overrides it
    // for both sides, so the two strings are never compared under different collations.
    const TovULong c = collation == CTovOrderCriterias::kColumnCollation ? column.collation : collation;
    // A text slot holds a 16-bit offset counted from the start of the row, not from the slot,
    // which is why both row pointers are passed in beside the slots.
    return TovUcCiStrcmpB(c, reinterpret_cast<const TovUcChar*>(leftRow + Load16(a)),
                          reinterpret_cast<const TovUcChar*>(rightRow + Load16(b)));
  }
  return CompareStoredBytes(column.storageClass, leftRow, a, rightRow, b);
}

}  // namespace

int ComparePackedValues(const CTovData& left, const CTovData& right) {
  const bool leftNull = left.isNull() == eTovTrue;
  const bool rightNull = right.isNull() == eTovTrue;
  // Two nulls are equal; a single null sorts first, so null against 5 gives -1 and 5 against null
  // gives 1.
  if (leftNull || rightNull) return leftNull == rightNull ? 0 : (leftNull ? -1 : 1);
  return ComparePackedNonNull(left, right);
}

int ComparePackedWithValue(const ColumnDesc& column, const unsigned char* row, const CTovData& value) {
  // This overwrites the column's prototype, so `value` must not be that same object.
  UnpackStoredValue(column, row, column.prototype);
  return ComparePackedValues(*column.prototype, value);
}

int CompareStoredBits(const ColumnDesc& column, const unsigned char* row, const unsigned char* bits,
                      std::uint64_t bitCount) {
  const unsigned char* slot = row + column.offset;
  // A null returns before its offset and length are read.
  if (IsNull4(slot)) return -1;
  const std::int64_t r =
      CompareBitStrings(row + Load16(slot + kBitsOffset), Load16(slot + kBitsBitLength), bits, bitCount);
  // Reduce to a sign while still 64 bits wide: 8 stored bits against 2^32 + 8 bits with the same
  // first byte give -2^32, which a plain cast to int would turn into 0.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CompareStoredValues(const ColumnDesc& left, const unsigned char* leftRow, const ColumnDesc& right,
                        const unsigned char* rightRow, TovULong collation) {
  if (left.storageClass == kClassPacked) {
    UnpackStoredValue(left, leftRow, left.prototype);
    // The right value goes into the left column's second prototype, because both must be unpacked
    // at once. Nulls are tested afterwards, on the unpacked values.
    UnpackStoredValue(right, rightRow, left.prototype2);
    return ComparePackedValues(*left.prototype, *left.prototype2);
  }
  // Class 9 has already returned, so an unknown class compares equal here even if one value is
  // null.
  if (left.storageClass < kClassDouble || left.storageClass > kClassPacked) return 0;
  const bool leftNull = StoredValueIsNull(left, leftRow) == eTovTrue;
  const bool rightNull = StoredValueIsNull(right, rightRow) == eTovTrue;
  if (leftNull || rightNull) return leftNull == rightNull ? 0 : (leftNull ? -1 : 1);
  return CompareSlots(left, leftRow, right, rightRow, collation);
}

int CompareStoredRows(const CTovTTab* descriptor, const void* left, const void* right,
                      unsigned int column, TovULong collation) {
  // The range test comes before the cast, which could otherwise yield a negative index.
  const ColumnDesc* desc = column <= 0x7FFFFFFFu ? TTabColumn(descriptor, static_cast<int>(column)) : nullptr;
  if (desc == nullptr) return 0;
  return CompareStoredValues(*desc, static_cast<const unsigned char*>(left), *desc,
                             static_cast<const unsigned char*>(right), collation);
}

int CompareRowsUnder(const CTovTTab* descriptor, const CTovOrderCriterias& criteria, const unsigned char* left,
                     const unsigned char* right, KeyDirection direction) {
  const auto* records = CriteriaAccess::Records(criteria);
  const unsigned count = CriteriaAccess::Count(criteria);
  if (records == nullptr) {
    // Never installed by this library; each unreadable criterion reported.
    for (unsigned k = 0; k < count; ++k) ReportCode(kNoMemory);
    return 0;
  }
  const auto columns = static_cast<unsigned>(TTabColNum(descriptor));
  for (unsigned k = 0; k < count; ++k) {
    // Stop here, since CompareStoredRows would return 0 and let later criteria decide. With three
    // columns and criteria on 0, 7, 1, rows equal in column 0 are equal, and column 1 is not
    // consulted.
    if (records[k].column >= columns) return 0;
    const int r = CompareStoredRows(descriptor, left, right, records[k].column, records[k].collation);
    if (r != 0) {
      // Reversal covers nulls too: a null on the left gives -1, turned into 1, so nulls come last
      // under a descending key.
      if (direction == KeyDirection::kIgnored || !CriteriaAccess::Descending(records[k])) return r;
      return r > 0 ? -1 : 1;  // the sign, never the value: no overflow
    }
  }
  return 0;
}

}  // namespace tmptbl
