// Shapes of measured value texts.
#include "hv7418/value_shape.h"

#include <cmath>
#include <string>

#include "hv7418/measure_status.h"
#include "hv7418/ranges.h"

namespace hv7418 {

namespace {
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

// Scans spaces, an optional sign, integer digits, and an optional point with its digits, then more
// spaces; whatever is left is the unit. For example, " -12.345 kOhm" gives number true, decimals 3
// and unit "kOhm". A text whose number starts with '.' returns early with decimals and unit left
// at their defaults, as does a text with digits but no point for decimals.
MeterValueShape Meter_ValueShapeOf(std::string_view text) {
    MeterValueShape shape;
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (pos >= text.size()) return shape;
    if (text[pos] == '.') {
        shape.number = true;
        return shape;
    }
    if (!isDigit(text[pos])) return shape;
    shape.number = true;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t point = ++pos;
        while (pos < text.size() && isDigit(text[pos])) ++pos;
        shape.decimals = static_cast<int>(pos - point);
    }
    while (pos < text.size() && text[pos] == ' ') ++pos;
    shape.unit = text.substr(pos);
    return shape;
}

double Meter_RangeFullScale(int rangeIndex) {
    const MeterRange* range = Meter_Range(rangeIndex);
    // An index Meter_Range does not know gives a full scale of 0.0.
    return range ? range->fullScale : 0.0;
}

namespace {
// The smallest range that holds the value of the text.
int naturalRange(std::string_view text) {
    const double ohms = std::fabs(Meter_ParseOhmValue(std::string(text)));
    int range = 1;
    while (range < METER_RANGE_COUNT && ohms >= Meter_RangeFullScale(range)) ++range;
    return range;
}
}  // namespace

int Meter_NaturalDecimals(std::string_view text) {
    // naturalRange returns an index from 1 to METER_RANGE_COUNT, and that index is passed straight
    // to Meter_Range.
    return Meter_Range(naturalRange(text))->decimals;
}

}  // namespace hv7418
