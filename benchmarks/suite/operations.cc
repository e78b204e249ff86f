/*
 * Builds the list of timed operations, each pairing its SQL text with callable sides for tmptbl,
 * SQLite and a standard C++ baseline. Small builders cover the repeated families (sorts, set
 * operations, aggregates), and MakeOperations writes the remaining ones out by hand. Building the
 * list times nothing: the sides are closures that ask the fixture for their tables when they are
 * run. They all hold the fixture by reference, so it must outlive the returned operations. DuckDB
 * has no closure here, just a form, a query and the names of the tables to load.
 */
#include "operations.h"

#include "baselines.h"

#include <algorithm>
#include <utility>

namespace bench {

namespace {

// Fills in the fields that every operation has. The sides stay empty and the DuckDB form stays
// kNone until the caller sets them, so a builder that omits one leaves that engine out.
Operation Named(const std::string& name, const std::string& title, Agreement agreement, std::size_t inputRows,
                std::vector<std::string> tables) {
  Operation op;
  op.name = name;
  op.title = title;
  op.agreement = agreement;
  op.inputRows = inputRows;
  op.tables = std::move(tables);
  return op;
}

// The query, the same for both peers unless DuckDB's is given.
void Query(Operation& op, const std::string& sqlite, DuckDbForm form, const std::string& duckdb = "") {
  op.sqliteSql = sqlite;
  op.duckdbForm = form;
  op.duckdbSql = duckdb.empty() ? sqlite : duckdb;
}

// A sort of a whole table, then a read of every column of every row. The
// DuckDB query asks for nulls first, which the other engines do by default.
Operation SortOperation(Fixture& fx, const std::string& name, const std::string& title, const std::string& table,
                        const std::string& columns, const std::string& orderBy, std::vector<SortKey> keys,
                        SortOrder order, Fill fill = Fill::kAnew) {
  Operation op = Named(name, title, Agreement::kRowCountAndEnds, fx.rows(), {table});
  // DuckDB sorts nulls last unless told otherwise, key by key.
  std::string nullsFirst;
  // Splits the ORDER BY list at its commas and marks each key. For "k, s" the loop takes "k" and
  // moves on to position 2, and the remainder " s" is added after it, giving "k NULLS FIRST, s
  // NULLS FIRST". A key expression must therefore hold no comma of its own.
  std::size_t from = 0;
  for (std::size_t comma; (comma = orderBy.find(',', from)) != std::string::npos; from = comma + 1) {
    nullsFirst += orderBy.substr(from, comma - from) + " NULLS FIRST,";
  }
  // The last key has no comma behind it, so the loop leaves it over. A single key such as "v"
  // skips the loop and is handled here alone.
  nullsFirst += orderBy.substr(from) + " NULLS FIRST";
  const std::string select = "SELECT " + columns + " FROM " + table + " ORDER BY ";
  Query(op, select + orderBy, DuckDbForm::kRows, select + nullsFirst);
  // The order is stated three times: as the ORDER BY text, as tmptbl's column positions in keys,
  // and as the baseline's SortOrder. The three must describe the same sort, or the first and last
  // rows of the engines will differ.
  op.tmptbl = [&fx, table, keys, fill] { return SortQuery(fx.Tmptbl(table), keys, fill); };
  // The closure takes its own copy of the SQL, because op is a local that is gone, or moved from,
  // by the time the side runs.
  op.sqlite = [&fx, table, sql = op.sqliteSql] { return fx.Sqlite(table).Rows(sql); };
  // The baseline takes no fill, so a sort on a copy has the same baseline as the plain sort.
  op.baseline = [&fx, table, order] { return StdSortQuery(fx.Data(table), order); };
  return op;
}

// Columns are given by position: k is 0 and s is 1. The scan takes this vector by address, so it
// lives at namespace scope and not inside a builder.
const std::vector<SortKey> kPairKeys = {{0}, {1}};

// The relational operator `operation` on tmptbl tables (Distinct reads the
// left one alone).
CTovTempTable* ApplySetOperation(SetOperation operation, CTovTempTable& a, CTovTempTable& b) {
  switch (operation) {
    case SetOperation::kDistinct: return a.Distinct();
    case SetOperation::kUnion: return a.Union(b);
    case SetOperation::kUnionAll: return a.UnionAll(b);
    case SetOperation::kExcept: return a.Except(b);
    case SetOperation::kExceptAll: return a.ExceptAll(b);
    case SetOperation::kIntersect: return a.Intersect(b);
    case SetOperation::kIntersectAll: return a.IntersectAll(b);
  }
  // Reached only when no case matched, since each case returns.
  return nullptr;
}

// One numeric aggregate of tmptbl over column `column` of rows 0..last.
double TmptblNumber(Aggregate aggregate, CTovTempTable& t, unsigned column, TovLong last) {
  // The calls below want somewhere to report nulls; the flag is not read afterwards.
  ETovBoolean nulls = eTovFalse;
  switch (aggregate) {
    case Aggregate::kMin:
    case Aggregate::kMax: {
      // The result is received as an integer, so this path is for integer columns. A text MIN or
      // MAX is taken out earlier, in TmptblAggregate.
      CTovInteger value;
      if (aggregate == Aggregate::kMin) {
        t.minval(column, &value, 0, last, &nulls);
      } else {
        t.maxval(column, &value, 0, last, &nulls);
      }
      // Converted so that all the aggregates share one return type. A double holds integers
      // exactly up to 2^53 in magnitude.
      return static_cast<double>(value.getValue());
    }
    case Aggregate::kSum:
    case Aggregate::kAvg: {
      CTovDouble value;
      if (aggregate == Aggregate::kSum) {
        t.sumval(column, &value, 0, last, eTovAll, &nulls);
      } else {
        t.avgval(column, &value, 0, last, eTovAll, &nulls);
      }
      return value.getValue();
    }
    case Aggregate::kCount:
    case Aggregate::kCountDistinct: {
      TovLong counted = 0;
      // COUNT and COUNT DISTINCT are the same call and differ in this one argument. The result is
      // a number whatever the column's type, so text columns may come here too.
      t.count(column, &counted, 0, last, aggregate == Aggregate::kCount ? eTovAll : eTovDistinct, &nulls);
      return static_cast<double>(counted);
    }
    // Five results do not fit one return value. TmptblAggregate splits kFive into single
    // aggregates before it calls this function.
    case Aggregate::kFive:
      break;
  }
  return 0;
}

// An aggregate of tmptbl over column `column` (of type `type`) of rows
// 0..last: MIN or MAX of a text read as a result row, kFive as the five
// calls an engine makes for one query.
Outcome TmptblAggregate(Aggregate aggregate, CTovTempTable& t, unsigned column, ColumnType type, TovLong last) {
  // A text result cannot pass through TmptblNumber, which returns a double. COUNT DISTINCT over
  // text does not match this test and goes on to the numeric path.
  if (type == ColumnType::kText && (aggregate == Aggregate::kMin || aggregate == Aggregate::kMax)) {
    RowValues value({type});
    ETovBoolean nulls = eTovFalse;
    // The engine writes straight into the single slot of the result row, which is then captured
    // and formatted like a row that was read from a table.
    CTovData* result = value.AsRow()[0];
    if (aggregate == Aggregate::kMin) {
      t.minval(column, result, 0, last, &nulls);
    } else {
      t.maxval(column, result, 0, last, &nulls);
    }
    CapturedRow row(1);
    value.Capture(row);
    const std::string text = row.Format();
    // The result has one row, so the same text serves as both the first and the last.
    return Outcome{1, text, text};
  }
  if (aggregate != Aggregate::kFive) return SingleValue(TmptblNumber(aggregate, t, column, last));
  std::vector<double> values;
  // This order is the order of the select list in five_aggregates. Changing one without the other
  // would put the values in different columns of the row being compared.
  for (Aggregate each : {Aggregate::kMin, Aggregate::kMax, Aggregate::kSum, Aggregate::kAvg, Aggregate::kCount}) {
    values.push_back(TmptblNumber(each, t, column, last));
  }
  return ValuesRow(values);
}

// A relational operator over the pair tables.
Operation SetOperationOf(Fixture& fx, const std::string& name, const std::string& title, SetOperation operation,
                         const std::string& sqlite, const std::string& duckdb, Fill fill = Fill::kAnew) {
  // Distinct reads table t alone; the other operators read a and b. With 1,000 rows per table the
  // operation counts 1,000 input rows in the first case and 2,000 in the second.
  const bool oneTable = operation == SetOperation::kDistinct;
  Operation op = Named(name, title, Agreement::kRowCount, oneTable ? fx.rows() : 2 * fx.rows(),
                       oneTable ? std::vector<std::string>{"t"} : std::vector<std::string>{"a", "b"});
  Query(op, sqlite, DuckDbForm::kRows, duckdb);
  op.sqlite = [&fx, oneTable, sql = op.sqliteSql] {
    SqlitePeer& db = fx.Sqlite(oneTable ? "t" : "a");
    // Called for its effect: it loads b into the same database that db refers to. Without it a
    // query naming both tables would find just a.
    if (!oneTable) fx.Sqlite("b");
    return db.Rows(sql);
  };
  op.baseline = [&fx, operation, oneTable] {
    // For Distinct both arguments are t, the second merely filling the parameter.
    return StdSetQuery(operation, fx.Data(oneTable ? "t" : "a"), fx.Data(oneTable ? "t" : "b"));
  };
  op.tmptbl = [&fx, operation, oneTable, fill] {
    if (oneTable) {
      return DerivedQuery([](CTovTempTable& t) { return t.Distinct(); }, TypesOf(fx.Data("t")), fill,
                          fx.Tmptbl("t"));
    }
    // The operator is wrapped to fit a call with two tables. The column types of a describe the
    // result as well, since a and b are both pair tables with the same columns.
    return DerivedQuery([operation](CTovTempTable& a, CTovTempTable& b) { return ApplySetOperation(operation, a, b); },
                        TypesOf(fx.Data("a")), fill, fx.Tmptbl("a"), fx.Tmptbl("b"));
  };
  return op;
}

// An aggregate `expression` over column `column` of table `table`.
Operation AggregateOf(Fixture& fx, const std::string& name, const std::string& title, Aggregate aggregate,
                      const std::string& table, const std::string& column, const std::string& expression) {
  Operation op = Named(name, title, Agreement::kRowCountAndEnds, fx.rows(), {table});
  // Needs the column's type, so this makes the table while the list is being built, unlike the
  // other builders, which wait until a side runs. Counting distinct texts yields a number, hence
  // the exception.
  const bool textValue = fx.Data(table)[column].type == ColumnType::kText && aggregate != Aggregate::kCountDistinct;
  // A text result is fetched as a row and the others as numbers. The SQLite side below makes the
  // same choice, so both peers report in the same form.
  Query(op, "SELECT " + expression + " FROM " + table, textValue ? DuckDbForm::kRows : DuckDbForm::kNumbers);
  op.sqlite = [&fx, table, textValue, sql = op.sqliteSql] {
    return textValue ? fx.Sqlite(table).Rows(sql) : fx.Sqlite(table).Numbers(sql);
  };
  op.baseline = [&fx, table, column, aggregate] { return StdAggregateQuery(aggregate, fx.Data(table), column); };
  op.tmptbl = [&fx, table, column, aggregate] {
    const Table& data = fx.Data(table);
    // tmptbl addresses columns by position, so the name is turned into an index: "s" in t becomes
    // 1. The loop ends on a match alone, so the name must be one of the table's columns.
    unsigned index = 0;
    while (data.columns[index].name != column) ++index;
    const ColumnType type = data.columns[index].type;
    // The number of the last row is supplied by AggregateQuery when it calls back, so the
    // aggregate covers rows 0 to last inclusive.
    return AggregateQuery(fx.Tmptbl(table), [aggregate, index, type](CTovTempTable& t, TovLong last) {
      return TmptblAggregate(aggregate, t, index, type, last);
    });
  };
  return op;
}

}  // namespace

// Returns the operations in the order they are pushed here. Names identify them, so a new entry
// needs one of its own.
std::vector<Operation> MakeOperations(Fixture& fx) {
  std::vector<Operation> ops;
  const std::size_t n = fx.rows();

  {
    // There is no query to set: inserting is driven by the form for DuckDB and by the Insert call
    // for SQLite.
    Operation op = Named("insert", "insert (k, s) rows", Agreement::kRowCount, n, {"t"});
    op.note = "SQLite: one transaction, one prepared INSERT; DuckDB: an appender";
    op.duckdbForm = DuckDbForm::kInsert;
    op.tmptbl = [&fx] { return InsertQuery(fx.Data("t")); };
    // Asking for the connection through Sqlite("t") also loads t if that has not happened yet; the
    // rows to insert come from the decoded table.
    op.sqlite = [&fx] { return fx.Sqlite("t").Insert(fx.Data("t")); };
    op.baseline = [&fx] { return StdInsertQuery(fx.Data("t")); };
    ops.push_back(op);
  }
  {
    Operation op = Named("scan_inserted", "scan (k, s), insertion order", Agreement::kRowCountAndEnds, n, {"t"});
    Query(op, "SELECT k, s FROM t", DuckDbForm::kRows);
    // A null key list asks for the rows as they were inserted, whereas scan_sorted passes the
    // address of the pair keys.
    op.tmptbl = [&fx] { return ScanQuery(fx.Tmptbl("t"), nullptr); };
    op.sqlite = [&fx, sql = op.sqliteSql] { return fx.Sqlite("t").Rows(sql); };
    op.baseline = [&fx] { return StdScanQuery(fx.Data("t"), nullptr); };
    ops.push_back(op);
  }
  {
    // DuckDB takes no part: the form is left at kNone and no tables are listed for it.
    Operation op = Named("scan_sorted", "scan (k, s), sorted before", Agreement::kRowCountAndEnds, n, {});
    op.note = "SQLite: the rows in the order of an index on (k, s)";
    op.sqliteSql = "SELECT k, s FROM t_indexed ORDER BY k, s";
    op.tmptbl = [&fx] { return ScanQuery(fx.Tmptbl("t"), &kPairKeys); };
    op.sqlite = [&fx, sql = op.sqliteSql] { return fx.SqliteIndexed().Rows(sql); };
    op.baseline = [&fx] {
      // A local is enough for the pointer, because it stays alive until the call has returned its
      // measurement.
      const SortOrder order = SortOrder::kPairBinary;
      return StdScanQuery(fx.Data("t"), &order);
    };
    ops.push_back(op);
  }

  ops.push_back(SortOperation(fx, "sort_int_random", "sort by integer, random", "vr", "v", "v", {{0}},
                              SortOrder::kFirstColumn));
  ops.push_back(SortOperation(fx, "sort_int_ascending", "sort by integer, presorted", "va", "v", "v", {{0}},
                              SortOrder::kFirstColumn));
  ops.push_back(SortOperation(fx, "sort_int_descending", "sort by integer, reverse", "vd", "v", "v", {{0}},
                              SortOrder::kFirstColumn));
  ops.push_back(SortOperation(fx, "sort_int_nulls", "sort by integer, 20 % nulls", "vn", "v", "v", {{0}},
                              SortOrder::kFirstColumn));
  ops.push_back(SortOperation(fx, "sort_pair", "sort by (k, s)", "t", "k, s", "k, s", kPairKeys,
                              SortOrder::kPairBinary));
  // Case-insensitivity has to be asked for in each engine's own way: a collation in the SQL, a
  // collation on the second tmptbl key, and a separate order for the baseline.
  ops.push_back(SortOperation(fx, "sort_pair_nocase", "sort by (k, s), s case-insensitive", "t", "k, s",
                              "k, s COLLATE NOCASE", {{0}, {1, kTovCollationCaseInsensitive}},
                              SortOrder::kPairNoCase));
  ops.push_back(SortOperation(fx, "sort_text", "sort by s", "t", "k, s", "s", {{1}}, SortOrder::kText));
  ops.push_back(SortOperation(fx, "sort_pair_nulls", "sort by (k, s), 20 % nulls", "tn", "k, s", "k, s",
                              kPairKeys, SortOrder::kPairBinary));
  // Ties whose rows differ: the table replays the engine's decisions.
  ops.push_back(SortOperation(fx, "sort_k", "sort (k, s) by k alone", "t", "k, s", "k", {{0}},
                              SortOrder::kFirstColumn));
  // SortOperation demands equal first and last rows of every sort, so the demand is lowered
  // afterwards. This works on the entry pushed last and must stay directly behind its push_back.
  ops.back().agreement = Agreement::kRowCount;  // ties in k may stand in any order
  // The same sorts on copies of the tables: rows another table shares.
  ops.push_back(SortOperation(fx, "sort_pair_copy", "sort by (k, s), on a copy", "t", "k, s", "k, s", kPairKeys,
                              SortOrder::kPairBinary, Fill::kCopy));
  ops.push_back(SortOperation(fx, "sort_int_random_copy", "sort by integer, random, on a copy", "vr", "v", "v",
                              {{0}}, SortOrder::kFirstColumn, Fill::kCopy));
  ops.push_back(SortOperation(fx, "sort_text_copy", "sort by s, on a copy", "t", "k, s", "s", {{1}},
                              SortOrder::kText, Fill::kCopy));
  {
    // The same bound that the fixture uses to draw the keys table, so the input count and the
    // title agree with the number of lookups. The rate for this operation is thus per key, not per
    // row of t.
    const std::size_t keys = std::min(kSearchKeys, n);
    Operation op = Named("search", "Search, " + std::to_string(keys) + " keys", Agreement::kRowCountAndEnds, keys,
                         {"t", "keys"});
    op.note = "SQLite: point lookups on an index built before the clock; DuckDB: the keys as one semi-join on "
              "such an index; std: lower_bound";
    // LIMIT 1 matters because t holds repeated pairs: a key must yield one row, not one per copy.
    // The semi-join has the same effect, returning each row of keys at most once however many rows
    // match it.
    Query(op, "SELECT k, s FROM t_indexed WHERE k = ? AND s = ? LIMIT 1", DuckDbForm::kLookups,
          "SELECT k, s FROM keys SEMI JOIN t_indexed USING (k, s)");
    op.tmptbl = [&fx] { return SearchQuery(fx.Tmptbl("t"), kPairKeys, fx.Data("keys")); };
    op.sqlite = [&fx, sql = op.sqliteSql] { return fx.SqliteIndexed().Lookups(sql, fx.Data("keys")); };
    op.baseline = [&fx] { return StdSearchQuery(fx.Data("t"), fx.Data("keys")); };
    ops.push_back(op);
  }
  {
    Operation op = Named("isuniq", "isuniq over (k, s)", Agreement::kRowCount, n, {"t"});
    op.note = "SQLite: SELECT DISTINCT, its row count against the table's";
    Query(op, "SELECT DISTINCT k, s FROM t", DuckDbForm::kAllDistinct);
    op.tmptbl = [&fx] { return IsUniqQuery(fx.Tmptbl("t"), Fill::kAnew); };
    // The row count n is captured by value, as it is a local of MakeOperations. A table of 1,000
    // rows with 500 distinct pairs gives 500 against 1,000 and so is not unique.
    op.sqlite = [&fx, sql = op.sqliteSql, n] { return fx.Sqlite("t").AllDistinct(sql, n); };
    op.baseline = [&fx] { return StdAllDistinctQuery(fx.Data("t")); };
    ops.push_back(op);
  }

  // The relational operators. SQLite has no EXCEPT ALL and INTERSECT ALL: numbering the copies of each
  // row makes them distinct, and the plain operator on the numbered rows is
  // the ALL form.
  const std::string numberedA = "SELECT k, s, row_number() OVER (PARTITION BY k, s) FROM a";
  // Copies are numbered from 1 within each pair, separately in a and b. If a pair stands three
  // times in a and once in b, the numbers are 1, 2, 3 against 1: EXCEPT keeps 2 and 3, two copies,
  // and INTERSECT keeps 1, a single copy, just as the ALL forms would.
  const std::string numberedB = "SELECT k, s, row_number() OVER (PARTITION BY k, s) FROM b";
  ops.push_back(SetOperationOf(fx, "distinct", "Distinct over (k, s)", SetOperation::kDistinct,
                               "SELECT DISTINCT k, s FROM t", "SELECT DISTINCT k, s FROM t"));
  ops.push_back(SetOperationOf(fx, "union", "Union", SetOperation::kUnion,
                               "SELECT k, s FROM a UNION SELECT k, s FROM b",
                               "SELECT k, s FROM a UNION SELECT k, s FROM b"));
  ops.push_back(SetOperationOf(fx, "union_all", "UnionAll", SetOperation::kUnionAll,
                               "SELECT k, s FROM a UNION ALL SELECT k, s FROM b",
                               "SELECT k, s FROM a UNION ALL SELECT k, s FROM b"));
  ops.push_back(SetOperationOf(fx, "except", "Except", SetOperation::kExcept,
                               "SELECT k, s FROM a EXCEPT SELECT k, s FROM b",
                               "SELECT k, s FROM a EXCEPT SELECT k, s FROM b"));
  // The outer SELECT drops the copy number, which must stay in the inner query until the
  // comparison is done.
  ops.push_back(SetOperationOf(fx, "except_all", "ExceptAll", SetOperation::kExceptAll,
                               "SELECT k, s FROM (" + numberedA + " EXCEPT " + numberedB + ")",
                               "SELECT k, s FROM a EXCEPT ALL SELECT k, s FROM b"));
  ops.back().note = "SQLite: EXCEPT over rows numbered by row_number()";
  ops.push_back(SetOperationOf(fx, "intersect", "Intersect", SetOperation::kIntersect,
                               "SELECT k, s FROM a INTERSECT SELECT k, s FROM b",
                               "SELECT k, s FROM a INTERSECT SELECT k, s FROM b"));
  ops.push_back(SetOperationOf(fx, "intersect_all", "IntersectAll", SetOperation::kIntersectAll,
                               "SELECT k, s FROM (" + numberedA + " INTERSECT " + numberedB + ")",
                               "SELECT k, s FROM a INTERSECT ALL SELECT k, s FROM b"));
  ops.back().note = "SQLite: INTERSECT over rows numbered by row_number()";
  // The SQL is that of the plain operation; the fill reaches the tmptbl side alone, so a
  // difference from "distinct" shows what working on a copy costs tmptbl.
  ops.push_back(SetOperationOf(fx, "distinct_copy", "Distinct over (k, s), on a copy", SetOperation::kDistinct,
                               "SELECT DISTINCT k, s FROM t", "SELECT DISTINCT k, s FROM t", Fill::kCopy));
  ops.push_back(SetOperationOf(fx, "except_copy", "Except, on copies", SetOperation::kExcept,
                               "SELECT k, s FROM a EXCEPT SELECT k, s FROM b",
                               "SELECT k, s FROM a EXCEPT SELECT k, s FROM b", Fill::kCopy));
  {
    Operation op = Named("projection", "Projection onto (date, time) of 4 columns", Agreement::kRowCountAndEnds, n,
                         {"p"});
    op.note = "SQL: SELECT a, b ORDER BY a, b, c, d";
    // The two columns left out of the result still order it. The first and last rows are compared,
    // so the query needs a fixed order.
    Query(op, "SELECT a, b FROM p ORDER BY a, b, c, d", DuckDbForm::kRows);
    op.sqlite = [&fx, sql = op.sqliteSql] { return fx.Sqlite("p").Rows(sql); };
    op.baseline = [&fx] { return StdProjectionQuery(fx.Data("p")); };
    op.tmptbl = [&fx] {
      // Static storage lets the inner lambda use the array without capturing it.
      static const int columns[] = {0, 1};
      // The 2 is the length of the array, and the types that follow must match the chosen columns
      // of p, in the same order.
      return DerivedQuery([](CTovTempTable& p) { return p.Projection(2, columns); },
                          {ColumnType::kDate, ColumnType::kTime}, Fill::kAnew, fx.Tmptbl("p"));
    };
    ops.push_back(op);
  }

  // The aggregates: over vr's integers, t's 16-character texts, c's texts
  // (COUNT DISTINCT is count with eTovDistinct).
  ops.push_back(AggregateOf(fx, "min", "MIN over integers", Aggregate::kMin, "vr", "v", "MIN(v)"));
  ops.push_back(AggregateOf(fx, "max", "MAX over integers", Aggregate::kMax, "vr", "v", "MAX(v)"));
  ops.push_back(AggregateOf(fx, "sum", "SUM over integers", Aggregate::kSum, "vr", "v", "SUM(v)"));
  ops.push_back(AggregateOf(fx, "avg", "AVG over integers", Aggregate::kAvg, "vr", "v", "AVG(v)"));
  ops.push_back(AggregateOf(fx, "count", "COUNT over integers", Aggregate::kCount, "vr", "v", "COUNT(v)"));
  // One operation with five results: the SQL engines compute them in a single query, and the row
  // is compared as a whole.
  ops.push_back(AggregateOf(fx, "five_aggregates", "MIN, MAX, SUM, AVG, COUNT over integers, one query",
                            Aggregate::kFive, "vr", "v", "MIN(v), MAX(v), SUM(v), AVG(v), COUNT(v)"));
  ops.back().note = "tmptbl: the five calls an engine makes for the one query";
  ops.push_back(AggregateOf(fx, "min_text", "MIN over 16-character text", Aggregate::kMin, "t", "s", "MIN(s)"));
  ops.push_back(AggregateOf(fx, "max_text", "MAX over 16-character text", Aggregate::kMax, "t", "s", "MAX(s)"));
  // With 1,000 rows, c has 100 distinct texts, so most of the work is in recognising repeats.
  ops.push_back(AggregateOf(fx, "count_distinct", "COUNT(DISTINCT) over text, 10 % distinct",
                            Aggregate::kCountDistinct, "c", "s", "COUNT(DISTINCT s)"));
  return ops;
}

}  // namespace bench
