// Derived tables: the new tables the relational operators hand back.
//
// A derived table shares its left operand's arena and descriptor through
// counted handles and holds references to the operand's stored rows (and, for
// a union, to copies of the right operand's rows placed in that same arena),
// so it stays valid after both operands are gone. An empty derived table has
// only an operand's columns: a descriptor handle and no rows.
//
// Both builders install each piece in the new table as soon as it exists, so
// a failure midway (a null piece, or a code thrown by the host) destroys what
// was made; the caller owns the table returned.
#pragma once

#include "tmptbl/CTovTempTable.h"

namespace tmptbl {

// A new, default-constructed table for an operator to hand back, with its
// implementation and its sort engine's stacks: a table without them could
// never be sorted (its sorts would answer as for a sorted table), so it is
// no result. Null, 40968 reported (thrown when the account asks for it),
// when either is missing.
CTovTempTable* NewResultTable();

// A copy of `source` (copy constructor) for an operator to hand back: null,
// 40968 reported, when the copy lost the implementation `source` has, or
// its stacks (a copy of a table without implementation has none, as it
// should).
CTovTempTable* NewResultCopy(const CTovTempTable& source);

// A new table on `left` (which has an implementation): sharing left's arena
// and descriptor, left's fill state, a fresh empty directory, no criteria,
// sortMode 0, its cursor on no row. Null when a piece cannot be had: 40968 is
// reported (thrown when the account asks for it), by the directory's maker or
// here. A code thrown by the host passes on, the half-built table destroyed.
CTovTempTable* NewDerivedTable(const CTovTempTable& left);

// A new table with `operand`'s columns and no rows: a descriptor handle
// sharing operand's (none when operand has none), fill state empty, no
// directory, storage or criteria. Null, 40968 reported, when a piece cannot
// be had; a code thrown by the host passes on.
CTovTempTable* NewEmptyDerivedTable(const CTovTempTable& operand);

}  // namespace tmptbl
