// LoadTable: a CsvHandler that creates the table from the header and
// inserts each row its conditions accept. The table reports a row it cannot
// hold as missing memory, and a header it cannot hold as a column that
// cannot be stored; the loader tells apart what is the file's doing (a row
// too large, too many columns, more rows than a table holds), which is bad
// input, from memory running out, which is a failure.
#include "table_loader.h"

#include <algorithm>

#include "KySqlDataText.h"
#include "row_filter.h"
#include "tmptbl/error_codes.h"

namespace tbltool {
namespace {

// Memory that an empty table's first row may take: more than one block.
constexpr std::size_t kProbeBytes = std::size_t{128} << 10;

// What a table's row holds at most, as the README states it: a stored row
// fits in one 61,432-byte block of the table's storage, and text is stored
// as UTF-16.
constexpr const char* kRowLimit = "about 30,700 characters of text";

// Whether memory is there for a probe table's block.
bool MemoryIsThere() {
  void* probe = TovMemoryMalloc(kProbeBytes);
  if (probe == nullptr) return false;
  TovMemoryFree(probe);
  return true;
}

// Whether an empty table of the first `count` columns of `definitions`
// takes `row`: the library alone knows a stored row's size; this asks it.
// With a code raised, only missing memory counts as "does not take it".
bool EmptyTableTakes(const CTovRow& definitions, int count, const CTovIRow& row) {
  CTovRow columns(count);
  if (columns.ColNum() != count) return true;  // no memory to tell: not the file's doing
  for (int k = 0; k < count; ++k) columns[k].setData(definitions[k].getData());
  CTovTempTable empty;
  try {
    return empty.Create(CTovUcStr(u"probe"), columns) == eTovTrue &&
           empty.StartInsert() == eTovTrue && empty.Insert(row) == eTovTrue;
  } catch (int code) {
    return code != kTovNoMemory && code != kTovColumnNotStorable;
  }
}

// Whether the table refuses `row` because it cannot fit a block, rather
// than because memory ran out: memory is there, and an empty table of the
// same columns (which takes one fresh block) refuses the row too.
bool RowTooLarge(const CTovIRow& row, const CTovRow& definitions) {
  return MemoryIsThere() && !EmptyTableTakes(definitions, definitions.ColNum(), row);
}

// The most leading columns of `definitions` whose row of NULLs a table
// holds (the prototypes are null values), by bisection.
int MostColumns(const CTovRow& definitions) {
  CTovIRow nulls(definitions.ColNum());
  if (nulls.ColNum() != definitions.ColNum()) throw kTovNoMemory;
  for (int k = 0; k < definitions.ColNum(); ++k) nulls.set(k, definitions[k].getData());
  int fits = 0, refused = definitions.ColNum() + 1;
  while (refused - fits > 1) {
    const int middle = fits + (refused - fits) / 2;
    if (EmptyTableTakes(definitions, middle, nulls)) {
      fits = middle;
    } else {
      refused = middle;
    }
  }
  return fits;
}

// The column of `row` whose value takes most room, and how it is told.
std::string LargestValue(const CTovIRow& row, const std::vector<ColumnSpec>& columns) {
  std::size_t largest = 0, bytes = 0;
  std::string size;
  for (int k = 0; k < row.ColNum(); ++k) {
    const CTovData* v = row[k];
    std::size_t b = 0;
    std::string told;
    if (v->isCharacter() == eTovTrue) {
      const std::size_t units = static_cast<const CTovChar*>(v)->Text().Length();
      b = 2 * units;
      told = GroupedDigits(units) + " characters";
    } else if (v->isBitString() == eTovTrue) {
      b = v->bitLength() / 8;
      told = GroupedDigits(v->bitLength()) + " bits";
    }
    if (b > bytes) {
      bytes = b;
      largest = static_cast<std::size_t>(k);
      size = told;
    }
  }
  if (bytes == 0) return "";
  return "column '" + columns[largest].name + "' holds " + size + ", and ";
}

class TableFiller : public CsvHandler {
 public:
  TableFiller(LoadedTable& out, const LoadOptions& options) : out_(out), filter_(options.where) {}

  // Missing memory for the program's own objects is a failure like the
  // library's: it raises the same code.
  bool OnHeader(const std::vector<ColumnSpec>& columns, std::string* why) override {
    if (!filter_.Bind(columns, why)) {
      badOption_ = true;
      return false;
    }
    out_.columns = columns;
    out_.definitions.reset(new CTovRow(static_cast<int>(columns.size())));
    out_.table.reset(new CTovTempTable());
    if (out_.definitions == nullptr || out_.table == nullptr ||
        out_.definitions->ColNum() != static_cast<int>(columns.size())) {
      throw kTovNoMemory;
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
      out_.prototypes.push_back(NewValue(columns[k].type));
      if (out_.prototypes.back() == nullptr) throw kTovNoMemory;
      (*out_.definitions)[static_cast<int>(k)].setData(out_.prototypes.back().get());
    }
    bool created = false;
    try {
      created = out_.table->Create(CTovUcStr(u"csv"), *out_.definitions) == eTovTrue;
    } catch (int code) {
      if (code != kTovColumnNotStorable || !TooManyColumns(why)) throw;
      return false;
    }
    if (!created && TooManyColumns(why)) return false;
    if (!created || out_.table->StartInsert() != eTovTrue) return Refused("create the table", why);
    out_.largestInt.assign(columns.size(), 0);
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (columns[k].type == ColumnType::kInt) intColumns_.push_back(static_cast<int>(k));
    }
    return true;
  }

  // Whether the library refused a call without a code (a failure, not bad
  // input).
  bool refused() const { return refused_; }
  bool badOption() const { return badOption_; }

  bool OnRow(const CTovIRow& row, std::int64_t, std::string* why) override {
    if (!filter_.empty() && !filter_.Accepts(row)) return true;
    try {
      if (out_.table->Insert(row) == eTovTrue) {
        NoteMagnitudes(row);
        return true;
      }
    } catch (int code) {
      if (code != kTovNoMemory || !IsTheFiles(row, why)) throw;
      return false;
    }
    if (IsTheFiles(row, why)) return false;
    return Refused("insert the row", why);
  }

 private:
  void NoteMagnitudes(const CTovIRow& row) {
    for (int k : intColumns_) {
      const std::int64_t v = static_cast<const CTovInteger*>(row[k])->getValue();
      const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
      std::uint64_t& largest = out_.largestInt[static_cast<std::size_t>(k)];
      if (magnitude > largest) largest = magnitude;
    }
  }

  // Whether the table's refusal of `row` comes from the file: a table full,
  // a row too large, too many columns. *why says which.
  bool IsTheFiles(const CTovIRow& row, std::string* why) {
    if (out_.table->getRowQty() >= kTableRowCapacity) {
      *why = "more than " + GroupedDigits(kTableRowCapacity) + " rows: a table's capacity";
      return true;
    }
    if (!RowTooLarge(row, *out_.definitions)) return false;
    if (TooManyColumns(why)) return true;
    *why = "the row is too large for a table: " + LargestValue(row, out_.columns) +
           "a table's row holds " + kRowLimit + " in all";
    return true;
  }

  // Whether the table cannot hold even a row of NULLs of so many columns.
  bool TooManyColumns(std::string* why) {
    if (!MemoryIsThere()) return false;
    const int most = MostColumns(*out_.definitions);
    if (most >= out_.definitions->ColNum()) return false;
    *why = "too many columns (" + GroupedDigits(out_.columns.size()) + "; at most " +
           GroupedDigits(static_cast<std::uint64_t>(most)) + ")";
    return true;
  }

  bool Refused(const char* what, std::string* why) {
    refused_ = true;
    *why = std::string("the library refused to ") + what;
    return false;
  }

  LoadedTable& out_;
  RowFilter filter_;
  std::vector<int> intColumns_;
  bool refused_ = false;
  bool badOption_ = false;
};

// Takes the header and stops reading there.
class ColumnReader : public CsvHandler {
 public:
  explicit ColumnReader(LoadedTable& out) : out_(out) {}
  bool OnHeader(const std::vector<ColumnSpec>& columns, std::string*) override {
    out_.columns = columns;
    taken_ = true;
    return false;
  }
  bool OnRow(const CTovIRow&, std::int64_t, std::string*) override { return false; }
  bool taken() const { return taken_; }

 private:
  LoadedTable& out_;
  bool taken_ = false;
};

LoadResult Finish(bool read, const CsvReader& reader, const TableFiller& filler,
                  LoadedTable* out) {
  LoadResult result;
  result.notes = reader.notes();
  out->typedHeader = reader.headerTyped();
  if (read) {
    try {
      if (out->table->CommitInsert() == eTovTrue) return result;
      result.error = reader.error();
      result.error.message = "the library refused to commit the rows";
      result.status = LoadStatus::kFailed;
    } catch (int code) {
      result.error = reader.error();
      result.error.code = code;
      result.status = LoadStatus::kFailed;
    }
    return result;
  }
  result.error = reader.error();
  if (filler.badOption() || result.error.aboutOption) {
    result.error.line = 0;
    result.status = LoadStatus::kBadOption;
  } else if (result.error.code != 0 || filler.refused()) {
    result.status = LoadStatus::kFailed;
  } else {
    result.status = result.error.cannotOpen ? LoadStatus::kCannotOpen : LoadStatus::kBadInput;
  }
  return result;
}

}  // namespace

bool SameTypes(const std::vector<ColumnSpec>& a, const std::vector<ColumnSpec>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].type != b[k].type) return false;
  }
  return true;
}

LoadResult LoadTable(const std::string& path, const LoadOptions& options, LoadedTable* out,
                     const std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)>& progress) {
  out->path = path;
  CsvReader reader(options.read);
  std::uint64_t bytes = 0;
  reader.SetProgress([&](std::uint64_t done, std::uint64_t size, std::uint64_t rows) {
    bytes = done;
    if (progress) progress(done, size, rows);
  });
  TableFiller filler(*out, options);
  const bool read = reader.Read(path, filler);
  out->bytes = bytes;
  return Finish(read, reader, filler, out);
}

LoadResult ReadColumns(const std::string& path, const LoadOptions& options, LoadedTable* out) {
  out->path = path;
  CsvReader reader(options.read);
  ColumnReader columns(*out);
  reader.Read(path, columns);
  LoadResult result;
  out->typedHeader = reader.headerTyped();
  if (columns.taken()) return result;
  result.error = reader.error();
  result.status = result.error.aboutOption ? LoadStatus::kBadOption
                  : result.error.code != 0 ? LoadStatus::kFailed
                                           : LoadStatus::kBadInput;
  return result;
}

LoadResult LoadTableFromBuffer(const std::string& name, const std::string& bytes,
                               LoadedTable* out, const LoadOptions& options) {
  out->path = name;
  out->bytes = bytes.size();
  CsvReader reader(options.read);
  TableFiller filler(*out, options);
  const bool read = reader.ReadBuffer(name, bytes.data(), bytes.size(), filler);
  return Finish(read, reader, filler, out);
}

}  // namespace tbltool
