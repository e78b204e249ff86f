// agg: the library's aggregates over a column, for the whole table (or
// --rows FROM:TO) or for each group of rows equal on the --group-by columns.
//
// Without --group-by: one line, `value,null_eliminated` for each aggregate
// asked for (null_eliminated: true when a NULL was left out). A table
// without rows is answered without asking the library (which takes no table
// that holds no rows), as the library answers a range of NULLs.
//
// With --group-by, as SQL's GROUP BY: a header, then one row per group in
// the order of its key (NULL groups first), its key columns (spelled as the
// group's first row has them) and its aggregates. It is built on the
// library: the table sorted by the key columns into runs of equal rows
// (SortIntoRuns), then each aggregate over each run's row range.
#include <string>

#include "aggregates.h"
#include "commands.h"
#include "keys.h"
#include "sorting.h"
#include "tmptbl/error_codes.h"

namespace tbltool {
namespace {

int Ungrouped(LoadedTable& t, const Invocation& call, const std::vector<AggregateSpec>& specs,
              CsvWriter& out, RunStats& stats) {
  const TovLong rows = t.table->getRowQty();
  RowRange range{0, rows - 1};
  if (!call.rows.empty()) range = ParseRowRange(call.rows, rows);
  stats.StartOperation();
  for (const AggregateSpec& spec : specs) {
    const AggregateValue value =
        rows > 0 ? ComputeAggregate(*t.table, spec, static_cast<TovLong>(range.from),
                                    static_cast<TovLong>(range.to))
                 : EmptyAggregate(spec);
    WriteAggregate(out, spec, value);
    out.Raw(value.nullEliminated ? "true" : "false");
  }
  stats.EndOperation(1);
  out.EndLine();
  return kExitOk;
}

int Grouped(LoadedTable& t, const Invocation& call, const std::vector<AggregateSpec>& specs,
            CsvWriter& out, RunStats& stats) {
  if (!call.rows.empty()) {
    throw UsageError("--rows takes rows by number and --group-by by their values: give one "
                     "(--where chooses rows by value)");
  }
  std::vector<SortKey> keys;
  std::vector<ColumnSpec> header;
  for (int column : ParseColumnList(t.columns, call.groupBy, "--group-by")) {
    keys.push_back(SortKey{column, false, false});
    header.push_back(t.columns[static_cast<std::size_t>(column)]);
  }
  std::vector<ValuePtr> keyValues;
  for (const ColumnSpec& column : header) {
    keyValues.push_back(NewValue(column.type));
    if (keyValues.back() == nullptr) throw kTovNoMemory;
  }
  for (const AggregateSpec& spec : specs) header.push_back(ColumnSpec{spec.name, spec.resultType});
  stats.StartOperation();
  const std::vector<RowRange> runs = SortIntoRuns(*t.table, keys);
  out.Header(header);
  for (const RowRange& run : runs) {
    const auto from = static_cast<TovLong>(run.from), to = static_cast<TovLong>(run.to);
    // The key is read before the aggregates: a distinct one reorders the run.
    if (t.table->Absolute(from) != eTovTrue) throw Refused("read a row");
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (t.table->getColumn(keys[k].column, keyValues[k].get()) != eTovTrue) throw Refused("read a row");
      out.Field(*keyValues[k], header[k].type);
    }
    for (const AggregateSpec& spec : specs) WriteAggregate(out, spec, ComputeAggregate(*t.table, spec, from, to));
    out.EndLine();
  }
  stats.EndOperation(runs.size());
  return kExitOk;
}

}  // namespace

int Aggregate(std::vector<LoadedTable>& tables, const Invocation& call, CsvWriter& out,
              RunStats& stats) {
  LoadedTable& t = tables[0];
  const std::vector<AggregateSpec> specs =
      ParseAggregates(t.columns, t.largestInt, call.fns, call.aggregateColumns, call.distinct);
  if (call.groupBy.empty()) return Ungrouped(t, call, specs, out, stats);
  return Grouped(t, call, specs, out, stats);
}

}  // namespace tbltool
