// The scan for a column's extreme value: one loop, made for each storage
// class, asking the class's own question of every row:
//   1 to 6, 8  the null marker, then the class's rule on the stored bytes
//              (CompareStoredBytes): no host call at all;
//   7          the null marker, then TovUcCiStrcmpB of the candidate's text
//              and the row's under the column's collation: one host call;
//   9          the value unpacked and isNull (its null test), then the
//              packed-value rule against the candidate, which stays
//              unpacked: isGreater, and for a maximum isEqual where
//              isGreater is false.
//
// The host's sort keys are not used: a row's key takes a host call as its
// comparison does, so keys pay where a value is compared many times, in a
// sort, and here each row is compared once. With the stand-in, MIN over
// 1,000,000 integers took 18 ms by TovPackedSortKey against 7.7 ms by
// isGreater; a text's key is made from the whole text, where
// TovUcCiStrcmpB stops at the first difference.
#include "aggregate/extreme_scan.h"

#include <cstdint>
#include <utility>

#include "aggregate/class_constant.h"
#include "aggregate/range_walk.h"
#include "order/row_compare.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"

namespace tmptbl {
namespace {

// The scan's one loop: the row holding the extreme, or kEveryValueNull.
// isNull(row) is the row's null test; beats(candidate, row) whether the row
// beats the candidate's row; took() follows a row's becoming the candidate.
template <typename IsNull, typename BeatsCandidate, typename Took>
TovLong ScanRows(const RowDirectory* dir, AggregateRange range, ETovBoolean* nullEliminated, IsNull&& isNull,
                 BeatsCandidate&& beats, Took&& took) {
  TovLong best = kEveryValueNull;
  const unsigned char* bestRow = nullptr;
  ForEachRowAhead(dir, range, [&](TovLong i, const unsigned char* row) {
    if (isNull(row)) {
      *nullEliminated = eTovTrue;
    } else if (bestRow == nullptr || beats(bestRow, row)) {
      best = i;
      bestRow = row;
      took();
    }
    return true;
  });
  return best;
}

// Classes 1 to 8: the marker; then the class's rule on the stored bytes, or
// for a text the host's comparison under the column's collation.
template <Extreme kExtreme, std::uint16_t kClass>
TovLong ExtremeOfMarked(const RowDirectory* dir, const ColumnDesc& column, AggregateRange range,
                        ETovBoolean* nullEliminated) {
  const std::uint16_t at = column.offset;
  auto beats = [&](const unsigned char* bestRow, const unsigned char* row) {
    if constexpr (kClass == kClassChar) {
      return Beats(kExtreme, TovUcCiStrcmpB(column.collation,
                                            reinterpret_cast<const TovUcChar*>(bestRow + Load16(bestRow + at)),
                                            reinterpret_cast<const TovUcChar*>(row + Load16(row + at))));
    } else {
      return Beats(kExtreme, CompareStoredBytes(kClass, bestRow, bestRow + at, row, row + at));
    }
  };
  return ScanRows(
      dir, range, nullEliminated, [&](const unsigned char* row) { return SlotIsNull(kClass, row + at); }, beats,
      [] {});
}

// Class 9. Each row is unpacked once, for its null test, into whichever of
// the column's two prototypes does not hold the candidate, which stays
// unpacked in the other; the rule then asks the host the least it needs.
template <Extreme kExtreme>
TovLong ExtremeOfPacked(const RowDirectory* dir, const ColumnDesc& column, AggregateRange range,
                        ETovBoolean* nullEliminated) {
  CTovData* rowValue = column.prototype;
  CTovData* bestValue = column.prototype2;
  auto isNull = [&](const unsigned char* row) {
    UnpackStoredValue(column, row, rowValue);
    return rowValue->isNull() == eTovTrue;
  };
  auto beats = [&](const unsigned char*, const unsigned char*) {
    if constexpr (kExtreme == Extreme::kMin) {
      return PackedSortsAfter(*bestValue, *rowValue);  // all that "the candidate is greater" takes
    } else {
      return ComparePackedNonNull(*bestValue, *rowValue) < 0;
    }
  };
  return ScanRows(dir, range, nullEliminated, isNull, beats, [&] { std::swap(rowValue, bestValue); });
}

template <Extreme kExtreme>
bool ScanAs(const RowDirectory* dir, const ColumnDesc& column, AggregateRange range, ETovBoolean* nullEliminated,
            TovLong* best) {
  return WithClassConstant(column.storageClass, [&](auto k) {
    constexpr std::uint16_t kClass = decltype(k)::value;
    if constexpr (kClass == kClassPacked) {
      *best = ExtremeOfPacked<kExtreme>(dir, column, range, nullEliminated);
    } else {
      *best = ExtremeOfMarked<kExtreme, kClass>(dir, column, range, nullEliminated);
    }
  });
}

}  // namespace

bool ScanForExtreme(const TempTableImpl* impl, Extreme extreme, unsigned column, AggregateRange range,
                    ETovBoolean* nullEliminated, TovLong* best) {
  const ColumnDesc& desc = *TTabColumn(impl->descriptor, static_cast<int>(column));
  return extreme == Extreme::kMin ? ScanAs<Extreme::kMin>(impl->directory, desc, range, nullEliminated, best)
                                  : ScanAs<Extreme::kMax>(impl->directory, desc, range, nullEliminated, best);
}

}  // namespace tmptbl
