#pragma once
// The meter's side of GPIB over a Meter: a message in, a reply out ending in
// CR LF with END on the last byte, the status byte with its summary bits,
// service requests, device clear and go to local. The operations map one to
// one onto an in-process GPIB bus device.

#include <cstddef>
#include <cstdint>
#include <string>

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
    // Waits up to timeoutMs of meter time (a virtual clock is advanced) until
    // the meter requests service.
    bool waitForServiceRequest(int timeoutMs);
    void deviceClear();
    void goToLocal();

    // nak and eot do not apply to GPIB; silence, garbage, cut, drop do
    // (counted per message written).
    LinkFaults& faults() { return faults_; }

  private:
    Meter& meter_;
    LinkFaults faults_;
    std::string output_;
    bool cutPending_ = false;
    std::uint64_t rng_;
};

}  // namespace metersim
