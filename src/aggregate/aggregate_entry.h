// What every aggregate does before and around its work: the checks of its
// arguments, in the order that keeps the caller's values untouched when it
// refuses, and the cursor it puts back on every way out (CursorKeeper).
//
// Order of the checks: a missing result or null-eliminated pointer is a bad
// argument before anything is written (getColumn treats a missing value the
// same way); then the null-eliminated flag is cleared; then a table without
// rows to read refuses silently; then the column and both bounds must lie in
// the table (40971). None of them makes an account call but the report.
#pragma once

#include "KySqlData.h"
#include "foundation/guarded.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"

namespace tmptbl {

// The rows an aggregate visits: lo..hi, both inclusive, lo <= hi.
struct AggregateRange {
  TovLong lo;
  TovLong hi;
};

// Runs the entry checks. True, with *range set (the smaller bound first),
// when the aggregate may go on into its guarded section; false when it is
// to return false at once: silently for a table that is not filled, after
// reporting 40971 (thrown when the account asks for it) for a missing
// pointer, a column the table does not have, or a bound outside
// 0..rowCount-1.
bool AcceptAggregate(const TempTableImpl* impl, const void* result, ETovBoolean* nullEliminated,
                     unsigned column, TovLong from, TovLong to, AggregateRange* range);

// Runs an aggregate: the entry checks, then body(op, range) (returning a
// GuardedExit<ETovBoolean>) as the guarded operation, with the cursor kept
// and put back before a code goes on to the caller.
template <typename Body>
ETovBoolean RunAggregate(TempTableImpl* impl, const void* result, ETovBoolean* nullEliminated, unsigned column,
                         TovLong from, TovLong to, Body&& body) {
  AggregateRange range;
  if (!AcceptAggregate(impl, result, nullEliminated, column, from, to, &range)) return eTovFalse;
  GuardedOp<ETovBoolean> op(eTovFalse);
  return op.Run(
      [&]() -> GuardedExit<ETovBoolean> {
        CursorKeeper cursor(impl->directory);
        return body(op, range);
      },
      [](int code) { return PassOn(code); });
}

}  // namespace tmptbl
