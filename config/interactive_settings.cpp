#include "config/interactive_settings.h"

#include "config/send_printer.h"
#include "config/send_temperature.h"

#include "hv7418/limits_logger.h"
#include "hv7418/measurement.h"
#include "hv7418/session.h"
#include "hv7418/system.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

using namespace hv7418;

void SendLimitCheckState(TransferContext& context) {
    Meter_SetLimitCheckState(context.handle, context.config.limits.limitCheckOn);
    context.platform.pause(STEP_PAUSE);
}

void SendEnvelopeState(TransferContext& context) {
    Meter_SetEnvelopeState(context.handle, context.config.envelope.envelopeOn);
    context.platform.pause(STEP_PAUSE);
}

void ApplyEnvelopeSwitch(TransferContext& context, bool on) {
    context.config.envelope.envelopeOn = on ? 1 : 0;
    SendEnvelopeState(context);
}

void ClearEnvelope(TransferContext& context) {
    Meter_ClearEnvelope(context.handle);
    context.platform.pause(STEP_PAUSE);
    EnvelopeSettings& envelope = context.config.envelope;
    envelope.envelopeText1 = "Cleared";
    envelope.envelopeText2 = "Cleared";
    envelope.envelopeText3 = "Cleared";
}

namespace {
constexpr int MATH_OHM = 0;
constexpr int MATH_LIMIT = 2;
}  // namespace

ComparatorSwitchResult ApplyComparatorSwitch(TransferContext& context, bool on, bool measuring) {
    DeviceConfig& config = context.config;
    if (measuring && !on && config.measurement.mathExpression == MATH_LIMIT) {
        config.limits.limitCheckOn = 1;
        return ComparatorSwitchResult::Refused;
    }
    config.limits.limitCheckOn = on ? 1 : 0;
    SendLimitCheckState(context);
    if (config.measurement.mathExpression == MATH_LIMIT && !on) {
        config.measurement.mathExpression = MATH_OHM;
    }
    return ComparatorSwitchResult::Sent;
}

bool KeepComparatorOnForLimitMath(TransferContext& context) {
    if (context.config.measurement.mathExpression != MATH_LIMIT) return false;
    context.config.limits.limitCheckOn = 1;
    SendLimitCheckState(context);
    return true;
}

bool ApplyTempCompEntries(TransferContext& context, bool on, double referenceTemperature,
                          double manualTemperature) {
    TempCompSettings& t = context.config.tempComp;
    const int tcOn = on ? 1 : 0;
    const double manual = t.sensor == 0 ? manualTemperature : t.manualTemperature;
    if (tcOn == t.tcOn && referenceTemperature == t.referenceTemperature &&
        manual == t.manualTemperature) {
        return false;
    }
    t.tcOn = tcOn;
    t.referenceTemperature = referenceTemperature;
    t.manualTemperature = manual;
    SendTempCompensation(context, t);
    context.platform.pause(STEP_PAUSE);
    return true;
}

bool ApplyPrinterSwitch(TransferContext& context, bool on, bool gpib) {
    context.config.printer.printing = on ? 1 : 0;
    SendPrinting(context, context.config.printer);
    context.platform.pause(STEP_PAUSE);
    return on && !gpib;
}

}  // namespace dlv
