// Texts of the command line and the test options: sample lists and faults.

#include <cctype>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "metersim/link_faults.h"
#include "metersim/options.h"

namespace metersim {

namespace {

// Only space characters are trimmed; a tab stays part of the item and makes it fail to parse.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Succeeds only when from_chars reports no error and consumes the whole view, so "1.5x", a leading
// plus sign and an empty view all fail; base is ignored for floating-point types.
template <typename T>
bool number(std::string_view s, T& out, int base = 10) {
    if constexpr (std::is_floating_point_v<T>) {
        (void)base;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    } else {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
        return ec == std::errc() && p == s.data() + s.size();
    }
}

// A reading written as the meter answers it: a number and its unit word
// ("12.345MOHM", "1.2000OHM", "20.000KOHM"; letters in either case).
bool writtenReading(std::string_view item, double& ohms) {
    // Walks back over trailing letters to find where the unit starts: "1.2000OHM" gives unitAt 6,
    // number "1.2000" and unit "OHM".
    std::size_t unitAt = item.size();
    while (unitAt > 0 && std::isalpha(static_cast<unsigned char>(item[unitAt - 1]))) --unitAt;
    std::string unit(item.substr(unitAt));
    for (char& ch : unit) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // An unknown or absent unit leaves scale at 0.0 and rejects the item, so a bare number such as
    // "1.5" falls through to the plain-number branch.
    double scale = 0.0;
    if (unit == "MOHM") scale = 0.001;
    if (unit == "OHM") scale = 1.0;
    if (unit == "KOHM") scale = 1000.0;
    double value = 0.0;
    if (scale == 0.0 || !number(item.substr(0, unitAt), value)) return false;
    // "12.345MOHM" gives 12.345 × 0.001 = 0.012345 ohms.
    ohms = value * scale;
    return true;
}

}  // namespace

// "1.5,1.6,>>>,open,fault:08,12.345MOHM": ohms, overrange, open sense leads,
// a fault with the resistance status bits in hexadecimal, a reading with the
// text the meter answers for it.
std::vector<Sample> parseSampleList(const std::string& text, bool* ok) {
    std::vector<Sample> out;
    bool good = true;
    std::string_view rest = text;
    // A trailing comma ends the loop without an extra item, but an empty item between two commas
    // fails both parses and marks the list bad.
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view item = trimmed(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        Sample s;
        // "over" is accepted as a second spelling of ">>>".
        if (item == ">>>" || item == "over") {
            s.overrange = true;
        } else if (item == "open") {
            s.faultBits = 0x40;
        } else if (item.substr(0, 6) == "fault:") {
            unsigned v = 0;
            // After the first failure, short-circuiting skips further checks, yet every item, bad
            // ones included, is still appended as a sample.
            good = good && number(item.substr(6), v, 16) && v <= 0xFF;
            s.faultBits = static_cast<std::uint8_t>(v);
        } else if (writtenReading(item, s.ohms)) {
            // The item is kept exactly as written, letter case included.
            s.text = std::string(item);
        } else {
            good = good && number(item, s.ohms);
        }
        out.push_back(s);
    }
    // An empty list also counts as a failure; the parsed samples are returned either way, and ok
    // may be null.
    if (ok) *ok = good && !out.empty();
    return out;
}

// Only named faults are changed in faults. A null text counts as empty and succeeds. The first bad
// item returns false, but items before it are already applied.
bool parseLinkFaults(const char* text, LinkFaults& faults) {
    std::string_view rest = text ? text : "";
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view item = trimmed(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        // Empty items are skipped here, unlike in sample lists.
        if (item.empty()) continue;
        std::size_t eq = item.find('=');
        std::string_view name = item.substr(0, eq);
        if (name == "nak-on") {
            // "nak-on" needs a non-empty value after '='; the command is stored in upper case.
            if (eq == std::string_view::npos || eq + 1 == item.size()) return false;
            faults.nakCommand = std::string(item.substr(eq + 1));
            for (char& ch : faults.nakCommand)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            continue;
        }
        // A bare name means 1, so "nak" sets nak to 1 and "cut=3" sets cut to 3; "nak=" fails
        // because the empty value does not parse, and negative values and unknown names fail too.
        int value = 1;
        if (eq != std::string_view::npos && !number(item.substr(eq + 1), value)) return false;
        if (value < 0) return false;
        if (name == "nak")
            faults.nak = value;
        else if (name == "eot")
            faults.eot = value;
        else if (name == "silence")
            faults.silence = value;
        else if (name == "garbage")
            faults.garbage = value;
        else if (name == "cut")
            faults.cut = value;
        else if (name == "drop")
            faults.dropAfter = value;
        else if (name == "pull")
            faults.pullAfter = value;
        else
            return false;
    }
    return true;
}

}  // namespace metersim
