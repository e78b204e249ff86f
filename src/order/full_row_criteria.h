// The key lists the library sorts by on its own: the full-row criteria (one
// ascending key per column of a table, in column order, each with its
// column's collation), by which the uniqueness test and the relational
// operators sort, and their one-column form, by which the aggregates' distinct
// pass sorts.
#pragma once

#include "storage/descriptor.h"
#include "tmptbl/CTovOrderCriterias.h"

namespace tmptbl {

// A new list, owned by the caller, with criterion k = (column k, ascending,
// column k's collation) for every column of `descriptor` (none for a
// descriptor without state). Null, after reporting 40968 (thrown when the
// account asks for it), when the list cannot be made whole.
CTovOrderCriterias* NewFullRowCriteria(const CTovTTab* descriptor);

// A new list of one criterion, (column, ascending, the column's collation),
// built as the full-row criteria are. REQUIRES: `column` is a column of
// `descriptor`. Null, 40968 reported, without memory.
CTovOrderCriterias* NewColumnCriteria(const CTovTTab* descriptor, int column);

}  // namespace tmptbl
