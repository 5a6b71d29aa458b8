#pragma once
// The shape of a measured value text as the meter writes it: a number with
// its point, the unit of its range ("MOHM", "OHM", "KOHM") and the decimals
// the range and the resolution give. RS-232 replies carry no check, so a byte
// lost inside a value text leaves a well-framed reply with another number
// ("1.2345OHM" arriving as "1.235OHM" or "12345OHM"); its shape gives it
// away. The logger read-out judges the values of a chunk by it, where a
// record can be asked for again by its number. A live value is not judged:
// the meter's next answer may be another value, and the layout of a live
// value beyond its number and unit word is the meter's.

#include <string_view>

namespace hv7418 {

struct MeterValueShape {
    bool number = false;    // the text starts with a number (blanks and a sign skipped)
    int decimals = -1;      // digits after the point; -1 without a point
    std::string_view unit;  // what follows the number and its blanks
};

// "1.2306OHM" -> number, 4 decimals, "OHM". Texts that are not a number
// ("EMPTY", "PASS") have no shape; a point with no digit before it is a
// number that lost its first digit (no decimals).
MeterValueShape Meter_ValueShapeOf(std::string_view text);

// Full scale of a range index 1..7 in ohms (0.2 ... 200000); 0 otherwise.
double Meter_RangeFullScale(int rangeIndex);

// The decimals the meter writes for a value of this size in the smallest
// range that holds it (the one automatic ranging picks) at resolution 0;
// resolution 1 writes one more.
int Meter_NaturalDecimals(std::string_view text);

}  // namespace hv7418
