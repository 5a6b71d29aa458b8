#pragma once
// The meter-side effects of the interactive panel's function switches, its
// temperature entries and its envelope clear. (Its measurement controls use
// config/measurement_rules.h and the logger block logger/block_ops.h.) The
// panel calls these; it never talks to the driver itself.

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

// The function switches of the interactive panel and the printer output (the
// logger switch: ApplyLoggerSwitch of logger/block_ops.h), each
// sent at once and followed by the 0.05 s pause. A switch that does not reach
// the meter is said once, named ("7418-Error: Config-Envelope 231", with the
// step and a failure of the link noted in the context: SentStep), and the
// model keeps what it had, so that panel and meter do not disagree.

// The envelope switch ("SENS:ENV:STAT %d"): the model takes it and it is
// sent. True when sent.
bool ApplyEnvelopeSwitch(TransferContext& context, bool on);
// Clears the envelope on the meter; once sent, the three texts become
// "Cleared". True when sent.
bool ClearEnvelope(TransferContext& context);

// The device rules of the comparator switch (INTERACTIVE_COMPARATOR_ON).
// LIMIT math needs the comparator: while measuring in LIMIT math, turning it
// off is refused (the model keeps it on, nothing is sent). Otherwise the
// model takes the switch, "CALC:LIM:STAT %d" is sent, and LIMIT math with the
// comparator now off falls back to OHM (nothing is sent for the expression).
// Failed: the send did not go through; the model is as it was.
enum class ComparatorSwitchResult { Refused, Sent, Failed };
ComparatorSwitchResult ApplyComparatorSwitch(TransferContext& context, bool on, bool measuring);
// LIMIT math shown on the panel: the comparator on in the model and on the
// meter ("CALC:LIM:STAT 1"). True when the math expression is LIMIT.
bool KeepComparatorOnForLimitMath(TransferContext& context);

// The temperature compensation as entered: the switch, the reference
// temperature and the manual temperature (taken only with the manual sensor;
// a measuring sensor keeps the model's). Nothing happens when nothing
// changed (the focus left a field); otherwise the model takes the entries and
// the compensation is sent, followed by the 0.05 s pause. A send that fails
// leaves the model's entries as they were.
enum class TempCompEntriesResult { Unchanged, Sent, Failed };
// True when the entries differ from the model's compensation.
bool TempCompEntriesChange(const TempCompSettings& t, bool on, double referenceTemperature,
                           double manualTemperature);
TempCompEntriesResult ApplyTempCompEntries(TransferContext& context, bool on,
                                           double referenceTemperature, double manualTemperature);

// The meter's printer output switch: the model takes it, it is sent and the
// 0.05 s pause follows. The meter's serial printer shares its port with the
// PC's RS-232 link: SentOverRs232 when the switch was turned on over RS-232,
// for the caller to say so (SERIAL_PRINTER_TEXT). Failed: the model is as it was.
inline constexpr const char* SERIAL_PRINTER_TEXT =
    "You can't use the serial printer, during the serial communication with PC";
enum class PrinterSwitchResult { Sent, SentOverRs232, Failed };
PrinterSwitchResult ApplyPrinterSwitch(TransferContext& context, bool on, bool gpib);

}  // namespace dlv
