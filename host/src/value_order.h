// The three-way outcome behind every value type's isEqual and isGreater, and
// the null-first rule all of them share. A comparison of a value with a
// missing or incompatible one is unordered: both predicates answer false.
#pragma once

#include "KySqlData.h"
#include "host_test_access.h"

namespace kysql {

enum class Order { kLess, kEqual, kGreater, kUnordered };

// The order of two values of one type under operator<.
template <typename T>
inline Order CompareBy(const T& a, const T& b) {
  if (a < b) return Order::kLess;
  if (b < a) return Order::kGreater;
  return Order::kEqual;
}

// The order with the operands swapped.
inline Order Reverse(Order order) {
  if (order == Order::kLess) return Order::kGreater;
  if (order == Order::kGreater) return Order::kLess;
  return order;
}

// Null sorts first and equals null. True when a null decided `*order`; false
// when both values are present and their contents decide.
inline bool OrderNulls(bool aNull, bool bNull, Order* order) {
  if (!aNull && !bNull) return false;
  *order = aNull == bNull ? Order::kEqual : (aNull ? Order::kLess : Order::kGreater);
  return true;
}

// The order of `a` against `other` for the types that compare only with their
// own kind (type code `code`): unordered for anything else, nulls first, and
// `compare(a, b)` when both are present.
template <typename T, typename Compare>
inline Order CompareSameType(const T& a, TovLong code, const CTovData* other, Compare compare) {
  if (other == nullptr || other->typeCode() != code) return Order::kUnordered;
  const auto& b = static_cast<const T&>(*other);
  Order order;
  if (OrderNulls(HostTestAccess::IsNull(a), HostTestAccess::IsNull(b), &order)) return order;
  return compare(a, b);
}

// Dates, and the date parts of timestamps: by major word, then minor word.
inline Order CompareDateWords(const CTovDate& a, const CTovDate& b) {
  if (a.getMajor() != b.getMajor()) return CompareBy(a.getMajor(), b.getMajor());
  return CompareBy(a.getMinor(), b.getMinor());
}

// isCompatible of those types.
inline ETovBoolean SameType(const CTovData* other, TovLong code) {
  return other != nullptr && other->typeCode() == code ? eTovTrue : eTovFalse;
}

inline ETovBoolean EqualAnswer(Order order) {
  return order == Order::kEqual ? eTovTrue : eTovFalse;
}
inline ETovBoolean GreaterAnswer(Order order) {
  return order == Order::kGreater ? eTovTrue : eTovFalse;
}

inline ETovBoolean Answer(bool yes) { return yes ? eTovTrue : eTovFalse; }

}  // namespace kysql
