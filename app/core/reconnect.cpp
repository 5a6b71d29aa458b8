/*
 * Keeps track of whether the link to the meter is lost and tries to win it back. Fetch results go
 * through noteResult; enough link failures in a row mark the link lost in Session(), dated at the
 * first of them. While it is lost, tick() makes quiet reopen attempts: the stored interface is
 * opened first with a short probe timeout, then with the session's own timeouts. markBack clears
 * the lost state; a successful reopen alone leaves it set.
 */
#include "app/core/reconnect.h"

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/measurement_session.h"
#include "app/core/shell_view.h"
#include "hv7418/link_constants.h"
#include "hv7418/session.h"
#include "hv7418/status.h"
#include "hv7418/textnum.h"
#include "hv7418/transport/gpib.h"
#include "platform/platform.h"

namespace dlv {

namespace {

// Opens the stored interface with these timeouts (reset flag 0).
hv7418::MeterStatus openStored(double serialSeconds, int gpibTimeoutCode,
                               std::string& identification, hv7418::MeterHandle& handle) {
    // The serial and GPIB paths take their timeout arguments in different positions; the reset
    // flag is the 0 in each.
    const InterfaceSettings& stored = App().interface;
    if (stored.isGpib()) {
        return hv7418::Meter_InitGpib(stored.gpibAddress, gpibTimeoutCode, 0, identification,
                                      handle);
    }
    return hv7418::Meter_InitSerial(stored.comPort, stored.baudRate, serialSeconds, identification,
                                    0, handle);
}

// The shortest GPIB timeout code of at least the probe time, never longer
// than the session's own.
int probeTimeoutCode(int sessionCode) {
    return std::min(hv7418::Meter_GpibTimeoutCode(RECONNECT_PROBE_SECONDS), sessionCode);
}

// Holds the busy flag set for one scope and clears it on every return path; it cannot be copied,
// so the flag is cleared only once.
class Guard {
  public:
    explicit Guard(bool& busy) : busy_(busy) { busy_ = true; }
    ~Guard() { busy_ = false; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    bool& busy_;
};

}  // namespace

bool LinkKeeper::noteResult(int status) {
    BrokenDownTime now;
    ReadLocalTime(now);
    return noteResult(status, now);
}

// began is when the exchange started, so a loss is dated at the start of the first failed exchange
// in the run, not at the last one.
bool LinkKeeper::noteResult(int status, const BrokenDownTime& began) {
    if (!hv7418::Meter_IsLinkFailure(status)) {
        failuresInRow_ = 0;
        return false;
    }
    if (failuresInRow_ == 0) firstFailure_ = began;
    // Once the session says the link is lost, further failures keep counting but never declare it
    // a second time.
    if (++failuresInRow_ < LINK_FAILURES_TO_LOSE || Session().linkLost()) return false;
    declareLost(status, firstFailure_);
    return true;
}

void LinkKeeper::declareLost(int status, const BrokenDownTime& began) {
    failuresInRow_ = 0;
    // An already lost link keeps its original time, status and attempt count.
    if (Session().linkLost()) return;
    ++losses_;
    lostAt_ = began;
    lostStatus_ = status;
    ticks_ = 0;
    attempts_ = 0;
    Session().setLinkLost(true);
}

// A status that is not a link failure is ignored, so callers may pass any result.
void LinkKeeper::markLost(int status) {
    if (!hv7418::Meter_IsLinkFailure(status)) return;
    BrokenDownTime now;
    ReadLocalTime(now);
    declareLost(status, now);
}

bool LinkKeeper::tick() {
    if (busy_ || !Session().linkLost()) return false;
    // The first attempt comes at the first tick after the loss (a single
    // unanswered exchange is often over by then); later ones wait.
    if (attempts_ > 0 && ++ticks_ < RECONNECT_EVERY_TICKS) return false;
    ticks_ = 0;
    return reopen(true);
}

bool LinkKeeper::reopen(bool quiet) {
    // A tick arriving while an attempt waits inside one of its calls returns false at once instead
    // of reopening again.
    if (busy_) return false;
    Guard guard(busy_);
    AppState& app = App();
    Platform& platform = AppPlatform();
    ++attempts_;
    ticks_ = 0;
    identification_.clear();
    if (observer_) observer_(ReconnectAttempt{attempts_, false, 0});

    // The old session is closed and zeroed first, so a failed attempt leaves no stale handle in
    // App().session.
    hv7418::Meter_Close(app.session);
    app.session = 0;
    hv7418::MeterHandle handle = 0;
    if (!quiet) platform.setBusyCursor(true);
    // The same port or address again keeps its slot: the second open only
    // sets the session's own timeout and asks for the identification anew.
    auto status = openStored(std::min(RECONNECT_PROBE_SECONDS, timeouts_.serialSeconds),
                             probeTimeoutCode(timeouts_.gpibTimeoutCode), identification_, handle);
    if (status == hv7418::METER_SUCCESS) {
        status =
            openStored(timeouts_.serialSeconds, timeouts_.gpibTimeoutCode, identification_, handle);
    }
    if (!quiet) platform.setBusyCursor(false);
    if (observer_) observer_(ReconnectAttempt{attempts_, true, status});
    if (status != hv7418::METER_SUCCESS) {
        // A partly opened handle is closed so that only a fully opened one is kept.
        if (handle > 0) hv7418::Meter_Close(handle);
        if (!quiet) platform.message(TITLE_ERROR, NO_CONNECTION_TEXT);
        return false;
    }
    app.session = handle;
    return true;
}

// Clears the lost flag and the failure run; the attempt counters stay until the next declared
// loss.
void LinkKeeper::markBack() {
    failuresInRow_ = 0;
    Session().setLinkLost(false);
}

std::string LinkKeeper::lostText() const {
    if (!Session().linkLost()) return {};
    return "Link to the meter lost at " + TimeStamp(lostAt_) +
           hv7418::textnum::format(" (error %d)", lostStatus_);
}

// Every member goes back to its default initializer; the session's lost flag is left unchanged.
void LinkKeeper::reset() {
    *this = LinkKeeper{};
}

LinkKeeper& Reconnector() {
    static LinkKeeper keeper;
    return keeper;
}

}  // namespace dlv
