// The adversary against quicksort-like sorts (after McIlroy, "A killer
// adversary for quicksort"), run against the engine itself to craft its worst
// input. Every item starts as "gas": larger than every decided item, its own
// value undecided. When two gas items meet, one is frozen to the next
// smallest value: the one that met gas most recently, which a partition's
// pivot does. Since answers never contradict the values decided later, the
// frozen values (the gas left over all equal and largest) are an input on
// which the engine makes exactly the same calls again.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tmptbl/CTovOrder.h"

namespace tmptbl_test {

class Adversary : public CTovOrder {
 public:
  explicit Adversary(std::int32_t n)
      : gas_(n), ids_(static_cast<std::size_t>(n)), values_(static_cast<std::size_t>(n), n) {
    for (std::int32_t p = 0; p < n; ++p) ids_[static_cast<std::size_t>(p)] = p;
  }

  // The input the answers so far describe: position p held item p.
  const std::vector<std::int32_t>& Input() const { return values_; }
  long calls = 0;

 private:
  std::int32_t& Value(std::int32_t item) { return values_[static_cast<std::size_t>(item)]; }
  std::int32_t Item(TovLong position) const { return ids_[static_cast<std::size_t>(position)]; }

  int Answer(std::int32_t x, std::int32_t y) {
    ++calls;
    if (Value(x) == gas_ && Value(y) == gas_) Value(x == candidate_ ? x : y) = solid_++;
    if (Value(x) == gas_) {
      candidate_ = x;
    } else if (Value(y) == gas_) {
      candidate_ = y;
    }
    return (Value(x) > Value(y)) - (Value(x) < Value(y));
  }

  int compare(TovLong i, TovLong j) override { return Answer(Item(i), Item(j)); }
  void exchange(TovLong i, TovLong j) override {
    std::swap(ids_[static_cast<std::size_t>(i)], ids_[static_cast<std::size_t>(j)]);
  }
  int PairOrder(TovLong i, TovLong j) override {
    const int r = Answer(Item(i), Item(j));
    if (r > 0) exchange(i, j);
    return r;
  }

  const std::int32_t gas_;        // the value of every undecided item
  std::int32_t solid_ = 0;        // the next value to decide
  std::int32_t candidate_ = -1;   // the gas item that met another last
  std::vector<std::int32_t> ids_;     // the item at each position
  std::vector<std::int32_t> values_;  // each item's value
};

}  // namespace tmptbl_test
