// Tie ranks: the sample, the radix sort of the positions by prefix, and the
// ranking of each run of equal prefixes.
#include "order/tie_ranks.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "order/criteria_access.h"
#include "order/key_prefixes.h"
#include "order/row_compare.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"

namespace tmptbl {
namespace {


// The end of the run of positions from `start` whose keys equal its key, in
// positions sorted by `keys`: the first of items[start..count-1] with
// another key, or count.
std::int64_t RunEnd(const std::uint64_t* keys, const std::uint32_t* items, std::int64_t start, std::int64_t count) {
  std::int64_t end = start + 1;
  while (end < count && keys[items[end]] == keys[items[start]]) ++end;
  return end;
}

// A stored prefix without its flags: what orders the positions.
std::uint64_t ValueOf(std::uint64_t word) { return (word & ~kPrefixPresent) >> 1; }

// Whether a sample of the group's present prefixes holds two equal ones. The
// sample goes into `scratch` (room for kTieSample words, or for count).
bool SampleHasTies(const std::uint64_t* keys, TovLong lo, std::int64_t count, std::uint64_t* scratch) {
  const std::int64_t step = count <= kTieSample ? 1 : count / kTieSample;
  std::int64_t taken = 0;
  for (std::int64_t q = 0; q < count && taken < kTieSample; q += step) {
    const std::uint64_t word = keys[lo + q];
    if ((word & kPrefixPresent) != 0) scratch[taken++] = word;
  }
  std::sort(scratch, scratch + taken);
  return std::adjacent_find(scratch, scratch + taken) != scratch + taken;
}

// Sorts the present positions of lo..hi by prefix, least significant byte
// first, skipping the bytes every prefix shares. Returns how many there are;
// they end in *sorted, which is `a` or `b` (room for count each).
std::int64_t SortPositionsByPrefix(const std::uint64_t* keys, TovLong lo, TovLong hi, std::uint32_t* a,
                                   std::uint32_t* b, std::uint32_t** sorted) {
  constexpr int kDigits = 8;
  std::uint32_t counts[kDigits][256] = {};
  std::int64_t count = 0;
  for (TovLong q = lo; q <= hi; ++q) {
    const std::uint64_t word = keys[q];
    if ((word & kPrefixPresent) == 0) continue;
    a[count++] = static_cast<std::uint32_t>(q);
    const std::uint64_t value = ValueOf(word);
    for (int d = 0; d < kDigits; ++d) ++counts[d][(value >> (8 * d)) & 0xFF];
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
      to[bucket[(ValueOf(keys[q]) >> (8 * d)) & 0xFF]++] = q;
    }
    std::swap(from, to);
  }
  *sorted = from;
  return count;
}

// The rows of the group being ranked, their comparisons, and the prefixes
// and ranks being written.
class Ranker {
 public:
  // With `watchTwins`, rows found equal are also checked equal in every
  // written byte, while they are at hand (twinsIdentical()).
  Ranker(const TempTableImpl* impl, const PrefixPlan& plan, std::uint64_t* keys, std::uint32_t* ranks,
         bool watchTwins = false)
      : impl_(impl), plan_(plan), keys_(keys), ranks_(ranks), watchTwins_(watchTwins) {}

  // Whether every two rows given one rank so far are the same bytes.
  bool twinsIdentical() const { return twinsIdentical_; }

  // Ranks one run of positions whose prefixes are equal; `spare` has room
  // for as many.
  void RankRun(std::uint32_t* run, std::uint32_t* spare, std::int64_t count) {
    const std::uint64_t word = keys_[run[0]];
    if (count == 1) {
      Flag(run, 1, word);
      return;
    }
    if (RankByLaterKeys(run, spare, count, word)) return;
    SortRun(run, spare, count);
    if (WriteRanks(run, count, [](std::int64_t) { return false; })) {
      Flag(run, count, word);
    } else {
      Restore(run, count, word);
    }
  }

 private:
  const unsigned char* Row(std::uint32_t p) const {
    return RowDirAddress(impl_->directory, static_cast<TovLong>(p));
  }
  int Compare(std::uint32_t i, std::uint32_t j) const {
    return CompareRowsUnder(impl_->descriptor, *impl_->criteria, Row(i), Row(j), KeyDirection::kHonoured);
  }

  void Flag(const std::uint32_t* run, std::int64_t count, std::uint64_t word) {
    for (std::int64_t t = 0; t < count; ++t) keys_[run[t]] = word | kPrefixExact;
    if (count == 1) ranks_[run[0]] = 0;
  }
  void Restore(const std::uint32_t* run, std::int64_t count, std::uint64_t word) {
    for (std::int64_t t = 0; t < count; ++t) keys_[run[t]] = word;
  }

  // Sorts `count` positions by the full comparison: insertion runs, then
  // merges (a merge whose halves are already in order costs one
  // comparison). Every index stays inside the array whatever the
  // comparison answers.
  void SortRun(std::uint32_t* items, std::uint32_t* spare, std::int64_t count) const {
    for (std::int64_t start = 0; start < count; start += kInsertionRun) {
      const std::int64_t end = std::min(start + kInsertionRun, count);
      for (std::int64_t i = start + 1; i < end; ++i) {
        const std::uint32_t x = items[i];
        std::int64_t j = i;
        for (; j > start && Compare(items[j - 1], x) > 0; --j) items[j] = items[j - 1];
        items[j] = x;
      }
    }
    std::uint32_t* from = items;
    std::uint32_t* to = spare;
    for (std::int64_t width = kInsertionRun; width < count; width *= 2) {
      for (std::int64_t lo = 0; lo < count; lo += 2 * width) {
        const std::int64_t mid = std::min(lo + width, count), hi = std::min(lo + 2 * width, count);
        if (mid >= hi || Compare(from[mid - 1], from[mid]) <= 0) {
          std::memcpy(to + lo, from + lo, static_cast<std::size_t>(hi - lo) * sizeof *to);
          continue;
        }
        std::int64_t l = lo, r = mid, out = lo;
        while (l < mid && r < hi) to[out++] = Compare(from[l], from[r]) <= 0 ? from[l++] : from[r++];
        while (l < mid) to[out++] = from[l++];
        while (r < hi) to[out++] = from[r++];
      }
      std::swap(from, to);
    }
    if (from != items) std::memcpy(items, from, static_cast<std::size_t>(count) * sizeof *items);
  }

  // Writes the ranks of a run in its order: the rank grows where `differs`
  // says the next row differs (known from a later prefix), or else where the
  // full comparison says it sorts after. False when a row is out of order.
  template <typename Differs>
  bool WriteRanks(const std::uint32_t* run, std::int64_t count, Differs differs) {
    std::uint32_t rank = 0;
    ranks_[run[0]] = 0;
    for (std::int64_t t = 1; t < count; ++t) {
      if (differs(t)) {
        ++rank;
      } else {
        const int c = Compare(run[t - 1], run[t]);
        if (c > 0) return false;
        if (c < 0) {
          ++rank;
        } else {
          WatchTwins(run[t - 1], run[t]);
        }
      }
      ranks_[run[t]] = rank;
    }
    return true;
  }

  // Two rows given one rank: whether they are the same bytes, asked only
  // while every pair so far was.
  void WatchTwins(std::uint32_t i, std::uint32_t j) {
    if (!watchTwins_ || !twinsIdentical_) return;
    twinsIdentical_ = StoredRowsIdentical(*impl_->descriptor->state(), Row(i), Row(j));
  }

  // Whether every row of the run equals the first in criterion k. A packed
  // value stored in the same bytes as the first's is the same value, which
  // equals itself (the rows of a run have prefixes: no NaN among them);
  // others go to the host, the first value unpacked once, into the column's
  // second prototype, as the row comparison would unpack it.
  bool AllEqualIn(const std::uint32_t* run, std::int64_t count, unsigned k) const {
    const auto& record = CriteriaAccess::Records(*impl_->criteria)[k];
    const ColumnDesc& column = *TTabColumn(impl_->descriptor, static_cast<int>(record.column));
    const unsigned char* head = Row(run[0]);
    if (column.storageClass == kClassPacked) {
      const std::uint16_t length = PackedLengthOf(column, head);
      const unsigned char* bytes = PackedValueOf(column, head);
      bool unpacked = false;
      for (std::int64_t t = 1; t < count; ++t) {
        const unsigned char* row = Row(run[t]);
        if (PackedLengthOf(column, row) == length && std::memcmp(PackedValueOf(column, row), bytes, length) == 0) {
          continue;
        }
        if (!unpacked) UnpackStoredValue(column, head, column.prototype2);
        unpacked = true;
        UnpackStoredValue(column, row, column.prototype);
        if (ComparePackedValues(*column.prototype, *column.prototype2) != 0) return false;
      }
      return true;
    }
    for (std::int64_t t = 1; t < count; ++t) {
      if (CompareStoredRows(impl_->descriptor, Row(run[t]), head, record.column, record.collation) != 0) {
        return false;
      }
    }
    return true;
  }

  // Whether criterion k takes part in the comparison: it stops at the end of
  // the list and at a column the table does not have.
  bool Compares(unsigned k) const {
    const auto* records = CriteriaAccess::Records(*impl_->criteria);
    return records != nullptr && k < CriteriaAccess::Count(*impl_->criteria) &&
           records[k].column < static_cast<unsigned>(TTabColNum(impl_->descriptor));
  }

  // The criterion from which the rows of a run are not known equal: past
  // the keys the run's prefix holds whole; past the next one too when it is
  // a packed number, a text or bits and every row has the first's value. -1
  // when the run cannot be told apart by a later prefix.
  //
  // A fixed-size key that the prefix cut short is encoded again from its
  // first byte, which a second prefix holds more of only when keys held
  // whole came before it. With none before it (exactKeys 0) it already began
  // the prefix: a second prefix from it would hold the very bytes the run
  // shares, and tell nothing apart, so the run goes to the full comparison.
  std::int64_t RestartKey(const std::uint32_t* run, std::int64_t count) const {
    const int held = WholeKeys(run[0]);
    const std::int64_t whole = std::int64_t{plan_.firstKey} + held;
    if (held == plan_.count) return whole;
    const std::uint16_t storageClass = plan_.keys[held].column->storageClass;
    const bool fixed = storageClass >= kClassDouble && storageClass <= kClassTimestamp;
    if (fixed) return held == 0 ? -1 : whole;
    return AllEqualIn(run, count, static_cast<unsigned>(whole)) ? whole + 1 : -1;
  }

  // How many planned keys the prefix of the row at p holds whole: the same
  // for every row of a run (rows that share a prefix share its fields'
  // lengths), so the first row tells for the run.
  int WholeKeys(std::uint32_t p) const {
    if (plan_.exactKeys == plan_.count) return plan_.exactKeys;
    std::uint64_t word = 0;
    int whole = plan_.exactKeys;
    if (!EncodePrefix(plan_, Row(p), &word, &whole)) return plan_.exactKeys;
    return whole;
  }

  // A run told apart by a prefix of its later keys: each row's second
  // prefix goes into its stored prefix while the run is sorted by it, the
  // rows with equal second prefixes by the full comparison. False, with the
  // run's prefixes as they were, when the run is not such a run or a row has
  // no second prefix.
  bool RankByLaterKeys(std::uint32_t* run, std::uint32_t* spare, std::int64_t count, std::uint64_t word) {
    const std::int64_t restart = RestartKey(run, count);
    if (restart < 0) return false;
    if (!Compares(static_cast<unsigned>(restart))) {  // nothing left to compare: the rows are equal
      for (std::int64_t t = 0; t < count; ++t) ranks_[run[t]] = 0;
      for (std::int64_t t = 1; t < count; ++t) WatchTwins(run[t - 1], run[t]);
      Flag(run, count, word);
      return true;
    }
    const PrefixPlan* later = LaterPlan(static_cast<unsigned>(restart));
    if (later == nullptr) return false;
    for (std::int64_t t = 0; t < count; ++t) {
      std::uint64_t second = 0;
      if (!EncodePrefix(*later, Row(run[t]), &second)) {
        Restore(run, count, word);
        return false;
      }
      keys_[run[t]] = second;
    }
    std::sort(run, run + count, [this](std::uint32_t x, std::uint32_t y) { return keys_[x] < keys_[y]; });
    for (std::int64_t start = 0; start < count;) {
      const std::int64_t end = RunEnd(keys_, run, start, count);
      if (end - start > 1) SortRun(run + start, spare + start, end - start);
      start = end;
    }
    const bool ranked =
        WriteRanks(run, count, [this, run](std::int64_t t) { return keys_[run[t]] != keys_[run[t - 1]]; });
    if (ranked) {
      Flag(run, count, word);
    } else {
      Restore(run, count, word);
    }
    return true;
  }

  // The plan of a prefix from criterion `first` on, made once for the runs
  // that restart there (a run restarts after the whole keys, or one further);
  // null when there is none.
  const PrefixPlan* LaterPlan(unsigned first) {
    if (!laterPlanned_ || laterFirst_ != first) {
      laterPlanned_ = true;
      laterFirst_ = first;
      laterUsable_ = PlanPrefixes(impl_->descriptor, *impl_->criteria, &later_, first);
    }
    return laterUsable_ ? &later_ : nullptr;
  }

  const TempTableImpl* impl_;
  const PrefixPlan& plan_;
  std::uint64_t* keys_;
  std::uint32_t* ranks_;
  PrefixPlan later_;
  unsigned laterFirst_ = 0;
  bool laterPlanned_ = false, laterUsable_ = false;
  const bool watchTwins_;
  bool twinsIdentical_ = true;
};

}  // namespace

void ReserveRankMemory(TempTableImpl* impl, std::int64_t rows) {
  if (impl->sortScratch != nullptr && impl->sortScratchRows >= rows) return;
  ReleaseRankMemory(impl);
  if (rows < kRankMinRows) return;
  impl->sortScratch = static_cast<std::uint32_t*>(
      TovMemoryMalloc(static_cast<std::size_t>(rows) * kRankWordsPerRow * sizeof(std::uint32_t)));
  if (impl->sortScratch != nullptr) impl->sortScratchRows = rows;
}

void ReleaseRankMemory(TempTableImpl* impl) {
  TovMemoryFree(impl->sortScratch);
  impl->sortScratch = nullptr;
  impl->sortScratchRows = 0;
}

namespace {

// Whether the group's memory for ranking is there.
bool HasRankMemory(const TempTableImpl* impl, std::int64_t rows) {
  return rows >= kRankMinRows && impl->sortScratch != nullptr && impl->sortScratchRows >= rows;
}

// Sorts the present positions of lo..hi by prefix into the working memory
// and ranks each run of equal prefixes. The sorted positions, and how many.
// How the present positions come into prefix order before their runs are
// ranked: by the radix sort, or, when the prefixes already stand in order
// (or in reverse order) with ties among them, as they stand (or reversed).
enum class Arrange { kRadix, kAsTheyStand, kReversed };

std::int64_t SortAndRank(TempTableImpl* impl, const PrefixPlan& plan, std::uint64_t* keys, std::uint32_t* ranks,
                         TovLong lo, TovLong hi, std::uint32_t** sortedOut, bool* twinsIdentical = nullptr,
                         Arrange arrange = Arrange::kRadix) {
  const std::int64_t rows = std::int64_t{hi} - lo + 1;
  std::uint32_t* a = impl->sortScratch;
  std::uint32_t* b = a + rows;
  std::uint32_t* sorted = a;
  std::int64_t count = rows;
  if (arrange == Arrange::kRadix) {
    count = SortPositionsByPrefix(keys, lo, hi, a, b, &sorted);
  } else {
    for (std::int64_t t = 0; t < rows; ++t) {
      a[t] = static_cast<std::uint32_t>(arrange == Arrange::kAsTheyStand ? lo + t : hi - t);
    }
  }
  std::uint32_t* spare = sorted == a ? b : a;
  Ranker ranker(impl, plan, keys, ranks, twinsIdentical != nullptr);
  // The walk reads positions in the order of their prefixes, at random
  // places of the prefixes, the directory and the rows: the prefix and the
  // directory entry are fetched twice as far ahead as the row they lead to.
  const RowDirectory* dir = impl->directory;
  const auto fetch = [&](std::int64_t t) {
    if (t < count) {
      FetchIntoCache(reinterpret_cast<const unsigned char*>(keys + sorted[t]));
      FetchIntoCache(reinterpret_cast<const unsigned char*>(&RowDirRef(dir, static_cast<TovLong>(sorted[t]))));
    }
    if (t >= kRowsFetchedAhead && t - kRowsFetchedAhead < count) RowDirFetchAhead(dir, sorted[t - kRowsFetchedAhead]);
  };
  std::int64_t fetched = 0;
  for (; fetched < 2 * kRowsFetchedAhead; ++fetched) fetch(fetched);
  for (std::int64_t start = 0; start < count;) {
    const std::int64_t end = RunEnd(keys, sorted, start, count);
    for (; fetched < end + 2 * kRowsFetchedAhead; ++fetched) fetch(fetched);
    ranker.RankRun(sorted + start, spare + start, end - start);
    start = end;
  }
  *sortedOut = sorted;
  if (twinsIdentical != nullptr) *twinsIdentical = ranker.twinsIdentical();
  return count;
}

// How the prefixes of lo..hi stand, when every position has one.
struct Standing {
  bool rising = true;   // none below the one before
  bool falling = true;  // none above the one before
  bool ties = false;    // two neighbours equal
};

// How the prefixes stand; nullopt when a position has none.
std::optional<Standing> StandingOf(const std::uint64_t* keys, TovLong lo, TovLong hi) {
  Standing standing;
  for (TovLong q = lo; q <= hi; ++q) {
    if ((keys[q] & kPrefixPresent) == 0) return std::nullopt;
    if (q == lo) continue;
    standing.rising = standing.rising && keys[q] >= keys[q - 1];
    standing.falling = standing.falling && keys[q] <= keys[q - 1];
    standing.ties = standing.ties || keys[q] == keys[q - 1];
    if (!standing.rising && !standing.falling) break;  // neither: the radix sort orders them
  }
  return standing;
}

}  // namespace

bool RankTies(TempTableImpl* impl, const PrefixPlan& plan, std::uint64_t* keys, std::uint32_t* ranks, TovLong lo,
              TovLong hi) {
  const std::int64_t rows = std::int64_t{hi} - lo + 1;
  if (!HasRankMemory(impl, rows)) return false;
  // The sample takes kTieSample words at most, and no more than rows: the
  // two position arrays have room.
  if (!SampleHasTies(keys, lo, rows, reinterpret_cast<std::uint64_t*>(impl->sortScratch))) return false;
  std::uint32_t* sorted = nullptr;
  SortAndRank(impl, plan, keys, ranks, lo, hi, &sorted);
  return true;
}

GroupRanking RankGroup(TempTableImpl* impl, const PrefixPlan& plan, std::uint64_t* keys, std::uint32_t* ranks,
                       TovLong lo, TovLong hi, bool watchTwins) {
  GroupRanking ranking;
  const std::int64_t rows = std::int64_t{hi} - lo + 1;
  if (!HasRankMemory(impl, rows)) return ranking;
  const std::optional<Standing> standing = StandingOf(keys, lo, hi);
  Arrange arrange = Arrange::kRadix;
  if (standing && standing->rising) {
    if (!standing->ties) {
      ranking.order = GroupOrder::kInOrder;
      return ranking;
    }
    arrange = Arrange::kAsTheyStand;  // only the runs of ties to order
  } else if (standing && standing->falling) {
    if (!standing->ties) {
      ranking.order = GroupOrder::kReversed;
      return ranking;
    }
    arrange = Arrange::kReversed;
  }
  std::uint32_t* sorted = nullptr;
  bool twins = false;
  const std::int64_t count =
      SortAndRank(impl, plan, keys, ranks, lo, hi, &sorted, watchTwins ? &twins : nullptr, arrange);
  ranking.ranked = true;
  ranking.twinsIdentical = twins;
  if (count != rows) return ranking;  // a position without prefix
  // Each run's ranks count within it; over the group they count the
  // distinct rows before, which orders the rows across runs too.
  std::uint32_t rank = 0;
  std::uint32_t runRank = 0;  // the rank within its run of the position before
  for (std::int64_t t = 0; t < count; ++t) {
    const std::uint32_t q = sorted[t];
    if ((keys[q] & kPrefixExact) == 0) return ranking;  // a run found out of order
    const std::uint32_t own = ranks[q];
    if (t > 0 && (keys[q] != keys[sorted[t - 1]] || own != runRank)) ++rank;
    runRank = own;
    ranks[q] = rank;
  }
  ranking.order = GroupOrder::kRanked;
  ranking.distinct = std::int64_t{rank} == count - 1;
  ranking.sorted = sorted;
  return ranking;
}

}  // namespace tmptbl
