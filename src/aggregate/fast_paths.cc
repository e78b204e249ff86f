// The switch of the aggregates' fast paths.
#include "aggregate/fast_paths.h"

namespace tmptbl {
namespace {

bool g_aggregateFastPaths = true;

}  // namespace

bool AggregateFastPaths() { return g_aggregateFastPaths; }
void EnableAggregateFastPaths(bool on) { g_aggregateFastPaths = on; }

}  // namespace tmptbl
