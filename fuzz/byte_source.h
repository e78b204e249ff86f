// Byte sources for the fuzz programs: the input itself, read front to back,
// and a seeded generator for the bulk parts an input only names (a thousand
// rows from four bytes). Both give 0 once they have nothing more, so every
// input decodes to some program and a short one to a short program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmptbl_fuzz {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint8_t Byte() = 0;
  virtual bool Exhausted() const = 0;

  std::uint16_t U16() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(U16()) | (static_cast<std::uint32_t>(U16()) << 16); }
  std::uint64_t U64() { return static_cast<std::uint64_t>(U32()) | (static_cast<std::uint64_t>(U32()) << 32); }
  // A choice among `n`; 0 when there is none to make.
  unsigned Pick(unsigned n) { return n == 0 ? 0 : Byte() % n; }
};

// The input's bytes.
class InputBytes : public ByteSource {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() override { return at_ < size_ ? data_[at_++] : 0; }
  bool Exhausted() const override { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Bytes of a splitmix64 stream: never exhausted.
class SeededBytes : public ByteSource {
 public:
  explicit SeededBytes(std::uint64_t seed) : state_(seed) {}
  std::uint8_t Byte() override {
    if (left_ == 0) {
      std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word_ = z ^ (z >> 31);
      left_ = 8;
    }
    --left_;
    const auto b = static_cast<std::uint8_t>(word_);
    word_ >>= 8;
    return b;
  }
  bool Exhausted() const override { return false; }

 private:
  std::uint64_t state_;
  std::uint64_t word_ = 0;
  int left_ = 0;
};

}  // namespace tmptbl_fuzz
