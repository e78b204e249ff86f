// RowFilter: a condition's column is found first, as the longest column name
// (or number) that the text starts with and that an operator follows, so
// that names holding spaces or operator characters are found too; then the
// operator, then the value, read as the column reads a field.
#include "row_filter.h"

#include <utility>

#include "tmptbl/error_codes.h"

namespace tbltool {

enum class Compare { kEqual, kNotEqual, kLess, kLessOrEqual, kGreater, kGreaterOrEqual, kIsNull, kIsNotNull };

struct RowFilter::Condition {
  int column = 0;
  Compare compare = Compare::kEqual;
  ValuePtr value;  // of the column's type (an int column: or a float)
};

namespace {

struct Symbol {
  const char* text;
  Compare compare;
};
// Longer symbols first, so that `<=` is not read as `<`.
constexpr Symbol kSymbols[] = {
    {"<=", Compare::kLessOrEqual}, {">=", Compare::kGreaterOrEqual}, {"!=", Compare::kNotEqual},
    {"<>", Compare::kNotEqual},    {"==", Compare::kEqual},          {"=", Compare::kEqual},
    {"<", Compare::kLess},         {">", Compare::kGreater},
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return out;
}

// The words of a text, separated by spaces, lowered.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !IsSpace(text[end])) ++end;
    if (end > at) words.push_back(Lowered(text.substr(at, end - at)));
    at = end;
  }
  return words;
}

// Whether `rest` (what follows a column) starts with an operator.
bool StartsWithOperator(std::string_view rest) {
  rest = TrimmedSpaces(rest);
  for (const Symbol& s : kSymbols) {
    if (rest.substr(0, std::string_view(s.text).size()) == s.text) return true;
  }
  const std::vector<std::string> words = Words(rest);
  return !words.empty() && words[0] == "is";
}

// The column the condition starts with and the length of its reference;
// false when none does.
bool FindColumn(std::string_view text, const std::vector<ColumnSpec>& columns, int* column,
                std::size_t* length) {
  bool found = false;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::string& name = columns[k].name;
    if (text.substr(0, name.size()) == name && StartsWithOperator(text.substr(name.size())) &&
        (!found || name.size() > *length)) {
      found = true;
      *column = static_cast<int>(k);
      *length = name.size();
    }
  }
  if (found) return true;
  std::size_t digits = 0, number = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && number <= columns.size()) {
    number = number * 10 + static_cast<std::size_t>(text[digits++] - '0');
  }
  if (digits == 0 || number < 1 || number > columns.size() ||
      !StartsWithOperator(text.substr(digits))) {
    return false;
  }
  *column = static_cast<int>(number - 1);
  *length = digits;
  return true;
}

// A value in quotes loses them (a doubled quote inside is one).
std::string Unquoted(std::string_view value) {
  if (value.size() < 2 || (value[0] != '\'' && value[0] != '"') || value.back() != value[0]) {
    return std::string(value);
  }
  const char quote = value[0];
  std::string out;
  for (std::size_t k = 1; k + 1 < value.size(); ++k) {
    out += value[k];
    if (value[k] == quote && k + 2 < value.size() && value[k + 1] == quote) ++k;
  }
  return out;
}

bool Quoted(std::string_view value) {
  return value.size() >= 2 && (value[0] == '\'' || value[0] == '"') && value.back() == value[0];
}

std::string ColumnNames(const std::vector<ColumnSpec>& columns) {
  std::string names;
  for (const ColumnSpec& c : columns) names += (names.empty() ? "" : ", ") + c.name;
  return names + ", or 1 to " + std::to_string(columns.size());
}

// The value a condition compares with, of the column's type; an int column
// takes a float as well. False with *why when the type reads neither.
bool ReadConstant(const ColumnSpec& column, const std::string& text, ValuePtr* out,
                  std::string* why) {
  *out = NewValue(column.type);
  if (*out == nullptr) throw kTovNoMemory;
  ETovBoolean read = ReadValue(column.type, out->get(), text.data(), text.size());
  if (read != eTovTrue && column.type == ColumnType::kInt) {
    ValuePtr number = NewValue(ColumnType::kFloat);
    if (number == nullptr) throw kTovNoMemory;
    if (ReadValue(ColumnType::kFloat, number.get(), text.data(), text.size()) == eTovTrue) {
      *out = std::move(number);
      return true;
    }
  }
  if (read == eTovUnknown) throw kTovNoMemory;
  if (read == eTovTrue && (!text.empty() || IsTextType(column.type))) return true;
  *why = DescribeRefusal(column, text);
  return false;
}

// Reads one condition; false with *why.
bool ParseCondition(std::string_view text, const std::vector<ColumnSpec>& columns,
                    RowFilter::Condition* condition, std::string* why) {
  text = TrimmedSpaces(text);
  std::size_t length = 0;
  if (!FindColumn(text, columns, &condition->column, &length)) {
    *why = "no column followed by an operator (=, !=, <, <=, >, >=, is null, is not null) at its "
           "start (the columns: " + ColumnNames(columns) + ")";
    return false;
  }
  const std::string_view rest = TrimmedSpaces(text.substr(length));
  const std::vector<std::string> words = Words(rest);
  if (words == std::vector<std::string>{"is", "null"}) {
    condition->compare = Compare::kIsNull;
    return true;
  }
  if (words == std::vector<std::string>{"is", "not", "null"}) {
    condition->compare = Compare::kIsNotNull;
    return true;
  }
  for (const Symbol& s : kSymbols) {
    const std::string_view symbol = s.text;
    if (rest.substr(0, symbol.size()) != symbol) continue;
    condition->compare = s.compare;
    const std::string_view value = TrimmedSpaces(rest.substr(symbol.size()));
    if (value.empty()) {
      *why = "no value after '" + std::string(symbol) + "' (a NULL is tested by 'is null'; '' is the "
             "empty text)";
      return false;
    }
    const ColumnSpec& column = columns[static_cast<std::size_t>(condition->column)];
    const std::string constant = Unquoted(value);
    if (constant.empty() && Quoted(value) && !IsTextType(column.type)) {
      *why = "column '" + column.name + "' is " + ColumnTypeName(column.type) +
             ": the empty text is no value of it";
      return false;
    }
    return ReadConstant(column, constant, &condition->value, why);
  }
  *why = "'is' must be followed by 'null' or 'not null'";
  return false;
}

bool Holds(const RowFilter::Condition& c, const CTovData& v) {
  const bool null = v.isNull() == eTovTrue;
  if (c.compare == Compare::kIsNull) return null;
  if (c.compare == Compare::kIsNotNull) return !null;
  if (null) return false;  // as SQL: a comparison with NULL is not true
  const CTovData& k = *c.value;
  switch (c.compare) {
    case Compare::kEqual: return v.isEqual(&k) == eTovTrue;
    case Compare::kNotEqual: return v.isEqual(&k) != eTovTrue;
    case Compare::kLess: return k.isGreater(&v) == eTovTrue;
    case Compare::kLessOrEqual: return k.isGreater(&v) == eTovTrue || v.isEqual(&k) == eTovTrue;
    case Compare::kGreater: return v.isGreater(&k) == eTovTrue;
    case Compare::kGreaterOrEqual: return v.isGreater(&k) == eTovTrue || v.isEqual(&k) == eTovTrue;
    default: return false;
  }
}

}  // namespace

RowFilter::RowFilter(std::vector<std::string> conditions) : texts_(std::move(conditions)) {}
RowFilter::~RowFilter() = default;
RowFilter::RowFilter(RowFilter&&) noexcept = default;
RowFilter& RowFilter::operator=(RowFilter&&) noexcept = default;

bool RowFilter::Bind(const std::vector<ColumnSpec>& columns, std::string* why) {
  bound_.clear();
  for (const std::string& text : texts_) {
    auto condition = std::make_unique<Condition>();
    std::string reason;
    if (!ParseCondition(text, columns, condition.get(), &reason)) {
      *why = "--where '" + text + "': " + reason;
      return false;
    }
    bound_.push_back(std::move(condition));
  }
  return true;
}

bool RowFilter::Accepts(const CTovIRow& row) const {
  for (const auto& c : bound_) {
    if (!Holds(*c, *row[c->column])) return false;
  }
  return true;
}

}  // namespace tbltool
