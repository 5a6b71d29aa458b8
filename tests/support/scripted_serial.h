#pragma once
// A scripted RS-232 meter behind the driver's serial layer, in process.
// It speaks the meter's side of the framing: a frame STX text LF ETX is
// answered with the next queued frame answer (ACK when none is queued); EOT
// asks for the reply: STX, the next queued reply, CR LF, ETX (or EOT when no
// reply is queued); the PC's ACK is answered with one closing byte.
//
// Time is virtual: each byte reaches the PC byteDelayMs after the read asks
// for it; a read whose timeout ends first (or that has nothing to give)
// spends its whole timeout and fails.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "hv7418/transport/serial.h"

namespace dlvtest {

struct ScriptedRs232Peer {
    std::vector<std::string> lines;   // command texts received, line feed removed
    std::deque<std::string> replies;  // replies to EOT
    bool rawReplies = false;          // replies go out as queued (no STX, CR LF, ETX added)
    long long byteDelayMs = 0;        // virtual time each byte takes to arrive
    std::deque<char> frameAnswers;    // answers to frames (ACK when empty)
    std::string output;               // bytes waiting for the PC
    int discards = 0;                 // input discards seen

    void receive(const std::string& bytes);

  private:
    std::string frame_;
    bool inFrame_ = false;
};

class ScriptedSerialBackend final : public hv7418::serial::SerialBackend {
  public:
    std::shared_ptr<ScriptedRs232Peer> peer = std::make_shared<ScriptedRs232Peer>();
    int opens = 0;
    int lastBaud = 0;
    double lastTimeout = -1;
    int openError = 0;        // what open returns (0: the port opens)
    long long now = 0;        // virtual milliseconds
    std::size_t written = 0;  // bytes the PC has written
    int open(int portNumber, int baud, std::unique_ptr<hv7418::serial::SerialPort>& port) override;
    long long nowMs() const override { return now; }
};

}  // namespace dlvtest
