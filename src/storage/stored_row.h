// The stored row format: one contiguous, even-length byte record per row.
//
//   +--------------------------- fixed part (fixedSize bytes) --+---- variable parts ----+
//   | slot of each column at its ColumnDesc offset, by class    | text, bits, packed ... |
//   +-----------------------------------------------------------+------------------------+
//
// Slots (byte offset: width, content; little-endian, unaligned):
//   1 double     0: 8 IEEE double                          null: 8-byte marker at 0
//   2 year-month 0: 4 magnitude; 4: 4 sign word (0 +, 1 -)  null: 32-bit marker at 0
//   3 day-time   0: 8 double magnitude; 8: 4 sign word      null: 8-byte marker at 0
//   4 date       0: 4 major word; 4: 2 minor word; 6: 2 zero null: 8-byte marker at 0
//   5 time       0: 8 time of day; 8: 8 zone magnitude; 16: 4 zone sign
//                                  null: marker at 0; no zone: marker at 8
//   6 timestamp  0: 4 major; 4: 2 minor; 6: 8 time of day; 14: 8 zone magnitude;
//                22: 4 zone sign   null: marker at 0; no zone: marker at 14
//   7 text       0: 2 offset of the text in the row        null: 16-bit marker
//   8 bits       0: 2 offset; 2: 2 byte length; 4: 2 bit length
//                                  null: 32-bit marker at 0
//   9 packed     0: 2 offset; 2: 2 packed length before padding (null travels
//                inside the packed value)
// Variable parts follow the fixed part in column order, each of even length:
// text as UTF-16 code units and a zero; bits as getBits writes them (one
// padding byte after an odd byte count); a packed value (one padding byte
// after an odd length). Markers: 0xFFFFFFFF words and the 0xFFFF word. No
// stored double is the all-ones pattern (it is stored as the quiet NaN), so a
// double never reads as a marker.
#pragma once

#include <cstdint>
#include <cstring>

#include "KySqlData.h"
#include "storage/descriptor.h"

namespace tmptbl {

inline constexpr std::uint32_t kNullWord32 = 0xFFFFFFFFu;
inline constexpr std::uint16_t kNullWord16 = 0xFFFFu;

// Field offsets inside the slots.
inline constexpr unsigned kYmMagnitude = 0, kYmSign = 4;
inline constexpr unsigned kDtMagnitude = 0, kDtSign = 8;
inline constexpr unsigned kDateMajor = 0, kDateMinor = 4, kDateUnused = 6;
inline constexpr unsigned kTimeOfDay = 0, kTimeZone = 8, kTimeZoneSign = 16;
inline constexpr unsigned kTsMajor = 0, kTsMinor = 4, kTsTimeOfDay = 6, kTsZone = 14,
                          kTsZoneSign = 22;
inline constexpr unsigned kBitsOffset = 0, kBitsByteLength = 2, kBitsBitLength = 4;
inline constexpr unsigned kPackedOffset = 0, kPackedLength = 2;

// The longest bit string a column stores: its bit length is a 16-bit word.
inline constexpr std::uint32_t kMaxStoredBits = 65535;

inline std::uint16_t Load16(const unsigned char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline std::uint32_t Load32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline double LoadDouble(const unsigned char* p) {
  double v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store16(unsigned char* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }
inline void Store32(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }
// Stores a double; the all-ones bit pattern (a NaN that would read as the
// 8-byte null marker) becomes the canonical quiet NaN.
void StoreDouble(unsigned char* p, double v);

// The 8-byte marker test (classes 1, 3, 4, 5, 6; zones): both words all ones.
inline bool IsNull8(const unsigned char* p) {
  return Load32(p) == kNullWord32 && Load32(p + 4) == kNullWord32;
}
// The 32-bit marker test (classes 2 and 8).
inline bool IsNull4(const unsigned char* p) { return Load32(p) == kNullWord32; }
inline void StoreNull8(unsigned char* p) {
  Store32(p, kNullWord32);
  Store32(p + 4, kNullWord32);
}
inline void StoreNull4(unsigned char* p) { Store32(p, kNullWord32); }

// Whether a class keeps its null marker in its slot (1 to 8; a packed
// value carries its null state inside).
constexpr bool HasNullMarker(std::uint16_t storageClass) {
  return storageClass >= kClassDouble && storageClass <= kClassBits;
}
// Whether the slot of a class with a marker holds it: 8-byte marker for
// classes 1, 3, 4, 5, 6; 32-bit for 2 and 8; 16-bit for 7. Inline: a walk
// over one column's slots, given its class as a constant, tests each row
// without a call or a switch.
inline bool SlotIsNull(std::uint16_t storageClass, const unsigned char* slot) {
  switch (storageClass) {
    case kClassYearMonth:
    case kClassBits:
      return IsNull4(slot);
    case kClassChar:
      return Load16(slot) == kNullWord16;
    default:
      return IsNull8(slot);
  }
}
// Writes the null marker of a class with a marker into its slot.
void StoreNullMarker(std::uint16_t storageClass, unsigned char* slot);

// Where a packed column's value lies in a row and how long it is.
inline const unsigned char* PackedValueOf(const ColumnDesc& column, const unsigned char* row) {
  return row + Load16(row + column.offset + kPackedOffset);
}
inline std::uint16_t PackedLengthOf(const ColumnDesc& column, const unsigned char* row) {
  return Load16(row + column.offset + kPackedLength);
}

// Rounds a part's length up to even.
inline std::uint64_t EvenBytes(std::uint64_t n) { return n + (n & 1); }

// --- Readers ---------------------------------------------------------------

// What UnpackStoredValue does with a value the host refused to unpack.
ETovBoolean RefuseUnpackedValue(CTovData* into);

// Unpacks a class-9 column of `row` into `into` (the column's prototype
// normally), reading no further than the value's stored length. Bytes the
// host refuses to unpack never pass for the value `into` held before: 40971
// is reported (thrown when the account asks for it) and `into` is made null.
// Inline: walks over a packed column unpack every row.
inline ETovBoolean UnpackStoredValue(const ColumnDesc& column, const unsigned char* row, CTovData* into) {
  CTovObjPack pack;
  pack.setBuffer(const_cast<unsigned char*>(PackedValueOf(column, row)), PackedLengthOf(column, row));
  if (into->unpackValueFrom(pack) == eTovTrue) return eTovTrue;
  return RefuseUnpackedValue(into);
}

// The null test of a column of a stored row, by its class: eTovTrue,
// eTovFalse, or eTovUnknown for a class outside 1 to 9. Class 9 unpacks into
// the column's prototype and asks isNull (host codes pass through). Inline:
// a count asks it of every row.
inline ETovBoolean StoredValueIsNull(const ColumnDesc& column, const unsigned char* row) {
  if (HasNullMarker(column.storageClass)) {
    return SlotIsNull(column.storageClass, row + column.offset) ? eTovTrue : eTovFalse;
  }
  if (column.storageClass != kClassPacked) return eTovUnknown;
  UnpackStoredValue(column, row, column.prototype);
  return column.prototype->isNull() == eTovTrue ? eTovTrue : eTovFalse;
}

// Reads the slot of a fixed-part class (1 to 6), not null, into `out`, which
// is of the column's type (class 1: any numeric value).
ETovBoolean ReadFixedSlot(std::uint16_t storageClass, const unsigned char* slot, CTovData* out);

// Whether column `column` of `row` has a variable part: a non-null text or
// bit string, or any packed value. *bytes gets what the part occupies (a
// text with its terminating zero, bits or a packed value padded to even); the
// part starts at the offset in the slot's first 16-bit word.
bool StoredPart(const ColumnDesc& column, const unsigned char* row, std::uint64_t* bytes);

// The number of bytes a stored row occupies, read from its own slots: the end
// of its furthest live part, that is the fixed part or, beyond it, the end of
// a non-null text (2 + its size), bit string or packed value, each padded to
// even. A part that updateColumn made null keeps its place but no longer
// counts, while a later part still does. `columns` limits the columns read.
std::uint32_t StoredRowLength(const TTabState& descriptor, const unsigned char* row, int columns);

// Whether the stored rows `a` and `b`, both laid out by `layout`, hold the
// same bytes wherever the row format writes them: each slot's fields, but
// never the unused and padding bytes (which stay as the allocator left them)
// nor a part's offset (where it lies); each text, bit string and packed
// value byte for byte. Rows that differ only in what a comparison takes as
// equal (case under a collation, -0 and +0, a zone, a packed value stored
// otherwise) are not the same. No host calls.
bool StoredRowsIdentical(const TTabState& layout, const unsigned char* a, const unsigned char* b);

// --- Writers ---------------------------------------------------------------
// Each writer reads every part of the value it needs before it writes a
// byte, so a host call that throws leaves the destination as it was.

// The bytes a value of `column` adds to a stored row beyond its slot (0 for
// null and for classes 1 to 6), or -1 when the value is refused, its code
// reported: 40971 for a missing value, one not of the column's type, one the
// column cannot take or a bit string over 65,535 bits; 2560 for a column that
// cannot be stored. Class 9 leaves the value in the column's prototype.
std::int64_t StoredPartBytes(const ColumnDesc& column, const CTovData* v);

// Writes `v` as column `column` of the row at `row`: its slot and, for a
// non-null text or bit string and for every packed value, its variable part at
// row + *part, never past row + size; *part moves past the part. False when
// the value cannot be written within `size` or the host refuses its text,
// bits or packed form. A class outside 1 to 9 reports 2560 and, without an
// exception, leaves the slot and gives true.
bool WriteStoredValue(const ColumnDesc& column, const CTovData& v, unsigned char* row, std::uint64_t* part,
                      std::uint64_t size);

// Writes the slot of a fixed-part class (1 to 6) from a non-null value of the
// column's type; classes 2 to 6 read all of the value's components first.
void WriteFixedSlot(std::uint16_t storageClass, unsigned char* slot, const CTovData& v);

// The variable-part writers behind WriteStoredValue, for a non-null value
// (a packed value may be null): each writes the part at row + *part, its
// offset and lengths into the column's slot, and advances *part.
bool WriteTextPart(const ColumnDesc& column, const CTovChar& text, unsigned char* row, std::uint64_t* part,
                   std::uint64_t size);
bool WriteBitsPart(const ColumnDesc& column, const CTovData& bits, unsigned char* row, std::uint64_t* part,
                   std::uint64_t size);
bool WritePackedPart(const ColumnDesc& column, const CTovData& v, unsigned char* row, std::uint64_t* part,
                     std::uint64_t size);

// Copies the value of column `from` of the stored row `row` into the row at
// `dest`, laid out by `to` (a column of the same class): its slot byte for
// byte (null markers travel with it) and, for a non-null text, bit string or
// packed value, its part at dest + *part with the slot's offset word set to
// it; *part moves past the part (even). A bit string's or packed value's
// padding byte is not written. REQUIRES: dest + *part has room for the part
// (StoredPart's bytes).
void CopyStoredValue(const ColumnDesc& from, const unsigned char* row, const ColumnDesc& to, unsigned char* dest,
                     std::uint64_t* part);

// Gives a packed column's prototype the value `v`; a value the prototype
// cannot take is stored as null only when it is null itself. False otherwise.
bool TakePackedValue(CTovData* prototype, const CTovData& v);

}  // namespace tmptbl
