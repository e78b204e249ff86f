// The makers of result tables, and the builder of their rows.
#include "storage/derived_table.h"

#include <cstring>
#include <memory>

#include "foundation/error_codes.h"
#include "foundation/report.h"
#include "storage/arena.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/row_format.h"
#include "storage/shared_handle.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"

namespace tmptbl {
namespace {

using TablePtr = std::unique_ptr<CTovTempTable>;


// A handle sharing `source`'s state, or null with 40968 reported.
template <typename Handle>
Handle* ShareOrReport(const Handle& source) {
  Handle* handle = ShareHandle(source);
  // ReportCode may throw instead of returning. The caller's assignment is then skipped, and the
  // half-built table is destroyed by its TablePtr while the exception passes.
  if (handle == nullptr) ReportCode(kNoMemory);
  return handle;
}

}  // namespace

CTovTempTable* NewResultTable() {
  TablePtr table(new CTovTempTable());
  if (table == nullptr || TableAccess::Impl(*table) == nullptr || !TableAccess::CanSort(*table)) {
    ReportCode(kNoMemory);
    return nullptr;
  }
  return table.release();
}

CTovTempTable* NewResultCopy(const CTovTempTable& source) {
  TablePtr copy(new CTovTempTable(source));
  const bool lostImpl = copy != nullptr && TableAccess::Impl(source) != nullptr && TableAccess::Impl(*copy) == nullptr;
  if (copy == nullptr || lostImpl || !TableAccess::CanSort(*copy)) {
    ReportCode(kNoMemory);
    return nullptr;
  }
  return copy.release();
}

CTovTempTable* NewDerivedTable(const CTovTempTable& left) {
  const TempTableImpl* source = TableAccess::Impl(left);
  TablePtr table(NewResultTable());
  if (table == nullptr) return nullptr;
  // Needs no null check, since NewResultTable gives back no table without an implementation.
  TempTableImpl* impl = TableAccess::Impl(*table);
  if (source->storage != nullptr) {
    impl->storage = ShareOrReport(*source->storage);
    if (impl->storage == nullptr) return nullptr;
  }
  impl->fillState = source->fillState;
  if (source->descriptor != nullptr) {
    impl->descriptor = ShareOrReport(*source->descriptor);
    if (impl->descriptor == nullptr) return nullptr;
  }
  // The new directory starts with no rows, so appends to the result leave left's own directory and
  // its cursor untouched; only the arena and the descriptor are shared.
  impl->directory = RowDirNew();  // reports its own failure
  if (impl->directory == nullptr) return nullptr;
  return table.release();
}

CTovTempTable* NewEmptyDerivedTable(const CTovTempTable& operand) {
  const TempTableImpl* source = TableAccess::Impl(operand);
  TablePtr table(NewResultTable());
  if (table == nullptr) return nullptr;
  // Unlike NewDerivedTable, this accepts an operand without implementation or descriptor; the
  // result then has no columns.
  if (source != nullptr && source->descriptor != nullptr) {
    TempTableImpl* impl = TableAccess::Impl(*table);
    impl->descriptor = ShareOrReport(*source->descriptor);
    if (impl->descriptor == nullptr) return nullptr;
  }
  return table.release();
}

ResultBuilder::ResultBuilder(CTovTempTable& result) : impl_(TableAccess::Impl(result)) {
  // Replaces the fill state NewDerivedTable took over from the left operand, which describes the
  // operand's rows and not this still empty directory.
  impl_->fillState = kFillInserting;
}

bool ResultBuilder::Append(const unsigned char* row, TovLong times) {
  // A result sharing its arena with an operand references rows another
  // table holds too.
  StorageState* arena = impl_->storage != nullptr ? impl_->storage->state() : nullptr;
  // Set before the first append, so it holds even if a later one fails. With one handle on the
  // operand and one on the result, refCount is 2 and RowsReachableFromOneTable turns false; times
  // 0 hands out no reference and leaves the flag alone.
  if (times > 0 && arena != nullptr && arena->refCount > 1) arena->rowsShared = true;
  for (TovLong k = 0; k < times; ++k) {
    if (RowDirAppend(impl_->directory, row) != eTovTrue) return false;
  }
  return true;
}

bool ResultBuilder::AppendCopy(const TTabState& layout, const unsigned char* row) {
  const std::uint32_t length = StoredRowLength(layout, row, layout.colCount);
  unsigned char* copy = NewRow(length);
  if (copy == nullptr) return false;
  std::memcpy(copy, row, length);
  // When this append fails, the copied bytes stay in the arena, unreferenced, until the whole
  // arena is freed.
  return Append(copy);
}

unsigned char* ResultBuilder::NewRow(std::uint64_t bytes) {
  // The size is tested in 64 bits before it is narrowed: 4294967304 bytes cast straight to a
  // 32-bit unsigned would become 8, and the caller would write past a tiny row. 61432 still passes
  // as it is.
  const unsigned size = bytes > kRowAreaBytes ? kRowTooLarge : static_cast<unsigned>(bytes);
  return static_cast<unsigned char*>(TableStorAlloc(impl_->storage, size));
}

// rowCount grows only on successful appends, so a result whose first append failed commits as
// empty.
void ResultBuilder::Commit() { impl_->fillState = impl_->directory->rowCount > 0 ? kFillFilled : kFillEmpty; }

}  // namespace tmptbl
