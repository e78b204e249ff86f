// TovPackedSortKey: the bytes of an integer's and a double's key, a key cut
// at the capacity, no key for a null value or a type without one, and, over
// values at the edges of each type and random ones, keys that order and
// equal exactly as isGreater and isEqual do.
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
  std::vector<unsigned char> key(8, 0xEE);
  EXPECT_EQ(TovPackedSortKey(&v, key.data(), 8), 8u);
  return key;
}

TEST(PackedSortKey, BytesOfEachNumberAndNoneOtherwise) {
  HostTestScope host;
  EXPECT_EQ(KeyOf(CTovInteger(1)), (std::vector<unsigned char>{0x80, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(KeyOf(CTovInteger(-1)), (std::vector<unsigned char>{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(KeyOf(CTovDouble(1.0)), (std::vector<unsigned char>{0xBF, 0xF0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(KeyOf(CTovDouble(-0.0)), KeyOf(CTovDouble(0.0)));
  unsigned char key[8];
  std::fill(std::begin(key), std::end(key), 0xEE);
  const CTovInteger seven(7);
  EXPECT_EQ(TovPackedSortKey(&seven, key, 3), 8u);  // cut at 3 bytes, the full length told
  EXPECT_EQ(std::vector<unsigned char>(key, key + 4), (std::vector<unsigned char>{0x80, 0, 0, 0xEE}));
  const CTovInteger null;
  const CTovChar text(u"7");
  EXPECT_EQ(TovPackedSortKey(&null, key, 8), kTovNoSortKey);
  EXPECT_EQ(TovPackedSortKey(&text, key, 8), kTovNoSortKey);
  EXPECT_EQ(TovPackedSortKey(nullptr, key, 8), kTovNoSortKey);
  // It asks the values nothing: only its own calls are counted.
  EXPECT_EQ(host.Calls(HostOp::kPackedSortKey), 9);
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
    }
  }
}

TEST(PackedSortKey, OrdersAsIsGreaterAndEqualsAsIsEqual) {
  HostTestScope host;
  std::mt19937_64 rng(5);
  std::vector<std::int64_t> integers = {INT64_MIN, INT64_MIN + 1, -256, -255, -1, 0, 1, 255, 256,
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
