// Sorting a loaded table by the command's keys through the library's three
// calls (initSort, the engine's utl_WaveOrderH, termSort), and the runs of
// rows equal under the keys that a GROUP BY walks.
#pragma once

#include <vector>

#include "keys.h"
#include "tmptbl/CTovTempTable.h"

namespace tbltool {

// Sorts the whole table by `keys`; searchable afterwards. A refusal of the
// library throws a CommandFailure (exit 1).
void SortByKeys(CTovTempTable& table, const std::vector<SortKey>& keys);

// Sorts the whole table by `keys` and gives its runs of rows equal under
// them (NULL equal to NULL, text under the key's collation), in order, each
// as its first and last row; searchable afterwards. None for an empty table.
std::vector<RowRange> SortIntoRuns(CTovTempTable& table, const std::vector<SortKey>& keys);

}  // namespace tbltool
