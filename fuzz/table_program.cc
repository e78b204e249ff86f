// The table program: decoding, running each operation on the library and on
// the model, and comparing the two.
//
// Faults: an ArmFault operation makes the next operation's library calls
// fail (the n-th allocation, or the n-th host call of a kind throws a code);
// SetAccount switches the host's account between raising codes (answering
// 1, 7 or -1) and returning failure results. After a call that met an
// injected fault the program accepts the documented failure (a code of the
// fault or 40968, or false), then checks that the table holds the same rows
// as before.
//
// Every call is held to the failure protocol's account calls as well: a
// guarded operation enters the account once and leaves it on a normal
// return only, a refusal for a wrong state makes no account call.
#include "table_program.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "KySqlDataTesting.h"
#include "byte_source.h"
#include "foundation/host_sort_key.h"
#include "model_value.h"
#include "order/adversary.h"
#include "row_multiset.h"
#include "storage/table_impl.h"
#include "table_checks.h"
#include "table_model.h"
#include "tmptbl/error_codes.h"
#include "tmptbl/tmptbl.h"

namespace tmptbl_fuzz {
namespace {

constexpr int kSlots = 3;
constexpr int kMaxOperations = 48;
constexpr int kMaxColumns = 6;
// Operators over tables of more rows than this are skipped: a union of
// unions would grow without end. Room for two bulk tables.
constexpr TovLong kMaxResultRows = 34000;
// The escape opcode: the next byte picks one of the later operations. Any
// other opcode picks one of the first operations (opcode % their count), as
// it always has, so that kept inputs keep their meaning.
constexpr std::uint8_t kEscape = 255;

// While it lives, the host's optional functions are switched off, as for a
// host that exports none of them: the library's lookups of TovUcSortKey and
// TovPackedSortKey answer null. An optional function that the library comes
// to look up the same way is switched off here beside them.
class WithoutOptionalHostFunctions {
 public:
  WithoutOptionalHostFunctions() {
    tmptbl::OverrideHostSortKey(nullptr);
    tmptbl::OverrideHostPackedSortKey(nullptr);
  }
  ~WithoutOptionalHostFunctions() {
    tmptbl::RestoreHostPackedSortKey();
    tmptbl::RestoreHostSortKey();
  }
  WithoutOptionalHostFunctions(const WithoutOptionalHostFunctions&) = delete;
  WithoutOptionalHostFunctions& operator=(const WithoutOptionalHostFunctions&) = delete;
};

// The answers CheckGlobalAccount may give when it asks for codes: any but 0.
constexpr int kRaisingAnswers[] = {1, 7, 1, -1};

const HostOp kThrowingOps[] = {
    HostOp::kAny,      HostOp::kMalloc,        HostOp::kIncreaseAccount, HostOp::kDecreaseAccount,
    HostOp::kCheckAccount, HostOp::kDuplicate, HostOp::kPackSize,        HostOp::kPackTo,
    HostOp::kUnpackFrom, HostOp::kIsNull,      HostOp::kSetNull,         HostOp::kAssign,
    HostOp::kIsEqual,  HostOp::kIsGreater,     HostOp::kTypeCode,        HostOp::kTypePredicate,
    HostOp::kGetDouble, HostOp::kSetDouble,    HostOp::kBitLength,       HostOp::kGetBits,
    HostOp::kSetBits,  HostOp::kSetUcChar,     HostOp::kComponent,       HostOp::kUcStrSize,
    HostOp::kUcStrCopy, HostOp::kStrcmp,       HostOp::kRow,
};

class Program {
 public:
  // Runs under `host`, which outlives the program: its end checks that
  // the program's tables and values left nothing allocated.
  Program(const std::uint8_t* data, std::size_t size, HostTestScope* host)
      : in_(data, size), rules_(columns_), host_(host), check_(host, columns_) {}

  void Run() {
    // Header: bit 0 the account's mode (0: codes), bits 1 to 5 the columns,
    // bit 6 a host without its optional functions, bit 7 codes asked for by
    // the answer 7 instead of 1.
    const std::uint8_t header = in_.Byte();
    check_.raise = (header & 1) == 0;
    host_->SetAccountAnswer(check_.raise ? kRaisingAnswers[(header >> 7) & 1] : 0);
    if ((header & 0x40) != 0) withoutOptional_.emplace();
    if (trace_) {
      std::fprintf(stderr, "header: account answer %d, optional host functions %s\n",
                   check_.raise ? kRaisingAnswers[(header >> 7) & 1] : 0, withoutOptional_ ? "off" : "on");
    }
    DecodeColumns((header >> 1) % 32 == 0 ? 0 : 1 + (header >> 1) % kMaxColumns);  // no column now and then
    for (check_.step = 0; check_.step < kMaxOperations && !in_.Exhausted(); ++check_.step) {
      check_.fault = pending_;
      pending_ = Fault{};
      touched_.clear();
      const Operation& operation = DecodeOperation();
      check_.operation = operation.name;
      if (trace_) std::fprintf(stderr, "step %d: %s\n", check_.step, check_.operation);
      const auto start = std::chrono::steady_clock::now();
      (this->*operation.run)();
      check_.fault = Fault{};
      // A table the operation used reads as the model has it, row by row.
      // One that shares rows with it holds the same rows: rows equal in
      // every value are interchangeable, so an update through one table may
      // have reached either of two such rows as the other table orders them.
      for (ModelTable& t : slots_) {
        if (!t.table) continue;
        if (UsedDirectly(t)) {
          Verify(t);
        } else if (SharesRows(t)) {
          TakeOrder(t, 0, t.rows() - 1);
        }
      }
      if (trace_) {
        const auto took = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "  (%lld ms)\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
      }
    }
    // The rest of the tables go in an order the input gives.
    check_.operation = "final destruction";
    const unsigned first = in_.Pick(kSlots);
    for (int k = 0; k < kSlots; ++k) {
      Outcome o;
      Call(&o, 0, [&] {
        slots_[(first + k) % kSlots].table.reset();
        return 0;
      });
      CheckAccount(o, AccountUse::kSteps, Ending::kNormal, "the destructor");
    }
  }

 private:
  struct Operation {
    const char* name;
    void (Program::*run)();
  };
  static constexpr unsigned kOperationCount = 21;
  static const Operation kOperations[kOperationCount];
  static const Operation kLaterOperations[];
  static const unsigned kLaterOperationCount;

  const Operation& DecodeOperation() {
    const std::uint8_t opcode = in_.Byte();
    if (opcode != kEscape) return kOperations[opcode % kOperationCount];
    return kLaterOperations[in_.Pick(kLaterOperationCount)];
  }

  // Failures are the checker's; messages name the program's step.
  [[noreturn]] void Fail(const std::string& what) const { check_.Fail(what); }
  template <typename R, typename F>
  R Call(Outcome* out, R failure, F&& call) {
    return check_.Call(out, failure, std::forward<F>(call));
  }
  bool Check(const Outcome& o, bool ok, int code, const char* call, AccountUse use) const {
    return check_.Check(o, ok, code, call, use);
  }
  bool Check(const Outcome& o, bool ok, int code, const char* call, AccountUse use, Ending ending) const {
    return check_.Check(o, ok, code, call, use, ending);
  }
  void CheckAccount(const Outcome& o, AccountUse use, Ending ending, const char* call) const {
    check_.CheckAccount(o, use, ending, call);
  }
  void Verify(ModelTable& t) { check_.Verify(t); }
  void TakeOrder(ModelTable& t, TovLong lo, TovLong hi) { check_.TakeOrder(t, lo, hi); }

  // --- Decoding ------------------------------------------------------------

  void DecodeColumns(int count) {
    static const TovULong kCollations[] = {kTovCollationBinary, kTovCollationCaseInsensitive, 7};
    for (int k = 0; k < count; ++k) {
      ColumnSpec c;
      const unsigned type = in_.Pick(kTypeCount * 8 + 1);
      if (type == kTypeCount * 8) {
        // A type no column can have (codes 0, -1, -2): Create refuses it.
        unusable_ = true;
        c.type = kTovTypeUnusable;
        columns_.push_back(c);
        definitions_.emplace_back(new CTovUnusable(-static_cast<TovLong>(in_.Pick(3))));
        continue;
      }
      c.type = static_cast<TovLong>(1 + type % kTypeCount);
      if (c.type == kTovTypeChar) {
        const std::uint8_t b = in_.Byte();
        c.collation = kCollations[b % 3];
        c.coercibility = static_cast<ETovCAttr>((b / 3) % 4);
      }
      columns_.push_back(c);
      definitions_.push_back(ToHost(NullOf(c.type), c.collation, c.coercibility));
    }
  }

  // A table slot: the first one mostly, so that operations meet a table.
  ModelTable& Slot() {
    const unsigned s = in_.Pick(8);
    ModelTable& t = slots_[s < 6 ? 0 : s - 5];
    touched_.push_back(&t);
    return t;
  }
  // Whether the operation used `t` itself.
  bool UsedDirectly(const ModelTable& t) const {
    return std::find(touched_.begin(), touched_.end(), &t) != touched_.end();
  }
  // Whether it used a table that shares `t`'s rows.
  bool SharesRows(const ModelTable& t) const {
    for (const ModelTable* u : touched_) {
      if (t.store != nullptr && u->store == t.store) return true;
    }
    return false;
  }

  // A position near the table: mostly inside, sometimes just outside.
  TovLong Position(const ModelTable& t) {
    const TovLong n = t.rows();
    switch (in_.Pick(8)) {
      case 0: return -1;
      case 1: return n;
      case 2: return n - 1;
      case 3: return 0;
      default: return n > 0 ? static_cast<TovLong>(in_.U16() % n) : 0;
    }
  }
  // A range lo..hi: the whole table mostly.
  void Range(const ModelTable& t, TovLong* lo, TovLong* hi) {
    if (in_.Pick(2) == 0) {
      *lo = 0;
      *hi = t.rows() - 1;
    } else {
      *lo = Position(t);
      *hi = Position(t);
    }
  }

  Criteria DecodeCriteria() {
    static const ETovOrderSpec kDirections[] = {eTovAscending, eTovDescending, static_cast<ETovOrderSpec>(0),
                                                static_cast<ETovOrderSpec>(7)};
    static const TovULong kCollations[] = {CTovOrderCriterias::kColumnCollation, kTovCollationBinary,
                                           kTovCollationCaseInsensitive};
    Criteria c(in_.Pick(8) == 0 ? 0 : 1 + in_.Pick(3));
    for (Criterion& k : c) {
      k.column = in_.Pick(static_cast<unsigned>(rules_.columnCount()) + (in_.Pick(8) == 0 ? 1 : 0));
      k.direction = kDirections[in_.Pick(4)];
      k.collation = kCollations[in_.Pick(3)];
    }
    return c;
  }
  static CTovOrderCriterias ToList(const Criteria& c) {
    CTovOrderCriterias list(static_cast<unsigned>(c.size()));
    for (unsigned k = 0; k < c.size(); ++k) list.setCriteria(k, c[k].column, c[k].direction, c[k].collation);
    return list;
  }

  // A value for column `k`, now and then of another type (any type for a
  // column the table does not have).
  ModelValue ValueFor(int k) {
    const bool other = k >= rules_.columnCount() || columns_[k].type == kTovTypeUnusable || in_.Pick(16) == 0;
    const TovLong type = other ? static_cast<TovLong>(1 + in_.Pick(kTypeCount)) : columns_[k].type;
    return DecodeValue(in_, type);
  }

  // --- Inserting ------------------------------------------------------------

  // Whether a table's engine has its stacks (it cannot sort without).
  static bool HasStacks(const CTovTempTable& t) { return tmptbl::TableAccess::CanSort(t); }

  // Rows to insert: each one's values, how many positions its row gives
  // (fewer than the columns now and then) and the position left without a
  // value (-1: none).
  struct NewRows {
    std::vector<std::vector<HostValue>> values;
    std::vector<int> given, unset;

    void Add(std::vector<HostValue> row, int positions, int without) {
      values.push_back(std::move(row));
      given.push_back(positions);
      unset.push_back(without);
    }
  };

  // A complete row holding `row`'s values.
  void AddRow(NewRows* rows, const ModelRow& row) const {
    std::vector<HostValue> values;
    for (const ModelValue& v : row) values.push_back(ToHost(v));
    rows->Add(std::move(values), rules_.columnCount(), -1);
  }

  // The slot a new table goes into, emptied; null when the program's columns
  // cannot be stored (the slot then holds a table whose Create refused them).
  ModelTable* EmptySlot() {
    ModelTable& t = Slot();
    t.table.reset();
    t.MakeEmpty(Known::kYes);
    if (unusable_) {
      NewUnstorableTable(t);
      return nullptr;
    }
    return &t;
  }

  // New table: columns as the program's, rows from the input (or from a
  // seed it gives).
  void NewTable() {
    ModelTable* const slot = EmptySlot();
    if (slot == nullptr) return;
    ModelTable& t = *slot;
    // Rows from the input itself (a few), or from a seed it gives: up to 40,
    // or a table of 500 to 1,550 rows (several directory pages).
    const std::uint8_t b = in_.Byte();
    const bool fromInput = (b & 3) == 0;
    SeededBytes seeded(fromInput ? 0 : in_.U16());
    ByteSource& source = fromInput ? static_cast<ByteSource&>(in_) : seeded;
    const int rowCount = fromInput ? (b >> 2) % 8 : (b >= 250 ? 500 + (b - 250) * 200 : (b >> 2) % 40);
    NewRows rows;
    for (int r = 0; r < rowCount; ++r) {
      std::vector<HostValue> values;
      for (int k = 0; k < rules_.columnCount(); ++k) {
        const TovLong type =
            source.Pick(24) == 0 ? static_cast<TovLong>(1 + source.Pick(kTypeCount)) : columns_[k].type;
        values.push_back(ToHost(DecodeValue(source, type)));
      }
      // Now and then a row of fewer positions than columns, or one left
      // without a value.
      const unsigned odd = source.Pick(48);
      const int given = odd == 0 ? static_cast<int>(source.Pick(rules_.columnCount())) : rules_.columnCount();
      rows.Add(std::move(values), given, odd == 1 ? static_cast<int>(source.Pick(rules_.columnCount())) : -1);
    }
    FillTable(t, rows);
  }

  // A bulk table: thousands of rows from a seed, over several directory
  // pages of 512 rows and up to the page table's growth past 51,200, with
  // long runs of ties (each column draws its values from a pool of a few,
  // texts on a common stem) and prefixes that tie where the rows differ; in
  // the order drawn, ascending or descending by the full rows.
  void BulkTable() {
    ModelTable* const slot = EmptySlot();
    if (slot == nullptr) return;
    ModelTable& t = *slot;
    // The largest are rare, and away from the ends, where runs of 0x00 and
    // 0xFF bytes land.
    static const int kRowCounts[] = {513, 1100, 2600, 5000, 9000, 2600, 1100, 600,  513, 1100, 2600,
                                     5000, 9000, 2600, 1100, 700,  513, 1100, 2600, 5000, 51300, 2600,
                                     1100, 600,  513, 1100, 2600, 5000, 16500, 2600, 1100, 700};
    const int rowCount = kRowCounts[in_.Pick(32)];
    static const unsigned kPoolSizes[] = {1, 2, 3, 7, 40, 300, 0};  // 0: a value of its own per row
    std::vector<unsigned> poolSizes;
    for (int k = 0; k < rules_.columnCount(); ++k) poolSizes.push_back(kPoolSizes[in_.Pick(7)]);
    const unsigned order = in_.Pick(4);  // 0, 3: as drawn; 1 ascending; 2 descending
    SeededBytes seeded(in_.U32());
    const std::u16string stem = DecodeLetters(seeded, seeded.Pick(13));
    std::vector<std::vector<ModelValue>> pools(poolSizes.size());
    for (int k = 0; k < rules_.columnCount(); ++k) {
      for (unsigned i = 0; i < poolSizes[k]; ++i) pools[k].push_back(DecodeCompactValue(seeded, columns_[k].type, stem));
    }
    std::vector<ModelRow> drawn(static_cast<std::size_t>(rowCount));
    for (ModelRow& row : drawn) {
      for (int k = 0; k < rules_.columnCount(); ++k) {
        row.push_back(pools[k].empty() ? DecodeCompactValue(seeded, columns_[k].type, stem)
                                       : pools[k][seeded.U16() % pools[k].size()]);
      }
    }
    if (order == 1 || order == 2) {
      const Criteria all = rules_.FullRow();
      std::stable_sort(drawn.begin(), drawn.end(), [&](const ModelRow& a, const ModelRow& b) {
        const int r = rules_.CompareRows(a, b, all);
        return order == 1 ? r < 0 : r > 0;
      });
    }
    NewRows rows;
    for (const ModelRow& row : drawn) AddRow(&rows, row);
    if (trace_) std::fprintf(stderr, "  %d rows, order %u\n", rowCount, order);
    FillTable(t, rows);
  }

  // A table whose rows come in the sort engine's worst order, crafted
  // against the engine itself: every column rises with a row's rank, so a
  // table sorted ascending by any of its columns (or by all, as the
  // operators sort) takes the engine past its depth limit to its heapsort.
  void AdversarialTable() {
    ModelTable* const slot = EmptySlot();
    if (slot == nullptr) return;
    ModelTable& t = *slot;
    static const std::int32_t kRowCounts[] = {700, 2000, 6000};
    const std::int32_t n = kRowCounts[in_.Pick(3)];
    if (trace_) std::fprintf(stderr, "  %d rows\n", n);
    NewRows rows;
    for (const std::int32_t rank : AdversarialOrder(n)) {
      ModelRow row;
      for (int k = 0; k < rules_.columnCount(); ++k) {
        row.push_back(RankedValue(columns_[k].type, static_cast<std::uint32_t>(rank)));
      }
      AddRow(&rows, row);
    }
    FillTable(t, rows);
  }

  // The engine's worst order of n items: the rank of the item at each
  // position. Crafted once for each n, outside any program, so that the
  // crafting's own sort adds nothing to a program's coverage but the first.
  static const std::vector<std::int32_t>& AdversarialOrder(std::int32_t n) {
    static std::map<std::int32_t, std::vector<std::int32_t>> orders;
    auto at = orders.find(n);
    if (at == orders.end()) {
      tmptbl_test::Adversary adversary(n);
      adversary.utl_WaveOrderM(0, n - 1);
      at = orders.emplace(n, adversary.Input()).first;
    }
    return at->second;
  }

  // Makes `t` a new table of the program's columns and inserts `rows`: each
  // call checked against the model, and every row the model stores in it.
  void FillTable(ModelTable& t, const NewRows& newRows) {
    const int rowCount = static_cast<int>(newRows.values.size());
    CTovRow definition(rules_.columnCount());
    for (int k = 0; k < rules_.columnCount(); ++k) definition[k].setData(definitions_[k].get());
    const CTovUcStr name(u"t");
    std::vector<std::unique_ptr<CTovIRow>> rows;
    std::vector<std::vector<CTovData*>> positions;  // what each row holds
    for (int r = 0; r < rowCount; ++r) {
      rows.emplace_back(new CTovIRow(newRows.given[r]));
      positions.emplace_back();
      for (int k = 0; k < newRows.given[r]; ++k) {
        positions.back().push_back(k == newRows.unset[r] ? nullptr : newRows.values[r][k].get());
        rows.back()->set(k, positions.back().back());
      }
    }

    Outcome made;
    CTovTempTable* fresh = Call(&made, static_cast<CTovTempTable*>(nullptr), [] { return new CTovTempTable(); });
    CheckAccount(made, AccountUse::kSteps, Ending::kNormal, "the constructor");
    if (fresh == nullptr) {
      REQUIRE(made.faulted(), "a table could not be constructed");
      return;
    }
    t.table.reset(fresh);
    t.impl = made.faulted() ? Known::kUnknown : Known::kYes;
    Outcome created;
    const bool isCreated = Call(&created, eTovFalse, [&] { return fresh->Create(name, definition); }) == eTovTrue;
    created.injected += made.injected;  // a table built without its record refuses
    if (!Check(created, isCreated, 0, "Create", AccountUse::kGuarded)) {
      // A failed Create leaves the table without its columns.
      t.impl = Known::kUnknown;
      t.columns = Known::kNo;
      t.hasStacks = HasStacks(*fresh);
      return;
    }
    t.columns = Known::kYes;
    Outcome started;
    if (!Check(started, Call(&started, eTovFalse, [&] { return fresh->StartInsert(); }) == eTovTrue, 0,
               "StartInsert", AccountUse::kGuarded)) {
      t.hasStacks = HasStacks(*fresh);
      return;
    }
    auto store = std::make_shared<RowStore>();
    for (int r = 0; r < rowCount; ++r) {
      TableRules::Stored want = rules_.StoredForm(positions[r]);
      Outcome o;
      const bool ok = Call(&o, eTovFalse, [&] { return fresh->Insert(*rows[r]); }) == eTovTrue;
      if (Check(o, ok, want.code, "Insert", AccountUse::kSteps)) {
        store->rows.push_back(want.row);
        store->packedRoom.push_back(want.packedRoom);
      }
    }
    Outcome committed;
    Check(committed, Call(&committed, eTovFalse, [&] { return fresh->CommitInsert(); }) == eTovTrue, 0,
          "CommitInsert", AccountUse::kNone);
    t.hasStacks = HasStacks(*fresh);
    REQUIRE(t.hasStacks || made.faulted(), "a table without its sort stacks");
    if (store->rows.empty()) return;
    t.store = store;
    t.filled = true;
    for (std::size_t r = 0; r < store->rows.size(); ++r) t.order.push_back(static_cast<int>(r));
    t.marks.assign(store->rows.size(), 0);
  }

  // A table whose columns include one that cannot be stored: Create
  // refuses with 2560 and the table stays empty, without columns.
  void NewUnstorableTable(ModelTable& t) {
    CTovRow definition(rules_.columnCount());
    for (int k = 0; k < rules_.columnCount(); ++k) definition[k].setData(definitions_[k].get());
    const CTovUcStr name(u"t");
    t.table.reset(new CTovTempTable());
    t.columns = Known::kNo;
    Outcome o;
    const bool ok = Call(&o, eTovFalse, [&] { return t.table->Create(name, definition); }) == eTovTrue;
    // Thrown, the code passes Create's handler; returned, Create leaves the
    // account as after any failure its column build returned.
    Check(o, ok, kTovColumnNotStorable, "Create", AccountUse::kGuarded,
          check_.raise ? Ending::kReported : Ending::kNormal);
    Outcome started;
    REQUIRE(Call(&started, eTovFalse, [&] { return t.table->StartInsert(); }) == eTovFalse && !started.threw,
            "StartInsert on a table without columns");
    CheckAccount(started, AccountUse::kGuarded, Ending::kRefused, "StartInsert");
  }

  // --- Copies, assignment, destruction -----------------------------------------

  // `to` becomes what a finished copy of `from` is, or (when a fault took
  // the copy) a table without implementation.
  void TakeCopy(const ModelTable& from, ModelTable& to, const Outcome& o) {
    const bool full = to.table->getRowQty() == from.rows();
    REQUIRE(full || o.faulted(), "a copy lost its rows");
    if (full && (from.filled || !o.faulted())) {
      static_cast<ModelState&>(to) = from;
    } else {
      to.MakeEmpty(full ? Known::kUnknown : Known::kNo);
    }
  }

  void CopyTable() {
    ModelTable& from = Slot();
    ModelTable& to = Slot();
    if (!from.table) return;
    Outcome o;
    CTovTempTable* copy =
        Call(&o, static_cast<CTovTempTable*>(nullptr), [&] { return new CTovTempTable(*from.table); });
    REQUIRE(!o.threw, "the copy constructor let a code out");
    CheckAccount(o, AccountUse::kSteps, Ending::kNormal, "the copy constructor");
    if (copy == nullptr) {
      REQUIRE(o.faulted(), "a copy could not be constructed");
      return;
    }
    ModelTable made;
    made.table.reset(copy);
    made.hasStacks = HasStacks(*copy);
    REQUIRE(made.hasStacks || o.faulted(), "a copy without its sort stacks");
    TakeCopy(from, made, o);
    to = std::move(made);
  }

  void AssignTable() {
    ModelTable& from = Slot();
    ModelTable& to = Slot();
    if (!from.table || !to.table) return;
    Outcome o;
    Call(&o, 0, [&] {
      *to.table = *from.table;
      return 0;
    });
    REQUIRE(!o.threw, "assignment let a code out");
    CheckAccount(o, AccountUse::kSteps, Ending::kNormal, "assignment");
    if (&from == &to) return;  // assigning a table to itself changes nothing
    TakeCopy(from, to, o);
  }

  void DestroyTable() {
    ModelTable& t = Slot();
    Outcome o;
    Call(&o, 0, [&] {
      t.table.reset();
      return 0;
    });
    REQUIRE(!o.threw, "the destructor let a code out");
    // Releasing the last handle on an arena frees its blocks, a guarded step.
    CheckAccount(o, AccountUse::kSteps, Ending::kNormal, "the destructor");
    t.MakeEmpty(Known::kYes);
  }

  void DropTable() {
    ModelTable& t = Slot();
    if (!t.table) return;
    Outcome o;
    REQUIRE(Call(&o, eTovFalse, [&] { return t.table->Drop(); }) == eTovTrue && !o.threw, "Drop refused");
    CheckAccount(o, AccountUse::kSteps, Ending::kNormal, "Drop");
    t.MakeEmpty(Known::kNo);
  }

  // --- Cursor and columns -------------------------------------------------------

  void MoveCursor() {
    ModelTable& t = Slot();
    if (!t.table) return;
    // Absolute takes a 64-bit row number: some that a 32-bit one would wrap.
    static const long long kFar[] = {1LL << 32, (1LL << 32) + 1, -(1LL << 32), INT64_MIN, INT64_MAX};
    const unsigned how = in_.Pick(3);
    const long long to = how == 0 ? 0
                         : how == 1 ? t.cursor + 1LL
                         : in_.Pick(8) == 0 ? kFar[in_.Pick(5)]
                                            : Position(t);
    Outcome o;
    const bool ok = Call(&o, eTovFalse, [&] {
                      if (how == 0) return t.table->First();
                      if (how == 1) return t.table->Next();
                      return t.table->Absolute(to);
                    }) == eTovTrue;
    const bool moves = t.filled && to >= 0 && to < t.rows();
    REQUIRE(!o.threw && ok == moves, "cursor move to " + std::to_string(to) + " answered " + std::to_string(ok));
    CheckAccount(o, AccountUse::kNone, Ending::kNormal, "a cursor move");
    if (moves) {
      t.cursor = static_cast<TovLong>(to);
      t.current = Known::kYes;
    }
  }

  // The model's answer for a column call on the current row: 0 to go on,
  // else the refusal (-1 silent, or a code).
  int ColumnCallRefusal(const ModelTable& t, int column, bool valueGiven) const {
    if (!t.filled) return -1;
    if (column < 0 || column >= rules_.columnCount() || !valueGiven) return kTovBadArgument;
    if (t.current == Known::kNo) return -1;
    return 0;
  }

  // getColumn into a value of the column's type, or now and then of
  // another: a fixed, text or bit column refuses it with 40971; a packed
  // column converts its value as the host's assign does.
  void ReadColumn() {
    ModelTable& t = Slot();
    if (!t.table) return;
    const int column = static_cast<int>(in_.Pick(static_cast<unsigned>(rules_.columnCount()) + 1));
    const bool given = in_.Pick(16) != 0;
    const TovLong own = column < rules_.columnCount() ? columns_[column].type : kTovTypeInteger;
    const TovLong type = in_.Pick(8) == 0 ? static_cast<TovLong>(1 + in_.Pick(kTypeCount)) : own;
    HostValue out = NewHostValue(type);
    Outcome o;
    const bool ok =
        Call(&o, eTovFalse, [&] { return t.table->getColumn(column, given ? out.get() : nullptr); }) == eTovTrue;
    int refusal = ColumnCallRefusal(t, column, given);
    if (trace_) {
      std::fprintf(stderr, "  column %d into type %ld (own %ld): %d (code %d), model %d\n", column,
                   static_cast<long>(type), static_cast<long>(own), ok, o.code, refusal);
    }
    if (refusal == 0 && t.current == Known::kUnknown && !ok && !o.threw) {
      // No row current (a silent refusal), or a value of another type
      // refused with a code that was not thrown.
      CheckAccount(o, AccountUse::kChecks, Ending::kUnknown, "getColumn");
      return;
    }
    ModelValue want;
    if (refusal == 0 && t.current != Known::kNo) {
      want = t.Row(t.cursor)[column];
      if (type != own && !IsPacked(own)) {
        refusal = kTovBadArgument;
      } else if (type != own) {
        HostValue converted = NewHostValue(type);
        const HostValue stored = ToHost(want);
        if (converted->assign(stored.get()) == eTovTrue) {
          want = FromHost(*converted);
        } else {
          refusal = -1;
        }
      }
    }
    if (Check(o, ok, refusal, "getColumn", AccountUse::kChecks)) {
      REQUIRE(SameValue(FromHost(*out), want),
              "getColumn read " + Describe(FromHost(*out)) + ", model " + Describe(want));
    }
  }

  void UpdateColumn() {
    ModelTable& t = Slot();
    if (!t.table || t.current == Known::kUnknown) return;
    const int column = static_cast<int>(in_.Pick(static_cast<unsigned>(rules_.columnCount()) + 1));
    const bool given = in_.Pick(16) != 0;
    HostValue value = ToHost(ValueFor(column));
    Outcome o;
    const bool ok =
        Call(&o, eTovFalse, [&] { return t.table->updateColumn(column, given ? value.get() : nullptr); }) == eTovTrue;
    int refusal = ColumnCallRefusal(t, column, given);
    ModelValue cell;
    if (refusal == 0) {
      auto room = [&](TovLong p) { return t.store->packedRoom[t.order[p]][column]; };
      bool takes = rules_.UpdatedCell(column, *value, room(t.cursor), &cell);
      // Rows equal in every value are interchangeable to the model, but not
      // the room their packed values keep: when the table's answer is that
      // of such a row, the table holds that row at the cursor.
      for (TovLong q = 0; q < t.rows() && IsPacked(columns_[column].type) && !o.faulted(); ++q) {
        ModelValue other;
        if (q == t.cursor || !SameRow(t.Row(q), t.Row(t.cursor))) continue;
        if (rules_.UpdatedCell(column, *value, room(q), &other) == takes || takes == ok) continue;
        std::swap(t.order[q], t.order[t.cursor]);
        takes = !takes;
        cell = other;
        break;
      }
      if (!takes) refusal = -1;
    }
    if (Check(o, ok, refusal, "updateColumn", AccountUse::kChecks)) {
      t.store->rows[t.order[t.cursor]][column] = cell;
    } else if (refusal == 0 && o.faulted()) {
      // Refused by a fault: the cell holds its old value or the new one.
      CTovTempTable reader(*t.table);
      HostValue now = NewHostValue(columns_[column].type);
      REQUIRE(reader.Absolute(t.cursor) == eTovTrue && reader.getColumn(column, now.get()) == eTovTrue,
              "the updated cell cannot be read");
      ModelValue& stored = t.store->rows[t.order[t.cursor]][column];
      REQUIRE(Identity(FromHost(*now)) == Identity(stored) || Identity(FromHost(*now)) == Identity(cell),
              "a failed update left " + Describe(FromHost(*now)));
      stored = FromHost(*now);
    }
  }

  // --- Sorting --------------------------------------------------------------

  void InitSort() {
    ModelTable& t = Slot();
    if (!t.table) return;
    static const int kModes[] = {0, 1, 4, 4, 5, 2, 6};
    const int mode = kModes[in_.Pick(7)];
    const Criteria criteria = DecodeCriteria();
    const CTovOrderCriterias list = ToList(criteria);
    Outcome o;
    const bool ok =
        Call(&o, eTovFalse, [&] { return t.table->initSort(list, static_cast<ETovSorting>(mode)); }) == eTovTrue;
    // A table whose engine cannot sort opens no phase: 40968.
    const int refusal = !t.filled ? -1 : !t.hasStacks ? kTovNoMemory : 0;
    if (!Check(o, ok, refusal, "initSort", AccountUse::kSteps)) return;
    t.sortMode = static_cast<std::uint16_t>(mode | 1);
    std::fill(t.marks.begin(), t.marks.end(), 0);
    t.marksKnown = t.modeKnown = t.criteriaKnown = true;
    if ((mode & 5) != 0) t.marks.back() = 1;
    t.hasCriteria = true;
    t.criteria = criteria;
  }

  void SetCriteria() {
    ModelTable& t = Slot();
    if (!t.table) return;
    const Criteria criteria = DecodeCriteria();
    const CTovOrderCriterias list = ToList(criteria);
    Outcome o;
    const bool ok = Call(&o, eTovFalse, [&] { return t.table->setCriteria(list); }) == eTovTrue;
    if (t.impl == Known::kUnknown && !o.faulted()) {
      t.impl = ok ? Known::kYes : Known::kNo;
    }
    if (!Check(o, ok, t.impl == Known::kNo ? -1 : 0, "setCriteria", AccountUse::kSteps)) return;
    t.criteriaKnown = true;
    t.hasCriteria = true;
    t.criteria = criteria;
  }

  void TermSort() {
    ModelTable& t = Slot();
    if (!t.table) return;
    Outcome o;
    const bool ok = Call(&o, eTovFalse, [&] { return t.table->termSort(); }) == eTovTrue;
    if (!Check(o, ok, t.filled ? 0 : -1, "termSort", AccountUse::kNone)) return;
    // A table that is not sorting has no marks; one that is loses them.
    std::fill(t.marks.begin(), t.marks.end(), 0);
    t.marksKnown = true;
    t.sortMode = static_cast<std::uint16_t>(t.modeKnown ? (t.sortMode & 0xFFFE) | 4 : 4);
    t.modeKnown = true;
  }

  // After a sort that a fault ended: the same rows, in some order; marks
  // no longer known.
  void AfterFailedSort(ModelTable& t) {
    TakeOrder(t, 0, t.rows() - 1);
    t.marksKnown = false;
  }

  // Each group [s, e] the model names is sorted and holds its rows.
  void TakeSortedGroups(ModelTable& t, const std::vector<std::pair<TovLong, TovLong>>& groups) {
    TovLong lo = t.rows(), hi = -1;
    for (const auto& g : groups) {
      lo = std::min(lo, g.first);
      hi = std::max(hi, g.second);
    }
    if (hi < lo) return;
    std::vector<int> before = t.order;
    TakeOrder(t, lo, hi);
    // Rows may move only inside their own group.
    for (const auto& g : groups) {
      std::vector<std::size_t> was, now;
      for (TovLong p = g.first; p <= g.second; ++p) {
        was.push_back(RowHash(t.store->rows[before[p]]));
        now.push_back(RowHash(t.Row(p)));
      }
      std::sort(was.begin(), was.end());
      std::sort(now.begin(), now.end());
      REQUIRE(was == now, "rows moved between groups");
      if (t.hasStacks) {
        REQUIRE(rules_.Sorted(t, g.first, g.second, t.hasCriteria ? t.criteria : Criteria{}),
                "group " + std::to_string(g.first) + ".." + std::to_string(g.second) + " not sorted");
      }
    }
    if (!t.hasStacks) REQUIRE(t.order == before, "an engine without stacks moved rows");
  }

  void WaveOrderH() {
    ModelTable& t = Slot();
    if (!t.table) return;
    static const int kModes[] = {0, 1, 4, 4, 4, 2};
    const int mode = kModes[in_.Pick(6)];
    TovLong lo, hi;
    Range(t, &lo, &hi);
    Outcome o;
    const TovLong got = Call(&o, TovLong{-2}, [&] { return t.table->utl_WaveOrderH(mode, lo, hi); });
    CheckAccount(o, AccountUse::kChecks, Ending::kUnknown, "utl_WaveOrderH");
    if (o.threw) {
      REQUIRE(o.faulted() && o.code == check_.fault.code, "utl_WaveOrderH let out code " + std::to_string(o.code));
      AfterFailedSort(t);
      return;
    }
    if (!t.marksKnown || !t.modeKnown || !t.criteriaKnown) {
      AfterFailedSort(t);
      return;
    }
    TovLong want = hi + 1;
    if (lo <= hi && mode != 0) {
      // The groups the table gives, in order; then each sorted group's runs.
      std::vector<std::pair<TovLong, TovLong>> groups;
      for (TovLong s = lo;;) {
        TovLong e = hi;
        if (!TableRules::GetBounds(t, &s, &e)) break;
        groups.emplace_back(s, e);
        if (e >= hi) break;
        s = e + 1;
      }
      TakeSortedGroups(t, groups);
      const Criteria keys = t.hasCriteria ? t.criteria : Criteria{};
      for (const auto& g : groups) {
        if (mode == 1) continue;
        TovLong runStart = g.first;
        for (TovLong p = g.first; p <= g.second; ++p) {
          if (p < g.second && rules_.CompareRows(t.Row(p), t.Row(p + 1), keys) == 0) continue;
          if (p > runStart) want = std::min(want, runStart);
          t.marks[p] = 1;
          runStart = p + 1;
        }
      }
    }
    REQUIRE(got == want, "utl_WaveOrderH gave " + std::to_string(got) + ", model " + std::to_string(want));
  }

  void WaveOrderM() {
    ModelTable& t = Slot();
    if (!t.table) return;
    TovLong lo, hi;
    Range(t, &lo, &hi);
    Outcome o;
    Call(&o, 0, [&] { return t.table->utl_WaveOrderM(lo, hi); });
    CheckAccount(o, AccountUse::kChecks, Ending::kUnknown, "utl_WaveOrderM");
    if (o.threw) {
      REQUIRE(o.faulted() && o.code == check_.fault.code, "utl_WaveOrderM let out code " + std::to_string(o.code));
      AfterFailedSort(t);
      return;
    }
    if (!t.filled) return;
    const bool inside = lo >= 0 && hi < t.rows() && lo <= hi;
    TakeOrder(t, lo, hi);  // outside lo..hi nothing moves
    if (inside && t.hasCriteria && t.criteriaKnown && t.hasStacks) {
      REQUIRE(rules_.Sorted(t, lo, hi, t.criteria), "utl_WaveOrderM left the range unsorted");
    }
  }

  void Bounds() {
    ModelTable& t = Slot();
    if (!t.table || !t.marksKnown || !t.modeKnown) return;
    const bool groupWise = in_.Pick(2) == 0;
    TovLong lo = Position(t), hi = in_.Pick(2) == 0 ? Position(t) : t.rows() - 1;
    const TovLong askedHi = hi;
    Outcome o;
    const bool ok = Call(&o, eTovFalse, [&] {
                      return groupWise ? t.table->getboundsG(&lo, &hi) : t.table->getboundsM(&lo, &hi);
                    }) == eTovTrue;
    REQUIRE(!o.threw, "a bounds read let a code out");
    CheckAccount(o, AccountUse::kNone, Ending::kNormal, "a bounds read");
    const TovLong n = t.rows();
    bool want = false;
    TovLong wantHi = askedHi;
    if (t.sorting() && lo >= 0 && lo <= askedHi && (!groupWise || lo < n)) {
      if (groupWise) {
        wantHi = TableRules::NextMarked(t, lo);
        t.marks[wantHi] = 0;
        want = true;
      } else {
        wantHi = n - 1;
        if (lo < n) {
          const TovLong m = TableRules::NextMarked(t, lo);
          want = t.marks[m] != 0;
          if (want) wantHi = m;
        }
      }
    }
    REQUIRE(ok == want && hi == wantHi, std::string(groupWise ? "getboundsG" : "getboundsM") + " gave " +
                                            std::to_string(ok) + "/" + std::to_string(hi) + ", model " +
                                            std::to_string(want) + "/" + std::to_string(wantHi));
  }

  // --- Search and uniqueness ---------------------------------------------------

  // The order of a stored value against a key value, as Search compares
  // them: nulls first and equal to a null key; a packed column's value
  // against a key of another type by the host's isGreater and isEqual
  // (converting the key could change the answer: 83.5 is no integer);
  // otherwise the values' own order.
  static int KeyOrder(const ModelValue& stored, const ModelValue& key, TovLong columnType, TovULong collation) {
    if (stored.null || key.null) return stored.null == key.null ? 0 : (stored.null ? -1 : 1);
    if (IsPacked(columnType) && key.type != columnType) {
      const HostValue row = ToHost(stored), given = ToHost(key);
      if (row->isGreater(given.get()) == eTovTrue) return 1;
      return row->isEqual(given.get()) == eTovTrue ? 0 : -1;
    }
    return CompareValues(stored, key, collation);
  }

  // Search, with key values of the criteria's columns' types (from the
  // input, or a row's own), or with `anyType` now and then of another type.
  void Search(bool anyType) {
    ModelTable& t = Slot();
    if (!t.table) return;
    const Criteria& keys = t.criteria;
    const bool fromRow = t.filled && in_.Pick(2) == 0;
    const TovLong source = fromRow ? static_cast<TovLong>(in_.U16() % t.rows()) : 0;
    const int given = in_.Pick(24) == 0 ? static_cast<int>(in_.Pick(4)) : static_cast<int>(keys.size());
    // The comparison stops at the first criterion that names no column.
    std::size_t compared = 0;
    while (compared < keys.size() && keys[compared].column < columns_.size()) ++compared;
    std::vector<HostValue> values;
    std::vector<ModelValue> model;
    bool conflict = false, otherClass = false;
    std::vector<TovULong> collations;
    CTovIRow key(given);
    for (int k = 0; k < given; ++k) {
      const unsigned column = k < static_cast<int>(keys.size()) ? keys[k].column : 0;
      const bool inTable = column < static_cast<unsigned>(rules_.columnCount());
      TovLong type = inTable ? columns_[column].type : kTovTypeInteger;
      if (anyType && in_.Pick(3) == 0) type = static_cast<TovLong>(1 + in_.Pick(kTypeCount));
      ModelValue v = !inTable ? NullOf(kTovTypeInteger)
                              : (fromRow && in_.Pick(4) != 0 ? t.Row(source)[column] : DecodeValue(in_, type));
      static const TovULong kCollations[] = {kTovCollationBinary, kTovCollationCaseInsensitive, 7};
      const std::uint8_t attr = in_.Byte();
      values.push_back(ToHost(v, kCollations[attr % 3], static_cast<ETovCAttr>((attr / 3) % 4)));
      key.set(k, values.back().get());
      TovULong collation = 0;
      if (static_cast<std::size_t>(k) < compared) {
        const TovLong own = columns_[column].type;
        // A column of a fixed layout, text or bits compares only a key of
        // its own class (or a null).
        if (!IsPacked(own) && !v.null && v.type != own) otherClass = true;
        if (v.type == kTovTypeChar && own == kTovTypeChar &&
            !rules_.KeyCollation(keys[k], static_cast<const CTovChar&>(*values.back()), &collation)) {
          conflict = true;
        }
      }
      collations.push_back(collation);
      model.push_back(v);
    }
    Outcome o;
    const bool ok = Call(&o, eTovFalse, [&] { return t.table->Search(key); }) == eTovTrue;
    if (trace_) {
      std::fprintf(stderr, "  key");
      for (const ModelValue& v : model) std::fprintf(stderr, " (%s)", Describe(v).c_str());
      std::fprintf(stderr, ": %d (code %d)\n", ok, o.code);
    }
    if (!t.modeKnown || !t.criteriaKnown) {
      // Keys or mode unknown: any answer, the cursor on a row when found.
      REQUIRE(!o.threw || o.faulted() || o.code == kTovBadArgument || o.code == kTovCollationConflict,
              "Search let out code " + std::to_string(o.code));
      CheckAccount(o, AccountUse::kGuardedAlone, Ending::kUnknown, "Search");
      if (ok) t.current = Known::kYes;
      t.cursor = t.table->getRowNum();
      return;
    }
    int refusal = 0;
    Ending ending = Ending::kNormal;
    if (!t.filled || !t.hasCriteria || (t.sortMode & 4) == 0) {
      refusal = -1;
      ending = Ending::kRefused;
    } else if (given < static_cast<int>(keys.size())) {
      refusal = kTovBadArgument;  // a key without a value for each criterion
      ending = Ending::kReportedEarly;
    } else if (otherClass) {
      refusal = kTovBadArgument;
      ending = Ending::kReported;
    }
    if ((refusal == 0 || otherClass) && conflict && o.threw && o.code == kTovCollationConflict && check_.raise) {
      refusal = kTovCollationConflict;  // met while comparing text
      ending = Ending::kReported;
    }
    const bool found = Check(o, ok, refusal == 0 && !ok ? -1 : refusal, "Search", AccountUse::kGuardedAlone, ending);
    if (refusal != 0 || (o.faulted() && !ok)) {
      REQUIRE(t.table->getRowNum() == (t.filled ? t.cursor : -1), "a refused Search moved the cursor");
      return;
    }
    auto matches = [&](TovLong p) {
      for (std::size_t k = 0; k < compared; ++k) {
        const ColumnSpec& column = columns_[keys[k].column];
        const TovULong c = column.type == kTovTypeChar ? collations[k] : 0;
        if (KeyOrder(t.Row(p)[keys[k].column], model[k], column.type, c) != 0) return false;
      }
      return true;
    };
    TovLong first = -1;
    for (TovLong p = 0; p < t.rows() && first < 0; ++p) {
      if (matches(p)) first = p;
    }
    if (rules_.Sorted(t, 0, t.rows() - 1, keys)) {
      REQUIRE(found == (first >= 0), "Search answered " + std::to_string(found) + ", model " +
                                         std::to_string(first));
      if (found) REQUIRE(t.table->getRowNum() == first, "Search stopped at " + std::to_string(t.table->getRowNum()) +
                                                            ", model's first match " + std::to_string(first));
    }
    if (found) {
      const TovLong at = t.table->getRowNum();
      REQUIRE(matches(at) && (at == 0 || !matches(at - 1)), "Search stopped on a row that is not a first match");
      t.cursor = at;
      t.current = Known::kYes;
    } else {
      REQUIRE(t.table->getRowNum() == t.cursor, "a Search that found nothing moved the cursor");
    }
  }

  void SearchOwnTypes() { Search(false); }
  void SearchAnyTypes() { Search(true); }

  // The table as a finished uniqueness test leaves it: marks cleared, the
  // sorting phase closed, its keys back, or (when it was not sorting) mode 0
  // and the full-row keys, once they came in.
  void FinishUniqueness(ModelTable& t, bool wasSorting, bool keysInstalled) {
    std::fill(t.marks.begin(), t.marks.end(), 0);
    t.marksKnown = true;
    t.sortMode = static_cast<std::uint16_t>(wasSorting ? (t.sortMode & 0xFFFE) | 4 : 0);
    if (!wasSorting && keysInstalled) {
      t.hasCriteria = true;
      t.criteria = rules_.FullRow();
    }
  }

  // isuniq ended by a fault: before the test began (nothing changed) or on
  // its way (the range reordered, the table finished).
  void AfterFailedUniqueness(ModelTable& t, TovLong lo, TovLong hi) {
    TakeOrder(t, lo, hi);
    t.current = t.current == Known::kYes ? Known::kYes : Known::kUnknown;
    t.cursor = t.table->getRowNum();
    if (!t.modeKnown) {
      t.marksKnown = t.criteriaKnown = false;
      return;
    }
    if (!t.sorting()) {
      t.sortMode = 0;            // not sorting either way, and without marks
      t.criteriaKnown = false;   // the full-row keys came in or not
      return;
    }
    const bool closed = (t.sortMode & 1) == 0;
    t.modeKnown = closed;
    t.marksKnown = t.marksKnown && std::find(t.marks.begin(), t.marks.end(), 1) == t.marks.end();
  }

  void IsUnique() {
    ModelTable& t = Slot();
    if (!t.table) return;
    TovLong lo, hi;
    Range(t, &lo, &hi);
    Outcome o;
    const bool ok = Call(&o, eTovFalse, [&] { return t.table->isuniq(lo, hi); }) == eTovTrue;
    if (!t.filled || lo < 0 || hi >= t.rows() || lo > hi) {
      // A table that is not filled is refused inside the guarded part, as a
      // normal return; a bad range is reported there.
      Check(o, ok, t.filled ? kTovBadArgument : -1, "isuniq", AccountUse::kGuarded,
            t.filled ? Ending::kReported : Ending::kNormal);
      return;
    }
    const bool failed = o.threw || (o.faulted() && !ok);
    if (failed || !t.modeKnown) {
      REQUIRE(!o.threw || o.faulted() || (!t.hasStacks && o.code == kTovNoMemory),
              "isuniq let out code " + std::to_string(o.code));
      CheckAccount(o, AccountUse::kGuarded, o.threw ? Ending::kReported : Ending::kUnknown, "isuniq");
      AfterFailedUniqueness(t, lo, hi);
      return;
    }
    const bool wasSorting = t.sorting();
    if (!t.hasStacks) {  // refused for its engine, the table finished
      Check(o, ok, kTovNoMemory, "isuniq", AccountUse::kGuarded);
      FinishUniqueness(t, wasSorting, false);
      return;
    }
    FinishUniqueness(t, wasSorting, true);
    TakeOrder(t, lo, hi);
    const Criteria all = rules_.FullRow();
    REQUIRE(rules_.Sorted(t, lo, hi, all), "isuniq left its range unsorted");
    bool unique = true;
    for (TovLong s = lo; s <= hi && unique;) {
      TovLong e = s;
      while (e < hi && rules_.CompareRows(t.Row(e), t.Row(e + 1), all) == 0) ++e;
      if (e > s) {
        t.cursor = s;
        t.current = Known::kYes;
        unique = TableRules::HasNull(t.Row(s));
      }
      s = e + 1;
    }
    REQUIRE(!o.threw && ok == unique, "isuniq answered " + std::to_string(ok) + ", model " + std::to_string(unique));
    CheckAccount(o, AccountUse::kGuarded, Ending::kNormal, "isuniq");
  }

  // --- Relational operators and projection ------------------------------------

  // The model's rows of `t` in its order.
  static std::vector<ModelRow> RowsOf(const ModelState& t) {
    std::vector<ModelRow> rows;
    for (TovLong p = 0; p < t.rows(); ++p) rows.push_back(t.Row(p));
    return rows;
  }

  // An operand after an operator: the same rows in the order the table now
  // has; its cursor, marks, keys and mode as the table left them.
  void AfterOperator(ModelTable& t) {
    TakeOrder(t, 0, t.rows() - 1);
    t.marksKnown = t.modeKnown = t.criteriaKnown = false;
    t.cursor = t.table->getRowNum();
    t.current = Known::kUnknown;
  }

  // The code of a failed operator call is documented: the injected one (or
  // 40968 for a failed allocation), 40972 when neither operand has an
  // implementation, or 40968 when an operand to sort has an engine without
  // its sort stacks.
  void CheckNullResult(const Outcome& o, bool bothMissing, bool cannotSort, const char* call) {
    const bool injected = o.faulted() && (!o.threw || o.code == kTovNoMemory || o.code == check_.fault.code);
    const bool missing = bothMissing && o.threw == check_.raise && (!o.threw || o.code == kTovNoOperand);
    const bool unsorted = cannotSort && o.threw == check_.raise && (!o.threw || o.code == kTovNoMemory);
    REQUIRE(injected || missing || unsorted,
            std::string(call) + " gave no table (code " + std::to_string(o.code) + ")");
  }

  // Positions of `rows` in `t`'s store, by value: rows equal in every value
  // are interchangeable.
  static std::map<std::string, int> StoreIndexByValue(const ModelTable& t) {
    std::map<std::string, int> at;
    for (TovLong p = 0; p < t.rows(); ++p) at.emplace(Identity(t.Row(p)), t.order[p]);
    return at;
  }

  // The result's model when the operator computed it: it references rows of
  // `base` (the filled operand it was built from) and holds copies of
  // `other`'s rows from position `copiesFrom` on (each a new stored row).
  ModelState ComputedResult(const ModelTable& base, const ModelTable& other, const std::vector<ModelRow>& rows,
                            std::size_t copiesFrom, bool ownReferences) {
    ModelState r;
    if (rows.empty()) return r;
    r.store = base.store;
    r.filled = true;
    const std::map<std::string, int> mine = StoreIndexByValue(base), theirs = StoreIndexByValue(other);
    for (std::size_t p = 0; p < rows.size(); ++p) {
      if (p < copiesFrom) {
        if (ownReferences) {
          r.order.push_back(base.order[p]);
          continue;
        }
        const auto at = mine.find(Identity(rows[p]));
        REQUIRE(at != mine.end(), "result row " + std::to_string(p) + " is not one of the left operand's");
        r.order.push_back(at->second);
        continue;
      }
      const auto at = theirs.find(Identity(rows[p]));
      REQUIRE(at != theirs.end(), "result row " + std::to_string(p) + " is not one of the right operand's");
      r.store->rows.push_back(rows[p]);
      r.store->packedRoom.push_back(other.store->packedRoom[at->second]);
      r.order.push_back(static_cast<int>(r.store->rows.size()) - 1);
    }
    r.marks.assign(rows.size(), 0);
    return r;
  }

  CTovTempTable* CallOperator(SetOperator op, CTovTempTable& a, CTovTempTable& b) {
    switch (op) {
      case SetOperator::kDistinct: return a.Distinct();
      case SetOperator::kUnion: return a.Union(b);
      case SetOperator::kUnionAll: return a.UnionAll(b);
      case SetOperator::kExcept: return a.Except(b);
      case SetOperator::kExceptAll: return a.ExceptAll(b);
      case SetOperator::kIntersect: return a.Intersect(b);
      case SetOperator::kIntersectAll: return a.IntersectAll(b);
    }
    return nullptr;
  }

  // A relational operator over one or two tables (one table as both now and
  // then); the result goes into a slot of its own, so that it outlives an
  // operand the slot held.
  void RelationalOperator() {
    static const char* const kNames[] = {"Distinct", "Union", "UnionAll", "Except",
                                         "ExceptAll", "Intersect", "IntersectAll"};
    const auto op = static_cast<SetOperator>(in_.Pick(kSetOperatorCount));
    ModelTable& a = Slot();
    ModelTable& b = op == SetOperator::kDistinct ? a : Slot();
    ModelTable& into = Slot();
    // Unions of unions grow without end: they stop at a few bulk tables.
    if (!a.table || !b.table || a.rows() + b.rows() > kMaxResultRows) return;
    const char* name = kNames[static_cast<int>(op)];
    if (trace_) {
      std::fprintf(stderr, "  %s of %ld and %ld rows, implementations %d %d, stacks %d %d\n", name,
                   static_cast<long>(a.rows()), static_cast<long>(b.rows()), static_cast<int>(a.impl),
                   static_cast<int>(b.impl), a.hasStacks, b.hasStacks);
    }
    const RowOrder order(rules_);
    const std::vector<ModelRow> aRows = RowsOf(a), bRows = RowsOf(b);
    const RowCounts aCounts = CountRows(order, aRows), bCounts = CountRows(order, bRows);
    const bool bothMissing = a.impl != Known::kYes && b.impl != Known::kYes;
    const bool cannotSort = op != SetOperator::kUnionAll && ((a.filled && !a.hasStacks) || (b.filled && !b.hasStacks));
    Outcome o;
    std::unique_ptr<CTovTempTable> result(
        Call(&o, static_cast<CTovTempTable*>(nullptr), [&] { return CallOperator(op, *a.table, *b.table); }));
    // The operands hold their rows: UnionAll leaves their order as it was.
    if (op == SetOperator::kUnionAll && result) {
      REQUIRE(SameRows(aRows, RowsOf(a)), "UnionAll moved the left operand's rows");
      a.cursor = a.table->getRowNum();
      a.current = Known::kUnknown;
      b.cursor = b.table->getRowNum();
      b.current = Known::kUnknown;
    } else {
      AfterOperator(a);
      if (&b != &a) AfterOperator(b);
    }
    if (!result) {
      CheckNullResult(o, bothMissing, cannotSort, name);
      CheckAccount(o, AccountUse::kGuarded, Ending::kReported, name);
      return;
    }
    REQUIRE(!o.threw, std::string(name) + " let a code out and gave a table");
    CheckAccount(o, AccountUse::kGuarded, Ending::kNormal, name);
    // A table handed back can sort: its engine has its stacks.
    REQUIRE(HasStacks(*result), std::string(name) + " handed back a table that cannot sort");
    const std::vector<ModelRow> rows = check_.ReadTable(*result, ColumnTypes());
    const RowCounts got = CountRows(order, rows);
    const bool distinctOfB = !a.filled && b.filled && op == SetOperator::kUnion;
    const RowCounts want = ResultCounts(op, aCounts, bCounts);
    REQUIRE(SameCounts(got, want), std::string(name) + " holds " + std::to_string(rows.size()) +
                                       " rows, not the model's multiset");

    // Order, and what the result references.
    ModelState model;
    const bool both = a.filled && b.filled;
    const bool copyOfA = (op == SetOperator::kDistinct && !a.filled) ||
                         (a.filled && !b.filled && (op == SetOperator::kUnionAll || op == SetOperator::kExceptAll));
    const bool copyOfB = !a.filled && b.filled && op == SetOperator::kUnionAll;
    if (copyOfA || copyOfB) {
      const ModelTable& source = copyOfA ? a : b;
      REQUIRE(SameRows(rows, copyOfA ? aRows : bRows), std::string(name) + " is not a copy of its filled operand");
      model = source;
      model.marksKnown = model.modeKnown = model.criteriaKnown = false;
    } else if (op == SetOperator::kUnionAll && both) {
      std::vector<ModelRow> joined = aRows;
      joined.insert(joined.end(), bRows.begin(), bRows.end());
      REQUIRE(SameRows(rows, joined), "UnionAll is not the left rows then the right rows");
      model = ComputedResult(a, b, rows, aRows.size(), true);
    } else if (op == SetOperator::kUnion && both) {
      const std::size_t left = aCounts.size();
      REQUIRE(Ascending(rows, 0, left) && Ascending(rows, left, rows.size()), "Union's parts are not ascending");
      REQUIRE(SameCounts(CountRows(order, std::vector<ModelRow>(rows.begin(), rows.begin() + left)),
                         ResultCounts(SetOperator::kDistinct, aCounts, aCounts)),
              "Union does not begin with the left operand's distinct rows");
      model = ComputedResult(a, b, rows, left, false);
    } else {
      REQUIRE(Ascending(rows, 0, rows.size()), std::string(name) + " is not ascending");
      model = ComputedResult(distinctOfB ? b : a, b, rows, rows.size(), false);
    }
    // Operators that sort their filled operands leave them in full-row order.
    if (op != SetOperator::kUnionAll) {
      for (ModelTable* t : {&a, &b}) {
        if (t->filled && t->hasStacks && both) {
          REQUIRE(rules_.Sorted(*t, 0, t->rows() - 1, rules_.FullRow()), std::string(name) + " left an operand unsorted");
        }
      }
    }
    ModelTable made;
    static_cast<ModelState&>(made) = model;
    made.table = std::move(result);
    made.impl = copyOfA || copyOfB ? model.impl : Known::kYes;
    // An empty result has the columns of the operand it names.
    if (model.filled) {
      made.columns = Known::kYes;
    } else if (!copyOfA && !copyOfB) {
      made.columns = a.columns == b.columns ? a.columns : Known::kUnknown;
    }
    made.hasStacks = HasStacks(*made.table);
    made.cursor = made.table->getRowNum();
    made.current = made.filled && made.cursor >= 0 ? Known::kUnknown : Known::kNo;
    into = std::move(made);
    if (model.filled) TakeOrder(into, 0, into.rows() - 1);
  }

  std::vector<TovLong> ColumnTypes() const {
    std::vector<TovLong> types;
    for (const ColumnSpec& c : columns_) types.push_back(c.type);
    return types;
  }
  static bool SameRows(const std::vector<ModelRow>& x, const std::vector<ModelRow>& y) {
    if (x.size() != y.size()) return false;
    for (std::size_t p = 0; p < x.size(); ++p) {
      if (!SameRow(x[p], y[p])) return false;
    }
    return true;
  }
  // Whether rows [from, to) are in ascending full-row order.
  bool Ascending(const std::vector<ModelRow>& rows, std::size_t from, std::size_t to) const {
    const Criteria all = rules_.FullRow();
    for (std::size_t p = from; p + 1 < to; ++p) {
      if (rules_.CompareRows(rows[p], rows[p + 1], all) > 0) return false;
    }
    return true;
  }

  // Whether some row of `t` projected onto `list` is too large to store.
  bool ProjectedRowTooLarge(const ModelTable& t, const std::vector<int>& list, unsigned n) const {
    std::vector<ColumnSpec> projected;
    for (unsigned k = 0; k < n; ++k) projected.push_back(columns_[list[k]]);
    const TableRules rules(projected);
    for (TovLong p = 0; p < t.rows(); ++p) {
      // Far from a block's size whatever the layout: the widest slot and the
      // value's part for each listed column.
      std::uint64_t bound = 0;
      for (unsigned k = 0; k < n; ++k) {
        const ModelValue& v = t.Row(p)[list[k]];
        bound += 32 + 2 * (v.text.size() + 1) + v.bits.size();
      }
      if (bound < kRowArea) continue;
      std::vector<HostValue> values;
      std::vector<CTovData*> row;
      for (unsigned k = 0; k < n; ++k) {
        values.push_back(ToHost(t.Row(p)[list[k]]));
        row.push_back(values.back().get());
      }
      if (rules.StoredForm(row).code == kTovNoMemory) return true;
    }
    return false;
  }

  // Projection onto listed columns: every row kept, in the order the table
  // is sorted into by its full rows; refused lists leave the table as it was.
  void Project() {
    ModelTable& t = Slot();
    if (!t.table) return;
    const bool listGiven = in_.Pick(16) != 0;
    const unsigned n = in_.Pick(16) == 0 ? 0 : 1 + in_.Pick(4);
    std::vector<int> list;
    bool refused = !listGiven || n == 0;
    std::vector<TovLong> types;
    for (unsigned k = 0; k < std::max(n, 1u); ++k) {
      const int column = in_.Pick(16) == 0 ? static_cast<int>(in_.Pick(3)) - 1 + rules_.columnCount() * static_cast<int>(in_.Pick(2))
                                           : static_cast<int>(in_.Pick(static_cast<unsigned>(std::max(rules_.columnCount(), 1))));
      list.push_back(column);
      if (k >= n) break;
      if (column < 0 || column >= rules_.columnCount() || IsPacked(columns_[column].type) ||
          columns_[column].type == kTovTypeUnusable) {
        refused = true;
      } else {
        types.push_back(columns_[column].type);
      }
    }
    const ModelState before = t;
    if (trace_) std::fprintf(stderr, "  %u columns, list %d, refused %d, filled %d\n", n, listGiven, refused, t.filled);
    Outcome o;
    std::unique_ptr<CTovTempTable> result(Call(&o, static_cast<CTovTempTable*>(nullptr), [&] {
      return t.table->Projection(static_cast<int>(n), listGiven ? list.data() : nullptr);
    }));
    // Every failure Projection ends on is one it reported.
    if (!result) CheckAccount(o, AccountUse::kGuarded, Ending::kReported, "Projection");
    if (t.impl != Known::kYes || t.columns != Known::kYes || unusable_) {
      // Without implementation: 40972; without columns, 40971 (the code of
      // the list first, too).
      if (!result) {
        REQUIRE(!o.threw || o.faulted() || o.code == kTovNoOperand || o.code == kTovBadArgument,
                "Projection let out code " + std::to_string(o.code));
        AfterOperator(t);
        return;
      }
    }
    // A table whose Create failed has no columns to project.
    const bool noColumns = t.impl == Known::kYes && t.columns == Known::kNo;
    if (refused || noColumns) {
      REQUIRE(!result, "Projection took a list it refuses");
      Check(o, false, kTovBadArgument, "Projection", AccountUse::kGuarded);
      REQUIRE(SameRows(RowsOf(before), check_.ReadRows(t)), "a refused Projection touched the table");
      return;
    }
    if (ProjectedRowTooLarge(t, list, n)) {
      REQUIRE(!result, "Projection made a row larger than a block holds");
      Check(o, false, kTovNoMemory, "Projection", AccountUse::kGuarded);
      AfterOperator(t);
      return;
    }
    if (!result) {
      const bool noStacks = !t.hasStacks && o.code == kTovNoMemory;
      // A result whose descriptor state the allocator did not give has no
      // usable descriptor: 40972.
      const bool noState = o.faulted() && o.code == kTovNoOperand;
      REQUIRE(noStacks || noState ||
                  (o.faulted() && (!o.threw || o.code == kTovNoMemory || o.code == check_.fault.code)),
              "Projection gave no table (code " + std::to_string(o.code) + ")");
      AfterOperator(t);
      return;
    }
    REQUIRE(!o.threw, "Projection let a code out and gave a table");
    CheckAccount(o, AccountUse::kGuarded, Ending::kNormal, "Projection");
    REQUIRE(HasStacks(*result), "Projection handed back a table that cannot sort");
    const std::vector<ModelRow> rows = check_.ReadTable(*result, types);
    REQUIRE(static_cast<TovLong>(rows.size()) == t.rows(),
            "Projection holds " + std::to_string(rows.size()) + " rows, model " + std::to_string(t.rows()));
    if (!t.filled) return;
    AfterOperator(t);
    if (t.hasStacks) REQUIRE(rules_.Sorted(t, 0, t.rows() - 1, rules_.FullRow()), "Projection left the table unsorted");
    // Each run of rows equal under the collations projects its first row,
    // once for each row of the run (of case variants, the first's spelling).
    const Criteria all = rules_.FullRow();
    TovLong runStart = 0;
    for (TovLong p = 0; p < t.rows(); ++p) {
      if (rules_.CompareRows(t.Row(runStart), t.Row(p), all) != 0) runStart = p;
      ModelRow want;
      for (unsigned k = 0; k < n; ++k) want.push_back(t.Row(runStart)[list[k]]);
      REQUIRE(SameRow(rows[p], want), "projected row " + std::to_string(p) + " reads " + check_.RowText(rows[p]) +
                                          ", model " + check_.RowText(want));
    }
  }

  // --- Aggregates ------------------------------------------------------------

  enum class Aggregate { kMin, kMax, kCount, kSum, kAvg };

  // The non-null values of `column` over rows lo..hi in position order, and
  // whether a null was left out; with `distinct`, one value of each class of
  // equal values (under the column's collation), ascending.
  std::vector<ModelValue> TakenValues(const ModelTable& t, int column, TovLong lo, TovLong hi, bool distinct,
                                      bool* nullMet) const {
    const TovULong collation = columns_[column].collation;
    std::vector<ModelValue> taken;
    *nullMet = false;
    for (TovLong p = lo; p <= hi; ++p) {
      const ModelValue& v = t.Row(p)[column];
      if (v.null) {
        *nullMet = true;
      } else {
        taken.push_back(v);
      }
    }
    if (!distinct) return taken;
    auto less = [&](const ModelValue& a, const ModelValue& b) { return CompareValues(a, b, collation) < 0; };
    std::stable_sort(taken.begin(), taken.end(), less);
    taken.erase(std::unique(taken.begin(), taken.end(),
                            [&](const ModelValue& a, const ModelValue& b) { return CompareValues(a, b, collation) == 0; }),
                taken.end());
    return taken;
  }

  // The model's sum of numeric values, when it can be known: exactly for
  // integers whose magnitudes add up below 2^53, within a relative tolerance
  // for finite doubles (the library's order of addition is its own).
  static bool ModelSum(TovLong type, const std::vector<ModelValue>& taken, double* sum, double* tolerance) {
    double total = 0, magnitude = 0;
    for (const ModelValue& v : taken) {
      const double x = type == kTovTypeInteger ? static_cast<double>(v.integer) : v.number;
      if (!std::isfinite(x)) return false;
      total += x;
      magnitude += std::fabs(x);
    }
    if (!std::isfinite(magnitude)) return false;
    if (type == kTovTypeInteger && magnitude >= 9007199254740992.0) return false;
    *sum = total;
    *tolerance = type == kTovTypeInteger ? 0 : 1e-12 * magnitude;
    return true;
  }

  // The table after a distinct aggregate sorted rows lo..hi by `column`:
  // the range ascending by the column, no marks inside it; a table that
  // was sorting keeps its keys and mode, any other has one-column keys,
  // mode 0 and no marks.
  void AfterDistinctSort(ModelTable& t, int column, TovLong lo, TovLong hi) {
    TakeOrder(t, lo, hi);
    const TovULong collation = columns_[column].collation;
    for (TovLong p = lo; p < hi && t.hasStacks; ++p) {
      REQUIRE(CompareValues(t.Row(p)[column], t.Row(p + 1)[column], collation) <= 0,
              "a distinct aggregate left rows " + std::to_string(lo) + ".." + std::to_string(hi) + " unsorted");
    }
    if (!t.modeKnown) {
      t.marksKnown = t.criteriaKnown = false;
      return;
    }
    if (t.sorting()) {
      std::fill(t.marks.begin() + lo, t.marks.begin() + hi + 1, 0);
      return;
    }
    std::fill(t.marks.begin(), t.marks.end(), 0);
    t.marksKnown = true;
    t.sortMode = 0;
    t.criteriaKnown = false;  // the one-column keys, in the library's own collation choice
  }

  void RunAggregate() {
    ModelTable& t = Slot();
    if (!t.table) return;
    static const char* const kNames[] = {"minval", "maxval", "count", "sumval", "avgval"};
    const auto kind = static_cast<Aggregate>(in_.Pick(5));
    const bool distinct = kind >= Aggregate::kCount && in_.Pick(2) == 0;
    int column = static_cast<int>(in_.Pick(static_cast<unsigned>(rules_.columnCount()) + (in_.Pick(8) == 0)));
    if (kind >= Aggregate::kSum && in_.Pick(2) == 0) {
      // Sums mostly of a column that can be summed, when the table has one.
      std::vector<int> summable;
      for (int k = 0; k < rules_.columnCount(); ++k) {
        const TovLong type = columns_[k].type;
        if (IsPacked(type) || type == kTovTypeYearMonth || type == kTovTypeDayTime) summable.push_back(k);
      }
      if (!summable.empty()) column = summable[in_.Pick(static_cast<unsigned>(summable.size()))];
    }
    TovLong from, to;
    Range(t, &from, &to);
    if (in_.Pick(4) == 0) std::swap(from, to);
    const bool resultGiven = in_.Pick(16) != 0, flagGiven = in_.Pick(16) != 0;
    const TovLong own = column < rules_.columnCount() ? columns_[column].type : kTovTypeInteger;
    const bool interval = own == kTovTypeYearMonth || own == kTovTypeDayTime;
    TovLong resultType = kind <= Aggregate::kMax || interval ? own : kTovTypeDouble;
    if (in_.Pick(8) == 0) resultType = static_cast<TovLong>(1 + in_.Pick(kTypeCount));
    const char* name = kNames[static_cast<int>(kind)];
    HostValue result = NewHostValue(resultType);
    const ModelValue untouched = DecodeValue(in_, resultType);
    { HostValue start = ToHost(untouched); result->assign(start.get()); }
    const ModelValue before = FromHost(*result);
    TovLong counted = -7;
    ETovBoolean nullEliminated = eTovFalse;
    const ETovSetQuant quantifier = distinct ? eTovDistinct : static_cast<ETovSetQuant>(0);
    Outcome o;
    const bool ok = Call(&o, eTovFalse, [&] {
                      ETovBoolean* flag = flagGiven ? &nullEliminated : nullptr;
                      CTovData* out = resultGiven ? result.get() : nullptr;
                      switch (kind) {
                        case Aggregate::kMin: return t.table->minval(column, out, from, to, flag);
                        case Aggregate::kMax: return t.table->maxval(column, out, from, to, flag);
                        case Aggregate::kCount:
                          return t.table->count(column, resultGiven ? &counted : nullptr, from, to, quantifier, flag);
                        case Aggregate::kSum: return t.table->sumval(column, out, from, to, quantifier, flag);
                        case Aggregate::kAvg: return t.table->avgval(column, out, from, to, quantifier, flag);
                      }
                      return eTovFalse;
                    }) == eTovTrue;
    const TovLong lo = std::min(from, to), hi = std::max(from, to);
    if (trace_) std::fprintf(stderr, "  %s%s: %d (code %d)\n", name, distinct ? " distinct" : "", ok, o.code);
    int refusal = 0;
    if (!resultGiven || !flagGiven) {
      refusal = kTovBadArgument;
    } else if (!t.filled) {
      refusal = -1;
    } else if (column >= rules_.columnCount() || lo < 0 || hi >= t.rows()) {
      refusal = kTovBadArgument;
    }
    const bool sorts = distinct && kind != Aggregate::kMin && kind != Aggregate::kMax;
    // Only the distinct pass runs guarded steps (its one-column keys).
    const AccountUse account = sorts ? AccountUse::kGuarded : AccountUse::kGuardedAlone;
    if (refusal != 0) {
      // Arguments are checked before the guarded part.
      Check(o, ok, refusal, name, account, refusal < 0 ? Ending::kRefused : Ending::kReportedEarly);
      REQUIRE(SameValue(FromHost(*result), before), std::string(name) + " wrote a result it refused");
      return;
    }
    const bool failed = o.threw || (o.faulted() && !ok);
    // A false without a code may be the result's own refusal, which the
    // aggregate returns as a normal end.
    const Ending ending = o.threw ? Ending::kReported : ok && !failed ? Ending::kNormal : Ending::kUnknown;
    CheckAccount(o, account, ending, name);
    if (failed || (sorts && !t.hasStacks)) {
      // A result of another type is refused as getColumn refuses it.
      const bool wrongResult = resultType != own && o.code == kTovBadArgument;
      REQUIRE(!o.threw || o.faulted() || wrongResult || (!t.hasStacks && o.code == kTovNoMemory),
              std::string(name) + " let out code " + std::to_string(o.code));
      // The rows are the same; the range may be reordered.
      TakeOrder(t, lo, hi);
      t.marksKnown = t.modeKnown = t.criteriaKnown = false;
      t.cursor = t.table->getRowNum();
      t.current = Known::kUnknown;
      return;
    }
    REQUIRE(t.table->getRowNum() == t.cursor, std::string(name) + " did not put the cursor back");
    bool nullMet = false;
    const std::vector<ModelValue> taken = TakenValues(t, column, lo, hi, sorts, &nullMet);
    if (sorts) AfterDistinctSort(t, column, lo, hi);
    const bool summable = IsPacked(own) || interval;
    if (kind >= Aggregate::kSum && !summable) {
      REQUIRE(!ok && !o.threw, std::string(name) + " summed a column that cannot be summed");
      REQUIRE(SameValue(FromHost(*result), before), std::string(name) + " wrote a refused result");
      return;
    }
    if (!ok) {
      // Refused by the result's own conversion (another type, a sum out of
      // its range) or, for sums, a value the host would not add.
      REQUIRE(!o.threw && (resultType != own || kind >= Aggregate::kSum || o.faulted()),
              std::string(name) + " failed on a value of the column's own type");
      return;
    }
    REQUIRE((nullEliminated == eTovTrue) == nullMet, std::string(name) + " null-eliminated flag wrong");
    const ModelValue got = FromHost(*result);
    switch (kind) {
      case Aggregate::kMin:
      case Aggregate::kMax: {
        if (resultType != own) break;
        ModelValue want = NullOf(own);
        const TovULong collation = columns_[column].collation;
        for (const ModelValue& v : taken) {
          const int r = want.null ? 0 : CompareValues(v, want, collation);
          if (want.null || (kind == Aggregate::kMin ? r < 0 : r > 0)) want = v;
        }
        REQUIRE(SameValue(got, want), std::string(name) + " gave " + Describe(got) + ", model " + Describe(want));
        break;
      }
      case Aggregate::kCount:
        REQUIRE(counted == static_cast<TovLong>(taken.size()),
                "count gave " + std::to_string(counted) + ", model " + std::to_string(taken.size()));
        break;
      case Aggregate::kSum:
      case Aggregate::kAvg: {
        if (interval) {
          if (taken.empty()) REQUIRE(SameValue(got, before), std::string(name) + " of no value changed the result");
          break;
        }
        if (resultType != kTovTypeDouble) break;
        double sum = 0, tolerance = 0;
        if (!ModelSum(own, taken, &sum, &tolerance)) break;
        double want = sum;
        if (kind == Aggregate::kAvg && !taken.empty()) {
          want = sum / static_cast<double>(taken.size());
          tolerance /= static_cast<double>(taken.size());
        }
        REQUIRE(!got.null && std::fabs(got.number - want) <= tolerance,
                std::string(name) + " gave " + Describe(got) + ", model " + std::to_string(want));
        break;
      }
    }
  }

  // --- Faults ---------------------------------------------------------------

  void ArmFault() {
    Fault f;
    f.kind = in_.Pick(2) == 0 ? Fault::kAllocation : Fault::kThrow;
    f.after = in_.Pick(48);
    f.persistent = in_.Pick(4) == 0;
    f.op = kThrowingOps[in_.Pick(sizeof kThrowingOps / sizeof kThrowingOps[0])];
    static const int kCodes[] = {kThrownCode, kTovNoMemory, kTovBadArgument};
    f.code = f.kind == Fault::kThrow ? kCodes[in_.Pick(3)] : kTovNoMemory;
    pending_ = f;
    if (trace_) {
      std::fprintf(stderr, "  fault: %s after %lld (op %d, code %d)\n", f.kind == Fault::kAllocation ? "allocation" : "throw",
                   static_cast<long long>(f.after), static_cast<int>(f.op), f.code);
    }
  }

  void SetAccount() {
    const std::uint8_t b = in_.Byte();
    check_.raise = b % 2 == 0;
    host_->SetAccountAnswer(check_.raise ? kRaisingAnswers[(b >> 1) % 4] : 0);
    if (trace_) std::fprintf(stderr, "  answer %d\n", check_.raise ? kRaisingAnswers[(b >> 1) % 4] : 0);
  }

  InputBytes in_;
  std::vector<ColumnSpec> columns_;
  std::vector<HostValue> definitions_;  // the column definitions' values
  bool unusable_ = false;               // a column's type cannot be stored
  TableRules rules_;
  ModelTable slots_[kSlots];
  std::vector<const ModelTable*> touched_;  // the tables of this operation
  HostTestScope* host_;
  TableChecks check_;
  Fault pending_;
  const bool trace_ = std::getenv("TABLE_PROGRAM_TRACE") != nullptr;  // prints each step
  std::optional<WithoutOptionalHostFunctions> withoutOptional_;
};

// The first operations, by opcode % kOperationCount: a closed list.
const Program::Operation Program::kOperations[kOperationCount] = {
    {"new table", &Program::NewTable},
    {"copy", &Program::CopyTable},
    {"assign", &Program::AssignTable},
    {"destroy", &Program::DestroyTable},
    {"Drop", &Program::DropTable},
    {"cursor", &Program::MoveCursor},
    {"getColumn", &Program::ReadColumn},
    {"updateColumn", &Program::UpdateColumn},
    {"initSort", &Program::InitSort},
    {"setCriteria", &Program::SetCriteria},
    {"utl_WaveOrderH", &Program::WaveOrderH},
    {"utl_WaveOrderM", &Program::WaveOrderM},
    {"termSort", &Program::TermSort},
    {"bounds", &Program::Bounds},
    {"Search", &Program::SearchOwnTypes},
    {"isuniq", &Program::IsUnique},
    {"fault", &Program::ArmFault},
    {"account", &Program::SetAccount},
    {"relational operator", &Program::RelationalOperator},
    {"Projection", &Program::Project},
    {"aggregate", &Program::RunAggregate},
};

// The later operations, after an escape opcode (the next byte % their
// count). An operation that lands in the library later, or a new way to
// build a table, joins as one more row here, with its model next to the
// others.
const Program::Operation Program::kLaterOperations[] = {
    {"Search, keys of any type", &Program::SearchAnyTypes},
    {"bulk table", &Program::BulkTable},
    {"adversarial table", &Program::AdversarialTable},
};
const unsigned Program::kLaterOperationCount = sizeof kLaterOperations / sizeof kLaterOperations[0];

}  // namespace

void RunTableProgram(const std::uint8_t* data, std::size_t size) {
  HostTestScope host;
  Program program(data, size, &host);
  program.Run();
}

}  // namespace tmptbl_fuzz
