// Counting rows by class, and the operators' results over the counts.
#include "row_multiset.h"

#include <algorithm>

namespace tmptbl_fuzz {

RowCounts CountRows(const RowOrder& order, const std::vector<ModelRow>& rows) {
  RowCounts counts(order);
  // A class seen for the first time starts at count 0, and its first row stays as the key.
  for (const ModelRow& r : rows) ++counts[r];
  return counts;
}

RowCounts ResultCounts(SetOperator op, const RowCounts& a, const RowCounts& b) {
  // The result takes the ordering of `a`, whose TableRules must outlive it.
  RowCounts out(a.key_comp());
  auto in = [](const RowCounts& c, const ModelRow& r) {
    const auto at = c.find(r);
    return at == c.end() ? std::int64_t{0} : at->second;
  };
  switch (op) {
    case SetOperator::kDistinct:
      for (const auto& [r, m] : a) out[r] = 1;
      break;
    case SetOperator::kUnion:
    case SetOperator::kUnionAll:
      for (const auto& [r, m] : a) out[r] += op == SetOperator::kUnion ? 1 : m;
      for (const auto& [r, n] : b) {
        if (op == SetOperator::kUnionAll) {
          out[r] += n;
        } else {
          // Assigned, not added: a class in both operands still counts once.
          out[r] = 1;
        }
      }
      break;
    case SetOperator::kExcept:
    case SetOperator::kExceptAll:
      for (const auto& [r, m] : a) {
        const std::int64_t n = in(b, r);
        // With m = 5 and n = 2, kExceptAll keeps 3 and kExcept none.
        const std::int64_t keep = op == SetOperator::kExcept ? (n == 0 ? 1 : 0) : std::max<std::int64_t>(0, m - n);
        // Classes left with no rows get no entry, since SameCounts compares map sizes.
        if (keep > 0) out[r] = keep;
      }
      break;
    case SetOperator::kIntersect:
    case SetOperator::kIntersectAll:
      for (const auto& [r, m] : a) {
        const std::int64_t n = in(b, r);
        if (n > 0) out[r] = op == SetOperator::kIntersect ? 1 : std::min(m, n);
      }
      break;
  }
  return out;
}

bool SameCounts(const RowCounts& x, const RowCounts& y) {
  if (x.size() != y.size()) return false;
  // Both maps must sort by the same rules for this pairwise walk to line up. Keys are compared
  // with Equal because each map may hold a different row of the class, such as -0 against +0.
  for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
    if (!x.key_comp().Equal(i->first, j->first) || i->second != j->second) return false;
  }
  return true;
}

}  // namespace tmptbl_fuzz
