#include "support/cell_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "storage/descriptor.h"

namespace tmptbl_test {
namespace {

constexpr TovULong kOwn = CTovOrderCriterias::kColumnCollation;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

template <typename T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Doubles: NaN after every number and equal to NaN; -0 equal to +0.
int OrderReal(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) - std::isnan(b);
  return Order(a, b);
}

// The host's case folding: A-Z and U+00C0-U+00DE except U+00D7 go 0x20 up,
// U+0178 goes to U+00FF; nothing else changes.
char16_t Fold(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 0x20);
  return c == 0x178 ? char16_t{0xFF} : c;
}

std::u16string Folded(std::u16string s) {
  for (char16_t& c : s) c = Fold(c);
  return s;
}

TovULong OwnCollation(Type type) {
  return type == Type::kTextCi ? kTovCollationCaseInsensitive : kTovCollationBinary;
}

void Append(std::string& s, const void* p, std::size_t n) { s.append(static_cast<const char*>(p), n); }

// A double as bytes with one NaN and, when `signless`, one zero.
void AppendReal(std::string& s, double real, bool signless) {
  if (std::isnan(real)) real = kNaN;
  if (signless && real == 0) real = 0;
  Append(s, &real, sizeof real);
}

template <typename T>
const T& Pick(std::mt19937& rng, const std::vector<T>& choices) {
  return choices[rng() % choices.size()];
}

void RandomZone(std::mt19937& rng, Cell& c) {
  switch (rng() % 3) {
    case 0: break;
    case 1: c.zone = true, c.zoneMagnitude = 3600, c.zoneSign = 0; break;
    default: c.zone = true, c.zoneMagnitude = 1800, c.zoneSign = 1; break;
  }
}

// Column `column` of the current row read into a `T`; `fill` copies a
// non-null value into the cell.
template <typename T, typename F>
Cell Read(CTovTempTable& table, int column, F&& fill) {
  Cell c;
  T v;
  if (table.getColumn(column, &v) == eTovTrue && v.isNull() != eTovTrue) {
    c.null = false;
    fill(v, c);
  }
  return c;
}

void ReadZone(const CTovTime& time, Cell& c) {
  if (time.hasZone() != eTovTrue) return;
  c.zone = true;
  c.zoneMagnitude = time.Zone().getMagnitude();
  c.zoneSign = time.Zone().getSign();
}

std::u16string Digits(const CTovBitString& v) {
  std::u16string digits;
  for (TovULong k = 0; k < v.bitLength(); ++k) {
    digits.push_back((v.Bytes()[k / 8] & (0x80 >> (k % 8))) != 0 ? u'1' : u'0');
  }
  return digits;
}

CTovTime* TimeOf(ValuePool& pool, const Cell& c) {
  auto* time = pool.Make<CTovTime>(c.real);
  if (c.zone) time->setZone(c.zoneMagnitude, c.zoneSign);
  return time;
}

}  // namespace

void PrintTo(const Cell& c, std::ostream* out) {
  if (c.null) {
    *out << "null";
    return;
  }
  *out << "{" << c.whole << ", " << c.minor << ", " << c.real << ", \"";
  for (char16_t u : c.text) {
    if (u < 0x80) {
      *out << static_cast<char>(u);
    } else {
      *out << "\\u" << std::hex << static_cast<unsigned>(u) << std::dec;
    }
  }
  *out << "\"";
  if (c.zone) *out << ", zone " << (c.zoneSign == 1 ? "-" : "+") << c.zoneMagnitude;
  *out << "}";
}

// ---------------------------------------------------------------------------
// Tables.

CTovData* Prototype(ValuePool& v, Type type) {
  switch (type) {
    case Type::kInteger: return v.Make<CTovInteger>();
    case Type::kDouble: return v.Make<CTovDouble>();
    case Type::kRawDouble: return v.Make<CTovDate>();  // an 8-byte slot, made class 1
    case Type::kText: return v.Text(u"", kTovCollationBinary);
    case Type::kTextCi: return v.Text(u"", kTovCollationCaseInsensitive);
    case Type::kBits: return v.Make<CTovBitString>();
    case Type::kDate: return v.Make<CTovDate>();
    case Type::kTime: return v.Make<CTovTime>();
    case Type::kTimestamp: return v.Make<CTovTimestamp>();
    case Type::kYm: return v.Make<CTovYM>();
    case Type::kDt: return v.Make<CTovDT>();
  }
  return nullptr;
}

CTovData* ValueOf(ValuePool& v, Type type, const Cell& c) {
  if (c.null) {
    if (type == Type::kRawDouble) return v.Make<CTovDouble>();
    if (type == Type::kText || type == Type::kTextCi) return v.NullText();
    return Prototype(v, type);  // every other prototype is null
  }
  switch (type) {
    case Type::kInteger: return v.Int(c.whole);
    case Type::kDouble:
    case Type::kRawDouble: return v.Make<CTovDouble>(c.real);
    case Type::kText:
    case Type::kTextCi: return v.Text(c.text, OwnCollation(type));
    case Type::kBits: {
      std::string digits(c.text.begin(), c.text.end());
      return v.Make<CTovBitString>(digits.c_str());
    }
    case Type::kDate: {
      auto* date = v.Make<CTovDate>();
      date->setWords(static_cast<TovULong>(c.whole), static_cast<std::uint16_t>(c.minor));
      return date;
    }
    case Type::kTime: return TimeOf(v, c);
    case Type::kTimestamp: {
      CTovDate date;
      date.setWords(static_cast<TovULong>(c.whole), static_cast<std::uint16_t>(c.minor));
      return v.Make<CTovTimestamp>(date, *TimeOf(v, c));
    }
    case Type::kYm:
      return v.Make<CTovYM>(static_cast<TovULong>(c.whole < 0 ? -c.whole : c.whole), c.whole < 0 ? 1u : 0u);
    case Type::kDt: return v.Make<CTovDT>(std::fabs(c.real), c.real < 0 ? 1u : 0u);
  }
  return nullptr;
}

TablePtr MakeModelTable(const Types& types, const ModelRows& rows) {
  ValuePool v;
  std::vector<CTovData*> prototypes;
  std::vector<int> raw;
  for (std::size_t k = 0; k < types.size(); ++k) {
    prototypes.push_back(Prototype(v, types[k]));
    if (types[k] == Type::kRawDouble) raw.push_back(static_cast<int>(k));
  }
  std::vector<std::vector<CTovData*>> values;
  for (const ModelRow& row : rows) {
    std::vector<CTovData*> r;
    for (std::size_t k = 0; k < types.size(); ++k) r.push_back(ValueOf(v, types[k], row[k]));
    values.push_back(r);
  }
  return MakeTableWithRawDoubles(prototypes, raw, values);
}

Cell ReadCell(CTovTempTable& table, int column, Type type) {
  switch (type) {
    case Type::kInteger:
      return Read<CTovInteger>(table, column, [](const CTovInteger& v, Cell& c) { c.whole = v.getValue(); });
    case Type::kDouble:
    case Type::kRawDouble:
      return Read<CTovDouble>(table, column, [](const CTovDouble& v, Cell& c) { c.real = v.getValue(); });
    case Type::kText:
    case Type::kTextCi:
      return Read<CTovChar>(table, column, [](const CTovChar& v, Cell& c) { c.text = v.Text().c_str(); });
    case Type::kBits:
      return Read<CTovBitString>(table, column, [](const CTovBitString& v, Cell& c) { c.text = Digits(v); });
    case Type::kDate:
      return Read<CTovDate>(table, column, [](const CTovDate& v, Cell& c) {
        c.whole = v.getMajor();
        c.minor = v.getMinor();
      });
    case Type::kTime:
      return Read<CTovTime>(table, column, [](const CTovTime& v, Cell& c) {
        c.real = v.getTimeOfDay();
        ReadZone(v, c);
      });
    case Type::kTimestamp:
      return Read<CTovTimestamp>(table, column, [](const CTovTimestamp& v, Cell& c) {
        c.whole = v.DatePart().getMajor();
        c.minor = v.DatePart().getMinor();
        c.real = v.TimePart().getTimeOfDay();
        ReadZone(v.TimePart(), c);
      });
    case Type::kYm:
      return Read<CTovYM>(table, column, [](const CTovYM& v, Cell& c) { c.whole = v.Months(); });
    case Type::kDt:
      return Read<CTovDT>(table, column, [](const CTovDT& v, Cell& c) { c.real = v.Seconds(); });
  }
  return Cell{};
}

ModelRows ReadModelRows(CTovTempTable& table, const Types& types) {
  ModelRows rows;
  for (bool ok = table.First() == eTovTrue; ok; ok = table.Next() == eTovTrue) {
    ModelRow row;
    for (int k = 0; k < static_cast<int>(types.size()); ++k) row.push_back(ReadCell(table, k, types[k]));
    rows.push_back(row);
  }
  return rows;
}

// ---------------------------------------------------------------------------
// Order.

int OrderCells(Type type, const Cell& a, const Cell& b, TovULong collation) {
  if (a.null || b.null) return Order(!a.null, !b.null);
  switch (type) {
    case Type::kInteger:
    case Type::kYm:
      return Order(a.whole, b.whole);
    case Type::kDouble:
    case Type::kRawDouble:
    case Type::kTime:
    case Type::kDt:
      return OrderReal(a.real, b.real);
    case Type::kText:
    case Type::kTextCi: {
      const TovULong c = collation == kOwn ? OwnCollation(type) : collation;
      if (c == kTovCollationCaseInsensitive) return Order(Folded(a.text), Folded(b.text));
      return Order(a.text, b.text);  // binary, and every unknown collation
    }
    case Type::kBits:
      return Order(a.text, b.text);  // digit strings: a prefix sorts first
    case Type::kDate:
      return a.whole != b.whole ? Order(a.whole, b.whole) : Order(a.minor, b.minor);
    case Type::kTimestamp:
      if (a.whole != b.whole) return Order(a.whole, b.whole);
      return a.minor != b.minor ? Order(a.minor, b.minor) : OrderReal(a.real, b.real);
  }
  return 0;
}

int OrderRows(const Types& types, const Keys& keys, const ModelRow& a, const ModelRow& b) {
  for (const Key& k : keys) {
    if (k.column >= types.size()) break;  // a key beyond the columns ends the comparison
    const int r = OrderCells(types[k.column], a[k.column], b[k.column], k.collation);
    if (r != 0) return k.direction == eTovDescending ? -r : r;
  }
  return 0;
}

ModelRows SortedRows(const Types& types, const Keys& keys, ModelRows rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const ModelRow& a, const ModelRow& b) { return OrderRows(types, keys, a, b) < 0; });
  return rows;
}

bool IsOrdered(const Types& types, const Keys& keys, const ModelRows& rows) {
  for (std::size_t p = 0; p + 1 < rows.size(); ++p) {
    if (OrderRows(types, keys, rows[p], rows[p + 1]) > 0) return false;
  }
  return true;
}

RunModel RunsOf(const Types& types, const Keys& keys, const ModelRows& rows) {
  RunModel m{{}, static_cast<TovLong>(rows.size())};
  for (std::size_t p = 0; p < rows.size(); ++p) {
    const bool end = p + 1 == rows.size() || OrderRows(types, keys, rows[p], rows[p + 1]) != 0;
    if (end) {
      m.marks.push_back(static_cast<TovLong>(p));
    } else if (m.firstDuplicate == static_cast<TovLong>(rows.size())) {
      m.firstDuplicate = static_cast<TovLong>(p);
    }
  }
  return m;
}

// ---------------------------------------------------------------------------
// Comparing rows.

namespace {

// A row as bytes, every part of every cell.
std::string Serialized(const ModelRow& row) {
  std::string s;
  for (const Cell& c : row) {
    s.push_back(c.null ? 'n' : 'v');
    Append(s, &c.whole, sizeof c.whole);
    Append(s, &c.minor, sizeof c.minor);
    AppendReal(s, c.real, false);
    Append(s, c.text.data(), c.text.size() * 2);
    s.push_back(c.zone ? 'z' : '-');
    AppendReal(s, c.zoneMagnitude, false);
    Append(s, &c.zoneSign, sizeof c.zoneSign);
    s.push_back('|');
  }
  return s;
}

}  // namespace

bool SameRows(const ModelRows& a, const ModelRows& b) {
  std::vector<std::string> sa, sb;
  for (const ModelRow& r : a) sa.push_back(Serialized(r));
  for (const ModelRow& r : b) sb.push_back(Serialized(r));
  std::sort(sa.begin(), sa.end());
  std::sort(sb.begin(), sb.end());
  return sa == sb;
}

std::string EquivalenceKey(const Types& types, const ModelRow& row) {
  std::string s;
  for (std::size_t k = 0; k < types.size(); ++k) {
    const Cell& c = row[k];
    if (c.null) {
      s += "n|";
      continue;
    }
    s.push_back('v');
    switch (types[k]) {
      case Type::kInteger:
      case Type::kYm:
        Append(s, &c.whole, sizeof c.whole);
        break;
      case Type::kDouble:
      case Type::kRawDouble:
      case Type::kTime:
      case Type::kDt:
        AppendReal(s, c.real, true);
        break;
      case Type::kText:
      case Type::kBits:
        Append(s, c.text.data(), c.text.size() * 2);
        break;
      case Type::kTextCi: {
        const std::u16string folded = Folded(c.text);
        Append(s, folded.data(), folded.size() * 2);
        break;
      }
      case Type::kDate:
      case Type::kTimestamp:
        Append(s, &c.whole, sizeof c.whole);
        Append(s, &c.minor, sizeof c.minor);
        if (types[k] == Type::kTimestamp) AppendReal(s, c.real, true);
        break;
    }
    s.push_back('|');
  }
  return s;
}

std::map<std::string, int> CountsOf(const Types& types, const ModelRows& rows) {
  std::map<std::string, int> counts;
  for (const ModelRow& r : rows) ++counts[EquivalenceKey(types, r)];
  return counts;
}

Keys FullRowKeys(const Types& types) {
  Keys keys;
  for (std::size_t k = 0; k < types.size(); ++k) keys.push_back(Key{static_cast<std::uint32_t>(k)});
  return keys;
}

// ---------------------------------------------------------------------------
// Random values.

Cell RandomCell(Type type, std::mt19937& rng) {
  Cell c;
  if (rng() % 8 == 0) return c;
  c.null = false;
  switch (type) {
    case Type::kInteger:
      // Packed in 9, 2, 2, 2, 2, 3, 4, 7 and 9 bytes.
      c.whole = Pick(rng, std::vector<std::int64_t>{INT64_MIN, -3, -1, 0, 2, 300, 70000, std::int64_t{1} << 40,
                                                    INT64_MAX});
      break;
    case Type::kDouble:
    case Type::kRawDouble:
      c.real = Pick(rng, std::vector<double>{-kInf, -2.5, -0.0, 0.0, 1.5, kInf, kNaN});
      break;
    case Type::kText:
    case Type::kTextCi:
      // Case variants of ASCII and Latin-1 letters (e acute, y diaeresis).
      for (unsigned n = rng() % 3; n > 0; --n) c.text.push_back(u"aA1\u00E9\u00C9\u00FF\u0178"[rng() % 7]);
      break;
    case Type::kBits:
      for (unsigned n = rng() % 5; n > 0; --n) c.text.push_back(rng() % 2 == 0 ? u'0' : u'1');
      break;
    case Type::kDate:
      c.whole = Pick(rng, std::vector<std::int64_t>{1999, 2000});
      c.minor = Pick(rng, std::vector<std::uint32_t>{1, 12}) * 32 + Pick(rng, std::vector<std::uint32_t>{1, 31});
      break;
    case Type::kTime:
      c.real = Pick(rng, std::vector<double>{0, 1.5, 3600});
      RandomZone(rng, c);
      break;
    case Type::kTimestamp:
      c.whole = 2000;
      c.minor = 32 + 1 + rng() % 2;
      c.real = Pick(rng, std::vector<double>{0, 1.5});
      RandomZone(rng, c);
      break;
    case Type::kYm:
      c.whole = Pick(rng, std::vector<std::int64_t>{0, 1, 3}) * (rng() % 2 == 0 ? 1 : -1);
      break;
    case Type::kDt:
      c.real = Pick(rng, std::vector<double>{0, 1.5, 3}) * (rng() % 2 == 0 ? 1 : -1);
      if (c.real == 0) c.real = 0;  // a zero interval has the sign 0
      break;
  }
  return c;
}

ModelRows RandomRows(const Types& types, int count, std::mt19937& rng) {
  ModelRows rows(static_cast<std::size_t>(count));
  for (ModelRow& row : rows) {
    for (Type t : types) row.push_back(RandomCell(t, rng));
  }
  return rows;
}

Cell RandomWideCell(Type type, std::mt19937& rng) {
  if (rng() % 3 != 0) return RandomCell(type, rng);
  Cell c;
  c.null = false;
  auto pick = [&](auto values) { return values[rng() % values.size()]; };
  const double inf = std::numeric_limits<double>::infinity();
  switch (type) {
    case Type::kInteger:
      c.whole = pick(std::vector<std::int64_t>{(std::int64_t{1} << 53), (std::int64_t{1} << 53) + 1,
                                               -(std::int64_t{1} << 53) - 1, INT64_MIN + 1, INT64_MAX - 1, 255, 256});
      break;
    case Type::kDouble:
    case Type::kRawDouble:
      c.real = pick(std::vector<double>{-0.0, 0.0, 5e-324, -5e-324, 1.7976931348623157e308, -inf,
                                        std::nan(""), 1.0000000000000002, 1.0});
      break;
    case Type::kText:
    case Type::kTextCi: {
      const std::u16string stems[] = {u"abc", u"ABC", u"ab\u00C9", u"\U0001F600a", u"\u00FFz"};
      c.text = stems[rng() % 5];
      for (unsigned n = rng() % 6; n > 0; --n) c.text.push_back(u"aAbB\u00E9\u00C9\u0178\u00B5\u00DF\u0100"[rng() % 10]);
      break;
    }
    case Type::kBits:
      for (unsigned n = 7 + rng() % 14; n > 0; --n) c.text.push_back(rng() % 2 == 0 ? u'0' : u'1');
      break;
    case Type::kDate:
      c.whole = pick(std::vector<std::int64_t>{1, 1999, 9999});
      c.minor = (1 + rng() % 12) * 32 + 1 + rng() % 28;
      break;
    case Type::kTime:
      c.real = pick(std::vector<double>{0, 0.001, 86399.999});
      break;
    case Type::kTimestamp:
      c.whole = pick(std::vector<std::int64_t>{1999, 2000});
      c.minor = 33;
      c.real = pick(std::vector<double>{0, 0.001, 86399.999});
      break;
    case Type::kYm:
      c.whole = pick(std::vector<std::int64_t>{1000000, 4294967295LL, 2}) * (rng() % 2 == 0 ? 1 : -1);
      break;
    case Type::kDt:
      c.real = pick(std::vector<double>{1e12, 0.25, 2.5e-9}) * (rng() % 2 == 0 ? 1 : -1);
      break;
  }
  return c;
}

}  // namespace tmptbl_test
