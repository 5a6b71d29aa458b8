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

// True when status is 0. Otherwise shows "7418-Error: <step> <status> - <words>"
// (Meter_FailureWords) titled
// "Error-Message :", notes the step (and a transport failure) in the context,
// and returns false.
bool SentStep(TransferContext& context, hv7418::MeterStatus status, const char* step);

// A command sent at once by a panel: SentStep, then the 0.05 s pause when it went.
bool SentThenPause(TransferContext& context, hv7418::MeterStatus status, const char* step);

// A switch of the model sent at once: field takes value and send() (the
// driver status) carries it to the meter, then the pause; a send that fails
// is said (SentStep) and the field keeps what it had. True when sent.
template <class Send>
bool SwitchAndSend(TransferContext& context, int& field, int value, const char* step, Send send) {
    const int before = field;
    field = value;
    if (SentThenPause(context, send(), step)) return true;
    field = before;
    return false;
}

}  // namespace dlv
