// Value texts as the meter writes them: the number in the unit of its range
// ("MOHM" is milliohm), with the digits the resolution gives.

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine.h"

namespace metersim {

namespace {
// The table is indexed by range minus one, for ranges 1 to RANGE_COUNT. The entries must stay
// upper case, because rangeFromWord compares them against the input after upper-casing it.
const char* const RANGE_WORDS[RANGE_COUNT] = {"200MOHM", "2OHM",   "20OHM",  "200OHM",
                                              "2KOHM",   "20KOHM", "200KOHM"};
}

// Each range step is a factor of ten: range 1 gives 0.2 Ohm, range 4 gives 200, range 7 gives
// 200000. The argument is not checked, so range 0 yields 0.02.
double rangeFullScale(int range) {
    return 0.2 * std::pow(10.0, range - 1);
}

const char* rangeWord(int range) {
    // A range outside 1..RANGE_COUNT gives empty text instead of reading past the table.
    if (range < 1 || range > RANGE_COUNT) return "";
    return RANGE_WORDS[range - 1];
}

// Matches case-insensitively and returns the 1-based range, or 0 when no word matches; "2kohm"
// gives 5. Comparing sizes first keeps "2OHMX" from matching "2OHM" as a prefix.
int rangeFromWord(std::string_view word) {
    for (int r = 1; r <= RANGE_COUNT; ++r) {
        std::string_view w = RANGE_WORDS[r - 1];
        if (w.size() != word.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < w.size() && same; ++i) {
            same = std::toupper(static_cast<unsigned char>(word[i])) == w[i];
        }
        if (same) return r;
    }
    return 0;
}

std::string formatFixed(double value, int decimals) {
    char buf[64];
    // Infinity and NaN become 0, so to_chars never writes "inf" or "nan".
    if (!std::isfinite(value)) value = 0.0;
    // Avoid "-0.000" for values that round to zero.
    double scale = std::pow(10.0, decimals);
    // Example: -0.0004 with 3 decimals; round(-0.4) is -0.0, which compares equal to 0.0, so the
    // value becomes +0 and prints "0.000".
    if (std::round(value * scale) == 0.0) value = 0.0;
    auto [ptr, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    return std::string(buf, ptr);
}

std::string formatReading(double ohms, int range, int resolution, bool sign) {
    // Unit and integer digits of the range: 200 mOhm -> mOhm with three
    // integer digits, 2 Ohm -> one, ... ; 20000 counts at resolution 0,
    // 200000 at resolution 1.
    const char* unit = range == 1 ? "MOHM" : (range <= 4 ? "OHM" : "KOHM");
    double value = range == 1 ? ohms * 1000.0 : (range <= 4 ? ohms : ohms / 1000.0);
    int intDigits = 3;
    switch (range) {
        case 1:
            intDigits = 3;
            break;
        case 2:
            intDigits = 1;
            break;
        case 3:
            intDigits = 2;
            break;
        case 4:
            intDigits = 3;
            break;
        case 5:
            intDigits = 1;
            break;
        case 6:
            intDigits = 2;
            break;
        default:
            intDigits = 3;
            break;
    }
    // Range 3 has 2 integer digits, giving 3 decimals, or 4 at resolution 1; 12.3456 Ohm then
    // prints "12.346OHM" at resolution 0.
    int decimals = 5 - intDigits + (resolution == 1 ? 1 : 0);
    std::string text = formatFixed(value, decimals);
    // Only non-negative texts get a '+', so zero with sign set prints "+0.000OHM".
    if (sign && text[0] != '-') text.insert(0, 1, '+');
    return text + unit;
}

std::string formatOhms(double ohms) {
    double a = std::fabs(ohms);
    const char* unit = "OHM";
    double value = ohms;
    if (a < 1.0) {
        unit = "MOHM";
        value = ohms * 1000.0;
    } else if (a >= 1000.0) {
        unit = "KOHM";
        value = ohms / 1000.0;
    }
    double av = std::fabs(value);
    // The unit follows the magnitude alone, not the range: 0.5 Ohm becomes 500 MOHM with 2
    // decimals ("500.00MOHM"), and 1234.5 Ohm becomes "1.2345KOHM".
    int intDigits = av < 10.0 ? 1 : (av < 100.0 ? 2 : 3);
    // At 1000 kOhm and above the digits come from log10: 2500000 Ohm is 2500 kOhm, floor(3.39)+1
    // gives 4 digits and so 1 decimal; from 5 digits on no decimals are printed.
    if (av >= 1000.0) intDigits = static_cast<int>(std::floor(std::log10(av))) + 1;
    int decimals = intDigits >= 5 ? 0 : 5 - intDigits;
    return formatFixed(value, decimals) + unit;
}

}  // namespace metersim
