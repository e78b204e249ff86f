// The shipped library as an engine links it: the shared tmptbl (tmptbl.dll on
// Windows) rather than the library's objects that the other tests hold. A
// table's life through the exported classes alone (create, fill, sort by a
// descending key, read back), with each allocation failing in turn and each
// host call throwing in turn, in both account modes. A code raised inside the
// library, or thrown by the host below it, must reach this program through
// the library's frames; nothing may leak. On Windows every DLL and program
// carries its own copy of the GCC runtime, so this is where unwinding from
// one module into another shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "KySqlDataTesting.h"
#include "tmptbl/error_codes.h"
#include "tmptbl/tmptbl.h"

namespace {

constexpr int kHostCode = 12345;  // a code of the host's own, not the library's
const std::vector<std::int64_t> kInput = {20, -7, 31, 5};
const std::vector<std::int64_t> kDescending = {31, 20, 5, -7};

// How the life ended: the rows read back in the cursor's order when it ran
// to its end; else the code caught here (0 for a failure result).
struct Outcome {
  bool finished = false;
  int code = 0;
  std::vector<std::int64_t> rows;
};

// False at the first step that reports failure.
bool Live(CTovTempTable& t, std::vector<std::int64_t>* rows) {
  CTovInteger proto;
  CTovRow columns(1);
  if (columns.ColNum() != 1) return false;
  columns[0].setData(&proto);
  if (t.Create(CTovUcStr(u"shipped"), columns) != eTovTrue) return false;
  if (t.StartInsert() != eTovTrue) return false;
  for (std::int64_t v : kInput) {
    CTovInteger value(v);
    CTovIRow row(1);
    if (row.ColNum() != 1) return false;
    row.set(0, &value);
    if (t.Insert(row) != eTovTrue) return false;
  }
  if (t.CommitInsert() != eTovTrue) return false;
  CTovOrderCriterias byValue(1);
  if (byValue.getNumCrit() != 1) return false;
  byValue.setCriteria(0, 0, eTovDescending);
  if (t.initSort(byValue, eTovSortGroupsSearchable) != eTovTrue) return false;
  const TovLong last = t.getRowQty() - 1;
  if (t.utl_WaveOrderH(4, 0, last) == 0x7FFFFFFF) return false;
  if (t.termSort() != eTovTrue) return false;
  for (bool ok = t.First() == eTovTrue; ok; ok = t.Next() == eTovTrue) {
    CTovInteger value;
    if (t.getColumn(0, &value) != eTovTrue) return false;
    rows->push_back(value.getValue());
  }
  return true;
}

Outcome RunLife() {
  Outcome out;
  try {
    std::unique_ptr<CTovTempTable> t(new CTovTempTable());
    if (!t) return out;
    out.finished = Live(*t, &out.rows);
  } catch (int code) {
    out.code = code;
  }
  return out;
}

// Sweeps one kind of injection, armed by `arm(host, n)`, in both account
// modes until a run sees none. `thrown` is the code the injection throws
// (0: an allocation failure, which throws nothing itself). A failure in the
// test's own host values ends a life too, with a failure result or the code,
// so the sweep asks for the codes' arrival only once per mode.
template <typename Arm>
void Sweep(int thrown, Arm arm) {
  for (bool raise : {true, false}) {
    int arrived = 0;  // lives that ended with a code caught here
    for (std::int64_t n = 0;; ++n) {
      SCOPED_TRACE(testing::Message() << "raise=" << raise << " n=" << n);
      HostTestScope host(raise);  // and checks that nothing leaked
      arm(host, n);
      const Outcome out = RunLife();
      if (host.InjectedFailures() == 0) {
        ASSERT_TRUE(out.finished);
        EXPECT_EQ(out.rows, kDescending);
        break;
      }
      if (out.code != 0) ++arrived;
      if (thrown == 0) {
        // Missing memory is the only code an allocation failure raises, and
        // only when the account asks for codes.
        EXPECT_EQ(out.code, raise && out.code != 0 ? kTovNoMemory : 0);
      } else if (out.code != 0) {
        EXPECT_TRUE(out.code == thrown || out.code == kTovNoMemory) << out.code;
      }
    }
    if (raise || thrown != 0) {
      EXPECT_GT(arrived, 0) << "raise=" << raise;
    }
  }
}

TEST(SharedLibrary, EachFailedAllocationReachesTheCaller) {
  Sweep(0, [](HostTestScope& host, std::int64_t n) { host.FailAllocationAfter(n); });
}

TEST(SharedLibrary, EachThrowingHostCallReachesTheCaller) {
  Sweep(kHostCode, [](HostTestScope& host, std::int64_t n) { host.ThrowAfter(HostOp::kAny, n, kHostCode); });
}

}  // namespace
