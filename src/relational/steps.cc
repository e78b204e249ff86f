// The relational operators' shared steps.
#include "relational/steps.h"

#include <cstring>

#include "order/row_compare.h"
#include "order/table_sort.h"
#include "storage/arena.h"
#include "storage/descriptor.h"
#include "storage/stored_row.h"

namespace tmptbl {
namespace {

const TTabState* StateOf(const CTovTempTable& table) {
  const TempTableImpl* impl = TableAccess::Impl(table);
  return impl->descriptor != nullptr ? impl->descriptor->state() : nullptr;
}

// Whether two columns are stored alike; a packed column's type is its
// prototype's.
bool SameColumn(const ColumnDesc& a, const ColumnDesc& b) {
  if (a.storageClass != b.storageClass || a.offset != b.offset) return false;
  return a.storageClass != kClassPacked || a.prototype->typeCode() == b.prototype->typeCode();
}

}  // namespace

Operand OperandOf(const CTovTempTable& table) {
  const TempTableImpl* impl = TableAccess::Impl(table);
  if (impl == nullptr) return Operand::kMissing;
  return impl->fillState == kFillFilled ? Operand::kFilled : Operand::kUnfilled;
}

bool SameLayout(const CTovTempTable& left, const CTovTempTable& right) {
  const TTabState* a = StateOf(left);
  const TTabState* b = StateOf(right);
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (a->colCount != b->colCount || a->fixedSize != b->fixedSize) return false;
  for (int k = 0; k < a->colCount; ++k) {
    if (!SameColumn(a->columns[k], b->columns[k])) return false;
  }
  return true;
}

OperandSort::~OperandSort() {
  if (!opened_ || finished_) return;
  RowDirClearMarks(impl_->directory);
  impl_->sortMode = sorted_ ? kSearchableBit : 0;
}

bool OperandSort::Open(const CTovOrderCriterias& criteria) {
  opened_ = table_.initSort(criteria, eTovSortGroupsSearchable) == eTovTrue;
  return opened_;
}

bool OperandSort::Sort() {
  sorted_ = SortGroupwise(table_, 0, rows() - 1) == eTovTrue;
  return sorted_;
}

void OperandSort::Finish() {
  table_.termSort();
  finished_ = true;
}

bool EmitRow(CTovTempTable& result, const unsigned char* row) {
  return RowDirAppend(TableAccess::Impl(result)->directory, row) == eTovTrue;
}

bool EmitRow(CTovTempTable& result, const unsigned char* row, TovLong times) {
  for (TovLong k = 0; k < times; ++k) {
    if (!EmitRow(result, row)) return false;
  }
  return true;
}

bool CopyRowInto(CTovTempTable& result, const CTovTempTable& right, const unsigned char* row) {
  const TTabState* layout = StateOf(right);
  const std::uint32_t length = layout != nullptr ? StoredRowLength(*layout, row, layout->colCount) : 0;
  void* copy = TableStorAlloc(TableAccess::Impl(result)->storage, length);
  if (copy == nullptr) return false;
  std::memcpy(copy, row, length);
  return EmitRow(result, static_cast<const unsigned char*>(copy));
}

void CommitResult(CTovTempTable& result) {
  TempTableImpl* impl = TableAccess::Impl(result);
  impl->fillState = impl->directory->rowCount > 0 ? kFillFilled : kFillEmpty;
}

int CompareOperandRows(const CTovTempTable& left, const CTovOrderCriterias& criteria, const unsigned char* a,
                       const unsigned char* b) {
  return CompareRowsUnder(TableAccess::Impl(left)->descriptor, criteria, a, b, KeyDirection::kIgnored);
}

}  // namespace tmptbl
