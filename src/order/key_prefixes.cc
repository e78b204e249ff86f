// Key prefixes: planning, encoding, building and the validity checks.
#include "order/key_prefixes.h"

#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "order/criteria_access.h"
#include "storage/arena.h"
#include "storage/stored_row.h"

namespace tmptbl {

bool g_keyPrefixesEnabled = true;

namespace {

constexpr unsigned kPrefixBytes = 8;
constexpr unsigned char kNullMarker = 0, kValueMarker = 1;
constexpr unsigned kUnbounded = 0xFFFF;  // text and bits: what is left

// Field width of a class, marker included.
unsigned FieldWidth(std::uint16_t storageClass) {
  switch (storageClass) {
    case kClassDouble:
    case kClassDayTime:
    case kClassTime:
    case kClassPacked:
      return 1 + 8;
    case kClassYearMonth:
      return 1 + 5;
    case kClassDate:
      return 1 + 6;
    case kClassTimestamp:
      return 1 + 6 + 8;
    default:
      return kUnbounded;
  }
}

void PutBigEndian(std::uint64_t value, unsigned bytes, unsigned char* out) {
  for (unsigned k = 0; k < bytes; ++k) out[k] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - k)));
}

// A double's bits in an order where unsigned comparison is the double's
// order; -0 is taken as +0, as the comparison does. False for a NaN.
bool OrderedDouble(double d, std::uint64_t* out) {
  if (d != d) return false;
  if (d == 0) d = 0;
  const auto bits = std::bit_cast<std::uint64_t>(d);
  *out = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
  return true;
}

bool PutDouble(double d, unsigned char* out) {
  std::uint64_t ordered;
  if (!OrderedDouble(d, &ordered)) return false;
  PutBigEndian(ordered, 8, out);
  return true;
}

// The value bytes of a non-null key (after the marker) into `out`, which has
// room for `room` bytes and is cleared. False when this row's value has no
// order-preserving form.
bool PutValue(const PrefixPlan& plan, const PrefixKey& key, const unsigned char* row, unsigned char* out,
              unsigned room) {
  const ColumnDesc& column = *key.column;
  const unsigned char* slot = row + column.offset;
  switch (column.storageClass) {
    case kClassDouble:
      return PutDouble(LoadDouble(slot), out);
    case kClassYearMonth: {
      const std::uint32_t magnitude = Load32(slot + kYmMagnitude);
      const bool negative = Load32(slot + kYmSign) == 1 && magnitude != 0;
      const std::int64_t value = negative ? -std::int64_t{magnitude} : std::int64_t{magnitude};
      PutBigEndian(static_cast<std::uint64_t>(value + (std::int64_t{1} << 32)), 5, out);
      return true;
    }
    case kClassDayTime: {
      const double magnitude = LoadDouble(slot + kDtMagnitude);
      if (!(magnitude >= 0)) return false;  // NaN, or a magnitude the sign rule reads otherwise
      const bool negative = Load32(slot + kDtSign) == 1 && magnitude != 0;
      return PutDouble(negative ? -magnitude : magnitude, out);
    }
    case kClassDate:
      PutBigEndian(Load32(slot + kDateMajor), 4, out);
      PutBigEndian(Load16(slot + kDateMinor), 2, out + 4);
      return true;
    case kClassTime:
      return PutDouble(LoadDouble(slot + kTimeOfDay), out);
    case kClassTimestamp:
      PutBigEndian(Load32(slot + kTsMajor), 4, out);
      PutBigEndian(Load16(slot + kTsMinor), 2, out + 4);
      return PutDouble(LoadDouble(slot + kTsTimeOfDay), out + 6);
    case kClassChar: {
      const auto* text = reinterpret_cast<const TovUcChar*>(row + Load16(slot));
      return plan.sortKey(key.collation, text, out, room) != kTovNoSortKey;
    }
    case kClassBits: {
      const std::uint64_t bytes = (std::uint64_t{Load16(slot + kBitsBitLength)} + 7) / 8;
      std::memcpy(out, row + Load16(slot + kBitsOffset), bytes < room ? bytes : room);
      return true;
    }
    default:
      return false;
  }
}

// Whether the key's value in `row` is null; for a packed key, unpacks it
// into the column's prototype first (false in *ok when it will not unpack).
bool KeyIsNull(const ColumnDesc& column, const unsigned char* row, bool* ok) {
  *ok = true;
  if (column.storageClass != kClassPacked) return SlotIsNull(column.storageClass, row + column.offset);
  CTovObjPack pack;
  pack.setBuffer(const_cast<unsigned char*>(PackedValueOf(column, row)), PackedLengthOf(column, row));
  if (column.prototype->unpackValueFrom(pack) != eTovTrue) {
    *ok = false;
    return false;
  }
  return column.prototype->isNull() == eTovTrue;
}

// A packed key's value, unpacked by KeyIsNull, as an ordered double.
bool PutPackedNumber(const ColumnDesc& column, unsigned char* out) {
  double d = 0;
  if (column.prototype->getDouble(&d) != eTovTrue) return false;
  return PutDouble(d, out);
}

// Whether a key of this column can be encoded for any row.
bool Encodable(const ColumnDesc& column, TovULong collation, SortKeyFunction sortKey,
               PackedSortKeyFunction packedKey) {
  switch (column.storageClass) {
    case kClassChar: {
      if (sortKey == nullptr) return false;
      static const TovUcChar kEmpty[] = {0};
      unsigned char none = 0;
      return sortKey(collation, kEmpty, &none, 0) != kTovNoSortKey;
    }
    case kClassPacked:
      if (column.prototype == nullptr || column.prototype2 == nullptr) return false;
      return packedKey != nullptr || column.prototype->isNumeric() == eTovTrue;
    default:
      return column.storageClass >= kClassDouble && column.storageClass <= kClassBits;
  }
}

KeyPrefixes* TakeBlock(std::int64_t capacity) {
  static_assert(sizeof(KeyPrefixes) % alignof(PrefixPlan) == 0 && sizeof(PrefixPlan) % alignof(std::uint64_t) == 0,
                "the plan and the prefixes follow the record aligned");
  const std::size_t bytes = sizeof(KeyPrefixes) + sizeof(PrefixPlan) +
                            static_cast<std::size_t>(capacity) * (sizeof(std::uint64_t) + sizeof(std::uint32_t));
  auto* block = static_cast<KeyPrefixes*>(TovMemoryMalloc(bytes));
  if (block == nullptr) return nullptr;
  block->capacity = capacity;
  block->lo = 0;
  block->hi = -1;
  block->built = false;
  block->ranked = false;
  block->ranking = GroupRanking{};
  block->generation = 0;
  block->updates = 0;
  block->directory = nullptr;
  block->criteria = nullptr;
  block->plan = new (block + 1) PrefixPlan();
  block->keys = reinterpret_cast<std::uint64_t*>(block->plan + 1);
  block->ranks = reinterpret_cast<std::uint32_t*>(block->keys + capacity);
  return block;
}

}  // namespace

bool PlanPrefixes(const CTovTTab* descriptor, const CTovOrderCriterias& criteria, PrefixPlan* plan,
                  unsigned firstKey) {
  plan->count = 0;
  plan->exactKeys = 0;
  plan->firstKey = firstKey;
  plan->sortKey = HostSortKey();
  plan->packedKey = HostPackedSortKey();
  const auto* records = CriteriaAccess::Records(criteria);
  if (records == nullptr) return false;
  const unsigned count = CriteriaAccess::Count(criteria);
  const auto columns = static_cast<unsigned>(TTabColNum(descriptor));
  unsigned room = kPrefixBytes;
  bool varying = false;  // a field of varying length was planned
  for (unsigned k = firstKey; k < count && plan->count < PrefixPlan::kMaxKeys && room > 0; ++k) {
    // The comparison stops at a column the table does not have: so does the plan.
    if (records[k].column >= columns) break;
    const ColumnDesc* column = TTabColumn(descriptor, static_cast<int>(records[k].column));
    const TovULong collation =
        records[k].collation == CTovOrderCriterias::kColumnCollation ? column->collation : records[k].collation;
    if (!Encodable(*column, collation, plan->sortKey, plan->packedKey)) break;
    const bool hostKey = column->storageClass == kClassPacked && plan->packedKey != nullptr;
    plan->keys[plan->count++] = PrefixKey{column, CriteriaAccess::Descending(records[k]), collation, hostKey};
    // A field of varying length: each row's own length tells whether later
    // keys follow, so they are planned on; none is whole in every row.
    if (hostKey) {
      varying = true;
      continue;
    }
    const unsigned width = FieldWidth(column->storageClass);
    if (varying) {
      if (width == kUnbounded) break;  // takes what is left: nothing may follow it
      continue;
    }
    if (width > room) break;  // cut: nothing may follow it
    room -= width;
    // The stored word keeps the first 62 bits: a field that ends in the
    // last byte is not whole.
    const bool whole = column->storageClass != kClassPacked && room >= 1;
    if (whole && plan->exactKeys == plan->count - 1) ++plan->exactKeys;
  }
  return plan->count > 0;
}

bool EncodePrefix(const PrefixPlan& plan, const unsigned char* row, std::uint64_t* prefix, int* wholeKeys) {
  StoredValueAt values[PrefixPlan::kMaxKeys];
  for (int k = 0; k < plan.count; ++k) values[k] = {plan.keys[k].column, row};
  return EncodeKeyPrefix(plan, values, prefix, wholeKeys);
}

bool EncodeKeyPrefix(const PrefixPlan& plan, const StoredValueAt* keys, std::uint64_t* prefix, int* wholeKeys) {
  unsigned char bytes[kPrefixBytes] = {};
  unsigned used = 0;
  int whole = 0;
  bool going = true;  // every key so far whole: the next one may follow
  for (int k = 0; k < plan.count && used < kPrefixBytes && going; ++k) {
    PrefixKey key = plan.keys[k];
    key.column = keys[k].column;  // the same column, perhaps another layout
    const unsigned char* row = keys[k].row;
    const unsigned room = kPrefixBytes - used;
    unsigned char* out = bytes + used;
    bool ok = true;
    const bool null = KeyIsNull(*key.column, row, &ok);
    if (!ok) return false;
    // The field's full width, and how much of it the prefix holds.
    unsigned width = 0;
    if (key.hostKey) {
      width = 1;  // a null value's field is its marker alone
      if (!null) {
        const TovULong length = plan.packedKey(key.column->prototype, out + 1, room - 1);
        if (length == kTovNoSortKey) return false;
        width = length < room ? 1 + static_cast<unsigned>(length) : room + 1;  // wider than what is left: cut
      }
    } else {
      width = FieldWidth(key.column->storageClass);
      if (!null) {
        unsigned char value[1 + 6 + 8] = {};  // the widest bounded field
        const unsigned field = width < room ? width : room;
        if (width == kUnbounded) {
          if (!PutValue(plan, key, row, out + 1, field - 1)) return false;
        } else {
          const bool put = key.column->storageClass == kClassPacked ? PutPackedNumber(*key.column, value)
                                                                    : PutValue(plan, key, row, value, width - 1);
          if (!put) return false;
          std::memcpy(out + 1, value, field - 1);
        }
      }
    }
    const unsigned field = width < room ? width : room;
    out[0] = null ? kNullMarker : kValueMarker;
    if (null) std::memset(out + 1, 0, field - 1);  // the rest of a null's field stays 0
    if (key.descending) {
      for (unsigned b = 0; b < field; ++b) out[b] = static_cast<unsigned char>(~out[b]);
    }
    used += field;
    // The stored word keeps the first 62 bits: a field that ends in the last
    // byte is not whole. A packed number's double proves nothing equal.
    const bool held = width != kUnbounded && width <= room && used < kPrefixBytes &&
                      !(key.column->storageClass == kClassPacked && !key.hostKey);
    if (held) ++whole;
    going = held;
  }
  if (wholeKeys != nullptr) *wholeKeys = whole;
  std::uint64_t value = 0;
  for (unsigned char b : bytes) value = value << 8 | b;
  *prefix = (value >> 1 | kPrefixPresent) & ~kPrefixExact;
  return true;
}

void ReservePrefixes(TempTableImpl* impl) {
  if (!g_keyPrefixesEnabled || impl->directory == nullptr) return;
  const std::int64_t rows = impl->directory->rowCount;
  if (impl->prefixes == nullptr || impl->prefixes->capacity < rows) {
    TovMemoryFree(impl->prefixes);
    impl->prefixes = nullptr;
    impl->prefixes = TakeBlock(rows);
  }
  if (impl->prefixes != nullptr) ReserveRankMemory(impl, rows);
}

void PreparePrefixes(TempTableImpl* impl, TovLong lo, TovLong hi, Ranking ranking) {
  KeyPrefixes* p = impl->prefixes;
  if (!g_keyPrefixesEnabled || p == nullptr || impl->criteria == nullptr || impl->directory == nullptr) return;
  if (std::int64_t{hi} - lo + 1 < kPrefixMinRows || hi >= p->capacity) return;
  // Valid prefixes over the range say nothing of the order of this group:
  // they stay, and the group is sorted the engine's way.
  p->ranking = GroupRanking{};
  if (PrefixesValidOver(impl, lo, hi)) return;
  p->built = false;
  p->ranked = false;
  if (!PlanPrefixes(impl->descriptor, *impl->criteria, p->plan)) return;
  // A host code from here on leaves `built` false: the prefixes are dropped.
  const RowDirectory* dir = impl->directory;
  for (TovLong q = lo; q <= hi; ++q) {
    std::uint64_t prefix = 0;
    p->keys[q] = EncodePrefix(*p->plan, RowDirAddress(dir, q), &prefix) ? prefix : 0;
  }
  if (ranking != Ranking::kTies) {
    p->ranking = RankGroup(impl, *p->plan, p->keys, p->ranks, lo, hi, ranking == Ranking::kWholeTwins);
    p->ranked = p->ranking.ranked;
  } else {
    p->ranked = RankTies(impl, *p->plan, p->keys, p->ranks, lo, hi);
  }
  p->lo = lo;
  p->hi = hi;
  p->generation = impl->keysGeneration;
  p->updates = ArenaUpdates(impl);
  p->directory = dir;
  p->criteria = impl->criteria;
  p->built = true;
}

void ExchangePrefixes(TempTableImpl* impl, TovLong i, TovLong j) {
  KeyPrefixes* p = impl->prefixes;
  if (p == nullptr || !p->built) return;
  const bool iIn = i >= p->lo && i <= p->hi, jIn = j >= p->lo && j <= p->hi;
  if (iIn != jIn) {
    p->built = false;
    return;
  }
  if (!iIn) return;
  std::swap(p->keys[i], p->keys[j]);
  std::swap(p->ranks[i], p->ranks[j]);
}

void NewKeysGeneration(TempTableImpl* impl, Carry carry) {
  KeyPrefixes* p = impl->prefixes;
  const bool carried = carry == Carry::kValid && p != nullptr && p->built && PrefixesValidOver(impl, p->lo, p->hi);
  ++impl->keysGeneration;
  if (carried) p->generation = impl->keysGeneration;
}

bool PrefixesComparable(const TempTableImpl* a, const TempTableImpl* b) {
  if (!PrefixesCurrent(a) || !PrefixesCurrent(b)) return false;
  // Current prefixes were built under the plans kept with them.
  const PrefixPlan &pa = *a->prefixes->plan, &pb = *b->prefixes->plan;
  if (pa.count != pb.count || pa.packedKey != pb.packedKey || pa.sortKey != pb.sortKey) return false;
  for (int k = 0; k < pa.count; ++k) {
    const PrefixKey &x = pa.keys[k], &y = pb.keys[k];
    if (x.descending || y.descending || x.collation != y.collation || x.hostKey != y.hostKey ||
        x.column->storageClass != y.column->storageClass || x.column->offset != y.column->offset) {
      return false;
    }
  }
  return true;
}

void EnableKeyPrefixes(bool on) { g_keyPrefixesEnabled = on; }

}  // namespace tmptbl
