// TovUcSortKey as one of the host's optional functions.
#include "foundation/host_sort_key.h"

#include "foundation/host_function.h"

namespace tmptbl {
namespace {

constexpr char kSortKeyName[] = "TovUcSortKey";
using HostSortKeyLookup = OptionalHostFunction<SortKeyFunction, kSortKeyName>;

}  // namespace

SortKeyFunction HostSortKey() { return HostSortKeyLookup::Get(); }
void OverrideHostSortKey(SortKeyFunction function) { HostSortKeyLookup::Override(function); }
void RestoreHostSortKey() { HostSortKeyLookup::Restore(); }

}  // namespace tmptbl
