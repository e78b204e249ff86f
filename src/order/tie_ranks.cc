// Tie ranks: the sample, the radix sort of the positions by cut prefix, and
// the ranking of each group of equal cut prefixes by the full comparison.
#include "order/tie_ranks.h"

#include <algorithm>
#include <cstring>

#include "order/criteria_access.h"
#include "order/key_prefixes.h"
#include "order/row_compare.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"

namespace tmptbl {
namespace {

// Positions sampled to tell whether a group has ties worth ranking: any tie
// in a sample this large means a large share of tied rows in the group.
constexpr std::int64_t kTieSample = 2048;
// Larger groups of equal cut prefixes are left to the sort: ranking them
// would cost what the sort spends on them.
constexpr std::int64_t kMaxRankedGroup = 4096;
// Groups up to this size are tried for a second prefix of their later keys
// (the items go on the stack).
constexpr std::int64_t kMaxContinuedGroup = 256;
constexpr std::uint32_t kMaxRank = (std::uint32_t{1} << (kRankBits - 1)) - 1;
// Runs that the group sort orders by insertion before merging.
constexpr std::int64_t kInsertionRun = 8;
// Positions ahead of the walk whose rows are fetched into the cache.
constexpr std::int64_t kRowsAhead = 16;

std::uint64_t CutOf(std::uint64_t word) { return (word & ~kPrefixPresent) >> kRankBits; }

// Whether a sample of the group's present prefixes holds two equal cuts. The
// sample goes into `scratch` (room for kTieSample words).
bool SampleHasTies(const std::uint64_t* keys, TovLong lo, std::int64_t count, std::uint64_t* scratch) {
  const std::int64_t step = count <= kTieSample ? 1 : count / kTieSample;
  std::int64_t taken = 0;
  for (std::int64_t q = 0; q < count && taken < kTieSample; q += step) {
    const std::uint64_t word = keys[lo + q];
    if ((word & kPrefixPresent) != 0) scratch[taken++] = CutOf(word);
  }
  std::sort(scratch, scratch + taken);
  return std::adjacent_find(scratch, scratch + taken) != scratch + taken;
}

// Sorts the present positions of lo..hi by cut prefix, least significant
// byte first, skipping the bytes every cut shares. Returns how many there
// are; they end in *sorted, which is `a` or `b` (room for count each).
std::int64_t SortPositionsByCut(const std::uint64_t* keys, TovLong lo, TovLong hi, std::uint32_t* a,
                                std::uint32_t* b, std::uint32_t** sorted) {
  constexpr int kDigits = (64 - kRankBits + 7) / 8;
  std::uint32_t counts[kDigits][256] = {};
  std::int64_t count = 0;
  for (TovLong q = lo; q <= hi; ++q) {
    const std::uint64_t word = keys[q];
    if ((word & kPrefixPresent) == 0) continue;
    a[count++] = static_cast<std::uint32_t>(q);
    const std::uint64_t cut = CutOf(word);
    for (int d = 0; d < kDigits; ++d) ++counts[d][(cut >> (8 * d)) & 0xFF];
  }
  std::uint32_t* from = a;
  std::uint32_t* to = b;
  for (int d = 0; d < kDigits; ++d) {
    std::uint32_t* bucket = counts[d];
    if (std::any_of(bucket, bucket + 256, [count](std::uint32_t c) { return c == count; })) continue;
    std::uint32_t start = 0;
    for (int v = 0; v < 256; ++v) {
      const std::uint32_t c = bucket[v];
      bucket[v] = start;
      start += c;
    }
    for (std::int64_t t = 0; t < count; ++t) {
      const std::uint32_t q = from[t];
      to[bucket[(CutOf(keys[q]) >> (8 * d)) & 0xFF]++] = q;
    }
    std::swap(from, to);
  }
  *sorted = from;
  return count;
}

// The rows of a group, and the full comparison of two of them.
class GroupRows {
 public:
  explicit GroupRows(const TempTableImpl* impl) : impl_(impl) {}
  const unsigned char* Row(std::uint32_t p) const { return RowDirAddress(impl_->directory, static_cast<TovLong>(p)); }
  int operator()(std::uint32_t i, std::uint32_t j) const {
    return CompareRowsUnder(impl_->descriptor, *impl_->criteria, Row(i), Row(j), KeyDirection::kHonoured);
  }
  // Whether every row of the group equals the first in criteria
  // first..first+keys-1. A packed key's first value is unpacked once, into
  // the column's second prototype, as the row comparison would unpack it.
  bool AllEqualIn(const std::uint32_t* group, std::int64_t count, unsigned first, unsigned keys) const {
    const auto* records = CriteriaAccess::Records(*impl_->criteria);
    const unsigned char* head = Row(group[0]);
    for (unsigned k = first; k < first + keys; ++k) {
      const ColumnDesc& column = *TTabColumn(impl_->descriptor, static_cast<int>(records[k].column));
      if (column.storageClass == kClassPacked) {
        UnpackStoredValue(column, head, column.prototype2);
        for (std::int64_t t = 1; t < count; ++t) {
          UnpackStoredValue(column, Row(group[t]), column.prototype);
          if (ComparePackedValues(*column.prototype, *column.prototype2) != 0) return false;
        }
        continue;
      }
      for (std::int64_t t = 1; t < count; ++t) {
        if (CompareStoredRows(impl_->descriptor, Row(group[t]), head, records[k].column, records[k].collation) != 0) {
          return false;
        }
      }
    }
    return true;
  }
  // Whether criterion k takes part in the comparison: the comparison stops
  // at the end of the list and at a column the table does not have.
  bool Compares(unsigned k) const {
    const auto* records = CriteriaAccess::Records(*impl_->criteria);
    return records != nullptr && k < CriteriaAccess::Count(*impl_->criteria) &&
           records[k].column < static_cast<unsigned>(TTabColNum(impl_->descriptor));
  }
  const TempTableImpl* impl() const { return impl_; }

 private:
  const TempTableImpl* impl_;
};

// Sorts `count` positions by the full comparison: insertion runs, then
// merges (a merge whose halves are already in order costs one comparison).
// Every index stays inside the array whatever the comparison answers.
void SortGroup(const GroupRows& order, std::uint32_t* items, std::uint32_t* spare, std::int64_t count) {
  for (std::int64_t start = 0; start < count; start += kInsertionRun) {
    const std::int64_t end = std::min(start + kInsertionRun, count);
    for (std::int64_t i = start + 1; i < end; ++i) {
      const std::uint32_t x = items[i];
      std::int64_t j = i;
      for (; j > start && order(items[j - 1], x) > 0; --j) items[j] = items[j - 1];
      items[j] = x;
    }
  }
  std::uint32_t* from = items;
  std::uint32_t* to = spare;
  for (std::int64_t width = kInsertionRun; width < count; width *= 2) {
    for (std::int64_t lo = 0; lo < count; lo += 2 * width) {
      const std::int64_t mid = std::min(lo + width, count), hi = std::min(lo + 2 * width, count);
      if (mid >= hi || order(from[mid - 1], from[mid]) <= 0) {
        std::memcpy(to + lo, from + lo, static_cast<std::size_t>(hi - lo) * sizeof *to);
        continue;
      }
      std::int64_t l = lo, r = mid, out = lo;
      while (l < mid && r < hi) to[out++] = order(from[l], from[r]) <= 0 ? from[l++] : from[r++];
      while (l < mid) to[out++] = from[l++];
      while (r < hi) to[out++] = from[r++];
    }
    std::swap(from, to);
  }
  if (from != items) std::memcpy(items, from, static_cast<std::size_t>(count) * sizeof *items);
}

// Writes the ranks of a group in order: the rank grows where `differs` says
// the next row differs (known from a later prefix), or else where the full
// comparison says it sorts after. False, with nothing usable written, when a
// row is found out of order or the ranks run out.
template <typename Differs>
bool WriteRanks(const GroupRows& order, std::uint64_t* keys, const std::uint32_t* group, std::int64_t count,
                Differs differs) {
  const std::uint64_t base = (keys[group[0]] & ~kRankField) | kPrefixPresent | kPrefixExact;
  std::uint32_t rank = 0;
  keys[group[0]] = base;
  for (std::int64_t t = 1; t < count; ++t) {
    if (differs(t)) {
      ++rank;
    } else {
      const int c = order(group[t - 1], group[t]);
      if (c > 0) return false;
      if (c < 0) ++rank;
    }
    if (rank > kMaxRank) return false;
    keys[group[t]] = base | std::uint64_t{rank} << 1;
  }
  return true;
}

// A group whose rows turn out equal in every key the prefix planned: the
// order is the later keys', which a second prefix of those keys mostly
// decides (a packed number followed by a text: the number is checked equal
// once a row, and the texts then sorted by their own prefixes). False when
// the group is not such a group, or a row of it has no second prefix.
bool RankByLaterKeys(const GroupRows& order, const PrefixPlan& plan, std::uint64_t* keys, std::uint32_t* group,
                     std::uint32_t* spare, std::int64_t count) {
  if (count > kMaxContinuedGroup) return false;
  if (!order.AllEqualIn(group, count, plan.firstKey, static_cast<unsigned>(plan.count))) return false;
  const unsigned next = plan.firstKey + static_cast<unsigned>(plan.count);
  if (!order.Compares(next)) {  // nothing left to compare: the rows are equal
    return WriteRanks(order, keys, group, count, [](std::int64_t) { return false; });
  }
  PrefixPlan later;
  if (!PlanPrefixes(order.impl()->descriptor, *order.impl()->criteria, &later, next)) return false;
  struct Item {
    std::uint64_t prefix;
    std::uint32_t position;
  };
  Item items[kMaxContinuedGroup];
  for (std::int64_t t = 0; t < count; ++t) {
    if (!EncodePrefix(later, order.Row(group[t]), &items[t].prefix)) return false;
    items[t].position = group[t];
  }
  std::sort(items, items + count, [](const Item& a, const Item& b) { return a.prefix < b.prefix; });
  // Rows with equal second prefixes are put in order the full way.
  for (std::int64_t start = 0; start < count;) {
    std::int64_t end = start + 1;
    while (end < count && items[end].prefix == items[start].prefix) ++end;
    for (std::int64_t t = start; t < end; ++t) group[t] = items[t].position;
    if (end - start > 1) SortGroup(order, group + start, spare + start, end - start);
    start = end;
  }
  return WriteRanks(order, keys, group, count,
                    [&items](std::int64_t t) { return items[t].prefix != items[t - 1].prefix; });
}

// Ranks one group of positions whose prefixes share their cut. A group too
// large, with too many distinct rows, or found out of order keeps rank 0
// without the exact flag.
void RankGroup(const GroupRows& order, const PrefixPlan& plan, std::uint64_t* keys, std::uint32_t* group,
               std::uint32_t* spare, std::int64_t count) {
  if (count == 1) {
    keys[group[0]] = (keys[group[0]] & ~kRankField) | kPrefixPresent | kPrefixExact;
    return;
  }
  if (count <= kMaxRankedGroup) {
    if (RankByLaterKeys(order, plan, keys, group, spare, count)) return;
    SortGroup(order, group, spare, count);
    if (WriteRanks(order, keys, group, count, [](std::int64_t) { return false; })) return;
  }
  const std::uint64_t base = (keys[group[0]] & ~kRankField) | kPrefixPresent;
  for (std::int64_t t = 0; t < count; ++t) keys[group[t]] = base;
}

}  // namespace

void ReserveRankMemory(TempTableImpl* impl, std::int64_t rows) {
  if (impl->sortScratch != nullptr && impl->sortScratchRows >= rows) return;
  ReleaseRankMemory(impl);
  if (rows < kRankMinRows) return;
  impl->sortScratch = static_cast<std::uint32_t*>(
      TovMemoryMalloc(static_cast<std::size_t>(rows) * 2 * sizeof(std::uint32_t)));
  if (impl->sortScratch != nullptr) impl->sortScratchRows = rows;
}

void ReleaseRankMemory(TempTableImpl* impl) {
  TovMemoryFree(impl->sortScratch);
  impl->sortScratch = nullptr;
  impl->sortScratchRows = 0;
}

bool RankTies(TempTableImpl* impl, const PrefixPlan& plan, std::uint64_t* keys, TovLong lo, TovLong hi) {
  const std::int64_t rows = std::int64_t{hi} - lo + 1;
  if (rows < kRankMinRows || impl->sortScratch == nullptr || impl->sortScratchRows < rows) return false;
  std::uint32_t* a = impl->sortScratch;
  std::uint32_t* b = a + rows;
  // The sample takes kTieSample words: the two position arrays have room.
  if (!SampleHasTies(keys, lo, rows, reinterpret_cast<std::uint64_t*>(a))) return false;
  std::uint32_t* sorted = nullptr;
  const std::int64_t count = SortPositionsByCut(keys, lo, hi, a, b, &sorted);
  std::uint32_t* spare = sorted == a ? b : a;
  const GroupRows order(impl);
  const RowDirectory* dir = impl->directory;
  // The walk reads positions in the order of their prefixes, at random
  // places of the prefixes, the directory and the rows: the prefix and the
  // directory entry are fetched twice as far ahead as the row they lead to.
  const auto fetch = [&](std::int64_t t) {
    if (t < count) {
      FetchIntoCache(reinterpret_cast<const unsigned char*>(keys + sorted[t]));
      FetchIntoCache(reinterpret_cast<const unsigned char*>(&RowDirRef(dir, static_cast<TovLong>(sorted[t]))));
    }
    if (t >= kRowsAhead && t - kRowsAhead < count) RowDirFetchAhead(dir, sorted[t - kRowsAhead]);
  };
  std::int64_t fetched = 0;
  for (; fetched < 2 * kRowsAhead; ++fetched) fetch(fetched);
  for (std::int64_t start = 0; start < count;) {
    const std::uint64_t cut = CutOf(keys[sorted[start]]);
    std::int64_t end = start + 1;
    while (end < count && CutOf(keys[sorted[end]]) == cut) ++end;
    for (; fetched < end + 2 * kRowsAhead; ++fetched) fetch(fetched);
    RankGroup(order, plan, keys, sorted + start, spare + start, end - start);
    start = end;
  }
  return true;
}

}  // namespace tmptbl
