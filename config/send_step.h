#pragma once
// One step of a settings panel's send: the driver status of a command that
// must reach the meter before the panel may close. A failed step is said
// once, named ("7418-Error: Config-Limits 231"); the context notes the first
// failed step (failedCommand: the meter may now differ from what was meant)
// and a failure of the link itself (transportFailure), so that the caller can
// mark the link lost.

#include "config/transfer.h"
#include "hv7418/status.h"

namespace dlv {

// True when status is 0. Otherwise shows "7418-Error: <step> <status>" titled
// "Error-Message :", notes the step (and a transport failure) in the context,
// and returns false.
bool SentStep(TransferContext& context, hv7418::MeterStatus status, const char* step);

}  // namespace dlv
