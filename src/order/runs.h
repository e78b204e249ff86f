// Runs: sorting a table into runs of equal rows, and walking them.
//
// A run is a maximal sequence of neighbouring rows that compare equal under
// the criteria a table was sorted by; after a sort into runs exactly the run
// ends carry the mark bit of their directory entry. The relational operators,
// the uniqueness test and the aggregates' distinct pass all sort this way and
// then walk the runs from mark to mark with a RunCursor.
#pragma once

#include <cstdint>

#include "KySqlData.h"
#include "order/table_sort.h"
#include "storage/row_directory.h"
#include "tmptbl/CTovOrderCriterias.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {

// How a sort into runs ended.
enum class RunSort {
  kSorted,     // every run end of the range is marked
  kNotOpened,  // initSort or setCriteria refused (a criteria copy without
               // memory reports 40968 there)
  kNotMarked,  // the table's setbounds refused the range's mark
  kNotSorted,  // the group-wise sort did not run: the engine has no stacks
               // (40968 reported) or setbounds refused a run
};

// Sorts every row of `table` (filled) into runs under `criteria`: initSort
// with the searchable group mode (every mark cleared, the last row marked,
// the criteria copied in, the sorting phase open), then the group-wise sort
// of the whole table, which marks every run end.
RunSort SortIntoRuns(CTovTempTable& table, const CTovOrderCriterias& criteria);

// Sorts rows lo..hi of `table` (filled; 0 <= lo <= hi < rowCount) into runs
// under `criteria`, as one group: a table already sorting takes `criteria`
// by setCriteria and keeps its phase and the marks outside the range; any
// other opens a sorting phase with initSort. The marks inside lo..hi - 1 are
// cleared and hi is marked (by the table's setbounds), so earlier group ends
// do not split the range. *firstDuplicate (if given) gets the first row of
// the first run of two or more rows (hi + 1 when there is none).
RunSort SortRangeIntoRuns(CTovTempTable& table, const CTovOrderCriterias& criteria, TovLong lo, TovLong hi,
                          TovLong* firstDuplicate = nullptr);

// A walk over the runs of rows lo..hi of a directory sorted into runs. The
// current run is [start(), end()]; its end is the first marked row at or
// after its start, and never past hi, even where a mark should have been.
// With Marks::kClear each run's mark is cleared as the walk reaches it.
class RunCursor {
 public:
  enum class Marks { kClear, kKeep };

  RunCursor(RowDirectory* dir, TovLong lo, TovLong hi, Marks marks)
      : dir_(dir), hi_(hi), start_(lo), end_(lo), clear_(marks == Marks::kClear) {
    if (Valid()) FindEnd();
  }

  bool Valid() const { return start_ <= hi_; }
  TovLong start() const { return start_; }
  TovLong end() const { return end_; }
  // Rows in the current run.
  TovLong length() const { return end_ - start_ + 1; }
  // REQUIRES: Valid().
  void Next() {
    start_ = end_ + 1;
    if (Valid()) FindEnd();
  }

 private:
  // The walk's callers read the rows of each run: the rows a few places on
  // are fetched ahead, never past hi.
  void FindEnd() {
    end_ = NextMarked(dir_, start_, hi_);
    if (clear_) RowEntryClearMark(RowDirRef(dir_, end_));
    const std::int64_t ahead = std::int64_t{end_} + kRowsFetchedAhead;
    if (ahead <= hi_) RowDirFetchAhead(dir_, ahead);
  }

  RowDirectory* dir_;  // borrowed
  TovLong hi_;
  TovLong start_;
  TovLong end_;
  bool clear_;
};

}  // namespace tmptbl
