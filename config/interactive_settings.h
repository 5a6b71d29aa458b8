#pragma once
// The meter-side effects of the interactive panel's function switches, its
// temperature entries and its envelope clear. (Its measurement controls use
// config/measurement_rules.h and the logger block logger/block_ops.h.) The
// panel calls these; it never talks to the driver itself.

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

// Two function switches of the interactive panel (the logger state is in
// logger/block_ops.h, the printer output in config/send_printer.h), each sent
// at once from the model and followed by the 0.05 s pause; results not
// examined: the comparator ("CALC:LIM:STAT %d"), the envelope ("SENS:ENV:STAT %d").
void SendLimitCheckState(TransferContext& context);
void SendEnvelopeState(TransferContext& context);
// The envelope switch: the model takes it and it is sent.
void ApplyEnvelopeSwitch(TransferContext& context, bool on);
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

// The temperature compensation as entered: the switch, the reference
// temperature and the manual temperature (taken only with the manual sensor;
// a measuring sensor keeps the model's). Nothing happens when nothing
// changed (the focus left a field); otherwise the model takes the entries and
// the compensation is sent, followed by the 0.05 s pause. True when sent.
bool ApplyTempCompEntries(TransferContext& context, bool on, double referenceTemperature,
                          double manualTemperature);

// The meter's printer output switch: the model takes it, it is sent and the
// 0.05 s pause follows. The meter's serial printer shares its port with the
// PC's RS-232 link: true when the switch was turned on over RS-232, for the
// caller to say so (SERIAL_PRINTER_TEXT).
inline constexpr const char* SERIAL_PRINTER_TEXT =
    "You can't use the serial printer, during the serial communication with PC";
bool ApplyPrinterSwitch(TransferContext& context, bool on, bool gpib);

}  // namespace dlv
