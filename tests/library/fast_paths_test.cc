// Every public operation that a fast path serves, run on the same inputs
// with the fast paths on and with each of them off: everything a caller can
// read must come out the same. What is read: each answer and code, the
// account's calls, and for every table involved its rows position by
// position (which stored row, told by the operand and the place it was
// inserted at, or a copy's bytes), its marks, cursor, sortMode, fill state
// and sort keys; for an aggregate, the value and the null flag it gives.
//
// Tables are random (one to three columns of every type, values from small
// domains and from the edges of each type's range, so that ties of every
// kind abound: whole duplicates, case variants, -0 and +0, NaN, zones,
// integers that share a double), of 0 to 700 rows, a directory page and
// more; every round runs each operation on fresh tables built from the same
// rows under each configuration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KySqlDataTesting.h"
#include "storage/descriptor.h"
#include "storage/stored_row.h"
#include "support/cell_model.h"
#include "support/codes.h"
#include "support/criteria.h"
#include "support/directory.h"
#include "support/fast_paths.h"
#include "support/tables.h"

namespace {

using namespace tmptbl_test;

// A configuration of the fast paths: which are turned off.
struct Config {
  const char* name;
  bool prefixes;
  bool packedSortKey;  // the host's TovPackedSortKey
  bool rankedSort;     // the table's own sort of a group it ranked whole
  bool applyRanked;    // of it, the ranked order applied where no caller can tell
  bool aggregates = true;  // the aggregates' walks over the stored rows in place
};
const Config kConfigs[] = {
    {"every fast path", true, true, true, true},
    {"no key prefixes", false, true, true, true},
    {"a host without TovPackedSortKey", true, false, true, true},
    {"no ranked sort", true, true, false, true},
    {"the ranked sort replaying the engine everywhere", true, true, true, false},
    {"the aggregates the plain way", true, true, true, true, false},
};

// Whether a configuration may put one of two rows equal in every byte at
// another place than the engine would: where no caller can tell, the ranked
// order applied leaves such twins as they come.
bool MovesTwins(const Config& config) { return config.prefixes && config.rankedSort && config.applyRanked; }

// The switches of a configuration, for as long as it lives.
struct Configured {
  explicit Configured(const Config& config) {
    if (!config.prefixes) prefixesOff.emplace();
    if (!config.packedSortKey) packedSortKeyOff.emplace();
    if (!config.rankedSort) rankedSortOff.emplace();
    if (!config.applyRanked) rankedOrderNotApplied.emplace();
    if (!config.aggregates) aggregatesOff.emplace();
  }
  std::optional<PrefixesOff> prefixesOff;
  std::optional<PackedSortKeyOff> packedSortKeyOff;
  std::optional<RankedSortOff> rankedSortOff;
  std::optional<RankedOrderNotApplied> rankedOrderNotApplied;
  std::optional<AggregateFastPathsOff> aggregatesOff;
};

// Everything one run of an operation let a caller read, a line an item; and,
// apart, which physical row stands at each position, which a caller can
// tell only where another table shares the rows.
class Transcript {
 public:
  // `operands`: the tables the run starts from, named "A" and "B", whose
  // stored rows are told by their place at insertion.
  explicit Transcript(const std::vector<const CTovTempTable*>& operands) {
    for (std::size_t t = 0; t < operands.size(); ++t) {
      const char name = static_cast<char>('A' + t);
      const std::vector<const unsigned char*> rows = RowAddresses(*operands[t]);
      for (std::size_t r = 0; r < rows.size(); ++r) origin_[rows[r]] = name + std::to_string(r);
    }
  }

  void Say(const std::string& line) { lines_.push_back(line); }

  // An answer and the code that came with it.
  template <typename R>
  void Answer(const std::string& what, const Caught<R>& got) {
    std::ostringstream out;
    out << what << " -> " << got.result << " code " << got.code;
    Say(out.str());
  }

  // The account calls since the scope's counts were last reset.
  void Account(HostTestScope& host) {
    std::ostringstream out;
    out << "account +" << host.Calls(HostOp::kIncreaseAccount) << " -" << host.Calls(HostOp::kDecreaseAccount)
        << " ?" << host.Calls(HostOp::kCheckAccount);
    Say(out.str());
    host.ResetCounts();
  }

  // A table as a caller (and a table sharing its rows) can read it: its
  // state, the values at each position (read through getColumn, the cursor
  // put back after), and which positions of the tables seen at this moment
  // refer to one stored row (rows named in the order they are first seen;
  // `sameMoment` goes on naming from the table before). The physical rows
  // go apart.
  void Table(const std::string& label, CTovTempTable* table, const Types& types, bool sameMoment = false) {
    if (!sameMoment) seen_.clear();
    std::ostringstream out, physical;
    out << label << ":";
    physical << label << ":";
    tmptbl::TempTableImpl* impl = table != nullptr ? Impl(*table) : nullptr;
    if (impl == nullptr) {
      Say(out.str() + " none");
      return;
    }
    out << " fill " << impl->fillState << " mode " << impl->sortMode;
    if (impl->criteria != nullptr) {
      for (const Key& k : KeysOf(*impl->criteria)) out << " key " << k.column << "/" << k.direction << "/" << k.collation;
    }
    tmptbl::RowDirectory* dir = impl->directory;
    if (dir != nullptr) {
      const std::int32_t cursor = dir->cursor;
      unsigned char* const current = dir->current;
      out << " cursor " << cursor << " at " << (current != nullptr ? SeenAs(current) : "-");
      if (current != nullptr) physical << " at " << OriginOf(current);
      out << " rows";
      for (TovLong p = 0; p < dir->rowCount; ++p) {
        const unsigned char* row = tmptbl::RowDirAddress(dir, p);
        out << ' ' << SeenAs(row);
        physical << ' ' << OriginOf(row);
        if (tmptbl::RowEntryMarked(tmptbl::RowDirRef(dir, p))) out << '*';
        tmptbl::RowDirMoveCursor(dir, p);
        out << ' ' << testing::PrintToString(ReadValues(*table, types));
      }
      dir->cursor = cursor;
      dir->current = current;
    }
    Say(out.str());
    physical_.push_back(physical.str());
  }

  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<std::string>& physical() const { return physical_; }

 private:
  // The row's name by the order rows are first seen in the transcript.
  std::string SeenAs(const unsigned char* row) {
    const auto found = seen_.try_emplace(row, seen_.size());
    std::string name = "#";
    name += std::to_string(found.first->second);
    return name;
  }
  // An operand's row by its origin; a row made during the run by when it
  // was first seen.
  std::string OriginOf(const unsigned char* row) {
    const auto it = origin_.find(row);
    if (it != origin_.end()) return it->second;
    const auto found = made_.try_emplace(row, made_.size());
    std::string name = "new";
    name += std::to_string(found.first->second);
    return name;
  }
  // The values of the current row.
  static ModelRow ReadValues(CTovTempTable& table, const Types& types) {
    ModelRow row;
    for (std::size_t k = 0; k < types.size(); ++k) row.push_back(ReadCell(table, static_cast<int>(k), types[k]));
    return row;
  }

  std::map<const unsigned char*, std::string> origin_;
  std::map<const unsigned char*, std::size_t> seen_;  // rows seen at this moment
  std::map<const unsigned char*, std::size_t> made_;  // rows made during the run
  std::vector<std::string> lines_;
  std::vector<std::string> physical_;
};

// One round's inputs: the column types, both operands' rows, and a seed for
// the parameters each operation draws (the same under every configuration).
struct Inputs {
  Types types;
  ModelRows a, b;
  std::uint32_t seed;
};

TablePtr Make(const Inputs& in, const ModelRows& rows) { return MakeModelTable(in.types, rows); }

// A, made from the inputs, and a transcript that names its rows; null (a
// failure recorded) when the table cannot be made.
TablePtr OperandA(const Inputs& in, Transcript& out) {
  TablePtr a = Make(in, in.a);
  EXPECT_TRUE(a);
  if (a) out = Transcript({a.get()});
  return a;
}

// Random sort keys over the columns: 1 to 3, any direction, a text key under
// its own collation or either of the host's.
Keys RandomKeys(const Types& types, std::mt19937& rng) {
  Keys keys;
  for (unsigned n = 1 + rng() % 3; n > 0; --n) {
    Key k;
    k.column = static_cast<unsigned>(rng() % types.size());
    k.direction = rng() % 3 == 0 ? eTovDescending : eTovAscending;
    const Type t = types[k.column];
    if ((t == Type::kText || t == Type::kTextCi) && rng() % 3 == 0) k.collation = rng() % 2;
    keys.push_back(k);
  }
  return keys;
}

// A random range of a table of `rows` rows (rows > 0).
std::pair<TovLong, TovLong> RandomRange(TovLong rows, std::mt19937& rng) {
  if (rng() % 2 == 0) return {0, rows - 1};
  TovLong lo = static_cast<TovLong>(rng() % static_cast<std::uint32_t>(rows));
  TovLong hi = static_cast<TovLong>(rng() % static_cast<std::uint32_t>(rows));
  if (lo > hi) std::swap(lo, hi);
  return {lo, hi};
}

// A key for Search under `keys`: each value from a random row of `rows`, or
// random, and now and then an integer column's value as a double (whole or
// halfway) or a null of another type.
std::unique_ptr<CTovIRow> RandomSearchKey(ValuePool& pool, const Types& types, const Keys& keys,
                                          const ModelRows& rows, std::mt19937& rng) {
  std::vector<CTovData*> values;
  const ModelRow* from = rows.empty() ? nullptr : &rows[rng() % rows.size()];
  for (const Key& k : keys) {
    const Type t = types[k.column];
    const Cell cell = from != nullptr && rng() % 4 != 0 ? (*from)[k.column] : RandomWideCell(t, rng);
    if (t == Type::kInteger && !cell.null && rng() % 4 == 0) {
      values.push_back(pool.Make<CTovDouble>(static_cast<double>(cell.whole) + (rng() % 2 == 0 ? 0.5 : 0.0)));
    } else if (rng() % 16 == 0) {
      values.push_back(t == Type::kInteger ? pool.NullText() : pool.NullInt());
    } else {
      values.push_back(ValueOf(pool, t, cell));
    }
  }
  std::unique_ptr<CTovIRow> key(new CTovIRow(static_cast<int>(values.size())));
  for (std::size_t k = 0; k < values.size(); ++k) key->set(static_cast<int>(k), values[k]);
  return key;
}

// --- The operations ------------------------------------------------------------

// Sorts A by random keys over a random range, walks the runs, closes the
// phase, searches it, updates a row, searches and sorts again.
void SortAndSearch(const Inputs& in, HostTestScope& host, Transcript& out) {
  std::mt19937 rng(in.seed);
  TablePtr a = OperandA(in, out);
  if (!a) return;
  host.ResetCounts();
  const Keys keys = RandomKeys(in.types, rng);
  CriteriaPtr list = MakeCriteria(keys);
  out.Answer("initSort", Catch([&] { return a->initSort(*list, eTovSortGroupsSearchable); }));
  const TovLong rows = a->getRowQty();
  if (rows > 0) {
    const std::pair<TovLong, TovLong> range = RandomRange(rows, rng);
    const TovLong lo = range.first, hi = range.second;
    out.Answer("utl_WaveOrderH", Catch([&] { return a->utl_WaveOrderH(4, lo, hi); }));
    out.Table("A sorted", a.get(), in.types);
    TovLong s = lo, e = hi;
    out.Answer("getboundsG", Catch([&] { return a->getboundsG(&s, &e); }));
    out.Say("group " + std::to_string(s) + ".." + std::to_string(e));
  }
  out.Answer("termSort", Catch([&] { return a->termSort(); }));
  out.Account(host);
  ValuePool pool;
  auto searches = [&](const char* when) {
    for (int q = 0; q < 8; ++q) {
      std::unique_ptr<CTovIRow> key = RandomSearchKey(pool, in.types, keys, in.a, rng);
      if (rows > 0) a->Absolute(static_cast<TovLong>(rng() % static_cast<std::uint32_t>(rows)));
      out.Answer(std::string("Search ") + when, Catch([&] { return a->Search(*key); }));
      out.Table("A", a.get(), in.types);
    }
    out.Account(host);
  };
  searches("after the sort");
  if (rows == 0) return;
  // A row changed through the table: what was built for the old value must
  // not answer for the new one.
  a->Absolute(static_cast<TovLong>(rng() % static_cast<std::uint32_t>(rows)));
  const int column = static_cast<int>(rng() % in.types.size());
  CTovData* null = in.types[static_cast<std::size_t>(column)] == Type::kInteger ? pool.NullInt() : pool.NullText();
  out.Answer("updateColumn", Catch([&] { return a->updateColumn(column, null); }));
  searches("after an update");
  out.Answer("initSort again", Catch([&] { return a->initSort(*list, eTovSortGroupsSearchable); }));
  out.Answer("utl_WaveOrderH again", Catch([&] { return a->utl_WaveOrderH(4, 0, rows - 1); }));
  out.Answer("termSort again", Catch([&] { return a->termSort(); }));
  out.Table("A sorted again", a.get(), in.types);
  searches("after the second sort");
}

// isuniq over a random range of A, sorting or not.
void Uniqueness(const Inputs& in, HostTestScope& host, Transcript& out) {
  std::mt19937 rng(in.seed);
  TablePtr a = OperandA(in, out);
  if (!a) return;
  const TovLong rows = a->getRowQty();
  if (rows == 0) return;
  CriteriaPtr list = MakeCriteria(RandomKeys(in.types, rng));
  if (rng() % 2 == 0) {
    a->initSort(*list, eTovSortGroupsSearchable);
    a->utl_WaveOrderH(4, 0, rows - 1);  // run marks a later walk would read
  }
  const std::pair<TovLong, TovLong> range = RandomRange(rows, rng);
  const TovLong lo = range.first, hi = range.second;
  host.ResetCounts();
  out.Answer("isuniq", Catch([&] { return a->isuniq(lo, hi); }));
  out.Account(host);
  out.Table("A", a.get(), in.types);
}

// What an operator hands back and leaves behind: its code, the account, the
// result and each operand.
void RecordResult(Transcript& out, HostTestScope& host, const char* name, int code, CTovTempTable* result,
                  const Types& resultTypes, const Inputs& in, CTovTempTable* a, CTovTempTable* b = nullptr) {
  out.Say(std::string(name) + " code " + std::to_string(code));
  out.Account(host);
  out.Table("result", result, resultTypes);
  out.Table("A", a, in.types, true);
  if (b != nullptr) out.Table("B", b, in.types, true);
}

// One relational operator over A and B.
void Operator(const Inputs& in, HostTestScope& host, Transcript& out,
              CTovTempTable* (CTovTempTable::*op)(CTovTempTable&), const char* name) {
  TablePtr a = Make(in, in.a), b = Make(in, in.b);
  ASSERT_TRUE(a && b);
  out = Transcript({a.get(), b.get()});
  host.ResetCounts();
  const auto [code, made] = Catch([&] { return (a.get()->*op)(*b); });
  TablePtr result(made);
  RecordResult(out, host, name, code, result.get(), in.types, in, a.get(), b.get());
}

void Distinct(const Inputs& in, HostTestScope& host, Transcript& out) {
  TablePtr a = OperandA(in, out);
  if (!a) return;
  host.ResetCounts();
  const auto [code, made] = Catch([&] { return a->Distinct(); });
  TablePtr result(made);
  RecordResult(out, host, "Distinct", code, result.get(), in.types, in, a.get());
}

// Projection onto a random list of A's columns that can be projected.
void Project(const Inputs& in, HostTestScope& host, Transcript& out) {
  std::mt19937 rng(in.seed);
  TablePtr a = OperandA(in, out);
  if (!a) return;
  std::vector<int> list;
  for (unsigned n = 1 + rng() % 3; n > 0; --n) {
    const int k = static_cast<int>(rng() % in.types.size());
    const Type t = in.types[static_cast<std::size_t>(k)];
    if (t != Type::kInteger && t != Type::kDouble) list.push_back(k);  // packed columns cannot be projected
  }
  if (list.empty()) return;
  host.ResetCounts();
  const auto [code, made] = Catch([&] { return a->Projection(static_cast<int>(list.size()), list.data()); });
  TablePtr result(made);
  Types projected;
  for (int k : list) projected.push_back(in.types[static_cast<std::size_t>(k)]);
  RecordResult(out, host, "Projection", code, result.get(), projected, in, a.get());
}

// One aggregate over a random column and range of A.
void Aggregate(const Inputs& in, HostTestScope& host, Transcript& out) {
  std::mt19937 rng(in.seed);
  TablePtr a = OperandA(in, out);
  if (!a) return;
  const TovLong rows = a->getRowQty();
  if (rows == 0) return;
  if (rng() % 3 == 0) {
    // Sorting by keys of its own: the distinct forms keep them.
    CriteriaPtr list = MakeCriteria(RandomKeys(in.types, rng));
    a->initSort(*list, eTovSortGroupsSearchable);
  }
  const unsigned column = static_cast<unsigned>(rng() % in.types.size());
  const Type type = in.types[column];
  const std::pair<TovLong, TovLong> range = RandomRange(rows, rng);
  const TovLong lo = range.first, hi = range.second;
  const ETovSetQuant quantifier = rng() % 2 == 0 ? eTovDistinct : eTovAll;
  ValuePool pool;
  ETovBoolean nullEliminated = eTovUnknown;
  std::string value;
  Caught<ETovBoolean> got;
  host.ResetCounts();
  switch (rng() % 5) {
    case 0: {
      CTovData* result = Prototype(pool, type);
      got = Catch([&] { return a->minval(column, result, lo, hi, &nullEliminated); });
      value = "min " + ValueText(*result);
      break;
    }
    case 1: {
      CTovData* result = Prototype(pool, type);
      got = Catch([&] { return a->maxval(column, result, lo, hi, &nullEliminated); });
      value = "max " + ValueText(*result);
      break;
    }
    case 2: {
      TovLong n = -1;
      got = Catch([&] { return a->count(column, &n, lo, hi, quantifier, &nullEliminated); });
      value = "count " + std::to_string(n);
      break;
    }
    default: {
      CTovData* result = type == Type::kYm   ? static_cast<CTovData*>(pool.Make<CTovYM>())
                         : type == Type::kDt ? static_cast<CTovData*>(pool.Make<CTovDT>())
                                             : pool.Make<CTovDouble>();
      const bool sum = rng() % 2 == 0;
      got = Catch([&] {
        return sum ? a->sumval(column, result, lo, hi, quantifier, &nullEliminated)
                   : a->avgval(column, result, lo, hi, quantifier, &nullEliminated);
      });
      value = (sum ? "sum " : "avg ") + ValueText(*result);
      break;
    }
  }
  out.Answer(value + " nullEliminated " + std::to_string(nullEliminated), got);
  out.Account(host);
  out.Table("A", a.get(), in.types);
}

// --- The sweep -----------------------------------------------------------------

using Operation = std::function<void(const Inputs&, HostTestScope&, Transcript&)>;

struct NamedOperation {
  const char* name;
  Operation run;
};

std::vector<NamedOperation> Operations() {
  using T = CTovTempTable;
  auto op = [](T* (T::*f)(T&), const char* name) {
    return NamedOperation{name, [f, name](const Inputs& in, HostTestScope& host, Transcript& out) {
                            Operator(in, host, out, f, name);
                          }};
  };
  return {
      {"sort and Search", SortAndSearch}, {"isuniq", Uniqueness},     {"Distinct", Distinct},
      op(&T::Union, "Union"),             op(&T::UnionAll, "UnionAll"), op(&T::Except, "Except"),
      op(&T::ExceptAll, "ExceptAll"),     op(&T::Intersect, "Intersect"), op(&T::IntersectAll, "IntersectAll"),
      {"Projection", Project},            {"aggregate", Aggregate},
  };
}

// The first line where two transcripts differ, for the failure message.
std::string FirstDifference(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  for (std::size_t k = 0; k < want.size() || k < got.size(); ++k) {
    const std::string w = k < want.size() ? want[k] : "(nothing)";
    const std::string g = k < got.size() ? got[k] : "(nothing)";
    if (w != g) return "line " + std::to_string(k) + "\n  with every fast path: " + w + "\n  here: " + g;
  }
  return "";
}

Inputs RandomInputs(std::mt19937& rng) {
  Inputs in;
  for (unsigned n = 1 + rng() % 3; n > 0; --n) in.types.push_back(kAllTypes[rng() % kTypeCount]);
  // Mostly past the size from which prefixes are built, now and then past a
  // directory page, sometimes nothing at all.
  auto size = [&]() -> int {
    switch (rng() % 8) {
      case 0: return static_cast<int>(rng() % 16);
      case 1: return 520 + static_cast<int>(rng() % 180);
      default: return 16 + static_cast<int>(rng() % 200);
    }
  };
  auto rows = [&](int n) {
    ModelRows r(static_cast<std::size_t>(n));
    for (ModelRow& row : r) {
      for (Type t : in.types) row.push_back(RandomWideCell(t, rng));
    }
    // Whole duplicates, which only a copy of a row gives.
    for (std::size_t k = 0; k + 1 < r.size(); k += 7) r[k + 1] = r[k];
    return r;
  };
  in.a = rows(size());
  in.b = rng() % 4 == 0 ? in.a : rows(size());  // now and then equal operands
  in.seed = static_cast<std::uint32_t>(rng());
  return in;
}

// Runs `op` on `in` under every configuration and expects every transcript
// to be the first one's,
// and every physical row placement to be the one of the first configuration
// that leaves equal rows where the engine puts them.
void ExpectTheSameUnderEveryConfig(const Inputs& in, const NamedOperation& op, bool raise) {
  std::optional<std::vector<std::string>> reference, physical;
  for (const Config& config : kConfigs) {
    const Configured switches(config);
    Transcript out({});
    {
      HostTestScope host(raise);
      op.run(in, host, out);
    }
    if (!reference) {
      reference = out.lines();
      if (std::getenv("FAST_PATHS_TRACE") != nullptr) {
        for (const std::string& line : *reference) std::printf("%s\n", line.c_str());
      }
    } else {
      EXPECT_TRUE(out.lines() == *reference)
          << config.name << " differs at " << FirstDifference(*reference, out.lines());
    }
    if (MovesTwins(config)) continue;
    if (!physical) {
      physical = out.physical();
    } else {
      EXPECT_TRUE(out.physical() == *physical)
          << config.name << " places rows otherwise at " << FirstDifference(*physical, out.physical());
    }
  }
}

TEST(FastPaths, NeverChangeWhatACallerReads) {
  constexpr std::uint32_t kSeed = 20270105;
  std::mt19937 rng(kSeed);
  const std::vector<NamedOperation> operations = Operations();
  for (int round = 0; round < 150; ++round) {
    const Inputs in = RandomInputs(rng);
    const bool raise = round % 2 == 0;
    for (const NamedOperation& op : operations) {
      SCOPED_TRACE(testing::Message() << "seed " << kSeed << ", round " << round << ", " << op.name << ", "
                                      << in.a.size() << "/" << in.b.size() << " rows"
                                      << (raise ? "" : ", quiet account"));
      ExpectTheSameUnderEveryConfig(in, op, raise);
    }
  }
}

TEST(FastPaths, TreatRowsWithoutAPrefixInEitherOperandAlike) {
  // NaN has no prefix: a double column with NaN rows in both operands, B's
  // largest number below A's smallest, so that a merge compares rows with a
  // prefix against rows without one on both sides.
  Inputs in;
  in.types = {Type::kDouble};
  auto number = [](double v) { return ModelRow{Real(v)}; };
  for (int k = 0; k < 20; ++k) in.a.push_back(number(k % 2 == 0 ? std::nan("") : k));
  for (int k = 0; k < 18; ++k) in.b.push_back(number(k % 3 == 0 ? std::nan("") : -k));
  in.seed = 7;
  for (const NamedOperation& op : Operations()) {
    for (bool raise : {true, false}) {
      SCOPED_TRACE(testing::Message() << op.name << (raise ? "" : ", quiet account"));
      ExpectTheSameUnderEveryConfig(in, op, raise);
    }
  }
}

}  // namespace
