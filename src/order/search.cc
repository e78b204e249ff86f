// Key search: the first row of a sorted table whose key columns equal a key
// row, found by bisection and a walk back over earlier equal rows.
//
// A key value is compared with the stored value of its criterion's column by
// the rules of the stored row comparison; a null key value equals a stored
// null (unlike SQL's =, so that a key can name the null group) and sorts
// after nothing else. Text keys compare under the collation that the SQL
// rules derive from the column's and the key's coercibility; when that is not
// the collation the column is ordered by, the rows are not in the bisection's
// order and the first match is found by a forward scan from row 0.
//
// A key's text or bits are taken once per criterion into a buffer on the
// stack, or into a block from the host when they are longer (the common case
// takes no memory); the block goes back on every way out.
#include <cstdint>
#include <cstring>

#include "foundation/guarded.h"
#include "foundation/report.h"
#include "order/criteria_access.h"
#include "order/row_compare.h"
#include "order/table_sort.h"
#include "storage/descriptor.h"
#include "storage/row_directory.h"
#include "storage/stored_row.h"
#include "storage/table_impl.h"

namespace tmptbl {
namespace {

constexpr TovULong kColumnCollation = CTovOrderCriterias::kColumnCollation;
constexpr std::size_t kTextBufferUnits = 256;   // 255 characters and the zero
constexpr std::size_t kBitBufferBytes = 8192;   // the longest stored bit string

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

// A key's text or bits, held for one criterion at a time.
class KeyBuffer {
 public:
  KeyBuffer() = default;
  KeyBuffer(const KeyBuffer&) = delete;
  KeyBuffer& operator=(const KeyBuffer&) = delete;
  ~KeyBuffer() { Release(); }

  bool Holds(unsigned criterion) const { return criterion_ == criterion; }
  // Room for `bytes` bytes for `criterion`: the stack buffer or a block.
  // Null when no block is given.
  unsigned char* Reserve(unsigned criterion, std::uint64_t bytes, unsigned char* local,
                         std::size_t localBytes) {
    Release();
    unsigned char* room = local;
    if (bytes > localBytes) {
      block_ = bytes <= SIZE_MAX ? static_cast<unsigned char*>(TovMemoryMalloc(static_cast<std::size_t>(bytes)))
                                 : nullptr;
      room = block_;
    }
    if (room != nullptr) criterion_ = criterion;
    data_ = room;
    return room;
  }
  const unsigned char* data() const { return data_; }
  void Release() {
    TovMemoryFree(block_);
    block_ = nullptr;
    data_ = nullptr;
    criterion_ = kNone;
  }

  TovULong collation = 0;  // text: the collation the key compares under
  std::uint64_t bits = 0;  // bits: the key's bit count

 private:
  static constexpr unsigned kNone = 0xFFFFFFFFu;
  unsigned char* block_ = nullptr;  // owned
  unsigned char* data_ = nullptr;
  unsigned criterion_ = kNone;
};

// One search: the table, the key and the key's buffers.
class KeySearch {
 public:
  KeySearch(TempTableImpl* impl, const CTovIRow& key) : impl_(impl), key_(key) {}

  // Whether the last comparisons found the rows out of the bisection's order
  // (a text key compared under another collation than its column's).
  bool outOfOrder() const { return outOfOrder_; }
  // The code that ends the search (0 while it goes on): 40971 for a key value
  // not of its column's type or whose text or bits cannot be taken, 40968
  // when a buffer cannot be had. The search reports it once, on its way out.
  int failure() const { return failure_; }

  // The row at position p against the key: negative when the row sorts
  // first. A collation conflict is reported here (14248; without an
  // exception the key compares under collation 0).
  int CompareRow(TovLong p) {
    const unsigned char* row = RowDirAddress(impl_->directory, p);
    const auto* records = CriteriaAccess::Records(*impl_->criteria);
    const unsigned count = CriteriaAccess::Count(*impl_->criteria);
    const auto columns = static_cast<unsigned>(TTabColNum(impl_->descriptor));
    for (unsigned k = 0; k < count; ++k) {
      if (records == nullptr) {
        ReportCode(kNoMemory);  // unreadable criterion: counts as equal
        continue;
      }
      if (records[k].column >= columns) return 0;
      const ColumnDesc& column = *TTabColumn(impl_->descriptor, static_cast<int>(records[k].column));
      int c = CompareValue(k, records[k].collation, column, row, *key_[static_cast<int>(k)]);
      if (failure_ != 0) return 0;
      if (c != 0) {
        const int sign = c > 0 ? 1 : -1;  // a text comparison may give any int
        return records[k].direction == 0xFFFFFFFFu ? -sign : sign;
      }
    }
    return 0;
  }

 private:
  // The stored value of `column` in `row` against key value `key`.
  int CompareValue(unsigned k, TovULong collation, const ColumnDesc& column, const unsigned char* row,
                   const CTovData& key) {
    if (column.storageClass == kClassPacked) {
      UnpackStoredValue(column, row, column.prototype);
      return ComparePackedValues(*column.prototype, key);
    }
    const ETovBoolean storedNull = StoredValueIsNull(column, row);
    if (storedNull == eTovUnknown) return 0;
    const bool keyNull = key.isNull() == eTovTrue;
    // Checked against a stored null too, so that a key of another type is
    // refused whichever rows the bisection meets.
    double number = 0;
    if (!keyNull && !KeyFitsColumn(key, column.storageClass, &number)) return Fail(kBadArgument);
    if (storedNull == eTovTrue) return keyNull ? 0 : -1;
    if (keyNull) return 1;
    const unsigned char* slot = row + column.offset;
    switch (column.storageClass) {
      case kClassDouble:
        return CompareDoubles(LoadDouble(slot), number);
      case kClassYearMonth: {
        const auto& ym = static_cast<const CTovYM&>(key);
        const std::uint32_t m = Load32(slot + kYmMagnitude);
        return SignedMagnitudeOrder(Load32(slot + kYmSign) == 1 && m != 0,
                                    ym.getSign() == 1 && ym.getMagnitude() != 0,
                                    CompareUnsigned<std::uint32_t>(m, ym.getMagnitude()));
      }
      case kClassDayTime: {
        const auto& dt = static_cast<const CTovDT&>(key);
        const double m = LoadDouble(slot + kDtMagnitude);
        return SignedMagnitudeOrder(Load32(slot + kDtSign) == 1 && m != 0,
                                    dt.getSign() == 1 && dt.getMagnitude() != 0,
                                    CompareDoubles(m, dt.getMagnitude()));
      }
      case kClassDate:
        return CompareDate(slot + kDateMajor, slot + kDateMinor, static_cast<const CTovDate&>(key));
      case kClassTime:
        return CompareDoubles(LoadDouble(slot + kTimeOfDay), static_cast<const CTovTime&>(key).getTimeOfDay());
      case kClassTimestamp: {
        const auto& ts = static_cast<const CTovTimestamp&>(key);
        int r = CompareDate(slot + kTsMajor, slot + kTsMinor, ts.DatePart());
        return r != 0 ? r : CompareDoubles(LoadDouble(slot + kTsTimeOfDay), ts.TimePart().getTimeOfDay());
      }
      case kClassChar:
        return CompareText(k, collation, column, row, static_cast<const CTovChar&>(key));
      case kClassBits:
        return CompareBits(k, row, slot, key);
      default:
        return 0;
    }
  }

  // Whether a non-null key value is of the type its column holds: classes 2
  // to 8 by the host's predicate, class 1 when it gives a number (into
  // *number). Its components are read only after this.
  static bool KeyFitsColumn(const CTovData& key, std::uint16_t storageClass, double* number) {
    if (!ValueOfClass(key, storageClass)) return false;
    return storageClass != kClassDouble || key.getDouble(number) == eTovTrue;
  }

  static int CompareDate(const unsigned char* major, const unsigned char* minor, const CTovDate& key) {
    int r = CompareUnsigned<std::uint32_t>(Load32(major), key.getMajor());
    return r != 0 ? r : CompareUnsigned(Load16(minor), key.getMinor());
  }

  int CompareText(unsigned k, TovULong criterionCollation, const ColumnDesc& column,
                  const unsigned char* row, const CTovChar& key) {
    if (!text_.Holds(k) && !TakeText(k, criterionCollation, column, key)) return 0;
    const auto* stored = reinterpret_cast<const TovUcChar*>(row + Load16(row + column.offset));
    return TovUcCiStrcmpB(text_.collation, stored, reinterpret_cast<const TovUcChar*>(text_.data()));
  }

  // Copies the key's text for criterion k and settles its collation.
  bool TakeText(unsigned k, TovULong criterionCollation, const ColumnDesc& column, const CTovChar& key) {
    TovULong collation = criterionCollation;
    if (criterionCollation == kColumnCollation) {
      if (!DeriveCollation(column.coercibility, column.collation, key.Coercibility(), key.CollIdent(),
                           &collation)) {
        ReportCode(kCollationConflict);
        collation = 0;
      }
      if (collation != column.collation) outOfOrder_ = true;
    }
    const TovULong size = key.Text().Size();
    unsigned char* room = text_.Reserve(k, size == 0 ? 2 : size, textLocal_, sizeof textLocal_);
    if (room == nullptr) return Fail(kNoMemory);
    auto* text = reinterpret_cast<TovUcChar*>(room);
    if (size == 0) {
      text[0] = 0;  // no text is the empty text
    } else if (key.Text().getToUcChar(text, size) != eTovTrue) {
      text_.Release();
      return Fail(kBadArgument);
    }
    text_.collation = collation;
    return true;
  }

  int CompareBits(unsigned k, const unsigned char* row, const unsigned char* slot, const CTovData& key) {
    if (!bits_.Holds(k) && !TakeBits(k, key)) return 0;
    const std::int64_t r = CompareBitStrings(row + Load16(slot + kBitsOffset), Load16(slot + kBitsBitLength),
                                             bits_.data(), bits_.bits);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }

  bool TakeBits(unsigned k, const CTovData& key) {
    const TovULong capacity = key.bitLength();
    const std::uint64_t bytes = (static_cast<std::uint64_t>(capacity) + 7) / 8;
    unsigned char* room = bits_.Reserve(k, bytes, bitsLocal_, sizeof bitsLocal_);
    if (room == nullptr) return Fail(kNoMemory);
    TovULong got = 0;
    if (key.getBits(room, capacity, &got) != eTovTrue || got > capacity) {
      bits_.Release();
      return Fail(kBadArgument);
    }
    bits_.bits = got;
    return true;
  }

  // Ends the search with `code`; 0 (false) for the comparison in progress.
  int Fail(int code) {
    failure_ = code;
    return 0;
  }

  TempTableImpl* impl_;
  const CTovIRow& key_;
  bool outOfOrder_ = false;
  int failure_ = 0;
  KeyBuffer text_;
  KeyBuffer bits_;
  alignas(TovUcChar) unsigned char textLocal_[kTextBufferUnits * sizeof(TovUcChar)];
  unsigned char bitsLocal_[kBitBufferBytes];
};

// The first row that matches the key, by scanning from row 0; -1 for none
// (or when the search fails).
TovLong ScanForMatch(KeySearch& search, const RowDirectory* dir) {
  for (TovLong p = 0; p < dir->rowCount; ++p) {
    const int c = search.CompareRow(p);
    if (search.failure() != 0) return -1;
    if (c == 0) return p;
  }
  return -1;
}

// The first matching row: by bisection and the walk back over earlier equal
// rows, or by a scan when the key's collation leaves the rows out of order.
// -1 for none (or when the search fails).
TovLong FindFirstMatch(KeySearch& search, const RowDirectory* dir) {
  TovLong lo = 0, hi = dir->rowCount - 1;
  TovLong mid = hi >> 1;
  while (lo <= hi) {
    const int c = search.CompareRow(mid);
    if (search.failure() != 0) return -1;
    if (search.outOfOrder()) return ScanForMatch(search, dir);
    if (c == 0) {
      TovLong first = mid;
      while (first > 0 && search.CompareRow(first - 1) == 0 && search.failure() == 0) --first;
      return search.failure() != 0 ? -1 : first;
    }
    if (c > 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
    mid = static_cast<TovLong>((static_cast<std::int64_t>(lo) + hi) >> 1);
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
  const std::int32_t cursor = dir->cursor;
  unsigned char* const current = dir->current;
  auto putCursorBack = [&] {
    dir->cursor = cursor;
    dir->current = current;
  };
  GuardedOp<ETovBoolean> op(eTovFalse);
  return op.Run(
      [&] {
        KeySearch search(impl, key);
        const TovLong first = FindFirstMatch(search, dir);
        if (search.failure() != 0) {
          putCursorBack();
          return op.Fail(search.failure());
        }
        if (first < 0) {
          putCursorBack();
          return op.Leave(eTovFalse);
        }
        RowDirMoveCursor(dir, first);
        return op.Leave(eTovTrue);
      },
      [&](int code) {
        putCursorBack();
        return PassOn(code);
      });
}
