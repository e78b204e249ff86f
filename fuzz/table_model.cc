// The model table's rules.
#include "table_model.h"

namespace tmptbl_fuzz {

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
