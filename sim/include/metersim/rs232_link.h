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
#include <vector>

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

    // Random faults; off until chaos().on is set.
    Chaos& chaos() { return chaos_; }
    // How long the front end holds back the answer receive() just gave, in
    // milliseconds (0: send at once). Taking it resets it.
    int takeDelayMs();
    // True once after a frame that pulled the cable: the front end pulls it
    // and plugs it in again after chaos().replugMs.
    bool takePullRequest();
    // The measured values and logger records served since the last call
    // ("FE?" and the logger read-out queries), for the side file.
    std::vector<ServedValue> takeServed();

  private:
    void onFrame(std::string& out);
    void onAskForReply(std::string& out);
    void addGarbage(std::string& out);
    bool countFrame();
    void injectIntoReply(ChaosFault fault);
    void noteServed();

    Meter& meter_;
    LinkFaults faults_;
    std::string frame_;
    bool inFrame_ = false;
    bool replySent_ = false;
    std::string lastReply_;
    long frames_ = 0;
    std::uint64_t rng_;
    Chaos chaos_;
    std::optional<ChaosFault> replyFault_;  // waits for the next frame with a reply
    std::optional<ChaosFault> armedReply_;  // applies to the reply about to be asked for
    int delayMs_ = 0;
    bool pullRequest_ = false;
    std::string command_;       // the last frame executed
    std::string replyText_;     // the text of the reply sent last
    std::string replyCommand_;  // the command it answers
    long fetched_ = 0;
    std::vector<ServedValue> served_;
};

}  // namespace metersim
