// The suite's tables for one size, made and loaded into each engine on
// first use, outside every clock.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "dataset.h"
#include "sqlite_peer.h"
#include "tmptbl_side.h"

namespace bench {

// The keys the search looks up: at most this many, drawn from table t.
constexpr std::size_t kSearchKeys = 100000;

class Fixture {
 public:
  explicit Fixture(std::size_t rows) : rows_(rows) {}

  std::size_t rows() const { return rows_; }

  // The decoded table: t (pairs), tn (pairs, 20 % nulls), a and b
  // (overlapping pairs), vr, va, vd, vn (integers random, ascending,
  // descending, random with 20 % nulls), c (repeated texts), p (date, time,
  // text, bits), keys (search keys drawn from t).
  const Table& Data(const std::string& name);
  // The table loaded into SQLite (under its own name).
  SqlitePeer& Sqlite(const std::string& name);
  // The SQLite copy of t with an index on (k, s), for the lookups; the
  // other queries read t, which has none, so that they sort.
  SqlitePeer& SqliteIndexed();
  const LoadedTable& Tmptbl(const std::string& name);

  // Bytes per row each engine's load of a table took (0: not loaded).
  struct Footprint {
    double tmptbl = 0;
    double sqlite = 0;
  };
  const std::map<std::string, Footprint>& Footprints() const { return footprints_; }
  const std::map<std::string, Table>& Tables() const { return tables_; }

 private:
  std::size_t rows_;
  std::map<std::string, Table> tables_;
  std::map<std::string, LoadedTable> loaded_;
  std::map<std::string, Footprint> footprints_;
  SqlitePeer sqlite_;
  bool indexed_ = false;
};

}  // namespace bench
