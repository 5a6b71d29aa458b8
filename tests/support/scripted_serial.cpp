/*
 * ScriptedPort is the port the backend hands out. Each write goes straight to the peer's receive,
 * which runs the framing state machine and appends the answers to output. readByte takes one byte
 * at a time from output and moves the backend's virtual now by the byte delay or by the whole
 * timeout. The port keeps a reference to its backend, so the backend must outlive every port it
 * opened.
 */
#include "scripted_serial.h"

#include "hv7418/status.h"

namespace dlvtest {

namespace {

class ScriptedPort final : public hv7418::serial::SerialPort {
  public:
    ScriptedPort(ScriptedSerialBackend& owner) : owner_(owner) {}
    int setTimeout(double seconds) override {
        owner_.lastTimeout = seconds;
        // Seconds are rounded to the nearest millisecond: 1.0 s gives 1000 ms and 0.0004 s gives 0
        // ms.
        timeoutMs_ = static_cast<long long>(seconds * 1000.0 + 0.5);
        return 0;
    }
    int write(const char* data, std::size_t size) override {
        owner_.written += size;
        owner_.peer->receive(std::string(data, size));
        return 0;
    }
    int readByte(unsigned char& byte) override {
        std::string& out = owner_.peer->output;
        // A queued byte slower than the timeout still fails, and it stays in output for a later
        // read. For example, a byte delay of 1500 with a timeout of 1000 fails and adds 1000 to
        // now.
        if (out.empty() || owner_.peer->byteDelayMs > timeoutMs_) {
            owner_.now += timeoutMs_;
            return hv7418::SERIAL_ERR_TIMEOUT;
        }
        owner_.now += owner_.peer->byteDelayMs;
        byte = static_cast<unsigned char>(out.front());
        out.erase(0, 1);
        return 0;
    }
    void discardInput() override {
        owner_.peer->output.clear();
        ++owner_.peer->discards;
    }
    int close() override { return 0; }

  private:
    ScriptedSerialBackend& owner_;
    long long timeoutMs_ = 1000;
};

}  // namespace

void ScriptedRs232Peer::receive(const std::string& bytes) {
    for (char c : bytes) {
        // The frame state lives in the peer, so one frame can be split across several writes.
        // Bytes outside a frame other than STX, EOT and ACK are ignored.
        if (inFrame_) {
            if (c == '\x03') {
                inFrame_ = false;
                std::string line = frame_;
                if (!line.empty() && line.back() == '\n') line.pop_back();
                lines.push_back(line);
                if (frameAnswers.empty()) {
                    output.push_back('\x06');
                } else {
                    output.push_back(frameAnswers.front());
                    frameAnswers.pop_front();
                }
            } else {
                frame_.push_back(c);
            }
        } else if (c == '\x02') {
            inFrame_ = true;
            frame_.clear();
        } else if (c == '\x04') {
            if (replies.empty()) {
                output.push_back('\x04');
            } else if (rawReplies) {
                output += replies.front();
                replies.pop_front();
            } else {
                // For example, a queued "X" goes out as STX X CR LF ETX.
                output += '\x02' + replies.front() + "\r\n\x03";
                replies.pop_front();
            }
        } else if (c == '\x06') {
            output.push_back('\x04');  // closing byte
        }
    }
}

int ScriptedSerialBackend::open(int, int baud, std::unique_ptr<hv7418::serial::SerialPort>& port) {
    // A failing open returns before the counting, so opens counts only the ports that opened.
    if (openError != 0) return openError;
    ++opens;
    lastBaud = baud;
    port = std::make_unique<ScriptedPort>(*this);
    return 0;
}

}  // namespace dlvtest
