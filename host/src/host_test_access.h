// The stand-in's own door to private members of its public classes. The value
// types use it to read or set each other's parts without passing the host
// hook a second time (one host call counts once), and the test controls use it
// for forced sizes. Nothing outside host/ includes it.
// Invariant: every function here keeps the class invariants of what it
// touches (well-formed text, normalised intervals); none calls the hook.
#pragma once

#include <cstddef>

#include "KySqlData.h"

struct HostTestAccess {
  // --- CTovData
  static bool IsNull(const CTovData& value) { return value.null_; }
  static void ForcePackSize(CTovData& value, TovULong size) {
    value.forcedPackSize_ = size;
    value.forcePackSize_ = true;
  }

  // --- CTovUcStr (ucstr.cc)
  // The code units, zero-terminated; an empty text when there is none.
  static const TovUcChar* Units(const CTovUcStr& text) {
    return text.text_ != nullptr ? text.text_ : u"";
  }
  static std::size_t Length(const CTovUcStr& text) { return text.length_; }
  // Replace the text by a copy of `source`; false (old text kept) for a null
  // or ill-formed source or no memory.
  static bool Assign(CTovUcStr& text, const TovUcChar* source);
  // Replace the text by a copy of another string's; false (kept) without memory.
  static bool Copy(CTovUcStr& text, const CTovUcStr& source);
  // Replace the text by `count` (> 0) well-formed units, reusing the block
  // held when they fit; false (kept) without memory.
  static bool Store(CTovUcStr& text, const TovUcChar* source, std::size_t count);
  // A block for `count` code units and their terminator, or null.
  static TovUcChar* NewUnits(std::size_t count);
  // Takes `block` (from NewUnits, its `count` units filled) as the text when
  // it is well-formed and holds no zero; else frees it and keeps the old text.
  static bool Adopt(CTovUcStr& text, TovUcChar* block, std::size_t count);
  // No text afterwards.
  static void Drop(CTovUcStr& text) noexcept;
  // The string's block, with room for `count` units and the terminator: the
  // one it has when that is large enough (the text is then overwritten in
  // place), else a new one (the old text dropped). Null, text kept, without
  // memory. The caller writes the units and ends with SetLength.
  static TovUcChar* Reserve(CTovUcStr& text, std::size_t count);
  // Ends a Reserve: the first `count` units (well-formed, no zero) are the
  // text; with 0 the block stays, holding the empty text.
  static void SetLength(CTovUcStr& text, std::size_t count) noexcept;
  // CTovChar's text, for conversions that fill it in place.
  static CTovUcStr& Text(CTovChar& value) { return value.text_; }
  static void SetNotNull(CTovData& value) { value.null_ = false; }
  static void ForceSize(CTovUcStr& text, TovULong size, bool on) {
    text.forcedSize_ = size;
    text.forceSize_ = on;
  }

  // --- CTovBitString
  static TovULong BitCount(const CTovBitString& bits) { return bits.bits_; }
  // Takes `block` (from TovMemoryMalloc, masked; null for none) as the bits,
  // freeing the old block.
  static void ReplaceBits(CTovBitString& bits, unsigned char* block, TovULong count, bool null) {
    TovMemoryFree(bits.bytes_);
    bits.bytes_ = block;
    bits.bits_ = count;
    bits.null_ = null;
  }
  static void ForceBitLength(CTovBitString& bits, TovULong bitLength) {
    bits.forcedBitLength_ = bitLength;
    bits.forceBitLength_ = true;
  }

  // --- CTovDT: REQUIRES a magnitude and sign that CTovDT::setValue takes,
  // already normalised (value_rules.h NormalizeDayTime).
  static void SetInterval(CTovDT& value, double magnitude, TovULong sign) {
    value.null_ = false;
    value.magnitude_ = magnitude;
    value.sign_ = sign;
  }
  static void SetIntervalNull(CTovDT& value) {
    value.null_ = true;
    value.magnitude_ = 0.0;
    value.sign_ = 0;
  }
  // The components and null state of `from`, not its forced size.
  static void CopyInterval(CTovDT& to, const CTovDT& from) {
    to.null_ = from.null_;
    to.magnitude_ = from.magnitude_;
    to.sign_ = from.sign_;
  }

  // --- CTovTime
  static CTovDT& Zone(CTovTime& time) { return time.zone_; }
};
