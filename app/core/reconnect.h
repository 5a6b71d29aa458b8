#pragma once
// Getting the meter back after the link failed: a pulled cable, a GPIB
// controller that restarted, a meter that was switched off.
//
// The measurement tick hands every fetch result to Reconnector(). After
// LINK_FAILURES_TO_LOSE link failures in a row the link counts as lost:
// Session().linkLost() turns true, and the status line and the Reconnect entry
// of the main window follow it. While the link is lost the measurement tick
// fetches nothing; every RECONNECT_EVERY_TICKS-th tick (3 s at the
// interactive panel's 100 ms) tries the stored interface quietly, so the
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

#include <string>

#include "files/helpers.h"

namespace dlv {

// Link failures in a row that make the link lost (a single disturbed reply
// does not).
inline constexpr int LINK_FAILURES_TO_LOSE = 3;
// Measurement ticks between two quiet attempts while the link is lost.
inline constexpr int RECONNECT_EVERY_TICKS = 30;
// The timeout of the first open of an attempt, in seconds.
inline constexpr double RECONNECT_PROBE_SECONDS = 1.0;

// The message when another meter answers: this line, the new identification,
// then "Its settings are read afresh." (titled "Message :").
inline constexpr const char* ANOTHER_METER_TEXT = "Another meter answers now:";

// A driver status that says the link is gone rather than the meter refusing
// something: write or read failed (230, 231; over RS-232 a silent line, over
// GPIB a timeout or a closed controller connection), no service request
// before the timeout (303), serial poll failed (304).
bool IsLinkFailure(int status);

// The timeouts of the session that an attempt opens: the program's are those
// of start-up (10 s, GPIB code 13); dlv7418-cli gives its --timeout.
struct LinkTimeouts {
    double serialSeconds = 10.0;
    int gpibTimeoutCode = 13;
};

class LinkKeeper {
  public:
    // A fetch result of the measurement tick. True when it made the link lost.
    bool noteResult(int status);
    // A measurement tick while the link is lost: every RECONNECT_EVERY_TICKS-th
    // one tries quietly. True when the link is back.
    bool tick();
    // The Reconnect entry: one attempt now; a failure shows the connection
    // failure message. True when the link is back (or was not lost).
    bool reconnectNow();
    // A send or a read outside the measurement tick met a link failure
    // (IsLinkFailure): the link counts as lost now. Nothing when already lost.
    void markLost(int status);

    void setTimeouts(const LinkTimeouts& timeouts) { timeouts_ = timeouts; }
    // When the link was lost (the first failure of the row) and why.
    const BrokenDownTime& lostAt() const { return lostAt_; }
    int lostStatus() const { return lostStatus_; }
    // Attempts since the link was lost.
    int attempts() const { return attempts_; }
    // "Link to the meter lost at 10:15:02 (error 231)"; empty while not lost.
    std::string lostText() const;

    // Back to the state at program start.
    void reset();

  private:
    bool attempt(bool quiet);

    LinkTimeouts timeouts_;
    bool busy_ = false;
    int failuresInRow_ = 0;
    BrokenDownTime firstFailure_;
    BrokenDownTime lostAt_;
    int lostStatus_ = 0;
    int ticks_ = 0;
    int attempts_ = 0;
};

// The program's one keeper of the link.
LinkKeeper& Reconnector();

}  // namespace dlv
