// What an engine's run of an operation returned, in a form the engines can
// be compared by: the number of result rows and the first and last of them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dataset.h"

namespace bench {

struct Outcome {
  std::int64_t rows = 0;
  std::string first;  // cells joined by '|'; "" without rows
  std::string last;
};

// One result row as read, cell by cell, without formatting (formatting
// every row would weigh on the timed part): a row is kept this way and
// only the first and the last are written out.
struct CapturedRow {
  struct Cell {
    bool null = true;
    std::int64_t number = 0;  // every type but text, as dataset.h encodes it
    std::string text;
  };
  std::vector<Cell> cells;

  explicit CapturedRow(std::size_t columns = 0) : cells(columns) {}

  std::string Format() const {
    std::string out;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) out += '|';
      const Cell& cell = cells[c];
      out += cell.null ? "NULL" : (cell.text.empty() ? std::to_string(cell.number) : cell.text);
    }
    return out;
  }
};

// An aggregate's value: an integral value (exact in a double) as an
// integer, any other to four decimals; the DuckDB side writes it alike.
inline std::string FormatNumber(double value) {
  if (std::isnan(value)) return "NULL";
  if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0) {
    return std::to_string(static_cast<long long>(value));
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  return buffer;
}

// One result row of aggregate values, each as FormatNumber writes it.
inline Outcome ValuesRow(const std::vector<double>& values) {
  std::string text;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k > 0) text += '|';
    text += FormatNumber(values[k]);
  }
  return Outcome{1, text, text};
}

inline Outcome SingleValue(double value) { return ValuesRow({value}); }

}  // namespace bench
