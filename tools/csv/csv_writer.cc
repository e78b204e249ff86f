// CsvWriter: fields collect in one buffer, written out past kFlushBytes.
#include "csv_writer.h"

#include <csv.h>

#include <cerrno>
#include <cstring>

#include "KySqlDataText.h"

namespace tbltool {
namespace {

constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// Text that a reader would take apart or for NULL unless quoted.
bool NeedsQuotes(const std::string& text) {
  return text.empty() || text.find_first_of(",\"\r\n") != std::string::npos;
}

// A header field a reader would change unless quoted: one it takes apart,
// or one that begins with a byte order mark (which, first in a file, a
// reader takes for the file's mark and drops).
bool HeaderNeedsQuotes(const std::string& field) { return NeedsQuotes(field) || field.rfind("\xEF\xBB\xBF", 0) == 0; }

}  // namespace

CsvWriter::CsvWriter(std::FILE* out, bool typedHeader) : out_(out), typedHeader_(typedHeader) {}

// What was not flushed is dropped: a command that fails writes nothing more.
CsvWriter::~CsvWriter() = default;

void CsvWriter::Separator() {
  if (lineStarted_) buffer_ += ',';
  lineStarted_ = true;
}

void CsvWriter::Header(const std::vector<ColumnSpec>& columns) {
  for (const ColumnSpec& column : columns) {
    Separator();
    const std::string field = HeaderField(column, typedHeader_);
    Append(field, HeaderNeedsQuotes(field));
  }
  EndLine();
}

void CsvWriter::Append(const std::string& text, bool quoted) {
  if (!quoted) {
    buffer_ += text;
    return;
  }
  quoted_.resize(text.size() * 2 + 2);
  quoted_.resize(csv_write(quoted_.data(), quoted_.size(), text.data(), text.size()));
  buffer_ += quoted_;
}

void CsvWriter::Field(const CTovData& value, ColumnType type) {
  Separator();
  if (value.isNull() == eTovTrue) return;
  form_.resize(form_.capacity() > kTovTextFormRoom ? form_.capacity() : kTovTextFormRoom);
  std::size_t n = TovValueToText(&value, form_.data(), form_.size());
  if (n > form_.size()) {
    form_.resize(n);
    n = TovValueToText(&value, form_.data(), form_.size());
  }
  form_.resize(n);
  Append(form_, IsTextType(type) && NeedsQuotes(form_));
}

void CsvWriter::Raw(std::string_view text) {
  Separator();
  buffer_ += text;
}

void CsvWriter::EndLine() {
  buffer_ += '\n';
  lineStarted_ = false;
  if (buffer_.size() >= kFlushBytes) Flush();
}

bool CsvWriter::CurrentRow(CTovTempTable& table, const std::vector<ColumnSpec>& columns,
                           const std::vector<ValuePtr>& scratch) {
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (table.getColumn(static_cast<int>(k), scratch[k].get()) != eTovTrue) return false;
    Field(*scratch[k], columns[k].type);
  }
  EndLine();
  return true;
}

bool CsvWriter::AllRows(CTovTempTable& table, const std::vector<ColumnSpec>& columns) {
  std::vector<ValuePtr> scratch;
  for (const ColumnSpec& column : columns) {
    scratch.push_back(NewValue(column.type));
    if (scratch.back() == nullptr) return false;
  }
  if (table.getRowQty() == 0) return true;
  for (bool more = table.First() == eTovTrue; more; more = table.Next() == eTovTrue) {
    if (!CurrentRow(table, columns, scratch)) return false;
  }
  return true;
}

bool CsvWriter::Flush() {
  errno = 0;
  if (!buffer_.empty() && !failed_) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) failed_ = true;
  }
  buffer_.clear();
  if (!failed_ && (std::fflush(out_) != 0 || std::ferror(out_) != 0)) failed_ = true;
  if (failed_ && error_.empty()) error_ = errno != 0 ? std::strerror(errno) : "a write failed";
  return !failed_;
}

}  // namespace tbltool
