// CTovUcStr and TovUcStrsize: well-formed UTF-16 only, sizes in bytes with
// the terminator, failed changes that keep the old text, getToUcChar's limit
// in bytes, forced sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KySqlData.h"
#include "KySqlDataTesting.h"

namespace {

std::u16string Text(const CTovUcStr& s) { return std::u16string(s.c_str()); }

TEST(UcStr, SizesCountBytes) {
  HostTestScope host;
  CTovUcStr none;
  EXPECT_EQ(none.Size(), 0u);
  EXPECT_EQ(none.Length(), 0u);
  EXPECT_EQ(Text(none), u"");
  CTovUcStr empty(u"");  // the empty text is held as no text
  EXPECT_EQ(empty.Size(), 0u);
  EXPECT_EQ(host.LeakedBlocks(), 0);
  CTovUcStr abc(u"abc");
  EXPECT_EQ(abc.Size(), 8u);
  EXPECT_EQ(abc.Length(), 3u);
  CTovUcStr pair(u"\U0001F600");
  EXPECT_EQ(pair.Length(), 2u);
  EXPECT_EQ(pair.Size(), 6u);
  EXPECT_EQ(TovUcStrsize(u"abc"), 6u);
  EXPECT_EQ(TovUcStrsize(u""), 0u);
  EXPECT_EQ(TovUcStrsize(nullptr), 0u);
}

TEST(UcStr, OnlyWellFormedTextIsTaken) {
  HostTestScope host;
  struct Case {
    const char* name;
    std::vector<char16_t> units;  // zero-terminated below
    bool ok;
  } cases[] = {
      {"ascii", {u'a', u'b'}, true},
      {"bmp", {0x00E9, 0x4E2D, 0xFFFF}, true},
      {"pair", {0xD83D, 0xDE00}, true},
      {"pair between", {u'a', 0xDBFF, 0xDFFF, u'b'}, true},
      {"high alone at end", {u'a', 0xD800}, false},
      {"high then text", {0xD800, u'a'}, false},
      {"low alone", {0xDC00}, false},
      {"reversed pair", {0xDC00, 0xD800}, false},
      {"two highs", {0xD800, 0xD800, 0xDC00}, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.units.push_back(0);
    CTovUcStr s(u"old");
    EXPECT_EQ(s.assign(c.units.data()), c.ok ? eTovTrue : eTovFalse);
    EXPECT_EQ(Text(s), c.ok ? std::u16string(c.units.data()) : u"old");
    s = c.units.data();
    EXPECT_EQ(Text(s), c.ok ? std::u16string(c.units.data()) : u"old");
    EXPECT_EQ(CTovUcStr(c.units.data()).Size(), c.ok ? 2 * (c.units.size()) : 0u);
  }
  CTovUcStr s(u"old");
  EXPECT_EQ(s.assign(nullptr), eTovFalse);  // a null pointer is not a text
  EXPECT_EQ(Text(s), u"old");
  EXPECT_EQ(CTovUcStr(nullptr).Size(), 0u);
}

TEST(UcStr, CopiesAndClear) {
  HostTestScope host;
  CTovUcStr a(u"alpha");
  CTovUcStr b(a);
  EXPECT_EQ(Text(b), u"alpha");
  EXPECT_NE(a.c_str(), b.c_str());  // its own block
  b = u"beta";
  a = b;
  EXPECT_EQ(Text(a), u"beta");
  const CTovUcStr& same = a;
  a = same;
  a = a.c_str();  // from its own text
  EXPECT_EQ(Text(a), u"beta");
  a.Clear();
  EXPECT_EQ(a.Size(), 0u);
  EXPECT_EQ(Text(a), u"");
  EXPECT_EQ(host.LeakedBlocks(), 1);  // b's block alone
}

TEST(UcStr, GetToUcCharCutsAtTheLimit) {
  HostTestScope host;
  CTovUcStr s(u"ab\U0001F600c");  // a, b, high, low, c: Size 12
  struct Case {
    TovULong limit;
    bool ok;
    std::u16string want;  // what the buffer holds; "#" for untouched
  } cases[] = {
      {0, false, u"#"},        {1, false, u"#"},       {2, false, u""},
      {3, false, u""},         {4, false, u"a"},       {6, false, u"ab"},
      {8, false, u"ab"},  // the pair is not split
      {10, false, u"ab\U0001F600"}, {11, false, u"ab\U0001F600"},
      {12, true, u"ab\U0001F600c"}, {100, true, u"ab\U0001F600c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::vector<char16_t> buffer(64, u'#');
    EXPECT_EQ(s.getToUcChar(buffer.data(), c.limit), c.ok ? eTovTrue : eTovFalse);
    if (c.want == u"#") {
      EXPECT_EQ(buffer[0], u'#');
      continue;
    }
    EXPECT_EQ(std::u16string(buffer.data()), c.want);
    EXPECT_EQ(buffer[c.want.size() + 1], u'#');  // nothing past the terminator
  }
  EXPECT_EQ(s.getToUcChar(nullptr, 100), eTovFalse);
  CTovUcStr none;
  char16_t one[2] = {u'#', u'#'};
  EXPECT_EQ(none.getToUcChar(one, 2), eTovTrue);  // no text: the zero alone
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(one[1], u'#');
}

// A forced Size is only the answer: getToUcChar writes the real text, and a
// copy reports the forced size too.
TEST(UcStr, ForcedSize) {
  HostTestScope host;
  CTovUcStr s(u"abc");
  HostForceSize(s, 70000);
  EXPECT_EQ(s.Size(), 70000u);
  EXPECT_EQ(s.Length(), 3u);
  std::vector<char16_t> buffer(16, u'#');
  EXPECT_EQ(s.getToUcChar(buffer.data(), 70000), eTovTrue);
  EXPECT_EQ(std::u16string(buffer.data()), u"abc");
  EXPECT_EQ(buffer[4], u'#');
  EXPECT_EQ(CTovUcStr(s).Size(), 70000u);
  s = u"longer text";  // new content: the setting stays with the object
  EXPECT_EQ(s.Size(), 70000u);
  HostForceSize(s, 0);
  EXPECT_EQ(s.Size(), 0u);
  HostClearForcedSize(s);
  EXPECT_EQ(s.Size(), 24u);
}

// Texts longer than the block held need memory; without it the old text stays.
TEST(UcStr, FailedAllocationKeepsTheOldText) {
  HostTestScope host;
  CTovUcStr s(u"old");
  CTovUcStr other(u"other text");
  host.FailAllocationAfter(0);
  EXPECT_EQ(s.assign(u"newer"), eTovFalse);
  host.FailAllocationAfter(0);
  s = other;
  EXPECT_EQ(Text(s), u"old");
  host.FailAllocationAfter(0, /*persistent=*/true);
  s = u"newer";
  CTovUcStr copy(other);  // a copy without memory has no text
  EXPECT_EQ(copy.Size(), 0u);
  EXPECT_EQ(host.InjectedFailures(), 4);
  EXPECT_EQ(Text(s), u"old");
}

// A text that fits the block held is written into it: refilling one value
// row after row allocates only when a longer text comes.
TEST(UcStr, ReusesItsBlockForATextThatFits) {
  HostTestScope host;
  CTovUcStr s(u"sixteen units...");
  CTovUcStr longer(u"seventeen units..");
  const long live = host.LiveBlocks();
  host.ResetCounts();
  for (const char16_t* text : {u"short", u"sixteen units!!!", u"x"}) {
    ASSERT_EQ(s.assign(text), eTovTrue);
    EXPECT_EQ(Text(s), text);
    EXPECT_EQ(s.Size(), (std::char_traits<char16_t>::length(text) + 1) * 2);
  }
  s = CTovUcStr(u"copied");  // a copy's text too
  EXPECT_EQ(Text(s), u"copied");
  EXPECT_EQ(host.Calls(HostOp::kMalloc), 1);  // the temporary's own block only
  EXPECT_EQ(host.LiveBlocks(), live);
  host.FailAllocationAfter(0, /*persistent=*/true);
  EXPECT_EQ(s.assign(u"sixteen units??"), eTovTrue);  // fits: needs no memory
  s = longer;                                          // does not fit
  EXPECT_EQ(Text(s), u"sixteen units??");
  host.Disarm();
  s = longer;
  EXPECT_EQ(Text(s), u"seventeen units..");
  EXPECT_EQ(s.assign(u""), eTovTrue);  // the empty text is no text
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_EQ(host.LiveBlocks(), live - 1);
}

}  // namespace
