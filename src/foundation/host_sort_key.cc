// Looking TovUcSortKey up in the host's module: the platform's symbol lookup,
// the Windows one behind _WIN32 like the module entry.
#include "foundation/host_sort_key.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tmptbl {
namespace {

constexpr char kSortKeyName[] = "TovUcSortKey";

SortKeyFunction LookUp() {
#if defined(_WIN32)
  // The host is a dependency of this library, so it is loaded by now.
  HMODULE host = GetModuleHandleW(L"KySqlData.dll");
  if (host == nullptr) return nullptr;
  // Through the generic function type: GetProcAddress gives every export as
  // one type, and only void (*)(void) converts without a cast warning.
  using AnyFunction = void (*)(void);
  return reinterpret_cast<SortKeyFunction>(reinterpret_cast<AnyFunction>(GetProcAddress(host, kSortKeyName)));
#else
  // The host is a dependency of this library, so it is in the global scope.
  void* found = dlsym(RTLD_DEFAULT, kSortKeyName);
  return reinterpret_cast<SortKeyFunction>(found);
#endif
}

struct Lookup {
  bool done = false;
  bool overridden = false;
  SortKeyFunction found = nullptr;
  SortKeyFunction override = nullptr;
};

Lookup& State() {
  static Lookup state;
  return state;
}

}  // namespace

SortKeyFunction HostSortKey() {
  Lookup& state = State();
  if (state.overridden) return state.override;
  if (!state.done) {
    state.found = LookUp();
    state.done = true;
  }
  return state.found;
}

void OverrideHostSortKey(SortKeyFunction function) {
  State().overridden = true;
  State().override = function;
}

void RestoreHostSortKey() {
  State().overridden = false;
  State().override = nullptr;
}

}  // namespace tmptbl
