// The column types of the command's CSV files: the type names a header line
// gives (`name:type`), and the host value each type reads into.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "KySqlData.h"

namespace tbltool {

enum class ColumnType {
  kInt,        // CTovInteger
  kFloat,      // CTovDouble
  kText,       // CTovChar, binary collation
  kTextCi,     // CTovChar, case-insensitive collation
  kBits,       // CTovBitString
  kDate,       // CTovDate
  kTime,       // CTovTime
  kTimestamp,  // CTovTimestamp
  kYm,         // CTovYM
  kDt,         // CTovDT
};

struct ColumnSpec {
  std::string name;
  ColumnType type;
};

// The type a header names; false for a name that is none.
bool ParseColumnType(std::string_view name, ColumnType* type);
const char* ColumnTypeName(ColumnType type);
// The type names, comma-separated, for messages and the usage.
const char* ColumnTypeList();
inline bool IsTextType(ColumnType type) {
  return type == ColumnType::kText || type == ColumnType::kTextCi;
}

// Host values are CTovObjects: their memory comes from the host allocator,
// and a new-expression gives null without it.
using ValuePtr = std::unique_ptr<CTovData>;

// A new null value of the type (text columns: their collation, implicit
// coercibility, as a column's declared collation is); null without memory.
ValuePtr NewValue(ColumnType type);

// Why `text` is no value of the column's type, for a message:
// `column 'price': "12x" is not an int`.
std::string DescribeRefusal(const ColumnSpec& column, std::string_view text);

// `name:type` as a header spells it.
std::string HeaderField(const ColumnSpec& column);

}  // namespace tbltool
