/*
 * Loads the suite's tables into CTovTempTable objects and times sorts, scans, searches, uniqueness
 * checks and inserts on them. RowValues carries the data both ways: Set turns a source row into
 * typed values for Insert or Search, Read fills the same kind of values from a table's current
 * row, and Capture turns them into a CapturedRow for comparison. The query functions prepare their
 * operand before the clock, except InsertQuery, where building the table is the work measured. A
 * LoadedTable points at its source data without owning it, so that data must outlive it.
 */
#include "tmptbl_side.h"

#include <cmath>
#include <stdexcept>

namespace bench {

std::vector<ColumnType> TypesOf(const Table& table) {
  std::vector<ColumnType> types;
  for (const Column& column : table.columns) types.push_back(column.type);
  return types;
}

namespace {

// Makes the value whose concrete class matches the type. Set and Capture cast by the same type
// without checking, so the three switches must agree on the class for each type.
std::unique_ptr<CTovData> NewValue(ColumnType type) {
  switch (type) {
    case ColumnType::kInteger: return std::make_unique<CTovInteger>();
    case ColumnType::kText: return std::make_unique<CTovChar>(u"", kTovCollationBinary);
    case ColumnType::kDate: return std::make_unique<CTovDate>();
    case ColumnType::kTime: return std::make_unique<CTovTime>();
    case ColumnType::kBits: return std::make_unique<CTovBitString>();
  }
  throw std::logic_error("no such column type");
}

}  // namespace

RowValues::RowValues(const std::vector<ColumnType>& types) : types_(types), row_(static_cast<int>(types.size())) {
  for (std::size_t c = 0; c < types.size(); ++c) {
    values_.push_back(NewValue(types[c]));
    // The row is handed the address of a heap object, which stays put while values_ grows. Set
    // later changes the values without touching row_, so AsRow shows the new contents; this link
    // is also why a RowValues must not be copied.
    row_.set(static_cast<int>(c), values_.back().get());
  }
}

// The table must have at least as many columns as this object has types, in the same order and of
// the same types, since the casts below rely on it.
void RowValues::Set(const Table& table, std::size_t row) {
  for (std::size_t c = 0; c < types_.size(); ++c) {
    const Column& column = table.columns[c];
    CTovData& value = *values_[c];
    if (column.IsNull(row)) {
      value.setNull();
      continue;
    }
    switch (types_[c]) {
      case ColumnType::kInteger: static_cast<CTovInteger&>(value).setValue(column.numbers[row]); break;
      case ColumnType::kText: {
        const std::string& text = column.texts[row];
        // Widens the text one char at a time into UTF-16 units. The buffer is a member so that its
        // storage is reused from row to row.
        buffer_.assign(text.begin(), text.end());
        value.setUcChar(buffer_.c_str());
        break;
      }
      case ColumnType::kDate: {
        const std::int64_t date = column.numbers[row];
        static_cast<CTovDate&>(value).setYMD(DateYear(date), DateMonth(date), DateDay(date));
        break;
      }
      case ColumnType::kTime:
        // The data set counts in thousandths and the library takes seconds: 45296789 becomes
        // 45296.789.
        static_cast<CTovTime&>(value).setTimeOfDay(static_cast<double>(column.numbers[row]) / 1000.0);
        break;
      case ColumnType::kBits: {
        const auto bits = static_cast<std::uint32_t>(column.numbers[row]);
        // The bytes go in most significant first, the order in which Capture puts them together
        // again, and the length passed below is in bits, not bytes.
        const unsigned char bytes[4] = {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                                        static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
        TovULong work = 0;
        value.setBits(bytes, 32, &work);
        break;
      }
    }
  }
}

// This is the per-row cost of a timed scan. It stops at the library's typed values; converting
// them for comparison is left to Capture, which the queries call just for the first and last row.
void RowValues::Read(CTovTempTable& table) {
  for (std::size_t c = 0; c < values_.size(); ++c) table.getColumn(static_cast<int>(c), values_[c].get());
}

void RowValues::Capture(CapturedRow& row) const {
  row.cells.resize(types_.size());
  for (std::size_t c = 0; c < types_.size(); ++c) {
    const CTovData& value = *values_[c];
    CapturedRow::Cell& cell = row.cells[c];
    cell.null = value.isNull() == eTovTrue;
    // The target may hold an earlier row. Text left in a cell would win over its number in Format,
    // and the bit-string loop below shifts into the number, so it has to start from zero.
    cell.text.clear();
    cell.number = 0;
    if (cell.null) continue;
    switch (types_[c]) {
      case ColumnType::kInteger: cell.number = static_cast<const CTovInteger&>(value).getValue(); break;
      case ColumnType::kText: {
        const TovUcChar* text = static_cast<const CTovChar&>(value).Text().c_str();
        // Narrows each unit back to one char, the reverse of the widening in Set, and ends at the
        // terminating zero.
        for (; *text != 0; ++text) cell.text += static_cast<char>(*text);
        break;
      }
      case ColumnType::kDate: {
        const auto& date = static_cast<const CTovDate&>(value);
        // Packs the date as decimal digits: 2024, 3 and 15 give 20240000 + 300 + 15 = 20240315.
        cell.number = date.Year() * 10000 + date.Month() * 100 + date.Day();
        break;
      }
      case ColumnType::kTime:
        // Rounded rather than cut off, because the seconds are a double and the product can land
        // just below the whole number that was stored.
        cell.number = std::llround(static_cast<const CTovTime&>(value).getTimeOfDay() * 1000.0);
        break;
      case ColumnType::kBits: {
        const unsigned char* bytes = static_cast<const CTovBitString&>(value).Bytes();
        // A value without bytes stays 0. Otherwise 32 bits make four steps, and the bytes 00 00 01
        // 02 give 258.
        for (TovULong b = 0; bytes != nullptr && b < value.bitLength() / 8; ++b) cell.number = cell.number << 8 | bytes[b];
        break;
      }
    }
  }
}

LoadedTable LoadTmptbl(const Table& source) {
  LoadedTable loaded;
  // Kept because OperandOf refills from it and the queries take their column types from it.
  loaded.source = &source;
  const std::size_t before = HostLiveBytes();
  const std::vector<ColumnType> types = TypesOf(source);
  RowValues prototypes(types);
  CTovRow columns(static_cast<int>(types.size()));
  for (std::size_t c = 0; c < types.size(); ++c) {
    const std::string& name = source.columns[c].name;
    const std::u16string wide(name.begin(), name.end());
    columns[static_cast<int>(c)].Name() = wide.c_str();
    // The column gets its type from a prototype value, which NewValue made for the same
    // ColumnType.
    columns[static_cast<int>(c)].setData(prototypes.AsRow()[static_cast<int>(c)]);
  }
  loaded.table = std::make_unique<CTovTempTable>();
  const std::u16string name(source.name.begin(), source.name.end());
  // The order matters: StartInsert is reached only when Create has succeeded, and the rows can go
  // in after both.
  if (loaded.table->Create(CTovUcStr(name.c_str()), columns) != eTovTrue || loaded.table->StartInsert() != eTovTrue) {
    throw std::runtime_error("tmptbl: cannot create " + source.name);
  }
  RowValues values(types);
  for (std::size_t r = 0; r < source.rows; ++r) {
    values.Set(source, r);
    if (loaded.table->Insert(values.AsRow()) != eTovTrue) throw std::runtime_error("tmptbl: cannot insert into " + source.name);
  }
  loaded.table->CommitInsert();
  // Measured while the table is still alive, so its memory is part of the difference.
  loaded.bytesPerRow = static_cast<double>(HostLiveBytes() - before) / static_cast<double>(source.rows);
  return loaded;
}

Outcome ScanRows(CTovTempTable& table, const std::vector<ColumnType>& types) {
  RowValues values(types);
  CapturedRow row;
  Outcome outcome;
  // On an empty table First fails at once, and the outcome stays at zero rows with empty texts.
  for (bool more = table.First() == eTovTrue; more; more = table.Next() == eTovTrue) {
    values.Read(table);
    if (outcome.rows++ == 0) {
      values.Capture(row);
      outcome.first = row.Format();
    }
  }
  if (outcome.rows > 0) {
    // The failed Next that ended the loop was not followed by a Read, so the values are still
    // those of the last row.
    values.Capture(row);
    outcome.last = row.Format();
  }
  return outcome;
}

namespace {

CTovOrderCriterias CriteriaOf(const std::vector<SortKey>& keys) {
  CTovOrderCriterias criteria(static_cast<unsigned>(keys.size()));
  for (std::size_t k = 0; k < keys.size(); ++k) {
    // Key k becomes criterion k, so the order of `keys` is kept; the direction is ascending
    // throughout.
    criteria.setCriteria(static_cast<unsigned>(k), keys[k].column, eTovAscending, keys[k].collation);
  }
  return criteria;
}

// The sort every operation of the library runs: the whole table, one group.
void Sort(CTovTempTable& table, const CTovOrderCriterias& criteria, std::int64_t* growthBytes, std::size_t before) {
  table.initSort(criteria, eTovSortGroupsSearchable);
  // Both bounds are inclusive row positions: 1000 rows are sorted as 0 to 999.
  table.utl_WaveOrderH(eTovWaveSortRuns, 0, table.getRowQty() - 1);
  // Taken before termSort, so memory the sort still holds at this point is counted. Callers that
  // sort outside the clock pass a null pointer, and `before` is then unused.
  if (growthBytes != nullptr) *growthBytes = static_cast<std::int64_t>(HostLiveBytes() - before);
  table.termSort();
}

}  // namespace

std::unique_ptr<CTovTempTable> OperandOf(const LoadedTable& loaded, Fill fill) {
  // The refilled table is moved out of a temporary LoadedTable, leaving the caller its sole owner.
  // Either way the loaded table itself is not what the query sorts.
  if (fill == Fill::kAnew) return LoadTmptbl(*loaded.source).table;
  return std::make_unique<CTovTempTable>(*loaded.table);
}

Measured SortQuery(const LoadedTable& loaded, const std::vector<SortKey>& keys, Fill fill) {
  const std::unique_ptr<CTovTempTable> operand = OperandOf(loaded, fill);
  CTovTempTable& copy = *operand;
  const CTovOrderCriterias criteria = CriteriaOf(keys);
  const std::vector<ColumnType> types = TypesOf(*loaded.source);
  Measured m;
  const std::size_t before = HostLiveBytes();
  Stopwatch clock;
  clock.Start();
  Sort(copy, criteria, &m.growthBytes, before);
  // The scan counts toward the time but not toward the growth, which Sort has already recorded.
  m.outcome = ScanRows(copy, types);
  m.seconds = clock.Stop();
  return m;
}

Measured ScanQuery(const LoadedTable& loaded, const std::vector<SortKey>* sortedBy) {
  CTovTempTable copy(*loaded.table);
  // Sorting the copy before the clock starts leaves just the reading to be timed; without keys the
  // rows are read as they were inserted.
  if (sortedBy != nullptr) Sort(copy, CriteriaOf(*sortedBy), nullptr, 0);
  const std::vector<ColumnType> types = TypesOf(*loaded.source);
  Measured m;
  Stopwatch clock;
  clock.Start();
  m.outcome = ScanRows(copy, types);
  m.seconds = clock.Stop();
  m.growthBytes = 0;
  return m;
}

Measured SearchQuery(const LoadedTable& loaded, const std::vector<SortKey>& sortedBy, const Table& keys) {
  CTovTempTable copy(*loaded.table);
  // Search looks up keys in the order this sort establishes, so it has to come before the first
  // lookup.
  Sort(copy, CriteriaOf(sortedBy), nullptr, 0);
  // The keys as host values, made before the clock as SQLite's are bound
  // from values already at hand.
  const std::vector<ColumnType> types = TypesOf(keys);
  // Held by pointer because a RowValues can be neither copied nor moved, which a growing vector
  // would require.
  std::vector<std::unique_ptr<RowValues>> keyRows;
  for (std::size_t k = 0; k < keys.rows; ++k) {
    keyRows.push_back(std::make_unique<RowValues>(types));
    keyRows.back()->Set(keys, k);
  }
  RowValues found(TypesOf(*loaded.source));
  CapturedRow row;
  Measured m;
  const std::size_t before = HostLiveBytes();
  Stopwatch clock;
  clock.Start();
  for (const auto& key : keyRows) {
    // A key that is not found is skipped before the Read, so `found` keeps the last hit for the
    // capture after the loop.
    if (copy.Search(key->AsRow()) != eTovTrue) continue;
    found.Read(copy);
    if (m.outcome.rows++ == 0) {
      found.Capture(row);
      m.outcome.first = row.Format();
    }
  }
  m.seconds = clock.Stop();
  m.growthBytes = static_cast<std::int64_t>(HostLiveBytes() - before);
  if (m.outcome.rows > 0) {
    found.Capture(row);
    m.outcome.last = row.Format();
  }
  return m;
}

Measured IsUniqQuery(const LoadedTable& loaded, Fill fill) {
  const std::unique_ptr<CTovTempTable> operand = OperandOf(loaded, fill);
  CTovTempTable& copy = *operand;
  Measured m;
  const std::size_t before = HostLiveBytes();
  Stopwatch clock;
  clock.Start();
  const ETovBoolean unique = copy.isuniq(0, copy.getRowQty() - 1);
  m.seconds = clock.Stop();
  m.growthBytes = static_cast<std::int64_t>(HostLiveBytes() - before);
  // The verdict is carried in the row count with both texts left empty, the same form
  // SqlitePeer::AllDistinct gives.
  m.outcome.rows = unique == eTovTrue ? 1 : 0;
  return m;
}

Measured InsertQuery(const Table& source) {
  Measured m;
  const std::size_t before = HostLiveBytes();
  Stopwatch clock;
  clock.Start();
  // The whole load is timed, including the column descriptions and the conversion of each source
  // row. The table lives until the function returns, so the growth below includes it and its
  // release is not timed.
  LoadedTable loaded = LoadTmptbl(source);
  m.seconds = clock.Stop();
  m.growthBytes = static_cast<std::int64_t>(HostLiveBytes() - before);
  m.outcome.rows = loaded.table->getRowQty();
  return m;
}

}  // namespace bench
