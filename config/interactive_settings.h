#pragma once
// The meter-side effects of the interactive panel's function switches and
// its envelope clear. (Its measurement controls use config/measurement_rules.h,
// the temperature compensation config/send_temperature.h and the logger
// block logger/block_ops.h.) The panel calls these; it never talks to the
// driver itself.

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

// Two function switches of the interactive panel (the logger state is in
// logger/block_ops.h, the printer output in config/send_printer.h), each sent
// at once from the model and followed by the 0.05 s pause; results not
// examined: the comparator ("CALC:LIM:STAT %d"), the envelope ("SENS:ENV:STAT %d").
void SendLimitCheckState(TransferContext& context);
void SendEnvelopeState(TransferContext& context);
// Clears the envelope on the meter; the three texts become "Cleared".
void ClearEnvelope(TransferContext& context);

}  // namespace dlv
