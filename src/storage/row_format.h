// What RowStorSize answers besides a row's length (see CTovTempTable.h).
#pragma once

#include "storage/arena.h"

namespace tmptbl {

// The row is refused; its code has been reported.
inline constexpr unsigned kRowRefused = 0xFFFFFFFFu;
// The row cannot fit a block's row area: any length above it, which the
// arena refuses (40968).
inline constexpr unsigned kRowTooLarge = kRowAreaBytes + 2;

}  // namespace tmptbl
