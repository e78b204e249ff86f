// TovPackedSortKey: the bytes of an integer's and a double's key, a key cut
// at the capacity, no key for a null value or a type without one, and, over
// values at the edges of each type and random ones, keys that order and
// equal exactly as isGreater and isEqual do, none a beginning of another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "KySqlData.h"
#include "KySqlDataTesting.h"

namespace {

std::vector<unsigned char> KeyOf(const CTovData& v) {
  std::vector<unsigned char> key(9, 0xEE);
  const TovULong length = TovPackedSortKey(&v, key.data(), 9);
  EXPECT_LE(length, 9u);
  key.resize(length);
  return key;
}

TEST(PackedSortKey, BytesOfEachNumberAndNoneOtherwise) {
  HostTestScope host;
  using Bytes = std::vector<unsigned char>;
  EXPECT_EQ(KeyOf(CTovInteger(0)), (Bytes{0x80}));
  EXPECT_EQ(KeyOf(CTovInteger(1)), (Bytes{0x81, 1}));
  EXPECT_EQ(KeyOf(CTovInteger(256)), (Bytes{0x82, 1, 0}));
  EXPECT_EQ(KeyOf(CTovInteger(-1)), (Bytes{0x7E, 0xFF}));
  EXPECT_EQ(KeyOf(CTovInteger(-129)), (Bytes{0x7D, 0xFF, 0x7F}));
  EXPECT_EQ(KeyOf(CTovInteger(INT64_MAX)), (Bytes{0x88, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(KeyOf(CTovInteger(INT64_MIN)), (Bytes{0x77, 0x80, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(KeyOf(CTovDouble(1.0)), (Bytes{0xBF, 0xF0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(KeyOf(CTovDouble(-0.0)), KeyOf(CTovDouble(0.0)));
  unsigned char key[8];
  std::fill(std::begin(key), std::end(key), 0xEE);
  const CTovInteger big(0x123456);
  EXPECT_EQ(TovPackedSortKey(&big, key, 2), 4u);  // cut at 2 bytes, the full length told
  EXPECT_EQ(Bytes(key, key + 3), (Bytes{0x83, 0x12, 0xEE}));
  const CTovInteger null;
  const CTovChar text(u"7");
  EXPECT_EQ(TovPackedSortKey(&null, key, 8), kTovNoSortKey);
  EXPECT_EQ(TovPackedSortKey(&text, key, 8), kTovNoSortKey);
  EXPECT_EQ(TovPackedSortKey(nullptr, key, 8), kTovNoSortKey);
  // It asks the values nothing: only its own calls are counted.
  EXPECT_EQ(host.Calls(HostOp::kPackedSortKey), 14);
  EXPECT_EQ(host.Calls(HostOp::kIsNull), 0);
  EXPECT_EQ(host.Calls(HostOp::kTypeCode), 0);
}

// Every pair of values of one type: keys equal exactly when isEqual holds,
// and in the order isGreater gives.
template <typename Value, typename Number>
void ExpectKeysOrderAsTheValues(const std::vector<Number>& numbers) {
  std::vector<Value> values;
  for (Number n : numbers) values.emplace_back(n);
  for (const Value& a : values) {
    for (const Value& b : values) {
      const std::vector<unsigned char> ka = KeyOf(a), kb = KeyOf(b);
      SCOPED_TRACE(testing::Message() << testing::PrintToString(ka) << " against " << testing::PrintToString(kb));
      EXPECT_EQ(ka == kb, a.isEqual(&b) == eTovTrue);
      EXPECT_EQ(ka > kb, a.isGreater(&b) == eTovTrue);
      if (ka != kb) {
        EXPECT_FALSE(std::equal(ka.begin(), ka.begin() + static_cast<std::ptrdiff_t>(std::min(ka.size(), kb.size())),
                                kb.begin()));
      }
    }
  }
}

TEST(PackedSortKey, OrdersAsIsGreaterAndEqualsAsIsEqual) {
  HostTestScope host;
  std::mt19937_64 rng(5);
  std::vector<std::int64_t> integers = {INT64_MIN, INT64_MIN + 1, -32769, -32768, -257, -256, -129, -128, -127,
                                        -1, 0, 1, 127, 128, 255, 256, 65535, 65536,
                                        std::int64_t{1} << 53, INT64_MAX - 1, INT64_MAX};
  for (int k = 0; k < 40; ++k) integers.push_back(static_cast<std::int64_t>(rng()) >> (rng() % 60));
  ExpectKeysOrderAsTheValues<CTovInteger>(integers);
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> doubles = {-inf, -1.7976931348623157e308, -1.0, -5e-324, -0.0, 0.0, 5e-324, 1.0,
                                 1.0000000000000002, 1.7976931348623157e308, inf, std::nan("")};
  for (int k = 0; k < 40; ++k) {
    const auto mantissa = static_cast<double>(static_cast<std::int64_t>(rng()));
    doubles.push_back(std::ldexp(mantissa, static_cast<int>(rng() % 200) - 100));
  }
  ExpectKeysOrderAsTheValues<CTovDouble>(doubles);
}

}  // namespace
