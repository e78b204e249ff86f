// Copying a table: the copy constructor and assignment of CTovTempTable.
//
// A copy shares the source's stored rows and column layout through counted
// handles and owns a copy of everything else: the row directory (same order,
// marks and cursor), the fill state, the sorting mode and the sort keys. It
// lives with table sorting because a copy carries the sorting state whole: a
// termSorted table's copy is searchable as the table is.
//
// Copies never let a code out. Like every constructor, a copy that cannot be
// made has no implementation and leaves the host's account once: a missing
// piece is a quiet failure of its own, and a piece whose maker reports 40968
// (the directory copy, the criteria copy) reports it there.
#include "foundation/guarded.h"
#include "order/criteria_copy.h"
#include "storage/arena.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/shared_handle.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {
namespace {

// A copy of `source` as described above; null when any part cannot be had.
// The record being built goes with its owner on every way out but success,
// also when a code comes from the account's own exit call.
TempTableImpl* CopyImpl(const TempTableImpl* source) {
  if (source == nullptr) return nullptr;
  ImplPtr copy;
  GuardedOp<TempTableImpl*> op(nullptr);
  const TempTableImpl* made = op.Run(
      [&] {
        copy.reset(ImplNew());
        if (copy == nullptr) return op.Leave(nullptr);
        if (source->directory != nullptr) {
          copy->directory = RowDirCopy(*source->directory);
          if (copy->directory == nullptr) return op.Leave(nullptr);
        }
        if (source->storage != nullptr) {
          copy->storage = ShareHandle(*source->storage);
          if (copy->storage == nullptr) return op.Leave(nullptr);
          // The copy references the source's rows from here on.
          if (copy->directory != nullptr && copy->directory->rowCount > 0) copy->storage->state()->rowsShared = true;
        }
        if (source->descriptor != nullptr) {
          copy->descriptor = ShareHandle(*source->descriptor);
          if (copy->descriptor == nullptr) return op.Leave(nullptr);
        }
        copy->fillState = source->fillState;
        copy->sortMode = source->sortMode;
        if (source->criteria != nullptr) {
          copy->criteria = CopyCriteria(*source->criteria);
          if (copy->criteria == nullptr) return op.Leave(nullptr);
        }
        return op.Leave(copy.get());
      },
      [](int) { return Swallow(); });
  return made != nullptr ? copy.release() : nullptr;
}

}  // namespace
}  // namespace tmptbl

using namespace tmptbl;

CTovTempTable::CTovTempTable(const CTovTempTable& other)
    : CTovObject(other), CTovOrder(other), impl_(CopyImpl(other.impl_)) {}

CTovTempTable& CTovTempTable::operator=(const CTovTempTable& other) {
  if (&other == this) return *this;
  ImplDestroy(impl_);
  impl_ = nullptr;
  impl_ = CopyImpl(other.impl_);
  return *this;
}
