// REQUIRE for the fuzz targets' checks: each target has a Fail(message)
// that reports the difference and aborts, reachable where REQUIRE is used.
#pragma once

// Calls Fail(message) when `condition` fails; the message is built only
// then.
#define REQUIRE(condition, message) \
  do {                              \
    if (!(condition)) Fail(message); \
  } while (0)
