// The table's own sort of a group it has ranked whole (see the header): the
// choice between applying the ranked order and replaying the engine, the
// replay's operations, the permutation of the directory, prefixes and ranks,
// and the run marks.
#include "order/ranked_sort.h"

#include <cstring>
#include <typeinfo>
#include <utility>

#include "order/key_prefixes.h"
#include "order/order_access.h"
#include "order/wave_sort_impl.h"
#include "storage/arena.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {
namespace {

bool g_rankedSort = true;
bool g_applyRankedOrder = true;
thread_local RankedSortCounts t_counts;

using Pos = WavePos;

// The engine's operations over the group's ranks, positions s..e: each item
// one 64-bit word, its rank above the position its row came from, so that
// an exchange moves one word. A rank answers every comparison the table's
// compare would (the ranks order the rows as the comparison does, equal
// ranks for equal rows). The items lie in the sort's working memory, read
// and written through memcpy: that memory holds 32-bit positions too.
class RankOps {
 public:
  RankOps(CTovOrder& engine, TovLong s, unsigned char* items) : engine_(engine), s_(s), items_(items) {}
  bool Swaps(Pos i, Pos j) {
    const std::uint64_t a = Item(i), b = Item(j);
    if ((a >> 32) <= (b >> 32)) return false;
    SetItem(i, b);
    SetItem(j, a);
    return true;
  }
  int Compare(Pos i, Pos j) const {
    const std::uint64_t a = Item(i) >> 32, b = Item(j) >> 32;
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  void Exchange(Pos i, Pos j) {
    const std::uint64_t a = Item(i);
    SetItem(i, Item(j));
    SetItem(j, a);
  }
  CTovOrder& engine() { return engine_; }

 private:
  std::uint64_t Item(Pos p) const {
    std::uint64_t item;
    std::memcpy(&item, items_ + 8 * (p - s_), sizeof item);
    return item;
  }
  void SetItem(Pos p, std::uint64_t item) { std::memcpy(items_ + 8 * (p - s_), &item, sizeof item); }

  CTovOrder& engine_;
  const TovLong s_;
  unsigned char* items_;
};

// A position's row and what travels with it.
struct Moved {
  const unsigned char* row;
  std::uint64_t prefix;
  std::uint32_t rank;
};

Moved Take(const TempTableImpl* impl, TovLong p) {
  return {RowDirAddress(impl->directory, p), impl->prefixes->keys[p], impl->prefixes->ranks[p]};
}

void Put(TempTableImpl* impl, TovLong p, const Moved& m) {
  RowDirSetAddress(impl->directory, p, m.row);
  impl->prefixes->keys[p] = m.prefix;
  impl->prefixes->ranks[p] = m.rank;
}

// Gathers, into the 8-byte words of `out` (count of them), value(from[k])
// for each k, the sources fetched ahead (from[] says where every later read
// lands); then stores each word back at s + k. One array at a time: the
// reads land at random, but many at once instead of one after another.
template <typename Read, typename Fetch, typename Store>
void GatherArray(const std::uint32_t* from, std::int64_t count, unsigned char* out, Read read, Fetch fetch,
                 Store store) {
  for (std::int64_t k = 0; k < count; ++k) {
    if (k + kRowsFetchedAhead < count) fetch(from[k + kRowsFetchedAhead]);
    const std::uint64_t word = read(from[k]);
    std::memcpy(out + 8 * k, &word, sizeof word);
  }
  for (std::int64_t k = 0; k < count; ++k) {
    std::uint64_t word;
    std::memcpy(&word, out + 8 * k, sizeof word);
    store(k, word);
  }
}

// Moves the rows so that position s + k holds what position from[k] held,
// for k = 0..count-1 (a permutation of s..s+count-1): the directory entries
// (each position keeping its mark), the prefixes and the ranks, each
// gathered through `out` (8 bytes for each k).
void ApplyGather(TempTableImpl* impl, TovLong s, const std::uint32_t* from, std::int64_t count,
                 unsigned char* out) {
  RowDirectory* dir = impl->directory;
  std::uint64_t* keys = impl->prefixes->keys;
  std::uint32_t* ranks = impl->prefixes->ranks;
  GatherArray(
      from, count, out, [&](std::uint32_t p) { return keys[p]; },
      [&](std::uint32_t p) { FetchIntoCache(reinterpret_cast<const unsigned char*>(keys + p)); },
      [&](std::int64_t k, std::uint64_t word) { keys[s + k] = word; });
  GatherArray(
      from, count, out, [&](std::uint32_t p) { return std::uint64_t{ranks[p]}; },
      [&](std::uint32_t p) { FetchIntoCache(reinterpret_cast<const unsigned char*>(ranks + p)); },
      [&](std::int64_t k, std::uint64_t word) { ranks[s + k] = static_cast<std::uint32_t>(word); });
  GatherArray(
      from, count, out,
      [&](std::uint32_t p) {
        return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(RowDirAddress(dir, static_cast<TovLong>(p))));
      },
      [&](std::uint32_t p) {
        FetchIntoCache(reinterpret_cast<const unsigned char*>(&RowDirRef(dir, static_cast<TovLong>(p))));
      },
      [&](std::int64_t k, std::uint64_t word) {
        RowDirSetAddress(dir, static_cast<TovLong>(s + k),
                         reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(word)));
      });
}

void Reverse(TempTableImpl* impl, TovLong s, TovLong e) {
  for (TovLong i = s, j = e; i < j; ++i, --j) {
    const Moved a = Take(impl, i);
    Put(impl, i, Take(impl, j));
    Put(impl, j, a);
  }
}

// Whether which of two equal rows stands where cannot be told: no other
// table references rows of the arena they lie in (none can reach a row: a
// derived table that gets its references after the sort gets them by
// position), and the ranking found every two rows of one rank equal in
// every written byte.
bool TiesInvisible(const TempTableImpl* impl, const GroupRanking& ranking) {
  const StorageState* arena = impl->storage != nullptr ? impl->storage->state() : nullptr;
  return arena != nullptr && RowsReachableFromOneTable(*arena) && ranking.twinsIdentical;
}

// The sort's working memory for a group of `count` rows: the positions, and
// the two words a row beside them (tie_ranks.h).
struct Working {
  std::uint32_t* positions;
  unsigned char* words;  // 8 bytes a row
};

Working WorkingOf(TempTableImpl* impl, std::int64_t count) {
  return {impl->sortScratch, reinterpret_cast<unsigned char*>(impl->sortScratch + count)};
}

// The engine's algorithm over the ranks, then its permutation applied. The
// items lie in the words beside the positions; the positions they came
// from go to the positions' room.
void ReplayEngine(CTovOrder& engine, TempTableImpl* impl, TovLong s, TovLong e) {
  const std::int64_t count = std::int64_t{e} - s + 1;
  const Working working = WorkingOf(impl, count);
  unsigned char* items = working.words;
  for (std::int64_t k = 0; k < count; ++k) {
    const std::uint64_t item = std::uint64_t{impl->prefixes->ranks[s + k]} << 32 | static_cast<std::uint32_t>(s + k);
    std::memcpy(items + 8 * k, &item, sizeof item);
  }
  RankOps ops(engine, s, items);
  wave::WaveSort(ops, s, e, nullptr, std::nullopt);
  for (std::int64_t k = 0; k < count; ++k) {
    std::uint64_t item;
    std::memcpy(&item, items + 8 * k, sizeof item);
    working.positions[k] = static_cast<std::uint32_t>(item);
  }
  ApplyGather(impl, s, working.positions, count, working.words);
}

// The ranked order applied: the positions in rank order to the positions'
// room (where the radix sort may have left them beside), then gathered.
void ApplyRanked(TempTableImpl* impl, TovLong s, const std::uint32_t* sorted, std::int64_t count) {
  const Working working = WorkingOf(impl, count);
  if (sorted != working.positions) {
    std::memmove(working.positions, sorted, static_cast<std::size_t>(count) * sizeof *sorted);
  }
  ApplyGather(impl, s, working.positions, count, working.words);
}

// The run ends of the sorted group s..e marked, as the table's setbounds
// marks each run the engine reports; *firstRun lowered to the first run of
// two or more rows.
void MarkRuns(TempTableImpl* impl, TovLong s, TovLong e, bool distinct, std::int64_t* firstRun) {
  RowDirectory* dir = impl->directory;
  const std::uint32_t* ranks = impl->prefixes->ranks;
  TovLong start = s;
  for (TovLong p = s; p <= e; ++p) {
    if (p < e && !distinct && ranks[p] == ranks[p + 1]) continue;
    if (p > start && start < *firstRun) *firstRun = start;
    RowEntrySetMark(RowDirRef(dir, p));
    start = p + 1;
  }
}

}  // namespace

bool SortGroupByRanks(CTovOrder& engine, TovLong s, TovLong e, bool reportRuns, std::int64_t* firstRun) {
  if (!g_rankedSort || typeid(engine) != typeid(CTovTempTable) || !OrderAccess::HasStacks(engine)) return false;
  TempTableImpl* impl = TableAccess::Impl(static_cast<CTovTempTable&>(engine));
  if (impl == nullptr || impl->directory == nullptr || impl->prefixes == nullptr || s < 0 || e < s) return false;
  KeyPrefixes* p = impl->prefixes;
  if (!PrefixesValidOver(impl, s, e) || p->lo != s || p->hi != e) return false;
  const GroupRanking ranking = p->ranking;
  p->ranking = GroupRanking{};  // read once: its sorted positions are used up here
  const std::int64_t count = std::int64_t{e} - s + 1;
  bool distinct = true;
  switch (ranking.order) {
    case GroupOrder::kUnknown:
      return false;
    case GroupOrder::kInOrder:
      ++t_counts.inOrder;
      break;
    case GroupOrder::kReversed:
      Reverse(impl, s, e);
      ++t_counts.reversed;
      break;
    case GroupOrder::kRanked:
      distinct = ranking.distinct;
      if (g_applyRankedOrder && (distinct || TiesInvisible(impl, ranking))) {
        ApplyRanked(impl, s, ranking.sorted, count);
        ++t_counts.applied;
      } else {
        ReplayEngine(engine, impl, s, e);
        ++t_counts.replayed;
      }
      break;
  }
  RowDirectory* dir = impl->directory;
  if (dir->current != nullptr && dir->cursor >= s && dir->cursor <= e) RowDirMoveCursor(dir, dir->cursor);
  if (reportRuns) MarkRuns(impl, s, e, distinct, firstRun);
  return true;
}

void EnableRankedSort(bool on) { g_rankedSort = on; }
RankedSortCounts& RankedSortCountsOfThisThread() { return t_counts; }
void EnableRankedOrderApplied(bool on) { g_applyRankedOrder = on; }

}  // namespace tmptbl
