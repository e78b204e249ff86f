// The command's CSV format, decoded by a cursor over the bytes: one record
// at a time, each field to its end.
#include "csv_decoding.h"

namespace tmptbl_fuzz {
namespace {

class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : in_(bytes) {
    if (in_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
  }

  CsvDecoding Run() {
    CsvDecoding out;
    while (at_ < in_.size() && !out.malformed) {
      CsvRecord record;
      record.firstLine = line_;
      out.malformed = !Record(&record);
      record.lastLine = line_;
      out.records.push_back(std::move(record));
      if (!out.malformed) EndOfRecord();
    }
    return out;
  }

 private:
  bool AtBreak() const { return at_ < in_.size() && (in_[at_] == '\n' || in_[at_] == '\r'); }
  // Takes one line break (CRLF as one) and counts it.
  void TakeBreak() {
    if (in_[at_] == '\r' && at_ + 1 < in_.size() && in_[at_ + 1] == '\n') ++at_;
    ++at_;
    ++line_;
  }
  void EndOfRecord() {
    if (AtBreak()) TakeBreak();
  }

  // Fields up to the record's end (a break, not taken, or the end of the
  // bytes); false when malformed.
  bool Record(CsvRecord* record) {
    if (AtBreak()) {
      record->fields.push_back(CsvField{true, false, {}});
      record->emptyLine = true;
      return true;
    }
    for (;;) {
      CsvField field;
      if (!Field(&field)) return false;
      record->fields.push_back(std::move(field));
      if (at_ < in_.size() && in_[at_] == ',') {
        ++at_;
        continue;
      }
      return true;  // at a break or the end
    }
  }

  bool Field(CsvField* field) {
    if (at_ < in_.size() && in_[at_] == '"') return Quoted(field);
    const std::size_t start = at_;
    while (at_ < in_.size() && in_[at_] != ',' && !AtBreak()) {
      if (in_[at_] == '"') return false;  // a quote inside an unquoted field
      ++at_;
    }
    field->text.assign(in_.substr(start, at_ - start));
    field->null = field->text.empty();
    return true;
  }

  bool Quoted(CsvField* field) {
    field->quoted = true;
    ++at_;
    for (;;) {
      if (at_ >= in_.size()) return false;  // never closed
      const char c = in_[at_];
      if (c == '"') {
        if (at_ + 1 < in_.size() && in_[at_ + 1] == '"') {
          field->text += '"';
          at_ += 2;
          continue;
        }
        ++at_;
        // The closing quote: a comma, a break or the end follows.
        return at_ >= in_.size() || in_[at_] == ',' || AtBreak();
      }
      if (c == '\r' || c == '\n') {
        const std::size_t from = at_;
        TakeBreak();
        field->text.append(in_.substr(from, at_ - from));
        continue;
      }
      field->text += c;
      ++at_;
    }
  }

  std::string_view in_;
  std::size_t at_ = 0;
  std::int64_t line_ = 1;
};

}  // namespace

CsvDecoding DecodeCsv(std::string_view bytes) { return Decoder(bytes).Run(); }

}  // namespace tmptbl_fuzz
