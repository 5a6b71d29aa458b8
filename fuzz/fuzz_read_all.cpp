// The read of the whole device state (config/transfer.h) against a scripted
// meter over the RS-232 framing: every reply of the read-all goes through the
// strict reply reading into the model. The first input byte chooses the
// firmware (bit 0) and the logger part (bit 1); the rest are the meter's
// replies in order, one per line. When they run out the meter falls silent
// and the read-all stops.
// Properties: no field the read changes breaks the rules of the model
// (PutBackBrokenChanges finds none), whatever the replies; a read-all that does not end as done
// leaves the model as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "config/device_config.h"
#include "config/model_rules.h"
#include "config/transfer.h"
#include "fuzz_support.h"
#include "hv7418/session.h"

namespace {

constexpr std::size_t MAX_REPLIES = 400;
constexpr std::size_t MAX_REPLY = 280;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool extended = (data[0] & 1) != 0;
    const int includeLogger = (data[0] & 2) != 0 ? 1 : 0;

    int handle = 0;
    const auto backend = dlvfuzz::OpenScriptedMeter(handle);
    FUZZ_CHECK(handle > 0);
    dlvfuzz::QueueReplies(*backend->state,
                          std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
                          MAX_REPLIES, MAX_REPLY);

    dlvfuzz::QuietPlatform platform;
    dlv::DeviceConfig config;
    config.identity.extendedFirmware = extended ? 1 : 0;
    const dlv::DeviceConfig start = config;
    const dlv::ConfigRecord before = dlv::EncodeConfigRecord(config);
    double estimate = 0;
    dlv::TransferContext context{platform, handle, config, estimate};
    context.clockSeconds = [] { return 0.0; };
    const int result = dlv::ReadDeviceState(context, includeLogger);

    // No field the read changed breaks its rule.
    dlv::DeviceConfig after = config;
    const std::vector<std::string> broken = dlv::PutBackBrokenChanges(after, start);
    if (!broken.empty()) {
        std::fprintf(stderr, "broken field: %s\n", broken.front().c_str());
        FUZZ_CHECK(broken.empty());
    }
    if (result != dlv::TRANSFER_DONE) FUZZ_CHECK(dlv::EncodeConfigRecord(config) == before);

    hv7418::Meter_ResetForTests();
    hv7418::serial::Serial_SetBackend(nullptr);
    return 0;
}
