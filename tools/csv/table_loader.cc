// LoadTable: a CsvHandler that creates the table from the header and
// inserts each row. A row too large for a table is bad input; the table
// reports it as missing memory, which the loader tells apart.
#include "table_loader.h"

#include "KySqlDataText.h"
#include "tmptbl/error_codes.h"

namespace tbltool {
namespace {

// Memory that an empty table's first row may take: more than one block.
constexpr std::size_t kProbeBytes = std::size_t{128} << 10;

// Whether the table reports missing memory for `row` because the row cannot
// fit a block, rather than because memory ran out: memory is there, and an
// empty table of the same columns (which takes one fresh block) refuses the
// row too. The library alone knows a stored row's size; this asks it.
bool RowTooLarge(const CTovIRow& row, const CTovRow& definitions) {
  void* probe = TovMemoryMalloc(kProbeBytes);
  if (probe == nullptr) return false;
  TovMemoryFree(probe);
  CTovTempTable empty;
  try {
    if (empty.Create(CTovUcStr(u"probe"), definitions) != eTovTrue ||
        empty.StartInsert() != eTovTrue) {
      return false;
    }
    return empty.Insert(row) != eTovTrue;
  } catch (int code) {
    return code == kTovNoMemory;
  }
}

class TableFiller : public CsvHandler {
 public:
  explicit TableFiller(LoadedTable& out) : out_(out) {}

  // Missing memory for the program's own objects is a failure like the
  // library's: it raises the same code.
  bool OnHeader(const std::vector<ColumnSpec>& columns, std::string* why) override {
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
    if (out_.table->Create(CTovUcStr(u"csv"), *out_.definitions) != eTovTrue ||
        out_.table->StartInsert() != eTovTrue) {
      return Refused("create the table", why);
    }
    return true;
  }

  // Whether the library refused a call without a code (a failure, not bad
  // input).
  bool refused() const { return refused_; }

  bool OnRow(const CTovIRow& row, std::int64_t, std::string* why) override {
    try {
      if (out_.table->Insert(row) == eTovTrue) return true;
    } catch (int code) {
      if (code != kTovNoMemory || !RowTooLarge(row, *out_.definitions)) throw;
    }
    if (!RowTooLarge(row, *out_.definitions)) return Refused("insert the row", why);
    *why = "the row is too large for a table (a stored row must fit in one storage block)";
    return false;
  }

 private:
  bool Refused(const char* what, std::string* why) {
    refused_ = true;
    *why = std::string("the library refused to ") + what;
    return false;
  }

  LoadedTable& out_;
  bool refused_ = false;
};

LoadResult Finish(bool read, const CsvReader& reader, const TableFiller& filler,
                  LoadedTable* out) {
  LoadResult result;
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
  result.status = result.error.code != 0 || filler.refused() ? LoadStatus::kFailed
                  : result.error.cannotOpen ? LoadStatus::kCannotOpen
                                            : LoadStatus::kBadInput;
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

LoadResult LoadTable(const std::string& path, LoadedTable* out,
                     const std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)>& progress) {
  out->path = path;
  CsvReader reader;
  std::uint64_t bytes = 0;
  reader.SetProgress([&](std::uint64_t done, std::uint64_t size, std::uint64_t rows) {
    bytes = done;
    if (progress) progress(done, size, rows);
  });
  TableFiller filler(*out);
  const bool read = reader.Read(path, filler);
  out->bytes = bytes;
  return Finish(read, reader, filler, out);
}

LoadResult LoadTableFromBuffer(const std::string& name, const std::string& bytes,
                               LoadedTable* out) {
  out->path = name;
  out->bytes = bytes.size();
  CsvReader reader;
  TableFiller filler(*out);
  const bool read = reader.ReadBuffer(name, bytes.data(), bytes.size(), filler);
  return Finish(read, reader, filler, out);
}

}  // namespace tbltool
