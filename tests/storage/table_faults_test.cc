// A table's whole life under faults: create, fill across several arena
// blocks and a directory page, copy, assign and read, with each allocation
// failing in turn and, separately, each host call throwing in turn, in both
// account modes. Every failure must come out as a code or a failure result,
// nothing may leak, and the rows committed before the failure still read
// back. Throws are swept over the whole life of a small table, and over the
// page-crossing part of a larger one (its first rows inserted before the
// injection is armed), so that the sweep stays linear in the table's size.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "foundation/error_codes.h"
#include "storage/table_impl.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::TablePtr;

constexpr int kLongRows = 20;   // rows of ~8 KB: they span three blocks
constexpr int kSmallTable = 30;
constexpr int kPageTable = 520;  // crosses the first directory page
constexpr int kArmBeforePage = 510;

std::u16string TextOf(int k) {
  return std::u16string(k < kLongRows ? 4000 : 3, static_cast<char16_t>(u'a' + k % 26));
}

struct Row {
  std::int64_t id;
  std::u16string text;
  bool operator==(const Row& other) const { return id == other.id && text == other.text; }
};

std::vector<Row> Expected(int rows) {
  std::vector<Row> all;
  for (int k = 0; k < rows; ++k) all.push_back({k * 1000003LL, TextOf(k)});
  return all;
}

// Every row of a two-column table; nullopt when a read fails.
std::optional<std::vector<Row>> ReadAll(CTovTempTable& t) {
  std::vector<Row> rows;
  for (bool ok = t.First() == eTovTrue; ok; ok = t.Next() == eTovTrue) {
    CTovInteger id;
    CTovChar text;
    if (t.getColumn(0, &id) != eTovTrue || t.getColumn(1, &text) != eTovTrue) return std::nullopt;
    rows.push_back({id.getValue(), text.Text().c_str()});
  }
  return rows;
}

// Where the scenario got to, for the checks after a failure.
struct Progress {
  bool created = false;
  int inserted = 0;
  bool committed = false;
  int failedStep = -1;  // 0 create, 1 start, 2 insert, 3 commit, 4 copy, 5 assign, 6 read
  int code = 0;
};

// Runs the scenario until its first failure. `t` ends as the scenario left
// it; the copies are destroyed before returning. A code from the test's own
// host values (outside the table's operations) ends it as step -2.
Progress RunSteps(TablePtr& t, Progress& p, int rowCount, int armAt,
                  const std::function<void()>& arm);

Progress RunScenario(TablePtr& t, int rowCount, int armAt, const std::function<void()>& arm) {
  Progress p;
  if (armAt == 0) arm();
  try {
    return RunSteps(t, p, rowCount, armAt, arm);
  } catch (int code) {
    p.failedStep = -2;
    p.code = code;
    return p;
  }
}

// Reads rows 0, the last of the first page, the first of the second and the
// last: enough to reach both pages without a sweep over every row.
bool ReadSample(CTovTempTable& t, const std::vector<Row>& rows) {
  for (long long r : {0LL, 511LL, 512LL, static_cast<long long>(rows.size()) - 1}) {
    if (r >= static_cast<long long>(rows.size())) continue;
    CTovInteger id;
    CTovChar text;
    if (t.Absolute(r) != eTovTrue || t.getColumn(0, &id) != eTovTrue || t.getColumn(1, &text) != eTovTrue) {
      return false;
    }
    const Row& want = rows[static_cast<std::size_t>(r)];
    if (id.getValue() != want.id || std::u16string(text.Text().c_str()) != want.text) return false;
  }
  return true;
}

Progress RunSteps(TablePtr& t, Progress& p, int rowCount, int armAt, const std::function<void()>& arm) {
  auto step = [&](int index, auto&& call) {
    try {
      if (call()) return true;
    } catch (int code) {
      p.code = code;
    }
    p.failedStep = index;
    return false;
  };
  t.reset(new CTovTempTable());
  if (!t || TableAccess::Impl(*t) == nullptr) {
    p.failedStep = 0;
    return p;
  }
  CTovInteger idProto;
  CTovChar textProto;
  CTovRow columns(2);
  if (columns.ColNum() != 2) {
    p.failedStep = 0;
    return p;
  }
  columns[0].setData(&idProto);
  columns[1].setData(&textProto);
  if (!step(0, [&] { return t->Create(CTovUcStr(u"faults"), columns) == eTovTrue; })) return p;
  p.created = true;
  if (!step(1, [&] { return t->StartInsert() == eTovTrue; })) return p;
  const std::vector<Row> rows = Expected(rowCount);
  for (const Row& r : rows) {
    if (p.inserted == armAt && armAt != 0) arm();
    bool ok = step(2, [&] {
      CTovInteger id(r.id);
      CTovChar text(r.text.c_str());
      CTovIRow values(2);
      if (values.ColNum() != 2 || text.isNull() == eTovTrue) return false;
      values.set(0, &id);
      values.set(1, &text);
      return t->Insert(values) == eTovTrue;
    });
    if (!ok) return p;
    ++p.inserted;
  }
  if (!step(3, [&] { return t->CommitInsert() == eTovTrue; })) return p;
  p.committed = true;
  TablePtr copy;
  if (!step(4, [&] {
        copy.reset(new CTovTempTable(*t));
        return copy && TableAccess::Impl(*copy) != nullptr;
      })) {
    return p;
  }
  TablePtr assigned;
  if (!step(5, [&] {
        assigned.reset(new CTovTempTable());
        if (!assigned) return false;
        *assigned = *t;
        return TableAccess::Impl(*assigned) != nullptr;
      })) {
    return p;
  }
  step(6, [&] { return ReadSample(*copy, rows) && ReadSample(*assigned, rows); });
  return p;
}

void CheckAfterFailure(const Progress& p, CTovTempTable* t, int rowCount, bool raise, bool throwing) {
  if (p.failedStep == -2) return;  // the test's own value failed
  if (!raise && !throwing) {
    // Told not to throw, the library throws nothing of its own.
    EXPECT_EQ(p.code, 0) << "step " << p.failedStep;
  }
  if (p.code != 0 && !throwing) {
    // Missing memory is the only code an allocation failure can raise.
    EXPECT_EQ(p.code, kNoMemory) << "step " << p.failedStep;
  }
  if (t == nullptr || TableAccess::Impl(*t) == nullptr) return;
  // What was inserted or committed before the failure reads back.
  if (p.committed || p.inserted > 0) {
    auto rows = ReadAll(*t);
    if (rows) {
      EXPECT_EQ(*rows, Expected(p.committed ? rowCount : p.inserted));
    } else {
      EXPECT_GE(p.failedStep, 6);  // the failure was in a read itself
    }
  }
}

// The two lives swept: a small table's whole life, and the part of a larger
// one's that crosses the first directory page (its first rows inserted
// before the injection is armed).
struct Life {
  const char* name;
  int rows;
  int armAt;
};
constexpr Life kLives[] = {{"whole life of a small table", kSmallTable, 0},
                           {"across the first page", kPageTable, kArmBeforePage}};

// Sweeps one kind of injection (armed by `arm(host, n)`) over both lives, in
// both account modes, until a run sees none.
template <typename Arm>
void Sweep(bool throwing, Arm arm) {
  for (const Life& life : kLives) {
    for (bool raise : {true, false}) {
      for (long n = 0;; ++n) {
        SCOPED_TRACE(testing::Message() << life.name << " raise=" << raise << " n=" << n);
        HostTestScope host(raise);
        TablePtr t;
        Progress p = RunScenario(t, life.rows, life.armAt, [&] { arm(host, n); });
        const bool injected = host.InjectedFailures() != 0;
        host.Disarm();
        if (!injected) {
          EXPECT_EQ(p.failedStep, -1);
          break;
        }
        CheckAfterFailure(p, t.get(), life.rows, raise, throwing);
        t.reset();
      }
    }
  }
}

TEST(TableFaults, EachFailedAllocationIsClean) {
  Sweep(false, [](HostTestScope& host, long n) { host.FailAllocationAfter(n); });
}

TEST(TableFaults, EachThrowingHostCallIsClean) {
  Sweep(true, [](HostTestScope& host, long n) { host.ThrowAfter(HostOp::kAny, n, kColumnNotStorable); });
}

}  // namespace
}  // namespace tmptbl
