// Test helpers for the aggregates: one way to call any of the five, keeping
// the code it threw, its result, the null-eliminated flag and what it wrote,
// and the cursor state a call must put back.
//
//   Aggregated got = Aggregate(*table, Agg::kSum, 0, 0, 2, eTovDistinct);
//   EXPECT_EQ(got.code, 0);
//   EXPECT_EQ(got.value, 3.0);
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "KySqlData.h"
#include "storage/row_directory.h"
#include "support/codes.h"
#include "support/directory.h"
#include "tmptbl/tmptbl.h"

namespace tmptbl_test {

enum class Agg { kMin, kMax, kCount, kSum, kAvg };
inline constexpr Agg kAllAggs[] = {Agg::kMin, Agg::kMax, Agg::kCount, Agg::kSum, Agg::kAvg};
inline const char* NameOf(Agg a) {
  constexpr const char* kNames[] = {"minval", "maxval", "count", "sumval", "avgval"};
  return kNames[static_cast<int>(a)];
}
// Whether an aggregate takes a quantifier.
inline bool TakesQuantifier(Agg a) { return a == Agg::kCount || a == Agg::kSum || a == Agg::kAvg; }

// Calls one aggregate. `result` receives the value (count: `counted`).
inline ETovBoolean CallAggregate(CTovTempTable& t, Agg a, unsigned column, CTovData* result, TovLong* counted,
                                 TovLong from, TovLong to, ETovSetQuant q, ETovBoolean* nullEliminated) {
  switch (a) {
    case Agg::kMin: return t.minval(column, result, from, to, nullEliminated);
    case Agg::kMax: return t.maxval(column, result, from, to, nullEliminated);
    case Agg::kCount: return t.count(column, counted, from, to, q, nullEliminated);
    case Agg::kSum: return t.sumval(column, result, from, to, q, nullEliminated);
    case Agg::kAvg: return t.avgval(column, result, from, to, q, nullEliminated);
  }
  return eTovFalse;
}

// What a call over a numeric column gave: `value` is the double result
// (count: the count), nullopt when the result value is null.
struct Aggregated {
  int code = 0;
  ETovBoolean result = eTovFalse;
  ETovBoolean nullEliminated = eTovFalse;
  std::optional<double> value;
  bool operator==(const Aggregated&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Aggregated& a) {
  out << "{code " << a.code << ", result " << a.result << ", nullEliminated " << a.nullEliminated << ", value ";
  if (a.value) return out << *a.value << "}";
  return out << "null}";
}

// Calls `a` with a CTovDouble result preset to `preset` (count: a count
// preset to it) and reads back what the call left there.
inline Aggregated Aggregate(CTovTempTable& t, Agg a, unsigned column, TovLong from, TovLong to,
                            ETovSetQuant q = eTovAll, double preset = -99) {
  CTovDouble result(preset);
  TovLong counted = static_cast<TovLong>(preset);
  ETovBoolean nullEliminated = eTovUnknown;
  Aggregated got;
  got.result =
      CatchCode(&got.code, [&] { return CallAggregate(t, a, column, &result, &counted, from, to, q, &nullEliminated); });
  got.nullEliminated = nullEliminated;
  if (a == Agg::kCount) {
    got.value = counted;
  } else if (result.isNull() != eTovTrue) {
    got.value = result.getValue();
  }
  return got;
}

// The cursor as the aggregates must put it back: its row number and whether
// there was a current row.
struct CursorState {
  TovLong cursor;
  bool hasRow;
  bool operator==(const CursorState&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const CursorState& c) {
  return out << "{cursor " << c.cursor << (c.hasRow ? ", row}" : ", no row}");
}
inline CursorState CursorOf(const CTovTempTable& t) { return {Dir(t)->cursor, Dir(t)->current != nullptr}; }

// Whether two doubles are the same result: equal, or both NaN.
inline bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace tmptbl_test
