// Distinct and the set operators: Union, UnionAll, Except, ExceptAll,
// Intersect, IntersectAll.
//
// Over two filled operands each (but UnionAll) sorts both operands into runs
// under the left operand's full-row criteria and merges the runs: A's runs
// are walked once, clearing their marks, and the position in B only moves
// forward. A run is represented by its first row (an A run) or, for the
// unmatched B runs a union copies, its last. Results reference A's stored
// rows; only a union copies B's rows, into the arena it shares with A.
// Operands that are not both filled are answered by each operator's case
// table: an empty table with one operand's columns, a copy, or a Distinct.
//
// Each runs as one guarded operation; on any failure the result built so far
// is destroyed, the full-row criteria deleted, and the operands left with no
// marks and never looking searchable when half-sorted (OperandSort).
#include <memory>

#include "foundation/error_codes.h"
#include "foundation/guarded.h"
#include "foundation/report.h"
#include "order/full_row_criteria.h"
#include "order/key_prefixes.h"
#include "order/runs.h"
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

// The two sorted operands of a merge, their criteria and its result.
struct Merge {
  CTovTempTable& a;
  CTovTempTable& b;
  const CTovOrderCriterias& criteria;
  CTovTempTable& result;

  // Whether the operands' key prefixes may decide comparisons between them.
  bool prefixes = false;

  RowDirectory* dirA() const { return TableAccess::Impl(a)->directory; }
  RowDirectory* dirB() const { return TableAccess::Impl(b)->directory; }
  TovLong rowsA() const { return dirA()->rowCount; }
  TovLong rowsB() const { return dirB()->rowCount; }
  // A's row `row`, at position `at`, against the first row of B's run `run`.
  // B's cursor is put on that row first, as every comparison of the merge
  // leaves it, whether or not the prefixes decide (a directory entry, no
  // row read). Different prefixes decide without the rows.
  int Compare(TovLong at, const unsigned char* row, const RunCursor& run) const {
    const unsigned char* rowB = RowAt(b, run.start());
    if (prefixes) {
      const TempTableImpl* implA = TableAccess::Impl(a);
      const TempTableImpl* implB = TableAccess::Impl(b);
      if (PrefixesCurrent(implA) && PrefixesCurrent(implB) && PrefixAt(implA, at) && PrefixAt(implB, run.start())) {
        const std::uint64_t x = implA->prefixes->keys[at] & kPrefixValueBits;
        const std::uint64_t y = implB->prefixes->keys[run.start()] & kPrefixValueBits;
        if (x != y) return x < y ? -1 : 1;
      }
    }
    return CompareOperandRows(a, criteria, row, rowB);
  }
};

// Union: each A run once, then a copy of each B run that equals no A run.
// B's matched runs lose their marks in the first phase; the second copies
// the last row of every run still marked.
bool UnionRuns(Merge& m) {
  RunCursor runB(m.dirB(), 0, m.rowsB() - 1, RunCursor::Marks::kKeep);
  for (RunCursor runA(m.dirA(), 0, m.rowsA() - 1, RunCursor::Marks::kClear); runA.Valid(); runA.Next()) {
    const unsigned char* row = RowAt(m.a, runA.start());
    while (runB.Valid()) {
      const int c = m.Compare(runA.start(), row, runB);
      if (c < 0) break;
      if (c == 0) RowEntryClearMark(RowDirRef(m.dirB(), runB.end()));  // matched
      runB.Next();
      if (c == 0) break;
    }
    if (!EmitRow(m.result, row)) return false;
  }
  RowDirectory* dir = m.dirB();
  const TovLong last = m.rowsB() - 1;
  for (TovLong j = 0; j <= last;) {
    const TovLong f = NextMarked(dir, j, last);
    if (!RowEntryMarked(RowDirRef(dir, f))) break;
    RowEntryClearMark(RowDirRef(dir, f));
    if (!CopyRowInto(m.result, m.b, RowAt(m.b, f))) return false;
    j = f + 1;
  }
  return true;
}

// UnionAll: every A row by reference, then a copy of every B row, each in
// its directory's order; nothing is sorted.
bool UnionAllRows(CTovTempTable& a, CTovTempTable& b, CTovTempTable& result) {
  for (TovLong i = 0; i < a.getRowQty(); ++i) {
    if (!EmitRow(result, RowAt(a, i))) return false;
  }
  for (TovLong j = 0; j < b.getRowQty(); ++j) {
    if (!CopyRowInto(result, b, RowAt(b, j))) return false;
  }
  return true;
}

// Except (all: ExceptAll): each A run whose value B lacks, once (all: the
// run's length less B's run's, when positive).
bool ExceptRuns(Merge& m, bool all) {
  RunCursor runB(m.dirB(), 0, m.rowsB() - 1, RunCursor::Marks::kKeep);
  for (RunCursor runA(m.dirA(), 0, m.rowsA() - 1, RunCursor::Marks::kClear); runA.Valid(); runA.Next()) {
    const unsigned char* row = RowAt(m.a, runA.start());
    const TovLong inA = runA.length();
    TovLong count = all ? inA : 1;
    while (runB.Valid()) {
      const int c = m.Compare(runA.start(), row, runB);
      if (c < 0) break;
      if (c == 0) count = all && inA > runB.length() ? inA - runB.length() : 0;
      runB.Next();
      if (c == 0) break;
    }
    if (!EmitRow(m.result, row, count)) return false;
  }
  return true;
}

// Intersect (all: IntersectAll): each A run whose value B holds, once (all:
// the shorter of the two runs' lengths). The walk ends when B is used up.
bool IntersectRuns(Merge& m, bool all) {
  RunCursor runB(m.dirB(), 0, m.rowsB() - 1, RunCursor::Marks::kKeep);
  for (RunCursor runA(m.dirA(), 0, m.rowsA() - 1, RunCursor::Marks::kClear); runA.Valid(); runA.Next()) {
    const unsigned char* row = RowAt(m.a, runA.start());
    if (!runB.Valid()) break;
    int c = m.Compare(runA.start(), row, runB);
    while (c > 0) {
      runB.Next();
      if (!runB.Valid()) return true;
      c = m.Compare(runA.start(), row, runB);
    }
    if (c < 0) continue;
    const TovLong inA = runA.length(), inB = runB.length();
    if (!EmitRow(m.result, row, all ? (inA < inB ? inA : inB) : 1)) return false;
    runB.Next();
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
  if (op == SetOp::kUnionAll) {
    if (!UnionAllRows(a, b, *result)) return {nullptr, 0};
    CommitResult(*result);
    return {result.release(), 0};
  }
  CriteriaPtr criteria(NewFullRowCriteria(TableAccess::Impl(a)->descriptor));
  if (criteria == nullptr) return {nullptr, 0};
  OperandSort sortA(a), sortB(b);
  if (!sortA.Open(*criteria) || !sortB.Open(*criteria) || !sortA.Sort() || !sortB.Sort()) {
    return {nullptr, kNoMemory};  // the sort keys or the engine's stacks are missing
  }
  Merge merge{a, b, *criteria, *result};
  merge.prefixes = PrefixesComparable(TableAccess::Impl(a), TableAccess::Impl(b));
  bool merged = false;
  switch (op) {
    case SetOp::kUnion: merged = UnionRuns(merge); break;
    case SetOp::kExcept: merged = ExceptRuns(merge, false); break;
    case SetOp::kExceptAll: merged = ExceptRuns(merge, true); break;
    case SetOp::kIntersect: merged = IntersectRuns(merge, false); break;
    case SetOp::kIntersectAll: merged = IntersectRuns(merge, true); break;
    case SetOp::kUnionAll: break;
  }
  if (!merged) return {nullptr, 0};
  sortA.Finish();
  sortB.Finish();
  CommitResult(*result);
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
        CriteriaPtr criteria(NewFullRowCriteria(impl_->descriptor));
        if (criteria == nullptr) return guard.Reported();
        OperandSort sort(*this);
        if (!sort.Open(*criteria) || !sort.Sort()) return guard.Fail(kNoMemory);
        for (RunCursor run(impl_->directory, 0, impl_->directory->rowCount - 1, RunCursor::Marks::kClear);
             run.Valid(); run.Next()) {
          if (!EmitRow(*made, RowAt(*this, run.start()))) return guard.Reported();
        }
        sort.Finish();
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
