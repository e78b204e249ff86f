// The steps the relational operators share: what an operand is (missing,
// unfilled, filled), whether two operands have one layout, an operand's sort
// and the state it leaves on every way out, emitting a row into a result,
// copying a right operand's row into the left one's arena, and committing a
// result.
//
// An operator over filled operands builds a derived table on the left
// operand, sorts both operands into runs under the left operand's full-row
// criteria, walks the runs with RunCursor and emits references (or, for the
// right operand's rows in a union, copies) into the result. Every step that
// can fail reports its code where it fails; the operator then ends, and the
// objects here put the operands back in a consistent state.
#pragma once

#include <memory>

#include "KySqlData.h"
#include "foundation/guarded.h"
#include "order/runs.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovOrderCriterias.h"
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

// One operand's sort into runs for an operator, and the state it leaves.
// On success Finish closes the sorting phase (termSort: sortMode 4, no
// marks). Any other way out of an opened sort clears every mark and leaves
// sortMode 4 once the group-wise sort returned, 0 before (a half-sorted table
// must never look searchable); the full-row criteria stay installed.
class OperandSort {
 public:
  explicit OperandSort(CTovTempTable& table) : table_(table), impl_(TableAccess::Impl(table)) {}
  OperandSort(const OperandSort&) = delete;
  OperandSort& operator=(const OperandSort&) = delete;
  ~OperandSort();

  // initSort(criteria, 4); false when it refused.
  bool Open(const CTovOrderCriterias& criteria);
  // The group-wise sort of every row, marking every run end; false when it
  // did not run (40968 reported for an engine without stacks).
  bool Sort();
  // termSort.
  void Finish();
  // Ends the operator's hold on the sort and leaves the sorting phase open as
  // it stands (Projection's way: the caller may go on walking it).
  void LeaveOpen() { finished_ = true; }

  CTovTempTable& table() const { return table_; }
  RowDirectory* directory() const { return impl_->directory; }
  TovLong rows() const { return impl_->directory->rowCount; }

 private:
  CTovTempTable& table_;
  TempTableImpl* impl_;
  bool opened_ = false;
  bool sorted_ = false;
  bool finished_ = false;
};

// Puts `table`'s cursor on row n, as Absolute does, and gives its stored row.
// REQUIRES: 0 <= n < the table's row count.
inline const unsigned char* RowAt(CTovTempTable& table, TovLong n) {
  RowDirectory* dir = TableAccess::Impl(table)->directory;
  RowDirMoveCursor(dir, n);
  return dir->current;
}

// Appends a reference to `row` to the result's directory (40968 reported
// when the directory cannot grow).
bool EmitRow(CTovTempTable& result, const unsigned char* row);
// Appends `row` `times` times.
bool EmitRow(CTovTempTable& result, const unsigned char* row, TovLong times);

// Copies `row`, a stored row of `right` (whose layout is the result's), into
// the arena the result shares with the left operand and appends its address:
// exactly the bytes the row occupies (StoredRowLength). False, 40968
// reported, when the arena or the directory gives no memory.
bool CopyRowInto(CTovTempTable& result, const CTovTempTable& right, const unsigned char* row);

// Ends a result's insert phase: filled with rows, empty without.
void CommitResult(CTovTempTable& result);

// Compares a left operand's row with a right operand's (or two of one
// operand's) under the full-row criteria, direction aside, read with the
// left operand's layout.
int CompareOperandRows(const CTovTempTable& left, const CTovOrderCriterias& criteria, const unsigned char* a,
                       const unsigned char* b);

}  // namespace tmptbl
