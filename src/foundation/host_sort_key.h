// The host's optional sort keys, found at run time: TovUcSortKey for texts,
// TovPackedSortKey for packed values (the numbers among them).
//
// The library links against the host's import names only; this one function
// may be missing from a host, so it is looked up by name in the host's module
// instead (host_function.h), once for the process, at the first sort that
// wants it. Without TovUcSortKey texts are compared the full way only;
// without TovPackedSortKey a packed number's prefix is its double, which may
// not be followed by later keys.
#pragma once

#include "KySqlData.h"

namespace tmptbl {

using SortKeyFunction = TovULong (*)(TovULong collation, const TovUcChar* text, unsigned char* key,
                                     TovULong capacity);

// The host's TovUcSortKey, or null when the host has none. The first call
// looks it up; later calls, on any thread, answer from that lookup.
SortKeyFunction HostSortKey();

// For tests: replaces what HostSortKey answers (null: as if the host had
// none) until RestoreHostSortKey.
void OverrideHostSortKey(SortKeyFunction function);
void RestoreHostSortKey();

using PackedSortKeyFunction = TovULong (*)(const CTovData* value, unsigned char* key, TovULong capacity);

// The host's TovPackedSortKey, or null when the host has none.
PackedSortKeyFunction HostPackedSortKey();

// For tests: as OverrideHostSortKey.
void OverrideHostPackedSortKey(PackedSortKeyFunction function);
void RestoreHostPackedSortKey();

}  // namespace tmptbl
