// TovValueFromText: each value type's text form read into a value. Every
// reader takes the whole form into its parts first and sets the value last,
// so that a refused form leaves the value as it was. A reader that finds no
// memory says so through an Outcome, which the answer passes on.
#include <charconv>
#include <cstdint>
#include <system_error>

#include "KySqlDataText.h"
#include "host_controls.h"
#include "host_test_access.h"
#include "text_cursor.h"
#include "utf8.h"
#include "value_rules.h"

namespace {

// Set by a reader that found no memory, so that the answer tells it from a
// refused form.
struct Outcome {
  bool noMemory = false;
};

using kysql::SecondsParts;
using kysql::TextCursor;

constexpr std::uint32_t kMaxZoneHours = 14;

// A leading '+' is taken before a number that from_chars reads, as long as a
// sign of its own does not follow.
const char* SkipPlus(const char* text, const char* end) {
  // A lone "+" is left in place for from_chars to refuse. So is the plus of "+-5", which would
  // otherwise be skipped and the text read as -5.
  if (end - text >= 2 && text[0] == '+' && text[1] != '-' && text[1] != '+') return text + 1;
  return text;
}

bool ReadInteger(CTovInteger* value, const char* text, const char* end) {
  text = SkipPlus(text, end);
  std::int64_t v = 0;
  const auto [stop, ec] = std::from_chars(text, end, v);
  // Empty text and numbers outside 64 bits come back as an error in ec. Text with something after
  // the digits, such as "12x", parses but stops short of end, so both tests are needed.
  if (ec != std::errc() || stop != end) return false;
  value->setValue(v);
  return true;
}

bool ReadDouble(CTovDouble* value, const char* text, const char* end) {
  text = SkipPlus(text, end);
  double v = 0;
  const auto [stop, ec] = std::from_chars(text, end, v, std::chars_format::general);
  if (ec != std::errc() || stop != end) return false;
  // from_chars also takes spellings such as "inf" and "nan", so the setter's answer, not the parse
  // alone, decides whether the form is accepted.
  return value->setDouble(v) == eTovTrue;
}

bool ReadChar(CTovChar* value, const char* text, std::size_t bytes, Outcome* outcome) {
  // Counting also validates, so malformed UTF-8 is refused before the held text is touched. The
  // count is also the room that Utf8Decode relies on below.
  const std::size_t units = kysql::Utf8Units(text, bytes);
  if (units == kysql::kNotUtf8) return false;
  CTovUcStr& held = HostTestAccess::Text(*value);
  TovUcChar* block = HostTestAccess::Reserve(held, units);
  if (block == nullptr) {
    outcome->noMemory = true;
    return false;
  }
  kysql::Utf8Decode(text, bytes, block);
  HostTestAccess::SetLength(held, units);
  // The value turns non-null only after its units and length are in place.
  HostTestAccess::SetNotNull(*value);
  return true;
}

bool ReadBits(CTovBitString* value, const char* text, std::size_t bytes, Outcome* outcome) {
  // The bit count is passed on as a TovULong, so a longer text would be cut by the cast in the
  // last step.
  if (bytes > ~TovULong{0}) return false;
  // Every character is checked before anything is allocated. A refusal therefore has no block to
  // free, and the filling loop only has to look for '1'.
  for (std::size_t k = 0; k < bytes; ++k) {
    if (text[k] != '0' && text[k] != '1') return false;
  }
  unsigned char* block = nullptr;
  // Empty text is accepted as zero bits: block stays null, nothing is allocated, and the no-memory
  // answer cannot arise.
  if (bytes != 0) {
    const std::size_t size = (bytes + 7) / 8;
    block = static_cast<unsigned char*>(TovMemoryMalloc(size));
    if (block == nullptr) {
      outcome->noMemory = true;
      return false;
    }
    // The next loop only sets bits, so the bytes must start at zero. This also leaves the unused
    // low bits of the last byte clear.
    for (std::size_t k = 0; k < size; ++k) block[k] = 0;
    for (std::size_t k = 0; k < bytes; ++k) {
      // The first character lands in the top bit of byte 0. For "1000000001", k = 0 sets 0x80 in
      // byte 0 and k = 9 sets 0x80 >> 1 = 0x40 in byte 1.
      if (text[k] == '1') block[k / 8] |= static_cast<unsigned char>(0x80 >> (k % 8));
    }
  }
  HostTestAccess::ReplaceBits(*value, block, static_cast<TovULong>(bytes), false);
  return true;
}

// YYYY-MM-DD, a calendar date.
bool DateParts(TextCursor& in, std::uint32_t* y, std::uint32_t* m, std::uint32_t* d) {
  // The limits 12 and 31 are only coarse. ValidDate runs last, on the parts already read, and
  // refuses what they let through, such as 2023-02-29 or year 0000.
  return in.Fixed(4, 9999, y) && in.Take('-') && in.Fixed(2, 12, m) && in.Take('-') &&
         in.Fixed(2, 31, d) && kysql::ValidDate(*y, *m, *d);
}

// HH:MM:SS[.ffffff] within a day.
bool ClockParts(TextCursor& in, std::uint32_t maxHours, SecondsParts* seconds) {
  std::uint32_t h = 0, m = 0, s = 0;
  if (!(in.Fixed(2, maxHours, &h) && in.Take(':') && in.Fixed(2, 59, &m) && in.Take(':') &&
        in.Fixed(2, 59, &s) && in.Fraction(&seconds->micros))) {
    return false;
  }
  // With maxHours at 23, as both callers pass it, the largest result is 86399. For example,
  // 01:02:03 gives 3600 + 120 + 3 = 3723. A seconds field of 60 is refused above.
  seconds->whole = h * 3600u + m * 60u + s;
  return true;
}

// An optional zone, +HH:MM or -HH:MM, at most 14 hours.
struct ZoneParts {
  // Tells a written +00:00, which is a zone of magnitude 0, from no zone at all, for which
  // TimeParts sets the zone null.
  bool present = false;
  double magnitude = 0;
  TovULong sign = 0;
};

bool ZonePart(TextCursor& in, ZoneParts* zone) {
  // Without a sign this succeeds and takes nothing. Any other leftover text is then caught by the
  // caller's AtEnd test.
  if (!in.Peek('+') && !in.Peek('-')) return true;
  zone->sign = in.Take('-') ? 1 : 0;
  if (zone->sign == 0) in.Take('+');
  std::uint32_t h = 0, m = 0;
  if (!(in.Fixed(2, kMaxZoneHours, &h) && in.Take(':') && in.Fixed(2, 59, &m))) return false;
  // The hour limit alone would let 14:01 to 14:59 through. In minutes, 14:00 is 840 and passes,
  // while 14:01 is 841 and is refused.
  if (h * 60u + m > kMaxZoneHours * 60u) return false;
  zone->present = true;
  zone->magnitude = h * 3600.0 + m * 60.0;
  return true;
}

// Shared by ReadTime and ReadTimestamp. It insists on the end of the text, so the time must be the
// last part of a form. It may leave `time` half set on failure, so callers pass a local one rather
// than the caller's value.
bool TimeParts(TextCursor& in, CTovTime* time) {
  SecondsParts seconds;
  ZoneParts zone;
  if (!(ClockParts(in, 23, &seconds) && ZonePart(in, &zone) && in.AtEnd())) return false;
  if (time->setTimeOfDay(kysql::SecondsValue(seconds)) != eTovTrue) return false;
  if (!zone.present) {
    time->setZoneNull();
    return true;
  }
  return time->setZone(zone.magnitude, zone.sign) == eTovTrue;
}

bool ReadDate(CTovDate* value, TextCursor in) {
  std::uint32_t y = 0, m = 0, d = 0;
  if (!(DateParts(in, &y, &m, &d) && in.AtEnd())) return false;
  return value->setYMD(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)) == eTovTrue;
}

bool ReadTime(CTovTime* value, TextCursor in) {
  CTovTime time;
  if (!TimeParts(in, &time)) return false;
  *value = time;
  return true;
}

bool ReadTimestamp(CTovTimestamp* value, TextCursor in) {
  std::uint32_t y = 0, m = 0, d = 0;
  // Exactly one space parts date and time here; the 'T' of ISO 8601 is not taken.
  if (!(DateParts(in, &y, &m, &d) && in.Take(' '))) return false;
  CTovTime time;
  if (!TimeParts(in, &time)) return false;
  const CTovDate date(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  return value->setValue(date, time) == eTovTrue;
}

// ISO 8601 for a year-month interval: P[nY][nM], at least one part.
bool IsoYearMonth(TextCursor& in, std::uint64_t* months) {
  std::uint64_t years = 0, extra = 0;
  bool any = false;
  // Digits are read on a copy because their designator is not known yet. In "P5M" the 5 is read as
  // years, no 'Y' follows, and `in` still stands before the 5 for the month part to read again.
  TextCursor probe = in;
  if (probe.Number(kysql::kYearMonthMarker, &years) && probe.Take('Y')) {
    in = probe;
    any = true;
  } else {
    // Number has already stored the digits. Without this reset "P5M" would count as 5 * 12 + 5 =
    // 65 months.
    years = 0;
  }
  probe = in;
  if (probe.Number(kysql::kYearMonthMarker, &extra) && probe.Take('M')) {
    in = probe;
    any = true;
  } else {
    extra = 0;
  }
  *months = years * 12 + extra;
  return any;
}

bool ReadYearMonth(CTovYM* value, TextCursor in) {
  const TovULong sign = in.Take('-') ? 1 : 0;
  std::uint64_t months = 0;
  if (in.Take('P')) {
    if (!IsoYearMonth(in, &months)) return false;
  } else {
    std::uint64_t years = 0;
    std::uint32_t extra = 0;
    // Months stop at 11 here, so "1-06" is 18 months, while the ISO form also takes a count such
    // as P14M.
    if (!(in.Number(kysql::kYearMonthMarker, &years) && in.Take('-') && in.Fixed(2, 11, &extra))) {
      return false;
    }
    months = years * 12 + extra;
  }
  // The total is still 64 bits wide, so it is tested before the cast could cut it. The marker
  // itself is refused too: 357913941-02 is the largest magnitude, and 357913941-03 would equal
  // 0xFFFFFFFF.
  if (!in.AtEnd() || months >= kysql::kYearMonthMarker) return false;
  return value->setValue(static_cast<TovULong>(months), sign) == eTovTrue;
}

// One ISO 8601 part: digits (with a fraction when `fraction` is given) and
// the designator; nothing taken when the part is absent.
bool IsoPart(TextCursor& in, char designator, std::uint64_t* count, std::uint32_t* fraction,
             bool* any) {
  TextCursor probe = in;
  std::uint32_t micros = 0;
  if (!probe.Number(kysql::kMaxExactSeconds, count)) {
    *count = 0;
    return true;
  }
  // A malformed fraction is the one case that fails outright; an absent part returns true with a
  // count of 0.
  if (fraction != nullptr && !probe.Fraction(&micros)) return false;
  // A number with another designator belongs to a later part, so `in` stays before it. This is
  // what makes each part optional while their order stays fixed.
  if (!probe.Take(designator)) {
    *count = 0;
    return true;
  }
  if (fraction != nullptr) *fraction = micros;
  in = probe;
  *any = true;
  return true;
}

// ISO 8601 for a day-time interval: P[nD][T[nH][nM][n[.f]S]].
bool IsoDayTime(TextCursor& in, SecondsParts* seconds) {
  std::uint64_t days = 0, hours = 0, minutes = 0, secs = 0;
  bool any = false;
  if (!IsoPart(in, 'D', &days, nullptr, &any)) return false;
  // After 'T' an 'M' means minutes, and at least one time part must follow, so "P1DT" is refused.
  // Only seconds take a fraction: in "PT1.5H" no part matches and anyTime stays false.
  if (in.Take('T')) {
    bool anyTime = false;
    if (!(IsoPart(in, 'H', &hours, nullptr, &anyTime) &&
          IsoPart(in, 'M', &minutes, nullptr, &anyTime) &&
          IsoPart(in, 'S', &secs, &seconds->micros, &anyTime) && anyTime)) {
      return false;
    }
    any = true;
  }
  const std::uint64_t limit = kysql::kMaxExactSeconds;
  // Comparing with the divided limit keeps each product below from passing the limit. The sum can
  // still pass it and is tested afterwards.
  if (days > limit / 86400 || hours > limit / 3600 || minutes > limit / 60) return false;
  seconds->whole = days * 86400 + hours * 3600 + minutes * 60 + secs;
  return any && seconds->whole <= limit;
}

bool ReadDayTime(CTovDT* value, TextCursor in) {
  const TovULong sign = in.Take('-') ? 1 : 0;
  SecondsParts seconds;
  if (in.Take('P')) {
    if (!IsoDayTime(in, &seconds)) return false;
  } else {
    std::uint64_t days = 0;
    SecondsParts clock;
    if (!(in.Number(kysql::kMaxExactSeconds / 86400, &days) && in.Take(' ') &&
          ClockParts(in, 23, &clock))) {
      return false;
    }
    // For example, "2 03:04:05" gives 172800 + 11045 = 183845 seconds. The greatest day count plus
    // a clock time may exceed the limit, hence the test after both branches.
    seconds.whole = days * 86400 + clock.whole;
    seconds.micros = clock.micros;
  }
  if (!in.AtEnd() || seconds.whole > kysql::kMaxExactSeconds) return false;
  return value->setValue(kysql::SecondsValue(seconds), sign) == eTovTrue;
}

bool ReadValue(CTovData* value, const char* text, std::size_t bytes, Outcome* outcome) {
  const char* end = text + bytes;
  const TextCursor in(text, bytes);
  // The type code alone picks the static_cast, so it must match the object's real class. An
  // unlisted type is answered as a refused form.
  switch (value->typeCode()) {
    case kTovTypeInteger: return ReadInteger(static_cast<CTovInteger*>(value), text, end);
    case kTovTypeDouble: return ReadDouble(static_cast<CTovDouble*>(value), text, end);
    case kTovTypeChar: return ReadChar(static_cast<CTovChar*>(value), text, bytes, outcome);
    case kTovTypeBitString:
      return ReadBits(static_cast<CTovBitString*>(value), text, bytes, outcome);
    case kTovTypeDate: return ReadDate(static_cast<CTovDate*>(value), in);
    case kTovTypeTime: return ReadTime(static_cast<CTovTime*>(value), in);
    case kTovTypeTimestamp: return ReadTimestamp(static_cast<CTovTimestamp*>(value), in);
    case kTovTypeYearMonth: return ReadYearMonth(static_cast<CTovYM*>(value), in);
    case kTovTypeDayTime: return ReadDayTime(static_cast<CTovDT*>(value), in);
    default: return false;
  }
}

}  // namespace

ETovBoolean TovValueFromText(CTovData* value, const char* text, std::size_t bytes) {
  kysql::HostEnter(HostOp::kText);
  if (value == nullptr || (text == nullptr && bytes != 0)) return eTovFalse;
  // Null text gets here only with a length of 0. From now on the readers can form text + bytes
  // without a null test of their own.
  if (text == nullptr) text = "";
  Outcome outcome;
  if (ReadValue(value, text, bytes, &outcome)) return eTovTrue;
  // Unknown is the answer only when ReadChar or ReadBits found no memory; every other failure is a
  // plain false.
  return outcome.noMemory ? eTovUnknown : eTovFalse;
}
