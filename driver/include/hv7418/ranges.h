#pragma once
// The meter's seven measuring ranges, 200 mOhm to 200 kOhm: one table of
// everything the program knows of each (its name on screen, its keyword on
// the wire, its full scale, the unit and decimals of the values it gives).
// Range index 0 is automatic ranging, not a range of this table.

#include <array>

namespace hv7418 {

struct MeterRange {
    int index;              // 1..7
    const char* label;      // on screen, UTF-8: "200 mΩ"
    const char* keyword;    // on the wire: "200MOHM"
    double fullScale;       // ohms
    const char* unit;       // the unit of its values on the wire: "MOHM", "OHM", "KOHM"
    const char* unitText;   // that unit in plain letters: "mOhm", "Ohm", "kOhm"
    const char* unitLabel;  // that unit on screen, UTF-8: "mΩ", "Ω", "kΩ"
    int unitPower;          // ohms per unit as a power of ten: -3, 0, 3
    int decimals;           // decimals of its values at resolution 0 (one more at resolution 1)
    // Decimals of a comparator limit text in its decade (from half its full
    // scale up to half the next one's): those of its values, but two in the
    // 20 Ohm decade.
    int limitDecimals;
};

inline constexpr int METER_RANGE_COUNT = 7;
inline constexpr const char* AUTOMATIC_RANGE_LABEL = "Automatic";

const std::array<MeterRange, METER_RANGE_COUNT>& Meter_Ranges();
// The range of an index 1..7; nullptr for any other (0: automatic ranging).
const MeterRange* Meter_Range(int index);

}  // namespace hv7418
