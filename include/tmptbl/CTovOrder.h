// CTovOrder.h: the abstract sort engine.
//
// Sorts a range of positions (signed 32-bit indexes) of a sequence that a
// derived class owns, reaching it only through the private virtual operations
// compare, exchange and PairOrder; group-wise sorting adds getbounds and
// setbounds. The engine takes no memory while it sorts: its two 31-entry
// stacks of deferred ranges are taken by the constructor.
//
// The contract of a derived class:
// - compare(i, j): negative, 0 or positive as the item at i sorts before,
//   with or after the item at j, under a consistent total preorder.
// - exchange(i, j): swaps the items (i == j leaves them).
// - PairOrder(i, j): compare(i, j), and exchange(i, j) when it is positive;
//   returns the comparison. The default never swaps: a class that sorts must
//   override it.
// - getbounds / setbounds: see utl_WaveOrderH.
// The engine never calls them on a position outside the range it was given.
// An int error code thrown by them passes out of the engine unchanged.
#pragma once

#include "KySqlData.h"
#include "tmptbl/export.h"

// What utl_WaveOrderH does with each group. These numbers are the engine's
// own: they say nothing about initSort's ETovSorting, whose
// eTovSortGroupsSearchable is 4 too. The library's sort passes 4 to both, one
// to make the table one group, the other to sort it and mark its runs.
enum ETovWaveMode : int {
  eTovWaveNothing = 0,   // calls nothing, returns hi + 1
  eTovWaveSort = 1,      // sorts each group
  eTovWaveSortRuns = 4,  // sorts each group and reports its runs of equal
                         // items (so does every value but 0 and 1)
};

namespace tmptbl {
struct OrderAccess;
}

class TMPTBL_API CTovOrder {
 public:
  // Takes both stacks. Never lets an int code out: a stack that cannot be
  // taken stays missing, and such an engine sorts nothing.
  CTovOrder();
  // Copies get fresh, empty stacks of their own (as the default constructor
  // takes them); an assigned engine keeps its own. Stacks are empty between
  // sorts, so nothing of the source's is carried over.
  CTovOrder(const CTovOrder& other);
  CTovOrder& operator=(const CTovOrder& other);
  virtual ~CTovOrder();

  // What utl_WaveOrderH returns when the derived class's setbounds refused.
  static constexpr TovLong kWaveRefused = 0x7FFFFFFF;

  // Sorts positions lo to hi inclusive, ascending under compare. Not stable.
  // Returns 1 when the sort ran (one position counts), whatever compare
  // answered: a class that answers "equal" throughout gets 1 and an
  // unchanged sequence. 0 when lo > hi or a stack is missing; then nothing
  // is called.
  int utl_WaveOrderM(TovLong lo, TovLong hi);

  // Sorts lo..hi group by group, an ETovWaveMode saying what is done with
  // each group the derived class's getbounds gives. In eTovWaveSortRuns mode
  // every sorted group is walked and each run of equal items reported to
  // setbounds, in ascending order. Returns:
  // - the first position of the first run of two or more items
  //   (eTovWaveSortRuns mode only);
  // - hi + 1 otherwise: all items differ, mode eTovWaveSort or
  //   eTovWaveNothing, lo > hi, or getbounds gave no group (then nothing was
  //   sorted: hi + 1 does not tell "sorted" from "did nothing");
  // - kWaveRefused when setbounds refused (the walk stops there).
  TovLong utl_WaveOrderH(int mode, TovLong lo, TovLong hi);

 protected:
  // The topmost deferred range; -1 when none waits.
  TovLong StackTop() const { return stackTop_; }
  // Whether both stacks exist; an engine without them cannot sort.
  bool HasStacks() const { return lowBounds_ != nullptr && highBounds_ != nullptr; }

 private:
  virtual int compare(TovLong i, TovLong j) = 0;
  virtual void exchange(TovLong i, TovLong j);
  virtual int PairOrder(TovLong i, TovLong j);
  // Records that lo..hi form a run of equal items; 1 to go on, 0 to abort.
  virtual int setbounds(TovLong lo, TovLong hi);
  // Called with *lo the first position not yet handled and *hi the hi given
  // to utl_WaveOrderH: 1 with [*lo, *hi] the next group to sort, or 0.
  virtual int getbounds(TovLong* lo, TovLong* hi);

  // Returns hi - lo; sorts the range outright when it holds 2 to 5 positions.
  TovLong PrimeOrder(TovLong lo, TovLong hi);

  // The library's sort code reaches the virtual operations and the stacks
  // through it.
  friend struct tmptbl::OrderAccess;

  TovLong stackTop_;     // index of the topmost deferred range; -1: empty
  TovLong* lowBounds_;   // owned; 31 low ends, then their 31 depths
                         // (partition levels), from TovMemoryMalloc
  TovLong* highBounds_;  // owned; 31 entries from TovMemoryMalloc
};
