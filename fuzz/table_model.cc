// The model table's rules.
#include "table_model.h"

#include "tmptbl/error_codes.h"

namespace tmptbl_fuzz {
namespace {

constexpr TovULong kMaxBits = 65535;           // the longest stored bit string

// Bytes of a column's slot in a stored row's fixed part.
unsigned SlotBytes(TovLong type) {
  switch (type) {
    case kTovTypeChar: return 2;
    case kTovTypeBitString:
    case kTovTypeDate:
    case kTovTypeYearMonth: return 8;
    case kTovTypeTime: return 20;
    case kTovTypeTimestamp: return 26;
    case kTovTypeDayTime: return 12;
    default: return 4;
  }
}

// The collation SQL gives a comparison of a column's text with a key's: 'K'
// the key's, 'C' the column's, '=' the column's when both identifiers agree,
// 'E' none (a conflict). Rows: the column's coercibility, columns: the key's.
const char kCollationRule[4][4] = {
    {'K', 'K', 'E', 'K'},  // coercible
    {'C', '=', 'E', 'K'},  // implicit
    {'E', 'E', 'E', 'K'},  // no collating sequence
    {'C', 'C', 'C', '='},  // explicit
};

TableRules::Stored Refused(int code) {
  TableRules::Stored s;
  s.code = code;
  return s;
}

}  // namespace

TableRules::Stored TableRules::StoredForm(const std::vector<CTovData*>& row) const {
  Stored s;
  std::uint64_t size = 0;
  for (const ColumnSpec& c : columns_) size += SlotBytes(c.type);
  for (int k = 0; k < columnCount(); ++k) {
    if (k >= static_cast<int>(row.size()) || row[k] == nullptr) return Refused(kTovBadArgument);
    const CTovData& v = *row[k];
    const TovLong type = columns_[k].type;
    const bool null = v.isNull() == eTovTrue;
    TovULong room = 0;
    if (IsPacked(type)) {  // any value the column's type takes, or a null
      HostValue into = NewHostValue(type);
      if (into->assign(&v) != eTovTrue && !null) return Refused(kTovBadArgument);
      if (null) into->setNull();
      room = into->packValueSize();
      size += room + (room & 1);
      s.row.push_back(FromHost(*into));
    } else {  // a value of the column's type, or a null of any type
      if (!null && v.typeCode() != type) return Refused(kTovBadArgument);
      ModelValue m = null ? NullOf(type) : FromHost(v);
      if (!m.null && type == kTovTypeChar) size += m.text.empty() ? 2 : 2 * (m.text.size() + 1);
      if (!m.null && type == kTovTypeBitString) {
        if (m.bitCount > kMaxBits) return Refused(kTovBadArgument);
        size += m.bits.size() + (m.bits.size() & 1);
      }
      s.row.push_back(m);
    }
    s.packedRoom.push_back(room);
  }
  if (size > kRowArea) return Refused(kTovNoMemory);
  return s;
}

bool TableRules::UpdatedCell(int column, const CTovData& v, TovULong room, ModelValue* cell) const {
  const TovLong type = columns_[column].type;
  if (IsPacked(type)) {
    HostValue into = NewHostValue(type);
    if (into->isCompatible(&v) != eTovTrue || into->assign(&v) != eTovTrue) return false;
    if (into->packValueSize() > room) return false;
    *cell = FromHost(*into);
    return true;
  }
  if (v.isNull() == eTovTrue) {
    *cell = NullOf(type);
    return true;
  }
  // Text and bits can only be made null; a fixed slot takes its own type.
  if (type == kTovTypeChar || type == kTovTypeBitString || v.typeCode() != type) return false;
  *cell = FromHost(v);
  return true;
}

bool TableRules::KeyCollation(const Criterion& c, const CTovChar& key, TovULong* collation) const {
  if (c.collation != CTovOrderCriterias::kColumnCollation) {
    *collation = c.collation;
    return true;
  }
  const ColumnSpec& column = columns_[c.column];
  switch (kCollationRule[column.coercibility][key.Coercibility()]) {
    case 'K': *collation = key.CollIdent(); return true;
    case 'C': *collation = column.collation; return true;
    case '=': *collation = column.collation; return key.CollIdent() == column.collation;
    default: *collation = 0; return false;
  }
}

int TableRules::CompareRows(const ModelRow& a, const ModelRow& b, const Criteria& criteria) const {
  for (const Criterion& c : criteria) {
    if (c.column >= columns_.size()) return 0;
    const int r = CompareValues(a[c.column], b[c.column], SortCollation(c));
    if (r != 0) return c.direction == eTovDescending ? -r : r;
  }
  return 0;
}

Criteria TableRules::FullRow() const {
  Criteria all;
  for (unsigned k = 0; k < columns_.size(); ++k) all.push_back({k, eTovAscending, columns_[k].collation});
  return all;
}

bool TableRules::Sorted(const ModelTable& t, TovLong lo, TovLong hi, const Criteria& criteria) const {
  for (TovLong p = lo; p < hi; ++p) {
    if (CompareRows(t.Row(p), t.Row(p + 1), criteria) > 0) return false;
  }
  return true;
}

bool TableRules::HasNull(const ModelRow& row) {
  for (const ModelValue& v : row) {
    if (v.null) return true;
  }
  return false;
}

TovLong TableRules::NextMarked(const ModelTable& t, TovLong from) {
  const TovLong last = t.rows() - 1;
  TovLong p = from;
  while (p < last && !t.marks[p]) ++p;
  return p;
}

bool TableRules::GetBounds(ModelTable& t, TovLong* lo, TovLong* hi) {
  const TovLong n = t.rows();
  if (!t.sorting()) return false;
  TovLong s = *lo;
  if (s < 0 || s >= n || s >= *hi) return false;
  while (t.marks[s]) {  // a marked start is a group of one
    if (++s >= *hi || s >= n) return false;
  }
  const TovLong e = NextMarked(t, s);
  t.marks[e] = 0;
  *lo = s;
  *hi = e;
  return true;
}

}  // namespace tmptbl_fuzz
