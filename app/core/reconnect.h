#pragma once
// Getting the meter back after the link failed: a pulled cable, a GPIB
// controller that restarted, a meter that was switched off.
//
// The measurement loop hands every exchange result to Reconnector(), with the
// time the exchange began. A link failure (Meter_IsLinkFailure) makes the link
// lost at once: it has waited a whole timeout already (a disturbed reply the
// driver asks again by itself), and a second wait would hold the window for
// another. Session().linkLost() turns true, and the status line and the
// Reconnect entry of the main window follow it. The loss is dated at the
// beginning of the exchange that failed. While the link is lost the measurement tick
// fetches nothing; the first tick after the loss and then every
// RECONNECT_EVERY_TICKS-th tick (3 s at the interactive panel's 100 ms) try
// the stored interface quietly, so the
// retries run while the panel is open (or dlv7418-cli measure --reconnect
// ticks). The Reconnect entry tries at once and says so when it fails.
//
// An attempt closes the session and opens the stored interface again, first
// with a short timeout (a line that stays silent holds the window about a
// second, not the session's ten), then with the session's own timeout. When
// the meter answers: the identification is compared with the one it had; a
// different meter is announced and its state read into the model afresh.
// While recording, one line marks the gap ("# link lost 10:15:02 -
// 10:15:09"), and a measurement that was running resumes ("IN" again).

#include <functional>
#include <string>

#include "files/helpers.h"
#include "hv7418/link_constants.h"

namespace dlv {

// Link failures in a row that make the link lost. Each one has waited a whole
// timeout; the driver has already asked a disturbed reply again.
inline constexpr int LINK_FAILURES_TO_LOSE = 1;
// Measurement ticks between two quiet attempts while the link is lost.
inline constexpr int RECONNECT_EVERY_TICKS = 30;
// The timeout of the first open of an attempt, in seconds.
inline constexpr double RECONNECT_PROBE_SECONDS = 1.0;

// The timeouts of the session that an attempt opens: the program's are those
// of start-up (hv7418/link_constants.h); dlv7418-cli gives its --timeout.
struct LinkTimeouts {
    double serialSeconds = hv7418::PROGRAM_TIMEOUT_SECONDS;
    int gpibTimeoutCode = hv7418::PROGRAM_GPIB_TIMEOUT_CODE;
};

// An attempt to open the link again, as an observer hears of it: once when it
// begins (done false) and once when it ends (done true; status 0 when the
// session was opened again, else the driver status of the open that failed).
struct ReconnectAttempt {
    int number = 0;  // 1 for the first attempt after the loss
    bool done = false;
    int status = 0;
};

class LinkKeeper {
  public:
    // The result of an exchange that began at `began`. True when it made the
    // link lost.
    bool noteResult(int status, const BrokenDownTime& began);
    bool noteResult(int status);
    // A meter that keeps refusing or garbling is taken for a lost link (the
    // caller decides when): lost now, dated `began`.
    void declareLost(int status, const BrokenDownTime& began);
    // A measurement tick while the link is lost: every RECONNECT_EVERY_TICKS-th
    // one tries quietly. True when the session was opened again (the caller
    // then recovers, app/core/link_recovery.h).
    bool tick();
    // One attempt now; quiet: no busy cursor, no message on failure. True
    // when the session was opened again (identification() holds its answer).
    bool reopen(bool quiet);
    const std::string& identification() const { return identification_; }
    // The link is back (after the recovery): not lost any more.
    void markBack();
    // A send or a read outside the measurement tick met a link failure
    // (Meter_IsLinkFailure): the link counts as lost now. Nothing when already lost.
    void markLost(int status);

    void setTimeouts(const LinkTimeouts& timeouts) { timeouts_ = timeouts; }
    // Told of every attempt (dlv7418-cli says each on stderr); none by default.
    void setAttemptObserver(std::function<void(const ReconnectAttempt&)> observer) {
        observer_ = std::move(observer);
    }
    // When the link was lost (the first failure of the row) and why.
    const BrokenDownTime& lostAt() const { return lostAt_; }
    int lostStatus() const { return lostStatus_; }
    // Attempts since the link was lost.
    int attempts() const { return attempts_; }
    // Losses so far: a loss said while the link was lost, then back and lost
    // again before anyone looked, is told apart from the one before.
    int losses() const { return losses_; }
    bool busy() const { return busy_; }
    // "Link to the meter lost at 10:15:02 (error 231)"; empty while not lost.
    std::string lostText() const;

    // Back to the state at program start.
    void reset();

  private:
    LinkTimeouts timeouts_;
    bool busy_ = false;
    int failuresInRow_ = 0;
    BrokenDownTime firstFailure_;
    BrokenDownTime lostAt_;
    int lostStatus_ = 0;
    int ticks_ = 0;
    int attempts_ = 0;
    int losses_ = 0;
    std::string identification_;
    std::function<void(const ReconnectAttempt&)> observer_;
};

// The program's one keeper of the link.
LinkKeeper& Reconnector();

}  // namespace dlv
