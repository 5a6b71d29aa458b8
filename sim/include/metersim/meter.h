#pragma once
// The simulated meter: command engine, measurement engine and state.
//
// A Meter takes program messages (one command or query, without its line
// end) and keeps the answer of a query in its output queue until a link
// takes it. The measurement engine runs on the meter's Clock: every public
// call first brings it up to the clock's present.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "metersim/options.h"

namespace metersim {

class Engine;

class Meter {
  public:
    explicit Meter(MeterOptions options = {});
    ~Meter();
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;

    // Runs one program message (no line end). False when the meter rejects
    // it: an unknown header, a bad or missing parameter, a value out of range,
    // a command not allowed now. The error goes into the error queue with the
    // event status bits set. A query's answer (without line end) waits in the
    // output queue; a new message drops an answer not taken.
    bool execute(std::string_view message);

    bool hasReply() const;
    // The pending answer, removed from the output queue ("" when none).
    std::string takeReply();
    void dropReply();

    // The status byte without the request bit: 0x08 questionable summary,
    // 0x10 message available, 0x20 event status summary, 0x80 operation
    // summary.
    std::uint8_t statusByte();
    // The meter requests service (RQS) since the last serial poll.
    bool serviceRequested();
    // Status byte | 0x40 when requesting; takes the request back.
    std::uint8_t serialPoll();
    // Clears the input and output queues (GPIB device clear).
    void deviceClear();
    void goToLocal();
    bool remote() const;

    // Brings the measurement engine to the clock's present.
    void update();
    // Clock time of the next thing the meter does by itself (a measurement
    // ending), if any.
    std::optional<std::int64_t> nextEventMs();

    Clock& clock();
    Firmware firmware() const;
    void setResistance(const ResistanceUnderTest& resistance);

    // Stored setups, store names and logger blocks as text (JSON), for the
    // state file; load returns false (and changes nothing) on a bad text.
    std::string saveState() const;
    bool loadState(const std::string& text);

  private:
    std::unique_ptr<Engine> engine_;
};

}  // namespace metersim
