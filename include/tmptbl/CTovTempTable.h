// CTovTempTable.h: an in-memory temporary table.
//
// Order of use: construct; Create (name and column definitions); StartInsert,
// Insert for each row, CommitInsert; then read through the cursor (First,
// Next, Absolute, getColumn), update in place (updateColumn), sort
// (initSort, the engine's utl_WaveOrderH, termSort), search (Search), test
// for duplicates (isuniq), combine with another table into a new one
// (Distinct, Union, UnionAll, Except, ExceptAll, Intersect, IntersectAll) or
// project onto some columns (Projection); finally Drop or destroy. The
// cursor operations and getColumn also work while the insert phase is open.
//
// Sharing: copies of a table share its stored rows and column layout through
// counted handles (an updateColumn through one is seen by all); each owns its
// row directory, cursor and sort keys.
//
// Threads: the library starts none and keeps no state of its own but the
// host's optional functions, looked up once for the process. Tables that
// share nothing may be used on separate threads at once, over a host that
// allows it (the stand-in KySqlData does). Tables that share an arena or a
// descriptor stay one thread's at a time: a table, its copies and
// assignments, and the results of Distinct, Union, UnionAll, Except,
// ExceptAll, Intersect and IntersectAll (and theirs), whose counted handles
// and shared rows take no lock; an operator changes both operands. Such a
// family may move to another thread when the caller orders the move (a
// mutex, a join). Projection's result shares nothing with its source. What
// a call is given (values, rows, criteria lists) must not change on another
// thread while it runs.
//
// Failure: an operation refused for the table's state returns its failure
// result (false, 0, -1 or null) and raises nothing. A failure that carries an
// int error code (40968 no memory, 40971 bad argument, 40972 no usable
// operand, 2560 column cannot be stored, 14248 collation conflict) asks the host's CheckGlobalAccount(0):
// non-zero throws the code as an int, zero returns the failure result. With
// the stand-in host an engine chooses that answer with TovSetAccountAnswer;
// tmptbl/error_codes.h names the codes.
#pragma once

#include <cstdint>

#include "KySqlData.h"
#include "tmptbl/CTovOrder.h"
#include "tmptbl/CTovOrderCriterias.h"
#include "tmptbl/export.h"

// The sorting mode given to initSort. Bit 0 or bit 2 makes initSort mark the
// last row, so that the whole table is one group for the group-wise sort;
// bit 2 also makes the table searchable at once. The library passes
// eTovSortGroupsSearchable. (utl_WaveOrderH's mode is another thing, an
// ETovWaveMode: see the sorting section below.)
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
  // columns. Fails with 2560 for a column type that cannot be stored. Nothing
  // of `columns` is read after Create returns: the definitions and their
  // values may be destroyed at once.
  ETovBoolean Create(const CTovUcStr& name, const CTovRow& columns);
  // Releases the implementation; later operations refuse. Always true.
  ETovBoolean Drop();
  // Opens the insert phase of a created table that holds no rows.
  ETovBoolean StartInsert();
  // Appends a row: one value per column, in column order, of the column's
  // type (a null value of any type stores null). A row with more values
  // stores the first ones and never looks at the rest. 40968 without memory,
  // 40971 for fewer values than columns or a missing or mismatching value,
  // 2560 for a column that cannot be stored.
  ETovBoolean Insert(const CTovIRow& row);
  // Closes the insert phase: filled with rows, empty without.
  ETovBoolean CommitInsert();

  // --- Cursor --------------------------------------------------------------
  // Rows are numbered from 0; a row number names a place, which sorting may
  // fill with another row. The moves work while inserting and once filled;
  // each refuses (false, the cursor where it was) on a table with no rows.
  // They never raise a code. A walk over every row:
  //   for (bool ok = t.First() == eTovTrue; ok; ok = t.Next() == eTovTrue)
  // Moves to row 0.
  ETovBoolean First();
  // Moves to the row after the cursor. Before any move the cursor counts as
  // on row 0, so a Next before First reaches row 1. False on the last row,
  // where the cursor stays.
  ETovBoolean Next();
  // Moves to row `rowNumber`; false (the cursor stays) for a negative number
  // or one not below getRowQty().
  ETovBoolean Absolute(long long rowNumber);
  // Rows in the table (0 when empty); while inserting, the rows so far.
  TovLong getRowQty() const;
  // Row number of the cursor; -1 when there are no rows. Before the first
  // First, Next or Absolute (just after CommitInsert, say) it gives 0 though
  // no row is current yet: getColumn and updateColumn refuse (false, no
  // code) until the cursor has moved.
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
  // A filled table is sorted in three calls:
  //
  //   t.initSort(keys, eTovSortGroupsSearchable);
  //   t.utl_WaveOrderH(eTovWaveSortRuns, 0, t.getRowQty() - 1);
  //   t.termSort();
  //
  // initSort opens a sorting phase: it installs a copy of the keys, clears
  // every mark and, in a group mode, marks the last row, so that the whole
  // table is one group. utl_WaveOrderH (the engine's, CTovOrder.h) sorts the
  // group by the keys and, in mode eTovWaveSortRuns, marks the last row of
  // each run of rows equal under the keys; it returns the first row of the
  // first run of two or more, or hi + 1 when all rows differ. While the phase
  // is open, getboundsG and getboundsM read the marks, and a second
  // utl_WaveOrderH (after setCriteria) sorts only within the runs of the
  // first. termSort clears the marks and makes the table searchable.
  //
  // utl_WaveOrderH sorts nothing and returns hi + 1 on a table on which no
  // phase was ever opened (keys installed by setCriteria are not enough), on
  // a dropped table, and for lo below 0 or above hi. A hi past the last row
  // sorts up to the last row. utl_WaveOrderM(lo, hi) sorts rows lo..hi by
  // the installed keys with no phase and no marks; it returns 1 also when
  // nothing could move (no keys installed, a dropped table), 0 for lo > hi.
  //
  // A key whose column is at or beyond the table's column count ends the
  // comparison: the keys after it are never looked at, and a sort by such a
  // column alone succeeds and leaves the rows as they were.

  // Opens a sorting phase with a copy of `criteria`: clears every mark and,
  // for the group modes, marks the last row. False on a table not filled;
  // on a table whose sort engine lost its stacks to the allocator (it could
  // sort nothing), 40968 (thrown, or false) and the table unchanged.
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
  // false, with *hi the last row, when none follows. *hi is read on entry
  // too: *lo above it (or below 0), or a table not sorting, is refused with
  // false and nothing changed; so set *hi to the last row (or any bound at
  // or past *lo) before each call.
  ETovBoolean getboundsM(TovLong* lo, TovLong* hi);

  // --- Search and uniqueness -------------------------------------------------
  // Finds, in a table sorted by its criteria (after initSort with bit 2 or
  // termSort), the first row whose key columns equal `key` (one value per
  // criterion) and puts the cursor on it. A null key value matches a stored
  // null. False when there is none (the cursor stays).
  ETovBoolean Search(const CTovIRow& key);
  // Whether rows lo..hi hold no two rows equal in every column (rows with a
  // null in some column never count as equal). Sorts the range by all
  // columns. A range outside the table (lo < 0, hi >= getRowQty(), lo > hi)
  // is 40971; when the account answers with failure results that is false
  // too, so false then means "duplicates" or "bad range" alike: check the
  // range first.
  ETovBoolean isuniq(TovLong lo, TovLong hi);

  // --- Relational operators ----------------------------------------------------
  // Each hands back a new table that the caller owns and destroys with
  // delete, or null on failure: 40972 when both operands are missing (no
  // implementation), 40971 when two filled operands store their rows
  // differently (column count, types or layout: they must come from the same
  // column row), 40968 without memory; each thrown as an int when the
  // account asks for it. The table called is the left operand A, the
  // argument the right operand B; B may be A itself (the result is then that
  // of two equal tables).
  //
  // Over filled operands the result shares A's stored rows and columns: it
  // references A's rows (Union and UnionAll copy B's rows into A's arena), so
  // it stays valid after both operands are destroyed and sees updateColumn
  // through any table that shares a row, and A's through it. Its cursor is on
  // no row; it has no sort keys. Every operator but UnionAll sorts both
  // operands in place by all columns (ascending, each column's collation) and
  // leaves them with those sort keys, no marks, searchable (a sorting phase
  // the caller had open is closed) and their cursors moved; their rows are
  // unchanged. After a failure an operand that was being sorted has the
  // full-row sort keys, no marks, and is searchable only if its sort ended.
  //
  // Operands that are not both filled (missing, created, inserting, or
  // committed without rows) give, as SQL would: an empty table with one
  // operand's columns, a copy of the filled one (the ALL forms) or its
  // Distinct; each operator says which. An empty table has the columns and
  // no rows (getRowQty 0). A copy is the copy constructor's: it keeps its
  // source's row order, cursor, sort keys and sorting state.
  //
  // Equal rows are equal under each column's collation: of rows that differ
  // only in case under a case-insensitive column, the result holds one
  // spelling, that of the first row of A's run after sorting (of B's last,
  // for a B row a union copies); the ALL forms repeat that one reference.

  // Each distinct row once, ascending. A table that is not filled gives a
  // copy of itself (the copy constructor's), nothing sorted.
  CTovTempTable* Distinct();
  // Each distinct row of A or B once: A's distinct rows ascending, then a
  // copy of each distinct B row that A lacks, ascending (the whole is not in
  // order). A or B alone filled: that one's Distinct; neither: an empty
  // table with A's columns (B's when A is missing).
  CTovTempTable* Union(CTovTempTable& other);
  // Every row of A by reference in A's order, then a copy of every row of B
  // in B's order; neither operand is sorted or otherwise changed but for its
  // cursor. A or B alone filled: a copy of that one; neither: an empty table
  // with A's columns (B's when A is missing).
  CTovTempTable* UnionAll(CTovTempTable& other);
  // Each distinct row of A that B lacks, ascending. B not filled: A's
  // Distinct; A not filled: an empty table with A's columns (B's when A is
  // missing).
  CTovTempTable* Except(CTovTempTable& other);
  // Each row of A as often as A holds it more often than B (m - n times for
  // m in A and n in B, when m > n), ascending. B not filled: a copy of A;
  // A not filled: an empty table as Except gives.
  CTovTempTable* ExceptAll(CTovTempTable& other);
  // Each distinct row that both hold, ascending. Not both filled: an empty
  // table with A's columns (B's when A is missing).
  CTovTempTable* Intersect(CTovTempTable& other);
  // Each row that both hold, min(m, n) times, ascending. Not both filled: as
  // Intersect.
  CTovTempTable* IntersectAll(CTovTempTable& other);

  // A new table of its own (its own columns, arena and row copies: nothing
  // later done to this table changes it) holding, for each row of this
  // table, columns columnList[0..numColumns-1] in that order; a column may
  // be listed more than once. Every row is kept, duplicates too, in
  // ascending order of this table's full rows; rows equal in every column
  // (texts that differ only in case under a case-insensitive column among
  // them) all take the first one's values, since each run of equal rows is
  // projected once. This table is sorted in place by all its columns and
  // left in an open sorting phase (as initSort opens one) with no marks. A
  // table that is not filled gives the listed columns and no rows, and is
  // not touched. The caller owns the result. Failure: null, or 40972 for a
  // table without implementation, 40971 for a null list, a count outside 1
  // to 65,535, a column this table does not have or a packed column
  // (numbers are stored in the host's packed form, which is not projected),
  // and 40968 without memory; 40971 comes before this table is touched.
  CTovTempTable* Projection(int numColumns, const int* columnList);

  // --- Aggregates -------------------------------------------------------------
  // Each aggregates column `column` over rows from..to (both inclusive, in
  // either order) of a filled table, leaving out null values; *nullEliminated
  // becomes true when a null was left out. Common failures, in this order:
  // a null `result` or `nullEliminated` is 40971 before anything is written;
  // a table that is not filled (no rows committed) gives false silently;
  // a column the table does not have or a bound outside 0..getRowQty()-1 is
  // 40971, with `result` untouched. An int code arriving from the host during
  // the work is passed on (thrown when the account asks for it, else false).
  // Every aggregate puts the cursor back on the row number it had (and on no
  // row when there was no current row); with the distinct quantifier that
  // number may name another row afterwards.
  //
  // With eTovDistinct, count, sumval and avgval take each distinct value once
  // (equal under the column's collation): rows from..to are sorted in place,
  // ascending by the column, and the marks inside the range are cleared. A
  // table that was sorting keeps its sort keys, sortMode and the marks
  // outside the range; any other ends with the one-column keys, sortMode 0
  // and no marks. The sort takes memory: without it 40968 (thrown, or
  // false). After a failure (a code, or sumval's and avgval's false other
  // than for a column that cannot be summed) the keys and sortMode are as
  // at entry and no mark is left inside the range. A searchable table stays
  // marked searchable; its order by its own keys still holds when the range
  // was rows equal under those keys (a group of its sort), not otherwise.

  // The smallest (minval) or largest (maxval) value, read into `result` by
  // getColumn, so `result` must be a value getColumn can fill from the
  // column. Of equal values the lowest-numbered row's is given, spelled as
  // stored (text equal under the collation may differ in case). A range of
  // nulls gives a null `result` and true. Result: what getColumn gave. The
  // table is not changed.
  ETovBoolean minval(unsigned int column, CTovData* result, TovLong from, TovLong to,
                     ETovBoolean* nullEliminated);
  ETovBoolean maxval(unsigned int column, CTovData* result, TovLong from, TovLong to,
                     ETovBoolean* nullEliminated);
  // The number of non-null values (of distinct non-null values with
  // eTovDistinct) into *result, which is 0 from the start of the work on.
  // Every column can be counted.
  ETovBoolean count(unsigned int column, TovLong* result, TovLong from, TovLong to, ETovSetQuant quantifier,
                    ETovBoolean* nullEliminated);
  // The sum (sumval), or the sum divided by the number of values taken
  // (avgval), into `result`. Numeric columns add up as doubles and `result`
  // is assigned the double (any value that can take one); year-month and
  // day-time interval columns add up in the host's interval arithmetic and
  // `result` must be a CTovYM or CTovDT (any other is refused by getColumn:
  // 40971). Unlike SQL, which gives null, a range without a non-null value
  // gives 0 for a numeric column and leaves an interval `result` as it was.
  // Other columns (dates, times, timestamps, text, bit strings): false,
  // `result` untouched (with eTovDistinct the range is still sorted). False,
  // `result` untouched and no code, too, when a row's getColumn refuses,
  // when an interval sum leaves the interval's range, or when `result`
  // cannot hold the value (say an integer `result` for a sum beyond 64 bits).
  ETovBoolean sumval(unsigned int column, CTovData* result, TovLong from, TovLong to, ETovSetQuant quantifier,
                     ETovBoolean* nullEliminated);
  ETovBoolean avgval(unsigned int column, CTovData* result, TovLong from, TovLong to, ETovSetQuant quantifier,
                     ETovBoolean* nullEliminated);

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
