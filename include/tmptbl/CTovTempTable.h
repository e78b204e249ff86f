// CTovTempTable.h: an in-memory temporary table.
//
// Order of use: construct; Create (name and column definitions); StartInsert,
// Insert for each row, CommitInsert; then read through the cursor (First,
// Next, Absolute, getColumn), update in place (updateColumn), sort
// (initSort, the engine's utl_WaveOrderH, termSort), search (Search) and test
// for duplicates (isuniq); finally Drop or destroy. The cursor operations and
// getColumn also work while the insert phase is open.
//
// Sharing: copies of a table share its stored rows and column layout through
// counted handles (an updateColumn through one is seen by all); each owns its
// row directory, cursor and sort keys. Tables that share state are used from
// one thread at a time.
//
// Failure: an operation refused for the table's state returns its failure
// result (false, 0, -1 or null) and raises nothing. A failure that carries an
// int error code (40968 no memory, 40971 bad argument, 2560 column cannot be
// stored, 14248 collation conflict) asks the host's CheckGlobalAccount(0):
// non-zero throws the code as an int, zero returns the failure result.
#pragma once

#include <cstdint>

#include "KySqlData.h"
#include "tmptbl/CTovOrder.h"
#include "tmptbl/CTovOrderCriterias.h"
#include "tmptbl/export.h"

// The sorting mode given to initSort. Bit 0 or bit 2 makes initSort mark the
// last row, so that the whole table is one group for the group-wise sort;
// bit 2 also makes the table searchable at once. The library passes
// eTovSortGroupsSearchable.
enum ETovSorting : std::int32_t {
  eTovSortPlain = 0,             // no group mark
  eTovSortGroups = 1,            // one group: the whole table
  eTovSortGroupsSearchable = 4,  // one group, and searchable
};

// The set quantifier of an aggregate: eTovDistinct takes each distinct
// non-null value once; any other value takes every non-null value.
enum ETovSetQuant : std::int32_t {
  eTovAll = 0,
  eTovDistinct = 1,
};

namespace tmptbl {
struct TempTableImpl;
struct TableAccess;
}  // namespace tmptbl

class TMPTBL_API CTovTempTable : public CTovObject, public CTovOrder {
 public:
  // An empty table without columns (or, without memory, without
  // implementation: then every operation but Drop refuses).
  CTovTempTable();
  // Shares `other`'s stored rows and columns, with its own copy of the row
  // directory (same order, marks and cursor) and of the sort keys. Never lets
  // an int code out: a copy that cannot be made has no implementation.
  CTovTempTable(const CTovTempTable& other);
  // Drops this table's implementation, then copies as above.
  CTovTempTable& operator=(const CTovTempTable& other);
  ~CTovTempTable() override;

  // --- Life cycle ---------------------------------------------------------
  // Gives a new table its name and columns. False on a table that already has
  // columns. Fails with 2560 for a column type that cannot be stored.
  ETovBoolean Create(const CTovUcStr& name, const CTovRow& columns);
  // Releases the implementation; later operations refuse. Always true.
  ETovBoolean Drop();
  // Opens the insert phase of a created table that holds no rows.
  ETovBoolean StartInsert();
  // Appends a row: one value per column, in column order, of the column's
  // type (a null value of any type stores null). 40968 without memory, 40971
  // for a missing or mismatching value, 2560 for a column that cannot be
  // stored.
  ETovBoolean Insert(const CTovIRow& row);
  // Closes the insert phase: filled with rows, empty without.
  ETovBoolean CommitInsert();

  // --- Cursor --------------------------------------------------------------
  ETovBoolean First();
  ETovBoolean Next();
  ETovBoolean Absolute(long long rowNumber);
  // Rows in the table (0 when empty).
  TovLong getRowQty() const;
  // Row number of the cursor; -1 when there are no rows.
  TovLong getRowNum() const;

  // --- Columns of the current row -------------------------------------------
  // Reads column `column` of the current row into `out`, which must be of the
  // column's type (text and bit columns: a CTovChar and a CTovBitString;
  // packed columns: any value the column's type can be assigned to).
  ETovBoolean getColumn(int column, CTovData* out);
  // Overwrites column `column` of the current row in place; every table that
  // shares the row sees it. Text and bit columns can only be made null; a
  // packed value must fit where the old one was.
  ETovBoolean updateColumn(int column, CTovData* value);

  // --- Sorting ---------------------------------------------------------------
  // Opens a sorting phase with a copy of `criteria`: clears every mark and,
  // for the group modes, marks the last row. False on a table not filled.
  ETovBoolean initSort(const CTovOrderCriterias& criteria, ETovSorting mode);
  // Closes it: clears the marks; the table is searchable afterwards.
  ETovBoolean termSort();
  // Replaces the sort keys with a copy of `criteria`, at any time.
  ETovBoolean setCriteria(const CTovOrderCriterias& criteria);
  // The group that starts at *lo: *hi is the first marked position at or
  // after it (whose mark is cleared). False when not sorting or *lo is out of
  // range.
  ETovBoolean getboundsG(TovLong* lo, TovLong* hi);
  // The first marked position at or after *lo, into *hi (the mark stays);
  // false, with *hi the last row, when none follows.
  ETovBoolean getboundsM(TovLong* lo, TovLong* hi);

  // --- Search and uniqueness -------------------------------------------------
  // Finds, in a table sorted by its criteria (after initSort with bit 2 or
  // termSort), the first row whose key columns equal `key` (one value per
  // criterion) and puts the cursor on it. A null key value matches a stored
  // null. False when there is none (the cursor stays).
  ETovBoolean Search(const CTovIRow& key);
  // Whether rows lo..hi hold no two rows equal in every column (rows with a
  // null in some column never count as equal). Sorts the range by all
  // columns.
  ETovBoolean isuniq(TovLong lo, TovLong hi);

 private:
  friend struct tmptbl::TableAccess;

  // The engine's operations over the row directory.
  int compare(TovLong i, TovLong j) override;
  void exchange(TovLong i, TovLong j) override;
  int PairOrder(TovLong i, TovLong j) override;
  int setbounds(TovLong lo, TovLong hi) override;
  int getbounds(TovLong* lo, TovLong* hi) override;

  // Stored length of `row` (above the row area when it cannot fit a block);
  // 0xFFFFFFFF when the row is refused, its code reported.
  unsigned RowStorSize(const CTovIRow& row);
  // Writes `row` at `dest` in the stored row format, never past
  // dest + size (the length RowStorSize gave).
  ETovBoolean RowStorForm(const CTovIRow& row, void* dest, unsigned size);
  // Null test of a column of the current row: eTovTrue, eTovFalse, or
  // eTovUnknown for a column that cannot be stored.
  ETovBoolean isNullColumn(int column);

  tmptbl::TempTableImpl* impl_;  // owned; null: no implementation
};
