#include "config/measurement_rules.h"

#include "config/send_measurement.h"
#include "hv7418/limits_logger.h"
#include "hv7418/session.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

bool KeepAutoRangePair(Platform& platform, MeasurementSettings& settings) {
    if (settings.autoRangeLow < settings.autoRangeHigh) return true;
    settings.autoRangeLow = AUTO_RANGE_RESET_LOW;
    settings.autoRangeHigh = AUTO_RANGE_RESET_HIGH;
    platform.message(TITLE_ERROR, REFUSE_AUTO_RANGE_PAIR);
    return false;
}

void ChooseLoad(MeasurementSettings& settings, int load) {
    settings.load = load;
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
}  // namespace

int ChangeContinuous(TransferContext& context, int on) {
    context.config.measurement.continuous = on;
    return sendModel(context);
}

int ChangeRange(TransferContext& context, int range) {
    context.config.measurement.range = range;
    const int sent = sendModel(context);
    if (sent != 1) context.config.measurement.range = 1;
    return sent;
}

int ChangeAutoRangeLimits(TransferContext& context, int low, int high) {
    auto& m = context.config.measurement;
    m.autoRangeLow = low;
    m.autoRangeHigh = high;
    if (!KeepAutoRangePair(context.platform, m)) return -1;
    return sendModel(context);
}

int ChangeMathExpression(TransferContext& context, int expression) {
    context.config.measurement.mathExpression = expression;
    if (expression == 2) {
        context.config.limits.limitCheckOn = 1;
        hv7418::Meter_SetLimitCheckState(context.handle, 1);
    }
    return sendModel(context);
}

int ChangeReferenceValue(TransferContext& context, double ohms) {
    context.config.measurement.referenceValue = ohms;
    return sendModel(context);
}

}  // namespace dlv
