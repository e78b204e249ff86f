// CsvReader: libcsv parses the bytes, in strict mode, and calls back per
// field and per row end; each field is converted into its column's value at
// once. Physical lines are counted from the row ends libcsv reports (every
// CR and LF, so that blank lines and CRLF pairs are seen) and from the line
// breaks inside text fields, the only fields that may hold one and still be
// read.
#include "csv_reader.h"

#include <csv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "KySqlDataText.h"
#include "tmptbl/error_codes.h"

namespace tbltool {
namespace {

constexpr unsigned char kParserOptions =
    CSV_STRICT | CSV_REPALL_NL | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL;

// Spaces are part of a field (RFC 4180); libcsv trims them by default.
int NoSpaces(unsigned char) { return 0; }

// Line breaks in `n` bytes: LF, CRLF and a lone CR each count once. Most
// fields hold none; one pass that the compiler vectorises tells them apart.
std::int64_t Breaks(const char* text, std::size_t n) {
  if (text == nullptr) return 0;
  bool any = false;
  for (std::size_t k = 0; k < n; ++k) any |= static_cast<unsigned char>(text[k]) <= '\r';
  if (!any) return 0;
  std::int64_t breaks = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == n || text[k + 1] != '\n'))) ++breaks;
  }
  return breaks;
}

// `name[:type]` of one header field.
bool HeaderColumn(const char* text, std::size_t n, std::size_t index, ColumnSpec* column,
                  std::string* why) {
  const std::string field = text != nullptr ? std::string(text, n) : std::string();
  const std::size_t colon = field.rfind(':');
  column->name = field.substr(0, colon);
  column->type = ColumnType::kText;
  if (colon != std::string::npos &&
      !ParseColumnType(std::string_view(field).substr(colon + 1), &column->type)) {
    *why = "column '" + column->name + "': unknown type '" + field.substr(colon + 1) +
           "' (the types: " + ColumnTypeList() + ")";
    return false;
  }
  if (column->name.empty()) {
    *why = "column " + std::to_string(index + 1) + " has no name";
    return false;
  }
  return true;
}

}  // namespace

std::string CsvError::Format() const {
  if (line <= 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ": " + message;
}

// The parse in progress, which libcsv's callbacks reach through their data
// pointer.
struct CsvReader::State {
  CsvReader& reader;
  CsvHandler& handler;
  csv_parser parser;
  bool inHeader = true;
  std::vector<ColumnSpec> columns;
  std::vector<ValuePtr> values;       // one per column, reused row to row
  std::vector<ValuePtr> nulls;        // one null value per column
  std::vector<bool> nullNow;          // the row holds the column's null value
  std::unique_ptr<CTovIRow> row;      // borrows `values` and `nulls`
  std::int64_t line = 1;              // physical line at the parse position
  std::int64_t recordLine = 1;        // where the current row began
  std::size_t field = 0;              // fields of the current row so far
  bool lastEndWasCR = false;          // a LF right after ends a CRLF pair
  bool emptyLine = false;             // the row ending is an empty line
  bool failed = false;

  State(CsvReader& r, CsvHandler& h) : reader(r), handler(h) {}

  void Fail(std::int64_t at, std::string message) {
    failed = true;
    reader.error_.line = at;
    reader.error_.message = std::move(message);
  }

  void NameColumn(const char* text, std::size_t n) {
    ColumnSpec column;
    std::string why;
    if (!HeaderColumn(text, n, columns.size(), &column, &why)) return Fail(line, why);
    columns.push_back(std::move(column));
    line += Breaks(text, n);
  }

  void DataField(const char* text, std::size_t n) {
    if (field >= columns.size()) {
      return Fail(recordLine, "more fields than the header's " + std::to_string(columns.size()));
    }
    const ColumnSpec& column = columns[field];
    CTovData* value = values[field].get();
    // A NULL is the column's null value put in the row, so that the value
    // read into keeps its memory for the next row.
    if ((text == nullptr) != nullNow[field]) {
      nullNow[field] = text == nullptr;
      row->set(static_cast<int>(field), nullNow[field] ? nulls[field].get() : value);
    }
    if (text == nullptr) return;
    if (n == 0 && !IsTextType(column.type)) {
      return Fail(line, "column '" + column.name + "': \"\" (the empty text) is not a value of type " +
                            ColumnTypeName(column.type));
    }
    const ETovBoolean read = TovValueFromText(value, text, n);
    if (read == eTovUnknown) throw kTovNoMemory;  // reported as a code, as the host reports it
    if (read != eTovTrue) return Fail(line, DescribeRefusal(column, std::string_view(text, n)));
    if (IsTextType(column.type)) line += Breaks(text, n);
  }

  void Field(const char* text, std::size_t n) {
    if (failed) return;
    if (field == 0) recordLine = line;
    if (inHeader) {
      NameColumn(text, n);
    } else {
      DataField(text, n);
    }
    ++field;
  }

  bool StartRows() {
    std::string why;
    if (!handler.OnHeader(columns, &why)) {
      Fail(recordLine, why);
      return false;
    }
    row.reset(new CTovIRow(static_cast<int>(columns.size())));
    if (row == nullptr || row->ColNum() != static_cast<int>(columns.size())) {
      throw kTovNoMemory;  // reported as a code, as the host reports it
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
      values.push_back(NewValue(columns[k].type));
      nulls.push_back(NewValue(columns[k].type));
      if (values.back() == nullptr || nulls.back() == nullptr) throw kTovNoMemory;
      row->set(static_cast<int>(k), values.back().get());
    }
    nullNow.assign(columns.size(), false);
    inHeader = false;
    return true;
  }

  void EndRow() {
    if (inHeader) {
      StartRows();
      return;
    }
    if (field != columns.size()) {
      if (emptyLine) {
        return Fail(recordLine, "an empty line (a row of one NULL field), the header has " +
                                    std::to_string(columns.size()) + " columns");
      }
      return Fail(recordLine, std::to_string(field) + (field == 1 ? " field" : " fields") +
                                  ", the header has " + std::to_string(columns.size()));
    }
    std::string why;
    if (!handler.OnRow(*row, recordLine, &why)) return Fail(recordLine, why);
    ++reader.rows_;
  }

  // c: the CR or LF that ended the row, -1 at the end of the file.
  void RowEnd(int c) {
    if (failed) return;
    const bool pairTail = c == '\n' && field == 0 && lastEndWasCR;
    lastEndWasCR = c == '\r';
    if (pairTail) return;
    emptyLine = field == 0;
    if (emptyLine) Field(nullptr, 0);  // an empty line: one NULL field
    if (failed) return;
    EndRow();
    field = 0;
    if (c != -1) ++line;
  }

  // A host call may raise an int code (the host's account asks for codes);
  // it must not pass through libcsv's C frames, so it stops reading here.
  void Raised(int code) {
    reader.error_.code = code;
    Fail(recordLine, code == kTovNoMemory ? "memory is missing" : "a host call failed");
  }

  static void OnField(void* text, std::size_t n, void* data) {
    State& state = *static_cast<State*>(data);
    try {
      state.Field(static_cast<const char*>(text), n);
    } catch (int code) {
      state.Raised(code);
    }
  }
  static void OnRowEnd(int c, void* data) {
    State& state = *static_cast<State*>(data);
    try {
      state.RowEnd(c);
    } catch (int code) {
      state.Raised(code);
    }
  }

  // Feeds a block; false once reading must stop.
  bool Feed(const char* data, std::size_t n) {
    const std::size_t used = csv_parse(&parser, data, n, OnField, OnRowEnd, this);
    if (failed) return false;
    if (used < n) {
      const auto* entry = reinterpret_cast<const char*>(parser.entry_buf);
      Fail(line + Breaks(entry, parser.entry_pos),
           csv_error(&parser) == CSV_EPARSE
               ? "malformed quoting: text after a closing quote, or a quote inside an "
                 "unquoted field"
               : std::string("cannot parse: ") + csv_strerror(csv_error(&parser)));
      return false;
    }
    return true;
  }

  bool End() {
    if (!failed && csv_fini(&parser, OnField, OnRowEnd, this) != 0 && !failed) {
      Fail(line, "a quoted field is not closed (it opens on this line)");
    }
    if (!failed && inHeader) Fail(1, "no header line (the first line names the columns)");
    return !failed;
  }
};

CsvReader::CsvReader() = default;
CsvReader::~CsvReader() = default;

void CsvReader::SetProgress(std::function<void(std::uint64_t, std::uint64_t, std::uint64_t)> progress) {
  progress_ = std::move(progress);
}

namespace {

// Skips a UTF-8 byte order mark at the start of the file.
std::size_t MarkLength(const char* data, std::size_t n) {
  return n >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool CsvReader::Parse(const std::string& name, CsvHandler& handler,
                      const std::function<bool(State&)>& feed) {
  error_ = CsvError{name, 0, {}};
  rows_ = 0;
  State state(*this, handler);
  if (csv_init(&state.parser, kParserOptions) != 0) {
    error_.message = "no memory for the CSV parser";
    return false;
  }
  csv_set_space_func(&state.parser, NoSpaces);
  const bool ok = feed(state) && state.End();
  csv_free(&state.parser);
  return ok;
}

bool CsvReader::ReadBuffer(const std::string& name, const char* data, std::size_t size,
                           CsvHandler& handler) {
  return Parse(name, handler, [&](State& state) {
    const std::size_t skip = MarkLength(data, size);
    return state.Feed(data + skip, size - skip);
  });
}

bool CsvReader::Read(const std::string& path, CsvHandler& handler) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) {
    error_ = CsvError{path, 0, std::string("cannot open: ") + std::strerror(errno)};
    error_.cannotOpen = true;
    return false;
  }
  std::uint64_t size = 0;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) {
    const long end = std::ftell(file.get());
    if (end > 0) size = static_cast<std::uint64_t>(end);
    std::fseek(file.get(), 0, SEEK_SET);
  }
  std::setvbuf(file.get(), nullptr, _IONBF, 0);  // blocks are read whole
  return Parse(path, handler, [&](State& state) {
    std::vector<char> block(kBlockBytes);
    std::uint64_t done = 0;
    for (bool first = true;; first = false) {
      const std::size_t n = std::fread(block.data(), 1, block.size(), file.get());
      if (n == 0) break;
      const std::size_t skip = first ? MarkLength(block.data(), n) : 0;
      if (!state.Feed(block.data() + skip, n - skip)) return false;
      done += n;
      if (progress_) progress_(done, size, rows_);
    }
    if (std::ferror(file.get()) != 0) {
      error_.line = 0;
      error_.message = std::string("cannot read: ") + std::strerror(errno);
      return false;
    }
    return true;
  });
}

}  // namespace tbltool
