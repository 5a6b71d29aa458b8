#pragma once
// The meter's side of GPIB over a Meter: a message in, a reply out ending in
// CR LF with END on the last byte, the status byte with its summary bits,
// service requests, device clear and go to local. The operations map one to
// one onto an in-process GPIB bus device.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "metersim/link_faults.h"

namespace metersim {

class Meter;

class GpibDevice {
  public:
    explicit GpibDevice(Meter& meter, std::uint64_t seed = 1);

    // One complete message, LF-terminated (a CR before the LF is dropped).
    void write(const std::string& bytes);
    // Up to maxBytes of the reply, ending after eosByte when eosByte >= 0;
    // false when there is nothing to send. end: the last byte given ends the
    // reply (END).
    bool read(std::string& out, std::size_t maxBytes, int eosByte, bool& end);
    // The status byte, 0x40 set when the meter requests service; the poll
    // takes the request back.
    std::uint8_t serialPoll();
    // The meter requests service; a request lost to a random fault is taken
    // back unseen (false).
    bool serviceRequested();
    // Waits up to timeoutMs of meter time (a virtual clock is advanced) until
    // the meter requests service.
    bool waitForServiceRequest(int timeoutMs);
    void deviceClear();
    void goToLocal();

    // nak and eot do not apply to GPIB; silence, garbage, cut, drop do
    // (counted per message written).
    LinkFaults& faults() { return faults_; }

    // Random faults, drawn per message written; off until chaos().on is set.
    // A reply fault waits for the next message with a reply and strikes at
    // its first read; a lost service request waits for the next request.
    GpibChaos& chaos() { return chaos_; }
    // How long the controller holds back what read() just gave (late: 0.6 x
    // timeout), or waits in a read that gave nothing (stall: 1.5 x timeout,
    // the reply lost). Taking it resets it.
    int takeDelayMs();
    // True once after a message that dropped the connection: the front end
    // drops its connections and listens again after chaos().replugMs.
    bool takeDropRequest();
    // The measured values and logger records read whole (with END) since the
    // last call, for the side file.
    std::vector<ServedValue> takeServed();

  private:
    Meter& meter_;
    LinkFaults faults_;
    std::string output_;
    bool cutPending_ = false;
    std::uint64_t rng_;
    GpibChaos chaos_;
    std::optional<GpibFault> replyFault_;  // waits for the next message with a reply
    std::optional<GpibFault> armedReply_;  // strikes at the next read of this reply
    std::optional<GpibFault> srqFault_;    // waits for the next service request
    int delayMs_ = 0;
    bool dropRequest_ = false;
    std::string command_;    // the message that made the reply
    std::string replyText_;  // its text, without the line end
    bool whole_ = false;     // the reply is as the meter wrote it and not yet served
    long fetched_ = 0;
    std::vector<ServedValue> served_;
};

}  // namespace metersim
