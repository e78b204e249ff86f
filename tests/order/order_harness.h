// KeyOrder: a class derived from the sort engine over an array of keyed
// items, for the engine's tests. It counts the calls of compare, exchange
// and PairOrder, records the deepest stack use (through the engine's
// StackTop()), counts calls that name a position outside the range the test
// allows, and can throw an int code at a chosen call.
//
// Each item carries its starting position as an id, so that a test can tell
// a permutation of the input and the order of equal keys.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "tmptbl/CTovOrder.h"

namespace tmptbl_test {

struct Item {
  std::int32_t key;
  std::int32_t id;  // the item's position in the input
  bool operator==(const Item&) const = default;
};

inline std::vector<Item> MakeItems(const std::vector<std::int32_t>& keys) {
  std::vector<Item> items;
  items.reserve(keys.size());
  for (std::size_t p = 0; p < keys.size(); ++p) {
    items.push_back(Item{keys[p], static_cast<std::int32_t>(p)});
  }
  return items;
}

class KeyOrder : public CTovOrder {
 public:
  KeyOrder() = default;
  explicit KeyOrder(const std::vector<std::int32_t>& keys) : items(MakeItems(keys)) {}

  using CTovOrder::HasStacks;
  using CTovOrder::StackTop;

  // Keys in position order.
  std::vector<std::int32_t> Keys() const {
    std::vector<std::int32_t> keys;
    for (const Item& item : items) keys.push_back(item.key);
    return keys;
  }
  long Calls() const { return compares + exchanges + pairs; }
  void ResetCounts() {
    compares = exchanges = pairs = stray = 0;
    deepestTop = -1;
  }
  // Positions the engine may name; a call outside counts in `stray`.
  void Allow(TovLong lo, TovLong hi) {
    allowLo = lo;
    allowHi = hi;
  }
  // The `n`-th call of any of the three operations from now throws `code`.
  void ThrowAtCall(long n, int code) {
    throwAt = Calls() + n;
    throwCode = code;
  }

  std::vector<Item> items;
  char thrownBy = 0;  // 'c', 'e' or 'p': the operation that threw
  long compares = 0;
  long exchanges = 0;
  long pairs = 0;
  long stray = 0;
  TovLong deepestTop = -1;

 protected:
  // Bookkeeping of every call; false when a position is outside the range.
  bool Enter(char op, TovLong i, TovLong j) {
    deepestTop = std::max(deepestTop, StackTop());
    if (throwAt != 0 && Calls() == throwAt) {
      throwAt = 0;
      thrownBy = op;
      throw throwCode;
    }
    const bool inside = i >= allowLo && i <= allowHi && j >= allowLo && j <= allowHi &&
                        i >= 0 && j >= 0 && static_cast<std::size_t>(i) < items.size() &&
                        static_cast<std::size_t>(j) < items.size();
    if (!inside) ++stray;
    return inside;
  }
  int KeyCompare(TovLong i, TovLong j) const {
    const std::int32_t a = items[static_cast<std::size_t>(i)].key;
    const std::int32_t b = items[static_cast<std::size_t>(j)].key;
    return (a > b) - (a < b);
  }
  void Swap(TovLong i, TovLong j) {
    std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
  }

 private:
  int compare(TovLong i, TovLong j) override {
    ++compares;
    return Enter('c', i, j) ? KeyCompare(i, j) : 0;
  }
  void exchange(TovLong i, TovLong j) override {
    ++exchanges;
    if (Enter('e', i, j)) Swap(i, j);
  }
  int PairOrder(TovLong i, TovLong j) override {
    ++pairs;
    if (!Enter('p', i, j)) return 0;
    const int r = KeyCompare(i, j);
    if (r > 0) Swap(i, j);
    return r;
  }

  TovLong allowLo = INT_MIN;
  TovLong allowHi = INT_MAX;
  long throwAt = 0;
  int throwCode = 0;
};

// Whether `items` holds the keys of `input` in std::sort's order, each id
// once (a permutation of the input).
inline bool SortedPermutationOf(const std::vector<Item>& items,
                                const std::vector<std::int32_t>& input) {
  std::vector<std::int32_t> want = input;
  std::sort(want.begin(), want.end());
  std::vector<bool> seen(input.size(), false);
  if (items.size() != input.size()) return false;
  for (std::size_t p = 0; p < items.size(); ++p) {
    const Item& item = items[p];
    if (item.key != want[p]) return false;
    if (item.id < 0 || static_cast<std::size_t>(item.id) >= input.size()) return false;
    if (seen[static_cast<std::size_t>(item.id)] || input[static_cast<std::size_t>(item.id)] != item.key)
      return false;
    seen[static_cast<std::size_t>(item.id)] = true;
  }
  return true;
}

}  // namespace tmptbl_test
