// The table's own sort of a group it has ranked whole (see the header): the
// choice between applying the ranked order and replaying the engine, the
// replay's operations, the permutation of the directory, prefixes and ranks,
// and the run marks.
#include "order/ranked_sort.h"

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
// a rank and the position its row came from, exchanged together. A rank
// answers every comparison the table's compare would (the ranks order the
// rows as the comparison does, equal ranks for equal rows).
class RankOps {
 public:
  RankOps(CTovOrder& engine, TovLong s, std::uint32_t* ranks, std::uint32_t* from)
      : engine_(engine), s_(s), ranks_(ranks), from_(from) {}
  bool Swaps(Pos i, Pos j) {
    if (ranks_[i - s_] <= ranks_[j - s_]) return false;
    Exchange(i, j);
    return true;
  }
  int Compare(Pos i, Pos j) const {
    const std::uint32_t a = ranks_[i - s_], b = ranks_[j - s_];
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  void Exchange(Pos i, Pos j) {
    std::swap(ranks_[i - s_], ranks_[j - s_]);
    std::swap(from_[i - s_], from_[j - s_]);
  }
  CTovOrder& engine() { return engine_; }

 private:
  CTovOrder& engine_;
  const TovLong s_;
  std::uint32_t* ranks_;
  std::uint32_t* from_;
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

// Moves the rows so that position s + k holds what position from[k] held,
// for k = 0..count-1 (a permutation of s..s+count-1), following each cycle
// once; each position keeps its mark. `from` is used up.
void ApplyGather(TempTableImpl* impl, TovLong s, std::uint32_t* from, std::int64_t count) {
  for (std::int64_t k = 0; k < count; ++k) {
    const auto target = static_cast<std::uint32_t>(s + k);
    if (from[k] == target) continue;  // in place, or moved already
    const Moved first = Take(impl, target);
    std::int64_t j = k;
    for (;;) {
      const std::uint32_t source = from[j];
      from[j] = static_cast<std::uint32_t>(s + j);
      if (source == target) {
        Put(impl, static_cast<TovLong>(s + j), first);
        break;
      }
      Put(impl, static_cast<TovLong>(s + j), Take(impl, static_cast<TovLong>(source)));
      j = source - s;
    }
  }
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

// The engine's algorithm over the ranks, then its permutation applied. The
// working memory the ranking used holds the items now.
void ReplayEngine(CTovOrder& engine, TempTableImpl* impl, TovLong s, TovLong e) {
  const std::int64_t count = std::int64_t{e} - s + 1;
  std::uint32_t* ranks = impl->sortScratch;
  std::uint32_t* from = ranks + count;
  for (std::int64_t k = 0; k < count; ++k) {
    ranks[k] = impl->prefixes->ranks[s + k];
    from[k] = static_cast<std::uint32_t>(s + k);
  }
  RankOps ops(engine, s, ranks, from);
  wave::WaveSort(ops, s, e, nullptr, std::nullopt);
  ApplyGather(impl, s, from, count);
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
        ApplyGather(impl, s, ranking.sorted, count);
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
