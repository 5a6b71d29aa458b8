#include "config/value_text.h"

#include "hv7418/ranges.h"

#include <cctype>

#include "hv7418/textnum.h"
#include "hv7418/value_shape.h"
#include "platform/platform.h"

namespace dlv {

namespace tn = hv7418::textnum;

namespace {
bool IsLetter(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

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
    if (unit[0] == 'm') {
        ohms /= 1000.0;
    } else if (unit[0] == 'k') {
        ohms *= 1000.0;
    }
    return ohms;
}

std::string FormatLimitValue(double v) {
    if (v >= 100000.0) return tn::format("%.2f kOhm", v / 1000.0);
    if (v >= 10000.0) return tn::format("%.3f kOhm", v / 1000.0);
    if (v >= 1000.0) return tn::format("%.4f kOhm", v / 1000.0);
    if (v >= 100.0) return tn::format("%.2f Ohm", v);
    if (v >= 10.0) return tn::format("%.2f Ohm", v);
    if (v >= 1.0) return tn::format("%.4f Ohm", v);
    return tn::format("%.2f mOhm", v * 1000.0);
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
// ranging).
int UnitPowerOfRange(int range) {
    const hv7418::MeterRange* r = hv7418::Meter_Range(range);
    return r ? r->unitPower : 0;
}
}  // namespace

double AutoRangeMaximum(int rangeIndex) {
    return hv7418::Meter_RangeFullScale(rangeIndex);
}

double LimitToDisplay(int range, double ohms) {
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
    const hv7418::MeterRange* r = hv7418::Meter_Range(range);
    return r ? r->unitText : "Ohm";
}

std::string LimitUnitText(int range) {
    return std::string("Value in ") + LimitUnit(range);
}

int CheckLimitOrder(Platform& platform, const LimitSettings& limits) {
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
    if (envelope.envelopeText1.view().substr(0, 30) != "ENVELOPE CLEARED") {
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
