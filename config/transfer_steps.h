#pragma once
// The parts of the transfers, shared by the four procedures of transfer.h.
// Internal to config/.

#include "config/transfer.h"

namespace dlv::transfer_detail {

// One running transfer: the context plus the helpers every step uses.
class Run {
  public:
    explicit Run(TransferContext& context) : c(context) {}

    // Notes a transport failure; false when the transfer has to stop.
    bool go(hv7418::MeterStatus status);
    bool stopped() const { return c.stopOnTransportFailure && c.transportFailure != 0; }
    void pause(double seconds);
    void advance();

    TransferContext& c;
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
