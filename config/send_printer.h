#pragma once
// The meter's built-in printer output: the sending behind
// PANEL_METER_PRINTER, shared with the write-all.

#include <string>

#include "config/device_config.h"
#include "config/transfer.h"
#include "hv7418/settings.h"

namespace dlv {

// The meter takes a printer label of at most this many characters, none of
// them ; , " or ' (the driver refuses any other before sending anything).
inline constexpr int PRINTER_LABEL_LENGTH = hv7418::METER_NAME_MAX;
bool AcceptPrinterLabel(const std::string& label);

// The items (temperature, number, label, time, date), the header, the label
// text and the print interval. The driver turns blanks of the label into "_"
// on the text itself, and the model keeps that form.
hv7418::MeterStatus SendPrinterConfig(TransferContext& context, MeterPrinterSettings& printer);
// Starts ("HCOP") or stops ("HCOP:ABORT") the printer output by `printing`.
hv7418::MeterStatus SendPrinting(TransferContext& context, const MeterPrinterSettings& printer);
// OK of the panel: the configuration, a pause, then start or stop. A refused
// configuration (a label the meter cannot take) or a step the meter did not
// take ends the send with its message (send_step.h) before the start or stop:
// -1; both sent: 1.
int SendMeterPrinterSettings(TransferContext& context, MeterPrinterSettings& printer);
// Resets the meter's print counter ("HCOP:NUM:RES").
hv7418::MeterStatus ResetPrintCounter(TransferContext& context);

}  // namespace dlv
