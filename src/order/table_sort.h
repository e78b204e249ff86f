// Table sorting: the sorting phase's state and the table's entry to the
// group-wise sort, for the operations that sort a table (the uniqueness test,
// the relational operators, the aggregates).
//
// sortMode holds the ETovSorting value given to initSort with bit 0 set;
// termSort clears bit 0 and sets bit 2. The table is sorting while bit 0 or
// bit 2 is set; Search also needs bit 2. Group and run ends are the mark bits
// of the row directory: a group ends at a marked position.
#pragma once

#include <cstdint>

#include "storage/table_impl.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {

inline constexpr std::uint16_t kSortingBit = 1;     // a sorting phase is open
inline constexpr std::uint16_t kSearchableBit = 4;  // sorted: Search may bisect
inline constexpr std::uint16_t kSortingBits = kSortingBit | kSearchableBit;

// Whether the boundary operations work: sortMode has bit 0 or bit 2.
inline bool IsSorting(const TempTableImpl* impl) { return (impl->sortMode & kSortingBits) != 0; }

// Closes a sorting phase as termSort does: clears every mark when sorting,
// then clears bit 0 and sets bit 2 of sortMode.
void CloseSortingPhase(TempTableImpl* impl);

// Sorts rows lo..hi of `table` group by group under its criteria and marks
// every run end (utl_WaveOrderH in mode 4). When the table's engine has no
// stacks, reports 40968 (thrown, or false) before anything is touched. False
// too when a derived class's setbounds refused; *firstDuplicate (if given)
// gets utl_WaveOrderH's result otherwise.
ETovBoolean SortGroupwise(CTovTempTable& table, TovLong lo, TovLong hi,
                          TovLong* firstDuplicate = nullptr);

// The first marked position at or after `from`, looking no further than
// `last` (the last position where a run or group may end): `last` when none
// is marked.
TovLong NextMarked(const RowDirectory* dir, TovLong from, TovLong last);

}  // namespace tmptbl
