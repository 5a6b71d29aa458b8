#include "scripted_meter.h"

#include "hv7418/transport/gpib.h"

namespace dlvtest {

void ScriptedGpibDevice::write(const std::string& bytes) {
    std::string line = bytes;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
}

bool ScriptedGpibDevice::read(std::string& out, std::size_t maxBytes, int eosByte, bool& end) {
    if (pending_.empty()) {
        if (replies.empty()) return false;
        pending_ = replies.front() + "\r\n";
        replies.pop_front();
    }
    size_t n = 0;
    while (n < pending_.size() && n < maxBytes) {
        ++n;
        if (eosByte >= 0 && static_cast<unsigned char>(pending_[n - 1]) == eosByte) break;
    }
    out = pending_.substr(0, n);
    pending_.erase(0, n);
    end = pending_.empty();
    return true;
}

std::uint8_t ScriptedGpibDevice::serialPoll() {
    if (statusBytes.empty()) return 0;
    const std::uint8_t stb = statusBytes.front();
    statusBytes.pop_front();
    return stb;
}

bool ScriptedGpibDevice::waitForServiceRequest(int) {
    if (serviceRequests <= 0) return false;
    --serviceRequests;
    return true;
}

void DriverFixture::SetUp() {
    hv7418::Meter_ResetForTests();
    bus = std::make_shared<hv7418::gpib::InProcessGpibBus>();
    device = std::make_shared<ScriptedGpibDevice>();
    bus->attach(5, device);
    hv7418::gpib::Gpib_SetBackend(bus);
    device->replies.push_back("SCRIPTED,7418,0,01.01.2012,1");
    std::string identification;
    ASSERT_EQ(hv7418::Meter_InitGpib(5, 13, 0, identification, handle), 0);
    device->lines.clear();
}

void DriverFixture::TearDown() {
    hv7418::Meter_ResetForTests();
    hv7418::gpib::Gpib_SetBackend(nullptr);
}

void DriverFixture::reply(std::initializer_list<std::string> texts) {
    for (const std::string& t : texts) device->replies.push_back(t);
}

}  // namespace dlvtest
