// Column type names, the value each type reads into, the ISO 8601 forms of
// times and timestamps brought to the host's, and the messages for fields a
// type cannot read.
#include "column_type.h"

#include <cstdio>

#include "KySqlDataText.h"

namespace tbltool {
namespace {

// One list of these pairs serves both directions: ParseColumnType searches it by name,
// ColumnTypeName by type.
struct TypeName {
  ColumnType type;
  const char* name;
};

// Names here must be lower case, because ParseColumnType lowers only the text it is given. A new
// type also needs its word in ColumnTypeList and its case in NewValue and Refusal.
constexpr TypeName kTypeNames[] = {
    {ColumnType::kInt, "int"},       {ColumnType::kFloat, "float"},
    {ColumnType::kText, "text"},     {ColumnType::kTextCi, "text_ci"},
    {ColumnType::kBits, "bits"},     {ColumnType::kDate, "date"},
    {ColumnType::kTime, "time"},     {ColumnType::kTimestamp, "timestamp"},
    {ColumnType::kYm, "ym"},         {ColumnType::kDt, "dt"},
};

// Counts bytes of the field, not characters shown: an escaped byte takes four, so 40 bytes can
// show as 160 characters.
constexpr std::size_t kShownValueBytes = 40;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }


// Counts the digits in a row from `at`. The bound is tested before the character, so `at` may
// equal the text's size, and the answer is then 0.
std::size_t Digits(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - at;
}

// The longest ISO form brought to the host's: a timestamp with a fraction
// and an offset is 32 bytes; a longer field is no time and goes to the host
// as it stands, which refuses it.
constexpr std::size_t kLongestIsoForm = 48;

// A host form built from an ISO one, in place.
class HostForm {
 public:
  // Bytes beyond the buffer are dropped without a sign, so the buffer's size has to cover the
  // longest form.
  void Add(std::string_view part) {
    for (char c : part) {
      if (n_ < sizeof bytes_) bytes_[n_++] = c;
    }
  }
  // The view points into this object, so the form must outlive it; ReadValue keeps the form in a
  // local for the whole call.
  std::string_view View() const { return std::string_view(bytes_, n_); }

 private:
  // The 8 spare bytes are the most a clock grows: 10:30Z (6 bytes) becomes 10:30:00+00:00 (14). A
  // lone date grows by 9, but from 10 bytes only.
  char bytes_[kLongestIsoForm + 8];
  std::size_t n_ = 0;
};

// A clock time from `at` on, with its offset: HH:MM gains its seconds, Z is
// +00:00, +HHMM and +HH get their colon and minutes.
void AddClock(std::string_view text, std::size_t at, HostForm* out) {
  // HH:MM is taken by length alone, without looking at its characters. `at` must not exceed the
  // text's size, or substr throws.
  const std::size_t minutesEnd = at + 5;
  if (text.size() < minutesEnd) return out->Add(text.substr(at));
  out->Add(text.substr(at, 5));
  std::size_t zone = minutesEnd;
  if (zone < text.size() && text[zone] == ':') {
    // Stops at the first character that cannot belong to seconds or a fraction: in 10:30:15.5+02
    // that is the plus sign, where the offset begins.
    while (zone < text.size() && (IsDigit(text[zone]) || text[zone] == ':' || text[zone] == '.')) {
      ++zone;
    }
    out->Add(text.substr(minutesEnd, zone - minutesEnd));
  } else {
    out->Add(":00");
  }
  const std::string_view offset = text.substr(zone);
  if (offset == "Z" || offset == "z") return out->Add("+00:00");
  if (!offset.empty() && (offset[0] == '+' || offset[0] == '-')) {
    const std::size_t digits = Digits(offset, 1);
    // The count must reach the end of the offset, so that +05 becomes +05:00 while +05x is not
    // completed.
    if (digits + 1 == offset.size() && digits == 2) {
      out->Add(offset);
      return out->Add(":00");
    }
    if (digits + 1 == offset.size() && digits == 4) {
      // +0530 is split after its sign and hour: +05, a colon, then 30.
      out->Add(offset.substr(0, 3));
      out->Add(":");
      return out->Add(offset.substr(3));
    }
  }
  // Whatever was not rewritten, +05:30 or an empty offset as much as a malformed one, is passed on
  // unchanged for TovValueFromText to judge.
  out->Add(offset);
}

// The host's form of a time or timestamp field.
HostForm HostTimeForm(ColumnType type, std::string_view text) {
  HostForm form;
  if (type == ColumnType::kTime) {
    AddClock(text, 0, &form);
    return form;
  }
  constexpr std::size_t kDateBytes = 10;
  // substr stops at the end of the text, so a field shorter than a date is copied whole and
  // neither branch below adds to it.
  form.Add(text.substr(0, kDateBytes));
  if (text.size() == kDateBytes) {
    form.Add(" 00:00:00");  // a date alone: its midnight
  } else if (text.size() > kDateBytes) {
    const char separator = text[kDateBytes];
    // Only T is replaced. A wrong separator is kept, so that the rewriting does not turn a
    // malformed field into a valid one.
    form.Add(separator == 'T' || separator == 't' ? " " : text.substr(kDateBytes, 1));
    AddClock(text, kDateBytes + 1, &form);
  }
  return form;
}

// What a field that its column's type cannot read is told.
std::string Refusal(const ColumnSpec& column, std::string_view text) {
  const std::string what = "column '" + column.name + "': " + ShownField(text);
  const NumberForm number = NumberFormOf(text);
  switch (column.type) {
    case ColumnType::kInt:
      // The host reads every integer form: one it refused is out of range.
      if (number == NumberForm::kInteger) return what + " is out of range for int (64 bits)";
      return what + " is not an int";
    case ColumnType::kFloat:
      // An integer form counts as a number here too, so only text with no number form is called
      // not a float.
      if (number != NumberForm::kNone) return what + " is out of range for float";
      return what + " is not a float";
    case ColumnType::kText:
    case ColumnType::kTextCi:
      return what + " is not well-formed UTF-8 text (or holds a zero byte)";
    case ColumnType::kBits: return what + " is not a bit string of 0 and 1";
    case ColumnType::kDate: return what + " is not a date (YYYY-MM-DD)";
    case ColumnType::kTime:
      return what + " is not a time (HH:MM[:SS[.ffffff]], an offset +HH:MM or Z)";
    case ColumnType::kTimestamp:
      return what + " is not a timestamp (YYYY-MM-DD HH:MM[:SS[.ffffff]], T for the space, "
                    "an offset +HH:MM or Z)";
    case ColumnType::kYm: return what + " is not a year-month interval ([-]Y-MM or P1Y6M)";
    case ColumnType::kDt:
      return what + " is not a day-time interval ([-]D HH:MM:SS[.f] or P3DT4H5M6.5S)";
  }
  return what + " cannot be read";
}

}  // namespace

// Returns a narrower view of the caller's bytes, without copying; text of nothing but spaces and
// tabs gives an empty view.
std::string_view TrimmedSpaces(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Ignores ASCII case and outer blanks, so " Text_CI " gives kTextCi. On false, *type is left as it
// was.
bool ParseColumnType(std::string_view name, ColumnType* type) {
  name = TrimmedSpaces(name);
  for (const TypeName& t : kTypeNames) {
    const std::string_view candidate = t.name;
    // Equal lengths keep candidate[k] in range below and keep "text" from matching the start of
    // "text_ci".
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; same && k < name.size(); ++k) same = Lower(name[k]) == candidate[k];
    if (same) {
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

// Returns null for a type outside the enumerators, so the result needs a check before use.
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
        // The collation is all that sets a text_ci value apart from a text one; both are the same
        // class with the same coercibility.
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

// `type` only decides whether the text is rewritten first, so `value` has to be of the matching
// class, as NewValue makes it. For a timestamp, 2024-02-29T10:30Z is read as 2024-02-29
// 10:30:00+00:00.
ETovBoolean ReadValue(ColumnType type, CTovData* value, const char* text, std::size_t n) {
  if ((type == ColumnType::kTime || type == ColumnType::kTimestamp) && n <= kLongestIsoForm) {
    const HostForm form = HostTimeForm(type, std::string_view(text, n));
    return TovValueFromText(value, form.View().data(), form.View().size());
  }
  return TovValueFromText(value, text, n);
}

NumberForm NumberFormOf(std::string_view text) {
  std::size_t at = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const std::size_t whole = Digits(text, at);
  at += whole;
  // Digits up to the end make an integer, as in -12; an empty text or a lone sign has none and is
  // no number.
  if (at == text.size()) return whole != 0 ? NumberForm::kInteger : NumberForm::kNone;
  std::size_t fraction = 0;
  if (text[at] == '.') {
    fraction = Digits(text, at + 1);
    at += 1 + fraction;
  }
  // Digits on one side of the point are enough: 5. and .5 pass, a lone point does not.
  if (whole == 0 && fraction == 0) return NumberForm::kNone;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent = Digits(text, at);
    // An exponent needs a digit: 1e5 is a decimal form, 1e and 1e+ are no numbers.
    if (exponent == 0) return NumberForm::kNone;
    at += exponent;
  }
  return at == text.size() ? NumberForm::kDecimal : NumberForm::kNone;
}

std::string DescribeRefusal(const ColumnSpec& column, std::string_view text) {
  return Refusal(column, text);
}

std::string ShownField(std::string_view text) {
  std::string out = "\"";
  for (std::size_t k = 0; k < text.size() && k < kShownValueBytes; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    // Bytes outside printable ASCII are shown in hex one by one, so a cut in the middle of a UTF-8
    // character still prints cleanly.
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (text.size() > kShownValueBytes) out += "...";
  return out + "\"";
}

std::string HeaderField(const ColumnSpec& column, bool typed) {
  // A name that holds a colon reads back whole only with its type after it.
  if (!typed && column.name.find(':') == std::string::npos) return column.name;
  // For example, an untyped text column named a:b is written a:b:text.
  return column.name + ":" + ColumnTypeName(column.type);
}

}  // namespace tbltool
