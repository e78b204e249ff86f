// The data values: one total order per family (null first), comparisons and
// assign across families, the type predicates, and the validating setters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "KySqlData.h"
#include "KySqlDataTesting.h"
#include "host_test_util.h"

namespace {

using hosttest::Value;

// The limits sit where int64 and double part ways. kMin64 is -2^63 and a double holds it exactly,
// while kMax64 is 2^63 - 1 and rounds up to 2^63 when converted, so the upper bound of a double
// that fits an integer is exclusive.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

// Values in ascending order; the values of one group are equal.
using Groups = std::vector<std::vector<Value>>;

// The parameter pack lets one group mix pointers to different value types. Each argument is a
// freshly allocated object whose ownership passes to the Value built from it, so a pointer must
// not be given to two groups.
template <typename... V>
std::vector<Value> Group(V*... values) {
  std::vector<Value> g;
  (g.emplace_back(values), ...);
  return g;
}

// Every pair of values answers isEqual and isGreater as their groups' places say.
void ExpectOrder(const Groups& groups) {
  // The loops visit ordered pairs, so both a against b and b against a are checked, and with gi ==
  // gj and i == j a value also meets itself. This catches an answer that is right in one direction
  // alone.
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    for (std::size_t gj = 0; gj < groups.size(); ++gj) {
      for (std::size_t i = 0; i < groups[gi].size(); ++i) {
        for (std::size_t j = 0; j < groups[gj].size(); ++j) {
          SCOPED_TRACE(testing::Message() << "group " << gi << "[" << i << "] against group "
                                          << gj << "[" << j << "]");
          const CTovData& a = *groups[gi][i];
          const CTovData* b = groups[gj][j].get();
          // For a in group 5 and b in group 2 the answers must be false and true; with the two
          // swapped, both must be false. Inside one group isEqual is true and isGreater false.
          EXPECT_EQ(a.isEqual(b), gi == gj ? eTovTrue : eTovFalse);
          EXPECT_EQ(a.isGreater(b), gi > gj ? eTovTrue : eTovFalse);
        }
      }
    }
  }
}

// Both helpers hand back an object the caller must own. The tests pass it straight to Group or to
// a Value.
CTovInteger* I(std::int64_t v) { return new CTovInteger(v); }
CTovDouble* D(double v) { return new CTovDouble(v); }

TEST(TotalOrder, NumbersAcrossIntegerAndDouble) {
  HostTestScope host;
  Groups g;
  g.push_back(Group(new CTovInteger(), new CTovDouble()));  // null, of either type
  g.push_back(Group(D(-kInf)));
  // -2^64 is below what an int64 can hold, so it has to sort before kMin64 without being converted
  // to an integer.
  g.push_back(Group(D(-0x1p64)));
  g.push_back(Group(I(kMin64), D(-0x1p63)));
  // As a double this integer would round to -2^63 and fall together with the group before it, so
  // the mixed comparison has to be exact.
  g.push_back(Group(I(kMin64 + 1)));
  g.push_back(Group(D(-1.5)));
  g.push_back(Group(I(-1), D(-1.0)));
  g.push_back(Group(D(-0.0), D(0.0), I(0)));  // -0 equals +0
  // The smallest positive double must stay apart from zero. Cutting the double down to an integer
  // before comparing would make this value and 0.5 equal to 0.
  g.push_back(Group(D(std::numeric_limits<double>::denorm_min())));
  g.push_back(Group(D(0.5)));
  g.push_back(Group(I(1), D(1.0)));
  g.push_back(Group(I(std::int64_t{1} << 53), D(0x1p53)));
  g.push_back(Group(I((std::int64_t{1} << 53) + 1)));  // not rounded to 2^53 first
  // kMax64 - 1, kMax64 and 2^63 are three neighbouring integers that become the same double, 2^63.
  // Keeping them in three groups shows that integers are not compared with doubles, or with each
  // other, through rounding.
  g.push_back(Group(I(kMax64 - 1)));
  g.push_back(Group(I(kMax64)));
  g.push_back(Group(D(0x1p63)));
  g.push_back(Group(D(kInf)));
  // Sign and payload of a NaN make no difference. The plain == of C++ is false for a NaN even
  // against itself, so an implementation that relied on it would fail on the diagonal of
  // ExpectOrder.
  g.push_back(Group(D(kNaN), D(-kNaN), D(std::nan("1"))));  // NaN equals NaN, after every number
  ExpectOrder(g);
}

TEST(TotalOrder, TextByTheValuesCollation) {
  HostTestScope host;
  auto Bin = [](const char16_t* t) { return new CTovChar(t); };
  auto Ci = [](const char16_t* t) { return new CTovChar(t, kTovCollationCaseInsensitive); };
  Groups binary;
  binary.push_back(Group(new CTovChar()));
  binary.push_back(Group(Bin(u"")));
  // Binary order goes by code unit: 'A' is 0x41 and 'a' is 0x61, so upper case comes first. A
  // prefix precedes its extension, and "abcd" still precedes "abd" because the third letter
  // decides.
  binary.push_back(Group(Bin(u"ABC")));
  binary.push_back(Group(Bin(u"abc")));
  binary.push_back(Group(Bin(u"abcd")));
  binary.push_back(Group(Bin(u"abd")));
  binary.push_back(Group(Bin(u"\u00E9")));
  ExpectOrder(binary);

  Groups folded;
  folded.push_back(Group(new CTovChar(nullptr, kTovCollationCaseInsensitive)));
  folded.push_back(Group(Ci(u"")));
  folded.push_back(Group(Ci(u"abc"), Ci(u"ABC"), Ci(u"aBc")));
  // The place of this group tests folding in isGreater as well as in isEqual. By code units "ABCD"
  // would sort before "abc"; folded, it is "abc" with one letter more.
  folded.push_back(Group(Ci(u"ABCD")));
  folded.push_back(Group(Ci(u"abd"), Ci(u"ABD")));
  // Folding has to reach beyond ASCII: U+00C9 and U+00E9 are the two cases of one letter, and the
  // group still sorts after the plain letters.
  folded.push_back(Group(Ci(u"\u00C9t\u00C9"), Ci(u"\u00E9t\u00E9")));
  ExpectOrder(folded);
}

TEST(TotalOrder, BitStringsBitByBitPrefixFirst) {
  HostTestScope host;
  auto B = [](const char* d) { return new CTovBitString(d); };
  Groups g;
  g.push_back(Group(new CTovBitString()));
  g.push_back(Group(B("")));
  g.push_back(Group(B("0")));
  g.push_back(Group(B("00")));
  // Length counts only when one string is a prefix of the other. Ten zeros are longer than "01"
  // yet sort before it, since the second bit is 0 against 1.
  g.push_back(Group(B("0000000000")));
  g.push_back(Group(B("01")));
  g.push_back(Group(B("1")));
  // The two-argument form takes packed bytes and a number of bits, the first bit being the highest
  // of the byte: 0x80 is 10000000, and its first two bits are "10".
  g.push_back(Group(B("10"), new CTovBitString("\x80", 2)));
  g.push_back(Group(B("10000000")));
  // Nine bits run past one byte. This group and its neighbours, which differ in length or in the
  // ninth bit, check that comparison carries on correctly across the byte boundary.
  g.push_back(Group(B("100000000")));
  g.push_back(Group(B("100000001")));
  g.push_back(Group(B("11")));
  ExpectOrder(g);
}

TEST(TotalOrder, DatesTimesAndTimestamps) {
  HostTestScope host;
  Groups dates;
  dates.push_back(Group(new CTovDate()));
  dates.push_back(Group(new CTovDate(1, 1, 1)));
  dates.push_back(Group(new CTovDate(1999, 12, 31)));
  dates.push_back(Group(new CTovDate(2000, 1, 1)));
  dates.push_back(Group(new CTovDate(2000, 2, 29)));
  dates.push_back(Group(new CTovDate(9999, 12, 31)));
  ExpectOrder(dates);

  using hosttest::TimeWithZone;
  Groups times;  // zones are not compared
  times.push_back(Group(new CTovTime()));
  times.push_back(Group(new CTovTime(0.0), new CTovTime(TimeWithZone(0.0, 3600, 1))));
  times.push_back(Group(new CTovTime(0.25)));
  times.push_back(Group(new CTovTime(TimeWithZone(43200.0, 0, 0)), new CTovTime(43200.0),
                        new CTovTime(TimeWithZone(43200.0, 50400, 1))));
  times.push_back(Group(new CTovTime(86399.999)));
  ExpectOrder(times);

  // The date decides before the time does: 86000 seconds on the first day must sort before 10
  // seconds on the second.
  CTovDate d1(2000, 1, 1), d2(2000, 1, 2);
  CTovTime late(86000.0), early(10.0), zoned = TimeWithZone(10.0, 7200, 0);
  Groups stamps;
  stamps.push_back(Group(new CTovTimestamp()));
  stamps.push_back(Group(new CTovTimestamp(d1, early), new CTovTimestamp(d1, zoned)));
  stamps.push_back(Group(new CTovTimestamp(d1, late)));
  stamps.push_back(Group(new CTovTimestamp(d2, early)));
  ExpectOrder(stamps);
}

TEST(TotalOrder, IntervalsBySignedValue) {
  HostTestScope host;
  // Arguments are a magnitude and a sign, where 1 means negative. Among negative values the larger
  // magnitude sorts first, so 5 months with sign 1 comes before 3 with sign 1.
  auto Y = [](TovULong m, TovULong s) { return new CTovYM(m, s); };
  Groups ym;
  ym.push_back(Group(new CTovYM()));
  // 0xFFFFFFFE is the largest magnitude a year-month value takes, since setValue refuses
  // 0xFFFFFFFF. With both signs in the list, the order must hold over a span wider than 32 bits.
  ym.push_back(Group(Y(0xFFFFFFFE, 1)));
  ym.push_back(Group(Y(5, 1)));
  ym.push_back(Group(Y(3, 1)));
  ym.push_back(Group(Y(0, 0), Y(0, 1)));  // zero has one sign
  ym.push_back(Group(Y(1, 0)));
  ym.push_back(Group(Y(3, 0)));
  ym.push_back(Group(Y(0xFFFFFFFE, 0)));
  ExpectOrder(ym);

  auto T = [](double m, TovULong s) { return new CTovDT(m, s); };
  Groups dt;
  dt.push_back(Group(new CTovDT()));
  dt.push_back(Group(T(5.5, 1)));
  dt.push_back(Group(T(3.25, 1)));
  dt.push_back(Group(T(0.0, 0), T(0.0, 1), T(-0.0, 1)));
  dt.push_back(Group(T(0.125, 0)));
  dt.push_back(Group(T(3.25, 0)));
  dt.push_back(Group(T(1e300, 0)));
  ExpectOrder(dt);
}

TEST(TotalOrder, UnusableValuesOfOneCode) {
  HostTestScope host;
  Groups g;
  g.push_back(Group(new CTovUnusable(-1)));
  g.push_back(Group(new CTovUnusable(-1), new CTovUnusable(-1)));
  // A CTovUnusable starts out null, so both members of the second group must be unpacked before
  // the order check. If either stayed null it would equal the first group; hence the ASSERT.
  ASSERT_EQ(hosttest::Unpack(*g[1][0], hosttest::B({0x01})), eTovTrue);
  ASSERT_EQ(hosttest::Unpack(*g[1][1], hosttest::B({0x01})), eTovTrue);
  ExpectOrder(g);
}

// One value of each family, non-null; and a null one of each.
std::vector<Value> OnePerFamily(bool null) {
  std::vector<Value> v;
  // The null list carries an integer and the other list a double. They are never put side by side
  // because the two share a family and would count as compatible.
  if (null) {
    v.emplace_back(new CTovInteger());
    v.emplace_back(new CTovChar());
    v.emplace_back(new CTovBitString());
    v.emplace_back(new CTovDate());
    v.emplace_back(new CTovTime());
    v.emplace_back(new CTovTimestamp());
    v.emplace_back(new CTovYM());
    v.emplace_back(new CTovDT());
    // Unusable values with different type codes count as different families, so two of them can
    // stand in one list.
    v.emplace_back(new CTovUnusable(0));
    v.emplace_back(new CTovUnusable(-1));
    return v;
  }
  v.emplace_back(new CTovDouble(1.0));
  v.emplace_back(new CTovChar(u"1"));
  v.emplace_back(new CTovBitString("1"));
  v.emplace_back(new CTovDate(2001, 1, 1));
  v.emplace_back(new CTovTime(1.0));
  v.emplace_back(new CTovTimestamp(CTovDate(2001, 1, 1), CTovTime(1.0)));
  v.emplace_back(new CTovYM(1, 0));
  v.emplace_back(new CTovDT(1.0, 0));
  v.emplace_back(new CTovUnusable(0));
  v.emplace_back(new CTovUnusable(-2));
  return v;
}

// Across families nothing is equal, greater, compatible or assignable, nulls
// included; a missing value neither.
TEST(Families, DoNotMix) {
  HostTestScope host;
  for (bool null : {false, true}) {
    std::vector<Value> values = OnePerFamily(null);
    for (std::size_t i = 0; i < values.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "null=" << null << " value " << i);
      CTovData& a = *values[i];
      EXPECT_EQ(a.isEqual(nullptr), eTovFalse);
      EXPECT_EQ(a.isGreater(nullptr), eTovFalse);
      EXPECT_EQ(a.isCompatible(nullptr), eTovFalse);
      EXPECT_EQ(a.assign(nullptr), eTovFalse);
      // A null value is still compatible with itself, so compatibility depends on the family and
      // not on whether a value is present.
      EXPECT_EQ(a.isCompatible(&a), eTovTrue);
      for (std::size_t j = 0; j < values.size(); ++j) {
        if (i == j) continue;
        SCOPED_TRACE(testing::Message() << "against " << j);
        // The packed bytes are taken before the refused assign, because isEqual would overlook a
        // change in a part it does not compare, such as a time's zone.
        const std::vector<unsigned char> before = hosttest::Pack(a);
        EXPECT_EQ(a.isEqual(values[j].get()), eTovFalse);
        EXPECT_EQ(a.isGreater(values[j].get()), eTovFalse);
        EXPECT_EQ(a.isCompatible(values[j].get()), eTovFalse);
        // In the second round both sides are null and assign must still refuse: a null keeps its
        // family and cannot be used to clear a value of another one.
        EXPECT_EQ(a.assign(values[j].get()), eTovFalse);
        EXPECT_EQ(hosttest::Pack(a), before);  // unchanged
      }
    }
  }
}

TEST(Assign, TakesCompatibleValues) {
  HostTestScope host;
  using hosttest::TimeWithZone;
  CTovTime zoned = TimeWithZone(600.0, 3600, 1);
  CTovTimestamp stamp(CTovDate(1970, 1, 1), zoned);
  struct Case {
    const char* name;
    Value target, source, want;  // want: what target equals afterwards
  } cases[] = {
      {"integer from integer", Value(I(1)), Value(I(kMin64)), Value(I(kMin64))},
      {"integer from double, truncated", Value(I(1)), Value(D(-2.9)), Value(I(-2))},
      {"integer from null double", Value(I(1)), Value(new CTovDouble()), Value(new CTovInteger())},
      {"double from integer", Value(D(1)), Value(I(3)), Value(D(3.0))},
      {"double from double", Value(D(1)), Value(D(kNaN)), Value(D(kNaN))},
      {"char", Value(new CTovChar(u"a")), Value(new CTovChar(u"xyz")), Value(new CTovChar(u"xyz"))},
      {"char from null", Value(new CTovChar(u"a")), Value(new CTovChar()), Value(new CTovChar())},
      {"bits", Value(new CTovBitString("1")), Value(new CTovBitString("0110")),
       Value(new CTovBitString("0110"))},
      {"date", Value(new CTovDate(1, 1, 1)), Value(new CTovDate(2024, 2, 29)),
       Value(new CTovDate(2024, 2, 29))},
      {"time", Value(new CTovTime(1.0)), Value(new CTovTime(zoned)), Value(new CTovTime(zoned))},
      {"timestamp", Value(new CTovTimestamp()), Value(new CTovTimestamp(stamp)),
       Value(new CTovTimestamp(stamp))},
      {"ym", Value(new CTovYM(1, 0)), Value(new CTovYM(9, 1)), Value(new CTovYM(9, 1))},
      {"dt", Value(new CTovDT(1, 0)), Value(new CTovDT()), Value(new CTovDT())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The Case is const but the object its target points to is not, so assign may change it. A
    // refusal ends the whole test here, since the checks below would then look at the old value.
    ASSERT_EQ(c.target->assign(c.source.get()), eTovTrue);
    EXPECT_EQ(c.target->isEqual(c.want.get()), eTovTrue);
    EXPECT_EQ(c.target->isNull(), c.want->isNull());
    // isEqual alone would pass a time whose zone was lost in the assignment, because zones are not
    // compared. Comparing the packed forms closes that gap.
    EXPECT_EQ(hosttest::Pack(*c.target), hosttest::Pack(*c.want));  // every component
  }
}

TEST(Assign, RefusesWhatTheTypeCannotHold) {
  HostTestScope host;
  // 2^63 is one more than kMax64 and so the first whole double too large. The target starts at 7
  // to show that a refused assign leaves the old value in place.
  for (double d : {kNaN, kInf, -kInf, 0x1p63, -0x1p64}) {
    SCOPED_TRACE(d);
    CTovInteger target(7);
    CTovDouble source(d);
    EXPECT_EQ(target.assign(&source), eTovFalse);
    EXPECT_EQ(target.getValue(), 7);
  }
  CTovInteger low(0);
  // The lower bound is inclusive: -2^63 is exactly kMin64, so it is taken.
  CTovDouble lowest(-0x1p63);
  EXPECT_EQ(low.assign(&lowest), eTovTrue);
  EXPECT_EQ(low.getValue(), kMin64);
}

TEST(Assign, TextKeepsTheTargetsAttributes) {
  HostTestScope host;
  CTovChar target(u"a", kTovCollationCaseInsensitive, eTovExplicit);
  ASSERT_EQ(target.CharSetName().assign(u"UTF-16"), eTovTrue);
  // The source differs from the target in collation and coercibility as well as in text, so the
  // checks can tell that the text alone was taken over.
  CTovChar source(u"B", 7, eTovImplicit);
  ASSERT_EQ(target.assign(&source), eTovTrue);
  EXPECT_EQ(target.CollIdent(), kTovCollationCaseInsensitive);
  EXPECT_EQ(target.Coercibility(), eTovExplicit);
  EXPECT_EQ(std::u16string(target.Text().c_str()), u"B");
  EXPECT_EQ(std::u16string(target.CharSetName().c_str()), u"UTF-16");
  // The object the method is called on supplies the collation, so isEqual need not be symmetric
  // between texts of different collations: "B" equals "b" one way and not the other.
  CTovChar lower(u"b");
  EXPECT_EQ(target.isEqual(&lower), eTovTrue);  // by the target's collation
  EXPECT_EQ(lower.isEqual(&target), eTovFalse);  // by binary order
}

TEST(Predicates, EachTypeAnswersOneAndImpliesItsClass) {
  HostTestScope host;
  struct Case {
    const char* name;
    Value value;
    TovLong code;
    int predicate;  // which of the six holds: numeric, character, bits, datetime, ym, dt
    TovLong kind;
  } cases[] = {
      {"integer", Value(new CTovInteger()), kTovTypeInteger, 0, 0},
      {"double", Value(new CTovDouble()), kTovTypeDouble, 0, 0},
      {"char", Value(new CTovChar()), kTovTypeChar, 1, 0},
      {"bits", Value(new CTovBitString()), kTovTypeBitString, 2, 0},
      {"date", Value(new CTovDate()), kTovTypeDate, 3, kTovKindDate},
      {"time", Value(new CTovTime()), kTovTypeTime, 3, kTovKindTime},
      {"timestamp", Value(new CTovTimestamp()), kTovTypeTimestamp, 3, kTovKindTimestamp},
      {"ym", Value(new CTovYM()), kTovTypeYearMonth, 4, 0},
      {"dt", Value(new CTovDT()), kTovTypeDayTime, 5, 0},
      {"unusable 0", Value(new CTovUnusable(0)), 0, -1, 0},
      {"unusable -1", Value(new CTovUnusable(-1)), -1, -1, 0},
      {"unusable -2", Value(new CTovUnusable(-2)), -2, -1, 0},
      {"unusable 5 gives 0", Value(new CTovUnusable(5)), 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CTovData& v = *c.value;
    EXPECT_EQ(v.typeCode(), c.code);
    // The order of the calls must match the numbers used in Case::predicate, as the position in
    // this array is compared with that number.
    const ETovBoolean answers[] = {v.isNumeric(), v.isCharacter(), v.isBitString(),
                                   v.isDateTime(), v.isYearMonth(), v.isDayTime()};
    // A predicate of -1 matches no k, so an unusable value must answer false to all six.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(answers[k], k == c.predicate ? eTovTrue : eTovFalse) << k;
    EXPECT_EQ(v.dateTimeKind(), c.kind);
    EXPECT_EQ(v.isNull(), eTovTrue);  // a new value is null
  }
}

TEST(Numbers, DoubleConversions) {
  HostTestScope host;
  struct Case {
    double in;
    bool ok;
    std::int64_t want;
  } cases[] = {
      {1.9, true, 1},        {-1.9, true, -1},      {-0x1p63, true, kMin64},
      {0x1p63, false, 0},    {kNaN, false, 0},      {-kInf, false, 0},
      {0x1p62, true, std::int64_t{1} << 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // The start value 5 is none of the expected results, so a refusal that still wrote something
    // would show.
    CTovInteger v(5);
    EXPECT_EQ(v.setDouble(c.in), c.ok ? eTovTrue : eTovFalse);
    EXPECT_EQ(v.getValue(), c.ok ? c.want : 5);
  }
  CTovInteger n;
  double out = 3;
  EXPECT_EQ(n.getDouble(&out), eTovFalse);  // null
  n.setValue(-4);
  EXPECT_EQ(n.getDouble(nullptr), eTovFalse);
  ASSERT_EQ(n.getDouble(&out), eTovTrue);
  EXPECT_EQ(out, -4.0);
  n.setNull();
  EXPECT_EQ(n.getValue(), 0);

  CTovDouble d;
  EXPECT_EQ(d.getDouble(&out), eTovFalse);
  // A double value accepts a NaN, unlike the integer above, which refuses it because it has no way
  // to hold one.
  EXPECT_EQ(d.setDouble(-kNaN), eTovTrue);
  ASSERT_EQ(d.getDouble(&out), eTovTrue);
  EXPECT_TRUE(std::isnan(out));
  CTovChar text(u"1");
  EXPECT_EQ(text.getDouble(&out), eTovFalse);  // not numeric
  EXPECT_EQ(text.setDouble(1.0), eTovFalse);
}

TEST(Numbers, DoubleArithmetic) {
  HostTestScope host;
  CTovDouble a(1.5), b(2.0), null;
  CTovDouble sum = a + b;
  EXPECT_EQ(sum.getValue(), 3.5);
  EXPECT_EQ((a + null).isNull(), eTovTrue);
  EXPECT_EQ((null + a).isNull(), eTovTrue);
  sum += a;
  EXPECT_EQ(sum.getValue(), 5.0);
  CTovDouble q = sum / 2;
  EXPECT_EQ(q.getValue(), 2.5);
  // Division by zero gives null and not an infinity. The next check, 5.0 / -4 = -1.25, also shows
  // that dividing leaves sum itself unchanged.
  EXPECT_EQ((sum / 0).isNull(), eTovTrue);
  EXPECT_EQ((sum / -4).getValue(), -1.25);
  sum += null;
  EXPECT_EQ(sum.isNull(), eTovTrue);
  // The null from the step before does not stick: assigning a plain number makes the value
  // non-null again.
  sum = 7.0;
  EXPECT_EQ(sum.getValue(), 7.0);
  sum = null;
  EXPECT_EQ(sum.isNull(), eTovTrue);
}

TEST(Intervals, Arithmetic) {
  HostTestScope host;
  CTovYM a(5, 1), b(3, 0), null;
  CTovYM s = a + b;
  EXPECT_EQ(s.Months(), -2);
  EXPECT_EQ((a + null).isNull(), eTovTrue);
  // The sum is 0xFFFFFFFF, one past the largest magnitude allowed, and the result becomes null
  // instead of wrapping round.
  EXPECT_EQ((CTovYM(0xFFFFFFFE, 0) + CTovYM(1, 0)).isNull(), eTovTrue);  // out of range
  // Each operand lies outside the signed 32-bit range although the sum is 0, so the addition needs
  // a wider type.
  EXPECT_EQ((CTovYM(0xFFFFFFFE, 1) + CTovYM(0xFFFFFFFE, 0)).Months(), 0);
  CTovYM zero = CTovYM(3, 1) + CTovYM(3, 0);
  EXPECT_EQ(zero.getSign(), 0u);
  // -7 / 2 is -3.5 and gives -3; rounding down would give -4.
  EXPECT_EQ((CTovYM(7, 1) / 2).Months(), -3);  // truncates toward zero
  EXPECT_EQ((CTovYM(7, 0) / -2).Months(), -3);
  EXPECT_EQ((CTovYM(1, 1) / 2).getSign(), 0u);  // -0 months is 0
  EXPECT_EQ((a / 0).isNull(), eTovTrue);
  s = null;
  EXPECT_EQ(s.isNull(), eTovTrue);
  EXPECT_EQ(s.Months(), 0);

  CTovDT x(1.5, 1), y(0.25, 0), dnull;
  EXPECT_EQ((x + y).Seconds(), -1.25);
  EXPECT_EQ((x + dnull).isNull(), eTovTrue);
  CTovDT z = x + CTovDT(1.5, 0);
  EXPECT_EQ(z.getSign(), 0u);
  // signbit is needed because -0.0 == 0.0 is true, so an equality check would not notice a
  // negative zero left in the magnitude.
  EXPECT_FALSE(std::signbit(z.getMagnitude()));
  // The sum would be 3.4e308, above the largest finite double of about 1.8e308, so it overflows to
  // infinity and is turned into null.
  EXPECT_EQ((CTovDT(1.7e308, 0) + CTovDT(1.7e308, 0)).isNull(), eTovTrue);  // not finite
  EXPECT_EQ((x / 3).Seconds(), -0.5);
  EXPECT_EQ((CTovDT(0.0, 0) / -3).getSign(), 0u);
  EXPECT_EQ((x / 0).isNull(), eTovTrue);
  z = x;
  EXPECT_EQ(z.Seconds(), -1.5);
}

TEST(Components, ValidatingSettersRefuseBadParts) {
  HostTestScope host;
  // The leap-year rows cover the century rule: 2000 divides by 400 and has a 29 February, while
  // 1900 divides by 100 but not by 400 and has none.
  struct DateCase {
    int y, m, d;
    bool ok;
  } dates[] = {
      {2024, 2, 29, true}, {2023, 2, 29, false}, {2000, 2, 29, true},  {1900, 2, 29, false},
      {2023, 4, 31, false}, {2023, 12, 31, true}, {2023, 13, 1, false}, {2023, 0, 1, false},
      {2023, 1, 0, false},  {0, 1, 1, false},     {1, 1, 1, true},      {9999, 12, 31, true},
      {10000, 1, 1, false}, {-1, 1, 1, false},
  };
  for (const DateCase& c : dates) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    CTovDate v(1999, 1, 1);
    EXPECT_EQ(v.setYMD(c.y, c.m, c.d), c.ok ? eTovTrue : eTovFalse);
    EXPECT_EQ(v.Year(), c.ok ? c.y : 1999);
    // Setter and constructor apply the same rule but fail differently: the setter keeps the old
    // date, the constructor yields a null one.
    EXPECT_EQ(CTovDate(c.y, c.m, c.d).isNull(), c.ok ? eTovFalse : eTovTrue);
  }
  CTovDate w;
  EXPECT_EQ(w.setWords(0xFFFFFFFF, 1 * 32 + 1), eTovFalse);  // the null marker word
  EXPECT_EQ(w.setWords(2000, 0xFFFF), eTovFalse);
  EXPECT_EQ(w.isNull(), eTovTrue);
  // The second word packs month * 32 + day, so 2 * 32 + 29 = 93 unpacks to month 2, day 29. The
  // 0xFFFF refused above would be month 2047, day 31.
  ASSERT_EQ(w.setWords(2000, 2 * 32 + 29), eTovTrue);
  EXPECT_EQ(w.Month(), 2);
  EXPECT_EQ(w.Day(), 29);

  struct DTCase {
    double m;
    TovULong s;
    bool ok;
    TovULong sign;
  } dts[] = {
      {1.5, 1, true, 1},  {0.0, 1, true, 0},     {-0.0, 1, true, 0}, {kNaN, 0, false, 0},
      {kInf, 0, false, 0}, {-1.0, 0, false, 0},  {1.0, 2, false, 0}, {1e300, 0, true, 0},
  };
  for (const DTCase& c : dts) {
    SCOPED_TRACE(testing::Message() << "dt " << c.m << " sign " << c.s);
    CTovDT v(9.0, 1);
    EXPECT_EQ(v.setValue(c.m, c.s), c.ok ? eTovTrue : eTovFalse);
    // An accepted zero loses its sign, as in the row {0.0, 1} that expects 0. A refused row must
    // keep the 1 that v was built with.
    EXPECT_EQ(v.getSign(), c.ok ? c.sign : 1u);
    EXPECT_FALSE(std::signbit(v.getMagnitude()));
    EXPECT_EQ(CTovDT(c.m, c.s).isNull(), c.ok ? eTovFalse : eTovTrue);
  }

  struct YMCase {
    TovULong m, s;
    bool ok;
    TovULong sign;
  } yms[] = {
      {3, 1, true, 1}, {0, 1, true, 0}, {0xFFFFFFFF, 0, false, 0}, {0xFFFFFFFE, 1, true, 1}, {1, 2, false, 0},
  };
  for (const YMCase& c : yms) {
    SCOPED_TRACE(testing::Message() << "ym " << c.m << " sign " << c.s);
    CTovYM v(9, 1);
    EXPECT_EQ(v.setValue(c.m, c.s), c.ok ? eTovTrue : eTovFalse);
    EXPECT_EQ(v.getSign(), c.ok ? c.sign : 1u);
    EXPECT_EQ(CTovYM(c.m, c.s).isNull(), c.ok ? eTovFalse : eTovTrue);
  }

  // A time of day runs from 0 inclusive to 86400 exclusive, the number of seconds in a day, so
  // 86400.0 itself is refused.
  for (double t : {-1.0, 86400.0, kNaN, kInf, -0.5}) {
    SCOPED_TRACE(testing::Message() << "time " << t);
    CTovTime v(5.0);
    EXPECT_EQ(v.setTimeOfDay(t), eTovFalse);
    EXPECT_EQ(v.getTimeOfDay(), 5.0);
    EXPECT_EQ(CTovTime(t).isNull(), eTovTrue);
  }
  // A zone is a magnitude from 0 to 50400 seconds, which is 14 hours and still allowed, with a
  // separate sign of 0 or 1. A negative magnitude is refused even where the sign could have
  // expressed it.
  struct ZoneCase {
    double m;
    TovULong s;
    bool ok;
  } zones[] = {
      {50400.0, 1, true}, {50400.5, 0, false}, {kNaN, 0, false}, {-60.0, 0, false}, {60.0, 2, false}, {0.0, 1, true},
  };
  for (const ZoneCase& c : zones) {
    SCOPED_TRACE(testing::Message() << "zone " << c.m << " sign " << c.s);
    CTovTime v = hosttest::TimeWithZone(5.0, 60.0, 1);
    EXPECT_EQ(v.setZone(c.m, c.s), c.ok ? eTovTrue : eTovFalse);
    EXPECT_EQ(v.Zone().getMagnitude(), c.ok ? c.m : 60.0);
  }
}

TEST(Components, TimeZoneAndTimestampParts) {
  HostTestScope host;
  CTovTime t;
  EXPECT_EQ(t.setZone(60.0, 0), eTovFalse);  // a null time takes no zone
  // The time of day has to be set before the zone, and setting it alone leaves the zone absent.
  ASSERT_EQ(t.setTimeOfDay(3600.0), eTovTrue);
  EXPECT_EQ(t.hasZone(), eTovFalse);
  ASSERT_EQ(t.setZone(3600.0, 1), eTovTrue);
  EXPECT_EQ(t.hasZone(), eTovTrue);
  EXPECT_EQ(t.Zone().isNull(), eTovFalse);
  ASSERT_EQ(t.setTimeOfDay(7200.0), eTovTrue);  // the zone stays
  EXPECT_EQ(t.hasZone(), eTovTrue);
  t.setZoneNull();
  EXPECT_EQ(t.hasZone(), eTovFalse);
  EXPECT_EQ(t.isNull(), eTovFalse);
  ASSERT_EQ(t.setZone(60.0, 0), eTovTrue);
  t.setNull();  // a null time has no zone
  EXPECT_EQ(t.hasZone(), eTovFalse);
  EXPECT_EQ(t.Zone().isNull(), eTovTrue);

  CTovTimestamp s;
  CTovDate date(2020, 6, 15);
  CTovTime zoned = hosttest::TimeWithZone(10.0, 600.0, 1);
  // A timestamp needs both parts: a null date or a null time is refused, and the constructor given
  // such a part makes a null timestamp.
  EXPECT_EQ(s.setValue(CTovDate(), zoned), eTovFalse);
  EXPECT_EQ(s.setValue(date, CTovTime()), eTovFalse);
  EXPECT_EQ(CTovTimestamp(date, CTovTime()).isNull(), eTovTrue);
  ASSERT_EQ(s.setValue(date, zoned), eTovTrue);
  EXPECT_EQ(s.DatePart().getMajor(), 2020u);
  EXPECT_EQ(s.DatePart().getMinor(), 6 * 32 + 15);
  EXPECT_EQ(s.TimePart().getTimeOfDay(), 10.0);
  EXPECT_EQ(s.TimePart().Zone().getMagnitude(), 600.0);
  EXPECT_EQ(s.TimePart().Zone().getSign(), 1u);
  s.setNull();
  EXPECT_EQ(s.DatePart().isNull(), eTovTrue);
  EXPECT_EQ(s.TimePart().isNull(), eTovTrue);
}

TEST(Components, CharacterAttributes) {
  HostTestScope host;
  // Unacceptable attributes do not spoil the text: the value falls back to the default collation
  // and coercibility but still holds "x", as the check after the refused texts shows.
  CTovChar v(u"x", 0xFFFFFFFF, static_cast<ETovCAttr>(9));  // not taken: the defaults
  EXPECT_EQ(v.CollIdent(), kTovCollationBinary);
  EXPECT_EQ(v.Coercibility(), eTovCoercible);
  EXPECT_EQ(v.setCollation(0xFFFFFFFF), eTovFalse);
  EXPECT_EQ(v.setCoercibility(static_cast<ETovCAttr>(4)), eTovFalse);
  EXPECT_EQ(v.setCoercibility(static_cast<ETovCAttr>(-1)), eTovFalse);
  EXPECT_EQ(v.setCollation(42), eTovTrue);  // unknown identifiers compare as binary
  EXPECT_EQ(v.setCoercibility(eTovNoCollation), eTovTrue);
  EXPECT_EQ(v.CollIdent(), 42u);
  EXPECT_EQ(v.Coercibility(), eTovNoCollation);

  std::unique_ptr<CTovChar> copy(v.duplicate());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->CollIdent(), 42u);
  EXPECT_EQ(copy->isEqual(&v), eTovTrue);

  EXPECT_EQ(v.setUcChar(nullptr), eTovFalse);
  const char16_t lone[] = {u'a', 0xD800, 0};
  EXPECT_EQ(v.setUcChar(lone), eTovFalse);
  EXPECT_EQ(std::u16string(v.Text().c_str()), u"x");
  ASSERT_EQ(v.setUcChar(u"yz"), eTovTrue);
  // The size is in bytes and includes the terminator: two letters and the final zero are three
  // units of two bytes, 6 in all.
  EXPECT_EQ(v.Text().Size(), 6u);
  v.Clear();
  EXPECT_EQ(v.isNull(), eTovTrue);
  EXPECT_EQ(v.Text().Size(), 0u);  // a null value holds no text
  EXPECT_EQ(CTovChar(lone).isNull(), eTovTrue);
  EXPECT_EQ(CTovChar(nullptr).isNull(), eTovTrue);
}

TEST(Duplicate, EveryTypeCopiesItsValue) {
  HostTestScope host;
  for (bool null : {false, true}) {
    for (const Value& v : OnePerFamily(null)) {
      SCOPED_TRACE(testing::Message() << "type " << v->typeCode() << " null=" << null);
      // duplicate returns a new object that the caller must free, so it goes into a Value at once.
      Value copy(v->duplicate());
      ASSERT_NE(copy, nullptr);
      EXPECT_NE(copy.get(), v.get());
      EXPECT_EQ(copy->typeCode(), v->typeCode());
      // This holds for the null round too, since two nulls of one family are equal in the total
      // order. The packed forms then compare what isEqual leaves out.
      EXPECT_EQ(copy->isEqual(v.get()), eTovTrue);
      EXPECT_EQ(hosttest::Pack(*copy), hosttest::Pack(*v));
    }
  }
}

}  // namespace
