#pragma once
// The meter's built-in printer output: the sending behind
// PANEL_METER_PRINTER, shared with the write-all.

#include "config/device_config.h"
#include "config/transfer.h"

namespace dlv {

// The items (temperature, number, label, time, date), the header, the label
// text and the print interval. The driver turns blanks of the label into "_"
// on the text itself, and the model keeps that form.
hv7418::MeterStatus SendPrinterConfig(TransferContext& context, MeterPrinterSettings& printer);
// Starts ("HCOP") or stops ("HCOP:ABORT") the printer output by `printing`.
hv7418::MeterStatus SendPrinting(TransferContext& context, const MeterPrinterSettings& printer);
// OK of the panel: the configuration, a pause, then start or stop.
void SendMeterPrinterSettings(TransferContext& context, MeterPrinterSettings& printer);
// Resets the meter's print counter ("HCOP:NUM:RES").
hv7418::MeterStatus ResetPrintCounter(TransferContext& context);

}  // namespace dlv
