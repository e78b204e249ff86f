// CTovRow and CTovIRow: the header's two-column example, borrowed values,
// positions outside the row, and rows whose array cannot be taken.
#include <gtest/gtest.h>

#include "KySqlData.h"
#include "KySqlDataTesting.h"

namespace {

TEST(Rows, TwoColumnExample) {
  HostTestScope host;
  CTovInteger id;
  CTovChar name(u"");
  CTovRow columns(2);
  ASSERT_EQ(columns.ColNum(), 2);
  EXPECT_EQ(columns[0].getData(), nullptr);  // host memory is poisoned: set field by field
  columns[0].setData(&id);
  columns[1].setData(&name);
  columns[1].Name() = u"name";
  EXPECT_EQ(columns[0].getData(), &id);
  EXPECT_EQ(columns[1].getData()->isCharacter(), eTovTrue);
  EXPECT_EQ(std::u16string(columns[1].Name().c_str()), u"name");

  CTovInteger v0(42);
  CTovChar v1(u"forty-two");
  CTovIRow values(2);
  ASSERT_EQ(values.ColNum(), 2);
  EXPECT_EQ(values[0], nullptr);
  EXPECT_EQ(values.set(0, &v0), eTovTrue);
  EXPECT_EQ(values.set(1, &v1), eTovTrue);
  EXPECT_EQ(values[0], &v0);  // borrowed: the very value
  EXPECT_EQ(values[1], &v1);
}

TEST(Rows, OutsideTheRow) {
  HostTestScope host;
  CTovInteger v;
  CTovRow columns(1);
  const CTovRow& constColumns = columns;
  CTovIRow values(1);
  for (int k : {-1, 1, 1000, -2147483647 - 1}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(columns[k].getData(), nullptr);
    EXPECT_EQ(constColumns[k].getData(), nullptr);
    EXPECT_EQ(values[k], nullptr);
    EXPECT_EQ(values.set(k, &v), eTovFalse);
  }
  columns[5].setData(&v);  // a misuse the row undoes on the next access
  EXPECT_EQ(columns[6].getData(), nullptr);
  EXPECT_EQ(host.Calls(HostOp::kRow), 4 * 4 + 2);
}

TEST(Rows, WithoutMemoryOrCountTheyHaveNoPositions) {
  HostTestScope host;
  for (int count : {0, -3}) {
    CTovRow columns(count);
    CTovIRow values(count);
    EXPECT_EQ(columns.ColNum(), 0);
    EXPECT_EQ(values.ColNum(), 0);
    EXPECT_EQ(values[0], nullptr);
  }
  host.FailAllocationAfter(0, /*persistent=*/true);
  CTovRow columns(3);
  CTovIRow values(3);
  EXPECT_EQ(columns.ColNum(), 0);
  EXPECT_EQ(values.ColNum(), 0);
  EXPECT_EQ(columns[0].getData(), nullptr);
  EXPECT_EQ(host.InjectedFailures(), 2);
}

TEST(Rows, ObjectsComeFromTheHost) {
  HostTestScope host;
  CTovRow* row = new CTovRow(4);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(host.LeakedBlocks(), 2);  // the object and its array
  delete row;
  host.FailAllocationAfter(0);
  EXPECT_EQ(new CTovIRow(2), nullptr);  // operator new gives null, no constructor runs
}

}  // namespace
