// The copy of a criteria list that a table keeps as its own sort keys. Every
// place that installs or saves a list (initSort, setCriteria, a table copy,
// the operations that borrow the table's sort keys for a while) makes it
// here, so that no list missing its records is ever installed.
#pragma once

#include "tmptbl/CTovOrderCriterias.h"

namespace tmptbl {

// A new list, owned by the caller, holding every record of `source`. When
// `source` has slots but no array, or the copy cannot be made whole (no
// memory, or a code arriving inside), the code 40968 is reported (thrown when
// the account asks for it) and the result is null; nothing is left behind. A
// list of 0 slots has no record to lose: its copy may lack an array.
CTovOrderCriterias* CopyCriteria(const CTovOrderCriterias& source);

}  // namespace tmptbl
