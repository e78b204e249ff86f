// The engine's eTovWaveSort sorts the one group initSort makes of the table;
// eTovWaveSortRuns sorts it too and marks the last row of every run (of one
// row or more), which getboundsM reads while the sorting phase is open.
#include "sorting.h"

#include "commands.h"
#include "tmptbl/CTovOrder.h"

namespace tbltool {
namespace {

// Opens the sorting phase and sorts in `mode`; what utl_WaveOrderH answered.
TovLong Sort(CTovTempTable& table, const std::vector<SortKey>& keys, ETovWaveMode mode) {
  const TovLong rows = table.getRowQty();
  // A table made while memory was short may lack its sort engine's stacks:
  // it then sorts nothing and utl_WaveOrderH answers as for a sorted table.
  // utl_WaveOrderM tells, answering 0 for such an engine.
  if (table.utl_WaveOrderM(0, 0) != 1) {
    throw Refused("sort (its sort engine has no stacks: memory was short when the table was made)");
  }
  const CTovOrderCriterias criteria = CriteriaFor(keys);
  if (table.initSort(criteria, eTovSortGroupsSearchable) != eTovTrue) throw Refused("sort");
  const TovLong answer = table.utl_WaveOrderH(mode, 0, rows - 1);
  // eTovWaveSort answers the position past the group; eTovWaveSortRuns the
  // first row of a run of two or more, or that position. Anything else
  // (kWaveRefused, an engine that sorted nothing) is a refusal.
  if (answer < 0 || answer > rows || (mode == eTovWaveSort && answer != rows)) throw Refused("sort");
  return answer;
}

}  // namespace

void SortByKeys(CTovTempTable& table, const std::vector<SortKey>& keys) {
  if (table.getRowQty() <= 0) return;
  Sort(table, keys, eTovWaveSort);
  if (table.termSort() != eTovTrue) throw Refused("end the sort");
}

std::vector<RowRange> SortIntoRuns(CTovTempTable& table, const std::vector<SortKey>& keys) {
  std::vector<RowRange> runs;
  const TovLong rows = table.getRowQty();
  if (rows <= 0) return runs;
  Sort(table, keys, eTovWaveSortRuns);
  for (TovLong from = 0; from < rows;) {
    // getboundsM reads *hi too: a *lo past it is refused.
    TovLong lo = from, to = rows - 1;
    // The last row is a run's end whether marked or not.
    if (table.getboundsM(&lo, &to) != eTovTrue) to = rows - 1;
    if (to < from) throw Refused("give the runs of the sort");
    runs.push_back(RowRange{from, to});
    from = to + 1;
  }
  if (table.termSort() != eTovTrue) throw Refused("end the sort");
  return runs;
}

}  // namespace tbltool
