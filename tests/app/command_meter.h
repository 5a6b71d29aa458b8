#pragma once
// A GPIB meter for the start-up tests that answers by command: "*IDN?" with
// its identification, "STAT:OPER?" with the next value of a queue (silent
// when the queue is empty), every other query with otherReply (silence when
// it is empty: a transfer then stops at its first query). Every line the
// program writes is kept.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "hv7418/transport/gpib.h"
#include "hv7418/transport/gpib_inproc.h"

namespace dlvtest {

class CommandMeter final : public hv7418::gpib::GpibDeviceModel {
  public:
    std::string identification = "HALVORN,Type 7418,SN4711,V0905,CAL 05.2012";
    std::deque<std::string> operationStatus;
    std::string otherReply;
    std::vector<std::string> lines;

    void write(const std::string& bytes) override {
        std::string line = bytes;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
        if (line == "*IDN?") {
            pending_ = identification + "\r\n";
        } else if (line == "STAT:OPER?" && !operationStatus.empty()) {
            pending_ = operationStatus.front() + "\r\n";
            operationStatus.pop_front();
        } else if (line.find('?') != std::string::npos && line != "STAT:OPER?" &&
                   !otherReply.empty()) {
            pending_ = otherReply + "\r\n";
        } else {
            pending_.clear();
        }
    }
    bool read(std::string& out, std::size_t maxBytes, int, bool& end) override {
        if (pending_.empty()) return false;
        out = pending_.substr(0, maxBytes);
        pending_.erase(0, out.size());
        end = pending_.empty();
        return true;
    }
    std::uint8_t serialPoll() override { return 0; }
    bool waitForServiceRequest(int) override { return false; }
    void deviceClear() override { pending_.clear(); }
    void goToLocal() override {}

    // The lines that are one of the given commands, in order.
    std::vector<std::string> only(const std::vector<std::string>& commands) const {
        std::vector<std::string> out;
        for (const auto& line : lines) {
            for (const auto& command : commands) {
                if (line == command) out.push_back(line);
            }
        }
        return out;
    }

    // Installs a meter at the address on a fresh in-process bus.
    static std::shared_ptr<CommandMeter> install(int address) {
        auto bus = std::make_shared<hv7418::gpib::InProcessGpibBus>();
        auto meter = std::make_shared<CommandMeter>();
        bus->attach(address, meter);
        hv7418::gpib::Gpib_SetBackend(bus);
        return meter;
    }

  private:
    std::string pending_;
};

}  // namespace dlvtest
