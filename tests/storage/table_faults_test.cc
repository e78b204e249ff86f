// A table's whole life under faults: create, fill across several arena
// blocks and a directory page, copy, assign and read, with each allocation
// failing in turn (once, and from there on) and each host call throwing in
// turn, in every account mode. Every failure must come out as a code or a
// failure result, nothing may leak, and the rows committed before the
// failure still read back. The sweep runs over the whole life of a small
// table, and over the page-crossing part of a larger one (its first rows
// inserted before the injection is armed), so that it stays linear in the
// table's size.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "foundation/error_codes.h"
#include "storage/table_impl.h"
#include "support/codes.h"
#include "support/fault_sweep.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using tmptbl_test::FaultRun;
using tmptbl_test::SweepFaults;
using tmptbl_test::TablePtr;

constexpr int kLongRows = 20;   // rows of ~8 KB: they span three blocks
constexpr int kSmallTable = 30;
constexpr int kPageTable = 520;  // crosses the first directory page
constexpr int kBuiltBeforePage = 510;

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

// Where the life got to, for the checks after a failure.
struct Progress {
  bool created = false;
  int inserted = 0;
  bool committed = false;
  int failedStep = -1;  // 0 create, 1 start, 2 insert, 3 commit, 4 copy, 5 assign, 6 read
  int code = 0;
};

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

// The steps of a table's life, each run until the first failure. A code
// thrown by a step is kept in the progress; one from the test's own host
// values (outside the table's operations) leaves the life.
class Life {
 public:
  Life(TablePtr& t, int rowCount) : t_(t), rows_(Expected(rowCount)) {}

  // Makes and creates the table.
  bool Create() {
    t_.reset(new CTovTempTable());
    if (!t_ || TableAccess::Impl(*t_) == nullptr) return Failed(0);
    CTovInteger idProto;
    CTovChar textProto;
    CTovRow columns(2);
    if (columns.ColNum() != 2) return Failed(0);
    columns[0].setData(&idProto);
    columns[1].setData(&textProto);
    if (!Step(0, [&] { return t_->Create(CTovUcStr(u"faults"), columns) == eTovTrue; })) return false;
    p_.created = true;
    return Step(1, [&] { return t_->StartInsert() == eTovTrue; });
  }

  // Inserts the rows up to `end`.
  bool Insert(int end) {
    for (; p_.inserted < end; ++p_.inserted) {
      const Row& r = rows_[static_cast<std::size_t>(p_.inserted)];
      bool ok = Step(2, [&] {
        CTovInteger id(r.id);
        CTovChar text(r.text.c_str());
        CTovIRow values(2);
        if (values.ColNum() != 2 || text.isNull() == eTovTrue) return false;
        values.set(0, &id);
        values.set(1, &text);
        return t_->Insert(values) == eTovTrue;
      });
      if (!ok) return false;
    }
    return true;
  }

  // Commits, copies, assigns and reads the copies.
  bool Finish() {
    if (!Step(3, [&] { return t_->CommitInsert() == eTovTrue; })) return false;
    p_.committed = true;
    TablePtr copy;
    if (!Step(4, [&] {
          copy.reset(new CTovTempTable(*t_));
          return copy && TableAccess::Impl(*copy) != nullptr;
        })) {
      return false;
    }
    TablePtr assigned;
    if (!Step(5, [&] {
          assigned.reset(new CTovTempTable());
          if (!assigned) return false;
          *assigned = *t_;
          return TableAccess::Impl(*assigned) != nullptr;
        })) {
      return false;
    }
    return Step(6, [&] { return ReadSample(*copy, rows_) && ReadSample(*assigned, rows_); });
  }

  const Progress& progress() const { return p_; }

 private:
  template <typename F>
  bool Step(int index, F&& call) {
    const auto [code, ok] = tmptbl_test::Catch(call);
    if (ok) return true;
    p_.code = code;
    return Failed(index);
  }
  bool Failed(int index) {
    p_.failedStep = index;
    return false;
  }

  TablePtr& t_;
  std::vector<Row> rows_;
  Progress p_;
};

// After a run: a success holds every row; a failure gave a code the fault
// explains, and what was inserted or committed before it reads back.
void CheckLife(const FaultRun& run, int escaped, const Progress& p, CTovTempTable* t, int rowCount) {
  if (escaped != 0) {
    // Only an injected throw can fail the test's own values.
    EXPECT_TRUE(run.ThrowsFromHost() && escaped == run.HostCode()) << escaped;
    return;
  }
  if (!run.Injected()) {
    EXPECT_EQ(p.failedStep, -1);
  } else if (p.code != 0) {
    // Missing memory is the only code of the library's own, and only when
    // the account asks for codes; an injected throw may come out as itself.
    EXPECT_TRUE(run.IsExpectedCode(p.code, {run.Raises() ? kNoMemory : 0})) << "step " << p.failedStep;
  }
  if (t == nullptr || TableAccess::Impl(*t) == nullptr) return;
  if (p.committed || p.inserted > 0) {
    auto rows = ReadAll(*t);
    if (rows) {
      EXPECT_EQ(*rows, Expected(p.committed ? rowCount : p.inserted));
    } else {
      EXPECT_GE(p.failedStep, 6);  // the failure was in a read itself
    }
  }
}

TEST(TableFaults, TheWholeLifeOfASmallTable) {
  SweepFaults([](FaultRun& run) {
    TablePtr t;
    Life life(t, kSmallTable);
    const int escaped = run.Inject([&] { return life.Create() && life.Insert(kSmallTable) && life.Finish(); }).code;
    CheckLife(run, escaped, life.progress(), t.get(), kSmallTable);
  });
}

TEST(TableFaults, FillingAcrossTheFirstDirectoryPage) {
  SweepFaults([](FaultRun& run) {
    TablePtr t;
    Life life(t, kPageTable);
    ASSERT_TRUE(life.Create() && life.Insert(kBuiltBeforePage));
    const int escaped = run.Inject([&] { return life.Insert(kPageTable) && life.Finish(); }).code;
    CheckLife(run, escaped, life.progress(), t.get(), kPageTable);
  }, kColumnNotStorable);
}

}  // namespace
}  // namespace tmptbl
