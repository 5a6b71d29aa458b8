/*
 * Sends the temperature-compensation settings as separate driver commands and runs them as one
 * panel sequence. SendTempCompSettings sends coefficients 1 to TEMP_COEFFICIENTS with LOOP_PAUSE
 * between them, then the selection, then the compensation state. Last comes the scaling command of
 * the chosen sensor. Each of these is followed by STEP_PAUSE, and the sequence returns -1 at the
 * first step SentStep rejects.
 */
#include "config/send_temperature.h"

#include "config/send_step.h"

#include "hv7418/hv7418.h"
#include "platform/platform.h"

namespace dlv {

using namespace hv7418;

MeterStatus SendTempCompensation(TransferContext& context, const TempCompSettings& tc) {
    return Meter_ConfigureTempCompensation(context.handle, tc.tcOn, tc.sensor,
                                           tc.referenceTemperature, tc.manualTemperature);
}

MeterStatus SendTempCoefficient(TransferContext& context, const TempCompSettings& tc, int n) {
    // coefficient is indexed by n itself, so the loop below, which starts at 1, never sends slot
    // 0.
    return Meter_SetTempCoefficient(context.handle, n, tc.coefficient[static_cast<std::size_t>(n)]);
}

MeterStatus SendSelectedTempCoefficient(TransferContext& context, const TempCompSettings& tc) {
    return Meter_SelectTempCoefficient(context.handle, tc.selectedCoefficient);
}

MeterStatus SendPt100Scaling(TransferContext& context, const TempCompSettings& tc) {
    const auto& pt = tc.pt100Scaling;
    // Only the first three Pt100 scaling values are sent.
    return Meter_SetPt100Scaling(context.handle, pt[0], pt[1], pt[2]);
}

MeterStatus SendInputScaling(TransferContext& context, const TempCompSettings& tc, int input) {
    // Any input other than INPUT_VOLTAGE takes currentScaling.
    const auto& s = input == INPUT_VOLTAGE ? tc.voltageScaling : tc.currentScaling;
    return Meter_SetInputScaling(context.handle, input, s[0], s[1], s[2], s[3]);
}

int SendTempCompSettings(TransferContext& context, const TempCompSettings& tc) {
    Platform& ui = context.platform;
    for (int n = 1; n <= TEMP_COEFFICIENTS; ++n) {
        if (!SentStep(context, SendTempCoefficient(context, tc, n), "Config-Temp-Coefficient"))
            return -1;
        ui.pause(LOOP_PAUSE);
    }
    if (!SentStep(context, SendSelectedTempCoefficient(context, tc), "Config-Temp-Select"))
        return -1;
    ui.pause(STEP_PAUSE);
    if (!SentStep(context, SendTempCompensation(context, tc), "Config-Temp-Compensation"))
        return -1;
    ui.pause(STEP_PAUSE);
    // Starting at 0 lets a sensor with no scaling pass SentStep as a success, so it still gets the
    // pause.
    MeterStatus scaling = 0;
    switch (tc.sensor) {
        case TEMP_SOURCE_PT100:
            scaling = SendPt100Scaling(context, tc);
            break;
        case TEMP_SOURCE_VOLTAGE:
            scaling = SendInputScaling(context, tc, INPUT_VOLTAGE);
            break;
        case TEMP_SOURCE_CURRENT:
            scaling = SendInputScaling(context, tc, INPUT_CURRENT);
            break;
        default:  // MAN: no scaling
            break;
    }
    if (!SentStep(context, scaling, "Config-Temp-Scaling")) return -1;
    ui.pause(STEP_PAUSE);
    return 1;
}

}  // namespace dlv
