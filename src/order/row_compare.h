// Stored row comparison: one column of two stored rows, ascending, nulls
// first. The only comparison of stored values in the library; the rules for
// each kind of value are here once, for the key search to use as well.
//
// Every rule is a consistent total preorder (the sort engine needs one):
// doubles order NaN after every number and equal to NaN, -0 equal to +0; an
// interval is negative only when its sign word is 1 and its magnitude is not
// zero, so -0 equals +0 and a stray sign word cannot make the order cyclic.
// Only the sign of a result is defined. Keep these two rules as they are
// rather than reading IEEE comparison or the sign word literally: the tie
// ranks (order/tie_ranks.h) give one rank to a class of equal rows, and are
// right only because "equal" here is an equivalence (NaN equal to NaN; a
// magnitude 0 equal to +0 whatever its sign word).
#pragma once

#include <cstdint>
#include <cstring>

#include "KySqlData.h"
#include "storage/descriptor.h"
#include "storage/stored_row.h"
#include "tmptbl/CTovOrderCriterias.h"

namespace tmptbl {

// -1, 0, 1 under the total order of doubles.
inline int CompareDoubles(double a, double b) {
  if (a < b) return -1;
  if (a > b) return 1;
  if (a == b) return 0;  // -0 == +0 too
  const bool aNaN = a != a, bNaN = b != b;
  if (aNaN == bNaN) return 0;
  return aNaN ? 1 : -1;
}

template <typename T>
inline int CompareUnsigned(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The signed-magnitude rule of intervals: the signs decide, then the
// magnitudes' order (`magnitudes`), reversed when both are negative.
inline int SignedMagnitudeOrder(bool leftNegative, bool rightNegative, int magnitudes) {
  if (leftNegative != rightNegative) return leftNegative ? -1 : 1;
  return leftNegative ? -magnitudes : magnitudes;
}

// The bit-string rule: the common bytes as unsigned bytes; when they agree,
// the one with fewer bits first, by the difference of the bit counts.
inline std::int64_t CompareBitStrings(const unsigned char* left, std::uint64_t leftBits,
                                      const unsigned char* right, std::uint64_t rightBits) {
  const std::uint64_t leftBytes = (leftBits + 7) / 8, rightBytes = (rightBits + 7) / 8;
  const std::uint64_t common = leftBytes < rightBytes ? leftBytes : rightBytes;
  if (common != 0) {
    int r = std::memcmp(left, right, static_cast<std::size_t>(common));
    if (r != 0) return r;
  }
  return static_cast<std::int64_t>(leftBits) - static_cast<std::int64_t>(rightBits);
}

// The rule of a class whose values are compared on their stored bytes
// alone (1 to 6 and 8), for two values that are not null: `a` and `b` their
// slots in the rows `aRow` and `bRow` (a bit string's bytes lie in its row).
// 0 for any other class. Inline: a walk over one column, given its class as
// a constant, compares without a call or a switch.
inline int CompareStoredBytes(std::uint16_t storageClass, const unsigned char* aRow, const unsigned char* a,
                              const unsigned char* bRow, const unsigned char* b) {
  switch (storageClass) {
    case kClassDouble:
      return CompareDoubles(LoadDouble(a), LoadDouble(b));
    case kClassYearMonth: {
      const std::uint32_t am = Load32(a + kYmMagnitude), bm = Load32(b + kYmMagnitude);
      return SignedMagnitudeOrder(Load32(a + kYmSign) == 1 && am != 0, Load32(b + kYmSign) == 1 && bm != 0,
                                  CompareUnsigned(am, bm));
    }
    case kClassDayTime: {
      const double am = LoadDouble(a + kDtMagnitude), bm = LoadDouble(b + kDtMagnitude);
      return SignedMagnitudeOrder(Load32(a + kDtSign) == 1 && am != 0, Load32(b + kDtSign) == 1 && bm != 0,
                                  CompareDoubles(am, bm));
    }
    case kClassDate: {
      const int r = CompareUnsigned(Load32(a + kDateMajor), Load32(b + kDateMajor));
      return r != 0 ? r : CompareUnsigned(Load16(a + kDateMinor), Load16(b + kDateMinor));
    }
    case kClassTime:
      return CompareDoubles(LoadDouble(a + kTimeOfDay), LoadDouble(b + kTimeOfDay));
    case kClassTimestamp: {
      int r = CompareUnsigned(Load32(a + kTsMajor), Load32(b + kTsMajor));
      if (r == 0) r = CompareUnsigned(Load16(a + kTsMinor), Load16(b + kTsMinor));
      return r != 0 ? r : CompareDoubles(LoadDouble(a + kTsTimeOfDay), LoadDouble(b + kTsTimeOfDay));
    }
    case kClassBits:
      return static_cast<int>(CompareBitStrings(aRow + Load16(a + kBitsOffset), Load16(a + kBitsBitLength),
                                                bRow + Load16(b + kBitsOffset), Load16(b + kBitsBitLength)));
    default:
      return 0;
  }
}

// Whether the packed-value rule puts `left` after `right`, both not null:
// its first step alone, isGreater (a host code passes through).
inline bool PackedSortsAfter(const CTovData& left, const CTovData& right) {
  return left.isGreater(&right) == eTovTrue;
}

// The packed-value rule for two values that are not null: isGreater, then
// isEqual (host codes pass through).
inline int ComparePackedNonNull(const CTovData& left, const CTovData& right) {
  if (PackedSortsAfter(left, right)) return 1;
  return left.isEqual(&right) == eTovTrue ? 0 : -1;
}

// The packed-value rule, on two host values: null first, then isGreater and
// isEqual (host codes pass through).
int ComparePackedValues(const CTovData& left, const CTovData& right);

// Compares a stored value of `left`'s layout in `leftRow` with one of
// `right`'s in `rightRow`: two layouts of one column, whose class, collation
// and prototypes are `left`'s (the key search keeps its key values in rows
// of their own, each slot at offset 0). Otherwise as CompareStoredRows.
int CompareStoredValues(const ColumnDesc& left, const unsigned char* leftRow, const ColumnDesc& right,
                        const unsigned char* rightRow, TovULong collation);

// A packed column's stored value in `row` against the host value `value`
// of any type: the stored value unpacked into the column's prototype, then
// the packed-value rule (a value the host cannot compare with it sorts after
// it: isGreater and isEqual both false).
int ComparePackedWithValue(const ColumnDesc& column, const unsigned char* row, const CTovData& value);

// A bit-string column's stored value in `row` against `bitCount` bits held
// elsewhere (not null): a stored null first, then the bit-string rule. For a
// bit string longer than any column holds. Only the sign counts.
int CompareStoredBits(const ColumnDesc& column, const unsigned char* row, const unsigned char* bits,
                      std::uint64_t bitCount);

// Compares column `column` of the stored rows `left` and `right` (both laid
// out by `descriptor`). `collation` applies to text columns; 0xFFFFFFFF
// means the column's own. 0 for a descriptor without state, a column it does
// not have, or a class outside 1 to 9. Takes no memory; class 9 unpacks into
// the column's two prototypes.
int CompareStoredRows(const CTovTTab* descriptor, const void* left, const void* right,
                      unsigned int column, TovULong collation);

// Whether a criterion's direction counts in a comparison under a list: the
// table's sort honours it; the relational operators, which only ask whether
// two rows are equal and which of two ascending runs comes first, do not.
enum class KeyDirection { kHonoured, kIgnored };

// The stored rows `left` and `right`, both laid out by `descriptor`,
// compared under `criteria`: the first criterion that differs decides (its
// sign reversed for a descending key when directions count); a criterion
// naming a column the descriptor does not have ends the comparison as equal.
// A list without its records compares nothing and reports 40968 for each of
// its criteria (thrown when the account asks for it). Only the sign counts.
int CompareRowsUnder(const CTovTTab* descriptor, const CTovOrderCriterias& criteria, const unsigned char* left,
                     const unsigned char* right, KeyDirection direction);

}  // namespace tmptbl
