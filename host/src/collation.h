// The collations behind TovUcCiStrcmpB, callable without the host hook by the
// value types (a CTovChar comparison is one host call, not two).
#pragma once

#include "KySqlData.h"

namespace kysql {

// TovUcCiStrcmpB's result, without entering the hook.
int Collate(TovULong collation, const TovUcChar* a, const TovUcChar* b) noexcept;

}  // namespace kysql
