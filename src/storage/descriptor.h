// Table descriptor: how a table's rows are stored.
//
// A TTabState holds the table's name and, per column, its storage class, the
// offset of its slot in the fixed part of a stored row, its character
// attributes and, for packed columns, two prototype values that pack, unpack
// and compare. It is built once (TTabBuild from column definitions, or
// TTabProject from another descriptor) while its count is 1, and is read-only
// afterwards. Tables holding the same kind of rows share it through counted
// CTovTTab handles; the last handle frees it.
//
// Invariants: columns has colCount entries (null when colCount is 0); the
// slots of classes 1 to 9 tile [0, fixedSize) without gaps; fixedSize and
// every offset fit in 16 bits.
#pragma once

#include <cstdint>

#include "KySqlData.h"

namespace tmptbl {

// How a column is stored; selects its slot layout in a stored row.
enum StorageClass : std::uint16_t {
  kNoStorageClass = 0,   // a projected column that cannot be projected
  kClassDouble = 1,      // 8 bytes: an IEEE double
  kClassYearMonth = 2,   // 8 bytes: magnitude, sign word
  kClassDayTime = 3,     // 12 bytes: double magnitude, sign word
  kClassDate = 4,        // 8 bytes: major word, minor word, 2 unused
  kClassTime = 5,        // 20 bytes: time of day, zone magnitude, zone sign
  kClassTimestamp = 6,   // 26 bytes: date words, time of day, zone
  kClassChar = 7,        // 2 bytes: offset of the text
  kClassBits = 8,        // 8 bytes: offset, byte length, bit length
  kClassPacked = 9,      // 4 bytes: offset and length of the packed value
};

// Bytes of a storage class's slot in the fixed part; 0 for no class.
std::uint16_t SlotBytes(std::uint16_t storageClass);

// Whether a non-null value is of the type a column of `storageClass` holds:
// classes 2 to 8 by the host predicate of the class (and the date-time kind
// for 4 to 6); classes 1 and 9 take any value (their conversions decide).
bool ValueOfClass(const CTovData& value, std::uint16_t storageClass);

// One column of a descriptor.
struct ColumnDesc {
  std::uint16_t storageClass;   // a StorageClass
  std::uint16_t offset;         // of the slot in the fixed part
  const CTovUcStr* charSetName; // class 7: borrowed from the column definition
  TovULong collation;           // class 7: the value's collation; 0 otherwise
  ETovCAttr coercibility;       // class 7: the value's; eTovNoCollation otherwise
  CTovData* prototype;          // class 9: owned; packs, unpacks, left operand
  CTovData* prototype2;         // class 9: owned; the right operand
};

// A descriptor, shared by its handles.
struct TTabState {
  CTovUcStr name;            // owned
  std::uint16_t colCount;
  std::uint16_t fixedSize;   // bytes in the fixed part of a stored row
  ColumnDesc* columns;       // owned; colCount entries from TovMemoryMalloc
  TovULong refCount;         // handles sharing the state (32 bits: never wraps)
};

// A counted handle on a TTabState.
class CTovTTab : public CTovObject {
 public:
  // A handle with a fresh state (count 1, no columns); without memory, none.
  CTovTTab();
  // Shares other's state; none when other has none or its count is at the
  // maximum (the caller then refuses the handle as for missing memory).
  CTovTTab(const CTovTTab& other);
  CTovTTab& operator=(const CTovTTab&) = delete;
  // Drops one reference (TTabRelease).
  ~CTovTTab() override;

  TTabState* state() const { return state_; }

 private:
  TTabState* state_;  // shared (counted); null: none
};

// Fills a fresh state from column definitions. A column whose value is
// missing or reports an unusable type code, more than 65,535 columns, or a
// fixed part beyond 65,535 bytes: 2560 before any memory is taken. Guarded.
ETovBoolean TTabBuild(const CTovRow& columns, TTabState* state);

// Fills a fresh state with the projection of `source` onto `count` listed
// columns. A count outside 1 to 65,535, a listed column outside `source`, or
// a fixed part beyond 65,535 bytes: 40971 before any memory is taken. A class-9
// source column gets no class (0). Guarded.
ETovBoolean TTabProject(TTabState* state, const TTabState* source, int count,
                        const int* sourceColumns);

// Drops one reference; at 0 frees the prototypes, the columns, the name and
// the state. Null is ignored. Never lets an int code out.
void TTabRelease(TTabState* state);

// The descriptor of column k; null for k outside 0 to colCount - 1 or a
// handle without state. Inline: every row comparison asks it.
inline const ColumnDesc* TTabColumn(const CTovTTab* handle, int k) {
  if (handle == nullptr) return nullptr;
  const TTabState* state = handle->state();
  if (state == nullptr || k < 0 || k >= state->colCount) return nullptr;
  return &state->columns[k];
}

// The column count; 0 for a handle without state.
inline int TTabColNum(const CTovTTab* handle) {
  if (handle == nullptr || handle->state() == nullptr) return 0;
  return handle->state()->colCount;
}

}  // namespace tmptbl
