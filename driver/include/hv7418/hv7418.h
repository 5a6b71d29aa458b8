#pragma once
// The whole driver interface: sessions and primitives, measured-value fetch
// and status, number texts, and the command set.

#include "hv7418/limits_logger.h"
#include "hv7418/measure_status.h"
#include "hv7418/measurement.h"
#include "hv7418/session.h"
#include "hv7418/status.h"
#include "hv7418/system.h"
#include "hv7418/temperature.h"
#include "hv7418/textnum.h"
