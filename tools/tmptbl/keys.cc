// Parsing of the options that name columns, keys and ranges.
#include "keys.h"

#include <charconv>

namespace tbltool {
namespace {

// Returns one part more than there are separators and keeps empty parts: "a,,b" gives "a", "" and
// "b". An empty text gives one empty part, so callers may read parts[0] without a check.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    // When no separator is left, at is npos and the count is larger than what remains; substr then
    // stops at the end of the text.
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Accepts a text only if it is a whole non-negative decimal number. "12x" fails because stop is
// not at the end, a number too large for 64 bits fails through ec, and "-0" fails on its sign.
// After a failure *out may already hold a partial value (12 for "12x"), so it counts only when the
// result is true.
bool ParseCount(const std::string& text, std::int64_t* out) {
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && stop == end && !text.empty() && text[0] != '-';
}

}  // namespace

// Names are compared exactly, case included, and the first of two equal names wins. Only then is
// ref tried as a number: with three columns "3" gives index 2, while "0" and "4" throw. The option
// text serves only to open the error message.
int ResolveColumn(const std::vector<ColumnSpec>& columns, const std::string& ref,
                  const std::string& option) {
  for (std::size_t k = 0; k < columns.size(); ++k) {
    if (columns[k].name == ref) return static_cast<int>(k);
  }
  std::int64_t number = 0;
  if (ParseCount(ref, &number) && number >= 1 &&
      number <= static_cast<std::int64_t>(columns.size())) {
    return static_cast<int>(number - 1);
  }
  std::string names;
  for (const ColumnSpec& c : columns) names += (names.empty() ? "" : ", ") + c.name;
  throw UsageError(option + ": no column '" + ref + "' (the columns: " + names + ", or 1 to " +
                   std::to_string(columns.size()) + ")");
}

namespace {

// Whether `ref` names a column by its name.
bool IsColumnName(const std::vector<ColumnSpec>& columns, const std::string& ref) {
  for (const ColumnSpec& c : columns) {
    if (c.name == ref) return true;
  }
  return false;
}

}  // namespace

SortKey ParseSortKey(const std::vector<ColumnSpec>& columns, const std::string& arg) {
  std::vector<std::string> parts = SplitAt(arg, ':');
  // A name may hold colons (ratio:a): the longest leading parts that name a
  // column are the column, the rest its flags.
  std::size_t named = 1;
  std::string ref = parts[0];
  // With a column ratio:a, the argument ratio:a:desc is tried whole (k = 3), then as ratio:a (k =
  // 2), which matches and leaves desc as the flag. IsColumnName is used because ResolveColumn
  // would throw on the first miss.
  for (std::size_t k = parts.size(); k > 1; --k) {
    std::string joined = parts[0];
    for (std::size_t j = 1; j < k; ++j) joined += ":" + parts[j];
    if (IsColumnName(columns, joined)) {
      named = k;
      ref = joined;
      break;
    }
  }
  SortKey key;
  key.column = ResolveColumn(columns, ref, "--key " + arg);
  // Flags may come in any order, and of asc and desc the last one given holds. A trailing colon
  // leaves an empty flag, which is refused as unknown.
  for (std::size_t k = named; k < parts.size(); ++k) {
    if (parts[k] == "desc") {
      key.descending = true;
    } else if (parts[k] == "asc") {
      key.descending = false;
    } else if (parts[k] == "ci") {
      // Needs the column's type, so key.column must be resolved before the flags are read.
      if (!IsTextType(columns[static_cast<std::size_t>(key.column)].type)) {
        throw UsageError("--key " + arg + ": ':ci' sorts text; column '" +
                         columns[static_cast<std::size_t>(key.column)].name + "' is not text");
      }
      key.caseInsensitive = true;
    } else {
      throw UsageError("--key " + arg + ": unknown flag '" + parts[k] +
                       "' (COL[:desc][:ci])");
    }
  }
  return key;
}

CTovOrderCriterias CriteriaFor(const std::vector<SortKey>& keys) {
  CTovOrderCriterias criteria(static_cast<unsigned>(keys.size()));
  // The position in keys becomes the position of the criterion, so the first --key stays the
  // leading one.
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const ETovOrderSpec direction = keys[k].descending ? eTovDescending : eTovAscending;
    const TovULong collation = keys[k].caseInsensitive ? kTovCollationCaseInsensitive
                                                       : CTovOrderCriterias::kColumnCollation;
    criteria.setCriteria(static_cast<unsigned>(k), static_cast<unsigned>(keys[k].column),
                         direction, collation);
  }
  return criteria;
}

SearchKey ParseSearchKey(const std::vector<ColumnSpec>& columns, const std::string& arg) {
  std::size_t eq = arg.find('=');
  if (eq == std::string::npos) throw UsageError("--key " + arg + ": expected COL=VALUE");
  // A name may hold an equals sign: the first one after a column's name.
  for (std::size_t at = eq; at != std::string::npos; at = arg.find('=', at + 1)) {
    if (IsColumnName(columns, arg.substr(0, at))) {
      eq = at;
      break;
    }
  }
  SearchKey key;
  key.column = ResolveColumn(columns, arg.substr(0, eq), "--key " + arg);
  key.text = arg.substr(eq + 1);
  // Must be decided before the next line clears the quotes: COL= is NULL, whereas COL="" ends with
  // an equally empty text but null false.
  key.null = key.text.empty();
  if (key.text == "\"\"") key.text.clear();  // "" is the empty text, as in a file
  return key;
}

std::vector<int> ParseColumnList(const std::vector<ColumnSpec>& columns,
                                 const std::string& list, const std::string& option) {
  std::vector<int> indexes;
  // The list is split before names are looked up, so a column whose name holds a comma can only be
  // given by its number.
  for (const std::string& ref : SplitAt(list, ',')) {
    indexes.push_back(ResolveColumn(columns, ref, option + " " + list));
  }
  return indexes;
}

RowRange ParseRowRange(const std::string& arg, std::int64_t rows) {
  const std::vector<std::string> parts = SplitAt(arg, ':');
  RowRange range;
  if (parts.size() != 2 || !ParseCount(parts[0], &range.from) ||
      !ParseCount(parts[1], &range.to)) {
    throw UsageError("--rows " + arg + ": expected FROM:TO, rows counted from 0");
  }
  if (range.from > range.to) {
    throw UsageError("--rows " + arg + ": FROM is after TO");
  }
  // Together with from <= to, this bounds both ends. With 10 rows, 0:9 is the whole table, 3:3 is
  // one row and 0:10 is refused; a table with no rows refuses every range.
  if (range.to >= rows) {
    throw UsageError("--rows " + arg + ": the table has " + std::to_string(rows) +
                     " rows (0 to " + std::to_string(rows - 1) + ")");
  }
  return range;
}

TypeChoice ParseTypeChoice(const std::string& arg) {
  // The last equals sign divides, so a column name may contain others: a=b=int names the column
  // a=b.
  const std::size_t eq = arg.rfind('=');
  TypeChoice choice{arg.substr(0, eq == std::string::npos ? 0 : eq), ColumnType::kText};
  // The test for npos comes first, so that eq + 1 is not used when there is no equals sign.
  if (eq == std::string::npos || choice.column.empty() ||
      !ParseColumnType(std::string_view(arg).substr(eq + 1), &choice.type)) {
    throw UsageError("--type " + arg + ": expected COL=TYPE, TYPE one of " + ColumnTypeList());
  }
  return choice;
}

char ParseDelimiter(const std::string& arg) {
  // Takes the two characters backslash and t, the word tab, or a real tab character.
  if (arg == "\\t" || arg == "tab" || arg == "\t") return '\t';
  // The size is in bytes, so a character that UTF-8 encodes in several is refused. An empty
  // argument is refused too, before arg[0] is looked at.
  if (arg.size() != 1 || arg[0] == '"' || arg[0] == '\r' || arg[0] == '\n') {
    throw UsageError("--delimiter " + arg + ": expected one character other than a quote or a "
                     "line break (\\t or tab for a tab)");
  }
  return arg[0];
}

}  // namespace tbltool
