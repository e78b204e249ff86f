// A table's implementation record, and the test's way in to it.
//
// The record is what a CTovTempTable is: its row directory (owned), its
// handles on the shared arena and descriptor (owned handles, shared state),
// its sort keys (owned), its fill state and its sorting mode. Taken from the
// host allocator and set field by field; every part is installed as soon as
// it exists, so that releasing a half-built record reads no garbage.
#pragma once

#include <cstdint>
#include <memory>

#include "tmptbl/CTovTempTable.h"

namespace tmptbl {

struct RowDirectory;
struct KeyPrefixes;
class CTovTempStorage;
class CTovTTab;

// fillState values.
inline constexpr std::uint16_t kFillEmpty = 0xFFFF;   // no readable rows
inline constexpr std::uint16_t kFillInserting = 0;    // insert phase open
inline constexpr std::uint16_t kFillFilled = 1;       // committed with rows

struct TempTableImpl {
  RowDirectory* directory;         // owned; null until StartInsert
  CTovTempStorage* storage;        // owned handle on the shared arena
  CTovTTab* descriptor;            // owned handle on the shared descriptor
  CTovOrderCriterias* criteria;    // owned; the sort keys last given
  std::uint16_t fillState;         // kFillEmpty, kFillInserting, kFillFilled
  std::uint16_t sortMode;          // sorting mode word (table sorting)
  std::uint32_t keysGeneration;    // moves whenever the sort keys or the sorting phase change
  KeyPrefixes* prefixes;           // owned: one host block (order/key_prefixes.h); may be null
  std::uint32_t* sortScratch;      // owned: one host block, a sort's working memory,
                                   // 3 words a row (order/tie_ranks.h); may be null
  std::int64_t sortScratchRows;    // rows the working memory has room for
};

// A new record with every field at its initial value; null without memory.
TempTableImpl* ImplNew();
// Releases a record and everything it owns: directory, storage handle,
// descriptor handle, criteria, the record. Null is ignored. Never lets an int
// code out.
void ImplDestroy(TempTableImpl* impl);

// Owns a record being built: released with everything it holds unless it
// is handed on (release()), also when a code unwinds past it.
struct ImplRelease {
  void operator()(TempTableImpl* impl) const { ImplDestroy(impl); }
};
using ImplPtr = std::unique_ptr<TempTableImpl, ImplRelease>;

// Reaches a table's private parts, for the library's internals and tests.
struct TableAccess {
  static TempTableImpl* Impl(const CTovTempTable& table) { return table.impl_; }
  static void SetImpl(CTovTempTable& table, TempTableImpl* impl) { table.impl_ = impl; }
  // Whether the table's sort engine has its stacks (it cannot sort without).
  static bool CanSort(const CTovTempTable& table) { return table.HasStacks(); }
  // The table's own operations for the engine, bypassing any override.
  static int Compare(CTovTempTable& t, TovLong i, TovLong j) { return t.CTovTempTable::compare(i, j); }
  static void Exchange(CTovTempTable& t, TovLong i, TovLong j) { t.CTovTempTable::exchange(i, j); }
  static int PairOrder(CTovTempTable& t, TovLong i, TovLong j) { return t.CTovTempTable::PairOrder(i, j); }
  static int SetBounds(CTovTempTable& t, TovLong lo, TovLong hi) { return t.CTovTempTable::setbounds(lo, hi); }
  static int GetBounds(CTovTempTable& t, TovLong* lo, TovLong* hi) { return t.CTovTempTable::getbounds(lo, hi); }
};

}  // namespace tmptbl
