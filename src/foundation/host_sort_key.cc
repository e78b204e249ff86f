// TovUcSortKey and TovPackedSortKey as the host's optional functions.
#include "foundation/host_sort_key.h"

#include "foundation/host_function.h"

namespace tmptbl {
namespace {

// Named arrays because a string literal cannot be a template argument; the array's address becomes
// part of the lookup's type.
constexpr char kSortKeyName[] = "TovUcSortKey";
using HostSortKeyLookup = OptionalHostFunction<SortKeyFunction, kSortKeyName>;
constexpr char kPackedSortKeyName[] = "TovPackedSortKey";
using HostPackedSortKeyLookup = OptionalHostFunction<PackedSortKeyFunction, kPackedSortKeyName>;

}  // namespace

SortKeyFunction HostSortKey() { return HostSortKeyLookup::Get(); }
void OverrideHostSortKey(SortKeyFunction function) { HostSortKeyLookup::Override(function); }
// Later calls answer from the export again; a lookup already made is kept, a null one included.
void RestoreHostSortKey() { HostSortKeyLookup::Restore(); }

PackedSortKeyFunction HostPackedSortKey() { return HostPackedSortKeyLookup::Get(); }
// Sets only this key's override, since each alias instantiates its own statics; the text key's
// answer stays.
void OverrideHostPackedSortKey(PackedSortKeyFunction function) { HostPackedSortKeyLookup::Override(function); }
void RestoreHostPackedSortKey() { HostPackedSortKeyLookup::Restore(); }

}  // namespace tmptbl
