// The GPIB timeout code for a number of seconds.
#include "hv7418/link_constants.h"

#include "hv7418/transport/gpib.h"

namespace hv7418 {

namespace {
constexpr int LONGEST_TIMEOUT_CODE = 17;
}  // namespace

int Meter_GpibTimeoutCode(double seconds) {
    for (int code = 1; code < LONGEST_TIMEOUT_CODE; ++code)
        if (gpib::timeoutCodeToMs(code) >= seconds * 1000.0) return code;
    return LONGEST_TIMEOUT_CODE;
}

static_assert(PROGRAM_GPIB_TIMEOUT_CODE == gpib::T10s);

}  // namespace hv7418
