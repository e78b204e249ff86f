// The column types of the command's CSV files: the type names a header line
// gives (`name:type`), the host value each type reads into, and the text
// forms a field of each type may take.
//
// What a field may hold is the host's text form of the value
// (KySqlDataText.h) and, for times and timestamps, the ISO 8601 forms that
// files from elsewhere carry: a `T` between date and time, `Z`, `+HHMM` or
// `+HH` for the offset, a time without its seconds, and a date alone in a
// timestamp column (midnight). They are read as the host's form that says
// the same; the output writes the host's.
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
  // The type was inferred from the file's first rows (the header named
  // none): a later value that does not fit is told how to choose another.
  bool inferred = false;
};

// The type a name gives, case-insensitive and without the spaces around it
// (` INT ` is int); false for a name that is none.
bool ParseColumnType(std::string_view name, ColumnType* type);

// `text` without the spaces and tabs at its ends.
std::string_view TrimmedSpaces(std::string_view text);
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

// Reads a field's text into `value`, a value of the column's type (as
// TovValueFromText does, after the ISO 8601 forms above are brought to the
// host's): eTovTrue, eTovFalse for a text the type cannot read, eTovUnknown
// when memory is missing.
ETovBoolean ReadValue(ColumnType type, CTovData* value, const char* text, std::size_t n);

// How a text reads as a number: an integer ([+-]digits), a decimal
// ([+-]digits[.digits][e[+-]digits], or .digits), or neither.
enum class NumberForm { kNone, kInteger, kDecimal };
NumberForm NumberFormOf(std::string_view text);

// Why `text` is no value of the column's type, for a message:
// `column 'price': "12x" is not a float`, `... "1e400" is out of range for
// float`.
std::string DescribeRefusal(const ColumnSpec& column, std::string_view text);
// A field as a message shows it: quoted, cut after 40 bytes, bytes that are
// not printable ASCII as \xHH.
std::string ShownField(std::string_view text);

// `name:type` as a typed header spells it; `name` alone as a plain one
// does, but for a name that holds a colon, which keeps its type so that it
// reads back whole.
std::string HeaderField(const ColumnSpec& column, bool typed = true);

}  // namespace tbltool
