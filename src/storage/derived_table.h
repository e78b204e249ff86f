// Derived tables: the new tables the relational operators hand back, and
// the builder that fills one.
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

#include <cstdint>

#include "KySqlData.h"
#include "storage/descriptor.h"
#include "storage/table_impl.h"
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

// Fills a result table's directory: references to stored rows (the left
// operand's, shared), copies of rows made in the result's arena, then the
// commit. It owns the result's fill state: inserting while rows come in,
// then filled with rows and empty without. Rows are given by address: the
// builder moves no operand's cursor (an operator moves one where its rule
// says so). Each failure reports 40968 where it fails (thrown when the
// account asks for it) and gives false; the result keeps what came before.
class ResultBuilder {
 public:
  // REQUIRES: `result` has a directory (and, for copies, an arena).
  explicit ResultBuilder(CTovTempTable& result);
  ResultBuilder(const ResultBuilder&) = delete;
  ResultBuilder& operator=(const ResultBuilder&) = delete;

  // Appends a reference to `row`, `times` times (0: none).
  bool Append(const unsigned char* row, TovLong times = 1);
  // Copies `row`, a stored row laid out by `layout` (the result's layout),
  // into the result's arena, exactly the bytes it occupies
  // (StoredRowLength), and appends the copy.
  bool AppendCopy(const TTabState& layout, const unsigned char* row);
  // `bytes` of the result's arena for a row the caller forms there, then
  // appends; null without them (a row beyond a block's row area is such a
  // request).
  unsigned char* NewRow(std::uint64_t bytes);

  // Ends the result's insert phase: filled with rows, empty without.
  void Commit();

 private:
  TempTableImpl* impl_;
};

}  // namespace tmptbl
