#pragma once
// The parts of the transfers, shared by the four procedures of transfer.h.
// Internal to config/.

#include <cstddef>
#include <string>

#include "config/transfer.h"

namespace dlv::transfer_detail {

// One running transfer: the context plus the helpers every step uses.
class Run {
  public:
    explicit Run(TransferContext& context) : c(context) {}

    // Runs one driver operation (a lambda returning its status) unless the
    // transfer has to stop: the user's cancel is asked before the command, a
    // link failure ends the transfer at it. An operation refused with
    // NAK, answered with a framing error or left unanswered within the
    // timeout runs once more (Meter_IsWorthRetrying): the transfers' queries and
    // settings have no side effect that a second run would repeat. command
    // names the step for the message; with index >= 0 the number follows it
    // ("DAT:SIZE? 5"). False when the transfer has to stop.
    template <typename Operation>
    bool send(const char* command, int index, Operation operation) {
        if (!mayGoOn()) return false;
        const Troubles before = troubles();
        hv7418::MeterStatus status = operation();
        if (hv7418::Meter_IsWorthRetrying(status) && mayGoOn()) {
            restore(before);  // what the failed run counted is counted again
            status = operation();
        }
        return !stopped() && note(status, command, index);
    }
    template <typename Operation>
    bool send(const char* command, Operation operation) {
        return send(command, -1, operation);
    }

    // A reply that does not read as what the query asks for: counted and
    // named; the caller leaves the field as it was.
    void unreadable(const char* command, int index, const std::string& reply);

    bool stopped() const { return c.cancelled || c.transportFailure != 0; }
    void pause(double seconds);
    void advance();

    TransferContext& c;

  private:
    struct Troubles {
        int unreadable = 0;
        std::size_t named = 0;
    };
    Troubles troubles() const { return {c.unreadable, c.firstTroubles.size()}; }
    void restore(const Troubles& t) {
        c.unreadable = t.unreadable;
        c.firstTroubles.resize(t.named);
    }
    bool mayGoOn();
    bool note(hv7418::MeterStatus status, const char* command, int index);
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
