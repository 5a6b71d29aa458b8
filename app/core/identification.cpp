#include "identification.h"

#include <cctype>

#include "config/device_config.h"

namespace dlv {

namespace {

// The decimal number at the start of text the way atoi reads it.
int leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return negative ? -value : value;
}

std::string_view twoChars(std::string_view text, std::size_t position) {
    if (position >= text.size()) return {};
    return text.substr(position, 2);
}

}  // namespace

void SplitIdentification(std::string_view reply, MeterIdentity& identity) {
    std::string_view fields[5];
    std::size_t start = 0;
    for (int i = 0; i < 5; ++i) {
        if (start > reply.size()) break;
        const std::size_t comma = reply.find(',', start);
        if (comma == std::string_view::npos) {
            fields[i] = reply.substr(start);
            start = reply.size() + 1;
        } else {
            fields[i] = reply.substr(start, comma - start);
            start = comma + 1;
        }
    }
    // FixedText keeps at most its capacity minus one characters.
    identity.idn1 = fields[0];
    identity.idn2 = fields[1];
    identity.idn3 = fields[2];
    identity.idn4 = fields[3];
    identity.idn5 = fields[4];
}

bool ComputeExtendedFirmware(std::string_view idn4) {
    const int year = leadingNumber(twoChars(idn4, 3));
    if (year == 97) return leadingNumber(twoChars(idn4, 1)) >= 4;
    return year > 97 || year < 50;
}

void UpdateExtendedFirmware(MeterIdentity& identity) {
    identity.extendedFirmware = ComputeExtendedFirmware(identity.idn4.view()) ? 1 : 0;
}

bool OutputCyclingOption(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].size() < 5) return false;
    static constexpr char word[] = "messe";
    for (std::size_t i = 0; i < 5; ++i) {
        if (std::tolower(static_cast<unsigned char>(args[0][i])) != word[i]) return false;
    }
    return true;
}

}  // namespace dlv
