/*
 * Makes the suite's tables by name on first request and hands the same copy to every later caller.
 * Sqlite and Tmptbl pull their input through Data, so both engines load identical values. What
 * they return are references into maps or a member, which later insertions leave valid for the
 * fixture's lifetime.
 */
#include "fixture.h"

#include <algorithm>
#include <stdexcept>

namespace bench {

const Table& Fixture::Data(const std::string& name) {
  auto found = tables_.find(name);
  if (found != tables_.end()) return found->second;
  constexpr double kNulls = 0.2;
  Table made;
  if (name == "t") {
    made = MakePairs(name, rows_);
  } else if (name == "tn") {
    made = MakePairs(name, rows_, kNulls);
  } else if (name == "a" || name == "b") {
    // The two tables depend on each other, so asking for either stores both.
    Table a, b;
    MakeOverlappingPairs(rows_, &a, &b);
    tables_.emplace("a", std::move(a));
    tables_.emplace("b", std::move(b));
    return tables_.at(name);
  } else if (name == "vr") {
    made = MakeIntegers(name, rows_, Order::kRandom);
  } else if (name == "va") {
    made = MakeIntegers(name, rows_, Order::kAscending);
  } else if (name == "vd") {
    made = MakeIntegers(name, rows_, Order::kDescending);
  } else if (name == "vn") {
    made = MakeIntegers(name, rows_, Order::kRandom, kNulls);
  } else if (name == "c") {
    made = MakeRepeatedTexts(name, rows_);
  } else if (name == "p") {
    made = MakeMixed(name, rows_);
  } else if (name == "keys") {
    // The nested call may itself insert t before keys is stored. With 1,000 rows this draws 1,000
    // keys, with 1,000,000 it draws 100,000.
    made = DrawRows(name, Data("t"), std::min(kSearchKeys, rows_));
  } else {
    throw std::logic_error("no table " + name);
  }
  return tables_.emplace(name, std::move(made)).first->second;
}

SqlitePeer& Fixture::Sqlite(const std::string& name) {
  Footprint& footprint = footprints_[name];
  // A footprint of zero doubles as the mark for a table that has not been loaded yet.
  if (footprint.sqlite == 0) footprint.sqlite = sqlite_.Load(Data(name));
  return sqlite_;
}

SqlitePeer& Fixture::SqliteIndexed() {
  if (!indexed_) {
    Sqlite("t").Execute("CREATE TABLE t_indexed AS SELECT * FROM t");
    sqlite_.Execute("CREATE INDEX t_indexed_ks ON t_indexed (k, s)");
    indexed_ = true;
  }
  return sqlite_;
}

const LoadedTable& Fixture::Tmptbl(const std::string& name) {
  auto found = loaded_.find(name);
  if (found != loaded_.end()) return found->second;
  LoadedTable& loaded = loaded_.emplace(name, LoadTmptbl(Data(name))).first->second;
  footprints_[name].tmptbl = loaded.bytesPerRow;
  return loaded;
}

}  // namespace bench
