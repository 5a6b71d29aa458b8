/*
 * Reports the outcome of one sending step. A success passes silently, while a failure records the
 * failed step's name in the context, flags a link failure and shows one error message.
 */
#include "config/send_step.h"

#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

bool SentStep(TransferContext& context, hv7418::MeterStatus status, const char* step) {
    if (status == 0) return true;
    // Only the first failure names the step, so later failures in the same transfer keep that
    // name.
    if (context.failedCommand.empty()) context.failedCommand = step;
    if (hv7418::Meter_IsLinkFailure(status)) NoteLinkFailure(context, status);
    context.platform.message(TITLE_ERROR,
                             hv7418::textnum::format("7418-Error: %s %d - %s", step, status,
                                                     hv7418::Meter_FailureWords(status)));
    return false;
}

bool SentThenPause(TransferContext& context, hv7418::MeterStatus status, const char* step) {
    if (!SentStep(context, status, step)) return false;
    context.platform.pause(STEP_PAUSE);
    return true;
}

}  // namespace dlv
