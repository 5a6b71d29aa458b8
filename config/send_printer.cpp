#include "config/send_printer.h"

#include <string>

#include "hv7418/hv7418.h"
#include "platform/platform.h"

namespace dlv {

using namespace hv7418;

MeterStatus SendPrinterConfig(TransferContext& context, MeterPrinterSettings& p) {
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

void SendMeterPrinterSettings(TransferContext& context, MeterPrinterSettings& printer) {
    SendPrinterConfig(context, printer);
    context.platform.pause(STEP_PAUSE);
    SendPrinting(context, printer);
}

MeterStatus ResetPrintCounter(TransferContext& context) {
    return Meter_ResetPrintNumber(context.handle);
}

}  // namespace dlv
