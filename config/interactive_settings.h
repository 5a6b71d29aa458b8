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

// The four function switches of the interactive panel, each sent at once
// from the model and followed by the 0.05 s pause; results not examined:
// the logger state, the comparator ("CALC:LIM:STAT %d"), the envelope
// ("SENS:ENV:STAT %d"), the meter's printer output (start or abort).
void SendLoggerState(TransferContext& context);
void SendLimitCheckState(TransferContext& context);
void SendEnvelopeState(TransferContext& context);
void SendPrinterState(TransferContext& context);
// Clears the envelope on the meter; the three texts become "Cleared".
void ClearEnvelope(TransferContext& context);

// The logger count of the selected block into selectedCount and the count
// text "size(count)" rebuilt from it.
void RefreshCountText(hv7418::MeterHandle handle, LoggerSettings& logger);

// Makes block 0..31 the selected block on the meter and in the model and
// refreshes the count text. Choosing the block already selected does nothing.
void SelectLoggerBlock(TransferContext& context, int block);

}  // namespace dlv
