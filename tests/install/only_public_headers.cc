// Built into the installed consumer: what an engine includes is there, and
// the stand-in's test controls are not on its include path.
#include "KySqlData.h"
#include "tmptbl/tmptbl.h"

#if __has_include("KySqlDataTesting.h")
#error "the test controls are on an installed consumer's include path"
#endif
