// The UTC offsets of times and timestamps: reading one, converting a value
// to UTC (what --utc asks for), and watching a column for values of
// different offsets, which the library compares as if they were the same
// (a time of day is compared without its offset).
#pragma once

#include <cstdint>
#include <string>

#include "KySqlData.h"
#include "column_type.h"

namespace tbltool {

// A value's offset in seconds east of UTC; `present` false when it has none.
struct Offset {
  bool present = false;
  std::int32_t seconds = 0;

  bool operator==(const Offset& other) const {
    return present == other.present && (!present || seconds == other.seconds);
  }
  // "+02:00", "-05:30", or "none".
  std::string Text() const;
};

// The offset of a non-null value of a time or timestamp column.
Offset OffsetOf(const CTovData& value, ColumnType type);

// Moves a value with an offset to the same instant at +00:00: a time of day
// wraps around midnight, a timestamp's date follows. A value without one is
// left as it is. False (the value unchanged) when the date would leave the
// years 0001 to 9999.
bool ConvertToUtc(CTovData* value, ColumnType type);

// The offsets one column's values have held: the first, and the first that
// differed from it. A value without an offset is local time: it tells
// nothing (the library compares it as it compares the others).
class OffsetWatch {
 public:
  // True the first time a value's offset differs from the first one's.
  bool See(const Offset& offset);
  const Offset& first() const { return first_; }
  const Offset& other() const { return other_; }

 private:
  bool seen_ = false;
  bool mixed_ = false;
  Offset first_;
  Offset other_;
};

}  // namespace tbltool
