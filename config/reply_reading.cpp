/*
 * Reads meter reply text strictly: each reader trims blanks, accepts the text only when all of it
 * has the expected shape, and returns std::nullopt otherwise. WholeInt parses its digits itself
 * into a 64-bit value before the range check. Real, Ohms and RangeName take their values from the
 * driver's textnum and Meter_ helpers, and Ohms calls the driver only after Real has accepted the
 * same text.
 */
#include "config/reply_reading.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "config/model_rules.h"
#include "hv7418/measure_status.h"
#include "hv7418/textnum.h"

namespace dlv::reply {

namespace {

// Only the blank character is removed, from both ends; any other character stays and is judged by
// the reader.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// True for an empty text too, so Real accepts a number with no unit word after it.
bool Letters(std::string_view text) {
    for (const char ch : text)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return false;
    return true;
}

}  // namespace

std::optional<int> WholeInt(std::string_view text, int lowest, int highest) {
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // At most ten digits: 9999999999 still fits the 64-bit accumulator, so the range check below
    // sees the exact value. An empty text or a lone sign fails here.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
    }
    if (negative) value = -value;
    // Example: "-5" with lowest 0 gives -5 < 0, so the result is nullopt.
    if (value < lowest || value > highest) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<int> WholeInt(std::string_view text) {
    return WholeInt(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

std::optional<double> Real(std::string_view text) {
    text = Trimmed(text);
    std::size_t consumed = 0;
    const double value = hv7418::textnum::leadingReal(text, consumed);
    // consumed 0 means no number at the start. Whatever follows the number must be letters only,
    // so "4.0MA" leaves "MA" and passes. isfinite rejects infinities and NaN.
    if (consumed == 0 || !Letters(text.substr(consumed)) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> Ohms(std::string_view text) {
    text = Trimmed(text);
    // Real checks the shape first, so the driver's parser only sees a number with at most a letter
    // unit after it.
    if (!Real(text)) return std::nullopt;
    // Bounded before anything is computed from it (the limit texts).
    const double ohms = hv7418::Meter_ParseOhmValue(std::string(text));
    if (std::fabs(ohms) > MAX_REAL_MAGNITUDE) return std::nullopt;
    return ohms;
}

std::optional<int> Word(std::string_view text, std::initializer_list<const char*> words) {
    text = Trimmed(text);
    int index = 0;
    for (const char* word : words) {
        if (hv7418::textnum::equalsNoCase(text, word)) return index;
        ++index;
    }
    return std::nullopt;
}

std::optional<int> RangeName(std::string_view text) {
    const int index = hv7418::Meter_RangeIndexFromText(std::string(Trimmed(text)));
    // The driver's index 0 counts as no range name.
    if (index == 0) return std::nullopt;
    return index;
}

}  // namespace dlv::reply
