// tmptbl's side of the suite: tables loaded from the suite's data, and the
// timed forms of its operations. Every figure is the whole query as an
// engine would run it, down to reading every column of every result row.
#pragma once

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "KySqlData.h"
#include "KySqlDataTesting.h"
#include "dataset.h"
#include "measured.h"
#include "tmptbl/tmptbl.h"

namespace bench {

std::vector<ColumnType> TypesOf(const Table& table);

// One data value for each column of a row, of the column's type: the
// values an Insert takes and the ones getColumn reads into.
class RowValues {
 public:
  explicit RowValues(const std::vector<ColumnType>& types);
  RowValues(const RowValues&) = delete;
  RowValues& operator=(const RowValues&) = delete;

  // The table's row `row` into the values.
  void Set(const Table& table, std::size_t row);
  // Every column of the table's current row into the values.
  void Read(CTovTempTable& table);
  void Capture(CapturedRow& row) const;
  // The values as a row for Insert and Search.
  const CTovIRow& AsRow() const { return row_; }

 private:
  std::vector<ColumnType> types_;
  std::vector<std::unique_ptr<CTovData>> values_;
  CTovIRow row_;
  std::u16string buffer_;  // a text on its way in
};

struct LoadedTable {
  const Table* source = nullptr;
  std::unique_ptr<CTovTempTable> table;
  double bytesPerRow = 0;  // the host allocator's live bytes it took, per row
};

// Builds a filled table of `source`'s columns and rows.
LoadedTable LoadTmptbl(const Table& source);

// First to last row, every column of each: the outcome of a query.
Outcome ScanRows(CTovTempTable& table, const std::vector<ColumnType>& types);

// A sort key: a column and the collation it sorts under.
struct SortKey {
  unsigned column;
  TovULong collation = CTovOrderCriterias::kColumnCollation;
};

// What a timed part works on: a table filled anew from the loaded table's
// source before the clock (what an engine does: fill, then sort; no other
// table shares its rows), or a copy of the loaded table (which shares its
// rows, and keeps the insertion order for the next run).
enum class Fill { kAnew, kCopy };
std::unique_ptr<CTovTempTable> OperandOf(const LoadedTable& loaded, Fill fill);

// The timed parts.
//
// initSort, utl_WaveOrderH(eTovWaveSortRuns, 0, n - 1), termSort, then the scan.
Measured SortQuery(const LoadedTable& loaded, const std::vector<SortKey>& keys, Fill fill);
// The scan alone, in insertion order or, with keys, after a sort outside
// the clock.
Measured ScanQuery(const LoadedTable& loaded, const std::vector<SortKey>* sortedBy);
// One Search for each row of `keys` in the table sorted by `sortedBy`
// outside the clock, reading the row found: Outcome rows counts the keys
// found.
Measured SearchQuery(const LoadedTable& loaded, const std::vector<SortKey>& sortedBy, const Table& keys);
// isuniq over every row: Outcome rows 1 when every row is distinct.
Measured IsUniqQuery(const LoadedTable& loaded, Fill fill);
// Create, StartInsert, an Insert for every row, CommitInsert.
Measured InsertQuery(const Table& source);

// An operation that hands back a new table, made from operands of the
// loaded tables (OperandOf) by `make` (which gets them as CTovTempTable&);
// the result is scanned reading every column of `resultTypes`, then deleted.
template <typename Make, typename... Loaded>
Measured DerivedQuery(Make make, const std::vector<ColumnType>& resultTypes, Fill fill, const Loaded&... loaded) {
  auto copies = std::make_tuple(OperandOf(loaded, fill)...);
  Measured m;
  const std::size_t before = HostLiveBytes();
  Stopwatch clock;
  clock.Start();
  CTovTempTable* result = std::apply([&](auto&... copy) { return make(*copy...); }, copies);
  m.growthBytes = static_cast<std::int64_t>(HostLiveBytes() - before);
  if (result != nullptr) m.outcome = ScanRows(*result, resultTypes);
  m.seconds = clock.Stop();
  delete result;
  if (result == nullptr) m.outcome.rows = -1;
  return m;
}

// An aggregate over every row of the loaded table: `aggregate(table, last)`
// gives its outcome (its value as a result row).
template <typename Aggregate>
Measured AggregateQuery(const LoadedTable& loaded, Aggregate aggregate) {
  CTovTempTable copy(*loaded.table);
  const TovLong last = copy.getRowQty() - 1;
  Measured m;
  const std::size_t before = HostLiveBytes();
  Stopwatch clock;
  clock.Start();
  Outcome outcome = aggregate(copy, last);
  m.seconds = clock.Stop();
  m.growthBytes = static_cast<std::int64_t>(HostLiveBytes() - before);
  m.outcome = std::move(outcome);
  return m;
}

}  // namespace bench
