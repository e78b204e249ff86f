// The two builders of derived tables.
#include "storage/derived_table.h"

#include <memory>

#include "foundation/error_codes.h"
#include "foundation/report.h"
#include "storage/arena.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/shared_handle.h"
#include "storage/table_impl.h"

namespace tmptbl {
namespace {

using TablePtr = std::unique_ptr<CTovTempTable>;


// A handle sharing `source`'s state, or null with 40968 reported.
template <typename Handle>
Handle* ShareOrReport(const Handle& source) {
  Handle* handle = ShareHandle(source);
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
  impl->directory = RowDirNew();  // reports its own failure
  if (impl->directory == nullptr) return nullptr;
  return table.release();
}

CTovTempTable* NewEmptyDerivedTable(const CTovTempTable& operand) {
  const TempTableImpl* source = TableAccess::Impl(operand);
  TablePtr table(NewResultTable());
  if (table == nullptr) return nullptr;
  if (source != nullptr && source->descriptor != nullptr) {
    TempTableImpl* impl = TableAccess::Impl(*table);
    impl->descriptor = ShareOrReport(*source->descriptor);
    if (impl->descriptor == nullptr) return nullptr;
  }
  return table.release();
}

}  // namespace tmptbl
