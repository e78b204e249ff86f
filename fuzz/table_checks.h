// The table program's checker: runs library calls under the program's
// fault and catches their codes, tells a documented failure from a wrong
// one, and compares what a table reads with its model. Aborts with the
// program's step on the first difference.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "KySqlDataTesting.h"
#include "model_value.h"
#include "table_model.h"
#include "tmptbl/error_codes.h"
#include "tmptbl/tmptbl.h"

// Aborts with `message` when `condition` fails; the message is built only
// then.
#define REQUIRE(condition, message) \
  do {                              \
    if (!(condition)) Fail(message); \
  } while (0)

namespace tmptbl_fuzz {

inline constexpr int kThrownCode = 777;  // a code of the host's own

// What a library call did.
struct Outcome {
  bool threw = false;
  int code = 0;
  std::int64_t injected = 0;  // faults injected during the call
  bool faulted() const { return injected > 0; }
};

// A fault for an operation's calls.
struct Fault {
  enum Kind { kNone, kAllocation, kThrow } kind = kNone;
  std::int64_t after = 0;
  bool persistent = false;
  HostOp op = HostOp::kAny;
  int code = kThrownCode;
};

class TableChecks {
 public:
  TableChecks(HostTestScope* host, const std::vector<ColumnSpec>& columns) : host_(host), columns_(columns) {}

  bool raise = true;              // what the host's account answers
  Fault fault;                    // the fault of the operation running
  int step = 0;                   // the program's step, for messages
  const char* operation = "start";

  [[noreturn]] void Fail(const std::string& what) const {
    std::fprintf(stderr, "table program: step %d (%s): %s\n", step, operation, what.c_str());
    std::fflush(stderr);
    std::abort();
  }

  // Runs a library call under the operation's fault; codes are caught.
  template <typename R, typename F>
  R Call(Outcome* out, R failure, F&& call) {
    const std::int64_t before = host_->InjectedFailures();
    if (fault.kind == Fault::kAllocation) host_->FailAllocationAfter(fault.after, fault.persistent);
    if (fault.kind == Fault::kThrow) host_->ThrowAfter(fault.op, fault.after, fault.code);
    R result = failure;
    try {
      result = call();
    } catch (int code) {
      out->threw = true;
      out->code = code;
    } catch (...) {
      host_->Disarm();
      Fail("an exception that is not an int code");
    }
    host_->Disarm();
    out->injected = host_->InjectedFailures() - before;
    return result;
  }

  // After a call that the model says succeeds (`code` 0) or fails with
  // `code` (-1: a silent refusal): whether it succeeded. A call that met an
  // injected fault may fail instead, with the fault's code or 40968.
  bool Check(const Outcome& o, bool ok, int code, const char* call) const {
    const std::string at = std::string(call) + ": ";
    if (o.threw) {
      const bool expected = code > 0 && raise && o.code == code;
      const bool injected = o.faulted() && (o.code == kTovNoMemory || o.code == fault.code);
      REQUIRE(expected || injected, at + "unexpected code " + std::to_string(o.code));
      return false;
    }
    if (code == 0) {
      REQUIRE(ok || o.faulted(), at + "failed without a fault");
      return ok;
    }
    REQUIRE(!ok, at + "succeeded where it is refused (code " + std::to_string(code) + ")");
    REQUIRE(code < 0 || !raise || o.faulted(), at + "refused without its code " + std::to_string(code));
    return false;
  }

  // Reads every row of `t` through a copy (the table's own cursor stays).
  std::vector<ModelRow> ReadRows(const ModelTable& t) {
    std::vector<TovLong> types;
    for (const ColumnSpec& c : columns_) types.push_back(c.type);
    std::vector<ModelRow> rows = ReadTable(*t.table, types);
    REQUIRE(static_cast<TovLong>(rows.size()) == t.rows(),
            "row count " + std::to_string(rows.size()) + ", model " + std::to_string(t.rows()));
    return rows;
  }

  // Every row of `table`, columns of `types`, read through a copy.
  std::vector<ModelRow> ReadTable(const CTovTempTable& table, const std::vector<TovLong>& types) {
    CTovTempTable copy(table);
    const TovLong n = copy.getRowQty();
    std::vector<ModelRow> rows(static_cast<std::size_t>(n));
    std::vector<HostValue> outs;
    for (TovLong type : types) outs.push_back(NewHostValue(type));
    for (TovLong p = 0; p < n; ++p) {
      REQUIRE(copy.Absolute(p) == eTovTrue, "Absolute(" + std::to_string(p) + ") refused");
      for (int k = 0; k < static_cast<int>(types.size()); ++k) {
        CTovData* out = outs[k].get();
        REQUIRE(copy.getColumn(k, out) == eTovTrue, "getColumn refused at row " + std::to_string(p));
        rows[p].push_back(FromHost(*out));
      }
    }
    return rows;
  }

  std::string RowText(const ModelRow& row) const {
    std::string s = "(";
    for (const ModelValue& v : row) s += Describe(v) + " ";
    return s + ")";
  }

  // The table holds the model's rows in the model's order, its cursor where
  // the model has it.
  void Verify(ModelTable& t) {
    if (!t.table) return;
    REQUIRE(t.table->getRowNum() == (t.filled ? t.cursor : -1),
            "getRowNum " + std::to_string(t.table->getRowNum()) + ", model " + std::to_string(t.cursor));
    const std::vector<ModelRow> rows = ReadRows(t);
    for (TovLong p = 0; p < t.rows(); ++p) {
      REQUIRE(SameRow(rows[p], t.Row(p)),
              "row " + std::to_string(p) + " reads " + RowText(rows[p]) + ", model " + RowText(t.Row(p)));
    }
  }

  // Takes the table's order of positions lo..hi (the rest must not have
  // moved): the same rows, matched by value, in the table's order.
  void TakeOrder(ModelTable& t, TovLong lo, TovLong hi) {
    if (!t.filled) return;
    const std::vector<ModelRow> rows = ReadRows(t);
    const TovLong n = t.rows();
    lo = std::max<TovLong>(lo, 0);
    hi = std::min<TovLong>(hi, n - 1);
    std::multimap<std::string, int> byValue;
    for (TovLong p = lo; p <= hi; ++p) byValue.emplace(Identity(t.Row(p)), t.order[p]);
    for (TovLong p = 0; p < n; ++p) {
      if (p < lo || p > hi) {
        REQUIRE(SameRow(rows[p], t.Row(p)), "row " + std::to_string(p) + " outside the range moved");
        continue;
      }
      auto at = byValue.find(Identity(rows[p]));
      REQUIRE(at != byValue.end(), "row " + std::to_string(p) + " " + RowText(rows[p]) + " is not one of the table's");
      t.order[p] = at->second;
      byValue.erase(at);
    }
  }

 private:
  HostTestScope* host_;
  const std::vector<ColumnSpec>& columns_;
};

}  // namespace tmptbl_fuzz
