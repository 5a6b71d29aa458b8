#include "config/transfer.h"

#include <chrono>
#include <string>

#include "config/model_rules.h"
#include "config/transfer_steps.h"
#include "hv7418/textnum.h"
#include "platform/platform.h"

namespace dlv {

void NoteLinkFailure(TransferContext& context, hv7418::MeterStatus status) {
    if (context.transportFailure == 0) context.transportFailure = status;
    if (context.linkFailed) context.linkFailed(status);
}

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string TransportFailureText(const TransferContext& context) {
    return hv7418::textnum::format("The meter does not answer (%s) at \"%s\"",
                                   hv7418::Meter_StatusText(context.transportFailure),
                                   context.failedCommand.c_str());
}

void NoteTrouble(TransferContext& context, int& counter, std::string what) {
    ++counter;
    if (context.firstTroubles.size() < TROUBLES_NAMED)
        context.firstTroubles.push_back(std::move(what));
}

void ClearTroubles(TransferContext& context) {
    context.refused = 0;
    context.notAcknowledged = 0;
    context.unreadable = 0;
    context.firstTroubles.clear();
}

bool HasTroubles(const TransferContext& context) {
    return context.refused + context.notAcknowledged + context.unreadable > 0;
}

std::string TroublesText(const TransferContext& context) {
    namespace tn = hv7418::textnum;
    std::string text;
    if (context.unreadable > 0)
        text += tn::format(
            "%d %s of the meter could not be read; those settings keep their "
            "earlier values.\n",
            context.unreadable, context.unreadable == 1 ? "reply" : "replies");
    if (context.refused > 0)
        text += tn::format("%d %s refused and not sent.\n", context.refused,
                           context.refused == 1 ? "command was" : "commands were");
    if (context.notAcknowledged > 0)
        text += tn::format("%d %s not acknowledged by the meter (NAK).\n", context.notAcknowledged,
                           context.notAcknowledged == 1 ? "command was" : "commands were");
    text += "First: ";
    for (std::size_t i = 0; i < context.firstTroubles.size(); ++i)
        text += (i > 0 ? "; " : "") + context.firstTroubles[i];
    const int total = context.refused + context.notAcknowledged + context.unreadable;
    return text + (static_cast<std::size_t>(total) > context.firstTroubles.size() ? "; ..." : ".");
}

namespace transfer_detail {

bool Run::mayGoOn() {
    if (stopped()) return false;
    if (c.platform.progressCancelRequested()) c.cancelled = true;
    return !c.cancelled;
}

bool Run::note(hv7418::MeterStatus status, const char* step, int index) {
    // Replies that did not read were counted one by one already.
    if (status == hv7418::METER_SUCCESS || hv7418::Meter_IsReplyUnreadable(status)) return true;
    const std::string& sent = hv7418::Meter_LastCommand();
    const std::string named = !sent.empty() ? sent
                              : index >= 0  ? hv7418::textnum::format(step, index)
                                            : std::string(step);
    // The link did not carry the exchange (a write or read failed): every
    // transfer stops. A framing error that came twice is counted like any
    // other failure and the transfer goes on.
    if (hv7418::Meter_IsLinkFailure(status)) {
        NoteLinkFailure(c, status);
        c.transportFailure = status;
        c.failedCommand = named;
        return false;
    }
    // Any other status: the command did not take effect, the transfer goes
    // on. A query gave no value; a setting was refused or not acknowledged.
    const std::string reason = hv7418::Meter_StatusText(status);
    const std::string what =
        !sent.empty() ? "\"" + named + "\" (" + reason + ")" : named + " (" + reason + ")";
    const bool query = !sent.empty() && named.find('?') != std::string::npos;
    NoteTrouble(c,
                query                             ? c.unreadable
                : status == hv7418::METER_ERR_NAK ? c.notAcknowledged
                                                  : c.refused,
                what);
    return true;
}

void Run::unreadable(const std::string& query, const std::string& reply) {
    NoteTrouble(c, c.unreadable, "\"" + query + "\" answered \"" + reply + "\"");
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
        if (c_.reportStop) ClearTroubles(c_);
        before_ = c_.config;
        estimateBefore_ = c_.queryTimeEstimate;
    }

    // Call after the panel is handled; gives the transfer's result.
    int finish(Direction direction) {
        if (!c_.cancelled && c_.transportFailure == 0) {
            // A value read that breaks the model's rules (a number out of its
            // field's range) is not taken: the field keeps its earlier value.
            for (std::string& field : PutBackBrokenChanges(c_.config, before_))
                NoteTrouble(c_, c_.unreadable, "read " + field);
            if (c_.reportStop && HasTroubles(c_)) {
                c_.platform.setBusyCursor(false);  // the message waits for the user
                c_.platform.message(TITLE_ERROR, TroublesText(c_));
            }
            return TRANSFER_DONE;
        }
        if (c_.reportStop) {
            c_.config = before_;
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
    DeviceConfig before_;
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

int WriteSettingsState(TransferContext& context) {
    Outcome outcome(context);
    Run run(context);
    context.platform.progressShow(LABEL_DEVICE_STATE, GAUGE_MAX_WITHOUT_LOGGER);
    transfer_detail::WriteSettingsPart(run);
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

int WriteStoreState(TransferContext& context, int store, bool sendLogger) {
    Outcome outcome(context);
    Run run(context);
    Platform& ui = context.platform;
    ui.setBusyCursor(true);
    ui.progressShow(hv7418::textnum::format("%s %i", "Store Configuration Nr.", store),
                    GAUGE_MAX_WITH_LOGGER);
    ui.redraw();
    const bool ok = store == 31 && sendLogger ? transfer_detail::WriteLoggerPart(run)
                                              : transfer_detail::ReadLoggerPart(run, false);
    if (ok) transfer_detail::WriteSettingsPart(run);
    LastStore(run, store);
    if (store >= 31 || run.stopped()) ui.progressHide();
    ui.setBusyCursor(false);
    return outcome.finish(Direction::Write);
}

}  // namespace dlv
