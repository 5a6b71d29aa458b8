#pragma once
// Sending the measurement settings (range, automatic ranging, load,
// continuous mode, averaging, resolution, 20 mV limit, integration, measure
// sequence, math) to the meter. Used by the measurement settings panel, by
// the measurement controls of the interactive panel (measurement_rules.h) and
// by the write-all, which sends the same commands one by one.

#include <array>

#include "config/device_config.h"
#include "config/transfer.h"
#include "hv7418/status.h"

namespace dlv {

// The four commands that carry MeasurementSettings, in the order the meter
// takes them.
enum class MeasurementCommand {
    Measurement,      // averaging, load, continuous, 20 mV limit, sequence, integration
    Range,            // manual range or automatic ranging
    AutoRangeLimits,  // lowest and highest range of automatic ranging
    Math,             // math expression, reference value, resolution
};
inline constexpr std::array<MeasurementCommand, 4> MEASUREMENT_COMMANDS = {
    MeasurementCommand::Measurement, MeasurementCommand::Range, MeasurementCommand::AutoRangeLimits,
    MeasurementCommand::Math};

// Sends one of the four commands with its fields of the settings; returns
// the driver status. No pause, no message: the caller decides (the write-all
// shares this with SendMeasurementSettings).
hv7418::MeterStatus SendMeasurementCommand(hv7418::MeterHandle handle,
                                           const MeasurementSettings& settings,
                                           MeasurementCommand command);

// Refused combinations of settings, checked before anything is sent.
inline constexpr const char* REFUSE_AUTO_RANGE_INDUCTIVE =
    "Automatic Range and inductive load is not allowed";
inline constexpr const char* REFUSE_AUTO_RANGE_20MV =
    "Automatic Range and 20mV limit is not allowed";
inline constexpr const char* REFUSE_20MV_INDUCTIVE = "20mV Limit and inductive load is not allowed";
inline constexpr const char* REFUSE_AUTO_RANGE_REFERENCE_SEQUENCE =
    "Automatic Range and 'Measure Sequence = Reference' is not allowed";

// The message of the first refused combination in the settings, or nullptr
// when the meter accepts them.
const char* MeasurementRefusal(const MeasurementSettings& settings);

// Checks the combination, then sends the measurement settings, the range,
// the auto-range limits (only with automatic ranging) and math, pausing
// STEP_PAUSE after each. A refused combination shows its message titled
// "Error-Message :" and sends nothing; a driver error shows
// "7418-Error: Config-<step> <status>" and ends the send there (the steps
// before it stay in effect in the meter; a transport failure is noted in the
// context, send_step.h). Returns 1 when everything was
// sent, -1 otherwise. Reads the settings only.
int SendMeasurementSettings(TransferContext& context, const MeasurementSettings& settings);

}  // namespace dlv
