// The components each value type accepts, written once for every setter,
// constructor and unpacking path that takes them. What is refused here never
// reaches a value, so no value holds a stored null marker's bit pattern.
#pragma once

#include <cmath>
#include <cstdint>

#include "KySqlData.h"

namespace kysql {

inline constexpr int kMinYear = 1;
inline constexpr int kMaxYear = 9999;
inline constexpr double kSecondsPerDay = 86400.0;
inline constexpr double kMaxZoneSeconds = 50400.0;  // 14 hours
inline constexpr TovULong kYearMonthMarker = 0xFFFFFFFF;  // never a magnitude
inline constexpr TovULong kDayOfMonthBits = 5;  // minor word: month * 32 + day

inline bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

inline bool ValidDate(std::int64_t year, std::int64_t month, std::int64_t day) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1) return false;
  const int last = kDays[month - 1] + (month == 2 && IsLeapYear(static_cast<int>(year)) ? 1 : 0);
  return day <= last;
}

inline bool ValidDateWords(TovULong major, std::uint16_t minor) {
  return ValidDate(major, minor >> kDayOfMonthBits, minor & ((1u << kDayOfMonthBits) - 1));
}

inline std::uint16_t MinorWord(int month, int day) {
  return static_cast<std::uint16_t>((month << kDayOfMonthBits) | day);
}

// A day-time magnitude and sign as a value holds them: finite, not negative,
// sign 0 or 1, zero (-0 too) as +0 with sign 0. False when not acceptable.
inline bool NormalizeDayTime(double* magnitude, TovULong* sign) {
  if (!std::isfinite(*magnitude) || *magnitude < 0 || *sign > 1) return false;
  if (*magnitude == 0) {
    *magnitude = 0.0;
    *sign = 0;
  }
  return true;
}

inline bool NormalizeYearMonth(TovULong magnitude, TovULong* sign) {
  if (magnitude == kYearMonthMarker || *sign > 1) return false;
  if (magnitude == 0) *sign = 0;
  return true;
}

inline bool ValidTimeOfDay(double seconds) {
  return seconds >= 0 && seconds < kSecondsPerDay;  // false for NaN
}

inline bool NormalizeZone(double* magnitude, TovULong* sign) {
  return NormalizeDayTime(magnitude, sign) && *magnitude <= kMaxZoneSeconds;
}

}  // namespace kysql
