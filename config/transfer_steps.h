#pragma once
// The parts of the transfers, shared by the four procedures of transfer.h.
// Internal to config/.

#include <cstddef>
#include <string>

#include "config/transfer.h"
#include "hv7418/session.h"

namespace dlv::transfer_detail {

// One running transfer: the context plus the helpers every step uses. The
// driver reads replies strictly while it runs.
class Run {
  public:
    explicit Run(TransferContext& context) : c(context) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Runs one driver operation (a lambda returning its status) unless the
    // transfer has to stop: the user's cancel is asked before the command, a
    // link failure ends the transfer at it. An operation refused with NAK,
    // answered with a framing error, left unanswered within the timeout or
    // whose write failed runs once more (Meter_IsWorthRetrying): the transfers' queries and
    // settings have no side effect that a second run would repeat. The
    // replies of the last run that did not read are counted. A failure is
    // named by the text the driver last sent ("DAT:SIZE 5,1250"), or, for a
    // value the driver refused before anything went out, by step ("filter of
    // logger block %d", index >= 0 filling it in). False when the transfer
    // has to stop.
    template <typename Operation>
    bool send(const char* step, int index, Operation operation) {
        if (!mayGoOn()) return false;
        hv7418::Meter_ForgetLastCommand();
        hv7418::MeterStatus status = operation();
        if (hv7418::Meter_IsWorthRetrying(status) && mayGoOn()) status = operation();
        // A long job waits for the link to come back and goes on from here.
        while (hv7418::Meter_IsLinkFailure(status) && c.waitForLink && c.waitForLink(c, status)) {
            hv7418::Meter_ForgetLastCommand();
            status = operation();
        }
        for (const hv7418::UnreadableReply& r : hv7418::Meter_UnreadableReplies())
            unreadable(r.query, r.reply);
        return !stopped() && note(status, step, index);
    }
    template <typename Operation>
    bool send(const char* step, Operation operation) {
        return send(step, -1, operation);
    }
    // A query: it never fails before the wire, the text sent names it.
    template <typename Operation>
    bool send(Operation operation) {
        return send("", -1, operation);
    }

    // A reply that does not read as what the query asks for: counted and
    // named; the field keeps what it held.
    void unreadable(const std::string& query, const std::string& reply);

    bool stopped() const { return c.cancelled || c.transportFailure != 0; }
    void pause(double seconds);
    void advance();

    TransferContext& c;

  private:
    bool mayGoOn();
    bool note(hv7418::MeterStatus status, const char* step, int index);
    const hv7418::StrictReplies strict_;
};

// Logger blocks and store names read from the meter, with freeMemory; with
// measureQueryTime the store-name loop is timed into queryTimeEstimate.
bool ReadLoggerPart(Run& run, bool measureQueryTime);
// The settings part of a read (every other device setting).
bool ReadSettingsPart(Run& run);
// Logger blocks (clearing each) and store names sent to the meter.
bool WriteLoggerPart(Run& run);
// The settings part of a write.
bool WriteSettingsPart(Run& run);

}  // namespace dlv::transfer_detail
