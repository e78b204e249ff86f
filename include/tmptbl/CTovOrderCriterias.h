// CTovOrderCriterias.h: a list of sort keys.
//
// A fixed number of slots, each a criterion: a column number, a direction and
// a collation. Slot 0 is the major key. Fill every slot before the list is
// handed to a table (CTovTempTable::initSort, setCriteria), which keeps a
// copy of its own: the caller's list may go as soon as the call returns.
//
// Failure: the setters and getters report 40968 (the list has no array: its
// allocation failed) and 40971 (index not below the count) by the host's
// account: the int code is thrown when CheckGlobalAccount(0) is non-zero,
// otherwise the call returns false and writes nothing.
#pragma once

#include <cstdint>

#include "KySqlData.h"
#include "tmptbl/export.h"

// Direction of a sort key: eTovDescending (-1) sorts the column descending
// (nulls last); any other value ascending. The library writes eTovAscending.
enum ETovOrderSpec : std::int32_t {
  eTovDescending = -1,
  eTovAscending = 1,
};

namespace tmptbl {
struct CriteriaAccess;
}

class TMPTBL_API CTovOrderCriterias : public CTovObject {
 public:
  // The collation word that means "the column's own collation".
  static constexpr TovULong kColumnCollation = 0xFFFFFFFFu;

  // A list of `count` slots, holding unspecified values until set. Never lets
  // an int code out: without memory the list has no array, and its count is
  // `count` (when the account answers 0) or 0 (when it asks for codes).
  explicit CTovOrderCriterias(unsigned int count);
  // The copy has the source's count and an array of its own holding the
  // source's records; when that array cannot be taken (or the source has
  // none) the copy has the count and no array. Never lets a code out.
  CTovOrderCriterias(const CTovOrderCriterias& other);
  // As the copy constructor, after giving back this list's array.
  CTovOrderCriterias& operator=(const CTovOrderCriterias& other);
  ~CTovOrderCriterias() override;

  // Stores (column, direction, kColumnCollation) in slot `index`.
  ETovBoolean setCriteria(unsigned int index, unsigned int column, ETovOrderSpec direction);
  ETovBoolean setCriteria(unsigned int index, unsigned int column, ETovOrderSpec direction,
                          TovULong collation);
  // Reads slot `index`; a null out-pointer is an argument error (40971).
  ETovBoolean getCriteria(unsigned int index, unsigned int* column,
                          ETovOrderSpec* direction) const;
  ETovBoolean getCriteria(unsigned int index, unsigned int* column, ETovOrderSpec* direction,
                          TovULong* collation) const;
  // The number of slots (also when there is no array).
  unsigned int getNumCrit() const;

 private:
  friend struct tmptbl::CriteriaAccess;

  // One slot: three unsigned 32-bit words.
  struct Criterion {
    std::uint32_t column;
    std::uint32_t direction;  // an ETovOrderSpec; 0xFFFFFFFF descending
    std::uint32_t collation;  // kColumnCollation: the column's own
  };
  static_assert(sizeof(Criterion) == 12, "a criterion record is 12 bytes");

  // Gives this list `other`'s count and a new array holding its records, or
  // none (also when `other` has none). Never lets a code out.
  void CopyRecordsFrom(const CTovOrderCriterias& other);
  // Takes the array for the current count, holding `records` when given;
  // false when an int code arrived (kept in), leaving no array.
  bool TakeArray(const Criterion* records);
  // The setters' and getters' shared check: array present (40968), index
  // below the count (40971); false after reporting the code.
  bool SlotUsable(unsigned int index) const;

  Criterion* criteria_;  // owned; from TovMemoryMalloc; null without memory
  unsigned int count_;   // number of slots
};
