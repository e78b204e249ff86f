// Multisets of rows under the tables' equality of rows: equal in every
// column under the column's collation (nulls equal, -0 = +0, NaN = NaN, time
// zones left out of the comparison), as the relational operators count them.
// And what each operator's result holds, as counts per class of equal rows.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "table_model.h"

namespace tmptbl_fuzz {

enum class SetOperator { kDistinct, kUnion, kUnionAll, kExcept, kExceptAll, kIntersect, kIntersectAll };
inline constexpr unsigned kSetOperatorCount = 7;

// Strict order of rows by all columns, ascending, each column's collation.
class RowOrder {
 public:
  explicit RowOrder(const TableRules& rules) : rules_(&rules), all_(rules.FullRow()) {}
  bool operator()(const ModelRow& a, const ModelRow& b) const { return rules_->CompareRows(a, b, all_) < 0; }
  bool Equal(const ModelRow& a, const ModelRow& b) const { return rules_->CompareRows(a, b, all_) == 0; }

 private:
  const TableRules* rules_;
  Criteria all_;
};

// Rows per class of equal rows; the key is one row of the class.
using RowCounts = std::map<ModelRow, std::int64_t, RowOrder>;

RowCounts CountRows(const RowOrder& order, const std::vector<ModelRow>& rows);
// The counts an operator's result holds for operands counted `a` and `b`
// (Distinct takes `a` alone).
RowCounts ResultCounts(SetOperator op, const RowCounts& a, const RowCounts& b);
// Whether two counts hold the same classes, each as often.
bool SameCounts(const RowCounts& x, const RowCounts& y);

}  // namespace tmptbl_fuzz
