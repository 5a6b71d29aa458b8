#pragma once
// The meter's side of the RS-232 framing over a Meter.
//
// The PC sends a frame STX, command text, LF, ETX; the meter executes it and
// answers ACK (accepted) or NAK (rejected). The PC asks for a reply with EOT
// alone; the meter sends STX, the reply text, CR LF, ETX, or EOT when it has
// nothing to send. The PC confirms a reply with ACK; the meter closes with
// one EOT. Bytes outside a frame that mean nothing are ignored.

#include <cstdint>
#include <string>
#include <string_view>

#include "metersim/link_faults.h"

namespace metersim {

class Meter;

class Rs232Link {
  public:
    explicit Rs232Link(Meter& meter, std::uint64_t seed = 1);

    // Bytes from the PC, possibly a partial frame; returns the bytes the
    // meter sends back at once.
    std::string receive(std::string_view bytes);

    LinkFaults& faults() { return faults_; }
    // Frames received since construction.
    long frames() const { return frames_; }

  private:
    void onFrame(std::string& out);
    void onAskForReply(std::string& out);
    void addGarbage(std::string& out);
    bool countFrame();

    Meter& meter_;
    LinkFaults faults_;
    std::string frame_;
    bool inFrame_ = false;
    bool replySent_ = false;
    std::string lastReply_;
    long frames_ = 0;
    std::uint64_t rng_;
};

}  // namespace metersim
