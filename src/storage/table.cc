// The table object and its row cycle: construction, Create, StartInsert,
// Insert, CommitInsert, the cursor, Drop. (Copying a table copies its sort
// keys too, so it lives with table sorting, in order/table_copy.cc.)
//
// States: no implementation (failed construction, Drop, failed copy); empty
// without descriptor (new); empty with descriptor (Create, or a phase that
// committed no row); inserting (StartInsert); filled (CommitInsert with
// rows). Refusals for a wrong state are silent: no code, no account call.
// Before the first First, Next or Absolute no row is current (cursor 0,
// current null).
#include <cstdint>

#include "foundation/cleanup.h"
#include "foundation/guarded.h"
#include "foundation/report.h"
#include "storage/arena.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/row_format.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovTempTable.h"

namespace tmptbl {
namespace {

// Whether the cursor operations may move: an implementation, rows readable
// (filled or inserting) and at least one of them.
bool HasReadableRows(const TempTableImpl* impl) {
  return impl != nullptr && impl->fillState <= kFillFilled && impl->directory != nullptr &&
         impl->directory->rowCount > 0;
}

}  // namespace

TempTableImpl* ImplNew() {
  auto* impl = static_cast<TempTableImpl*>(TovMemoryMalloc(sizeof(TempTableImpl)));
  if (impl == nullptr) return nullptr;
  impl->directory = nullptr;
  impl->storage = nullptr;
  impl->descriptor = nullptr;
  impl->criteria = nullptr;
  impl->fillState = kFillEmpty;
  impl->sortMode = 0;
  impl->keysGeneration = 0;
  impl->prefixes = nullptr;
  impl->sortScratch = nullptr;
  impl->sortScratchRows = 0;
  return impl;
}

void ImplDestroy(TempTableImpl* impl) {
  if (impl == nullptr) return;
  RowDirRelease(impl->directory);
  impl->directory = nullptr;
  delete impl->storage;
  impl->storage = nullptr;
  delete impl->descriptor;
  impl->descriptor = nullptr;
  delete impl->criteria;
  impl->criteria = nullptr;
  TovMemoryFree(impl->prefixes);  // one block, nothing inside it owned
  impl->prefixes = nullptr;
  TovMemoryFree(impl->sortScratch);
  impl->sortScratch = nullptr;
  TovMemoryFree(impl);
}

}  // namespace tmptbl

using namespace tmptbl;

CTovTempTable::CTovTempTable() : impl_(nullptr) {
  try {
    impl_ = ImplNew();
  } catch (int) {
    // A code from the host's allocator: the table has no implementation.
  }
}

CTovTempTable::~CTovTempTable() {
  ImplDestroy(impl_);
  impl_ = nullptr;
}

ETovBoolean CTovTempTable::Create(const CTovUcStr& name, const CTovRow& columns) {
  // A second Create would lay rows out anew under rows stored the old way.
  if (impl_ == nullptr || impl_->descriptor != nullptr) return eTovFalse;
  TempTableImpl* impl = impl_;
  // A Create that does not succeed leaves the table without columns, also
  // when a code comes from the account's own exit call.
  Cleanup dropDescriptor([impl] {
    delete impl->descriptor;
    impl->descriptor = nullptr;
  });
  GuardedOp<ETovBoolean> op(eTovFalse);
  const ETovBoolean created = op.Run(
      [&] {
        impl->descriptor = new CTovTTab();
        TTabState* state = impl->descriptor != nullptr ? impl->descriptor->state() : nullptr;
        if (state == nullptr) return op.Fail(kNoMemory);
        state->name.Clear();
        if (TTabBuild(columns, state) != eTovTrue) return op.Leave(eTovFalse);
        if (state->name.assign(name.c_str()) != eTovTrue) return op.Fail(kNoMemory);
        return op.Leave(eTovTrue);
      },
      [](int code) { return PassOn(code); });
  if (created == eTovTrue) dropDescriptor.Cancel();
  return created;
}

ETovBoolean CTovTempTable::Drop() {
  ImplDestroy(impl_);
  impl_ = nullptr;
  return eTovTrue;
}

ETovBoolean CTovTempTable::StartInsert() {
  if (impl_ == nullptr || impl_->fillState != kFillEmpty || impl_->descriptor == nullptr) {
    return eTovFalse;
  }
  TempTableImpl* impl = impl_;
  // A phase that does not open leaves the table empty and without an arena
  // handle, also when a code comes from the account's own exit call.
  Cleanup dropStorage([impl] {
    delete impl->storage;
    impl->storage = nullptr;
    impl->fillState = kFillEmpty;
  });
  GuardedOp<ETovBoolean> op(eTovFalse);
  const ETovBoolean started = op.Run(
      [&] {
        if (impl->storage == nullptr) {
          impl->storage = new CTovTempStorage();
          if (impl->storage == nullptr || impl->storage->state() == nullptr) return op.Fail(kNoMemory);
        }
        // The directory of a phase that committed no row goes first.
        RowDirRelease(impl->directory);
        impl->directory = nullptr;
        impl->directory = RowDirNew();
        if (impl->directory == nullptr) return op.Leave(eTovFalse);
        impl->fillState = kFillInserting;
        return op.Leave(eTovTrue);
      },
      [](int) {
        return PassOn(kNoMemory);  // whatever arrived, the table reports missing memory
      });
  if (started == eTovTrue) dropStorage.Cancel();
  return started;
}

ETovBoolean CTovTempTable::Insert(const CTovIRow& row) {
  if (impl_ == nullptr || impl_->fillState != kFillInserting) return eTovFalse;
  const unsigned size = RowStorSize(row);
  if (size == kRowRefused) return eTovFalse;
  void* address = TableStorAlloc(impl_->storage, size);
  if (address == nullptr) return eTovFalse;
  // Bytes taken for a row that is not appended stay taken: the arena never
  // gives memory back piecewise.
  if (RowStorForm(row, address, size) != eTovTrue) return eTovFalse;
  return RowDirAppend(impl_->directory, address);
}

ETovBoolean CTovTempTable::CommitInsert() {
  if (impl_ == nullptr || impl_->fillState != kFillInserting) return eTovFalse;
  impl_->fillState = impl_->directory->rowCount > 0 ? kFillFilled : kFillEmpty;
  return eTovTrue;
}

ETovBoolean CTovTempTable::First() {
  if (!HasReadableRows(impl_)) return eTovFalse;
  RowDirMoveCursor(impl_->directory, 0);
  for (std::int64_t n = 1; n <= kRowsFetchedAhead; ++n) RowDirFetchAhead(impl_->directory, n);
  return eTovTrue;
}

ETovBoolean CTovTempTable::Next() {
  if (!HasReadableRows(impl_)) return eTovFalse;
  RowDirectory* dir = impl_->directory;
  // Before any First the cursor is 0, so the first Next reaches row 1.
  const std::uint32_t n = static_cast<std::uint32_t>(dir->cursor) + 1;
  if (n >= static_cast<std::uint32_t>(dir->rowCount)) return eTovFalse;
  RowDirMoveCursor(dir, static_cast<TovLong>(n));
  RowDirFetchAhead(dir, std::int64_t{n} + kRowsFetchedAhead);
  return eTovTrue;
}

ETovBoolean CTovTempTable::Absolute(long long rowNumber) {
  if (!HasReadableRows(impl_)) return eTovFalse;
  RowDirectory* dir = impl_->directory;
  if (rowNumber < 0 || rowNumber >= dir->rowCount) return eTovFalse;
  RowDirMoveCursor(dir, static_cast<TovLong>(rowNumber));
  return eTovTrue;
}

TovLong CTovTempTable::getRowQty() const {
  if (impl_ == nullptr || impl_->fillState > kFillFilled || impl_->directory == nullptr) return 0;
  return impl_->directory->rowCount;
}

TovLong CTovTempTable::getRowNum() const {
  if (!HasReadableRows(impl_)) return -1;
  return impl_->directory->cursor;
}
