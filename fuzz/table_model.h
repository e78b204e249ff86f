// The fuzz program's plain model of a table: the rows it holds (shared with
// its copies, as stored rows are), their order, the mark of each position,
// the cursor, the sort keys and the sorting mode, and the rules a table must
// follow over them, written out on their own.
//
// Rows that are equal in every component are interchangeable: when a table
// reorders rows the model takes the new order from the table, matching rows
// by their values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model_value.h"
#include "tmptbl/tmptbl.h"

namespace tmptbl_fuzz {

struct Criterion {
  unsigned column;
  ETovOrderSpec direction;  // descending only when eTovDescending
  TovULong collation;       // CTovOrderCriterias::kColumnCollation: the column's
};
using Criteria = std::vector<Criterion>;

// Stored rows, shared by a table and its copies.
struct RowStore {
  std::vector<ModelRow> rows;
  // Per row and column: the packed length a packed column keeps for its
  // value; an update must fit in it.
  std::vector<std::vector<TovULong>> packedRoom;
};

// Whether the model knows something about a table: yes, no, or not known.
enum class Known { kNo, kYes, kUnknown };

// What a table holds as the model has it: everything a copy of the table
// takes over (its engine's stacks are its own).
struct ModelState {
  std::shared_ptr<RowStore> store;       // null: the table holds no rows
  std::vector<int> order;                // store row of each position
  std::vector<char> marks;               // the mark of each position
  // What a fault may have left unknown: the marks (a sort ended by a
  // code), the sorting mode and the sort keys (an isuniq ended by one).
  bool marksKnown = true;
  bool modeKnown = true;
  bool criteriaKnown = true;
  bool filled = false;
  Known impl = Known::kYes;
  // Whether it has its columns: a table whose Create failed has none (and
  // an empty result of an operator has those of the operand it names).
  Known columns = Known::kUnknown;
  TovLong cursor = 0;
  Known current = Known::kNo;            // whether a row is current
  bool hasCriteria = false;
  Criteria criteria;
  std::uint16_t sortMode = 0;

  bool sorting() const { return (sortMode & 5) != 0; }
  TovLong rows() const { return filled ? static_cast<TovLong>(order.size()) : 0; }
  const ModelRow& Row(TovLong position) const { return store->rows[order[position]]; }
  // Forgets everything: an empty table (with or without implementation).
  void MakeEmpty(Known hasImpl) {
    *this = ModelState();
    impl = hasImpl;
  }
};

struct ModelTable : ModelState {
  std::unique_ptr<CTovTempTable> table;  // null: the slot is empty
  bool hasStacks = true;                 // whether its engine can sort
};

// The bytes a stored row may take: a block less its link word.
inline constexpr std::uint64_t kRowArea = 61440 - 8;

// Whether a column of `type` is stored packed (its null state inside).
inline bool IsPacked(TovLong type) { return type == kTovTypeInteger || type == kTovTypeDouble; }

// The rules, over the program's columns.
class TableRules {
 public:
  // What a table stores for a row: the stored row and, per column, the room
  // a packed value keeps; or the code that refuses the row.
  struct Stored {
    int code = 0;
    ModelRow row;
    std::vector<TovULong> packedRoom;
  };

  explicit TableRules(const std::vector<ColumnSpec>& columns) : columns_(columns) {}

  int columnCount() const { return static_cast<int>(columns_.size()); }
  const ColumnSpec& column(unsigned k) const { return columns_[k]; }

  // The collation a criterion orders text by.
  TovULong SortCollation(const Criterion& c) const {
    return c.collation == CTovOrderCriterias::kColumnCollation ? columns_[c.column].collation : c.collation;
  }
  // Two rows under sort keys: the first key that differs decides; a key
  // beyond the columns ends the comparison as equal.
  int CompareRows(const ModelRow& a, const ModelRow& b, const Criteria& criteria) const;
  // One criterion per column, ascending, the column's collation.
  Criteria FullRow() const;
  // Whether positions lo..hi of `t` are in order under `criteria`.
  bool Sorted(const ModelTable& t, TovLong lo, TovLong hi, const Criteria& criteria) const;
  // What Insert makes of a row of values (one a position; a missing value
  // or fewer positions than columns are refused).
  Stored StoredForm(const std::vector<CTovData*>& row) const;
  // What updateColumn makes of column `column`'s cell when given `v`: false
  // when it refuses the value, else the cell's new value. `room`: the
  // packed length the cell keeps (packed columns).
  bool UpdatedCell(int column, const CTovData& v, TovULong room, ModelValue* cell) const;
  // The collation a text key compares under for criterion `c`; false for a
  // collation conflict (then *collation is 0).
  bool KeyCollation(const Criterion& c, const CTovChar& key, TovULong* collation) const;

  // Whether a row has a null in some column.
  static bool HasNull(const ModelRow& row);

  // The table's group fetch: [*lo, *hi] the next group, its end mark
  // cleared; false when none remains.
  static bool GetBounds(ModelTable& t, TovLong* lo, TovLong* hi);
  // The first marked position from `from`, or the last row when none.
  static TovLong NextMarked(const ModelTable& t, TovLong from);

 private:
  const std::vector<ColumnSpec>& columns_;
};

}  // namespace tmptbl_fuzz
