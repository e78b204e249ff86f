// The table's side of sorting: the sorting phase (initSort, termSort,
// setCriteria), the engine's operations over the row directory (compare,
// PairOrder, exchange, setbounds, getbounds) and the boundary reads
// (getboundsG, getboundsM).
//
// The engine may be run with ranges of the caller's own, so every position
// is checked against the directory: a position outside 0..rowCount-1 is
// answered as equal and never exchanged, and every search for a group or run
// end stops at the last row. A criteria list is installed only once it holds
// every record (CopyCriteria), so a sort never silently compares by fewer
// keys than it was given.
#include <memory>
#include <typeinfo>

#include "foundation/report.h"
#include "order/criteria_copy.h"
#include "order/key_prefixes.h"
#include "order/row_compare.h"
#include "order/table_sort.h"
#include "storage/arena.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"

namespace tmptbl {
namespace {

bool ValidPosition(const RowDirectory* dir, TovLong p) { return p >= 0 && p < dir->rowCount; }

// How a group the engine fetches is ranked: a table that is no derived
// class's ranks it whole, for its own sort of it (order/ranked_sort.h), and
// watches for twins where no other table references its rows.
Ranking RankingOf(const CTovTempTable& table) {
  if (typeid(table) != typeid(CTovTempTable)) return Ranking::kTies;
  const TempTableImpl* impl = TableAccess::Impl(table);
  const StorageState* arena = impl->storage != nullptr ? impl->storage->state() : nullptr;
  return arena != nullptr && RowsReachableFromOneTable(*arena) ? Ranking::kWholeTwins : Ranking::kWhole;
}

// Whether a comparison walks the rows in order (the engine's run report
// compares each row with the next): the rows it will read are fetched ahead
// when it reads rows at all.
enum class Walk { kNo, kForward };

// The rows at positions i and j compared under the table's criteria. 0
// without implementation, directory or criteria, or for a position outside
// the table.
int CompareRowsAt(const TempTableImpl* impl, TovLong i, TovLong j, Walk walk = Walk::kNo) {
  if (impl == nullptr || impl->directory == nullptr || impl->criteria == nullptr) return 0;
  const RowDirectory* dir = impl->directory;
  if (!ValidPosition(dir, i) || !ValidPosition(dir, j)) return 0;
  if (PrefixesUsable(impl, i, j)) {
    const int r = ComparePrefixes(impl, i, j);
    if (r != kPrefixesTie) return r;
  }
  if (walk == Walk::kForward) RowDirFetchAhead(dir, std::int64_t{j} + kRowsFetchedAhead);
  return CompareRowsUnder(impl->descriptor, *impl->criteria, RowDirAddress(dir, i), RowDirAddress(dir, j),
                          KeyDirection::kHonoured);
}

// Swaps the rows at i and j, each position keeping its mark. A row number
// names a place: when the cursor stands on one of them, the current row is
// the one now at its position. A table that cannot compare (no criteria)
// answers every pair as equal, so it exchanges nothing either.
void ExchangeRowsAt(TempTableImpl* impl, TovLong i, TovLong j) {
  if (impl == nullptr || impl->directory == nullptr || impl->criteria == nullptr) return;
  RowDirectory* dir = impl->directory;
  if (!ValidPosition(dir, i) || !ValidPosition(dir, j) || i == j) return;
  RowDirSwapAddresses(dir, i, j);
  ExchangePrefixes(impl, i, j);
  if (dir->current != nullptr && (dir->cursor == i || dir->cursor == j)) {
    dir->current = RowDirAddress(dir, dir->cursor);
  }
}

// Whether the boundary operations may look at the directory.
bool BoundsUsable(const TempTableImpl* impl) {
  return impl != nullptr && impl->directory != nullptr && IsSorting(impl);
}

// Installs `copy` as the table's criteria, releasing the old list; the
// prefixes built under the old list are stale from here on.
void InstallCriteria(TempTableImpl* impl, CTovOrderCriterias* copy) {
  delete impl->criteria;
  impl->criteria = copy;
  NewKeysGeneration(impl);
}

}  // namespace

void CloseSortingPhase(TempTableImpl* impl) {
  if (IsSorting(impl)) RowDirClearMarks(impl->directory);
  ReleaseRankMemory(impl);  // the ranks stay in the prefixes; their working memory goes
  impl->sortMode = static_cast<std::uint16_t>((impl->sortMode & 0xFFFE) | kSearchableBit);
}

TovLong NextMarked(const RowDirectory* dir, TovLong from, TovLong last) {
  TovLong p = from;
  while (p < last && !RowEntryMarked(RowDirRef(dir, p))) ++p;
  return p;
}

ETovBoolean SortGroupwise(CTovTempTable& table, TovLong lo, TovLong hi, TovLong* firstDuplicate) {
  if (!TableAccess::CanSort(table)) {
    ReportCode(kNoMemory);
    return eTovFalse;
  }
  const TovLong result = table.utl_WaveOrderH(eTovWaveSortRuns, lo, hi);
  if (result == CTovOrder::kWaveRefused) return eTovFalse;
  if (firstDuplicate != nullptr) *firstDuplicate = result;
  return eTovTrue;
}

}  // namespace tmptbl

using namespace tmptbl;

int CTovTempTable::compare(TovLong i, TovLong j) {
  return CompareRowsAt(impl_, i, j, std::int64_t{j} == std::int64_t{i} + 1 ? Walk::kForward : Walk::kNo);
}

void CTovTempTable::exchange(TovLong i, TovLong j) { ExchangeRowsAt(impl_, i, j); }

int CTovTempTable::PairOrder(TovLong i, TovLong j) {
  const int r = CompareRowsAt(impl_, i, j);
  if (r > 0) ExchangeRowsAt(impl_, i, j);
  return r;
}

int CTovTempTable::setbounds(TovLong /*lo*/, TovLong hi) {
  if (!BoundsUsable(impl_) || !ValidPosition(impl_->directory, hi)) return 0;
  RowEntrySetMark(RowDirRef(impl_->directory, hi));
  return 1;
}

int CTovTempTable::getbounds(TovLong* lo, TovLong* hi) {
  if (!BoundsUsable(impl_) || lo == nullptr || hi == nullptr) return 0;
  RowDirectory* dir = impl_->directory;
  TovLong s = *lo;
  const TovLong h = *hi;
  if (s < 0 || s >= dir->rowCount || s >= h) return 0;
  // A marked start is a group of one row: nothing to sort.
  while (RowEntryMarked(RowDirRef(dir, s))) {
    ++s;
    if (s >= h || s >= dir->rowCount) return 0;
  }
  // The group extends to its marked end, even past *hi, but never past the
  // last row.
  const TovLong e = NextMarked(dir, s, dir->rowCount - 1);
  RowEntryClearMark(RowDirRef(dir, e));
  *lo = s;
  *hi = e;
  // The engine sorts the group next: its prefixes are built now, in the
  // memory initSort took (a host code goes on as from a comparison). A
  // table that is no derived class's ranks the group whole: it may then
  // order the group itself (order/ranked_sort.h).
  PreparePrefixes(impl_, s, e, RankingOf(*this));
  return 1;
}

ETovBoolean CTovTempTable::getboundsG(TovLong* lo, TovLong* hi) {
  if (!BoundsUsable(impl_) || lo == nullptr || hi == nullptr) return eTovFalse;
  RowDirectory* dir = impl_->directory;
  const TovLong s = *lo;
  if (s < 0 || s >= dir->rowCount || s > *hi) return eTovFalse;
  const TovLong e = NextMarked(dir, s, dir->rowCount - 1);
  RowEntryClearMark(RowDirRef(dir, e));
  *hi = e;
  return eTovTrue;
}

ETovBoolean CTovTempTable::getboundsM(TovLong* lo, TovLong* hi) {
  if (!BoundsUsable(impl_) || lo == nullptr || hi == nullptr) return eTovFalse;
  RowDirectory* dir = impl_->directory;
  const TovLong s = *lo;
  if (s < 0 || s > *hi) return eTovFalse;
  const TovLong last = dir->rowCount - 1;
  if (s <= last) {
    const TovLong m = NextMarked(dir, s, last);
    if (RowEntryMarked(RowDirRef(dir, m))) {
      *hi = m;
      return eTovTrue;
    }
  }
  *hi = last;
  return eTovFalse;
}

ETovBoolean CTovTempTable::initSort(const CTovOrderCriterias& criteria, ETovSorting mode) {
  if (impl_ == nullptr || impl_->fillState != kFillFilled) return eTovFalse;
  // An engine whose stacks were never given sorts nothing, and would answer
  // its caller as for a sorted table: no phase is opened that cannot sort.
  if (!TableAccess::CanSort(*this)) {
    ReportCode(kNoMemory);
    return eTovFalse;
  }
  // The copy is made and checked before the table changes; it goes with
  // this scope unless it is installed.
  std::unique_ptr<CTovOrderCriterias> copy(CopyCriteria(criteria));
  if (!copy) return eTovFalse;
  // The prefixes' memory, before anything changes and before any sort.
  ReservePrefixes(impl_);
  impl_->sortMode = static_cast<std::uint16_t>(mode);
  RowDirClearMarks(impl_->directory);
  impl_->sortMode |= kSortingBit;
  if ((mode & kSortingBits) != 0) {
    // Virtual: a class derived from the table may mark groups its own way.
    if (setbounds(0, impl_->directory->rowCount - 1) == 0) return eTovFalse;
  }
  InstallCriteria(impl_, copy.release());
  return eTovTrue;
}

ETovBoolean CTovTempTable::termSort() {
  if (impl_ == nullptr || impl_->fillState != kFillFilled) return eTovFalse;
  CloseSortingPhase(impl_);
  NewKeysGeneration(impl_, Carry::kValid);  // the sorted order stays: so do its prefixes, for Search
  return eTovTrue;
}

ETovBoolean CTovTempTable::setCriteria(const CTovOrderCriterias& criteria) {
  if (impl_ == nullptr) return eTovFalse;
  CTovOrderCriterias* copy = CopyCriteria(criteria);
  if (copy == nullptr) return eTovFalse;
  InstallCriteria(impl_, copy);
  return eTovTrue;
}
