#include "config/transfer.h"

#include <chrono>
#include <string>

#include "hv7418/textnum.h"
#include "platform/platform.h"
#include "config/transfer_steps.h"

namespace dlv {

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

namespace transfer_detail {

bool Run::go(hv7418::MeterStatus status) {
    if ((status == hv7418::METER_ERR_WRITE || status == hv7418::METER_ERR_READ) &&
        c.transportFailure == 0)
        c.transportFailure = status;
    return !stopped();
}

void Run::pause(double seconds) {
    c.platform.pause(seconds);
}
void Run::advance() {
    c.platform.progressAdvance();
}

}  // namespace transfer_detail

using transfer_detail::Run;

int ReadDeviceState(TransferContext& context, int includeLogger) {
    Run run(context);
    context.platform.progressShow(LABEL_DEVICE_STATE,
                                  includeLogger ? GAUGE_MAX_WITH_LOGGER : GAUGE_MAX_WITHOUT_LOGGER);
    if (!includeLogger || transfer_detail::ReadLoggerPart(run, true))
        transfer_detail::ReadSettingsPart(run);
    context.platform.progressHide();
    return 0;
}

int WriteDeviceState(TransferContext& context) {
    Run run(context);
    context.platform.progressShow(LABEL_DEVICE_STATE, GAUGE_MAX_WITH_LOGGER);
    const bool sendLogger = AskYesNo(context.platform, QUESTION_SEND_LOGGER) == 1;
    const bool ok = sendLogger ? transfer_detail::WriteLoggerPart(run)
                               : transfer_detail::ReadLoggerPart(run, false);
    if (ok) transfer_detail::WriteSettingsPart(run);
    context.platform.progressHide();
    return 0;
}

// The store variants set label, maximum and gauge for every store number;
// the panel itself stays up from store 0 to store 31.
int ReadStoreState(TransferContext& context, int store) {
    Run run(context);
    Platform& ui = context.platform;
    ui.setBusyCursor(true);
    const bool withLogger = store == 0;
    ui.progressShow(hv7418::textnum::format("%s %i", "Load Configuration Nr.", store),
                    withLogger ? GAUGE_MAX_WITH_LOGGER : GAUGE_MAX_WITHOUT_LOGGER);
    ui.redraw();
    if (!withLogger || transfer_detail::ReadLoggerPart(run, true))
        transfer_detail::ReadSettingsPart(run);
    if (store >= 31 || run.stopped()) ui.progressHide();
    ui.setBusyCursor(false);
    return 0;
}

int WriteStoreState(TransferContext& context, int store) {
    Run run(context);
    Platform& ui = context.platform;
    ui.setBusyCursor(true);
    ui.progressShow(hv7418::textnum::format("%s %i", "Store Configuration Nr.", store),
                    GAUGE_MAX_WITH_LOGGER);
    ui.redraw();
    const bool sendLogger = store == 31 && AskYesNo(ui, QUESTION_SEND_LOGGER) == 1;
    const bool ok = sendLogger ? transfer_detail::WriteLoggerPart(run)
                               : transfer_detail::ReadLoggerPart(run, false);
    if (ok) transfer_detail::WriteSettingsPart(run);
    if (store >= 31 || run.stopped()) ui.progressHide();
    ui.setBusyCursor(false);
    return 0;
}

}  // namespace dlv
