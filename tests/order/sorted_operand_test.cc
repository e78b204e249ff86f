// SortedOperand: the sorts into runs (the whole table, or a range as one
// group) and the state each ending leaves the table in, done or given up at
// each step, on a table that was sorting by keys of its own (with marks
// inside and outside the range) and on one that was not.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "KySqlDataTesting.h"
#include "order/sorted_operand.h"
#include "order/table_sort.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/tables.h"

namespace {

using namespace tmptbl_test;
using tmptbl::SortedOperand;
using Ending = SortedOperand::Ending;

// What a caller reads of the table's sorting state.
struct State {
  std::uint16_t sortMode;
  std::vector<TovLong> marks;
  std::optional<Keys> keys;
  IntRows rows;
  bool operator==(const State&) const = default;
};

State StateOf(CTovTempTable& t) {
  const tmptbl::TempTableImpl* impl = Impl(t);
  std::optional<Keys> keys;
  if (impl->criteria != nullptr) keys = KeysOf(*impl->criteria);
  const std::vector<TovLong> marks = MarkedRows(t);
  return {impl->sortMode, marks, keys, ReadIntRows(t)};
}

void PrintTo(const State& s, std::ostream* out) {
  *out << "mode " << s.sortMode << ", marks " << testing::PrintToString(s.marks) << ", keys "
       << (s.keys ? testing::PrintToString(*s.keys) : "none") << ", rows " << testing::PrintToString(s.rows);
}

const IntRows kRows = {{5}, {3}, {9}, {3}, {1}, {7}, {3}, {2}};
constexpr TovLong kLo = 2, kHi = 6;  // 9 3 1 7 3: sorted 1 3 3 7 9, runs ending at 2, 4, 5, 6
const Keys kOwnKeys = {{0, eTovDescending}};
const Keys kOperationKeys = {{0}};

// A table of kRows, sorting by its own keys with marks at 0, 3 and 7 (or
// not sorting at all).
TablePtr Operand(bool sorting) {
  TablePtr t = MakeIntTable(1, kRows);
  if (t && sorting) {
    CriteriaPtr own = MakeCriteria(kOwnKeys);
    t->initSort(*own, eTovSortPlain);
    SetMarks(*t, {0, 3, 7});
  }
  return t;
}

TEST(SortedOperand, EachEndingLeavesItsStateDoneOrGivenUp) {
  enum class Stop { kBeforeSorting, kSortedGivenUp, kDone };
  const IntRows rangeSorted = {{5}, {3}, {1}, {3}, {3}, {7}, {9}, {2}};
  struct Case {
    const char* name;
    Ending ending;
    bool sorting;
    Stop stop;
    State want;
  } cases[] = {
      // A test ends alike either way.
      {"test, sorting, done", Ending::kTest, true, Stop::kDone, {4, {}, kOwnKeys, rangeSorted}},
      {"test, sorting, given up", Ending::kTest, true, Stop::kBeforeSorting, {4, {}, kOwnKeys, kRows}},
      {"test, not sorting, done", Ending::kTest, false, Stop::kDone, {0, {}, kOperationKeys, rangeSorted}},
      {"test, not sorting, given up sorted", Ending::kTest, false, Stop::kSortedGivenUp,
       {0, {}, kOperationKeys, rangeSorted}},
      // An aggregate puts a sorting table back; it keeps its keys otherwise.
      {"aggregate, sorting, done", Ending::kAggregate, true, Stop::kDone, {1, {0, 7}, kOwnKeys, rangeSorted}},
      {"aggregate, sorting, given up sorted", Ending::kAggregate, true, Stop::kSortedGivenUp,
       {1, {0, 7}, kOwnKeys, rangeSorted}},
      {"aggregate, not sorting, done", Ending::kAggregate, false, Stop::kDone, {0, {}, kOperationKeys, rangeSorted}},
      {"aggregate, not sorting, given up", Ending::kAggregate, false, Stop::kBeforeSorting,
       {0, {}, std::nullopt, kRows}},
      {"aggregate, not sorting, given up sorted", Ending::kAggregate, false, Stop::kSortedGivenUp,
       {0, {}, std::nullopt, rangeSorted}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostTestScope host;
    TablePtr t = Operand(c.sorting);
    ASSERT_TRUE(t);
    CriteriaPtr keys = MakeCriteria(kOperationKeys);
    {
      SortedOperand range(*t, c.ending, kLo, kHi);
      // A lent list is never read while it is lent.
      if (c.ending == Ending::kAggregate || c.sorting) {
        EXPECT_EQ(Impl(*t)->criteria, nullptr);
      }
      if (c.stop != Stop::kBeforeSorting) {
        ASSERT_EQ(range.SortRange(*keys), tmptbl::RunSort::kSorted);
        std::vector<TovLong> ends;
        for (tmptbl::RunCursor run = range.Runs(tmptbl::RunCursor::Marks::kKeep); run.Valid(); run.Next()) {
          ends.push_back(run.end());
        }
        EXPECT_EQ(ends, (std::vector<TovLong>{2, 4, 5, 6}));
      }
      if (c.stop == Stop::kDone) range.Finish();
    }
    EXPECT_EQ(StateOf(*t), c.want);
  }
}

TEST(SortedOperand, AnOperatorsOperandNeverLooksSearchableHalfSorted) {
  // The whole table, as an operator sorts an operand: done, termSort; given
  // up before the group sort, no marks and sortMode 0; after it, sortMode 4.
  // A derived table whose setbounds refuses the group mark inside initSort
  // is given up as an opened sort too: it would otherwise stay in a
  // searchable-looking phase over unsorted rows.
  class RefusingTable : public CTovTempTable {
   public:
    explicit RefusingTable(const CTovTempTable& source) : CTovTempTable(source) {}

   private:
    int setbounds(TovLong, TovLong) override { return 0; }
  };
  const IntRows sorted = {{1}, {2}, {3}, {3}, {3}, {5}, {7}, {9}};
  for (bool sorting : {false, true}) {
    SCOPED_TRACE(sorting ? "a sorting table" : "a table not sorting");
    HostTestScope host;
    CriteriaPtr keys = MakeCriteria(kOperationKeys);
    {
      TablePtr t = Operand(sorting);
      {
        SortedOperand whole(*t, Ending::kOperator);
        ASSERT_TRUE(whole.Open(*keys));
      }
      EXPECT_EQ(StateOf(*t), (State{0, {}, kOperationKeys, kRows}));
    }
    {
      TablePtr t = Operand(sorting);
      {
        SortedOperand whole(*t, Ending::kOperator);
        ASSERT_TRUE(whole.Open(*keys));
        ASSERT_TRUE(whole.Sort());
      }
      EXPECT_EQ(StateOf(*t), (State{4, {}, kOperationKeys, sorted}));
    }
    {
      TablePtr t = Operand(sorting);
      {
        SortedOperand whole(*t, Ending::kOperator);
        ASSERT_TRUE(whole.Open(*keys));
        ASSERT_TRUE(whole.Sort());
        whole.Finish();
      }
      EXPECT_EQ(StateOf(*t), (State{4, {}, kOperationKeys, sorted}));
    }
    {
      TablePtr source = Operand(sorting);
      RefusingTable t(*source);
      const std::optional<Keys> before = StateOf(t).keys;
      {
        SortedOperand whole(t, Ending::kOperator);
        EXPECT_FALSE(whole.Open(*keys));
      }
      EXPECT_EQ(StateOf(t), (State{0, {}, before, kRows}));
    }
  }
}

}  // namespace
