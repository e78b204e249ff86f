// Switches for the library's fast paths, so that a test can run the same
// inputs with each fast path on and off and compare all that a caller can
// read. Each switch holds for the life of its scope.
#pragma once

#include "order/key_prefixes.h"

namespace tmptbl_test {

// Key prefixes neither built nor read while it lives.
struct PrefixesOff {
  PrefixesOff() { tmptbl::EnableKeyPrefixes(false); }
  ~PrefixesOff() { tmptbl::EnableKeyPrefixes(true); }
  PrefixesOff(const PrefixesOff&) = delete;
  PrefixesOff& operator=(const PrefixesOff&) = delete;
};

}  // namespace tmptbl_test
