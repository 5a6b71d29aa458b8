#pragma once
// Value texts of the meter in display form, and the comparator's limit texts.

#include <string>

#include "config/device_config.h"

namespace dlv {

class Platform;

// Rewrites a meter value text such as "12.345MOHM" into display form
// ("12.345 mOhm") and returns the value in ohms. The first two characters are
// never taken as unit; a text without a unit letter is left as it is and its
// leading number returned.
double ValueTextToOhms(std::string& text);

// The same on a fixed text field of the model; the result is cut to the field.
template <std::size_t N>
double ValueTextToOhms(FixedText<N>& text) {
    std::string s = text.str();
    const double ohms = ValueTextToOhms(s);
    text = s;
    return ohms;
}

// One limit value in ohms as number and unit ("123.46 kOhm", "15.00 Ohm").
std::string FormatLimitValue(double ohms);

// Rebuilds overLimitText, highLimitText ("R>...") and lowLimitText,
// underLimitText ("R<...") from the four limit values.
void FormatLimitTexts(LimitSettings& limits);

// 1 when the limit values are in strict order for limitCount (four limits:
// under < low < high < over; otherwise low < high); else shows the message
// titled "Error-Message :" and returns -1.
int CheckLimitOrder(Platform& platform, const LimitSettings& limits);

}  // namespace dlv
