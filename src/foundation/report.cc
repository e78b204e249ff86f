// ReportCode: the single throw of the library.
#include "foundation/report.h"

namespace tmptbl {

void ReportCode(int code) {
  if (CheckGlobalAccount(0) != 0) throw code;
}

}  // namespace tmptbl
