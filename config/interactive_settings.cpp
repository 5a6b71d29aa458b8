/*
 * Turns the interactive panel's switches and temperature entries into driver calls and keeps the
 * in-memory model in step with the meter. Each function edits a field of context.config, sends it
 * through the context's handle and reports the outcome as a bool or a small result enum for the
 * panel to show. The comparator and the math expression are coupled: LIMIT math needs the
 * comparator on, so switching the comparator off is either refused or drops the expression to OHM.
 */
#include "config/interactive_settings.h"

#include "config/send_printer.h"
#include "config/send_step.h"
#include "config/send_temperature.h"

#include "hv7418/limits_logger.h"
#include "hv7418/measurement.h"
#include "hv7418/session.h"
#include "hv7418/system.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

using namespace hv7418;

bool ApplyEnvelopeSwitch(TransferContext& context, bool on) {
    int& state = context.config.envelope.envelopeOn;
    // The lambda captures state by reference, so it sends whatever value SwitchAndSend has put
    // into the model field, not the earlier one.
    return SwitchAndSend(context, state, on ? 1 : 0, "Config-Envelope",
                         [&] { return Meter_SetEnvelopeState(context.handle, state); });
}

bool ClearEnvelope(TransferContext& context) {
    if (!SentThenPause(context, Meter_ClearEnvelope(context.handle), "Config-Envelope-Clear")) {
        return false;
    }
    // The texts change only after the clear was sent; a failed clear leaves them showing the old
    // envelope.
    EnvelopeSettings& envelope = context.config.envelope;
    envelope.envelopeText1 = "Cleared";
    envelope.envelopeText2 = "Cleared";
    envelope.envelopeText3 = "Cleared";
    return true;
}

namespace {
constexpr int MATH_OHM = 0;
constexpr int MATH_LIMIT = 2;
}  // namespace

ComparatorSwitchResult ApplyComparatorSwitch(TransferContext& context, bool on, bool measuring) {
    DeviceConfig& config = context.config;
    // On refusal limitCheckOn is forced back to 1 in the model and nothing is sent, so the panel
    // redraws the switch as on.
    if (measuring && !on && config.measurement.mathExpression == MATH_LIMIT) {
        config.limits.limitCheckOn = 1;
        return ComparatorSwitchResult::Refused;
    }
    int& comparator = config.limits.limitCheckOn;
    if (!SwitchAndSend(context, comparator, on ? 1 : 0, "Config-Limit-Check",
                       [&] { return Meter_SetLimitCheckState(context.handle, comparator); })) {
        return ComparatorSwitchResult::Failed;
    }
    if (config.measurement.mathExpression == MATH_LIMIT && !on) {
        config.measurement.mathExpression = MATH_OHM;
    }
    return ComparatorSwitchResult::Sent;
}

bool KeepComparatorOnForLimitMath(TransferContext& context) {
    if (context.config.measurement.mathExpression != MATH_LIMIT) return false;
    // Not examined: the panel shows the comparator on with LIMIT math
    // whatever the meter said.
    context.config.limits.limitCheckOn = 1;
    Meter_SetLimitCheckState(context.handle, 1);
    context.platform.pause(STEP_PAUSE);
    return true;
}

namespace {
double enteredManualTemperature(const TempCompSettings& t, double manualTemperature) {
    // With sensor 0 the typed temperature is used; any other sensor keeps the model's value, so an
    // edit to that field is not taken.
    return t.sensor == 0 ? manualTemperature : t.manualTemperature;
}
}  // namespace

bool TempCompEntriesChange(const TempCompSettings& t, bool on, double referenceTemperature,
                           double manualTemperature) {
    return (on ? 1 : 0) != t.tcOn || referenceTemperature != t.referenceTemperature ||
           enteredManualTemperature(t, manualTemperature) != t.manualTemperature;
}

TempCompEntriesResult ApplyTempCompEntries(TransferContext& context, bool on,
                                           double referenceTemperature, double manualTemperature) {
    TempCompSettings& t = context.config.tempComp;
    if (!TempCompEntriesChange(t, on, referenceTemperature, manualTemperature)) {
        return TempCompEntriesResult::Unchanged;
    }
    // The whole struct is copied, so a failed send restores all three entries together and not
    // just the one that changed.
    const TempCompSettings before = t;
    t.tcOn = on ? 1 : 0;
    t.referenceTemperature = referenceTemperature;
    // This runs after tcOn and the reference are set, but sensor is untouched, so the sensor test
    // still sees the model's sensor.
    t.manualTemperature = enteredManualTemperature(t, manualTemperature);
    if (!SentThenPause(context, SendTempCompensation(context, t), "Config-Temp-Compensation")) {
        t = before;
        return TempCompEntriesResult::Failed;
    }
    return TempCompEntriesResult::Sent;
}

PrinterSwitchResult ApplyPrinterSwitch(TransferContext& context, bool on, bool gpib) {
    if (!SwitchAndSend(context, context.config.printer.printing, on ? 1 : 0, "Config-Print",
                       [&] { return SendPrinting(context, context.config.printer); })) {
        return PrinterSwitchResult::Failed;
    }
    // Example: on with gpib false yields SentOverRs232; off, or on over GPIB, yields plain Sent.
    return on && !gpib ? PrinterSwitchResult::SentOverRs232 : PrinterSwitchResult::Sent;
}

}  // namespace dlv
