// Finding an export of the host's module by name: the platform's symbol
// lookup, the Windows one behind _WIN32 like the module entry.
#include "foundation/host_function.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tmptbl {

AnyHostFunction FindHostFunction(const char* name) {
#if defined(_WIN32)
  // The host is a dependency of this library, so it is loaded by now.
  HMODULE host = GetModuleHandleW(L"KySqlData.dll");
  if (host == nullptr) return nullptr;
  return reinterpret_cast<AnyHostFunction>(GetProcAddress(host, name));
#else
  // The host is a dependency of this library, so it is in the global scope.
  return reinterpret_cast<AnyHostFunction>(dlsym(RTLD_DEFAULT, name));
#endif
}

}  // namespace tmptbl
