// Built into the installed consumer: what an engine includes is there, and
// the stand-in's test controls are not on its include path.
#include "KySqlData.h"
#include "KySqlDataText.h"
#include "tmptbl/tmptbl.h"

#if __has_include("KySqlDataTesting.h")
#error "the test controls are on an installed consumer's include path"
#endif

// The headers need C++17, which the installed targets declare: a consumer
// that asked for less is raised to it.
static_assert(__cplusplus >= 201703L, "the installed targets did not raise the C++ standard");
