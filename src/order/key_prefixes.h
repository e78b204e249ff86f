// Key prefixes: for each position of a group about to be sorted, an 8-byte
// number whose order never contradicts the row comparison under the table's
// criteria, so that most comparisons are decided without reading the stored
// rows (which lie at random addresses once sorted) or calling the host.
//
// Safety rules:
//  - Order. A row that sorts before another never has a greater prefix, and
//    a later key's bytes follow in the prefix only after an earlier key that
//    was encoded exactly. Two different prefixes decide; equal prefixes go to
//    the stored rows. A position whose keys cannot be encoded (NaN, a packed
//    value that will not unpack or gives no double, a text without a host sort
//    key, ...) has no prefix, and its comparisons take the full way.
//  - Freshness. Prefixes are used only while the table's keys generation,
//    criteria list, directory and the arena's update count are those they
//    were built under, and only for positions inside the range they cover;
//    exchange moves them with the rows and drops them when a row would leave
//    the range.
//  - Memory. The block is taken before a sort (initSort, and the sorts into
//    runs), never during one; without it the sort runs the full way, with the
//    same calls and result. A host code while building drops the prefixes and
//    goes on to the caller as it would from the comparison.
//
// Layout of a prefix: the criteria's keys one after another, each a field of
// a marker byte (0 null, 1 a value: nulls first) and the value's bytes in an
// order-preserving form, all of the field's bytes inverted for a descending
// key; bytes left after the last key are 0. Widths: double, time, day-time
// interval 1 + 8; year-month interval 1 + 5; date 1 + 6; timestamp
// 1 + 6 + 8; text and bits take what is left. A packed value takes 1 + the
// length of its host sort key (TovPackedSortKey, which no key of the column
// begins another of), or 1 alone when null: a field whose length varies row
// by row, which later keys may still follow, since rows that share its bytes
// share its length. Without the host's key a packed number is 1 + 8, its
// double, which proves no two values equal: nothing follows it. A key wider
// than what is left is cut there, and no key follows it.
#pragma once

#include <cstdint>

#include "KySqlData.h"
#include "foundation/host_sort_key.h"
#include "foundation/tuning.h"
#include "order/tie_ranks.h"
#include "storage/arena.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/table_impl.h"
#include "tmptbl/CTovOrderCriterias.h"

namespace tmptbl {

// A stored prefix: the top bit says that the position has one, the other
// bits are the encoded keys shifted right by one (cut by a bit: still in
// order), with bit 0 taken by the exact flag (order/tie_ranks.h), which only
// ranking sets. A position without a prefix holds 0. One word a position, so
// that a comparison reads two words of one array.
inline constexpr std::uint64_t kPrefixPresent = std::uint64_t{1} << 63;

struct PrefixPlan;

// One host block: this record, the plan the prefixes were built under, then
// `capacity` prefixes and `capacity` ranks. Positions index the arrays
// directly.
struct KeyPrefixes {
  std::int64_t capacity;          // positions 0..capacity-1 have room
  TovLong lo, hi;                 // the covered positions, once built
  bool built;                     // false: nothing here may be read
  bool ranked;                    // the words hold tie ranks (order/tie_ranks.h)
  std::uint32_t generation;       // the table's keysGeneration when built
  std::uint64_t updates;          // the arena's update count when built
  const RowDirectory* directory;  // the directory they describe (borrowed)
  const CTovOrderCriterias* criteria;  // the list they encode (borrowed): a list
                                       // moved in without a new generation is caught too
  std::uint64_t* keys;            // into the block: stored prefixes, 0 for none
  std::uint32_t* ranks;           // into the block: the tie rank of a position whose
                                  // prefix has the exact flag (order/tie_ranks.h)
  PrefixPlan* plan;               // into the block: what built them, read only while `built`
                                  // (the key search encodes its key under it, without planning again)
  GroupRanking ranking;           // what ranking the group lo..hi whole found (RankGroup), for the
                                  // table's own sort of it; its sorted positions are read only
                                  // before anything moves a row
};

// Makes sure the table has a prefix block with room for every row, taking
// one (and giving back a smaller one) when needed; without memory the table
// has none. Changes no prefix's validity otherwise. Host codes from the
// allocator pass to the caller.
void ReservePrefixes(TempTableImpl* impl);

// Builds the prefixes of positions lo..hi under the table's criteria, unless
// those are already valid and cover the range. Nothing without a block, for
// a range under kPrefixMinRows, or when the first key cannot be encoded for
// any row. Ties are ranked where a sample shows them, or, for a group that
// the table will order itself (`wholeRanking`: order/ranked_sort.h), every
// position is ranked. REQUIRES: 0 <= lo <= hi < rowCount.
enum class Ranking {
  kTies,         // where a sample shows ties
  kWhole,        // every position
  kWholeTwins,   // every position, rows found equal checked byte for byte too
};
void PreparePrefixes(TempTableImpl* impl, TovLong lo, TovLong hi, Ranking ranking = Ranking::kTies);

// Whether prefixes are built and read at all (tests turn them off).
extern bool g_keyPrefixesEnabled;

// The arena's update count (0 without an arena).
inline std::uint64_t ArenaUpdates(const TempTableImpl* impl) {
  const StorageState* state = impl->storage != nullptr ? impl->storage->state() : nullptr;
  return state != nullptr ? state->updates : 0;
}

// Whether the table's prefixes were built under what the table has now and
// cover lo..hi. Inline: every comparison of a sort asks.
inline bool PrefixesValidOver(const TempTableImpl* impl, TovLong lo, TovLong hi) {
  const KeyPrefixes* p = impl->prefixes;
  return g_keyPrefixesEnabled && p != nullptr && p->built && p->generation == impl->keysGeneration &&
         p->criteria == impl->criteria && p->directory == impl->directory && p->updates == ArenaUpdates(impl) &&
         lo >= p->lo && hi <= p->hi;
}

// Whether the table's prefixes may be read for positions i and j now, and
// both have one.
inline bool PrefixesUsable(const TempTableImpl* impl, TovLong i, TovLong j) {
  if (!PrefixesValidOver(impl, i < j ? i : j, i < j ? j : i)) return false;
  return (impl->prefixes->keys[i] & impl->prefixes->keys[j] & kPrefixPresent) != 0;
}

// What ComparePrefixes answers when the rows themselves must be compared.
inline constexpr int kPrefixesTie = 2;

// The order of the rows at i and j as their prefixes tell it: -1 or 1, 0
// for rows the prefixes prove equal, kPrefixesTie when they cannot tell.
// REQUIRES: PrefixesUsable.
inline int ComparePrefixes(const TempTableImpl* impl, TovLong i, TovLong j) {
  const std::uint64_t a = impl->prefixes->keys[i], b = impl->prefixes->keys[j];
  if (a != b) return a < b ? -1 : 1;
  if ((a & kPrefixExact) == 0) return kPrefixesTie;
  const std::uint32_t ra = impl->prefixes->ranks[i], rb = impl->prefixes->ranks[j];
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// The bits of a stored prefix that hold keys: all but the exact flag.
inline constexpr std::uint64_t kPrefixValueBits = ~kPrefixExact;

// The prefix-word rule for words made apart (two operands' prefixes, a
// search key's and a row's): their keys alone, the exact flag masked (a
// rank says something only within the block that gave it), compared as
// unsigned. -1 or 1 decide the rows' order (the safety rule "order"); 0
// says nothing, and the rows must be compared. Both words must have been
// made under plans that encode every key alike.
inline int ComparePrefixWords(std::uint64_t a, std::uint64_t b) {
  a &= kPrefixValueBits;
  b &= kPrefixValueBits;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Moves the prefixes with the rows that exchange swaps at i and j; when only
// one of them lies inside the covered range, the prefixes are dropped.
void ExchangePrefixes(TempTableImpl* impl, TovLong i, TovLong j);

// A new keys generation for the table: every prefix built before is stale,
// except, with Carry::kValid, prefixes that were valid and that the change
// does not touch (termSort closes a phase without changing keys or order).
enum class Carry { kNone, kValid };
void NewKeysGeneration(TempTableImpl* impl, Carry carry = Carry::kNone);

// The plan of a prefix under a criteria list: what each key contributes.
struct PrefixKey {
  const ColumnDesc* column;
  bool descending;
  TovULong collation;  // text: the effective collation
  bool hostKey;        // a packed value, by the host's sort key (a field of varying length)
};
struct PrefixPlan {
  static constexpr int kMaxKeys = 8;  // a key takes at least a byte
  PrefixKey keys[kMaxKeys];
  int count = 0;  // 0: no prefix can be made
  unsigned firstKey = 0;  // the criterion of keys[0]; the plan covers firstKey..firstKey+count-1
  // Leading keys whose whole field the stored prefix holds in an exact form
  // in every row (fixed-size values, up to the first field of varying
  // length): rows with equal prefixes are equal in these keys. A row may
  // hold more keys whole (EncodeKeyPrefix tells how many).
  int exactKeys = 0;
  SortKeyFunction sortKey = nullptr;  // the host's, when a text key is planned
  PackedSortKeyFunction packedKey = nullptr;  // the host's, when a packed key is planned by it
};

// Planning and encoding, for the build and the key search: the plan of
// `criteria` over `descriptor` (host calls: isNumeric of each packed key's
// prototype when the host has no packed sort key), and one row's prefix
// under it (host calls for packed keys: unpack into the column's prototype,
// isNull, then the host's sort key or getDouble), in the stored form. False
// when the row has no prefix. *wholeKeys (when given) gets how many of the
// planned keys, from the first, the row's prefix holds whole: rows with
// equal prefixes are equal in these keys.
// `firstKey` plans a prefix of the criteria from that criterion on (for
// rows known equal in the ones before).
bool PlanPrefixes(const CTovTTab* descriptor, const CTovOrderCriterias& criteria, PrefixPlan* plan,
                  unsigned firstKey = 0);
bool EncodePrefix(const PrefixPlan& plan, const unsigned char* row, std::uint64_t* prefix, int* wholeKeys = nullptr);
// A value in the stored form: the layout it is read by and the row holding it.
struct StoredValueAt {
  const ColumnDesc* column;
  const unsigned char* row;
};
// The same, with key k's value read from keys[k], each laid out as its
// planned column is but for where the slot lies (the key search keeps every
// key value in a row of its own).
bool EncodeKeyPrefix(const PrefixPlan& plan, const StoredValueAt* keys, std::uint64_t* prefix,
                     int* wholeKeys = nullptr);

// Whether the table's prefixes may be read now at all, and for position p.
inline bool PrefixesCurrent(const TempTableImpl* impl) {
  return impl->prefixes != nullptr && PrefixesValidOver(impl, impl->prefixes->lo, impl->prefixes->hi);
}
inline bool PrefixAt(const TempTableImpl* impl, TovLong p) {
  const KeyPrefixes* prefixes = impl->prefixes;
  return p >= prefixes->lo && p <= prefixes->hi && (prefixes->keys[p] & kPrefixPresent) != 0;
}

// Whether the prefixes of two tables, each current and each sorted under a
// copy of one ascending list (an operator's operands), may be compared with
// each other: their plans encode every key alike (class, slot, collation).
bool PrefixesComparable(const TempTableImpl* a, const TempTableImpl* b);

// For tests: whether prefixes are built and read at all (on by default).
void EnableKeyPrefixes(bool on);

}  // namespace tmptbl
