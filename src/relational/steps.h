// The vocabulary the relational operators share: what an operand is to an
// operator (missing, unfilled, filled), whether two operands have one
// layout, and the guarded run that hands a result back.
//
// An operator over filled operands builds a derived table on the left
// operand (storage/derived_table.h: NewDerivedTable, and a ResultBuilder to
// fill it), sorts each operand into runs under the left operand's full-row
// criteria (order/sorted_operand.h: a SortedOperand, which also leaves each
// operand in a consistent state on every way out) and walks the runs (a
// RunCursor, or a RunMerge for two operands, order/run_merge.h). Every step
// that can fail reports its code where it fails; the operator then ends.
#pragma once

#include <memory>

#include "KySqlData.h"
#include "foundation/guarded.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {

using TablePtr = std::unique_ptr<CTovTempTable>;

// Runs `body(guard, result)` as one guarded operation whose success hands
// back the new table the body put in `result` (its last step is
// `return guard.Leave(result.get())`). The table stays owned by `result`
// until the guard has been left, so a code thrown even by the account's own
// exit call destroys it, as the handler does for any code. The table, or
// null.
template <typename Body>
CTovTempTable* RunForResult(Body&& body) {
  TablePtr result;
  GuardedOp<CTovTempTable*> guard(nullptr);
  guard.Run([&]() -> GuardedExit<CTovTempTable*> { return body(guard, result); },
            [&](int code) {
              result.reset();
              return PassOn(code);
            });
  return result.release();
}

// What an operand is to an operator.
enum class Operand {
  kMissing,   // no implementation
  kUnfilled,  // created, inserting, or committed without rows
  kFilled,    // committed with at least one row
};
Operand OperandOf(const CTovTempTable& table);

// Whether two filled operands store their rows alike: the same column count
// and fixed part, and per column the same storage class and slot offset and,
// for packed columns, the same type. A right operand's rows are read with the
// left operand's layout, so operands that differ are refused (40971).
bool SameLayout(const CTovTempTable& left, const CTovTempTable& right);

}  // namespace tmptbl
