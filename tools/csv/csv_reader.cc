// CsvReader: libcsv parses the bytes, in strict mode, and calls back per
// field and per row end. The reading goes through three phases: the header
// line, the sample (fields kept as text while the types a header left open
// are guessed), and the rows, each field converted into its column's value
// at once. Physical lines are counted from the row ends libcsv reports
// (every CR and LF, so that blank lines and CRLF pairs are seen) and from
// the line breaks inside fields.
#include "csv_reader.h"

#include <csv.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "KySqlDataText.h"
#include "row_sample.h"
#include "time_offsets.h"
#include "tmptbl/error_codes.h"
#include "type_inference.h"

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

// `name[:type]` of one header field; *typed tells whether a type was named.
// Spaces and tabs at the name's ends are dropped, as around a type, so that
// a name reads back the same from a typed header the command wrote.
bool HeaderColumn(const char* text, std::size_t n, std::size_t index, ColumnSpec* column,
                  bool* typed, std::string* why) {
  const std::string field = text != nullptr ? std::string(text, n) : std::string();
  const std::size_t colon = field.rfind(':');
  column->type = ColumnType::kText;
  *typed = colon != std::string::npos;
  if (*typed) {
    column->name = std::string(TrimmedSpaces(std::string_view(field).substr(0, colon)));
    const std::string_view type = std::string_view(field).substr(colon + 1);
    if (!ParseColumnType(type, &column->type)) {
      *why = "column '" + column->name + "': unknown type '" + std::string(type) +
             "' (the types: " + ColumnTypeList() + "; the type follows the last colon)";
      return false;
    }
  } else {
    column->name = std::string(TrimmedSpaces(field));
  }
  if (column->name.empty()) {
    *why = "column " + std::to_string(index + 1) + " has no name";
    return false;
  }
  return true;
}

bool IsClock(ColumnType type) { return type == ColumnType::kTime || type == ColumnType::kTimestamp; }

}  // namespace

std::string CsvError::Format() const {
  if (line <= 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ": " + message;
}

std::string GroupedDigits(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k != 0 && (digits.size() - k) % 3 == 0) grouped += ',';
    grouped += digits[k];
  }
  return grouped;
}

// The parse in progress, which libcsv's callbacks reach through their data
// pointer.
struct CsvReader::State {
  enum class Phase { kHeader, kSample, kRows };

  CsvReader& reader;
  CsvHandler& handler;
  const ReadOptions& options;
  csv_parser parser;
  Phase phase;
  bool columnsKnown;                  // without a header: after the first row
  std::vector<ColumnSpec> columns;
  std::vector<bool> typed;            // the header or a --type gave the type
  std::vector<TypeGuess> guesses;     // for the other columns, while sampling
  RowSample sample;
  std::vector<ValuePtr> values;       // one per column, reused row to row
  std::vector<ValuePtr> nulls;        // one null value per column
  std::vector<bool> nullNow;          // the row holds the column's null value
  std::vector<OffsetWatch> offsets;   // per column of times or timestamps
  std::unique_ptr<CTovIRow> row;      // borrows `values` and `nulls`
  std::int64_t line = 1;              // physical line at the parse position
  std::int64_t recordLine = 1;        // where the current row began
  std::size_t field = 0;              // fields of the current row so far
  bool lastEndWasCR = false;          // a LF right after ends a CRLF pair
  std::int64_t emptyLines = 0;        // empty lines not yet taken as rows
  std::int64_t firstEmptyLine = 0;    // where the first of them is
  bool failed = false;

  State(CsvReader& r, CsvHandler& h)
      : reader(r),
        handler(h),
        options(r.options_),
        phase(r.options_.header ? Phase::kHeader : Phase::kSample),
        columnsKnown(r.options_.header) {}

  void Fail(std::int64_t at, std::string message) {
    failed = true;
    reader.error_.line = at;
    reader.error_.message = std::move(message);
  }

  void FailOption(std::string message) {
    Fail(0, std::move(message));
    reader.error_.aboutOption = true;
  }

  // --- The header -----------------------------------------------------------

  void NameColumn(const char* text, std::size_t n) {
    ColumnSpec column;
    bool named = false;
    std::string why;
    if (!HeaderColumn(text, n, columns.size(), &column, &named, &why)) return Fail(line, why);
    columns.push_back(std::move(column));
    typed.push_back(named);
    reader.headerTyped_ = reader.headerTyped_ || named;
    line += Breaks(text, n);
  }

  // The column an option names: its name, else its 1-based number.
  bool FindColumn(const std::string& ref, std::size_t* index) const {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (columns[k].name == ref) {
        *index = k;
        return true;
      }
    }
    std::size_t number = 0;
    for (char c : ref) {
      if (c < '0' || c > '9' || number > columns.size()) return false;
      number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    if (ref.empty() || number < 1 || number > columns.size()) return false;
    *index = number - 1;
    return true;
  }

  // The names are known: refuses duplicates, applies the --type choices and
  // decides what is left to guess. False when reading stops.
  bool SettleColumns() {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      for (std::size_t j = 0; j < k; ++j) {
        if (columns[j].name == columns[k].name) {
          Fail(1, "columns " + std::to_string(j + 1) + " and " + std::to_string(k + 1) +
                      " are both named '" + columns[k].name + "' (a column's name must be its own)");
          return false;
        }
      }
    }
    for (const TypeChoice& choice : options.types) {
      std::size_t k = 0;
      if (!FindColumn(choice.column, &k)) {
        std::string names;
        for (const ColumnSpec& c : columns) names += (names.empty() ? "" : ", ") + c.name;
        FailOption("--type " + choice.column + "=" + ColumnTypeName(choice.type) + ": no column '" +
                   choice.column + "' (the columns: " + names + ", or 1 to " +
                   std::to_string(columns.size()) + ")");
        return false;
      }
      columns[k].type = choice.type;
      typed[k] = true;
    }
    guesses.assign(columns.size(), TypeGuess());
    if (options.allText) typed.assign(columns.size(), true);
    return true;
  }

  bool AnyGuessed() const {
    for (bool t : typed) {
      if (!t) return true;
    }
    return false;
  }

  // Without a header, the first row's fields name the columns c1, c2, ...
  bool NameColumnsByNumber(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      ColumnSpec column;
      column.name = "c";
      column.name += std::to_string(k + 1);  // (not "c" + ...: g++ 12 warns falsely)
      column.type = ColumnType::kText;
      columns.push_back(std::move(column));
    }
    typed.assign(count, false);
    columnsKnown = true;
    return SettleColumns();
  }

  void EndHeader() {
    if (!SettleColumns()) return;
    if (AnyGuessed()) {
      phase = Phase::kSample;
    } else {
      StartRows();
    }
  }

  // --- The sample -------------------------------------------------------------

  // A row of the sample is complete: its values join the guesses.
  void EndSampleRow() {
    if (!columnsKnown && !NameColumnsByNumber(sample.OpenFields())) return;
    if (sample.OpenFields() != columns.size()) {
      const std::size_t got = sample.OpenFields();
      sample.DropOpenRow();
      return FailAfterSample(recordLine, FieldCountMessage(got));
    }
    const std::size_t base = sample.Rows();
    sample.EndRow(recordLine);
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const RowSample::Field& f = sample.FieldOf(base, k);
      if (!typed[k] && !f.null) guesses[k].See(std::string_view(sample.Text(f), f.n));
    }
    if (sample.Rows() >= kSampleRows || !AnyGuessed()) EndSample();
  }

  // The guesses become the types; the header goes to the handler and the
  // sampled rows are read as every later row is.
  void EndSample() {
    if (phase != Phase::kSample || failed) return;
    if (!columnsKnown) {
      Fail(1, "no rows (without a header line, the first row gives the columns)");
      return;
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (typed[k]) continue;
      columns[k].type = guesses[k].Result();
      columns[k].inferred = true;
    }
    if (!StartRows()) return;
    const std::int64_t liveLine = line, liveRecordLine = recordLine;
    const std::size_t liveField = field;
    for (std::size_t r = 0; r < sample.Rows() && !failed; ++r) {
      line = recordLine = sample.LineOf(r);
      for (field = 0; field < sample.FieldCount(r) && !failed; ++field) {
        const RowSample::Field& f = sample.FieldOf(r, field);
        DataField(sample.Text(f), f.n);
      }
      if (!failed) EndDataRow();
    }
    sample.Clear();
    line = liveLine;
    recordLine = liveRecordLine;
    field = liveField;
  }

  // A failure found while sampling comes after what the sampled rows hold
  // (without a header, before the first row there are none).
  void FailAfterSample(std::int64_t at, std::string message) {
    if (columnsKnown) EndSample();
    if (!failed) Fail(at, std::move(message));
  }

  // --- The rows ---------------------------------------------------------------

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
    offsets.assign(columns.size(), OffsetWatch());
    phase = Phase::kRows;
    return true;
  }

  // How to read an inferred column another way, for its refusals.
  std::string InferredHint(const ColumnSpec& column) const {
    return " (" + std::string(ColumnTypeName(column.type)) + " was inferred from the first " +
           GroupedDigits(kSampleRows) + " rows; --type '" + column.name +
           "=text' or --all-text reads the column as text)";
  }

  void SetNull(bool null) {
    if (null == nullNow[field]) return;
    nullNow[field] = null;
    row->set(static_cast<int>(field), null ? nulls[field].get() : values[field].get());
  }

  void DataField(const char* text, std::size_t n) {
    if (field >= columns.size()) return Fail(recordLine, FieldCountMessage(field + 1));
    const ColumnSpec& column = columns[field];
    // A NULL is the column's null value put in the row, so that the value
    // read into keeps its memory for the next row.
    SetNull(text == nullptr);
    if (text == nullptr) return;
    if (n == 0 && !IsTextType(column.type)) {
      if (column.inferred) return SetNull(true);  // "" where a number is inferred: no value
      return Fail(line, "column '" + column.name + "': \"\" (the empty text) is not a value of type " +
                            ColumnTypeName(column.type));
    }
    CTovData* value = values[field].get();
    const ETovBoolean read = ReadValue(column.type, value, text, n);
    if (read == eTovUnknown) throw kTovNoMemory;  // reported as a code, as the host reports it
    if (read != eTovTrue) {
      return Fail(line, DescribeRefusal(column, std::string_view(text, n)) +
                            (column.inferred ? InferredHint(column) : ""));
    }
    if (IsTextType(column.type)) line += Breaks(text, n);
    if (IsClock(column.type)) WatchOffset(column, value, text, n);
  }

  // --utc moves a value to UTC; a column whose values have different
  // offsets is said once.
  void WatchOffset(const ColumnSpec& column, CTovData* value, const char* text, std::size_t n) {
    if (options.utc && !ConvertToUtc(value, column.type)) {
      return Fail(line, "column '" + column.name + "': " + ShownField(std::string_view(text, n)) +
                            " has no UTC time within the years 0001 to 9999");
    }
    OffsetWatch& watch = offsets[field];
    if (!watch.See(OffsetOf(*value, column.type))) return;
    reader.notes_.push_back(
        reader.error_.file + ":" + std::to_string(line) + ": column '" + column.name +
        "' holds times of different UTC offsets (" + watch.first().Text() + " and " +
        watch.other().Text() + "); the library compares times of day without their offsets: "
        "--utc converts them to UTC while loading");
  }

  std::string FieldCountMessage(std::size_t got) const {
    const std::string width = std::to_string(columns.size());
    if (got > columns.size()) {
      return options.header ? "more fields than the header's " + width
                            : "more fields than the first row's " + width;
    }
    return std::to_string(got) + (got == 1 ? " field" : " fields") +
           (options.header ? ", the header has " : ", the first row has ") + width;
  }

  void EndDataRow() {
    if (field != columns.size()) return Fail(recordLine, FieldCountMessage(field));
    std::string why;
    if (!handler.OnRow(*row, recordLine, &why)) return Fail(recordLine, why);
    ++reader.rows_;
  }

  // --- libcsv's callbacks -----------------------------------------------------

  void Field(const char* text, std::size_t n) {
    if (failed) return;
    if (field == 0) recordLine = line;
    switch (phase) {
      case Phase::kHeader:
        NameColumn(text, n);
        break;
      case Phase::kSample:
        sample.AddField(text, n);
        line += Breaks(text, n);
        break;
      case Phase::kRows:
        DataField(text, n);
        break;
    }
    ++field;
  }

  // Empty lines seen before a row: NULL rows in a file of one column, else
  // bad input.
  void TakeEmptyLines() {
    const std::int64_t count = emptyLines;
    emptyLines = 0;
    if (columnsKnown && columns.size() != 1) {
      return FailAfterSample(firstEmptyLine,
                             "an empty line (a row of one NULL field), the header has " +
                                 std::to_string(columns.size()) + " columns");
    }
    const std::int64_t liveRecordLine = recordLine;
    const std::size_t liveField = field;
    for (std::int64_t k = 0; k < count && !failed; ++k) {
      recordLine = firstEmptyLine + k;
      field = 0;
      Field(nullptr, 0);
      EndRow();
    }
    recordLine = liveRecordLine;
    field = liveField;
  }

  void EndRow() {
    switch (phase) {
      case Phase::kHeader:
        return EndHeader();
      case Phase::kSample:
        return EndSampleRow();
      case Phase::kRows:
        return EndDataRow();
    }
  }

  // c: the CR or LF that ended the row, -1 at the end of the file.
  void RowEnd(int c) {
    if (failed) return;
    const bool pairTail = c == '\n' && field == 0 && lastEndWasCR;
    lastEndWasCR = c == '\r';
    if (pairTail) return;
    if (field == 0 && phase != Phase::kHeader && !(columnsKnown && columns.size() == 1)) {
      // Kept until a row follows: at the end of the file it is no row.
      if (emptyLines++ == 0) firstEmptyLine = line;
    } else {
      if (field == 0) Field(nullptr, 0);  // an empty line: one NULL field
      const std::size_t fields = field;
      if (emptyLines > 0 && !failed) {
        // The row's fields wait while the empty lines before it are taken.
        if (!columnsKnown && fields != 1) {
          FailAfterSample(firstEmptyLine, "an empty line (a row of one NULL field) before a row of " +
                                              std::to_string(fields) + " fields");
        } else if (columnsKnown && columns.size() != 1) {
          TakeEmptyLines();
        } else {
          TakeEmptyLinesBefore(fields);
        }
      }
      if (!failed) EndRow();
    }
    field = 0;
    if (c != -1) ++line;
  }

  // A file without a header whose first row has one field: the empty lines
  // before it are NULL rows of its one column, sampled before it.
  void TakeEmptyLinesBefore(std::size_t fields) {
    if (phase != Phase::kSample || !sample.OpenFields()) return TakeEmptyLines();
    // The open row's one field moves behind the empty lines.
    const RowSample::Field open = sample.OpenField(0);
    std::string text;
    if (!open.null) text.assign(sample.Text(open), open.n);
    sample.DropOpenRow();
    const std::int64_t rowLine = recordLine;
    TakeEmptyLines();
    if (failed) return;
    recordLine = rowLine;
    field = fields;
    sample.AddField(open.null ? nullptr : text.data(), text.size());
  }

  // A host call may raise an int code (the host's account asks for codes);
  // it must not pass through libcsv's C frames, so it stops reading here.
  void Raised(int code) {
    reader.error_.code = code;
    Fail(recordLine, code == kTovNoMemory ? "memory is missing" : "a host call failed");
  }

  template <typename Step>
  void Guarded(Step step) {
    try {
      step();
    } catch (int code) {
      Raised(code);
    }
  }

  static void OnField(void* text, std::size_t n, void* data) {
    State& state = *static_cast<State*>(data);
    state.Guarded([&] { state.Field(static_cast<const char*>(text), n); });
  }
  static void OnRowEnd(int c, void* data) {
    State& state = *static_cast<State*>(data);
    state.Guarded([&] { state.RowEnd(c); });
  }

  // Feeds a block; false once reading must stop.
  bool Feed(const char* data, std::size_t n) {
    const std::size_t used = csv_parse(&parser, data, n, OnField, OnRowEnd, this);
    if (failed) return false;
    if (used < n) {
      const auto* entry = reinterpret_cast<const char*>(parser.entry_buf);
      const std::int64_t at = line + Breaks(entry, parser.entry_pos);
      std::string message =
          csv_error(&parser) == CSV_EPARSE
              ? "malformed quoting: text after a closing quote, or a quote inside an "
                "unquoted field"
              : std::string("cannot parse: ") + csv_strerror(csv_error(&parser));
      Guarded([&] { FailAfterSample(at, std::move(message)); });
      return false;
    }
    return true;
  }

  bool End() {
    if (!failed && csv_fini(&parser, OnField, OnRowEnd, this) != 0 && !failed) {
      Guarded([&] { FailAfterSample(line, "a quoted field is not closed (it opens on this line)"); });
    }
    if (!failed && phase == Phase::kHeader) {
      Fail(1, "no header line (the first line names the columns)");
    }
    if (!failed && phase == Phase::kSample) Guarded([&] { EndSample(); });
    return !failed;
  }
};

CsvReader::CsvReader(ReadOptions options) : options_(std::move(options)) {}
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
  headerTyped_ = false;
  notes_.clear();
  State state(*this, handler);
  if (csv_init(&state.parser, kParserOptions) != 0) {
    error_.message = "no memory for the CSV parser";
    return false;
  }
  csv_set_space_func(&state.parser, NoSpaces);
  csv_set_delim(&state.parser, static_cast<unsigned char>(options_.delimiter));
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

bool CsvReader::ReadStream(std::FILE* file, const std::string& name, std::uint64_t size,
                           CsvHandler& handler) {
  return Parse(name, handler, [&](State& state) {
    std::vector<char> block(kBlockBytes);
    std::uint64_t done = 0;
    for (bool first = true;; first = false) {
      const std::size_t n = std::fread(block.data(), 1, block.size(), file);
      if (n == 0) break;
      const std::size_t skip = first ? MarkLength(block.data(), n) : 0;
      if (!state.Feed(block.data() + skip, n - skip)) return false;
      done += n;
      if (progress_) progress_(done, size, rows_);
    }
    if (std::ferror(file) != 0) {
      error_.line = 0;
      error_.message = std::string("cannot read: ") + std::strerror(errno);
      return false;
    }
    return true;
  });
}

bool CsvReader::Read(const std::string& path, CsvHandler& handler) {
  if (path == kStandardInput) return ReadStream(stdin, "stdin", 0, handler);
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
  return ReadStream(file.get(), path, size, handler);
}

}  // namespace tbltool
