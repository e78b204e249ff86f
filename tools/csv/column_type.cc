// Column type names and the value each type reads into.
#include "column_type.h"

#include <cstdio>


namespace tbltool {
namespace {

struct TypeName {
  ColumnType type;
  const char* name;
};

constexpr TypeName kTypeNames[] = {
    {ColumnType::kInt, "int"},       {ColumnType::kFloat, "float"},
    {ColumnType::kText, "text"},     {ColumnType::kTextCi, "text_ci"},
    {ColumnType::kBits, "bits"},     {ColumnType::kDate, "date"},
    {ColumnType::kTime, "time"},     {ColumnType::kTimestamp, "timestamp"},
    {ColumnType::kYm, "ym"},         {ColumnType::kDt, "dt"},
};

constexpr std::size_t kShownValueBytes = 40;

// A field as a message shows it: quoted, cut, bytes that are not printable
// ASCII as \xHH.
std::string Shown(const char* text, std::size_t n) {
  std::string out = "\"";
  for (std::size_t k = 0; k < n && k < kShownValueBytes; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (n > kShownValueBytes) out += "...";
  return out + "\"";
}

bool AllDigits(const char* text, std::size_t n) {
  if (n != 0 && (text[0] == '-' || text[0] == '+')) {
    ++text;
    --n;
  }
  if (n == 0) return false;
  for (std::size_t k = 0; k < n; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  return true;
}

// What a field that its column's type cannot read is told.
std::string Refusal(const ColumnSpec& column, const char* text, std::size_t n) {
  std::string what = "column '" + column.name + "': ";
  switch (column.type) {
    case ColumnType::kInt:
      if (AllDigits(text, n)) return what + Shown(text, n) + " is beyond the 64-bit range of an int";
      return what + Shown(text, n) + " is not an int";
    case ColumnType::kFloat: return what + Shown(text, n) + " is not a float";
    case ColumnType::kText:
    case ColumnType::kTextCi:
      return what + Shown(text, n) + " is not well-formed UTF-8 text (or holds a zero byte)";
    case ColumnType::kBits: return what + Shown(text, n) + " is not a bit string of 0 and 1";
    case ColumnType::kDate: return what + Shown(text, n) + " is not a date (YYYY-MM-DD)";
    case ColumnType::kTime:
      return what + Shown(text, n) + " is not a time (HH:MM:SS[.ffffff][+HH:MM])";
    case ColumnType::kTimestamp:
      return what + Shown(text, n) +
             " is not a timestamp (YYYY-MM-DD HH:MM:SS[.ffffff][+HH:MM])";
    case ColumnType::kYm:
      return what + Shown(text, n) + " is not a year-month interval ([-]Y-MM or P1Y6M)";
    case ColumnType::kDt:
      return what + Shown(text, n) +
             " is not a day-time interval ([-]D HH:MM:SS[.f] or P3DT4H5M6.5S)";
  }
  return what + Shown(text, n) + " cannot be read";
}

}  // namespace

bool ParseColumnType(std::string_view name, ColumnType* type) {
  for (const TypeName& t : kTypeNames) {
    if (name == t.name) {
      *type = t.type;
      return true;
    }
  }
  return false;
}

const char* ColumnTypeName(ColumnType type) {
  for (const TypeName& t : kTypeNames) {
    if (t.type == type) return t.name;
  }
  return "?";
}

const char* ColumnTypeList() {
  return "int, float, text, text_ci, bits, date, time, timestamp, ym, dt";
}

ValuePtr NewValue(ColumnType type) {
  switch (type) {
    case ColumnType::kInt: return ValuePtr(new CTovInteger());
    case ColumnType::kFloat: return ValuePtr(new CTovDouble());
    case ColumnType::kText: {
      ValuePtr v(new CTovChar());
      if (v != nullptr) static_cast<CTovChar&>(*v).setCoercibility(eTovImplicit);
      return v;
    }
    case ColumnType::kTextCi: {
      ValuePtr v(new CTovChar());
      if (v != nullptr) {
        static_cast<CTovChar&>(*v).setCollation(kTovCollationCaseInsensitive);
        static_cast<CTovChar&>(*v).setCoercibility(eTovImplicit);
      }
      return v;
    }
    case ColumnType::kBits: return ValuePtr(new CTovBitString());
    case ColumnType::kDate: return ValuePtr(new CTovDate());
    case ColumnType::kTime: return ValuePtr(new CTovTime());
    case ColumnType::kTimestamp: return ValuePtr(new CTovTimestamp());
    case ColumnType::kYm: return ValuePtr(new CTovYM());
    case ColumnType::kDt: return ValuePtr(new CTovDT());
  }
  return nullptr;
}

std::string DescribeRefusal(const ColumnSpec& column, std::string_view text) {
  return Refusal(column, text.data(), text.size());
}

std::string HeaderField(const ColumnSpec& column) {
  return column.name + ":" + ColumnTypeName(column.type);
}

}  // namespace tbltool
