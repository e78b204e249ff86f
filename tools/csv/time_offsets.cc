// Offsets: the host keeps a zone as a day-time interval (a magnitude in
// seconds and a sign, 1 for west of UTC); dates move by the civil calendar
// in days since 1970-01-01.
#include "time_offsets.h"

#include <cmath>
#include <cstdio>

namespace tbltool {
namespace {

constexpr double kDaySeconds = 86400;

// Every type other than kTime is cast to a timestamp, so callers must pass the type of a time or
// timestamp column.
const CTovTime& TimeOf(const CTovData& value, ColumnType type) {
  return type == ColumnType::kTime ? static_cast<const CTovTime&>(value)
                                   : static_cast<const CTovTimestamp&>(value).TimePart();
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day comes last. 1970-01-01 becomes year 1969, day 306; its era is 4 and its day of era
  // 135080, and 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  // Division truncates toward zero, so a negative z is lowered by 146096 first to round down; doe
  // then stays within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

}  // namespace

std::string Offset::Text() const {
  if (!present) return "none";
  // The sign is taken off before dividing, or both fields would come out negative. For -19800 the
  // hours are 5 and the minutes 330 % 60 = 30, giving "-05:30".
  const std::int32_t magnitude = seconds < 0 ? -seconds : seconds;
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d:%02d", seconds < 0 ? '-' : '+', magnitude / 3600,
                magnitude / 60 % 60);
  return text;
}

Offset OffsetOf(const CTovData& value, ColumnType type) {
  const CTovTime& time = TimeOf(value, type);
  Offset offset;
  if (time.hasZone() != eTovTrue) return offset;
  offset.present = true;
  const auto magnitude = static_cast<std::int32_t>(time.Zone().getMagnitude());
  offset.seconds = time.Zone().getSign() == 1 ? -magnitude : magnitude;
  return offset;
}

bool ConvertToUtc(CTovData* value, ColumnType type) {
  const Offset offset = OffsetOf(*value, type);
  if (!offset.present) return true;
  const CTovTime& time = TimeOf(*value, type);
  const double utc = time.getTimeOfDay() - offset.seconds;
  // Rounding down, not toward zero, keeps the time of day at or above 0. 00:30 at +02:00 is 1800 -
  // 7200 = -5400, a shift of -1 day and a time of 81000 seconds, 22:30 the day before.
  const double dayShift = std::floor(utc / kDaySeconds);
  CTovTime moved(utc - dayShift * kDaySeconds);
  if (moved.isNull() == eTovTrue || moved.setZone(0, 0) != eTovTrue) return false;
  if (type == ColumnType::kTime) {
    static_cast<CTovTime&>(*value) = moved;
    return true;
  }
  auto& stamp = static_cast<CTovTimestamp&>(*value);
  const CTovDate& date = stamp.DatePart();
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(DaysFromCivil(date.Year(), static_cast<unsigned>(date.Month()),
                              static_cast<unsigned>(date.Day())) +
                    static_cast<std::int64_t>(dayShift),
                &year, &month, &day);
  // Checked while the year is still a 64-bit number and before `stamp` is touched, so this refusal
  // leaves the value as it was.
  if (year < 1 || year > 9999) return false;
  const CTovDate movedDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
  return movedDate.isNull() != eTovTrue && stamp.setValue(movedDate, moved) == eTovTrue;
}

bool OffsetWatch::See(const Offset& offset) {
  if (!offset.present) return false;
  if (!seen_) {
    seen_ = true;
    first_ = offset;
    return false;
  }
  // Once mixed_ is set nothing more is reported: offsets +01:00, +01:00, +02:00, +03:00 return
  // false, false, true, false, and other_ stays +02:00.
  if (mixed_ || offset == first_) return false;
  mixed_ = true;
  other_ = offset;
  return true;
}

}  // namespace tbltool
