// Reporting an error code: the one place where the library throws.
//
// At a failure point the host's account decides: CheckGlobalAccount(0)
// non-zero means the code is thrown as an int (caught, if anywhere, by the
// enclosing guarded operation's handler); zero means the caller carries on to
// its failure result.
#pragma once

#include "foundation/error_codes.h"
#include "KySqlData.h"

namespace tmptbl {

// Throws `code` when the account asks for exceptions; otherwise returns.
// Every failure point calls this: it is the breakpoint for all of them.
void ReportCode(int code);

}  // namespace tmptbl
