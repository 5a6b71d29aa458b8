/*
 * Applies the rules of the measurement controls to the model and sends the resulting settings to
 * the meter. The two Choose functions only adjust coupled fields of MeasurementSettings. The
 * Change functions edit context.config.measurement, send the whole settings block through
 * sendModel, and restore a saved copy when the send does not return 1. Auto-range limits are
 * checked before anything is sent, and LIMIT math first switches the comparator on at the meter.
 */
#include "config/measurement_rules.h"

#include "config/send_measurement.h"
#include "config/send_step.h"
#include "hv7418/limits_logger.h"
#include "hv7418/session.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

bool KeepAutoRangePair(Platform& platform, MeasurementSettings& settings) {
    // Example: low 3 and high 5 pass untouched; low 5 and high 5 are reset to 1 and 7, and false
    // is returned.
    if (settings.autoRangeLow < settings.autoRangeHigh) return true;
    settings.autoRangeLow = AUTO_RANGE_RESET_LOW;
    settings.autoRangeHigh = AUTO_RANGE_RESET_HIGH;
    platform.message(TITLE_ERROR, REFUSE_AUTO_RANGE_PAIR);
    return false;
}

void ChooseLoad(MeasurementSettings& settings, int load) {
    settings.load = load;
    // Only load 1 clears the 20 mV limit; other loads leave it as it was.
    if (load == 1) settings.voltageLimit20mV = 0;
}

void ChooseVoltageLimit(MeasurementSettings& settings, int on) {
    settings.voltageLimit20mV = on;
    if (on) {
        settings.load = 0;
        settings.range = 1;
    } else {
        settings.range = 0;
    }
}

namespace {
int sendModel(TransferContext& context) {
    return SendMeasurementSettings(context, context.config.measurement);
}

// The model takes the change and is sent; a send that does not go through
// leaves the model's measurement settings as they were.
template <class Change>
int changeAndSend(TransferContext& context, Change change) {
    const MeasurementSettings before = context.config.measurement;
    change(context.config.measurement);
    const int sent = sendModel(context);
    // The whole settings struct is restored, so a failed send also undoes any other field the
    // change touched.
    if (sent != 1) context.config.measurement = before;
    return sent;
}
}  // namespace

int ChangeContinuous(TransferContext& context, int on) {
    return changeAndSend(context, [on](MeasurementSettings& m) { m.continuous = on; });
}

int ChangeRange(TransferContext& context, int range) {
    context.config.measurement.range = range;
    const int sent = sendModel(context);
    // On a failed send the range becomes 1 whatever it was before, and that value stays unsent.
    if (sent != 1) context.config.measurement.range = 1;
    return sent;
}

int ChangeAutoRangeLimits(TransferContext& context, int low, int high) {
    auto& m = context.config.measurement;
    const MeasurementSettings before = m;
    m.autoRangeLow = low;
    m.autoRangeHigh = high;
    // An invalid pair is reset rather than restored, so the model ends with 1 and 7, not the
    // earlier limits, and -1 is returned without sending.
    if (!KeepAutoRangePair(context.platform, m)) return -1;
    const int sent = sendModel(context);
    if (sent != 1) m = before;
    return sent;
}

int ChangeMathExpression(TransferContext& context, int expression) {
    if (expression == 2) {
        int& comparator = context.config.limits.limitCheckOn;
        const int before = comparator;
        comparator = 1;
        // The comparator is sent before the expression; if the expression send then fails,
        // changeAndSend restores only the measurement settings and the comparator stays on.
        if (!SentStep(context, hv7418::Meter_SetLimitCheckState(context.handle, 1),
                      "Config-Limit-Check")) {
            comparator = before;
            return -1;
        }
    }
    return changeAndSend(context,
                         [expression](MeasurementSettings& m) { m.mathExpression = expression; });
}

int ChangeReferenceValue(TransferContext& context, double ohms) {
    return changeAndSend(context, [ohms](MeasurementSettings& m) { m.referenceValue = ohms; });
}

}  // namespace dlv
