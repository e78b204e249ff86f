// The public error codes: the numbers an engine catches, the names and
// meanings that messages (the README's table, the tmptbl command) give them,
// and that the naming works in constant expressions, header-only.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tmptbl/error_codes.h"

namespace {

static_assert(TovErrorName(kTovNoMemory)[0] == 'N', "names are constant expressions");

TEST(ErrorCodes, EachCodeHasItsNumberAndAName) {
  struct Case {
    int code;
    int number;
    const char* name;
  } cases[] = {
      {kTovNoMemory, 0xA008, "NoMemory"},
      {kTovBadArgument, 0xA00B, "BadArgument"},
      {kTovNoOperand, 0xA00C, "NoOperand"},
      {kTovColumnNotStorable, 0xA00, "ColumnNotStorable"},
      {kTovCollationConflict, 0x37A8, "CollationConflict"},
  };
  std::set<std::string> meanings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, c.number);
    EXPECT_STREQ(TovErrorName(c.code), c.name);
    EXPECT_STRNE(TovErrorMeaning(c.code), TovErrorMeaning(0));
    meanings.insert(TovErrorMeaning(c.code));
  }
  EXPECT_EQ(meanings.size(), std::size(cases));  // no two codes read alike
}

TEST(ErrorCodes, OtherValuesAreNotCodes) {
  for (int value : {0, 1, -1, 40967, 40969, 40970, 40973, 2561, 14249, 0x7FFFFFFF}) {
    SCOPED_TRACE(value);
    EXPECT_STREQ(TovErrorName(value), "unknown");
    EXPECT_STREQ(TovErrorMeaning(value), "not an error code of the library");
  }
}

}  // namespace
