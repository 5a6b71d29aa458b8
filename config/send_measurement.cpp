/*
 * Turns MeasurementSettings into the four driver commands and refuses some combinations before
 * anything is sent. SendMeasurementSettings checks MeasurementRefusal first, then walks
 * MEASUREMENT_COMMANDS in order. It skips the auto-range limits when a manual range is set and
 * stops at the first step SentStep reports. SendMeasurementCommand can also be called on its own,
 * without pauses or messages.
 */
#include "config/send_measurement.h"

#include "config/send_step.h"

#include "hv7418/measurement.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

using namespace hv7418;

MeterStatus SendMeasurementCommand(MeterHandle handle, const MeasurementSettings& m,
                                   MeasurementCommand command) {
    switch (command) {
        case MeasurementCommand::Measurement:
            return Meter_ConfigureMeasurement(handle, m.averageMode, m.averageCount, m.load,
                                              m.continuous, m.voltageLimit20mV, m.measureSequence,
                                              m.nplcSetting);
        case MeasurementCommand::Range:
            return Meter_SetRange(handle, m.range);
        case MeasurementCommand::AutoRangeLimits:
            return Meter_SetAutoRangeLimits(handle, m.autoRangeLow, m.autoRangeHigh);
        case MeasurementCommand::Math:
            return Meter_ConfigureMath(handle, m.mathExpression, m.referenceValue, m.resolution);
    }
    // Reached only for a value outside the four enum cases; -1 is then returned as the status.
    return -1;
}

const char* MeasurementRefusal(const MeasurementSettings& m) {
    // range 0 is treated as automatic ranging here, as in the skip inside SendMeasurementSettings.
    const bool automatic = m.range == 0;
    if (automatic && m.load == 1) return REFUSE_AUTO_RANGE_INDUCTIVE;
    if (automatic && m.voltageLimit20mV == 1) return REFUSE_AUTO_RANGE_20MV;
    if (m.load == 1 && m.voltageLimit20mV == 1) return REFUSE_20MV_INDUCTIVE;
    // The checks run in this order, so settings with range 0, load 1 and voltageLimit20mV 1 report
    // only the inductive-load message.
    if (automatic && m.measureSequence == 0) return REFUSE_AUTO_RANGE_REFERENCE_SEQUENCE;
    return nullptr;
}

namespace {

// Names the step in the error text; the fallback covers values outside the enum.
const char* errorName(MeasurementCommand command) {
    switch (command) {
        case MeasurementCommand::Measurement:
            return "Config-Measure";
        case MeasurementCommand::Range:
            return "Config-Range";
        case MeasurementCommand::AutoRangeLimits:
            return "Config-Auto-Range";
        case MeasurementCommand::Math:
            return "Config-Display";
    }
    return "Config";
}

}  // namespace

int SendMeasurementSettings(TransferContext& context, const MeasurementSettings& settings) {
    Platform& ui = context.platform;
    if (const char* refusal = MeasurementRefusal(settings)) {
        ui.message(TITLE_ERROR, refusal);
        return -1;
    }
    for (const MeasurementCommand command : MEASUREMENT_COMMANDS) {
        // The auto-range limits matter only with automatic ranging.
        if (command == MeasurementCommand::AutoRangeLimits && settings.range != 0) continue;
        const MeterStatus status = SendMeasurementCommand(context.handle, settings, command);
        if (!SentStep(context, status, errorName(command))) return -1;
        // The pause follows each sent step, including the last.
        ui.pause(STEP_PAUSE);
    }
    return 1;
}

}  // namespace dlv
