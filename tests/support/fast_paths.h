// Switches for the library's fast paths, so that a test can run the same
// inputs with each fast path on and off and compare all that a caller can
// read. Each switch holds for the life of its scope.
#pragma once

#include "foundation/host_sort_key.h"
#include "order/key_prefixes.h"

namespace tmptbl_test {

// Key prefixes neither built nor read while it lives.
struct PrefixesOff {
  PrefixesOff() { tmptbl::EnableKeyPrefixes(false); }
  ~PrefixesOff() { tmptbl::EnableKeyPrefixes(true); }
  PrefixesOff(const PrefixesOff&) = delete;
  PrefixesOff& operator=(const PrefixesOff&) = delete;
};

// The host's packed sort key taken away while it lives: packed numbers get
// the prefix of their double, as from a host without TovPackedSortKey.
struct PackedSortKeyOff {
  PackedSortKeyOff() { tmptbl::OverrideHostPackedSortKey(nullptr); }
  ~PackedSortKeyOff() { tmptbl::RestoreHostPackedSortKey(); }
  PackedSortKeyOff(const PackedSortKeyOff&) = delete;
  PackedSortKeyOff& operator=(const PackedSortKeyOff&) = delete;
};

}  // namespace tmptbl_test
