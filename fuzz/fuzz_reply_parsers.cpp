// The reply parsers of the driver, reached the way the program reaches them:
// an operation queries a scripted meter over the RS-232 framing and parses
// what comes back. The first input byte chooses the operation, the rest are
// its replies, one per line (ETX removed, so each arrives whole).
// Properties: an output taken from a keyword lies in its keyword list or is
// left as it was; counters are written only for the items the reply holds;
// texts cut from a reply are pieces of it and keep their limits; a status
// register turns into the status of its highest bit.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "hv7418/hv7418.h"

namespace {

using namespace hv7418;

constexpr int UNSET = -12345;
constexpr std::size_t MAX_REPLIES = 24;
constexpr std::size_t MAX_REPLY = 250;
constexpr std::size_t MAX_RECORD_FIELD = 15;

std::vector<std::string> SplitReplies(std::string_view input) {
    std::vector<std::string> replies;
    std::size_t start = 0;
    while (start <= input.size() && replies.size() < MAX_REPLIES) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        std::string reply(input.substr(start, std::min(end - start, MAX_REPLY)));
        reply.erase(std::remove(reply.begin(), reply.end(), '\x03'), reply.end());
        replies.push_back(std::move(reply));
        start = end + 1;
    }
    return replies;
}

bool InRangeOrUnset(int value, int lowest, int highest) {
    return value == UNSET || (value >= lowest && value <= highest);
}

std::size_t FieldCount(const std::string& reply) {
    return static_cast<std::size_t>(std::count(reply.begin(), reply.end(), ',')) + 1;
}

// Counters of a comparator report: exactly the first min(N, items) are written.
template <std::size_t N>
void CheckReport(const std::array<int, N>& counters, MeterStatus status, const std::string& reply) {
    if (status != METER_SUCCESS) return;
    const std::size_t items = std::min(N, FieldCount(reply));
    for (std::size_t i = 0; i < N; ++i) FUZZ_CHECK((counters[i] != UNSET) == (i < items));
}

void Run(MeterHandle h, unsigned selector, const std::vector<std::string>& replies,
         const dlvfuzz::ScriptedMeterState& meter) {
    const std::string& first = replies.front();
    switch (selector) {
        case 0: {  // status register: the highest bit of the low byte decides
            int reg = UNSET;
            const MeterStatus s = Meter_GetResistanceStatus(h, reg);
            if (reg == UNSET) break;
            int expected = METER_SUCCESS;
            for (int bit = 7; bit >= 0 && expected == METER_SUCCESS; --bit)
                if (reg & (1 << bit)) expected = METER_ERR_TCOMP + (7 - bit);
            FUZZ_CHECK(s == expected);
            break;
        }
        case 1: {
            std::array<int, 3> c{UNSET, UNSET, UNSET};
            CheckReport(c, Meter_GetTwoLimitReport(h, c[0], c[1], c[2]), first);
            break;
        }
        case 2: {
            std::array<int, 5> c{UNSET, UNSET, UNSET, UNSET, UNSET};
            CheckReport(c, Meter_GetFourLimitReport(h, c[0], c[1], c[2], c[3], c[4]), first);
            break;
        }
        case 3: {  // the envelope report's three parts are the reply again
            std::string f1 = "x", f2 = "x", rest = "x";
            if (Meter_GetEnvelopeReport(h, f1, f2, rest) != METER_SUCCESS) break;
            const std::size_t commas = FieldCount(first) - 1;
            if (commas == 0) {
                FUZZ_CHECK(f1 == first && f2.empty() && rest.empty());
            } else if (commas == 1) {
                FUZZ_CHECK(f1 + "," + f2 == first && rest.empty());
            } else {
                FUZZ_CHECK(f1 + "," + f2 + "," + rest == first);
            }
            break;
        }
        case 4: {  // a logger record: value whole, date and time fields cut
            std::string value, date, time;
            if (Meter_ReadLoggerRecord(h, 0, 1, value, date, time) != METER_SUCCESS) break;
            FUZZ_CHECK(value == first.substr(0, first.find(',')));
            FUZZ_CHECK(date.size() <= 3 * MAX_RECORD_FIELD + 2);
            FUZZ_CHECK(time.size() <= 4 * MAX_RECORD_FIELD + 3);
            FUZZ_CHECK(std::count(date.begin(), date.end(), '.') >= 2);
            FUZZ_CHECK(std::count(time.begin(), time.end(), ':') >= 3);
            break;
        }
        case 5: {
            int avgMode = UNSET, avgCount = UNSET, load = UNSET, cont = UNSET, vlim = UNSET,
                mode = UNSET, nplc = UNSET;
            Meter_GetMeasurementConfig(h, avgMode, avgCount, load, cont, vlim, mode, nplc);
            FUZZ_CHECK(InRangeOrUnset(avgMode, 0, 1) && InRangeOrUnset(load, 0, 1));
            FUZZ_CHECK(InRangeOrUnset(mode, 0, 3) && InRangeOrUnset(nplc, 0, 3));
            break;
        }
        case 6: {
            int range = UNSET, lower = UNSET, upper = UNSET;
            Meter_GetRange(h, range);
            Meter_GetAutoRangeLimits(h, lower, upper);
            FUZZ_CHECK(InRangeOrUnset(range, 0, 7));
            FUZZ_CHECK(InRangeOrUnset(lower, 0, 7) && InRangeOrUnset(upper, 0, 7));
            break;
        }
        case 7: {
            int function = UNSET, resolution = UNSET;
            double reference = 0;
            Meter_GetMathConfig(h, function, reference, resolution);
            FUZZ_CHECK(InRangeOrUnset(function, 0, 2) && InRangeOrUnset(resolution, 0, 1));
            break;
        }
        case 8: {
            int state = UNSET, relative = UNSET, fault = UNSET;
            Meter_GetLimitCheckConfig(h, state, relative, fault);
            FUZZ_CHECK(InRangeOrUnset(fault, 0, 1));
            break;
        }
        case 9: {
            int type = UNSET, everyN = UNSET, hours = UNSET, minutes = UNSET, seconds = UNSET;
            double delta = 0;
            Meter_GetLoggerFilter(h, 3, type, everyN, hours, minutes, seconds, delta);
            FUZZ_CHECK(InRangeOrUnset(type, 0, 5));
            break;
        }
        case 10: {  // the manual temperature is asked for only with the manual source
            int state = UNSET, source = UNSET;
            double reference = 0, manual = 0;
            const std::size_t sentBefore = meter.lines.size();
            if (Meter_GetTempCompensation(h, state, source, reference, manual) != METER_SUCCESS)
                break;
            FUZZ_CHECK(InRangeOrUnset(source, 0, 3));
            FUZZ_CHECK(meter.lines.size() - sentBefore == (source == 0 ? 4u : 3u));
            break;
        }
        case 11: {  // names are the reply's first word
            std::string block = "x", store = "x";
            if (Meter_GetLoggerBlockName(h, 4, block) == METER_SUCCESS) {
                FUZZ_CHECK(block.find(' ') == std::string::npos);
                FUZZ_CHECK(first.find(block) != std::string::npos);
            }
            if (Meter_GetStoreName(h, 4, store) == METER_SUCCESS)
                FUZZ_CHECK(store.find(' ') == std::string::npos);
            break;
        }
        case 12: {
            double value = 0;
            std::string unit = "x";
            if (Meter_FetchValue(h, value, unit) == METER_SUCCESS && unit != "x") {
                FUZZ_CHECK(unit.find(' ') == std::string::npos);
                // A value whose text does not read as the meter writes it is
                // fetched again, so the unit comes from one of the replies
                // after the status poll's.
                FUZZ_CHECK(
                    std::any_of(replies.begin() + std::min<std::ptrdiff_t>(1, replies.size()),
                                replies.end(), [&unit](const std::string& reply) {
                                    return reply.find(unit) != std::string::npos;
                                }));
            }
            break;
        }
        case 13: {
            double a = 0, b = 0, c = 0, d = 0;
            Meter_GetTwoLimits(h, a, b);
            Meter_GetFourLimits(h, a, b, c, d);
            Meter_GetPt100Scaling(h, a, b, c);
            Meter_GetInputScaling(h, 1, a, b, c, d);
            double contrast = 0, temperature = 0;
            Meter_GetDisplayContrast(h, contrast);
            Meter_ReadTemperature(h, temperature);
            break;
        }
        case 14: {
            int v[19] = {};
            Meter_GetAccessRights(h, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9],
                                  v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18]);
            std::string label;
            Meter_GetPrinterConfig(h, v[0], v[1], v[2], v[3], v[4], v[5], label, v[6], v[7], v[8]);
            Meter_GetInputRegister(h, v[0], v[1], v[2], v[3]);
            Meter_GetDisplayConfig(h, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            break;
        }
        default: {
            std::string minimum, maximum, average, deviation;
            Meter_GetLoggerStatistics(h, 2, minimum, maximum, average, deviation);
            Meter_CheckDeviceError(h);
            int size = 0, count = 0, block = 0;
            Meter_GetLoggerBlockSize(h, 2, size);
            Meter_GetLoggerCount(h, 2, count);
            Meter_GetSelectedLoggerBlock(h, block);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::vector<std::string> replies =
        SplitReplies(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    int handle = 0;
    const auto backend = dlvfuzz::OpenScriptedMeter(handle);
    FUZZ_CHECK(handle > 0);
    backend->state->replies.assign(replies.begin(), replies.end());
    Run(handle, data[0] % 16u, replies, *backend->state);
    Meter_ResetForTests();
    serial::Serial_SetBackend(nullptr);
    return 0;
}
