// CTovOrderCriterias: a fixed number of 12-byte criterion records in one
// array from the host allocator.
//
// Invariants: the list owns its array (null when it could not be taken); the
// array holds max(count, 1) records, so that a list of 0 slots still has one
// and its accessors fail by the index rule, as any list's do for an index not
// below the count. The records are not initialised until a setter writes them.
#include "tmptbl/CTovOrderCriterias.h"

#include <cstddef>
#include <cstring>

#include "foundation/error_codes.h"
#include "foundation/guarded.h"
#include "foundation/report.h"

namespace {

// Bytes of the array for `count` slots: a 64-bit product, and one record for
// an empty list (a request of 0 bytes is host-defined; 12 never is).
std::size_t ArrayBytes(unsigned int count) {
  const std::size_t records = count == 0 ? 1 : count;
  return records * std::size_t{12};
}

}  // namespace

// Takes the array for count_ slots inside a guarded operation, filling it
// with `records` when given. Without memory the code 40968 is reported: when
// the account answers 0 the list goes on without an array. Returns false when
// an int code arrived (it is kept in); the list then has no array.
bool CTovOrderCriterias::TakeArray(const Criterion* records) {
  bool codeArrived = false;
  tmptbl::GuardedOp<bool> op(false);
  op.Run(
      [&] {
        criteria_ = static_cast<Criterion*>(TovMemoryMalloc(ArrayBytes(count_)));
        if (criteria_ == nullptr) return op.FailAndLeave(tmptbl::kNoMemory);
        if (records != nullptr) std::memcpy(criteria_, records, std::size_t{count_} * 12);
        return op.Leave(true);
      },
      [&](int) {
        TovMemoryFree(criteria_);
        criteria_ = nullptr;
        codeArrived = true;
        return tmptbl::Swallow();
      });
  return !codeArrived;
}

// A list without an array keeps the source's count: it reports 40968 from
// every accessor, and a table refuses to install it.
void CTovOrderCriterias::CopyRecordsFrom(const CTovOrderCriterias& other) {
  criteria_ = nullptr;
  count_ = other.count_;
  if (other.criteria_ != nullptr) TakeArray(other.criteria_);
}

CTovOrderCriterias::CTovOrderCriterias(unsigned int count) : criteria_(nullptr), count_(count) {
  if (!TakeArray(nullptr)) count_ = 0;
}

CTovOrderCriterias::CTovOrderCriterias(const CTovOrderCriterias& other)
    : CTovObject(other), criteria_(nullptr), count_(0) {
  CopyRecordsFrom(other);
}

CTovOrderCriterias& CTovOrderCriterias::operator=(const CTovOrderCriterias& other) {
  if (this == &other) return *this;
  CTovObject::operator=(other);
  TovMemoryFree(criteria_);
  CopyRecordsFrom(other);
  return *this;
}

CTovOrderCriterias::~CTovOrderCriterias() {
  TovMemoryFree(criteria_);
  criteria_ = nullptr;
  count_ = 0;
}

// The check every setter and getter makes first: the array exists (40968),
// then the index is below the count (40971). False after reporting.
bool CTovOrderCriterias::SlotUsable(unsigned int index) const {
  if (criteria_ == nullptr) {
    tmptbl::ReportCode(tmptbl::kNoMemory);
    return false;
  }
  if (index >= count_) {
    tmptbl::ReportCode(tmptbl::kBadArgument);
    return false;
  }
  return true;
}

ETovBoolean CTovOrderCriterias::setCriteria(unsigned int index, unsigned int column,
                                            ETovOrderSpec direction) {
  return setCriteria(index, column, direction, kColumnCollation);
}

ETovBoolean CTovOrderCriterias::setCriteria(unsigned int index, unsigned int column,
                                            ETovOrderSpec direction, TovULong collation) {
  if (!SlotUsable(index)) return eTovFalse;
  Criterion& slot = criteria_[index];
  slot.column = column;
  slot.direction = static_cast<std::uint32_t>(direction);
  slot.collation = collation;
  return eTovTrue;
}

ETovBoolean CTovOrderCriterias::getCriteria(unsigned int index, unsigned int* column,
                                            ETovOrderSpec* direction) const {
  TovULong collation;  // read and dropped: one reader for both forms
  return getCriteria(index, column, direction, &collation);
}

// A null out-pointer is an argument error, found after the shared check;
// nothing is written then.
ETovBoolean CTovOrderCriterias::getCriteria(unsigned int index, unsigned int* column,
                                            ETovOrderSpec* direction, TovULong* collation) const {
  if (!SlotUsable(index)) return eTovFalse;
  if (column == nullptr || direction == nullptr || collation == nullptr) {
    tmptbl::ReportCode(tmptbl::kBadArgument);
    return eTovFalse;
  }
  const Criterion& slot = criteria_[index];
  *column = slot.column;
  *direction = static_cast<ETovOrderSpec>(static_cast<std::int32_t>(slot.direction));
  *collation = slot.collation;
  return eTovTrue;
}

unsigned int CTovOrderCriterias::getNumCrit() const { return count_; }
