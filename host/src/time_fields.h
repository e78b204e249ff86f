// The time-of-day and zone fields that CTovTime and CTovTimestamp both pack:
// f64 time of day, u8 zone flag (0 absent, 1 present), then when present f64
// zone magnitude and u8 zone sign.
#pragma once

#include <cstddef>

#include "KySqlData.h"
#include "pack_fields.h"

namespace kysql {

inline constexpr std::size_t kTimeFieldsBare = 9;    // time of day and flag
inline constexpr std::size_t kTimeFieldsZone = 9;    // zone magnitude and sign

// Bytes of the fields for a non-null time: 9 or 18.
std::size_t TimeFieldsSize(const CTovTime& time);
// Adds the fields of a non-null time.
void PutTimeFields(PackedFields& fields, const CTovTime& time);
// Reads the fields into `*time` (non-null afterwards); false, `*time`
// unchanged, when the pack runs out or a component is refused.
bool ReadTimeFields(CTovObjPack& pack, CTovTime* time);

}  // namespace kysql
