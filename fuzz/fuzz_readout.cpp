// The data-logger read-out (logger/readout.h) against a scripted meter over
// the RS-232 framing: the chunk and single queries, the second reading of a
// chunk whose value shapes disagree, the retry rule and the statistics. The
// first input byte chooses values only (bit 0), the statistics (bit 1), the
// extended firmware (bit 2) and the records (bits 3..7: 1..32); the rest are
// the meter's replies in order, one per line.
// Properties: the read-out runs to its end; it counts as unread exactly the
// records not read, whose fields stay empty and whose plot value is NaN; a
// record read holds a value text (a number among them with its point) and,
// with date and time, a date of ten characters (or eight as extended
// firmware sent it) and a time of eleven;
// statistics come whole or not at all, and the buffer says which; a message
// is shown exactly when values or asked-for statistics did not read; each
// query goes out at most four times (two readings, once more after a
// failure).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/device_config.h"
#include "config/readout_buffer.h"
#include "config/transfer.h"
#include "fuzz_support.h"
#include "hv7418/session.h"
#include "logger/readout.h"

namespace {

constexpr std::size_t MAX_REPLIES = 64;
constexpr std::size_t MAX_REPLY = 280;

bool HasDigit(std::string_view text) {
    return text.find_first_of("0123456789") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool valuesOnly = (data[0] & 1) != 0;
    const bool statistics = (data[0] & 2) != 0;
    const bool extended = (data[0] & 4) != 0;
    const int count = (data[0] >> 3) + 1;

    int handle = 0;
    const auto backend = dlvfuzz::OpenScriptedMeter(handle);
    FUZZ_CHECK(handle > 0);
    dlvfuzz::QueueReplies(*backend->state,
                          std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
                          MAX_REPLIES, MAX_REPLY);
    const std::size_t linesBefore = backend->state->lines.size();

    dlvfuzz::QuietPlatform platform;
    dlv::DeviceConfig config;
    config.identity.extendedFirmware = extended ? 1 : 0;
    double estimate = 0;
    dlv::TransferContext context{platform, handle, config, estimate};
    dlv::ReadoutBuffer buffer;
    const dlv::ReadoutOutcome outcome =
        dlv::RunReadout(context, {2, 1, count, valuesOnly, statistics}, buffer);

    FUZZ_CHECK(outcome.result == dlv::ReadoutOutcome::Result::Done);
    FUZZ_CHECK(outcome.total == count);
    FUZZ_CHECK(buffer.records.size() == static_cast<std::size_t>(count));
    FUZZ_CHECK(outcome.unread == buffer.unreadCount());
    for (std::size_t i = 0; i < buffer.records.size(); ++i) {
        const dlv::ReadoutRecord& r = buffer.records[i];
        if (!r.read) {
            FUZZ_CHECK(r.value.empty() && r.date.empty() && r.time.empty());
            FUZZ_CHECK(std::isnan(buffer.plotValues[i]));
            continue;
        }
        const std::string_view value = r.value.view();
        FUZZ_CHECK(!value.empty());
        if (HasDigit(value.substr(0, 2))) FUZZ_CHECK(value.find('.') != std::string_view::npos);
        if (valuesOnly) {
            FUZZ_CHECK(r.date.empty() && r.time.empty());
        } else {
            // Older firmware's two-digit year is widened; extended firmware
            // writes four digits (a single record's date is taken as sent).
            const std::size_t date = r.date.view().size();
            FUZZ_CHECK(date == 10 || (extended && date == 8));
            FUZZ_CHECK(r.time.view().size() == 11);
        }
    }
    FUZZ_CHECK(outcome.statisticsRead == (statistics && buffer.withStatistics));
    if (outcome.statisticsRead) {
        FUZZ_CHECK(!buffer.statistics.minimum.empty() && !buffer.statistics.deviation.empty());
    }
    const bool troubles = outcome.unread > 0 || (statistics && !outcome.statisticsRead);
    FUZZ_CHECK((platform.messages > 0) == troubles);

    // Each query at most twice read and once more after a failure.
    const std::size_t queries =
        dlv::PlanReadout(1, count, valuesOnly).size() + (statistics ? 4 : 0);
    FUZZ_CHECK(backend->state->lines.size() - linesBefore <= 4 * queries);

    hv7418::Meter_ResetForTests();
    hv7418::serial::Serial_SetBackend(nullptr);
    return 0;
}
