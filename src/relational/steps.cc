// The relational operators' shared vocabulary: operands and layouts.
#include "relational/steps.h"

#include "storage/descriptor.h"

namespace tmptbl {
namespace {

// Dereferences the implementation unchecked, so a table that OperandOf calls kMissing must not
// reach this.
const TTabState* StateOf(const CTovTempTable& table) {
  const TempTableImpl* impl = TableAccess::Impl(table);
  return impl->descriptor != nullptr ? impl->descriptor->state() : nullptr;
}

// Whether two columns are stored alike; a packed column's type is its
// prototype's.
bool SameColumn(const ColumnDesc& a, const ColumnDesc& b) {
  if (a.storageClass != b.storageClass || a.offset != b.offset) return false;
  // The classes are equal by now, so testing one side settles both, and prototypes are read only
  // for packed columns.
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
  // Operands sharing one descriptor state match without a column walk; two null states also end
  // here, leaving at most one null below.
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  // Equal counts keep index k within both column arrays. Names are not compared.
  if (a->colCount != b->colCount || a->fixedSize != b->fixedSize) return false;
  for (int k = 0; k < a->colCount; ++k) {
    if (!SameColumn(a->columns[k], b->columns[k])) return false;
  }
  return true;
}

}  // namespace tmptbl
