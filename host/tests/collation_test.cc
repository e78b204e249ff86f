// TovUcCiStrcmpB: binary code-unit order, the case-insensitive collation's
// folding of ASCII and Latin-1, unknown collations, null texts; and the
// folded order against a plain model over random texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "KySqlData.h"
#include "KySqlDataTesting.h"

namespace {

// Reduces a comparison result to -1, 0 or 1, so that the tests depend on its sign and not on its
// size.
int Sign(int v) { return (v > 0) - (v < 0); }

// Two groups of cases are easy to misread. U+1F600 starts with the unit 0xD83D, so by units it
// sorts before 0xFFFF although its code point is higher. '[' is 0x5B, after 'Z' (0x5A) but before
// 'z' (0x7A), so its place shows that folding goes to lower case.
TEST(Collation, CasesOfEachCollation) {
  HostTestScope host;
  constexpr TovULong kCi = kTovCollationCaseInsensitive;
  struct Case {
    const char* name;
    TovULong collation;
    const char16_t* a;
    const char16_t* b;
    int want;  // sign
  } cases[] = {
      {"binary equal", 0, u"abc", u"abc", 0},
      {"binary case differs", 0, u"ABC", u"abc", -1},
      {"binary prefix first", 0, u"ab", u"abc", -1},
      {"binary empty first", 0, u"", u"a", -1},
      {"binary code units, not code points", 0, u"\U0001F600", u"\uFFFF", -1},
      {"ci abc = ABC", kCi, u"abc", u"ABC", 0},
      {"ci ABC < abd", kCi, u"ABC", u"abd", -1},
      {"ci abd > ABC", kCi, u"abd", u"ABC", 1},
      {"ci abc < ABD", kCi, u"abc", u"ABD", -1},
      {"ci prefix first", kCi, u"AB", u"abc", -1},
      {"binary [ after Z", 0, u"[", u"Z", 1},
      {"ci folds first: [ before z", kCi, u"[", u"Z", -1},
      {"ci Latin-1 A grave", kCi, u"\u00C0", u"\u00E0", 0},
      {"ci Latin-1 thorn", kCi, u"\u00DE", u"\u00FE", 0},
      {"ci Latin-1 O stroke", kCi, u"\u00D8le", u"\u00F8LE", 0},
      {"ci multiplication sign stays", kCi, u"\u00D7", u"\u00F7", -1},
      {"ci Y diaeresis", kCi, u"\u0178", u"\u00FF", 0},
      {"ci micro stays", kCi, u"\u00B5", u"\u03BC", -1},
      {"ci sharp s stays", kCi, u"\u00DF", u"ss", 1},
      {"ci beyond Latin-1 not folded", kCi, u"\u0100", u"\u0101", -1},
      {"unknown collation is binary", 77, u"abc", u"ABC", 1},
      {"0xFFFFFFFF is binary", 0xFFFFFFFF, u"abc", u"ABC", 1},
      {"null first", kCi, nullptr, u"", -1},
      {"null last", 0, u"", nullptr, 1},
      {"nulls equal", 0, nullptr, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sign(TovUcCiStrcmpB(c.collation, c.a, c.b)), c.want);
    // Swapping the operands must flip the sign, which also covers a null on either side. It is why
    // the call count below is twice the number of cases.
    EXPECT_EQ(Sign(TovUcCiStrcmpB(c.collation, c.b, c.a)), -c.want);
  }
  EXPECT_EQ(host.Calls(HostOp::kStrcmp), 2 * static_cast<long>(std::size(cases)));
  EXPECT_EQ(host.Calls(HostOp::kMalloc), 0);
}

// The model folds with a table of its own, then compares std::u16string.
std::u16string ModelFold(std::u16string s) {
  for (char16_t& c : s) {
    // Capitals lie 0x20 below their small letters, as 0xC0 does below 0xE0. 0xD7 is left out
    // because it is the multiplication sign, and adding 0x20 would make it the division sign 0xF7.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
    // The small form of 0x178 lies in Latin-1, below the capital, so the 0x20 step does not reach
    // it.
    if (c == 0x178) c = 0xFF;
  }
  return s;
}

TEST(Collation, FoldedOrderMatchesAModel) {
  HostTestScope host;
  // Holds case pairs, the units between 'Z' and 'a', and units that must not fold. No unit is
  // zero, so c_str() passes each text whole.
  const char16_t alphabet[] = {u'a', u'A', u'b', u'B', u'[', u'`', 0xC0, 0xE0, 0xD7, 0xF7,
                               0x178, 0xFF, 0xB5, 0xDF, 0x100};
  std::mt19937 rng(301);
  SCOPED_TRACE("seed 301");
  std::vector<std::u16string> texts(400);
  for (std::u16string& t : texts) {
    // Lengths of 0 to 4 over so few units make empty texts, prefixes and equal folded texts
    // likely.
    const int n = static_cast<int>(rng() % 5);
    for (int k = 0; k < n; ++k) t.push_back(alphabet[rng() % std::size(alphabet)]);
  }
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
    const std::u16string &a = texts[i], &b = texts[i + 1];
    SCOPED_TRACE(testing::Message() << "pair " << i);
    const std::u16string fa = ModelFold(a), fb = ModelFold(b);
    const int want = fa < fb ? -1 : (fb < fa ? 1 : 0);
    EXPECT_EQ(Sign(TovUcCiStrcmpB(kTovCollationCaseInsensitive, a.c_str(), b.c_str())), want);
    EXPECT_EQ(Sign(TovUcCiStrcmpB(kTovCollationBinary, a.c_str(), b.c_str())),
              a < b ? -1 : (b < a ? 1 : 0));
  }
  // Sorting by the collation gives the model's order of folded texts.
  std::vector<std::u16string> sorted = texts;
  // Sorting needs a consistent order over all the texts, which the separate pairs above do not
  // show.
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return TovUcCiStrcmpB(kTovCollationCaseInsensitive, a.c_str(), b.c_str()) < 0;
  });
  for (std::size_t k = 1; k < sorted.size(); ++k) {
    // Neighbours may be equal, since different texts such as "a" and "A" fold to the same one.
    EXPECT_LE(ModelFold(sorted[k - 1]), ModelFold(sorted[k]));
  }
}

// TovUcSortKey: the bytes of each collation, a key cut at the capacity, the
// full length returned, no key for an unknown collation.
TEST(SortKey, BytesOfEachCollation) {
  HostTestScope host;
  unsigned char key[8];
  // The filler shows which bytes the call left alone.
  std::fill(std::begin(key), std::end(key), 0xEE);
  // One byte below 0x80, two below 0x800, three above.
  EXPECT_EQ(TovUcSortKey(0, u"aB\u0178\u20AC", key, 8), 7u);
  EXPECT_EQ(std::vector<unsigned char>(key, key + 8),
            (std::vector<unsigned char>{0x61, 0x42, 0xC5, 0xB8, 0xE2, 0x82, 0xAC, 0xEE}));
  std::fill(std::begin(key), std::end(key), 0xEE);
  // Folded, the text takes 1 + 1 + 2 + 2 = 6 bytes, and that is returned although only 5 fit. The
  // cut falls inside the last character, leaving its first byte 0xC3.
  EXPECT_EQ(TovUcSortKey(kTovCollationCaseInsensitive, u"aB\u0178\u00C9", key, 5), 6u);  // cut at 5 bytes
  EXPECT_EQ(std::vector<unsigned char>(key, key + 6),
            (std::vector<unsigned char>{0x61, 0x62, 0xC3, 0xBF, 0xC3, 0xEE}));  // the sixth byte untouched
  EXPECT_EQ(TovUcSortKey(0, u"", key, 8), 0u);
  EXPECT_EQ(TovUcSortKey(0, nullptr, key, 8), 0u);
  key[0] = 0xEE;
  // Unlike the comparison, which treats an unknown collation as binary, the key function gives a
  // distinct answer and writes nothing. An empty or null text, by contrast, has a key of length 0.
  EXPECT_EQ(TovUcSortKey(7, u"a", key, 8), kTovNoSortKey);
  EXPECT_EQ(key[0], 0xEE);
  EXPECT_EQ(host.Calls(HostOp::kSortKey), 5);
}

// Over random texts, keys cut to any common length never order two texts
// opposite to TovUcCiStrcmpB, and whole keys order them as it does.
TEST(SortKey, NeverOrdersTextsOppositeToTheComparison) {
  HostTestScope host;
  std::mt19937 rng(11);
  // Includes units on both sides of the points where the key grows by a byte: 0x7F and 0x80, 0x7FF
  // and 0x800.
  const char16_t units[] = u"aAbB\u00E9\u00C9\u00FF\u0178\u00B5\u00DF\u0100\u0001\u007F\u0080\u07FF\u0800\uFFFD\u20AC";
  auto text = [&] {
    // Half of the texts start with "ab", so that many pairs differ only after a shared prefix.
    std::u16string t = rng() % 2 == 0 ? u"ab" : u"";
    // The size less one leaves out the literal's closing zero, which would end a text early.
    for (unsigned n = rng() % 5; n > 0; --n) t.push_back(units[rng() % (std::size(units) - 1)]);
    return t;
  };
  for (TovULong collation : {TovULong{0}, TovULong{kTovCollationCaseInsensitive}}) {
    for (int round = 0; round < 3000; ++round) {
      const std::u16string a = text(), b = text();
      const int want = Sign(TovUcCiStrcmpB(collation, a.c_str(), b.c_str()));
      unsigned char ka[32] = {}, kb[32] = {};
      const TovULong la = TovUcSortKey(collation, a.c_str(), ka, 32);
      const TovULong lb = TovUcSortKey(collation, b.c_str(), kb, 32);
      // Each cut acts as a key store that keeps only the first `cut` bytes. Texts have at most 6
      // units of up to 3 bytes, so 18 bytes at most, and a cut of 32 means whole keys.
      for (TovULong cut = 0; cut <= 32; ++cut) {
        const TovULong na = std::min(la, cut), nb = std::min(lb, cut);
        int got = Sign(std::memcmp(ka, kb, std::min(na, nb)));
        // When the common bytes match, the shorter key sorts first, as a prefix does in the
        // comparison.
        if (got == 0) got = Sign(static_cast<int>(na) - static_cast<int>(nb));
        // A cut key may tie but not contradict: "ab" and "aB" in binary order both give 0x61 at a
        // cut of 1. Whole keys must agree exactly, ties included.
        ASSERT_TRUE(got == 0 || got == want) << "cut " << cut;
        if (cut == 32) {
          ASSERT_EQ(got, want);
        }
      }
    }
  }
}

}  // namespace
