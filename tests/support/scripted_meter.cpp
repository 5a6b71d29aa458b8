/*
 * GPIB reads are sliced out of the device's pending output by takeGpibRead. ScriptedGpibDevice
 * queues replies and counts polls and service requests. openOnInProcessBus and closeInProcessBus
 * wrap the driver reset and the back-end swap. DriverFixture queues an identification reply before
 * opening, so the open's query is answered, then empties the log.
 */
#include "scripted_meter.h"

#include "hv7418/transport/gpib.h"

namespace dlvtest {

// For example, with pending "AB\r\n", maxBytes 10 and eosByte 10, n reaches 4 and stops after the
// LF, giving out "AB\r\n" and end true. With maxBytes 2, out is "AB", "\r\n" stays pending and end
// is false.
void takeGpibRead(std::string& pending, std::string& out, std::size_t maxBytes, int eosByte,
                  bool& end) {
    size_t n = 0;
    while (n < pending.size() && n < maxBytes) {
        ++n;
        // The cast makes bytes above 127 compare correctly with an eosByte in 0..255. A negative
        // eosByte never stops the loop.
        if (eosByte >= 0 && static_cast<unsigned char>(pending[n - 1]) == eosByte) break;
    }
    out = pending.substr(0, n);
    pending.erase(0, n);
    end = pending.empty();
}

void openOnInProcessBus(std::shared_ptr<hv7418::gpib::GpibDeviceModel> device,
                        std::shared_ptr<hv7418::gpib::InProcessGpibBus>& bus,
                        hv7418::MeterHandle& handle) {
    // The reset comes before the new bus so that no session from an earlier test survives into
    // this one.
    hv7418::Meter_ResetForTests();
    bus = std::make_shared<hv7418::gpib::InProcessGpibBus>();
    bus->attach(5, std::move(device));
    hv7418::gpib::Gpib_SetBackend(bus);
    std::string identification;
    // Address 5 must match the attach above. Because ASSERT_EQ is used, a failed open returns from
    // this void function at once.
    ASSERT_EQ(hv7418::Meter_InitGpib(5, 13, 0, identification, handle), 0);
}

void closeInProcessBus() {
    hv7418::Meter_ResetForTests();
    hv7418::gpib::Gpib_SetBackend(nullptr);
}

void ScriptedGpibDevice::write(const std::string& bytes) {
    std::string line = bytes;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
}

bool ScriptedGpibDevice::read(std::string& out, std::size_t maxBytes, int eosByte, bool& end) {
    if (pending_.empty()) {
        if (replies.empty()) return false;
        // A new reply is taken only when the previous one is used up, so one reply can span
        // several short reads.
        pending_ = replies.front() + "\r\n";
        replies.pop_front();
    }
    takeGpibRead(pending_, out, maxBytes, eosByte, end);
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
    device = std::make_shared<ScriptedGpibDevice>();
    device->replies.push_back("SCRIPTED,7418,0,01.01.2012,1");
    openOnInProcessBus(device, bus, handle);
    // This clears the open's identification query from the log.
    device->lines.clear();
}

void DriverFixture::TearDown() {
    closeInProcessBus();
}

void DriverFixture::reply(std::initializer_list<std::string> texts) {
    for (const std::string& t : texts) device->replies.push_back(t);
}

}  // namespace dlvtest
