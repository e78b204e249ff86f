// The numeric family's rules, shared by CTovInteger and CTovDouble: one total
// order over both types (exact across them; NaN equals NaN and sorts after
// every number; -0 equals +0), the double-to-integer conversion, and the one
// NaN a CTovDouble holds.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "host_test_access.h"
#include "value_order.h"

namespace kysql {

inline constexpr double kTwoTo63 = 0x1p63;  // first double above INT64_MAX

// Every NaN as the quiet NaN 0x7FF8000000000000, so that no double a value
// holds is the all-ones pattern of a stored null marker.
inline double CanonicalDouble(double value) {
  return std::isnan(value) ? std::numeric_limits<double>::quiet_NaN() : value;
}

inline Order CompareDoubles(double a, double b) {
  if (a < b) return Order::kLess;
  if (a > b) return Order::kGreater;
  if (a == b) return Order::kEqual;
  const bool aNaN = std::isnan(a), bNaN = std::isnan(b);
  if (aNaN && bNaN) return Order::kEqual;
  return aNaN ? Order::kGreater : Order::kLess;
}

// Exact: the integer is not rounded to a double first.
inline Order CompareIntegerDouble(std::int64_t i, double d) {
  if (std::isnan(d) || d >= kTwoTo63) return Order::kLess;
  if (d < -kTwoTo63) return Order::kGreater;
  const auto whole = static_cast<std::int64_t>(d);  // exact: |d| <= 2^63
  if (i != whole) return i < whole ? Order::kLess : Order::kGreater;
  const double fraction = d - static_cast<double>(whole);  // exact as well
  if (fraction > 0) return Order::kLess;
  return fraction < 0 ? Order::kGreater : Order::kEqual;
}

// Finite values within the 64-bit range, truncated toward zero.
inline bool DoubleToInteger(double d, std::int64_t* out) {
  if (!(d >= -kTwoTo63 && d < kTwoTo63)) return false;  // NaN fails too
  *out = static_cast<std::int64_t>(d);
  return true;
}

inline bool IsNumberCode(TovLong code) {
  return code == kTovTypeInteger || code == kTovTypeDouble;
}

// isCompatible of both numeric types: any number.
inline ETovBoolean NumberCompatible(const CTovData* other) {
  return Answer(other != nullptr && IsNumberCode(other->typeCode()));
}

// The order of `a`, a CTovInteger or CTovDouble as `aCode` says, against
// `other`: unordered unless `other` is a number too.
inline Order CompareNumbers(const CTovData& a, TovLong aCode, const CTovData* other) {
  if (other == nullptr) return Order::kUnordered;
  const TovLong bCode = other->typeCode();
  if (!IsNumberCode(bCode)) return Order::kUnordered;
  Order order;
  if (OrderNulls(HostTestAccess::IsNull(a), HostTestAccess::IsNull(*other), &order)) return order;
  if (aCode == kTovTypeInteger) {
    const std::int64_t x = static_cast<const CTovInteger&>(a).getValue();
    if (bCode == kTovTypeInteger) return CompareBy(x, static_cast<const CTovInteger*>(other)->getValue());
    return CompareIntegerDouble(x, static_cast<const CTovDouble*>(other)->getValue());
  }
  const double x = static_cast<const CTovDouble&>(a).getValue();
  if (bCode == kTovTypeDouble) return CompareDoubles(x, static_cast<const CTovDouble*>(other)->getValue());
  return Reverse(CompareIntegerDouble(static_cast<const CTovInteger*>(other)->getValue(), x));
}

}  // namespace kysql
