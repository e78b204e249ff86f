// The full-row criteria: one ascending key per column of a table, in column
// order, each with its column's collation. The uniqueness test and the
// relational operators sort by them.
#pragma once

#include "storage/descriptor.h"
#include "tmptbl/CTovOrderCriterias.h"

namespace tmptbl {

// A new list, owned by the caller, with criterion k = (column k, ascending,
// column k's collation) for every column of `descriptor` (none for a
// descriptor without state). Null, after reporting 40968 (thrown when the
// account asks for it), when the list cannot be made whole.
CTovOrderCriterias* NewFullRowCriteria(const CTovTTab* descriptor);

}  // namespace tmptbl
