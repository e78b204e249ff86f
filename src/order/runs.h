// Runs: walking the runs of equal rows of a table sorted into runs.
//
// A run is a maximal sequence of neighbouring rows that compare equal under
// the criteria a table was sorted by; after a sort into runs (a
// SortedOperand, order/sorted_operand.h) exactly the run ends carry the mark
// bit of their directory entry. The relational operators, the uniqueness
// test and the aggregates' distinct pass all sort this way and then walk the
// runs from mark to mark with a RunCursor; two sorted operands are walked
// together by a RunMerge (order/run_merge.h).
#pragma once

#include <cstdint>

#include "KySqlData.h"
#include "order/table_sort.h"
#include "storage/row_directory.h"

namespace tmptbl {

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
