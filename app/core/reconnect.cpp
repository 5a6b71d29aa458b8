#include "app/core/reconnect.h"

#include "app/core/app_state.h"
#include "app/core/connection.h"
#include "app/core/identification.h"
#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"
#include "app/core/recording.h"
#include "app/core/shell_view.h"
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
    for (int code = 1; code < sessionCode; ++code) {
        if (hv7418::gpib::timeoutCodeToMs(code) >= RECONNECT_PROBE_SECONDS * 1000.0) return code;
    }
    return sessionCode;
}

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

bool IsLinkFailure(int status) {
    return status == hv7418::METER_ERR_WRITE || status == hv7418::METER_ERR_READ ||
           status == hv7418::METER_ERR_NO_SRQ || status == hv7418::METER_ERR_SERIAL_POLL;
}

bool LinkKeeper::noteResult(int status) {
    if (!IsLinkFailure(status)) {
        failuresInRow_ = 0;
        return false;
    }
    if (failuresInRow_ == 0) ReadLocalTime(firstFailure_);
    if (++failuresInRow_ < LINK_FAILURES_TO_LOSE || Session().linkLost()) return false;
    failuresInRow_ = 0;
    lostAt_ = firstFailure_;
    lostStatus_ = status;
    ticks_ = 0;
    attempts_ = 0;
    Session().setLinkLost(true);
    return true;
}

void LinkKeeper::markLost(int status) {
    if (!IsLinkFailure(status) || Session().linkLost()) return;
    failuresInRow_ = 0;
    ReadLocalTime(lostAt_);
    lostStatus_ = status;
    ticks_ = 0;
    attempts_ = 0;
    Session().setLinkLost(true);
}

bool LinkKeeper::tick() {
    if (busy_ || !Session().linkLost()) return false;
    if (++ticks_ < RECONNECT_EVERY_TICKS) return false;
    ticks_ = 0;
    return attempt(true);
}

bool LinkKeeper::reconnectNow() {
    if (!Session().linkLost()) return true;
    if (busy_) return false;
    ticks_ = 0;
    return attempt(false);
}

bool LinkKeeper::attempt(bool quiet) {
    Guard guard(busy_);
    AppState& app = App();
    Platform& platform = AppPlatform();
    ++attempts_;

    hv7418::Meter_Close(app.session);
    app.session = 0;
    std::string identification;
    hv7418::MeterHandle handle = 0;
    if (!quiet) platform.setBusyCursor(true);
    // The same port or address again keeps its slot: the second open only
    // sets the session's own timeout and asks for the identification anew.
    auto status = openStored(std::min(RECONNECT_PROBE_SECONDS, timeouts_.serialSeconds),
                             probeTimeoutCode(timeouts_.gpibTimeoutCode), identification, handle);
    if (status == hv7418::METER_SUCCESS) {
        status =
            openStored(timeouts_.serialSeconds, timeouts_.gpibTimeoutCode, identification, handle);
    }
    if (!quiet) platform.setBusyCursor(false);
    if (status != hv7418::METER_SUCCESS) {
        if (handle > 0) hv7418::Meter_Close(handle);
        if (!quiet) platform.message(TITLE_ERROR, NO_CONNECTION_TEXT);
        return false;
    }
    BrokenDownTime back;
    ReadLocalTime(back);
    app.session = handle;

    MeterIdentity seen = app.config.identity;
    SplitIdentification(identification, seen);
    if (!(seen == app.config.identity)) {
        app.config.identity = seen;
        UpdateExtendedFirmware(app.config.identity);
        platform.message(TITLE_MESSAGE, std::string(ANOTHER_METER_TEXT) + "\n" + identification +
                                            "\nIts settings are read afresh.");
        ReadWholeDeviceState();
        Session().announceModelReplaced();
    }
    Session().setLinkLost(false);
    if (app.view != nullptr) app.view->connectionChanged();
    if (Session().recording()) RecordLinkGap(platform, lostAt_, back);
    if (Loop().measuring()) Loop().resumeAfterReconnect();
    return true;
}

std::string LinkKeeper::lostText() const {
    if (!Session().linkLost()) return {};
    return "Link to the meter lost at " + TimeStamp(lostAt_) +
           hv7418::textnum::format(" (error %d)", lostStatus_);
}

void LinkKeeper::reset() {
    *this = LinkKeeper{};
}

LinkKeeper& Reconnector() {
    static LinkKeeper keeper;
    return keeper;
}

}  // namespace dlv
