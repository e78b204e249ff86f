// TovValueToText: each value type's text form. Forms of known length are
// built in a small buffer and copied out; text and bit strings are written
// straight into the caller's buffer once their length is known.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "KySqlDataText.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "utf8.h"

namespace {

// A form being built: appends never pass the room (kTovTextFormRoom serves
// every form built here but a day count past 10^15 days, which gets its own
// larger buffer).
class FormBuffer {
 public:
  void Put(char c) {
    if (size_ < sizeof data_) data_[size_++] = c;
  }
  void Put(const char* text, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) Put(text[k]);
  }
  // `v` as exactly `width` digits, zero-padded.
  void Digits(std::uint64_t v, int width) {
    char tmp[20];
    for (int k = width - 1; k >= 0; --k) {
      tmp[k] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    Put(tmp, static_cast<std::size_t>(width));
  }
  template <typename T>
  void Number(T v) {
    char tmp[400];
    const auto result = std::to_chars(tmp, tmp + sizeof tmp, v);
    Put(tmp, static_cast<std::size_t>(result.ptr - tmp));
  }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char data_[400];
  std::size_t size_ = 0;
};

// A non-negative number of seconds split into whole seconds and the
// microseconds of its fraction, rounded to the nearest; the inverse of
// SecondsValue for every value read from a form.
struct SplitSeconds {
  double whole;
  std::uint32_t micros;
};

SplitSeconds Split(double seconds) {
  double whole = std::floor(seconds);
  auto micros = static_cast<std::uint32_t>(std::llround((seconds - whole) * 1e6));
  if (micros == 1000000) {
    whole += 1;
    micros = 0;
  }
  return {whole, micros};
}

// The fraction's shortest form: nothing for none, else '.' and 1 to 6 digits.
void PutFraction(FormBuffer& out, std::uint32_t micros) {
  if (micros == 0) return;
  int width = 6;
  while (micros % 10 == 0) {
    micros /= 10;
    --width;
  }
  out.Put('.');
  out.Digits(micros, width);
}

// HH:MM:SS[.f] of a number of whole seconds below one day.
void PutClock(FormBuffer& out, std::uint64_t whole, std::uint32_t micros) {
  out.Digits(whole / 3600, 2);
  out.Put(':');
  out.Digits(whole / 60 % 60, 2);
  out.Put(':');
  out.Digits(whole % 60, 2);
  PutFraction(out, micros);
}

void PutDate(FormBuffer& out, const CTovDate& date) {
  out.Digits(static_cast<std::uint64_t>(date.Year()), 4);
  out.Put('-');
  out.Digits(static_cast<std::uint64_t>(date.Month()), 2);
  out.Put('-');
  out.Digits(static_cast<std::uint64_t>(date.Day()), 2);
}

// A time of day and its zone, when it has one, as +HH:MM (whole minutes).
void PutTime(FormBuffer& out, const CTovTime& time) {
  SplitSeconds s = Split(time.getTimeOfDay());
  if (s.whole >= 86400) {  // rounds up to midnight: the last microsecond of the day
    s = {86399, 999999};
  }
  PutClock(out, static_cast<std::uint64_t>(s.whole), s.micros);
  const CTovDT& zone = time.Zone();
  if (HostTestAccess::IsNull(zone)) return;
  const auto minutes = static_cast<std::uint64_t>(zone.getMagnitude() / 60);
  out.Put(zone.getSign() != 0 ? '-' : '+');
  out.Digits(minutes / 60, 2);
  out.Put(':');
  out.Digits(minutes % 60, 2);
}

void PutYearMonth(FormBuffer& out, const CTovYM& ym) {
  if (ym.getSign() != 0) out.Put('-');
  out.Number(ym.getMagnitude() / 12);
  out.Put('-');
  out.Digits(ym.getMagnitude() % 12, 2);
}

void PutDayTime(FormBuffer& out, const CTovDT& dt) {
  if (dt.getSign() != 0) out.Put('-');
  const SplitSeconds s = Split(dt.getMagnitude());
  const double days = std::floor(s.whole / 86400);
  char tmp[400];
  const auto result = std::to_chars(tmp, tmp + sizeof tmp, days, std::chars_format::fixed, 0);
  out.Put(tmp, static_cast<std::size_t>(result.ptr - tmp));
  out.Put(' ');
  PutClock(out, static_cast<std::uint64_t>(s.whole - days * 86400), s.micros);
}

// The forms of fixed-size types, built in `out`; false for a type without one.
bool BuildForm(const CTovData& value, TovLong type, FormBuffer& out) {
  switch (type) {
    case kTovTypeInteger: out.Number(static_cast<const CTovInteger&>(value).getValue()); return true;
    case kTovTypeDouble: out.Number(static_cast<const CTovDouble&>(value).getValue()); return true;
    case kTovTypeDate: PutDate(out, static_cast<const CTovDate&>(value)); return true;
    case kTovTypeTime: PutTime(out, static_cast<const CTovTime&>(value)); return true;
    case kTovTypeTimestamp: {
      const auto& ts = static_cast<const CTovTimestamp&>(value);
      PutDate(out, ts.DatePart());
      out.Put(' ');
      PutTime(out, ts.TimePart());
      return true;
    }
    case kTovTypeYearMonth: PutYearMonth(out, static_cast<const CTovYM&>(value)); return true;
    case kTovTypeDayTime: PutDayTime(out, static_cast<const CTovDT&>(value)); return true;
    default: return false;
  }
}

std::size_t CharForm(const CTovChar& value, char* buffer, std::size_t capacity) {
  const CTovUcStr& text = value.Text();
  const TovUcChar* units = HostTestAccess::Units(text);
  const std::size_t count = HostTestAccess::Length(text);
  const std::size_t bytes = kysql::Utf8Bytes(units, count);
  if (bytes <= capacity && buffer != nullptr) kysql::Utf8Encode(units, count, buffer);
  return bytes;
}

std::size_t BitsForm(const CTovBitString& value, char* buffer, std::size_t capacity) {
  const TovULong bits = HostTestAccess::BitCount(value);
  if (bits <= capacity && buffer != nullptr) {
    const unsigned char* bytes = value.Bytes();
    for (TovULong k = 0; k < bits; ++k) {
      buffer[k] = (bytes[k / 8] & (0x80 >> (k % 8))) != 0 ? '1' : '0';
    }
  }
  return bits;
}

}  // namespace

std::size_t TovValueToText(const CTovData* value, char* buffer, std::size_t capacity) {
  kysql::HostEnter(HostOp::kText);
  if (value == nullptr || HostTestAccess::IsNull(*value)) return 0;
  const TovLong type = value->typeCode();
  if (type == kTovTypeChar) return CharForm(static_cast<const CTovChar&>(*value), buffer, capacity);
  if (type == kTovTypeBitString) {
    return BitsForm(static_cast<const CTovBitString&>(*value), buffer, capacity);
  }
  FormBuffer form;
  if (!BuildForm(*value, type, form)) return 0;
  if (form.size() <= capacity && buffer != nullptr) std::memcpy(buffer, form.data(), form.size());
  return form.size();
}
