// Helpers for the tests of sorting fast paths: a table that records every
// call the sort engine makes of its five operations, a sort recorded as a
// whole (calls, permutation, marks, first duplicate), random sort keys, and
// the library's two sorts into runs in the shape the tests use.
//
//   SortWholeIntoRuns  initSort(keys, 4) and the group-wise sort of every row,
//                      as an operator sorts an operand; true when both ran.
//   SortRangeIntoRuns  rows lo..hi as one group, inside the phase a table
//                      already has (as isuniq and the distinct pass sort),
//                      the phase left open afterwards.
//
// Everything here touches the host: use it inside a HostTestScope.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "order/key_prefixes.h"
#include "order/sorted_operand.h"
#include "order/table_sort.h"
#include "storage/table_impl.h"
#include "support/cell_model.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "tmptbl/tmptbl.h"

namespace tmptbl_test {

using tmptbl::TableAccess;

inline constexpr TovULong kOwn = CTovOrderCriterias::kColumnCollation;

// The collations a key on a column of `type` is tried with.
inline std::vector<TovULong> CollationsOf(Type type) {
  if (type == Type::kText || type == Type::kTextCi) return {kOwn, kTovCollationBinary, kTovCollationCaseInsensitive};
  return {kOwn};
}

inline bool SortWholeIntoRuns(CTovTempTable& table, const CTovOrderCriterias& criteria) {
  if (table.initSort(criteria, eTovSortGroupsSearchable) != eTovTrue) return false;
  return tmptbl::SortGroupwise(table, 0, table.getRowQty() - 1) == eTovTrue;
}

inline bool SortRangeIntoRuns(CTovTempTable& table, const CTovOrderCriterias& criteria, TovLong lo, TovLong hi,
                              TovLong* firstDuplicate = nullptr) {
  tmptbl::SortedOperand range(table, tmptbl::SortedOperand::Ending::kOperator, lo, hi);
  const bool sorted = range.SortRange(criteria, firstDuplicate) == tmptbl::RunSort::kSorted;
  range.LeaveOpen();
  return sorted;
}

// A table that records every call the engine makes of its five operations,
// with the positions and the sign of the answer.
class RecordingTable : public CTovTempTable {
 public:
  using Call = std::array<long, 4>;  // operation, two positions, sign of the answer
  explicit RecordingTable(const CTovTempTable& source) : CTovTempTable(source) {}
  std::vector<Call> calls;

 private:
  static long Sign(long r) { return (r > 0) - (r < 0); }
  int compare(TovLong i, TovLong j) override {
    const int r = TableAccess::Compare(*this, i, j);
    calls.push_back({0, i, j, Sign(r)});
    return r;
  }
  void exchange(TovLong i, TovLong j) override {
    calls.push_back({1, i, j, 0});
    TableAccess::Exchange(*this, i, j);
  }
  int PairOrder(TovLong i, TovLong j) override {
    const int r = TableAccess::PairOrder(*this, i, j);
    calls.push_back({2, i, j, Sign(r)});
    return r;
  }
  int setbounds(TovLong lo, TovLong hi) override {
    const int r = TableAccess::SetBounds(*this, lo, hi);
    calls.push_back({3, lo, hi, r});
    return r;
  }
  int getbounds(TovLong* lo, TovLong* hi) override {
    const TovLong from = *lo, to = *hi;
    const int r = TableAccess::GetBounds(*this, lo, hi);
    calls.push_back({4, from, to, r});
    calls.push_back({5, *lo, *hi, 0});
    return r;
  }
};

struct SortRecord {
  std::vector<RecordingTable::Call> calls;
  std::vector<const unsigned char*> rows;
  std::vector<TovLong> marks;
  TovLong firstDuplicate = -1;
  bool operator==(const SortRecord&) const = default;
};

// Sorts a copy of `source` into runs under `keys` (all of it, or lo..hi of
// it), then sorts it again by the second key list inside the phase, as
// isuniq and the distinct pass do.
// `ranked`, when given, tells whether the first sort ranked tied prefixes.
inline SortRecord RecordSort(const CTovTempTable& source, const Keys& keys, const Keys& again, TovLong lo, TovLong hi,
                      bool* ranked = nullptr) {
  RecordingTable table(source);
  CriteriaPtr first = MakeCriteria(keys), second = MakeCriteria(again);
  SortRecord record;
  EXPECT_TRUE(SortWholeIntoRuns(table, *first));
  if (ranked != nullptr) {
    const tmptbl::KeyPrefixes* prefixes = TableAccess::Impl(table)->prefixes;
    *ranked = prefixes != nullptr && prefixes->built && prefixes->ranked;
  }
  record.marks = MarkedRows(table);
  EXPECT_TRUE(SortRangeIntoRuns(table, *second, lo, hi, &record.firstDuplicate));
  record.calls = table.calls;
  record.rows = RowAddresses(table);
  const std::vector<TovLong> marks = MarkedRows(table);
  record.marks.insert(record.marks.end(), marks.begin(), marks.end());
  return record;
}

inline Keys RandomKeys(const Types& types, std::mt19937& rng) {
  Keys keys;
  for (unsigned n = 1 + rng() % 3; n > 0; --n) {
    const auto column = static_cast<std::uint32_t>(rng() % types.size());
    const std::vector<TovULong> collations = CollationsOf(types[column]);
    keys.push_back({column, rng() % 2 == 0 ? eTovAscending : eTovDescending,
                    collations[rng() % collations.size()]});
  }
  return keys;
}

}  // namespace tmptbl_test
