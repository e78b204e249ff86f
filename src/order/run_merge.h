// A run merge: two operands sorted into runs under one criteria list (the
// left operand's full-row keys), walked together. A's runs are walked once,
// in order, each mark cleared as the walk reaches it; B's position only
// moves forward and B's marks stay. Every operator over two sorted operands
// is a rule over this walk:
//
//   for (RunMerge m(a, b, criteria); m.Valid(); m.Next()) {
//     if (m.SeekB() == RunMerge::Seek::kMatch) { ...; m.NextB(); }
//     ... m.rowA(), m.runA().length(), m.runB().length() ...
//   }
//
// Comparisons: A's run (its first row) against B's run (its first row),
// direction aside, B's rows read with A's layout. Where both operands hold
// key prefixes built under plans that encode every key alike, different
// prefixes decide without the rows (ComparePrefixWords).
//
// Cursors: the walk puts A's cursor on the first row of each A run as it
// reaches it, and B's on the first row of each B run it compares with
// (a directory entry, no row read), as a merge is specified to: the
// operators hand back both operands with their cursors where the merge left
// them, whether or not prefixes decided.
#pragma once

#include "KySqlData.h"
#include "order/runs.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovOrderCriterias.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {

class RunMerge {
 public:
  // REQUIRES: both operands filled, sorted into runs under `criteria`, of one
  // layout. Borrows all three.
  RunMerge(CTovTempTable& a, CTovTempTable& b, const CTovOrderCriterias& criteria);
  RunMerge(const RunMerge&) = delete;
  RunMerge& operator=(const RunMerge&) = delete;

  // A's walk. REQUIRES for all but Valid: Valid().
  bool Valid() const { return runA_.Valid(); }
  const RunCursor& runA() const { return runA_; }
  // A's current run's first row, its representative (A's cursor is on it).
  const unsigned char* rowA() const;
  void Next();

  // Where B stands against A's current run.
  enum class Seek {
    kMatch,  // B's current run equals A's
    kAhead,  // B's current run sorts after A's
    kDone,   // B has no run left
  };
  // Moves B past every run that sorts before A's current run.
  Seek SeekB();
  const RunCursor& runB() const { return runB_; }
  // B's next run. REQUIRES: runB().Valid().
  void NextB() { runB_.Next(); }
  // Clears the mark of B's current run's end (a union's matched run).
  void ClearMarkOfB();

 private:
  // A's current run against B's, B's cursor put on B's run first.
  int Compare();
  void StandOnRunA();

  TempTableImpl* a_;
  TempTableImpl* b_;
  const CTovOrderCriterias& criteria_;
  RunCursor runA_;
  RunCursor runB_;
  const bool prefixes_;  // whether the operands' prefixes may decide
};

}  // namespace tmptbl
