// CTovRow (column definitions) and CTovIRow (values): fixed-size arrays from
// TovMemoryMalloc. Both borrow what they point to: a column's data value, a
// row's values. A row whose array cannot be taken has no positions; an index
// outside the row gives an empty column definition or null.
// Invariant: count_ is 0 whenever the array is null.
#include <new>

#include "KySqlData.h"
#include "host_controls.h"

namespace {

// What an index outside a CTovRow gives: no data value, no name. One for the
// process: every thread may be handed it, so it is written only when a
// caller broke the rule and changed it.
CTovColumn g_noColumn;

bool Inside(int k, int count) { return k >= 0 && k < count; }

// An array for `count` elements of `size` bytes, or null (also for count 0).
void* NewArray(int count, std::size_t size) {
  if (count <= 0) return nullptr;
  return TovMemoryMalloc(static_cast<std::size_t>(count) * size);
}

}  // namespace

CTovRow::CTovRow(int count)
    : columns_(static_cast<CTovColumn*>(NewArray(count, sizeof(CTovColumn)))), count_(0) {
  if (columns_ == nullptr) return;
  for (int k = 0; k < count; ++k) new (&columns_[k]) CTovColumn();
  count_ = count;
}

CTovRow::~CTovRow() {
  for (int k = 0; k < count_; ++k) columns_[k].~CTovColumn();
  TovMemoryFree(columns_);
}

CTovColumn& CTovRow::operator[](int k) {
  kysql::HostEnter(HostOp::kRow);
  if (Inside(k, count_)) return columns_[k];
  if (g_noColumn.getData() != nullptr) g_noColumn.setData(nullptr);  // a caller was told not to change it
  return g_noColumn;
}

const CTovColumn& CTovRow::operator[](int k) const {
  kysql::HostEnter(HostOp::kRow);
  return Inside(k, count_) ? columns_[k] : g_noColumn;
}

CTovIRow::CTovIRow(int count)
    : values_(static_cast<CTovData**>(NewArray(count, sizeof(CTovData*)))), count_(0) {
  if (values_ == nullptr) return;
  for (int k = 0; k < count; ++k) values_[k] = nullptr;  // host memory is not cleared
  count_ = count;
}

CTovIRow::~CTovIRow() { TovMemoryFree(values_); }

CTovData* CTovIRow::operator[](int k) const {
  kysql::HostEnter(HostOp::kRow);
  return Inside(k, count_) ? values_[k] : nullptr;
}

ETovBoolean CTovIRow::set(int k, CTovData* value) {
  kysql::HostEnter(HostOp::kRow);
  if (!Inside(k, count_)) return eTovFalse;
  values_[k] = value;
  return eTovTrue;
}
