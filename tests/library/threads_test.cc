// Tables on several threads at once, as an engine runs queries: every public
// operation, each thread on tables of its own, must give exactly the answers
// the same operations give on one thread, and every host block must come
// back. Each worker opens a HostTestScope of its own (the stand-in's controls
// are per thread) and half of them ask the account for codes, half for
// failure results: a deliberate bad call in every script shows that each
// thread keeps its own answer. A second test runs fault sweeps on several
// threads at once, which only works when each thread's injected faults
// strike that thread's calls alone. Under ThreadSanitizer (the tsan preset)
// a data race anywhere below fails the run.
//
// The threads run before anything else in the program, so that they also
// race for the library's first lookup of the host's optional functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <latch>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "KySqlDataTesting.h"
#include "foundation/error_codes.h"
#include "support/cell_model.h"
#include "support/codes.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/fault_sweep.h"
#include "support/tables.h"

namespace tmptbl {
namespace {

using namespace tmptbl_test;  // NOLINT: the model's many names

constexpr int kThreads = 4;
constexpr int kScripts = 8;  // seeds; every thread runs each of them
constexpr int kRounds = 2;

// Column sets of the scripts: every column type, text under both
// collations, packed numbers beside stored ones.
const Types kColumnSets[] = {
    {Type::kInteger, Type::kTextCi, Type::kDate},
    {Type::kText, Type::kDouble, Type::kTimestamp},
    {Type::kBits, Type::kDt, Type::kText},
    {Type::kYm, Type::kTime, Type::kTextCi, Type::kRawDouble},
};

bool IsPacked(Type t) { return t == Type::kInteger || t == Type::kDouble; }

// What one script saw, answer by answer, in the order it asked.
struct Transcript {
  std::vector<std::string> lines;

  template <typename T>
  void Note(const std::string& what, const T& answer) {
    std::ostringstream out;
    out << what << ": " << answer;
    lines.push_back(out.str());
  }
};

std::string Show(const ModelRows& rows) {
  std::ostringstream out;
  out << rows.size() << " rows";
  for (const ModelRow& row : rows) {
    out << "\n ";
    for (const Cell& cell : row) {
      out << ' ';
      PrintTo(cell, &out);
    }
  }
  return out.str();
}

template <typename R>
std::string Show(const Caught<R>& caught) {
  std::ostringstream out;
  out << caught;
  return out.str();
}

// A value's packed bytes in hex: how an aggregate's result is written down.
std::string PackedHex(const CTovData& value) {
  std::vector<unsigned char> bytes(value.packValueSize());
  CTovObjPack pack;
  pack.setBuffer(bytes.data(), bytes.size());
  if (value.packValueTo(pack) != bytes.size()) return "unpackable";
  std::string hex;
  char digits[3];
  for (unsigned char b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    hex += digits;
  }
  return hex;
}

TovLong RandomRow(std::mt19937& rng, TovLong rows) { return static_cast<TovLong>(rng() % static_cast<unsigned>(rows)); }

// --- The script's steps, each writing its answers down.

// Overwrites a column of every fifth row with null (what every column
// takes in place) and reads the table back.
void UpdateColumns(CTovTempTable& t, const Types& types, Transcript& out) {
  ValuePool pool;
  const int columns = static_cast<int>(types.size());
  for (TovLong p = 0; p < t.getRowQty(); p += 5) {
    const int column = static_cast<int>(p) % columns;
    t.Absolute(p);
    out.Note("updateColumn", Show(Catch([&] { return t.updateColumn(column, ValueOf(pool, types[column], Cell{})); })));
  }
  out.Note("after updateColumn", Show(ReadModelRows(t, types)));
}

void CopyAndAssign(CTovTempTable& a, CTovTempTable& b, const Types& types, Transcript& out) {
  CTovTempTable copy(a);
  out.Note("copy", Show(ReadModelRows(copy, types)));
  CTovTempTable assigned;
  assigned = b;
  out.Note("assigned", Show(ReadModelRows(assigned, types)));
}

// One or two random keys, random directions, now and then the other
// collation.
Keys RandomKeys(const Types& types, std::mt19937& rng) {
  Keys keys;
  for (unsigned n = 1 + rng() % 2; n > 0; --n) {
    Key key{static_cast<std::uint32_t>(rng() % types.size())};
    if (rng() % 2 == 0) key.direction = eTovDescending;
    if (rng() % 4 == 0) key.collation = kTovCollationCaseInsensitive;
    keys.push_back(key);
  }
  return keys;
}

// Sorts by the keys into runs, writes down the answer, the order and the
// marks, and closes the phase; the table is then searchable by the keys.
void Sort(CTovTempTable& t, const Types& types, const Keys& keys, Transcript& out) {
  CriteriaPtr criteria = MakeCriteria(keys);
  ASSERT_TRUE(criteria);
  out.Note("initSort", Show(Catch([&] { return t.initSort(*criteria, eTovSortGroupsSearchable); })));
  out.Note("utl_WaveOrderH", Show(Catch([&] { return t.utl_WaveOrderH(eTovWaveSortRuns, 0, t.getRowQty() - 1); })));
  std::ostringstream marks;
  for (TovLong p : MarkedRows(t)) marks << ' ' << p;
  out.Note("marks", marks.str());
  out.Note("termSort", Show(Catch([&] { return t.termSort(); })));
  out.Note("sorted", Show(ReadModelRows(t, types)));
}

// Searches the sorted table for the keys of some of its rows and for random
// keys, which may be missing.
void Search(CTovTempTable& t, const Types& types, const Keys& keys, std::mt19937& rng, Transcript& out) {
  const ModelRows rows = ReadModelRows(t, types);
  for (int n = 0; n < 6; ++n) {
    ValuePool pool;
    CTovIRow key(static_cast<int>(keys.size()));
    const TovLong from = RandomRow(rng, static_cast<TovLong>(rows.size()));
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const Type type = types[keys[k].column];
      const Cell cell = n % 2 == 0 ? rows[static_cast<std::size_t>(from)][keys[k].column] : RandomCell(type, rng);
      key.set(static_cast<int>(k), ValueOf(pool, type, cell));
    }
    const Caught<ETovBoolean> found = Catch([&] { return t.Search(key); });
    out.Note("Search", Show(found) + " at " + std::to_string(t.getRowNum()));
  }
}

void IsUnique(CTovTempTable& t, std::mt19937& rng, Transcript& out) {
  TovLong lo = RandomRow(rng, t.getRowQty()), hi = RandomRow(rng, t.getRowQty());
  if (lo > hi) std::swap(lo, hi);
  out.Note("isuniq", Show(Catch([&] { return t.isuniq(lo, hi); })));
}

void Operators(CTovTempTable& a, CTovTempTable& b, const Types& types, Transcript& out) {
  using Operator = std::function<CTovTempTable*()>;
  const std::pair<const char*, Operator> operators[] = {
      {"Distinct", [&] { return a.Distinct(); }},         {"Union", [&] { return a.Union(b); }},
      {"UnionAll", [&] { return a.UnionAll(b); }},        {"Except", [&] { return a.Except(b); }},
      {"ExceptAll", [&] { return a.ExceptAll(b); }},      {"Intersect", [&] { return a.Intersect(b); }},
      {"IntersectAll", [&] { return a.IntersectAll(b); }}, {"Intersect b a", [&] { return b.Intersect(a); }},
  };
  for (const auto& [name, apply] : operators) {
    const Caught<CTovTempTable*> made = Catch(apply);
    TablePtr result(made.result);
    out.Note(name, made.code);
    if (result) out.Note(name, Show(ReadModelRows(*result, types)));
  }
}

// Projects onto the stored (not packed) columns, the first of them twice.
void Project(CTovTempTable& t, const Types& types, Transcript& out) {
  std::vector<int> list;
  Types projected;
  for (std::size_t k = 0; k < types.size(); ++k) {
    if (IsPacked(types[k])) continue;
    list.push_back(static_cast<int>(k));
    projected.push_back(types[k]);
  }
  list.push_back(list.front());
  projected.push_back(projected.front());
  const Caught<CTovTempTable*> made = Catch([&] { return t.Projection(static_cast<int>(list.size()), list.data()); });
  TablePtr result(made.result);
  out.Note("Projection", made.code);
  if (result) out.Note("Projection", Show(ReadModelRows(*result, projected)));
}

// A value for an aggregate's result from a column of `type`.
CTovData* ResultValue(ValuePool& pool, Type type, bool extreme) {
  if (extreme) return ValueOf(pool, type, Cell{});
  if (type == Type::kYm) return pool.Make<CTovYM>();
  if (type == Type::kDt) return pool.Make<CTovDT>();
  return pool.Make<CTovDouble>(-1.0);  // refused for the columns that cannot be summed
}

// Every aggregate of every column over a random range, with and without the
// distinct quantifier.
void Aggregates(CTovTempTable& t, const Types& types, std::mt19937& rng, Transcript& out) {
  const ETovSetQuant quantifiers[] = {eTovAll, eTovDistinct};
  for (std::size_t k = 0; k < types.size(); ++k) {
    const unsigned column = static_cast<unsigned>(k);
    const TovLong from = RandomRow(rng, t.getRowQty()), to = RandomRow(rng, t.getRowQty());
    for (ETovSetQuant q : quantifiers) {
      ValuePool pool;
      ETovBoolean nulls = eTovUnknown;
      CTovData* low = ResultValue(pool, types[k], true);
      CTovData* high = ResultValue(pool, types[k], true);
      CTovData* sum = ResultValue(pool, types[k], false);
      CTovData* average = ResultValue(pool, types[k], false);
      TovLong counted = -1;
      out.Note("minval", Show(Catch([&] { return t.minval(column, low, from, to, &nulls); })) + PackedHex(*low));
      out.Note("maxval", Show(Catch([&] { return t.maxval(column, high, from, to, &nulls); })) + PackedHex(*high));
      out.Note("count", Show(Catch([&] { return t.count(column, &counted, from, to, q, &nulls); })) +
                            std::to_string(counted) + " " + std::to_string(nulls));
      out.Note("sumval", Show(Catch([&] { return t.sumval(column, sum, from, to, q, &nulls); })) + PackedHex(*sum));
      out.Note("avgval",
               Show(Catch([&] { return t.avgval(column, average, from, to, q, &nulls); })) + PackedHex(*average));
    }
  }
}

// Every public operation on two tables of the script's own, and one call
// that fails: a column beyond the table's (40971, or false when the account
// answers with failure results).
Transcript RunScript(int seed) {
  Transcript out;
  std::mt19937 rng(static_cast<unsigned>(seed));
  const Types& types = kColumnSets[seed % std::size(kColumnSets)];
  // Up to two pages of the row directory, small domains: ties abound.
  const ModelRows rowsA = RandomRows(types, 1 + static_cast<int>(rng() % 700), rng);
  const ModelRows rowsB = RandomRows(types, 1 + static_cast<int>(rng() % 300), rng);
  TablePtr a = MakeModelTable(types, rowsA), b = MakeModelTable(types, rowsB);
  if (!a || !b) {
    ADD_FAILURE() << "tables not made, seed " << seed;
    return out;
  }
  out.Note("a", Show(ReadModelRows(*a, types)));
  CTovInteger beyond;
  out.Note("getColumn beyond", Show(Catch([&] { return a->getColumn(static_cast<int>(types.size()), &beyond); })));
  UpdateColumns(*a, types, out);
  CopyAndAssign(*a, *b, types, out);
  const Keys keys = RandomKeys(types, rng);
  Sort(*a, types, keys, out);
  Search(*a, types, keys, rng, out);
  IsUnique(*a, rng, out);
  Operators(*a, *b, types, out);
  Project(*b, types, out);
  Aggregates(*a, types, rng, out);
  return out;
}

// The account answer of worker `w`: codes for even workers, results for odd.
bool RaisesCodes(int worker) { return worker % 2 == 0; }

// The lines where two transcripts first differ, for the failure message.
std::string FirstDifference(const Transcript& got, const Transcript& want) {
  for (std::size_t k = 0; k < got.lines.size() && k < want.lines.size(); ++k) {
    if (got.lines[k] != want.lines[k]) return "got\n" + got.lines[k] + "\nwant\n" + want.lines[k];
  }
  return "lengths " + std::to_string(got.lines.size()) + " and " + std::to_string(want.lines.size());
}

TEST(SeparateTables, EveryOperationAnswersAsOnOneThread) {
  const std::int64_t blocksAtStart = HostLiveBlocks();

  // transcripts[w][r * kScripts + s]: worker w's round r of script s.
  std::vector<std::vector<Transcript>> transcripts(kThreads);
  {
    std::latch start(kThreads);
    std::vector<std::thread> workers;
    for (int w = 0; w < kThreads; ++w) {
      workers.emplace_back([&, w] {
        HostTestScope host(RaisesCodes(w));  // this thread's controls, and its leak check
        start.arrive_and_wait();
        for (int r = 0; r < kRounds; ++r) {
          for (int s = 0; s < kScripts; ++s) transcripts[w].push_back(RunScript((s + w) % kScripts));
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
  }

  // The same scripts on this thread alone, in each account mode.
  std::vector<Transcript> wanted[2];
  for (bool raises : {false, true}) {
    HostTestScope host(raises);
    for (int s = 0; s < kScripts; ++s) wanted[raises].push_back(RunScript(s));
  }
  EXPECT_NE(wanted[0][0].lines, wanted[1][0].lines);  // the bad call answers per mode

  for (int w = 0; w < kThreads; ++w) {
    for (int r = 0; r < kRounds; ++r) {
      for (int s = 0; s < kScripts; ++s) {
        const int seed = (s + w) % kScripts;
        SCOPED_TRACE(testing::Message() << "worker " << w << " round " << r << " seed " << seed);
        const Transcript& got = transcripts[w][static_cast<std::size_t>(r * kScripts + s)];
        const Transcript& want = wanted[RaisesCodes(w)][static_cast<std::size_t>(seed)];
        EXPECT_TRUE(got.lines == want.lines) << FirstDifference(got, want);
      }
    }
  }
  EXPECT_EQ(HostLiveBlocks(), blocksAtStart);
}

// Each worker sweeps faults over its own operator on its own tables while
// the others do the same: the injected failure strikes the thread that armed
// it, at the same call as when the sweep runs alone, so every run either
// gives the single-threaded answer or fails as documented, and nothing leaks.
TEST(SeparateTables, FaultSweepsRunSideBySide) {
  const Types types = {Type::kTextCi, Type::kInteger};
  std::mt19937 rng(2404);
  const ModelRows rowsA = RandomRows(types, 9, rng), rowsB = RandomRows(types, 6, rng);
  using Operator = CTovTempTable* (*)(CTovTempTable&, CTovTempTable&);
  const Operator operators[kThreads] = {
      [](CTovTempTable& a, CTovTempTable& b) { return a.Union(b); },
      [](CTovTempTable& a, CTovTempTable& b) { return a.ExceptAll(b); },
      [](CTovTempTable& a, CTovTempTable& b) { return a.Intersect(b); },
      [](CTovTempTable& a, CTovTempTable&) { return a.Distinct(); },
  };
  auto resultOf = [&](Operator apply) {
    TablePtr a = MakeModelTable(types, rowsA), b = MakeModelTable(types, rowsB);
    TablePtr result(apply(*a, *b));
    return result ? ReadModelRows(*result, types) : ModelRows{};
  };
  ModelRows wanted[kThreads];
  {
    HostTestScope host;
    for (int w = 0; w < kThreads; ++w) wanted[w] = resultOf(operators[w]);
  }

  const std::int64_t blocksAtStart = HostLiveBlocks();
  std::latch start(kThreads);
  std::vector<std::thread> workers;
  for (int w = 0; w < kThreads; ++w) {
    workers.emplace_back([&, w] {
      start.arrive_and_wait();
      SweepFaults([&](FaultRun& run) {
        TablePtr a = MakeModelTable(types, rowsA), b = MakeModelTable(types, rowsB);
        ASSERT_TRUE(a && b);
        const auto [code, made] = run.Inject([&] { return operators[w](*a, *b); });
        TablePtr got(made);
        if (code == 0 && got != nullptr) {
          EXPECT_TRUE(SameRows(ReadModelRows(*got, types), wanted[w])) << "worker " << w;
          return;
        }
        EXPECT_TRUE(run.Injected()) << "worker " << w;
        EXPECT_TRUE(run.IsExpectedCode(code, {run.Raises() ? kNoMemory : 0})) << "worker " << w << " code " << code;
        EXPECT_TRUE(SameRows(ReadModelRows(*a, types), rowsA)) << "worker " << w;
        EXPECT_TRUE(SameRows(ReadModelRows(*b, types), rowsB)) << "worker " << w;
      });
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(HostLiveBlocks(), blocksAtStart);
}

}  // namespace
}  // namespace tmptbl
