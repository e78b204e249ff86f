// tmptbl.h: everything an engine includes to use temporary tables.
#pragma once

#include "KySqlData.h"
#include "tmptbl/CTovOrder.h"
#include "tmptbl/CTovOrderCriterias.h"
#include "tmptbl/CTovTempTable.h"
#include "tmptbl/error_codes.h"
