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

// Full scale in ohms of the meter's range index 1..7 (200 mOhm .. 200 kOhm);
// 0 for any other index.
double AutoRangeMaximum(int rangeIndex);

// The comparator's limits are shown in a unit chosen by the measuring range:
// range 1 (200 mOhm) in mOhm, ranges 5..7 (2 kOhm .. 200 kOhm) in kOhm, every
// other range (automatic included) in Ohm.
double LimitToDisplay(int range, double ohms);
double LimitFromDisplay(int range, double shown);
// "Value in mOhm", "Value in Ohm" or "Value in kOhm".
std::string LimitUnitText(int range);
// The unit alone: "mOhm", "Ohm" or "kOhm".
const char* LimitUnit(int range);
// The same on screen, UTF-8: "mΩ", "Ω" or "kΩ".
const char* LimitUnitLabel(int range);

// 1 when the limit values are in strict order for limitCount (four limits:
// under < low < high < over; otherwise low < high); else shows the message
// titled "Error-Message :" and returns -1.
int CheckLimitOrder(Platform& platform, const LimitSettings& limits);

// The envelope report as the meter answered it, stored in the model: a first
// field "ENVELOPE CLEARED" (compared over at most 30 characters) makes all
// three texts "Cleared", else each is rewritten into display form.
void ApplyEnvelopeReport(EnvelopeSettings& envelope);

}  // namespace dlv
