#include "config/interactive_settings.h"

#include "hv7418/limits_logger.h"
#include "hv7418/measurement.h"
#include "hv7418/session.h"
#include "hv7418/system.h"
#include "hv7418/temperature.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

using namespace hv7418;

namespace {

// A driver step: on failure its message with the status, and false.
bool sent(TransferContext& context, MeterStatus status, const char* what) {
    if (status != METER_SUCCESS) {
        context.platform.message(TITLE_ERROR, textnum::format("7418-Error: %s %d", what, status));
        return false;
    }
    context.platform.pause(STEP_PAUSE);
    return true;
}

}  // namespace

int SendInteractiveMeasurementSettings(TransferContext& context) {
    const MeasurementSettings& m = context.config.measurement;
    Platform& platform = context.platform;
    const char* refusal = nullptr;
    if (m.range == 0 && m.load == 1) {
        refusal = REFUSE_AUTO_INDUCTIVE;
    } else if (m.range == 0 && m.voltageLimit20mV == 1) {
        refusal = REFUSE_AUTO_20MV;
    } else if (m.load == 1 && m.voltageLimit20mV == 1) {
        refusal = REFUSE_20MV_INDUCTIVE;
    } else if (m.range == 0 && m.measureSequence == 0) {
        refusal = REFUSE_AUTO_REFERENCE;
    }
    if (refusal != nullptr) {
        platform.message(TITLE_ERROR, refusal);
        return -1;
    }
    const MeterHandle h = context.handle;
    if (!sent(context,
              Meter_ConfigureMeasurement(h, m.averageMode, m.averageCount, m.load, m.continuous,
                                         m.voltageLimit20mV, m.measureSequence, m.nplcSetting),
              "Config-Measure"))
        return -1;
    if (!sent(context, Meter_SetRange(h, m.range), "Config-Range")) return -1;
    if (m.range == 0 && !sent(context, Meter_SetAutoRangeLimits(h, m.autoRangeLow, m.autoRangeHigh),
                              "Config-Auto-Range"))
        return -1;
    if (!sent(context, Meter_ConfigureMath(h, m.mathExpression, m.referenceValue, m.resolution),
              "Config-Display"))
        return -1;
    return 1;
}

void SendTempCompensation(TransferContext& context) {
    const TempCompSettings& t = context.config.tempComp;
    Meter_ConfigureTempCompensation(context.handle, t.tcOn, t.sensor, t.referenceTemperature,
                                    t.manualTemperature);
    context.platform.pause(STEP_PAUSE);
}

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

void SendPrinterState(TransferContext& context) {
    Meter_Print(context.handle, context.config.printer.printing);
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
