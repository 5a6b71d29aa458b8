#include "app/core/connection.h"

#include "app/core/reconnect.h"

#include "app/core/link_recovery.h"

#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"

#include <string>

#include "app/core/app_state.h"
#include "app/core/identification.h"
#include "app/core/shell_view.h"
#include "config/transfer.h"
#include "hv7418/link_constants.h"
#include "hv7418/session.h"
#include "hv7418/transport/gpib.h"
#include "hv7418/transport/serial.h"
#include "platform/platform.h"

namespace dlv {

namespace {

SetupResult finishConnection(hv7418::MeterHandle handle, const std::string& identification,
                             bool gpib) {
    AppState& app = App();
    app.session = handle;
    if (app.view != nullptr) app.view->setInterfaceChecks(gpib);
    SplitIdentification(identification, app.config.identity);
    if (app.view != nullptr) app.view->connectionChanged();
    return WriteInterfaceSettings(AppPlatform(), app.interface) == 1
               ? SetupResult::Connected
               : SetupResult::ConnectedNotStored;
}

}  // namespace

std::string LinkProblemText(bool gpib) {
    return gpib ? hv7418::gpib::Gpib_Backend().linkProblem() : hv7418::serial::Serial_OpenProblem();
}

std::string NoConnectionText(bool gpib) {
    const std::string problem = LinkProblemText(gpib);
    return problem.empty() ? std::string(NO_CONNECTION_TEXT)
                           : std::string(NO_CONNECTION_TEXT) + "\n\n" + problem;
}

SetupResult ConnectRs232(int port, int baud) {
    AppState& app = App();
    Platform& platform = AppPlatform();
    app.interface.comPort = static_cast<std::int16_t>(port);
    app.interface.baudRate = baud;
    hv7418::Meter_Close(app.session);
    app.session = 0;  // closed, whatever the close reported
    platform.pause(0.05);
    app.interface.interfaceKind = INTERFACE_RS232;

    std::string identification;
    hv7418::MeterHandle handle = 0;
    const auto status = hv7418::Meter_InitSerial(port, baud, hv7418::PROGRAM_TIMEOUT_SECONDS,
                                                 identification, 0, handle);
    if (status != hv7418::METER_SUCCESS) {
        if (app.view != nullptr) app.view->connectionChanged();
        platform.message(TITLE_ERROR, NoConnectionText(false));
        return SetupResult::NotConnected;
    }
    return finishConnection(handle, identification, false);
}

SetupResult ConnectGpib(int address) {
    AppState& app = App();
    Platform& platform = AppPlatform();
    app.interface.gpibAddress = address;
    std::string identification;
    hv7418::MeterHandle handle = 0;
    const auto status = hv7418::Meter_InitGpib(address, hv7418::PROGRAM_GPIB_TIMEOUT_CODE, 0,
                                               identification, handle);
    app.interface.interfaceKind = INTERFACE_GPIB;
    if (status != hv7418::METER_SUCCESS) {
        platform.message(TITLE_ERROR, NoConnectionText(true));
        return SetupResult::NotConnected;
    }
    // The previous session (either link) would otherwise hold a driver slot
    // forever; a failed attempt above leaves it open and usable.
    if (app.session != 0 && app.session != handle) hv7418::Meter_Close(app.session);
    return finishConnection(handle, identification, true);
}

TransferContext ProgramTransferContext() {
    AppState& app = App();
    TransferContext context{AppPlatform(), app.session, app.config, app.queryTimeEstimate};
    // The status line says the link is lost as soon as an exchange fails on
    // it, before the message about the failure.
    context.linkFailed = [](hv7418::MeterStatus status) { Reconnector().markLost(status); };
    // A long job of the window waits for the meter when the link fails.
    if (OutlastingJob::active()) OutlastLinkFailures(context);
    return context;
}

int ReadWholeDeviceState() {
    Platform& platform = AppPlatform();
    platform.setBusyCursor(true);
    TransferContext context = ProgramTransferContext();
    const int result = ReadDeviceState(context, 1);
    platform.setBusyCursor(false);
    if (result == TRANSFER_FAILED) Reconnector().markLost(context.transportFailure);
    return result;
}

void AfterInterfaceChange() {
    // A new link replaces every view of the old meter: a measurement of the
    // old one ends, its last value goes, and the panels show the new meter's
    // settings once they are read.
    if (Loop().measuring()) Loop().StopMeasurement();
    if (MeasurementView* view = Loop().view()) view->showValue(NO_VALUE_DISPLAY_TEXT);
    Reconnector().markBack();
    UpdateExtendedFirmware(App().config.identity);
    ReadWholeDeviceState();
    Session().announceModelReplaced();
    if (App().view != nullptr) App().view->connectionChanged();
}

}  // namespace dlv
