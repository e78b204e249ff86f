// Test helpers: sort keys as a test writes them, criteria lists made from
// them, and the keys a list holds, read back without the list's checks.
//
//   CriteriaPtr list = MakeCriteria({{1, eTovDescending}, {0, eTovAscending, 1}});
//   ASSERT_TRUE(list);
//   EXPECT_EQ(KeysOf(*list), (Keys{{1, eTovDescending}, {0, eTovAscending, 1}}));
//
// Lists come from the host allocator: make them inside a HostTestScope and let
// them go before it ends.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "KySqlData.h"
#include "order/criteria_access.h"
#include "tmptbl/tmptbl.h"

namespace tmptbl_test {

// One sort key: column, direction (any word; only -1 descends) and collation
// (the column's own unless given).
struct Key {
  std::uint32_t column;
  ETovOrderSpec direction = eTovAscending;
  TovULong collation = CTovOrderCriterias::kColumnCollation;
  bool operator==(const Key&) const = default;
};
using Keys = std::vector<Key>;

inline void PrintTo(const Key& k, std::ostream* out) {
  *out << "{" << k.column << ", " << k.direction << ", " << k.collation << "}";
}

using CriteriaPtr = std::unique_ptr<CTovOrderCriterias>;

// A list holding `keys` in slot order; null when the host gave no memory or
// a slot was refused.
inline CriteriaPtr MakeCriteria(const Keys& keys) {
  CriteriaPtr list(new CTovOrderCriterias(static_cast<unsigned>(keys.size())));
  if (!list) return nullptr;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (list->setCriteria(static_cast<unsigned>(k), keys[k].column, keys[k].direction,
                          keys[k].collation) != eTovTrue) {
      return nullptr;
    }
  }
  return list;
}

// The records of a list, read without its checks (empty without an array).
inline Keys KeysOf(const CTovOrderCriterias& list) {
  using tmptbl::CriteriaAccess;
  Keys keys;
  const auto* records = CriteriaAccess::Records(list);
  if (records == nullptr) return keys;
  for (unsigned k = 0; k < CriteriaAccess::Count(list); ++k) {
    keys.push_back(Key{records[k].column, static_cast<ETovOrderSpec>(records[k].direction),
                       records[k].collation});
  }
  return keys;
}

}  // namespace tmptbl_test
