// TypeGuess: the type of a column whose header names none, from the values
// of the file's first rows.
//
// Every value seen rules out the types that cannot read it; the result is
// the first type left of int, float, date, time, timestamp, and text when
// none is (or when no value was seen). A type is left only for values that
// read back as they are written, so that a column keeps its text where a
// number would lose some: a leading zero (`007`, a postal code), an integer
// beyond 64 bits or a number beyond a double's range stays text. Floats are
// the decimal forms and the `inf`, `-inf` and `nan` the command writes.
#pragma once

#include <string_view>

#include "column_type.h"

namespace tbltool {

class TypeGuess {
 public:
  // A non-null field's text. The empty text ("") tells nothing: it reads as
  // NULL in a column that is not text.
  void See(std::string_view text);
  ColumnType Result() const;

 private:
  static constexpr unsigned kEveryCandidate = (1u << 5) - 1;
  unsigned candidates_ = kEveryCandidate;  // bit k: the k-th type of the order above
  bool seen_ = false;
};

}  // namespace tbltool
