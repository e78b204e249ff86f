// Stress program for the limits a long-running engine meets: a table filled
// to the row directory's capacity, a row larger than a block's row area, and
// ten million rows with all keys equal and all keys distinct through sorting,
// isuniq and Distinct, timed at 1, 2, 4 and 8 million rows. Prints its
// figures and the peak memory; exits non-zero when a limit is not reported
// as it should be.
// Not part of the test run: it takes minutes and several hundred megabytes.
//
//   limits_stress [--skip-capacity]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KySqlData.h"
#include "KySqlDataTesting.h"
#include "tmptbl/error_codes.h"
#include "tmptbl/tmptbl.h"

namespace {

// 65,535 directory pages of 512 rows.
constexpr TovLong kDirectoryCapacity = 65535 * 512;
// A block's row area: 61,440 bytes less the link word.
constexpr std::size_t kRowArea = 61440 - 8;

int failures = 0;

void Expect(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    ++failures;
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakResidentMiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Calls `f`, turning an int code into its value (0 when none came).
template <typename F>
int CodeOf(F&& f) {
  try {
    f();
  } catch (int code) {
    return code;
  }
  return 0;
}

// A table of one year-month column (an 8-byte fixed slot, compared in place).
std::unique_ptr<CTovTempTable> NewMonthsTable() {
  std::unique_ptr<CTovTempTable> t(new CTovTempTable());
  CTovYM type;
  CTovRow columns(1);
  columns[0].setData(&type);
  if (t->Create(CTovUcStr(u"months"), columns) != eTovTrue || t->StartInsert() != eTovTrue) return nullptr;
  return t;
}

bool InsertMonths(CTovTempTable& t, TovULong months) {
  CTovYM value(months, 0);
  CTovIRow row(1);
  row.set(0, &value);
  return t.Insert(row) == eTovTrue;
}

TovULong MonthsAt(CTovTempTable& t, TovLong row) {
  CTovYM out;
  if (t.Absolute(row) != eTovTrue || t.getColumn(0, &out) != eTovTrue) return 0xFFFFFFFFu;
  return out.getMagnitude();
}

// initSort, the group-wise sort over every row, termSort; the sort's result
// (the first duplicate run, or the row count).
TovLong SortByMonths(CTovTempTable& t) {
  CTovOrderCriterias byMonths(1);
  byMonths.setCriteria(0, 0, eTovAscending);
  t.initSort(byMonths, eTovSortGroupsSearchable);
  const TovLong first = t.utl_WaveOrderH(eTovWaveSortRuns, 0, t.getRowQty() - 1);
  t.termSort();
  return first;
}

bool SortedSample(CTovTempTable& t) {
  const TovLong n = t.getRowQty();
  TovULong last = 0;
  for (TovLong p = 0; p < n; p += 1 + n / 4096) {
    const TovULong m = MonthsAt(t, p);
    if (m < last) return false;
    last = m;
  }
  return MonthsAt(t, n - 1) >= last;
}

// Fills a table to the directory's capacity; the next row is refused with
// 40968, and the table still reads, sorts and searches.
void Capacity() {
  std::printf("== directory capacity (%ld rows)\n", static_cast<long>(kDirectoryCapacity));
  std::unique_ptr<CTovTempTable> t = NewMonthsTable();
  Expect(t != nullptr, "capacity table created");
  if (!t) return;
  auto start = std::chrono::steady_clock::now();
  bool filled = true;
  for (TovLong r = 0; r < kDirectoryCapacity && filled; ++r) {
    filled = InsertMonths(*t, static_cast<TovULong>(kDirectoryCapacity - 1 - r) % 1000003u);
  }
  std::printf("insert %ld rows: %.2f s\n", static_cast<long>(kDirectoryCapacity), Seconds(start));
  Expect(filled, "every row up to the capacity inserted");
  const int code = CodeOf([&] { InsertMonths(*t, 1); });
  std::printf("next Insert: code %d (%s)\n", code, TovErrorName(code));
  Expect(code == kTovNoMemory, "the row beyond the capacity gets 40968");
  {
    // The same row with the account answering 0. The scope's leak check
    // would count the arena block the refused row may have opened.
    HostSetLeakReporter([](std::int64_t, std::size_t) {});
    HostTestScope account(false);
    Expect(!InsertMonths(*t, 1), "the row beyond the capacity is refused without codes too");
  }
  Expect(t->CommitInsert() == eTovTrue, "commit");
  Expect(t->getRowQty() == kDirectoryCapacity, "row count at the capacity");
  Expect(MonthsAt(*t, kDirectoryCapacity - 1) == 0, "the last row reads back");
  start = std::chrono::steady_clock::now();
  SortByMonths(*t);
  std::printf("sort %ld rows: %.2f s\n", static_cast<long>(kDirectoryCapacity), Seconds(start));
  Expect(SortedSample(*t), "sorted");
  CTovYM key(500000, 0);
  CTovIRow keyRow(1);
  keyRow.set(0, &key);
  start = std::chrono::steady_clock::now();
  const bool found = t->Search(keyRow) == eTovTrue;
  std::printf("Search: %s at row %ld, %.6f s\n", found ? "found" : "not found", static_cast<long>(t->getRowNum()),
              Seconds(start));
  Expect(found && MonthsAt(*t, t->getRowNum()) == 500000, "Search finds the key");
  Expect(t->getRowNum() == 0 || MonthsAt(*t, t->getRowNum() - 1) < 500000, "Search finds the first match");
  std::printf("peak resident memory: %ld MiB; host live bytes: %zu MiB\n", PeakResidentMiB(),
              HostLiveBytes() >> 20);
}

// A row one code unit past the row area is refused with 40968; the largest
// row that fits is stored and reads back.
void LargestRow() {
  std::printf("== row area (%zu bytes)\n", kRowArea);
  std::unique_ptr<CTovTempTable> t(new CTovTempTable());
  CTovChar type(u"");
  CTovRow columns(1);
  columns[0].setData(&type);
  t->Create(CTovUcStr(u"texts"), columns);
  t->StartInsert();
  // A stored text takes its 2-byte slot, its code units and a zero.
  const std::size_t fits = (kRowArea - 2) / 2 - 1;
  for (std::size_t units : {fits, fits + 1}) {
    std::u16string text(units, u'x');
    CTovChar value(text.c_str());
    CTovIRow row(1);
    row.set(0, &value);
    bool ok = false;
    const int code = CodeOf([&] { ok = t->Insert(row) == eTovTrue; });
    std::printf("text of %zu units (row of %zu bytes): %s, code %d\n", units, 2 + 2 * (units + 1),
                ok ? "stored" : "refused", code);
    Expect(ok == (units == fits), "only the row that fits is stored");
    Expect(units == fits || code == kTovNoMemory, "the larger row gets 40968");
  }
  t->CommitInsert();
  CTovChar out;
  Expect(t->getRowQty() == 1 && t->First() == eTovTrue && t->getColumn(0, &out) == eTovTrue &&
             out.Text().Length() == fits,
         "the largest row reads back");
}

// The peer: std::sort of references to n 8-byte rows laid out one after
// the other, as the arena lays them out, by the same key.
double PeerSort(TovLong n, bool distinct) {
  std::vector<std::uint64_t> rows(static_cast<std::size_t>(n));
  for (TovLong r = 0; r < n; ++r) {
    rows[r] = distinct ? static_cast<std::uint32_t>(r) * 2654435761u : 7u;
  }
  std::vector<const std::uint64_t*> refs(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) refs[r] = &rows[r];
  const auto start = std::chrono::steady_clock::now();
  std::sort(refs.begin(), refs.end(), [](const std::uint64_t* a, const std::uint64_t* b) { return *a < *b; });
  return Seconds(start);
}

// Sorting, isuniq and Distinct of n rows whose keys are all equal or all
// distinct.
void Scale(const char* name, TovLong n, bool distinct) {
  std::unique_ptr<CTovTempTable> t = NewMonthsTable();
  for (TovLong r = 0; r < n; ++r) {
    // Distinct keys in a scattered order: r times an odd constant, mod 2^32.
    InsertMonths(*t, distinct ? static_cast<TovULong>(static_cast<std::uint32_t>(r) * 2654435761u) : 7u);
  }
  t->CommitInsert();
  CTovTempTable unsorted(*t);  // isuniq gets the same rows in insertion order
  CTovTempTable forDistinct(*t);  // and so does Distinct
  auto start = std::chrono::steady_clock::now();
  const TovLong first = SortByMonths(*t);
  const double sort = Seconds(start);
  Expect(SortedSample(*t), "sorted");
  Expect(first == (distinct ? n : 0), "first duplicate run");
  start = std::chrono::steady_clock::now();
  const bool unique = unsorted.isuniq(0, n - 1) == eTovTrue;
  const double uniq = Seconds(start);
  Expect(unique == distinct, "isuniq");
  start = std::chrono::steady_clock::now();
  const std::unique_ptr<CTovTempTable> once(forDistinct.Distinct());
  const double dist = Seconds(start);
  Expect(once != nullptr && once->getRowQty() == (distinct ? n : 1), "Distinct");
  const double peer = PeerSort(n, distinct);
  const double nlogn = static_cast<double>(n) * std::log2(static_cast<double>(n));
  std::printf(
      "%-9s %9ld  sort %7.3f s (%5.1f ns per n log n, %4.1fx std::sort)  isuniq %7.3f s (%5.1f ns)  "
      "Distinct %7.3f s (%5.1f ns)\n",
      name, static_cast<long>(n), sort, sort * 1e9 / nlogn, sort / peer, uniq, uniq * 1e9 / nlogn, dist,
      dist * 1e9 / nlogn);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const bool skipCapacity = argc > 1 && std::strcmp(argv[1], "--skip-capacity") == 0;
  LargestRow();
  std::printf("== sort, isuniq and Distinct, one year-month key\n");
  for (TovLong n : {1000000, 2000000, 4000000, 8000000, 10000000}) {
    Scale("equal", n, false);
    Scale("distinct", n, true);
  }
  std::printf("peak resident memory: %ld MiB\n", PeakResidentMiB());
  if (!skipCapacity) Capacity();
  std::printf(failures == 0 ? "all limits held\n" : "%d limits not held\n", failures);
  return failures == 0 ? 0 : 1;
}
