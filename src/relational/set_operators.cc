// Distinct and the set operators: Union, UnionAll, Except, ExceptAll,
// Intersect, IntersectAll.
//
// Over two filled operands each (but UnionAll) sorts both operands into runs
// under the left operand's full-row criteria and is its rule over the run
// merge (order/run_merge.h): A's runs are walked once, clearing their marks,
// and the position in B only moves forward. A run is represented by its
// first row (an A run) or, for the unmatched B runs a union copies, its
// last. Results reference A's stored
// rows; only a union copies B's rows, into the arena it shares with A.
// Operands that are not both filled are answered by each operator's case
// table: an empty table with one operand's columns, a copy, or a Distinct.
//
// Each runs as one guarded operation; on any failure the result built so far
// is destroyed, the full-row criteria deleted, and the operands left with no
// marks and never looking searchable when half-sorted (SortedOperand).
#include <memory>

#include "foundation/error_codes.h"
#include "foundation/guarded.h"
#include "foundation/report.h"
#include "order/full_row_criteria.h"
#include "order/run_merge.h"
#include "order/runs.h"
#include "order/sorted_operand.h"
#include "order/table_sort.h"
#include "relational/steps.h"
#include "storage/derived_table.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {
namespace {

using CriteriaPtr = std::unique_ptr<CTovOrderCriterias>;

enum class SetOp { kUnion, kUnionAll, kExcept, kExceptAll, kIntersect, kIntersectAll };

// What the case tables answer.
enum class Answer {
  kMerge,          // both filled: the operator's own rule
  kNoOperand,      // both missing: 40972
  kDistinctLeft,   // A.Distinct(), called after the operator's guard is left
  kDistinctRight,  // B.Distinct()
  kCopyLeft,       // a copy of A
  kCopyRight,      // a copy of B
  kEmptyLeft,      // an empty table with A's columns
  kEmptyRight,     // an empty table with B's columns
};

// The case table of each operator, for the operands that are not both
// filled.
Answer CaseFor(SetOp op, Operand a, Operand b) {
  using O = Operand;
  if (a == O::kMissing && b == O::kMissing) return Answer::kNoOperand;
  if (a == O::kFilled && b == O::kFilled) return Answer::kMerge;
  const bool all = op == SetOp::kUnionAll || op == SetOp::kExceptAll;
  const Answer wholeLeft = all ? Answer::kCopyLeft : Answer::kDistinctLeft;
  const Answer wholeRight = all ? Answer::kCopyRight : Answer::kDistinctRight;
  switch (op) {
    case SetOp::kUnion:
    case SetOp::kUnionAll:
      if (a == O::kFilled) return wholeLeft;
      if (b == O::kFilled) return wholeRight;
      return a == O::kMissing ? Answer::kEmptyRight : Answer::kEmptyLeft;
    case SetOp::kExcept:
    case SetOp::kExceptAll:
      if (a == O::kMissing) return Answer::kEmptyRight;
      return a == O::kFilled ? wholeLeft : Answer::kEmptyLeft;
    case SetOp::kIntersect:
    case SetOp::kIntersectAll:
      return a == O::kMissing ? Answer::kEmptyRight : Answer::kEmptyLeft;
  }
  return Answer::kNoOperand;
}

// Union: each A run once, then a copy of each B run that equals no A run.
// B's matched runs lose their marks in the first phase; the second copies
// the last row of every run still marked, B's cursor put on it as the rule
// says.
bool UnionRuns(RunMerge& m, CTovTempTable& b, ResultBuilder& out) {
  for (; m.Valid(); m.Next()) {
    if (m.SeekB() == RunMerge::Seek::kMatch) {
      m.ClearMarkOfB();  // matched: not copied
      m.NextB();
    }
    if (!out.Append(m.rowA())) return false;
  }
  const TempTableImpl* implB = TableAccess::Impl(b);
  RowDirectory* dir = implB->directory;
  const TovLong last = dir->rowCount - 1;
  for (TovLong j = 0; j <= last;) {
    const TovLong f = NextMarked(dir, j, last);
    if (!RowEntryMarked(RowDirRef(dir, f))) break;
    RowEntryClearMark(RowDirRef(dir, f));
    RowDirMoveCursor(dir, f);
    if (!out.AppendCopy(*implB->descriptor->state(), dir->current)) return false;
    j = f + 1;
  }
  return true;
}

// UnionAll: every A row by reference, then a copy of every B row, each in
// its directory's order, each operand's cursor put on the row taken; nothing
// is sorted.
bool UnionAllRows(CTovTempTable& a, CTovTempTable& b, ResultBuilder& out) {
  RowDirectory* dirA = TableAccess::Impl(a)->directory;
  for (TovLong i = 0; i < dirA->rowCount; ++i) {
    RowDirMoveCursor(dirA, i);
    if (!out.Append(dirA->current)) return false;
  }
  const TempTableImpl* implB = TableAccess::Impl(b);
  for (TovLong j = 0; j < implB->directory->rowCount; ++j) {
    RowDirMoveCursor(implB->directory, j);
    if (!out.AppendCopy(*implB->descriptor->state(), implB->directory->current)) return false;
  }
  return true;
}

// Except (all: ExceptAll): each A run whose value B lacks, once (all: the
// run's length less B's run's, when positive).
bool ExceptRuns(RunMerge& m, bool all, ResultBuilder& out) {
  for (; m.Valid(); m.Next()) {
    const TovLong inA = m.runA().length();
    TovLong count = all ? inA : 1;
    if (m.SeekB() == RunMerge::Seek::kMatch) {
      const TovLong inB = m.runB().length();
      count = all && inA > inB ? inA - inB : 0;
      m.NextB();
    }
    if (!out.Append(m.rowA(), count)) return false;
  }
  return true;
}

// Intersect (all: IntersectAll): each A run whose value B holds, once (all:
// the shorter of the two runs' lengths). The walk ends when B is used up.
bool IntersectRuns(RunMerge& m, bool all, ResultBuilder& out) {
  for (; m.Valid(); m.Next()) {
    const RunMerge::Seek seek = m.SeekB();
    if (seek == RunMerge::Seek::kDone) break;
    if (seek == RunMerge::Seek::kAhead) continue;
    const TovLong inA = m.runA().length(), inB = m.runB().length();
    if (!out.Append(m.rowA(), all ? (inA < inB ? inA : inB) : 1)) return false;
    m.NextB();
  }
  return true;
}

// The merge of two filled operands of one layout, inside the operator's
// guard: the result, or null with the code still to report (0 when the step
// that failed has reported it).
struct MergeOutcome {
  CTovTempTable* result;
  int code;
};

MergeOutcome MergeOperands(SetOp op, CTovTempTable& a, CTovTempTable& b) {
  TablePtr result(NewDerivedTable(a));
  if (result == nullptr) return {nullptr, 0};
  ResultBuilder out(*result);
  if (op == SetOp::kUnionAll) {
    if (!UnionAllRows(a, b, out)) return {nullptr, 0};
    out.Commit();
    return {result.release(), 0};
  }
  CriteriaPtr criteria(NewFullRowCriteria(TableAccess::Impl(a)->descriptor));
  if (criteria == nullptr) return {nullptr, 0};
  SortedOperand sortA(a, SortedOperand::Ending::kOperator), sortB(b, SortedOperand::Ending::kOperator);
  if (!sortA.Open(*criteria) || !sortB.Open(*criteria) || !sortA.Sort() || !sortB.Sort()) {
    return {nullptr, kNoMemory};  // the sort keys or the engine's stacks are missing
  }
  RunMerge merge(a, b, *criteria);
  bool merged = false;
  switch (op) {
    case SetOp::kUnion: merged = UnionRuns(merge, b, out); break;
    case SetOp::kExcept: merged = ExceptRuns(merge, false, out); break;
    case SetOp::kExceptAll: merged = ExceptRuns(merge, true, out); break;
    case SetOp::kIntersect: merged = IntersectRuns(merge, false, out); break;
    case SetOp::kIntersectAll: merged = IntersectRuns(merge, true, out); break;
    case SetOp::kUnionAll: break;
  }
  if (!merged) return {nullptr, 0};
  sortA.Finish();
  sortB.Finish();
  out.Commit();
  return {result.release(), 0};
}

// One set operator, from its first step to the table it hands back.
CTovTempTable* RunSetOperator(SetOp op, CTovTempTable& left, CTovTempTable& right) {
  CTovTempTable* distinctOf = nullptr;
  CTovTempTable* made = RunForResult(
      [&](const GuardedOp<CTovTempTable*>& guard, TablePtr& result) -> GuardedExit<CTovTempTable*> {
        // One table as both operands: the right one is a temporary copy with
        // its own directory, so that the two walks do not share marks.
        TablePtr twin;
        CTovTempTable* b = &right;
        if (&right == &left) {
          twin.reset(NewResultCopy(left));
          if (twin == nullptr) return guard.Reported();
          b = twin.get();
        }
        const Answer answer = CaseFor(op, OperandOf(left), OperandOf(*b));
        switch (answer) {
          case Answer::kNoOperand:
            return guard.Fail(kNoOperand);
          case Answer::kDistinctLeft:
          case Answer::kDistinctRight:
            distinctOf = answer == Answer::kDistinctLeft ? &left : &right;
            return guard.Leave(nullptr);
          case Answer::kCopyLeft:
          case Answer::kCopyRight:
            result.reset(NewResultCopy(answer == Answer::kCopyLeft ? left : right));
            return result != nullptr ? guard.Leave(result.get()) : guard.Reported();
          case Answer::kEmptyLeft:
          case Answer::kEmptyRight:
            result.reset(NewEmptyDerivedTable(answer == Answer::kEmptyLeft ? left : right));
            return result != nullptr ? guard.Leave(result.get()) : guard.Reported();
          case Answer::kMerge:
            break;
        }
        if (!SameLayout(left, *b)) return guard.Fail(kBadArgument);
        const MergeOutcome merged = MergeOperands(op, left, *b);
        result.reset(merged.result);
        if (result != nullptr) return guard.Leave(result.get());
        return merged.code != 0 ? guard.Fail(merged.code) : guard.Reported();
      });
  // Distinct is a guarded operation of its own: it runs after this one left.
  return distinctOf != nullptr ? distinctOf->Distinct() : made;
}

}  // namespace
}  // namespace tmptbl

using namespace tmptbl;

CTovTempTable* CTovTempTable::Distinct() {
  if (OperandOf(*this) != Operand::kFilled) return NewResultCopy(*this);
  return RunForResult(
      [&](const GuardedOp<CTovTempTable*>& guard, TablePtr& result) -> GuardedExit<CTovTempTable*> {
        TablePtr made(NewDerivedTable(*this));
        if (made == nullptr) return guard.Reported();
        ResultBuilder out(*made);
        CriteriaPtr criteria(NewFullRowCriteria(impl_->descriptor));
        if (criteria == nullptr) return guard.Reported();
        SortedOperand sort(*this, SortedOperand::Ending::kOperator);
        if (!sort.Open(*criteria) || !sort.Sort()) return guard.Fail(kNoMemory);
        for (RunCursor run = sort.Runs(RunCursor::Marks::kClear); run.Valid(); run.Next()) {
          RowDirMoveCursor(impl_->directory, run.start());  // each run's first row, emitted from the cursor
          if (!out.Append(impl_->directory->current)) return guard.Reported();
        }
        sort.Finish();
        out.Commit();
        result = std::move(made);
        return guard.Leave(result.get());
      });
}

CTovTempTable* CTovTempTable::Union(CTovTempTable& other) { return RunSetOperator(SetOp::kUnion, *this, other); }

CTovTempTable* CTovTempTable::UnionAll(CTovTempTable& other) {
  return RunSetOperator(SetOp::kUnionAll, *this, other);
}

CTovTempTable* CTovTempTable::Except(CTovTempTable& other) { return RunSetOperator(SetOp::kExcept, *this, other); }

CTovTempTable* CTovTempTable::ExceptAll(CTovTempTable& other) {
  return RunSetOperator(SetOp::kExceptAll, *this, other);
}

CTovTempTable* CTovTempTable::Intersect(CTovTempTable& other) {
  return RunSetOperator(SetOp::kIntersect, *this, other);
}

CTovTempTable* CTovTempTable::IntersectAll(CTovTempTable& other) {
  return RunSetOperator(SetOp::kIntersectAll, *this, other);
}
