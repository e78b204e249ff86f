// A reading position over the text form of a value, for the forms of
// KySqlDataText.h. Each step takes its piece and moves past it, or fails and
// leaves the position where it was, so that a form reads as a chain of steps
// joined by &&.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kysql {

// Seconds and microseconds as read from a form: the value is
// whole + micros / 10^6, computed the one way (SecondsValue) for every form so
// that a written form reads back to the same double.
struct SecondsParts {
  std::uint64_t whole = 0;
  std::uint32_t micros = 0;
};

inline double SecondsValue(const SecondsParts& parts) {
  return static_cast<double>(parts.whole) + static_cast<double>(parts.micros) / 1e6;
}

// Whole seconds above this are not all exact in a double: a form read past
// it would not read back the same.
inline constexpr std::uint64_t kMaxExactSeconds = std::uint64_t{1} << 53;

class TextCursor {
 public:
  TextCursor(const char* text, std::size_t bytes) : p_(text), end_(text + bytes) {}

  bool AtEnd() const { return p_ == end_; }
  bool Peek(char c) const { return p_ != end_ && *p_ == c; }

  // Takes `c` when it is next.
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++p_;
    return true;
  }

  // Exactly `n` digits, at most `max` in value.
  bool Fixed(int n, std::uint32_t max, std::uint32_t* out) {
    if (end_ - p_ < n) return false;
    std::uint32_t v = 0;
    for (int k = 0; k < n; ++k) {
      if (!IsDigit(p_[k])) return false;
      v = v * 10 + static_cast<std::uint32_t>(p_[k] - '0');
    }
    if (v > max) return false;
    p_ += n;
    *out = v;
    return true;
  }

  // One or more digits, at most `max` in value.
  bool Number(std::uint64_t max, std::uint64_t* out) {
    const char* q = p_;
    std::uint64_t v = 0;
    while (q != end_ && IsDigit(*q)) {
      const auto d = static_cast<std::uint64_t>(*q - '0');
      if (v > (max - d) / 10) return false;
      v = v * 10 + d;
      ++q;
    }
    if (q == p_) return false;
    p_ = q;
    *out = v;
    return true;
  }

  // A '.' and 1 to 6 digits, as microseconds; absent (nothing taken, 0) when
  // no '.' follows.
  bool Fraction(std::uint32_t* micros) {
    *micros = 0;
    if (!Peek('.')) return true;
    const char* q = p_ + 1;
    std::uint32_t v = 0;
    int digits = 0;
    while (q != end_ && IsDigit(*q)) {
      if (++digits > 6) return false;
      v = v * 10 + static_cast<std::uint32_t>(*q - '0');
      ++q;
    }
    if (digits == 0) return false;
    for (int k = digits; k < 6; ++k) v *= 10;
    p_ = q;
    *micros = v;
    return true;
  }

 private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  const char* p_;
  const char* end_;
};

}  // namespace kysql
