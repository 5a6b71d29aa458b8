#include "config/interactive_settings.h"

#include "hv7418/limits_logger.h"
#include "hv7418/measurement.h"
#include "hv7418/session.h"
#include "hv7418/system.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

using namespace hv7418;

void SendLimitCheckState(TransferContext& context) {
    Meter_WriteCommand(context.handle,
                       textnum::format("CALC:LIM:STAT %d", context.config.limits.limitCheckOn));
    context.platform.pause(STEP_PAUSE);
}

void SendEnvelopeState(TransferContext& context) {
    Meter_WriteCommand(context.handle,
                       textnum::format("SENS:ENV:STAT %d", context.config.envelope.envelopeOn));
    context.platform.pause(STEP_PAUSE);
}

void ClearEnvelope(TransferContext& context) {
    Meter_ClearEnvelope(context.handle);
    context.platform.pause(STEP_PAUSE);
    EnvelopeSettings& envelope = context.config.envelope;
    envelope.envelopeText1 = "Cleared";
    envelope.envelopeText2 = "Cleared";
    envelope.envelopeText3 = "Cleared";
}

}  // namespace dlv
