#pragma once
// The meter-side effects of the interactive panel's setting controls, one
// setting at a time: the measurement settings with their combination rules,
// the temperature compensation, the data-logger block selection and the
// count text of the selected block. The panel calls these; it never talks to
// the driver itself.

#include <string>

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

inline constexpr const char* REFUSE_AUTO_INDUCTIVE =
    "Automatic Range and inductive load is not allowed";
inline constexpr const char* REFUSE_AUTO_20MV = "Automatic Range and 20mV limit is not allowed";
inline constexpr const char* REFUSE_20MV_INDUCTIVE = "20mV Limit and inductive load is not allowed";
inline constexpr const char* REFUSE_AUTO_REFERENCE =
    "Automatic Range and 'Measure Sequence = Reference' is not allowed";
inline constexpr const char* AUTO_RANGE_PAIR_TEXT = "Auto-Range Min >= Max is not allowed";

// Checks the combination of the measurement settings of the model and sends
// them (measurement configuration, range, the auto-range limits with the
// automatic range, math expression), pausing 0.05 s after each. A refused
// combination or a driver error shows its message titled "Error-Message :"
// and ends the send. 1 when everything was sent, else -1.
int SendInteractiveMeasurementSettings(TransferContext& context);

// The temperature compensation of the model (state, sensor, reference and
// manual temperature); the result is not examined.
void SendTempCompensation(TransferContext& context);

// Three function switches of the interactive panel (the logger state is in
// logger/block_ops.h), each sent at once
// from the model and followed by the 0.05 s pause; results not examined:
// the comparator ("CALC:LIM:STAT %d"), the envelope
// ("SENS:ENV:STAT %d"), the meter's printer output (start or abort).
void SendLimitCheckState(TransferContext& context);
void SendEnvelopeState(TransferContext& context);
void SendPrinterState(TransferContext& context);
// Clears the envelope on the meter; the three texts become "Cleared".
void ClearEnvelope(TransferContext& context);

}  // namespace dlv
