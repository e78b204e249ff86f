// CTovBitString: a bit string of any length, its bits in a block from
// TovMemoryMalloc, first bit in the most significant bit of byte 0:
//   "101"        -> A0              (3 bits, 1 byte)
//   "1000000001" -> 80 40           (10 bits, 2 bytes)
// Invariants: the unused bits of the last byte are 0; a null or empty value
// holds no block; bits_ is 0 when null.
// Packed form: 01, u32 bit count, ceil(bits / 8) bytes: 5 + bytes.
#include <cstdint>
#include <cstring>

#include "KySqlData.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "pack_fields.h"
#include "value_order.h"

namespace {

constexpr std::size_t kCountBytes = sizeof(std::uint32_t);

std::size_t ByteCount(TovULong bits) { return (static_cast<std::size_t>(bits) + 7) / 8; }

// The used bits of the last byte of a `bits`-bit string.
unsigned char LastByteMask(TovULong bits) {
  const unsigned used = bits % 8;
  return static_cast<unsigned char>(used == 0 ? 0xFF : 0xFF << (8 - used));
}

// A new block with `bits` bits of `source` taken from bit `start` on (the
// order above), the unused bits cleared. Null when no memory is given.
// REQUIRES: bits > 0.
unsigned char* TakeBits(const unsigned char* source, std::uint64_t start, TovULong bits) {
  const std::size_t n = ByteCount(bits);
  auto* block = static_cast<unsigned char*>(TovMemoryMalloc(n));
  if (block == nullptr) return nullptr;
  const unsigned shift = start % 8;
  const unsigned char* from = source + start / 8;
  if (shift == 0) {
    std::memcpy(block, from, n);
  } else {
    for (std::size_t j = 0; j < n; ++j) {
      unsigned v = static_cast<unsigned>(from[j]) << shift;
      if (8 * j + (8 - shift) < bits) v |= from[j + 1] >> (8 - shift);  // only bytes in range
      block[j] = static_cast<unsigned char>(v);
    }
  }
  block[n - 1] &= LastByteMask(bits);
  return block;
}

// Bit by bit; where one is the start of the other, the shorter sorts first.
// The unused bits are 0, so comparing the common bytes whole gives that.
kysql::Order CompareBits(const CTovBitString& a, const CTovBitString& b) {
  const TovULong bitsA = HostTestAccess::BitCount(a), bitsB = HostTestAccess::BitCount(b);
  const std::size_t common = ByteCount(bitsA < bitsB ? bitsA : bitsB);
  const int c = common == 0 ? 0 : std::memcmp(a.Bytes(), b.Bytes(), common);
  if (c != 0) return kysql::CompareBy(c, 0);
  return kysql::CompareBy(bitsA, bitsB);
}

kysql::Order CompareValues(const CTovBitString& a, const CTovData* other) {
  return kysql::CompareSameType(a, kTovTypeBitString, other, CompareBits);
}

// A copy of `from`'s bytes in `*block` (null for none); false when no memory
// is given.
bool CopyBytes(const CTovBitString& from, unsigned char** block) {
  *block = nullptr;
  if (from.Bytes() == nullptr) return true;
  *block = TakeBits(from.Bytes(), 0, HostTestAccess::BitCount(from));
  return *block != nullptr;
}

}  // namespace

CTovBitString::CTovBitString() noexcept
    : bytes_(nullptr), bits_(0), forcedBitLength_(0), forceBitLength_(false) {}

CTovBitString::CTovBitString(const void* bits, TovULong bitCount) : CTovBitString() {
  if (bitCount == 0) {
    null_ = false;
  } else if (bits != nullptr) {
    bytes_ = TakeBits(static_cast<const unsigned char*>(bits), 0, bitCount);
    if (bytes_ != nullptr) {
      bits_ = bitCount;
      null_ = false;
    }
  }
}

CTovBitString::CTovBitString(const char* digits) : CTovBitString() {
  if (digits == nullptr) return;
  std::size_t count = 0;
  for (; digits[count] != 0; ++count) {
    if ((digits[count] != '0' && digits[count] != '1') || count == ~TovULong{0}) return;
  }
  if (count != 0) {
    bytes_ = static_cast<unsigned char*>(TovMemoryMalloc(ByteCount(static_cast<TovULong>(count))));
    if (bytes_ == nullptr) return;
    std::memset(bytes_, 0, ByteCount(static_cast<TovULong>(count)));
    for (std::size_t k = 0; k < count; ++k) {
      if (digits[k] == '1') bytes_[k / 8] |= static_cast<unsigned char>(0x80 >> (k % 8));
    }
  }
  bits_ = static_cast<TovULong>(count);
  null_ = false;
}

// A copy reports the forced bit length of its original; without memory it
// is null.
CTovBitString::CTovBitString(const CTovBitString& other)
    : CTovData(other),
      bytes_(nullptr),
      bits_(0),
      forcedBitLength_(other.forcedBitLength_),
      forceBitLength_(other.forceBitLength_) {
  if (!CopyBytes(other, &bytes_)) {
    null_ = true;
    return;
  }
  bits_ = other.bits_;
}

// The bits and null state; without memory this value is unchanged.
CTovBitString& CTovBitString::operator=(const CTovBitString& other) {
  kysql::HostEnter(HostOp::kAssign);
  unsigned char* block;
  if (this != &other && CopyBytes(other, &block)) {
    HostTestAccess::ReplaceBits(*this, block, other.bits_, other.null_);
  }
  return *this;
}

CTovBitString::~CTovBitString() { TovMemoryFree(bytes_); }

CTovBitString* CTovBitString::duplicate() const {
  kysql::HostEnter(HostOp::kDuplicate);
  CTovBitString* copy = new CTovBitString(*this);
  if (copy != nullptr && copy->null_ != null_) {
    delete copy;
    return nullptr;
  }
  return copy;
}

void CTovBitString::Clear() { setNull(); }

void CTovBitString::setNull() {
  kysql::HostEnter(HostOp::kSetNull);
  HostTestAccess::ReplaceBits(*this, nullptr, 0, true);
}

TovULong CTovBitString::packValueSize() const {
  kysql::HostEnter(HostOp::kPackSize);
  return ReportedPackSize(null_ ? 1 : static_cast<TovULong>(1 + kCountBytes + ByteCount(bits_)));
}

TovULong CTovBitString::packValueTo(CTovObjPack& pack) const {
  kysql::HostEnter(HostOp::kPackTo);
  if (null_) return PackNull(pack);
  kysql::PackedFields fields;
  fields.Put(kysql::kPackedPresent);
  fields.Put(static_cast<std::uint32_t>(bits_));
  const std::size_t n = ByteCount(bits_);
  if (fields.WriteTo(pack) == 0 || pack.putBytes(bytes_, n) != eTovTrue) return 0;
  return static_cast<TovULong>(fields.size() + n);
}

ETovBoolean CTovBitString::unpackValueFrom(CTovObjPack& pack) {
  kysql::HostEnter(HostOp::kUnpackFrom);
  unsigned char body[kCountBytes];
  const kysql::Lead lead = kysql::ReadLead(pack, body, sizeof body);
  if (lead == kysql::Lead::kBad) return eTovFalse;
  if (lead == kysql::Lead::kNull) {
    HostTestAccess::ReplaceBits(*this, nullptr, 0, true);
    return eTovTrue;
  }
  const TovULong bits = kysql::FieldReader(body).Get<std::uint32_t>();
  unsigned char* block = nullptr;
  if (bits != 0) {
    const std::size_t n = ByteCount(bits);
    block = static_cast<unsigned char*>(TovMemoryMalloc(n));
    if (block == nullptr) return eTovFalse;
    if (pack.getBytes(block, n) != eTovTrue || (block[n - 1] & ~LastByteMask(bits)) != 0) {
      TovMemoryFree(block);
      return eTovFalse;
    }
  }
  HostTestAccess::ReplaceBits(*this, block, bits, false);
  return eTovTrue;
}

ETovBoolean CTovBitString::assign(const CTovData* source) {
  kysql::HostEnter(HostOp::kAssign);
  if (source == nullptr || source->typeCode() != kTovTypeBitString) return eTovFalse;
  const auto& from = static_cast<const CTovBitString&>(*source);
  if (this == &from) return eTovTrue;
  unsigned char* block;
  if (!CopyBytes(from, &block)) return eTovFalse;
  HostTestAccess::ReplaceBits(*this, block, from.bits_, from.null_);
  return eTovTrue;
}

ETovBoolean CTovBitString::isEqual(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsEqual);
  return kysql::EqualAnswer(CompareValues(*this, other));
}

ETovBoolean CTovBitString::isGreater(const CTovData* other) const {
  kysql::HostEnter(HostOp::kIsGreater);
  return kysql::GreaterAnswer(CompareValues(*this, other));
}

TovLong CTovBitString::typeCode() const {
  kysql::HostEnter(HostOp::kTypeCode);
  return kTovTypeBitString;
}

ETovBoolean CTovBitString::isBitString() const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return eTovTrue;
}

ETovBoolean CTovBitString::isCompatible(const CTovData* other) const {
  kysql::HostEnter(HostOp::kTypePredicate);
  return kysql::SameType(other, kTovTypeBitString);
}

TovULong CTovBitString::bitLength() const {
  kysql::HostEnter(HostOp::kBitLength);
  return forceBitLength_ ? forcedBitLength_ : bits_;
}

ETovBoolean CTovBitString::getBits(void* destination, TovULong capacityBits,
                                   TovULong* bitCount) const {
  kysql::HostEnter(HostOp::kGetBits);
  if (null_ || destination == nullptr || bitCount == nullptr || bits_ > capacityBits) {
    return eTovFalse;
  }
  if (bytes_ != nullptr) std::memcpy(destination, bytes_, ByteCount(bits_));
  *bitCount = bits_;
  return eTovTrue;
}

ETovBoolean CTovBitString::setBits(const void* source, TovULong bitCount, TovULong* work) {
  kysql::HostEnter(HostOp::kSetBits);
  if (work == nullptr || (source == nullptr && bitCount != 0)) return eTovFalse;
  const std::uint64_t start = *work;
  if (start + bitCount > ~TovULong{0}) return eTovFalse;  // *work would wrap
  unsigned char* block = nullptr;
  if (bitCount != 0) {
    block = TakeBits(static_cast<const unsigned char*>(source), start, bitCount);
    if (block == nullptr) return eTovFalse;
  }
  HostTestAccess::ReplaceBits(*this, block, bitCount, false);
  *work = static_cast<TovULong>(start + bitCount);
  return eTovTrue;
}
