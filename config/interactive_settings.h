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

// The device rules of the comparator switch (INTERACTIVE_COMPARATOR_ON).
// LIMIT math needs the comparator: while measuring in LIMIT math, turning it
// off is refused (the model keeps it on, nothing is sent). Otherwise the
// model takes the switch, "CALC:LIM:STAT %d" is sent, and LIMIT math with the
// comparator now off falls back to OHM (nothing is sent for the expression).
enum class ComparatorSwitchResult { Refused, Sent };
ComparatorSwitchResult ApplyComparatorSwitch(TransferContext& context, bool on, bool measuring);
// LIMIT math shown on the panel: the comparator on in the model and on the
// meter ("CALC:LIM:STAT 1"). True when the math expression is LIMIT.
bool KeepComparatorOnForLimitMath(TransferContext& context);

}  // namespace dlv
