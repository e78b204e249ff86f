// Building, projecting, sharing and releasing table descriptors.
//
// Slots are laid out in passes, each walking the columns in column order and
// placing the columns of its kinds one after the other: year-month intervals,
// then dates, times and timestamps, then day-time intervals, then text, then
// bit strings, then every other type (packed). Like kinds sit together and
// the fixed part has no gaps.
#include "storage/descriptor.h"

#include <cstdint>
#include <new>

#include "foundation/guarded.h"
#include "foundation/report.h"

namespace tmptbl {
namespace {

constexpr std::uint32_t kMaxColumns = 65535;
constexpr std::uint32_t kMaxFixedSize = 65535;

// The passes, in the order they place slots; each names the classes it takes.
struct LayoutPass {
  std::uint16_t classes[3];
};
constexpr LayoutPass kPasses[] = {
    {{kClassDouble, 0, 0}},  // only projections carry class 1 (from a source)
    {{kClassYearMonth, 0, 0}},
    {{kClassDate, kClassTime, kClassTimestamp}},
    {{kClassDayTime, 0, 0}},
    {{kClassChar, 0, 0}},
    {{kClassBits, 0, 0}},
    {{kClassPacked, 0, 0}},
};

bool PassTakes(const LayoutPass& pass, std::uint16_t storageClass) {
  for (std::uint16_t c : pass.classes) {
    if (c != 0 && c == storageClass) return true;
  }
  return false;
}

// The storage class of a column definition's value, by the host predicates
// (each true only when exactly 1; they are mutually exclusive).
std::uint16_t ClassOfValue(const CTovData& v) {
  if (v.isYearMonth() == eTovTrue) return kClassYearMonth;
  if (v.isDateTime() == eTovTrue) {
    switch (v.dateTimeKind()) {
      case kTovKindDate:
        return kClassDate;
      case kTovKindTime:
        return kClassTime;
      case kTovKindTimestamp:
        return kClassTimestamp;
      default:
        return kClassPacked;  // a kind of its own: stored packed
    }
  }
  if (v.isDayTime() == eTovTrue) return kClassDayTime;
  if (v.isCharacter() == eTovTrue) return kClassChar;
  if (v.isBitString() == eTovTrue) return kClassBits;
  return kClassPacked;
}

bool UnusableType(const CTovData* v) {
  if (v == nullptr) return true;
  TovLong code = v->typeCode();
  return code == -2 || code == -1 || code == 0;
}

// Gives every column with a class its offset, pass by pass; the fixed part's
// size, which may exceed 16 bits (the caller refuses that).
std::uint32_t LayOutSlots(ColumnDesc* columns, std::uint32_t count) {
  std::uint32_t offset = 0;
  for (const LayoutPass& pass : kPasses) {
    for (std::uint32_t k = 0; k < count; ++k) {
      if (!PassTakes(pass, columns[k].storageClass)) continue;
      columns[k].offset = static_cast<std::uint16_t>(offset);
      offset += SlotBytes(columns[k].storageClass);
    }
  }
  return offset;
}

// `count` column entries with every field 0 or null; none for 0 columns, so
// that the allocator is never asked for 0 bytes.
ColumnDesc* NewColumnArray(std::uint32_t count) {
  if (count == 0) return nullptr;
  auto* columns = static_cast<ColumnDesc*>(TovMemoryMalloc(sizeof(ColumnDesc) * count));
  if (columns == nullptr) return nullptr;
  for (std::uint32_t k = 0; k < count; ++k) {
    columns[k].storageClass = kNoStorageClass;
    columns[k].offset = 0;
    columns[k].charSetName = nullptr;
    columns[k].collation = 0;
    columns[k].coercibility = eTovNoCollation;
    columns[k].prototype = nullptr;
    columns[k].prototype2 = nullptr;
  }
  return columns;
}

// Empties a state being built: prototypes, columns, count. Idempotent, so
// that both a failure point and the handler may call it.
void DiscardColumns(TTabState* state) {
  if (state->columns != nullptr) {
    for (std::uint32_t k = 0; k < state->colCount; ++k) {
      delete state->columns[k].prototype;
      delete state->columns[k].prototype2;
    }
    TovMemoryFree(state->columns);
    state->columns = nullptr;
  }
  state->colCount = 0;
  state->fixedSize = 0;
}

// Fills the class-specific fields of one built column from its value.
// False when a prototype cannot be made.
bool DescribeColumn(ColumnDesc* column, const CTovData& v) {
  column->storageClass = ClassOfValue(v);
  if (column->storageClass == kClassChar) {
    const auto& text = static_cast<const CTovChar&>(v);
    column->charSetName = &text.CharSetName();
    column->collation = text.CollIdent();
    column->coercibility = text.Coercibility();
  } else if (column->storageClass == kClassPacked) {
    column->prototype = v.duplicate();
    if (column->prototype == nullptr) return false;
    column->prototype2 = v.duplicate();
    if (column->prototype2 == nullptr) return false;
  }
  return true;
}

// The size the fixed part will have, checked before anything is taken; 0
// when a column cannot be stored, otherwise the byte count (maybe too large).
std::uint64_t PlannedFixedSize(const CTovRow& columns, int n) {
  std::uint64_t total = 0;
  for (int k = 0; k < n; ++k) total += SlotBytes(ClassOfValue(*columns[k].getData()));
  return total;
}

// The guarded part both builders share: takes the state's column entries,
// fills entry k with describe(k, entry) (false: no memory), lays the slots
// out, and reports `tooLarge` for a fixed part beyond 65,535 bytes. On every
// failure the state is left empty.
template <typename Describe>
ETovBoolean FillColumns(TTabState* state, int tooLarge, Describe describe) {
  GuardedOp<ETovBoolean> op(eTovFalse);
  return op.Run(
      [&] {
        state->columns = NewColumnArray(state->colCount);
        bool filled = state->colCount == 0 || state->columns != nullptr;
        for (int k = 0; filled && k < state->colCount; ++k) filled = describe(k, state->columns[k]);
        if (!filled) {
          DiscardColumns(state);
          return op.Fail(kNoMemory);
        }
        const std::uint32_t fixed = LayOutSlots(state->columns, state->colCount);
        if (fixed > kMaxFixedSize) {  // checked before; the host answered otherwise now
          DiscardColumns(state);
          return op.Fail(tooLarge);
        }
        state->fixedSize = static_cast<std::uint16_t>(fixed);
        return op.Leave(eTovTrue);
      },
      [&](int code) {
        DiscardColumns(state);
        return PassOn(code);
      });
}

}  // namespace

bool ValueOfClass(const CTovData& value, std::uint16_t storageClass) {
  switch (storageClass) {
    case kClassDouble:
    case kClassPacked:
      return true;
    case kClassYearMonth:
      return value.isYearMonth() == eTovTrue;
    case kClassDayTime:
      return value.isDayTime() == eTovTrue;
    case kClassDate:
      return value.isDateTime() == eTovTrue && value.dateTimeKind() == kTovKindDate;
    case kClassTime:
      return value.isDateTime() == eTovTrue && value.dateTimeKind() == kTovKindTime;
    case kClassTimestamp:
      return value.isDateTime() == eTovTrue && value.dateTimeKind() == kTovKindTimestamp;
    case kClassChar:
      return value.isCharacter() == eTovTrue;
    case kClassBits:
      return value.isBitString() == eTovTrue;
    default:
      return false;
  }
}

std::uint16_t SlotBytes(std::uint16_t storageClass) {
  static constexpr std::uint16_t kBytes[] = {0, 8, 8, 12, 8, 20, 26, 2, 8, 4};
  return storageClass <= kClassPacked ? kBytes[storageClass] : 0;
}

CTovTTab::CTovTTab() : state_(nullptr) {
  void* block = TovMemoryMalloc(sizeof(TTabState));
  if (block == nullptr) return;
  TTabState* state = ::new (block) TTabState;
  state->colCount = 0;
  state->fixedSize = 0;
  state->columns = nullptr;
  state->refCount = 1;
  state_ = state;
}

CTovTTab::CTovTTab(const CTovTTab& other) : CTovObject(other), state_(nullptr) {
  TTabState* shared = other.state_;
  if (shared == nullptr || shared->refCount == UINT32_MAX) return;
  ++shared->refCount;
  state_ = shared;
}

CTovTTab::~CTovTTab() {
  TTabRelease(state_);
  state_ = nullptr;
}

void TTabRelease(TTabState* state) {
  if (state == nullptr) return;
  if (--state->refCount != 0) return;
  DiscardColumns(state);
  try {
    state->name.Clear();
  } catch (int) {
    // The name goes with the state below either way.
  }
  state->~TTabState();
  TovMemoryFree(state);
}

ETovBoolean TTabBuild(const CTovRow& columns, TTabState* state) {
  const int n = columns.ColNum();
  state->colCount = 0;
  state->fixedSize = 0;
  bool storable = n >= 0 && static_cast<std::uint32_t>(n) <= kMaxColumns;
  for (int k = 0; storable && k < n; ++k) storable = !UnusableType(columns[k].getData());
  if (storable) storable = PlannedFixedSize(columns, n) <= kMaxFixedSize;
  if (!storable) {
    ReportCode(kColumnNotStorable);
    return eTovFalse;
  }
  state->colCount = static_cast<std::uint16_t>(n);
  return FillColumns(state, kColumnNotStorable, [&](int k, ColumnDesc& entry) {
    return DescribeColumn(&entry, *columns[k].getData());
  });
}

ETovBoolean TTabProject(TTabState* state, const TTabState* source, int count,
                        const int* sourceColumns) {
  state->colCount = 0;
  state->fixedSize = 0;
  bool valid = source != nullptr && sourceColumns != nullptr && count >= 1 &&
               static_cast<std::uint32_t>(count) <= kMaxColumns;
  std::uint64_t planned = 0;
  for (int k = 0; valid && k < count; ++k) {
    valid = sourceColumns[k] >= 0 && sourceColumns[k] < source->colCount;
    if (valid) planned += SlotBytes(source->columns[sourceColumns[k]].storageClass);
  }
  if (!valid || planned > kMaxFixedSize) {
    ReportCode(kBadArgument);
    return eTovFalse;
  }
  state->colCount = static_cast<std::uint16_t>(count);
  return FillColumns(state, kBadArgument, [&](int k, ColumnDesc& entry) {
    const ColumnDesc& src = source->columns[sourceColumns[k]];
    // Packed columns are not projected: their entry keeps no class.
    if (src.storageClass == kClassPacked || src.storageClass > kClassPacked) return true;
    entry.storageClass = src.storageClass;
    if (src.storageClass == kClassChar) {
      entry.charSetName = src.charSetName;
      entry.collation = src.collation;
      entry.coercibility = src.coercibility;
    }
    return true;
  });
}

}  // namespace tmptbl
