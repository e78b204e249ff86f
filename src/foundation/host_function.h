// Optional host functions: exports that a host may lack, found by name in the
// host's module at run time instead of through the import names.
//
// Each is looked up once for the process, by its first caller, in a
// function-local static: its initialisation runs once, and any other thread
// that asks meanwhile waits for it, so tables sorted on several threads at
// once share the one lookup and never fill it together. A test may put
// another function (or none) in the lookup's place; the override is atomic,
// but switching it while tables run on other threads gives those sorts one
// answer or the other.
//
// A second optional function is one name and one alias, as host_sort_key.cc
// has them:
//
//   constexpr char kSortKeyName[] = "TovUcSortKey";
//   using HostSortKeyLookup = OptionalHostFunction<SortKeyFunction, kSortKeyName>;
//   SortKeyFunction f = HostSortKeyLookup::Get();   // null when the host has none
#pragma once

#include <atomic>

namespace tmptbl {

// The export named `name` of the host's module, or null: the platform's
// symbol lookup, made afresh on every call. GetProcAddress gives every export
// as one generic type, and only void (*)(void) converts to another function
// type without a cast warning.
using AnyHostFunction = void (*)(void);
AnyHostFunction FindHostFunction(const char* name);

// The host's export `kName`, of type `Function` (a function pointer type).
template <typename Function, const char* kName>
class OptionalHostFunction {
 public:
  // The override when one is in place; else the export, or null when the
  // host has none. The first call makes the lookup.
  static Function Get() {
    if (overridden_.load(std::memory_order_acquire)) return override_.load(std::memory_order_relaxed);
    static const Function found = reinterpret_cast<Function>(FindHostFunction(kName));
    return found;
  }

  // For tests: Get answers `function` (null: as if the host had none) until
  // Restore.
  static void Override(Function function) {
    override_.store(function, std::memory_order_relaxed);
    overridden_.store(true, std::memory_order_release);
  }
  static void Restore() { overridden_.store(false, std::memory_order_release); }

 private:
  static inline std::atomic<bool> overridden_{false};
  static inline std::atomic<Function> override_{nullptr};
};

}  // namespace tmptbl
