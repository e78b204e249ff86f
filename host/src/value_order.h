// The three-way outcome behind every value type's isEqual and isGreater, and
// the null-first rule all of them share. A comparison of a value with a
// missing or incompatible one is unordered: both predicates answer false.
#pragma once

#include "KySqlData.h"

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

inline ETovBoolean EqualAnswer(Order order) {
  return order == Order::kEqual ? eTovTrue : eTovFalse;
}
inline ETovBoolean GreaterAnswer(Order order) {
  return order == Order::kGreater ? eTovTrue : eTovFalse;
}

inline ETovBoolean Answer(bool yes) { return yes ? eTovTrue : eTovFalse; }

}  // namespace kysql
