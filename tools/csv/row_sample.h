// RowSample: the fields of a file's first rows, kept as text (and NULL
// marks) while the reader guesses the types a header left open, then read
// again in order. Rows end where EndRow says; the fields added since the
// last end form the open row, which DropOpenRow forgets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tbltool {

class RowSample {
 public:
  struct Field {
    std::size_t at;
    std::size_t n;
    bool null;
  };
  struct Row {
    std::size_t firstField;
    std::int64_t line;
  };

  void AddField(const char* text, std::size_t n) {
    fields_.push_back(Field{bytes_.size(), n, text == nullptr});
    if (text != nullptr) bytes_.append(text, n);
  }
  // Fields added since the last row ended.
  std::size_t OpenFields() const { return fields_.size() - rowStart_; }
  void EndRow(std::int64_t line) {
    rows_.push_back(Row{rowStart_, line});
    rowStart_ = fields_.size();
  }
  // Drops the fields of the row not ended.
  void DropOpenRow() {
    if (rowStart_ < fields_.size()) bytes_.resize(fields_[rowStart_].at);
    fields_.resize(rowStart_);
  }
  std::size_t Rows() const { return rows_.size(); }
  std::int64_t LineOf(std::size_t row) const { return rows_[row].line; }
  std::size_t FieldCount(std::size_t row) const {
    const std::size_t end = row + 1 < rows_.size() ? rows_[row + 1].firstField : rowStart_;
    return end - rows_[row].firstField;
  }
  const Field& FieldOf(std::size_t row, std::size_t k) const {
    return fields_[rows_[row].firstField + k];
  }
  const Field& OpenField(std::size_t k) const { return fields_[rowStart_ + k]; }
  const char* Text(const Field& f) const { return f.null ? nullptr : bytes_.data() + f.at; }
  void Clear() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    fields_.clear();
    fields_.shrink_to_fit();
    rows_.clear();
    rows_.shrink_to_fit();
    rowStart_ = 0;
  }

 private:
  std::string bytes_;
  std::vector<Field> fields_;
  std::vector<Row> rows_;
  std::size_t rowStart_ = 0;
};

}  // namespace tbltool
