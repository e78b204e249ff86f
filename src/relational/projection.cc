// Projection: a new table of its own holding, for every row of this table,
// the listed columns in the listed order.
//
// The result has its own descriptor (the projection of this table's), its
// own arena and its own copies of the rows, so nothing that later happens to
// this table changes it. The source is sorted into runs by all its columns;
// each run's first row is projected once and every further row of the run
// gets a plain copy of that projected row, so the result comes in ascending
// order of the source's full rows and keeps every duplicate.
//
// Projected row: the projected descriptor's fixed part, each listed column's
// slot copied byte for byte (null markers travel with the slots), then the
// texts and bit strings in list order, each of even length:
//
//   +-- projected fixed part --+-- text of listed col 0 --+-- bits of col 2 --+...
//
// Packed columns (class 9) cannot be projected: a list naming one is refused
// with 40971 before anything is taken or sorted, as is a null list, a count
// outside 1 to 65,535, a column the table does not have, or a fixed part
// beyond a block's row area.
#include <cstring>
#include <memory>
#include <optional>

#include "foundation/error_codes.h"
#include "foundation/guarded.h"
#include "foundation/report.h"
#include "order/full_row_criteria.h"
#include "order/runs.h"
#include "order/sorted_operand.h"
#include "relational/steps.h"
#include "storage/arena.h"
#include "storage/derived_table.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/row_format.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {
namespace {

using CriteriaPtr = std::unique_ptr<CTovOrderCriterias>;

constexpr int kMaxListed = 65535;

// Whether `list` of `count` entries can be projected from `source`.
bool ProjectableList(const TTabState* source, int count, const int* list) {
  if (source == nullptr || list == nullptr || count < 1 || count > kMaxListed) return false;
  std::uint64_t fixed = 0;
  for (int k = 0; k < count; ++k) {
    if (list[k] < 0 || list[k] >= source->colCount) return false;
    const std::uint16_t storageClass = source->columns[list[k]].storageClass;
    if (storageClass < kClassDouble || storageClass >= kClassPacked) return false;
    fixed += SlotBytes(storageClass);
  }
  return fixed <= kRowAreaBytes;
}

// A new table whose descriptor is the projection of `source`'s; null with
// the code reported (40968 without memory, 40972 for a descriptor handle
// without its state, 40971 from the projection).
TablePtr NewProjectedTable(const TTabState& source, int count, const int* list) {
  TablePtr table(NewResultTable());
  if (table == nullptr) return nullptr;
  TempTableImpl* impl = TableAccess::Impl(*table);
  impl->descriptor = new CTovTTab();
  if (impl->descriptor == nullptr) {
    ReportCode(kNoMemory);
    return nullptr;
  }
  // A descriptor handle without its fresh state has no usable result.
  TTabState* state = impl->descriptor->state();
  if (state == nullptr || state->refCount != 1) {
    ReportCode(kNoOperand);
    return nullptr;
  }
  state->name.Clear();
  if (TTabProject(state, &source, count, list) != eTovTrue) return nullptr;
  if (state->name.assign(source.name.c_str()) != eTovTrue) {
    ReportCode(kNoMemory);
    return nullptr;
  }
  return table;
}

// The bytes the projected row of `row` occupies: the projected fixed part,
// then each listed column's part (a text with its zero, a bit string padded
// to even).
std::uint64_t ProjectedSize(const TTabState& projected, const TTabState& source, const int* list,
                            const unsigned char* row) {
  std::uint64_t size = projected.fixedSize;
  for (int k = 0; k < projected.colCount; ++k) {
    std::uint64_t bytes = 0;
    if (StoredPart(source.columns[list[k]], row, &bytes)) size += bytes;
  }
  return size;
}

// Forms the projected row of `row` into `dest` (of the size ProjectedSize
// gave): each listed column's value copied byte for byte, the parts at the
// next even place in list order.
void FormProjectedRow(const TTabState& projected, const TTabState& source, const int* list,
                      const unsigned char* row, unsigned char* dest) {
  std::uint64_t part = projected.fixedSize;
  for (int k = 0; k < projected.colCount; ++k) {
    CopyStoredValue(source.columns[list[k]], row, projected.columns[k], dest, &part);
  }
}

// Projects each run's first row once and copies it for the rest of the run.
bool ProjectRuns(SortedOperand& sort, const TTabState& source, const int* list, CTovTempTable& result) {
  const TTabState& projected = *TableAccess::Impl(result)->descriptor->state();
  RowDirectory* dir = TableAccess::Impl(sort.table())->directory;
  ResultBuilder out(result);
  for (RunCursor run = sort.Runs(RunCursor::Marks::kClear); run.Valid(); run.Next()) {
    RowDirMoveCursor(dir, run.start());  // the rule projects the row under the cursor
    const unsigned char* row = dir->current;
    const std::uint64_t size = ProjectedSize(projected, source, list, row);
    unsigned char* formed = out.NewRow(size);
    if (formed == nullptr) return false;
    FormProjectedRow(projected, source, list, row, formed);
    if (!out.Append(formed)) return false;
    for (TovLong k = 1; k < run.length(); ++k) {
      unsigned char* copy = out.NewRow(size);
      if (copy == nullptr) return false;
      std::memcpy(copy, formed, static_cast<std::size_t>(size));
      if (!out.Append(copy)) return false;
    }
  }
  out.Commit();
  return true;
}

}  // namespace
}  // namespace tmptbl

using namespace tmptbl;

CTovTempTable* CTovTempTable::Projection(int numColumns, const int* columnList) {
  // The sort outlives the guard: a code thrown by the account's own exit
  // call still leaves this table as a failure does.
  std::optional<SortedOperand> sort;
  CTovTempTable* projected = RunForResult(
      [&](const GuardedOp<CTovTempTable*>& guard, TablePtr& result) -> GuardedExit<CTovTempTable*> {
        if (impl_ == nullptr) return guard.Fail(kNoOperand);
        const TTabState* source = impl_->descriptor != nullptr ? impl_->descriptor->state() : nullptr;
        if (!ProjectableList(source, numColumns, columnList)) return guard.Fail(kBadArgument);
        TablePtr made = NewProjectedTable(*source, numColumns, columnList);
        if (made == nullptr) return guard.Reported();
        // A table without rows gives the listed columns and no rows,
        // untouched.
        if (impl_->fillState != kFillFilled) {
          result = std::move(made);
          return guard.Leave(result.get());
        }
        CriteriaPtr criteria(NewFullRowCriteria(impl_->descriptor));
        if (criteria == nullptr) return guard.Reported();
        if (made->StartInsert() != eTovTrue) return guard.Reported();
        sort.emplace(*this, SortedOperand::Ending::kOperator);
        if (!sort->Open(*criteria) || !sort->Sort()) return guard.Fail(kNoMemory);
        if (!ProjectRuns(*sort, *source, columnList, *made)) return guard.Reported();
        result = std::move(made);
        return guard.Leave(result.get());
      });
  // The sorting phase stays open after a success, its marks walked off.
  if (projected != nullptr && sort.has_value()) sort->LeaveOpen();
  sort.reset();
  return projected;
}
