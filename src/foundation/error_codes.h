// The int error codes the library raises, under the names the library's own
// code uses; their values and meanings are the public ones.
#pragma once

#include "tmptbl/error_codes.h"

namespace tmptbl {

inline constexpr int kNoMemory = kTovNoMemory;
inline constexpr int kBadArgument = kTovBadArgument;
inline constexpr int kNoOperand = kTovNoOperand;
inline constexpr int kColumnNotStorable = kTovColumnNotStorable;
inline constexpr int kCollationConflict = kTovCollationConflict;

}  // namespace tmptbl
