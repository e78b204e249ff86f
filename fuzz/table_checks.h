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
#include <unordered_map>
#include <utility>
#include <vector>

#include "KySqlDataTesting.h"
#include "model_value.h"
#include "require.h"
#include "table_model.h"
#include "tmptbl/error_codes.h"
#include "tmptbl/tmptbl.h"


namespace tmptbl_fuzz {

inline constexpr int kThrownCode = 777;  // a code of the host's own

// What a library call did.
struct Outcome {
  bool threw = false;
  int code = 0;
  std::int64_t injected = 0;  // faults injected during the call
  // The host's account calls during the call.
  std::int64_t increases = 0;
  std::int64_t decreases = 0;
  std::int64_t checks = 0;
  bool faulted() const { return injected > 0; }
};

// How an operation meets the host's account.
enum class AccountUse {
  kNone,          // no account call at all: the cursor, CommitInsert, termSort
  kChecks,        // CheckGlobalAccount at its failure points only: getColumn, updateColumn
  kSteps,         // no guard of its own, guarded steps inside: Insert, initSort,
                  // setCriteria, the constructors, Drop and destruction (the
                  // arena's release)
  kGuarded,       // a guarded operation with guarded steps inside
  kGuardedAlone,  // a guarded operation without: exactly one Increase
};

// How a call ended, as the model has it.
enum class Ending {
  kRefused,        // a silent refusal for a wrong state: no account call
  kNormal,         // a normal return (a success, or a failure result given
                   // without a code): every Increase has its Decrease
  kReportedEarly,  // a failure reported by an argument check before the
                   // guarded part: the account asked, not entered
  kReported,       // a failure reported inside the guarded part: the
                   // operation's own Decrease is missing
  kUnknown,        // the model cannot tell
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
    const std::int64_t increases = host_->Calls(HostOp::kIncreaseAccount);
    const std::int64_t decreases = host_->Calls(HostOp::kDecreaseAccount);
    const std::int64_t checks = host_->Calls(HostOp::kCheckAccount);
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
    out->increases = host_->Calls(HostOp::kIncreaseAccount) - increases;
    out->decreases = host_->Calls(HostOp::kDecreaseAccount) - decreases;
    out->checks = host_->Calls(HostOp::kCheckAccount) - checks;
    return result;
  }

  // The account calls of a call that ended as `ending`, under the failure
  // protocol: a guarded operation enters the account once, leaves it once on
  // a normal return and not after a failure it reported; a refusal for a
  // wrong state makes no account call. Faults end guarded steps anywhere
  // inside a call (and the constructors swallow codes), so a call that met
  // one is held to what holds always: no more Decreases than Increases, and
  // none at all for an operation without account calls of its own.
  void CheckAccount(const Outcome& o, AccountUse use, Ending ending, const char* call) const {
    const std::string at = std::string(call) + ": " + std::to_string(o.increases) + " Increase, " +
                           std::to_string(o.decreases) + " Decrease, " + std::to_string(o.checks) + " Check calls: ";
    const std::int64_t inc = o.increases, dec = o.decreases;
    REQUIRE(dec <= inc, at + "left the account more often than it entered it");
    if (use == AccountUse::kNone) REQUIRE(inc == 0 && o.checks == 0, at + "an operation without account calls");
    if (use == AccountUse::kChecks) REQUIRE(inc == 0, at + "entered the account, having no guarded part");
    if (o.faulted()) return;
    const bool guarded = use == AccountUse::kGuarded || use == AccountUse::kGuardedAlone;
    const bool alone = use == AccountUse::kGuardedAlone;
    switch (ending) {
      case Ending::kRefused:
        REQUIRE(inc == 0 && o.checks == 0, at + "a refusal for a wrong state made account calls");
        break;
      case Ending::kNormal:
        REQUIRE(inc == dec, at + "a normal return left the account entered");
        REQUIRE(!guarded || inc >= 1, at + "a guarded operation never entered the account");
        REQUIRE(!alone || inc == 1, at + "entered the account more than once");
        break;
      case Ending::kReportedEarly:
        REQUIRE(o.checks >= 1, at + "a reported failure did not ask the account");
        REQUIRE(inc == 0, at + "an argument refused before the guarded part entered the account");
        break;
      case Ending::kReported:
        REQUIRE(o.checks >= 1, at + "a reported failure did not ask the account");
        if (guarded) {
          REQUIRE(inc > dec, at + "left the account after a failure it reported");
          REQUIRE(!alone || (inc == 1 && dec == 0), at + "not one Increase without its Decrease");
        } else {
          REQUIRE(inc == dec, at + "a step's guarded part left unbalanced");
        }
        break;
      case Ending::kUnknown:
        break;
    }
  }

  // After a call that the model says succeeds (`code` 0) or fails with
  // `code` (-1: a silent refusal): whether it succeeded. A call that met an
  // injected fault may fail instead, with the fault's code or 40968. Its
  // account calls are those of `use` ending so (a code reported inside the
  // guarded part).
  bool Check(const Outcome& o, bool ok, int code, const char* call, AccountUse use) const {
    return Check(o, ok, code, call, use, code < 0 ? Ending::kRefused : Ending::kReported);
  }
  // The same, for an operation whose failure ends the account's way `ending`
  // says (a refusal that still enters and leaves it, a code reported before
  // the guarded part).
  bool Check(const Outcome& o, bool ok, int code, const char* call, AccountUse use, Ending ending) const {
    CheckAccount(o, use, code == 0 ? Ending::kNormal : ending, call);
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
    for (TovLong p = 0; p < n; ++p) {
      if (p < lo || p > hi) REQUIRE(SameRow(rows[p], t.Row(p)), "row " + std::to_string(p) + " outside the range moved");
    }
    // Most operations move no row: the order changes from the first row
    // that moved.
    TovLong from = lo;
    while (from <= hi && SameRow(rows[from], t.Row(from))) ++from;
    if (from > hi) return;
    // The store rows not yet placed, by their hash: rows equal in every
    // value share one list, so the last of it is the one to take.
    std::unordered_map<std::size_t, std::vector<int>> byValue;
    for (TovLong p = from; p <= hi; ++p) byValue[RowHash(t.Row(p))].push_back(t.order[p]);
    for (TovLong p = from; p <= hi; ++p) {
      const auto list = byValue.find(RowHash(rows[p]));
      std::vector<int>* candidates = list == byValue.end() ? nullptr : &list->second;
      std::size_t k = candidates == nullptr ? 0 : candidates->size();
      while (k > 0 && !SameRow(t.store->rows[(*candidates)[k - 1]], rows[p])) --k;
      REQUIRE(k > 0, "row " + std::to_string(p) + " " + RowText(rows[p]) + " is not one of the table's");
      t.order[p] = (*candidates)[k - 1];
      candidates->erase(candidates->begin() + static_cast<std::ptrdiff_t>(k - 1));
    }
  }

 private:
  HostTestScope* host_;
  const std::vector<ColumnSpec>& columns_;
};

}  // namespace tmptbl_fuzz
