// The forced sizes of the test controls: a value reports a Size, bitLength or
// packValueSize it does not have, its bytes unchanged. A forced size belongs
// to the object it was set on: copies made from it (duplicate, copy
// construction) report it too, assignments and new content leave it, and a
// second call replaces it.
#include "KySqlDataTesting.h"
#include "host_test_access.h"

void HostForceSize(CTovUcStr& text, TovULong size) { HostTestAccess::ForceSize(text, size, true); }

void HostForceSize(CTovChar& value, TovULong size) {
  HostTestAccess::ForceSize(const_cast<CTovUcStr&>(value.Text()), size, true);
}

void HostClearForcedSize(CTovUcStr& text) { HostTestAccess::ForceSize(text, 0, false); }

void HostForceBitLength(CTovBitString& bits, TovULong bitLength) {
  HostTestAccess::ForceBitLength(bits, bitLength);
}

void HostForcePackValueSize(CTovData& value, TovULong size) {
  HostTestAccess::ForcePackSize(value, size);
}
