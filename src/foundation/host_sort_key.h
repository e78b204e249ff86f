// The host's optional text sort key (TovUcSortKey), found at run time.
//
// The library links against the host's import names only; this one function
// may be missing from a host, so it is looked up by name in the host's module
// instead (host_function.h), once for the process, at the first sort that
// wants it. Without it texts are compared the full way only.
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

}  // namespace tmptbl
