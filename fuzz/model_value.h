// The fuzz programs' plain model of a value: every component of a host value
// in a struct, with the order a table must sort it by written out here on
// its own, independent of the library's stored-row comparison.
//
// A model value is always taken from a host value after construction, so it
// holds what the host holds (canonical NaN, -0 of an interval as +0, zones);
// what a table reads back must equal it component for component.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KySqlData.h"
#include "byte_source.h"

namespace tmptbl_fuzz {

// The value types a column can have: the host's type codes 1 to 9.
inline constexpr int kTypeCount = 9;

// One column of a program's tables.
struct ColumnSpec {
  TovLong type;              // kTovTypeInteger .. kTovTypeDayTime
  TovULong collation = 0;    // text: the column's collation
  ETovCAttr coercibility = eTovImplicit;  // text: the column's
};

struct ModelValue {
  TovLong type = kTovTypeInteger;
  bool null = true;
  std::int64_t integer = 0;
  double number = 0;           // double; time of day; day-time magnitude
  std::u16string text;
  std::vector<std::uint8_t> bits;  // ceil(bitCount / 8) bytes
  std::uint32_t bitCount = 0;
  std::uint32_t major = 0;     // date or timestamp date; year-month magnitude
  std::uint16_t minor = 0;
  std::uint32_t sign = 0;      // intervals
  bool zone = false;           // time and timestamp
  double zoneMagnitude = 0;
  std::uint32_t zoneSign = 0;
};

using ModelRow = std::vector<ModelValue>;

// The null value of `type`.
inline ModelValue NullOf(TovLong type) {
  ModelValue v;
  v.type = type;
  return v;
}
using HostValue = std::unique_ptr<CTovData>;

// A null host value of `type`.
HostValue NewHostValue(TovLong type);
// A host value holding `v` (text with the given attributes).
HostValue ToHost(const ModelValue& v, TovULong collation = 0, ETovCAttr coercibility = eTovCoercible);
// The model of a host value of one of the nine types.
ModelValue FromHost(const CTovData& v);

// A value of `type` decoded from `in`: nulls, small values that repeat,
// extremes, NaN and -0, empty, long and case-variant texts. Normalised
// through the host.
ModelValue DecodeValue(ByteSource& in, TovLong type);

// A value of `type` that keeps a stored row short, for tables of thousands
// of rows: texts of `stem` and up to three more letters (case variants of
// one another now and then), bit strings of up to 40 bits; other types as
// DecodeValue gives them.
ModelValue DecodeCompactValue(ByteSource& in, TovLong type, const std::u16string& stem);
// Letters of the texts above, `length` of them.
std::u16string DecodeLetters(ByteSource& in, std::size_t length);
// A non-null value of `type` that rises with `rank` (below 9,999): an
// order of ranks is the order of their values under every collation.
ModelValue RankedValue(TovLong type, std::uint32_t rank);

// -1, 0, 1: the order of two values of one type, nulls first; `collation`
// applies to text.
int CompareValues(const ModelValue& a, const ModelValue& b, TovULong collation);
// Whether two values are the same in every component.
bool SameValue(const ModelValue& a, const ModelValue& b);
bool SameRow(const ModelRow& a, const ModelRow& b);
// Bytes that tell two values apart exactly (a multiset key).
std::string Identity(const ModelValue& v);
std::string Identity(const ModelRow& row);
// A hash of a row that rows the same in every value share.
std::size_t RowHash(const ModelRow& row);
// A short description for a failure message.
std::string Describe(const ModelValue& v);

}  // namespace tmptbl_fuzz
