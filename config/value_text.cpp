/*
 * Turns meter value texts into display form and ohms, and formats, scales and checks the
 * comparator's limits in the unit of a measuring range. ValueTextToOhms finds the unit after the
 * number and rewrites it, and ApplyEnvelopeReport applies it to the envelope texts. The limit
 * functions share LimitRange, so display scaling, unit names and formatted limits follow one unit
 * power.
 */
#include "config/value_text.h"

#include "hv7418/ranges.h"

#include <cctype>

#include "hv7418/textnum.h"
#include "hv7418/value_shape.h"
#include "platform/platform.h"

namespace dlv {

namespace tn = hv7418::textnum;

namespace {
// ASCII letters only, tested on the unsigned byte, so bytes 0x80 and above never count as a unit
// letter, whatever the locale.
bool IsLetter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

// The scan starts at index 2 and stops at the first letter. For "12.345MOHM" it stops at 6: "MOHM"
// lowers to "mohm", its "o" is raised to give "mOhm", the text becomes "12.345 mOhm", and 12.345 /
// 1000 = 0.012345 is returned. An upper-case M therefore reads as milli. At most 10 unit
// characters are kept.
double ValueTextToOhms(std::string& text) {
    constexpr std::size_t kMaxUnit = 10;
    std::size_t p = 2;
    while (p < text.size() && !IsLetter(text[p])) ++p;
    if (p >= text.size()) return tn::leadingReal(text);

    std::string unit = text.substr(p, kMaxUnit);
    for (char& c : unit) c = Lower(c);
    if (unit[0] == 'o') {
        unit[0] = 'O';
    } else if (unit.size() > 1 && unit[1] == 'o') {
        unit[1] = 'O';
    }
    text.resize(p);
    text += ' ';
    text += unit;

    double ohms = tn::leadingReal(text);
    // Only a leading m or k scales the number; "Ohm" or any other unit word returns it as parsed.
    if (unit[0] == 'm') {
        ohms /= 1000.0;
    } else if (unit[0] == 'k') {
        ohms *= 1000.0;
    }
    return ohms;
}

std::string FormatLimitValue(double v) {
    // The decade of the range that holds the value (from half its full scale
    // up); below 1 Ohm, negative values included, that of the 200 mOhm range.
    const hv7418::MeterRange* shown = &hv7418::Meter_Ranges().front();
    // The last range in table order whose half full scale v reaches wins. With the ranges from 200
    // mOhm up, v = 15 reaches 0.1, 1 and 10 but not 100, so the 20 Ohm range supplies the decimals
    // and unit.
    for (const hv7418::MeterRange& r : hv7418::Meter_Ranges())
        if (v >= r.fullScale / 2.0) shown = &r;
    return tn::format("%.*f %s", shown->limitDecimals, LimitToDisplay(shown->index, v),
                      shown->unitText);
}

void FormatLimitTexts(LimitSettings& limits) {
    limits.overLimitText = "R>" + FormatLimitValue(limits.overLimit);
    limits.highLimitText = "R>" + FormatLimitValue(limits.highLimit);
    limits.lowLimitText = "R<" + FormatLimitValue(limits.lowLimit);
    limits.underLimitText = "R<" + FormatLimitValue(limits.underLimit);
}

namespace {
// Limits show in the unit of the measuring range's values (mOhm in the
// 200 mOhm range, kOhm from 2 kOhm up, Ohm otherwise and for automatic
// ranging: the unit of the ranges in plain ohms).
const hv7418::MeterRange& LimitRange(int range) {
    // A range the driver knows is used as it is. Otherwise the first range in plain ohms is used,
    // and failing that the first range.
    if (const hv7418::MeterRange* r = hv7418::Meter_Range(range)) return *r;
    for (const hv7418::MeterRange& r : hv7418::Meter_Ranges())
        if (r.unitPower == 0) return r;
    return hv7418::Meter_Ranges().front();
}
int UnitPowerOfRange(int range) {
    return LimitRange(range).unitPower;
}
}  // namespace

double AutoRangeMaximum(int rangeIndex) {
    return hv7418::Meter_RangeFullScale(rangeIndex);
}

double LimitToDisplay(int range, double ohms) {
    // A negative unit power shows mOhm and a positive one kOhm, so 15000 ohms in a kOhm range
    // shows as 15. LimitFromDisplay reverses the same step.
    const int power = UnitPowerOfRange(range);
    if (power < 0) return ohms * 1000.0;
    if (power > 0) return ohms / 1000.0;
    return ohms;
}

double LimitFromDisplay(int range, double shown) {
    const int power = UnitPowerOfRange(range);
    if (power < 0) return shown / 1000.0;
    if (power > 0) return shown * 1000.0;
    return shown;
}

const char* LimitUnit(int range) {
    return LimitRange(range).unitText;
}

const char* LimitUnitLabel(int range) {
    return LimitRange(range).unitLabel;
}

std::string LimitUnitText(int range) {
    return std::string("Value in ") + LimitUnit(range);
}

int CheckLimitOrder(Platform& platform, const LimitSettings& limits) {
    // Any count other than 4 is checked as two limits. Equal values fail, because every comparison
    // is strict.
    if (limits.limitCount == 4) {
        if (limits.underLimit < limits.lowLimit && limits.lowLimit < limits.highLimit &&
            limits.highLimit < limits.overLimit)
            return 1;
        platform.message(TITLE_ERROR,
                         "Limits are inconsistent.\n\nPlease reenter limits making sure\n\n"
                         "Over Limit > High Limit,\nHigh Limit > Lower Limit\n\netc.");
        return -1;
    }
    if (limits.lowLimit < limits.highLimit) return 1;
    platform.message(TITLE_ERROR,
                     "Limits are inconsistent.\n\nPlease reenter limits making sure\n\n"
                     "High Limit > Lower Limit");
    return -1;
}

void ApplyEnvelopeReport(EnvelopeSettings& envelope) {
    // The first 30 characters are compared for equality, so only a field reading exactly "ENVELOPE
    // CLEARED" counts as cleared.
    if (envelope.envelopeText1.view().substr(0, 30) != "ENVELOPE CLEARED") {
        // The ohm values are dropped; only the rewritten texts are kept, cut to their fields.
        ValueTextToOhms(envelope.envelopeText1);
        ValueTextToOhms(envelope.envelopeText2);
        ValueTextToOhms(envelope.envelopeText3);
    } else {
        envelope.envelopeText1 = "Cleared";
        envelope.envelopeText2 = "Cleared";
        envelope.envelopeText3 = "Cleared";
    }
}

}  // namespace dlv
