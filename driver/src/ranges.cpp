// The table of the meter's measuring ranges.
#include "hv7418/ranges.h"

namespace hv7418 {

const std::array<MeterRange, METER_RANGE_COUNT>& Meter_Ranges() {
    // 20000 counts: the integer digits of each range leave the rest to the
    // decimals.
    // clang-format off
    static const std::array<MeterRange, METER_RANGE_COUNT> ranges = {{
        {1, "200 m\u03A9", "200MOHM", 0.2,      "MOHM", "mOhm", "m\u03A9", -3, 2, 2},
        {2, "2 \u03A9",    "2OHM",    2.0,      "OHM",  "Ohm",  "\u03A9",  0,  4, 4},
        {3, "20 \u03A9",   "20OHM",   20.0,     "OHM",  "Ohm",  "\u03A9",  0,  3, 2},
        {4, "200 \u03A9",  "200OHM",  200.0,    "OHM",  "Ohm",  "\u03A9",  0,  2, 2},
        {5, "2 k\u03A9",   "2KOHM",   2000.0,   "KOHM", "kOhm", "k\u03A9", 3,  4, 4},
        {6, "20 k\u03A9",  "20KOHM",  20000.0,  "KOHM", "kOhm", "k\u03A9", 3,  3, 3},
        {7, "200 k\u03A9", "200KOHM", 200000.0, "KOHM", "kOhm", "k\u03A9", 3,  2, 2},
    }};
    // clang-format on
    return ranges;
}

const MeterRange* Meter_Range(int index) {
    if (index < 1 || index > METER_RANGE_COUNT) return nullptr;
    return &Meter_Ranges()[static_cast<std::size_t>(index - 1)];
}

}  // namespace hv7418
