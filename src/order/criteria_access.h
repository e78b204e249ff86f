// CriteriaAccess: unchecked reads of a criteria list's records, for the
// table's row comparison, which reads every criterion of every comparison and
// has made the list's checks once, when it installed the list.
//
// What stays true: a list that holds its records has count records (at least
// one, also for a list of 0 slots), each three 32-bit words in the order
// column, direction, collation; a list without records has a null array and
// any count. The reads below check nothing and report nothing.
#pragma once

#include "tmptbl/CTovOrderCriterias.h"

namespace tmptbl {

struct CriteriaAccess {
  // One criterion record: column, direction (an ETovOrderSpec's bits; all set
  // is descending), collation (CTovOrderCriterias::kColumnCollation: the
  // column's own).
  using Record = CTovOrderCriterias::Criterion;

  // The list's records, Count() of them; null when the list has no array.
  // Borrowed: valid until the list is assigned or destroyed.
  static const Record* Records(const CTovOrderCriterias& list) { return list.criteria_; }
  // The number of slots (also of a list without records).
  static unsigned Count(const CTovOrderCriterias& list) { return list.count_; }
  // Whether a criterion sorts its column descending: only the direction
  // -1 (all bits set) does; every other word ascends.
  static bool Descending(const Record& record) { return record.direction == 0xFFFFFFFFu; }
  // Whether the list has its array; a list of 0 slots has one. A table
  // installs only lists that hold their records (or, having no slot, have
  // none to lose).
  static bool HoldsRecords(const CTovOrderCriterias& list) { return list.criteria_ != nullptr; }
};

}  // namespace tmptbl
