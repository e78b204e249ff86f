// Test helper: the rows a CSV reader hands over, as the text forms of their
// values ("\N" for NULL), with the line each began on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KySqlDataText.h"
#include "csv_reader.h"

namespace tooltest {

using Rows = std::vector<std::vector<std::string>>;

inline constexpr const char* kNull = "\\N";

// The text form of a value, kNull for NULL.
inline std::string FormOf(const CTovData* value) {
  if (value->isNull() == eTovTrue) return kNull;
  std::string form(TovValueToText(value, nullptr, 0), '\0');
  TovValueToText(value, form.data(), form.size());
  return form;
}

class CollectRows : public tbltool::CsvHandler {
 public:
  bool OnHeader(const std::vector<tbltool::ColumnSpec>& header, std::string*) override {
    columns = header;
    return true;
  }
  bool OnRow(const CTovIRow& row, std::int64_t line, std::string*) override {
    std::vector<std::string> fields;
    for (int k = 0; k < row.ColNum(); ++k) fields.push_back(FormOf(row[k]));
    rows.push_back(fields);
    lines.push_back(line);
    return true;
  }

  std::vector<tbltool::ColumnSpec> columns;
  Rows rows;
  std::vector<std::int64_t> lines;
};

// A field written as CSV, quoted when it must be (always when `quote`);
// a NULL is an empty field.
inline std::string CsvField(const std::string& text, bool null, bool quote = false) {
  if (null) return "";
  const bool must = text.empty() || text.find_first_of(",\"\r\n") != std::string::npos;
  if (!must && !quote) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace tooltest
