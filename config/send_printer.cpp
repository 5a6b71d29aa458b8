/*
 * Checks and sends the meter's printer settings: a label filter, the configuration, the start or
 * stop, and a reset of the print counter. SendMeterPrinterSettings sends the configuration and
 * then the printing command with a pause between them, and stops at the first failing step.
 */
#include "config/send_printer.h"

#include "config/send_step.h"

#include <string>

#include "hv7418/hv7418.h"
#include "platform/platform.h"

namespace dlv {

using namespace hv7418;

bool AcceptPrinterLabel(const std::string& label) {
    // The length is counted in bytes of the std::string.
    if (label.size() > static_cast<std::size_t>(PRINTER_LABEL_LENGTH)) return false;
    // Example: "Line;1" is refused for its semicolon.
    return label.find_first_of(";,\"'") == std::string::npos;
}

MeterStatus SendPrinterConfig(TransferContext& context, MeterPrinterSettings& p) {
    // The label goes to the driver as a std::string that the driver may change, and it is written
    // back into the model after the call whatever the status.
    std::string label = p.labelText.str();
    const MeterStatus status = Meter_ConfigurePrinter(
        context.handle, p.printTemperature, p.printNumber, p.printLabel, p.printTime, p.printDate,
        p.header, label, p.tdstHours, p.tdstMinutes, p.tdstSeconds);
    p.labelText = label;
    return status;
}

MeterStatus SendPrinting(TransferContext& context, const MeterPrinterSettings& printer) {
    return Meter_Print(context.handle, printer.printing);
}

int SendMeterPrinterSettings(TransferContext& context, MeterPrinterSettings& printer) {
    if (!SentStep(context, SendPrinterConfig(context, printer), "Config-Printer")) return -1;
    context.platform.pause(STEP_PAUSE);
    if (!SentStep(context, SendPrinting(context, printer), "Config-Print")) return -1;
    return 1;
}

MeterStatus ResetPrintCounter(TransferContext& context) {
    return Meter_ResetPrintNumber(context.handle);
}

}  // namespace dlv
