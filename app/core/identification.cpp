/*
 * Parses the meter's "*IDN?" reply into identification fields, checks that a reply looks like one,
 * derives the firmware generation from field 4 and reads the output-cycling option.
 */
#include "app/core/identification.h"

#include "config/device_config.h"
#include "hv7418/textnum.h"

namespace dlv {

namespace {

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
            // Setting start past the end makes the next pass break, so the remaining fields stay
            // empty; e.g. "A,B" gives "A", "B" and three empty fields.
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

bool IdentificationReads(std::string_view reply) {
    for (const char c : reply) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    const std::size_t comma = reply.find(',');
    // A leading comma means an empty maker; ",7418" fails here, while "X,7418" passes because its
    // model span is four characters.
    if (comma == std::string_view::npos || comma == 0) return false;
    const std::size_t next = reply.find(',', comma + 1);
    const std::size_t modelEnd = next == std::string_view::npos ? reply.size() : next;
    return modelEnd > comma + 1;
}

bool ComputeExtendedFirmware(std::string_view idn4) {
    // twoChars returns empty past the end, which reads as 0, so a short idn4 counts as Y = 0 and
    // gives true.
    const int year = hv7418::textnum::leadingInt(twoChars(idn4, 3));
    // E.g. idn4 "x0597": "97" is the year and "05" the month, so the result is true.
    if (year == 97) return hv7418::textnum::leadingInt(twoChars(idn4, 1)) >= 4;
    return year > 97 || year < 50;
}

void UpdateExtendedFirmware(MeterIdentity& identity) {
    identity.extendedFirmware = ComputeExtendedFirmware(identity.idn4.view()) ? 1 : 0;
}

bool OutputCyclingOption(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].size() < 5) return false;
    return hv7418::textnum::equalsNoCase(std::string_view(args[0]).substr(0, 5), "messe");
}

}  // namespace dlv
