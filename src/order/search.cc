// Key search: the first row of a sorted table whose key columns equal a key
// row, found by bisection and a walk back over earlier equal rows.
//
// The key is written once, before the search, one entry per criterion. A
// key value of its column's type is kept in the stored form, in a row of its
// own (the column's slot at offset 0, then its part, written by the
// stored-row writers that Insert uses), and compared by the stored value
// comparison itself, so the order of every kind of value lives in one place.
// A packed column's key is compared with the stored value unpacked, by the
// host, against the key value as given: converting the key to the column's
// type could change the answer (a double 83.5 would become the integer 83).
// Its converted row is kept only where the conversion is exact, for the key
// prefix. A bit key longer than any column holds is kept as bits. A null key
// value equals a stored null (unlike SQL's =, so that a key can name the
// null group) and sorts after nothing else.
//
// Text keys compare under the collation that the SQL rules derive from the
// column's and the key's coercibility; when that is not the collation the
// column is ordered by, the rows are not in the bisection's order and the
// first match is found by a forward scan from row 0.
//
// The key lies in a buffer on the stack, with room for the longest stored
// value, or in one block from the host when it is longer (Search takes no
// memory for a key any column could hold); the block goes back on every way
// out.
//
// A sorted table's rows lie at random addresses, and a search over its key
// prefixes waits mostly for memory: for the prefix lines of its last steps,
// a directory entry, then a row. With prefixes it asks for those lines ahead
// (the last stretch's prefixes and entries at once, the rows around a tie
// together); these are hints that never change what is compared, or in
// which order.
#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/guarded.h"
#include "foundation/report.h"
#include "foundation/tuning.h"
#include "order/criteria_access.h"
#include "order/key_prefixes.h"
#include "order/row_compare.h"
#include "order/table_sort.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"

namespace tmptbl {
namespace {

constexpr TovULong kColumnCollation = CTovOrderCriterias::kColumnCollation;
// Room for the key on the stack: the longest value a column holds (a bit
// string of 65,535 bits, 8,192 bytes) beside the criteria's entries and
// ordinary values, so that only a key longer than any stored value takes a
// block from the host.
constexpr std::size_t kLocalKeyBytes = 12288;
// Criteria whose key shape is kept between the sizing and the writing.
constexpr unsigned kShapesKept = 8;

// The collation a text comparison uses, by the SQL rules for the collating
// sequence of a comparison. False when the two cannot be brought to one.
bool DeriveCollation(ETovCAttr columnAttr, TovULong columnId, ETovCAttr keyAttr, TovULong keyId,
                     TovULong* collation) {
  switch (columnAttr) {
    case eTovCoercible:
      *collation = keyId;
      return keyAttr != eTovNoCollation;
    case eTovImplicit:
      if (keyAttr == eTovExplicit) {
        *collation = keyId;
        return true;
      }
      *collation = columnId;
      return keyAttr == eTovCoercible || (keyAttr == eTovImplicit && keyId == columnId);
    case eTovNoCollation:
      *collation = keyId;
      return keyAttr == eTovExplicit;
    case eTovExplicit:
      *collation = columnId;
      return !(keyAttr == eTovExplicit && keyId != columnId);
    default:
      return false;
  }
}

// How a criterion's key value is compared with a stored value.
enum class KeyForm : std::uint8_t {
  kStoredValue,  // as a stored value: in a row of its own, the column's slot at
                 // offset 0 and its part after it, by the stored row comparison
  kHostValue,    // a packed column's: the stored value unpacked and compared
                 // with the key value itself by the host (a conversion of the
                 // key could change the answer: 83.5 would become 83)
  kLongBits,     // a bit string longer than any column holds: its bytes, by
                 // the bit-string rule (never equal to a stored value)
};

// Criterion k's key: how it compares, where its bytes lie in the key buffer,
// and the collation its text compares under.
struct KeyCriterion {
  const ColumnDesc* column;  // the table's column (borrowed)
  ColumnDesc layout;         // the column's, with its slot at offset 0 of the key's row
  const CTovData* value;     // the caller's key value (borrowed)
  std::uint64_t offset;      // of the key's row, or of its long bits, in the buffer
  std::uint64_t bits;        // kLongBits: how many
  TovULong collation;
  KeyForm form;
  bool prefixable;           // a row is written that orders as the key value does
};

// What a criterion's key value takes: its form, whether a row is written for
// it, and the bytes it occupies in the buffer; -1 bytes when the value is
// refused, its code reported.
struct KeyShape {
  KeyForm form;
  bool prefixable;
  std::int64_t bytes;
};

// Whether a packed column's prototype takes the key value without changing
// it: a null key, one of the prototype's own type, or one that the host finds
// equal to what the prototype made of it. The conversion stays in the
// prototype.
bool TakesKeyExactly(const ColumnDesc& column, const CTovData& key) {
  CTovData& prototype = *column.prototype;
  if (!TakePackedValue(&prototype, key)) return false;
  return key.typeCode() == prototype.typeCode() || prototype.isEqual(&key) == eTovTrue;
}

KeyShape ShapeOf(const ColumnDesc& column, const CTovData& value) {
  if (column.storageClass == kClassPacked) {
    if (!TakesKeyExactly(column, value)) return {KeyForm::kHostValue, false, 0};
    const std::uint64_t part = EvenBytes(column.prototype->packValueSize());
    return {KeyForm::kHostValue, true, static_cast<std::int64_t>(SlotBytes(kClassPacked) + part)};
  }
  if (column.storageClass == kClassBits && value.isNull() != eTovTrue && ValueOfClass(value, kClassBits)) {
    const std::uint64_t bits = value.bitLength();
    if (bits > kMaxStoredBits) return {KeyForm::kLongBits, false, static_cast<std::int64_t>(EvenBytes((bits + 7) / 8))};
  }
  const std::int64_t part = StoredPartBytes(column, &value);
  if (part < 0) return {KeyForm::kStoredValue, false, -1};
  return {KeyForm::kStoredValue, true, SlotBytes(column.storageClass) + part};
}

// The key, written once before the search: one entry per criterion (up to
// the first criterion that names no column of the table: the comparison
// stops there), then each key value's bytes.
class KeyRows {
 public:
  KeyRows() = default;
  KeyRows(const KeyRows&) = delete;
  KeyRows& operator=(const KeyRows&) = delete;
  ~KeyRows() { TovMemoryFree(block_); }

  // Writes every key value. 0 when done; otherwise the code that ends the
  // search: -1 when a value was refused with its code already reported
  // (40971, or 2560), 40971 when the host refused its text, bits or packed
  // form, 40968 when the buffer cannot be had. A text key whose collation
  // conflicts with its column's reports 14248 and, without an exception,
  // compares under collation 0.
  int Write(const TempTableImpl* impl, const CTovIRow& key) {
    const TTabState& state = *impl->descriptor->state();
    const auto* records = CriteriaAccess::Records(*impl->criteria);
    const unsigned count = CriteriaAccess::Count(*impl->criteria);
    used_ = 0;
    while (records != nullptr && used_ < count && records[used_].column < state.colCount) ++used_;
    // Sizes first: every value is checked before anything is taken. The
    // first criteria's shapes are kept for the writing, so that their values
    // are asked once.
    KeyShape kept[kShapesKept];
    const std::uint64_t table = std::uint64_t{used_} * sizeof(KeyCriterion);
    std::uint64_t total = table;
    for (unsigned k = 0; k < used_; ++k) {
      const KeyShape shape = ShapeOf(state.columns[records[k].column], *key[static_cast<int>(k)]);
      if (shape.bytes < 0) return -1;
      if (k < kShapesKept) kept[k] = shape;
      total += static_cast<std::uint64_t>(shape.bytes);
    }
    if (!Reserve(total)) return kNoMemory;
    std::uint64_t at = table;
    for (unsigned k = 0; k < used_; ++k) {
      const ColumnDesc& column = state.columns[records[k].column];
      const CTovData& value = *key[static_cast<int>(k)];
      const KeyShape shape = k < kShapesKept ? kept[k] : ShapeOf(column, value);
      if (shape.bytes < 0 || static_cast<std::uint64_t>(shape.bytes) > total - at) return kBadArgument;
      KeyCriterion* entry = new (criteria() + k) KeyCriterion{&column, column, &value, at, 0, 0, shape.form,
                                                              shape.prefixable};
      entry->layout.offset = 0;
      const auto bytes = static_cast<std::uint64_t>(shape.bytes);
      if (shape.form == KeyForm::kLongBits) {
        TovULong bits = 0;
        const TovULong capacity = value.bitLength();
        if (value.getBits(data_ + at, capacity, &bits) != eTovTrue || bits > capacity) return kBadArgument;
        entry->bits = bits;
      } else if (shape.prefixable) {
        std::uint64_t part = SlotBytes(column.storageClass);
        if (!WriteStoredValue(entry->layout, value, data_ + at, &part, bytes)) return kBadArgument;
      }
      entry->collation = TextCollation(records[k], column, value);
      at += bytes;
    }
    return 0;
  }

  // Criteria the key covers: comparisons stop after them.
  unsigned used() const { return used_; }

  // Criterion k's key value against the stored value of its column in `row`:
  // negative when the stored value sorts first (ascending).
  int Compare(unsigned k, const unsigned char* row) const {
    const KeyCriterion& key = criteria()[k];
    switch (key.form) {
      case KeyForm::kHostValue:
        return ComparePackedWithValue(*key.column, row, *key.value);
      case KeyForm::kLongBits:
        return CompareStoredBits(*key.column, row, data_ + key.offset, key.bits);
      case KeyForm::kStoredValue:
        break;
    }
    return CompareStoredValues(*key.column, row, key.layout, data_ + key.offset, key.collation);
  }

  // Criterion k's key in the stored form, for its prefix; false when no row
  // was written that orders as the key does.
  bool StoredForm(unsigned k, StoredValueAt* at) const {
    const KeyCriterion& key = criteria()[k];
    *at = {&key.layout, data_ + key.offset};
    return key.prefixable;
  }
  TovULong Collation(unsigned k) const { return criteria()[k].collation; }
  // Whether a text key compares under another collation than the one its
  // column is ordered by.
  bool outOfOrder() const { return outOfOrder_; }

 private:
  KeyCriterion* criteria() const { return reinterpret_cast<KeyCriterion*>(data_); }

  bool Reserve(std::uint64_t bytes) {
    if (bytes <= sizeof local_) {
      data_ = local_;
      return true;
    }
    block_ = bytes <= SIZE_MAX ? static_cast<unsigned char*>(TovMemoryMalloc(static_cast<std::size_t>(bytes)))
                               : nullptr;
    data_ = block_;
    return data_ != nullptr;
  }

  // The collation a criterion's comparison uses: its own, or for a text key
  // under the column's, the one the coercibility rules derive.
  TovULong TextCollation(const CriteriaAccess::Record& record, const ColumnDesc& column, const CTovData& value) {
    if (record.collation != kColumnCollation) return record.collation;
    if (column.storageClass != kClassChar || value.isNull() == eTovTrue) return kColumnCollation;
    const auto& text = static_cast<const CTovChar&>(value);
    TovULong collation = 0;
    if (!DeriveCollation(column.coercibility, column.collation, text.Coercibility(), text.CollIdent(),
                         &collation)) {
      ReportCode(kCollationConflict);
      collation = 0;
    }
    if (collation != column.collation) outOfOrder_ = true;
    return collation;
  }

  alignas(KeyCriterion) unsigned char local_[kLocalKeyBytes];
  unsigned char* block_ = nullptr;  // owned
  unsigned char* data_ = nullptr;
  unsigned used_ = 0;
  bool outOfOrder_ = false;
};

// One search: the table and its key rows.
class KeySearch {
 public:
  KeySearch(TempTableImpl* impl, const KeyRows& key) : impl_(impl), key_(key) {}

  // Reads the table's key prefixes where the search may: when they are
  // valid, and every text key compares under the collation its column is
  // ordered by (the prefixes' order). The key's own prefix is made here,
  // under the plan the prefixes were built by (host calls for packed keys:
  // unpack, isNull, getDouble); without one the search compares the full way.
  void UsePrefixes() {
    if (!PrefixesCurrent(impl_)) return;
    const PrefixPlan& plan = *impl_->prefixes->plan;
    if (static_cast<unsigned>(plan.count) > key_.used()) return;
    StoredValueAt keys[PrefixPlan::kMaxKeys];
    for (int k = 0; k < plan.count; ++k) {
      const TovULong c = key_.Collation(static_cast<unsigned>(k));
      if (plan.keys[k].column->storageClass == kClassChar && c != kColumnCollation && c != plan.keys[k].collation) {
        return;
      }
      if (!key_.StoredForm(static_cast<unsigned>(k), &keys[k])) return;
    }
    int whole = 0;
    usePrefixes_ = EncodeKeyPrefix(plan, keys, &keyPrefix_, &whole);
    // A key whose prefix holds every criterion whole is matched by an equal
    // row prefix alone (rows that share a prefix share its fields).
    keyWhole_ = usePrefixes_ && whole == plan.count && static_cast<unsigned>(plan.count) == key_.used();
  }

  // The row at position p against the key: negative when the row sorts
  // first, under each criterion's direction.
  int CompareRow(TovLong p) {
    if (usePrefixes_ && PrefixAt(impl_, p)) {
      const int order = ComparePrefixWords(impl_->prefixes->keys[p], keyPrefix_);
      if (order != 0 || keyWhole_) return order;
      FetchTiedRows(p);
    }
    const unsigned char* row = RowDirAddress(impl_->directory, p);
    const auto* records = CriteriaAccess::Records(*impl_->criteria);
    if (records == nullptr) {
      // Never installed by this library: each unreadable criterion reported,
      // counted as equal.
      for (unsigned k = 0; k < CriteriaAccess::Count(*impl_->criteria); ++k) ReportCode(kNoMemory);
      return 0;
    }
    for (unsigned k = 0; k < key_.used(); ++k) {
      const int c = key_.Compare(k, row);
      if (c != 0) {
        const int sign = c > 0 ? 1 : -1;  // a text comparison may give any int
        return CriteriaAccess::Descending(records[k]) ? -sign : sign;
      }
    }
    return 0;
  }

  // Whether the rows at p and q are equal under every criterion, direction
  // aside: the walk back over the rows equal to a match.
  bool SameRows(TovLong p, TovLong q) const {
    const RowDirectory* dir = impl_->directory;
    if (usePrefixes_ && PrefixAt(impl_, p) && PrefixAt(impl_, q)) {
      const int order = ComparePrefixes(impl_, p, q);
      if (order != kPrefixesTie) return order == 0;  // the prefixes (and ranks) tell
    }
    FetchWalkAhead(p, q);
    return CompareRowsUnder(impl_->descriptor, *impl_->criteria, RowDirAddress(dir, p), RowDirAddress(dir, q),
                            KeyDirection::kIgnored) == 0;
  }

  bool outOfOrder() const { return key_.outOfOrder(); }

  // Once the bisection is down to positions lo..hi, fewer than
  // kFinalStretch: starts loading all their prefixes and directory entries,
  // the lines its last steps and the comparison at a tie would otherwise
  // wait for in turn. A hint, given once; only with prefixes (without them
  // every step reads its row and its entry anyway).
  void FetchFinalStretch(TovLong lo, TovLong hi) {
    if (!usePrefixes_ || stretchFetched_ || hi - lo >= kFinalStretch || lo > hi) return;
    stretchFetched_ = true;
    const KeyPrefixes* prefixes = impl_->prefixes;
    auto fetchLinesOf = [&](TovLong p) {
      if (p >= prefixes->lo && p <= prefixes->hi) {
        FetchIntoCache(reinterpret_cast<const unsigned char*>(prefixes->keys + p));
      }
      FetchIntoCache(reinterpret_cast<const unsigned char*>(&RowDirRef(impl_->directory, p)));
    };
    for (TovLong p = lo; p < hi; p += kEntriesPerLine) fetchLinesOf(p);
    fetchLinesOf(hi);  // the last line, which a stride from lo may step over
  }

 private:
  // Whether positions p and q, both covered, hold the same prefix: rows the
  // search may compare in turn. For the fetch hints only.
  bool Tied(TovLong p, TovLong q) const { return impl_->prefixes->keys[p] == impl_->prefixes->keys[q]; }

  // On a prefix tie at p: starts loading the stored rows of the positions
  // next to p that share its prefix (up to kTiedRowsFetched either way), the
  // rows the bisection and the walk back compare next, so that their misses
  // overlap instead of following one another. A hint: it reads prefixes and
  // directory entries only, once for each stretch of ties.
  void FetchTiedRows(TovLong p) {
    if (p >= fetchedLo_ && p <= fetchedHi_) return;
    const KeyPrefixes* prefixes = impl_->prefixes;
    TovLong lo = p, hi = p;
    while (lo > prefixes->lo && p - lo < kTiedRowsFetched && Tied(p, lo - 1)) --lo;
    while (hi < prefixes->hi && hi - p < kTiedRowsFetched && Tied(p, hi + 1)) ++hi;
    for (TovLong q = lo; q <= hi; ++q) RowDirFetchAhead(impl_->directory, q);
    fetchedLo_ = lo;
    fetchedHi_ = hi;
  }

  // The walk back from p has reached q: starts loading the row it reaches
  // kRowsFetchedAhead rows later, unless the prefixes show that it stops
  // before (the common short walk then loads nothing it does not read).
  void FetchWalkAhead(TovLong p, TovLong q) const {
    const std::int64_t ahead = std::int64_t{q} - kRowsFetchedAhead;
    if (ahead < 0) return;
    const auto a = static_cast<TovLong>(ahead);
    if (usePrefixes_ && PrefixAt(impl_, p) && PrefixAt(impl_, a) && !Tied(p, a)) return;
    RowDirFetchAhead(impl_->directory, ahead);
  }

  TempTableImpl* impl_;
  const KeyRows& key_;
  bool usePrefixes_ = false;
  bool keyWhole_ = false;  // the key's prefix holds every criterion whole
  std::uint64_t keyPrefix_ = 0;
  TovLong fetchedLo_ = 0, fetchedHi_ = -1;  // the rows FetchTiedRows last asked for
  bool stretchFetched_ = false;
};

// The first row that matches the key, by scanning from row 0; -1 for none
// (or when the search fails).
TovLong ScanForMatch(KeySearch& search, const RowDirectory* dir) {
  for (TovLong p = 0; p < dir->rowCount; ++p) {
    if (search.CompareRow(p) == 0) return p;
  }
  return -1;
}

// The first matching row: by bisection and the walk back over earlier rows
// equal to the match, or by a scan when the key's collation leaves the rows
// out of order. -1 for none.
TovLong FindFirstMatch(KeySearch& search, const RowDirectory* dir) {
  if (search.outOfOrder()) return ScanForMatch(search, dir);
  TovLong lo = 0, hi = dir->rowCount - 1;
  TovLong mid = hi >> 1;
  while (lo <= hi) {
    const int c = search.CompareRow(mid);
    if (c == 0) {
      TovLong first = mid;
      while (first > 0 && search.SameRows(mid, first - 1)) --first;
      return first;
    }
    if (c > 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
    mid = static_cast<TovLong>((static_cast<std::int64_t>(lo) + hi) >> 1);
    search.FetchFinalStretch(lo, hi);
  }
  return -1;
}

// Whether the key holds a value for every criterion.
bool KeyIsComplete(const CTovIRow& key, unsigned count) {
  if (static_cast<unsigned>(key.ColNum() < 0 ? 0 : key.ColNum()) < count) return false;
  for (unsigned k = 0; k < count; ++k) {
    if (key[static_cast<int>(k)] == nullptr) return false;
  }
  return true;
}

}  // namespace
}  // namespace tmptbl

using namespace tmptbl;

ETovBoolean CTovTempTable::Search(const CTovIRow& key) {
  if (impl_ == nullptr || impl_->fillState != kFillFilled || impl_->criteria == nullptr) return eTovFalse;
  if ((impl_->sortMode & kSearchableBit) == 0) return eTovFalse;
  if (!KeyIsComplete(key, CriteriaAccess::Count(*impl_->criteria))) {
    ReportCode(kBadArgument);
    return eTovFalse;
  }
  TempTableImpl* impl = impl_;
  RowDirectory* dir = impl->directory;
  // Back on its row at entry on every way out but a match, a code included,
  // even one from the account's own exit call (the search moves no row, so
  // the row is the same).
  CursorKeeper cursor(dir);
  GuardedOp<ETovBoolean> op(eTovFalse);
  const ETovBoolean found = op.Run(
      [&] {
        KeyRows keyRows;
        const int refused = keyRows.Write(impl, key);
        if (refused != 0) return refused < 0 ? op.Reported() : op.Fail(refused);
        KeySearch search(impl, keyRows);
        if (!keyRows.outOfOrder()) search.UsePrefixes();
        const TovLong first = FindFirstMatch(search, dir);
        if (first < 0) return op.Leave(eTovFalse);
        RowDirMoveCursor(dir, first);
        return op.Leave(eTovTrue);
      },
      [](int code) { return PassOn(code); });
  if (found == eTovTrue) cursor.Keep();
  return found;
}
