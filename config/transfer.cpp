#include "config/transfer.h"

#include <chrono>
#include <optional>
#include <string>

#include "config/transfer_steps.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string TransportFailureText(const TransferContext& context) {
    return hv7418::textnum::format("The meter does not answer (%s) at \"%s\"",
                                   hv7418::Meter_StatusText(context.transportFailure),
                                   context.failedCommand.c_str());
}

namespace transfer_detail {

bool Run::mayGoOn() {
    if (stopped()) return false;
    if (c.platform.progressCancelRequested()) c.cancelled = true;
    return !c.cancelled;
}

bool Run::note(hv7418::MeterStatus status, const char* command, int index) {
    if (status != hv7418::METER_ERR_WRITE && status != hv7418::METER_ERR_READ) return true;
    c.transportFailure = status;
    c.failedCommand = index >= 0 ? hv7418::textnum::format("%s %d", command, index) : command;
    return false;
}

void Run::pause(double seconds) {
    c.platform.pause(seconds);
}
void Run::advance() {
    c.platform.progressAdvance();
}

}  // namespace transfer_detail

using transfer_detail::Run;

namespace {

enum class Direction { Read, Write };

// One transfer as its caller sees it: started with a clean outcome and, when
// it reports for itself, a copy of the model; a stop puts the copy back and
// says so once.
class Outcome {
  public:
    explicit Outcome(TransferContext& context) : c_(context) {
        c_.cancelled = false;
        c_.transportFailure = 0;
        c_.failedCommand.clear();
        if (c_.reportStop) {
            before_ = c_.config;
            estimateBefore_ = c_.queryTimeEstimate;
        }
    }

    // Call after the panel is handled; gives the transfer's result.
    int finish(Direction direction) {
        if (!c_.cancelled && c_.transportFailure == 0) return TRANSFER_DONE;
        if (before_) {
            c_.config = *before_;
            c_.queryTimeEstimate = estimateBefore_;
            Platform& ui = c_.platform;
            ui.setBusyCursor(false);  // the message waits for the user
            if (c_.cancelled) {
                ui.message(TITLE_MESSAGE, direction == Direction::Read ? TEXT_READ_CANCELLED
                                                                       : TEXT_WRITE_CANCELLED);
            } else {
                ui.message(TITLE_ERROR,
                           TransportFailureText(c_) + ".\nThe transfer was stopped. " +
                               (direction == Direction::Read
                                    ? "Nothing was changed."
                                    : "Only part of the settings reached the meter; the "
                                      "settings in the program were not changed."));
            }
        }
        return c_.cancelled ? TRANSFER_CANCELLED : TRANSFER_FAILED;
    }

  private:
    TransferContext& c_;
    std::optional<DeviceConfig> before_;
    double estimateBefore_ = 0.0;
};

}  // namespace

int ReadDeviceState(TransferContext& context, int includeLogger) {
    Outcome outcome(context);
    Run run(context);
    context.platform.progressShow(LABEL_DEVICE_STATE,
                                  includeLogger ? GAUGE_MAX_WITH_LOGGER : GAUGE_MAX_WITHOUT_LOGGER);
    if (!includeLogger || transfer_detail::ReadLoggerPart(run, true))
        transfer_detail::ReadSettingsPart(run);
    context.platform.progressHide();
    return outcome.finish(Direction::Read);
}

int WriteDeviceState(TransferContext& context) {
    Outcome outcome(context);
    Run run(context);
    context.platform.progressShow(LABEL_DEVICE_STATE, GAUGE_MAX_WITH_LOGGER);
    const bool sendLogger = AskYesNo(context.platform, QUESTION_SEND_LOGGER) == 1;
    const bool ok = sendLogger ? transfer_detail::WriteLoggerPart(run)
                               : transfer_detail::ReadLoggerPart(run, false);
    if (ok) transfer_detail::WriteSettingsPart(run);
    context.platform.progressHide();
    return outcome.finish(Direction::Write);
}

namespace {
// The last store number hides the panel, which forgets a cancel pressed
// after the last command; the loop's own next command must still see it.
void LastStore(Run& run, int store) {
    if (store >= 31 && !run.stopped() && run.c.platform.progressCancelRequested())
        run.c.cancelled = true;
}
}  // namespace

// The store variants set label, maximum and gauge for every store number;
// the panel itself stays up from store 0 to store 31, or until one stops.
int ReadStoreState(TransferContext& context, int store) {
    Outcome outcome(context);
    Run run(context);
    Platform& ui = context.platform;
    ui.setBusyCursor(true);
    const bool withLogger = store == 0;
    ui.progressShow(hv7418::textnum::format("%s %i", "Load Configuration Nr.", store),
                    withLogger ? GAUGE_MAX_WITH_LOGGER : GAUGE_MAX_WITHOUT_LOGGER);
    ui.redraw();
    if (!withLogger || transfer_detail::ReadLoggerPart(run, true))
        transfer_detail::ReadSettingsPart(run);
    LastStore(run, store);
    if (store >= 31 || run.stopped()) ui.progressHide();
    ui.setBusyCursor(false);
    return outcome.finish(Direction::Read);
}

int WriteStoreState(TransferContext& context, int store) {
    Outcome outcome(context);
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
    LastStore(run, store);
    if (store >= 31 || run.stopped()) ui.progressHide();
    ui.setBusyCursor(false);
    return outcome.finish(Direction::Write);
}

}  // namespace dlv
