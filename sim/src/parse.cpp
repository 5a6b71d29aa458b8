// Texts of the command line and the test options: sample lists and faults.

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "metersim/link_faults.h"
#include "metersim/options.h"

namespace metersim {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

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

}  // namespace

// "1.5,1.6,>>>,open,fault:08": ohms, overrange, open sense leads, a fault
// with the resistance status bits in hexadecimal.
std::vector<Sample> parseSampleList(const std::string& text, bool* ok) {
    std::vector<Sample> out;
    bool good = true;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view item = trimmed(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        Sample s;
        if (item == ">>>" || item == "over") {
            s.overrange = true;
        } else if (item == "open") {
            s.faultBits = 0x40;
        } else if (item.substr(0, 6) == "fault:") {
            unsigned v = 0;
            good = good && number(item.substr(6), v, 16) && v <= 0xFF;
            s.faultBits = static_cast<std::uint8_t>(v);
        } else {
            good = good && number(item, s.ohms);
        }
        out.push_back(s);
    }
    if (ok) *ok = good && !out.empty();
    return out;
}

bool parseLinkFaults(const char* text, LinkFaults& faults) {
    std::string_view rest = text ? text : "";
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view item = trimmed(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        if (item.empty()) continue;
        std::size_t eq = item.find('=');
        std::string_view name = item.substr(0, eq);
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
