// The fields of the packed forms (table at the top of KySqlData.h). A value
// builds its fixed fields in a small local buffer and hands them to the pack
// in one write; reading takes the first byte, then the fixed fields in one
// read. Fields are in native byte order, which is little-endian here.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "KySqlData.h"

static_assert(std::endian::native == std::endian::little,
              "the packed forms are little-endian");

namespace kysql {

inline constexpr unsigned char kPackedNull = 0x00;
inline constexpr unsigned char kPackedPresent = 0x01;
inline constexpr std::size_t kMaxFixedFields = 32;  // a timestamp's 26 and room

// Fields to be written, in order.
class PackedFields {
 public:
  template <typename T>
  void Put(T field) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(bytes_ + size_, &field, sizeof field);
    size_ += sizeof field;
  }
  // Writes them all; the count written, or 0 when the pack refused.
  TovULong WriteTo(CTovObjPack& pack) const {
    return pack.putBytes(bytes_, size_) == eTovTrue ? static_cast<TovULong>(size_) : 0;
  }
  std::size_t size() const { return size_; }

 private:
  unsigned char bytes_[kMaxFixedFields];
  std::size_t size_ = 0;
};

// Fields already read into a buffer, taken in order.
class FieldReader {
 public:
  explicit FieldReader(const unsigned char* bytes) : next_(bytes) {}
  template <typename T>
  T Get() {
    T field;
    std::memcpy(&field, next_, sizeof field);
    next_ += sizeof field;
    return field;
  }

 private:
  const unsigned char* next_;
};

enum class Lead { kNull, kPresent, kBad };

// Reads the first byte and, when it says present, `count` more into `body`.
// kBad: the pack ran out, or the first byte is neither 0x00 nor 0x01.
inline Lead ReadLead(CTovObjPack& pack, unsigned char* body, std::size_t count) {
  unsigned char lead;
  if (pack.getBytes(&lead, 1) != eTovTrue) return Lead::kBad;
  if (lead == kPackedNull) return Lead::kNull;
  if (lead != kPackedPresent) return Lead::kBad;
  return pack.getBytes(body, count) == eTovTrue ? Lead::kPresent : Lead::kBad;
}

}  // namespace kysql
