// The aggregates under the fault sweep: every allocation failing and every
// host call throwing in turn, in every account mode, over a distinct count
// (on a table that was sorting and on one that was not), a distinct average
// (numeric and year-month) and a MIN over case-insensitive text. Each run
// ends with the model's value or the documented failure, nothing leaked,
// the cursor back, the rows the same multiset, and the table in the state
// the distinct pass gives: completed on success, as at entry after a code.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "KySqlDataTesting.h"
#include "aggregate/aggregate_harness.h"
#include "foundation/error_codes.h"
#include "support/cell_model.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/fault_sweep.h"

namespace tmptbl {
namespace {

using namespace tmptbl_test;  // NOLINT: the model's and the sweep's names

using Positions = std::vector<TovLong>;

// The rows of one sweep: an integer, a year-month and a case-insensitive
// text column, with nulls and ties (fixed seed).
const Types kTypes = {Type::kInteger, Type::kYm, Type::kTextCi};
ModelRows SweepRows() {
  std::mt19937 rng(2027);
  return RandomRows(kTypes, 9, rng);
}
constexpr TovLong kLo = 2, kHi = 7;

// What the sorting state of a table was at entry.
struct SortState {
  const CTovOrderCriterias* criteria;
  std::uint16_t sortMode;
  Positions marks;
  bool operator==(const SortState&) const = default;
};
SortState SortStateOf(const CTovTempTable& t) { return {Impl(t)->criteria, Impl(t)->sortMode, MarkedRows(t)}; }
void PrintTo(const SortState& s, std::ostream* out) {
  *out << "{criteria " << s.criteria << ", sortMode " << s.sortMode << ", marks";
  for (TovLong p : s.marks) *out << " " << p;
  *out << "}";
}

// The marks of `marks` outside kLo..kHi.
Positions Outside(const Positions& marks) {
  Positions kept;
  for (TovLong p : marks) {
    if (p < kLo || p > kHi) kept.push_back(p);
  }
  return kept;
}

struct Scenario {
  const char* name;
  Agg agg;
  ETovSetQuant q;
  int column;
  bool sorting;           // the table is in a sorting phase with marks
  bool quietFalse;        // a failed allocation may give false without a code
};

// The model's answer: the count, the average (months truncated), or the
// MIN's text, of column `column` over kLo..kHi.
struct Want {
  std::optional<double> number;
  std::u16string text;
};
Want WantFor(const Scenario& s, const ModelRows& rows) {
  const Type type = kTypes[static_cast<std::size_t>(s.column)];
  std::vector<Cell> cells;
  for (TovLong p = kLo; p <= kHi; ++p) {
    const Cell& c = rows[static_cast<std::size_t>(p)][static_cast<std::size_t>(s.column)];
    if (!c.null) cells.push_back(c);
  }
  Want want;
  if (s.agg == Agg::kMin) {
    const Cell* best = nullptr;
    for (const Cell& c : cells) {
      if (best == nullptr || OrderCells(type, c, *best) < 0) best = &c;
    }
    if (best != nullptr) want.text = best->text;
    return want;
  }
  std::stable_sort(cells.begin(), cells.end(), [&](const Cell& a, const Cell& b) { return OrderCells(type, a, b) < 0; });
  std::vector<Cell> distinct;
  for (const Cell& c : cells) {
    if (distinct.empty() || OrderCells(type, distinct.back(), c) != 0) distinct.push_back(c);
  }
  if (s.agg == Agg::kCount) {
    want.number = static_cast<double>(distinct.size());
    return want;
  }
  const auto n = static_cast<std::int64_t>(distinct.size());
  if (type == Type::kYm) {
    std::int64_t months = 0;
    for (const Cell& c : distinct) months += c.whole;
    want.number = n == 0 ? 777.0 : static_cast<double>(months / n);
  } else {
    // Doubles added in the ascending order the pass visits the values in.
    double sum = 0;
    for (const Cell& c : distinct) sum += static_cast<double>(c.whole);
    want.number = n == 0 ? 0.0 : sum / static_cast<double>(n);
  }
  return want;
}

// Whether the table is as a completed call leaves it: a distinct pass's end
// state, or as at entry without one.
bool Completed(const CTovTempTable& t, const Scenario& s, const SortState& entry) {
  if (s.q != eTovDistinct) return SortStateOf(t) == entry;
  if (s.sorting) return SortStateOf(t) == SortState{entry.criteria, entry.sortMode, Outside(entry.marks)};
  const TovULong collation = s.column == 2 ? kTovCollationCaseInsensitive : kTovCollationBinary;
  return KeysOf(*Impl(t)->criteria) == Keys{{static_cast<std::uint32_t>(s.column), eTovAscending, collation}} &&
         Impl(t)->sortMode == 0 && MarkedRows(t).empty();
}

void Sweep(const Scenario& s) {
  SCOPED_TRACE(s.name);
  const ModelRows rows = SweepRows();
  const Want want = WantFor(s, rows);
  ASSERT_TRUE(want.number || s.agg == Agg::kMin);
  SweepFaults([&](FaultRun& run) {
    TablePtr table = MakeModelTable(kTypes, rows);
    ASSERT_TRUE(table);
    if (s.sorting) {
      CriteriaPtr keys = MakeCriteria({{2}, {0, eTovDescending}});
      ASSERT_TRUE(keys);
      ASSERT_EQ(table->initSort(*keys, eTovSortGroupsSearchable), eTovTrue);
      SetMarks(*table, {1, 4, 7, 8});
    }
    ASSERT_EQ(table->Absolute(5), eTovTrue);
    const SortState entry = SortStateOf(*table);
    ValuePool pool;
    CTovData* result = s.column == 1 ? static_cast<CTovData*>(pool.Make<CTovYM>(777, 0))
                       : s.column == 2 ? pool.NullText()
                                       : pool.Make<CTovDouble>(-1.0);
    TovLong counted = -1;
    ETovBoolean flag = eTovUnknown;
    const auto [code, got] = run.Inject([&] {
      return CallAggregate(*table, s.agg, static_cast<unsigned>(s.column), result, &counted, kHi, kLo, s.q, &flag);
    });

    EXPECT_EQ(CursorOf(*table), (CursorState{5, true}));
    const bool distinct = s.q == eTovDistinct;
    if (code == 0 && got == eTovTrue) {
      if (s.agg == Agg::kMin) {
        EXPECT_EQ(std::u16string(static_cast<CTovChar*>(result)->Text().c_str()), want.text);
      } else if (s.agg == Agg::kCount) {
        EXPECT_EQ(counted, static_cast<TovLong>(*want.number));
      } else {
        EXPECT_EQ(s.column == 1 ? static_cast<double>(static_cast<CTovYM*>(result)->Months())
                                : static_cast<CTovDouble*>(result)->getValue(),
                  *want.number);
      }
      EXPECT_TRUE(Completed(*table, s, entry));
    } else {
      EXPECT_TRUE(run.Injected());
      EXPECT_EQ(got, eTovFalse);
      if (code == 0) {
        EXPECT_TRUE(!run.Raises() || s.quietFalse) << "a failure reported without its code";
      } else {
        EXPECT_TRUE(run.IsExpectedCode(code, {kNoMemory})) << code;
      }
      // Keys and sortMode as at entry, and no mark left inside the range
      // once the pass began (none at all on a table that was not sorting).
      // A code from the account's exit comes after the work completed.
      const SortState now = SortStateOf(*table);
      EXPECT_TRUE(now == entry || (distinct && now == SortState{entry.criteria, entry.sortMode, Outside(entry.marks)}) ||
                  (run.ThrowsFromHost() && Completed(*table, s, entry)))
          << testing::PrintToString(now) << " after entry " << testing::PrintToString(entry);
      // An average is handed to `result` only at the end of the work.
      if (s.agg == Agg::kAvg) {
        const double have = s.column == 1 ? static_cast<double>(static_cast<CTovYM*>(result)->Months())
                                          : static_cast<CTovDouble*>(result)->getValue();
        EXPECT_TRUE(have == (s.column == 1 ? 777.0 : -1.0) || (run.ThrowsFromHost() && have == *want.number))
            << have;
      }
    }
    Dir(*table)->current = nullptr;
    EXPECT_TRUE(SameRows(ReadModelRows(*table, kTypes), rows));
  });
}

TEST(AggregateFaults, DistinctCountOnATableThatWasNotSorting) {
  Sweep({"distinct count", Agg::kCount, eTovDistinct, 2, false, false});
}

TEST(AggregateFaults, DistinctCountOnASortingTable) {
  Sweep({"distinct count, sorting", Agg::kCount, eTovDistinct, 0, true, false});
}

TEST(AggregateFaults, DistinctAverage) {
  Sweep({"distinct average of integers", Agg::kAvg, eTovDistinct, 0, false, false});
  Sweep({"distinct average of year-month intervals", Agg::kAvg, eTovDistinct, 1, true, false});
}

// The text read into the result takes memory: without it getColumn, and so
// MIN, gives false without a code.
TEST(AggregateFaults, MinOverText) {
  Sweep({"MIN over text", Agg::kMin, eTovAll, 2, true, true});
}

}  // namespace
}  // namespace tmptbl
