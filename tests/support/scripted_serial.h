#pragma once
// A scripted RS-232 meter behind the driver's serial layer, in process.
// It speaks the meter's side of the framing: a frame STX text LF ETX is
// answered with the next queued frame answer (ACK when none is queued); EOT
// asks for the reply: STX, the next queued reply, CR LF, ETX (or EOT when no
// reply is queued); the PC's ACK is answered with one closing byte.
// Reads with nothing to give time out at once.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "hv7418/transport/serial.h"

namespace dlvtest {

struct ScriptedRs232Peer {
    std::vector<std::string> lines;   // command texts received, line feed removed
    std::deque<std::string> replies;  // replies to EOT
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
    int open(int portNumber, int baud, std::unique_ptr<hv7418::serial::SerialPort>& port) override;
};

}  // namespace dlvtest
