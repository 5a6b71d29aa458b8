#pragma once
// The meter's identification and the rules read from the command line.

#include <string>
#include <string_view>
#include <vector>

namespace dlv {

struct MeterIdentity;

// Cuts the "*IDN?" reply at commas into idn1..idn5, in order; each field keeps
// at most its capacity minus one characters (29, 49, 14, 14, 17); missing
// fields are empty. extendedFirmware is left as it is.
void SplitIdentification(std::string_view reply, MeterIdentity& identity);

// Whether an "*IDN?" reply reads as a meter's identification: printable
// text (no control or non-ASCII bytes) of comma-separated fields whose first
// two (maker and model) are not empty. An empty reply, or junk from a peer
// that is no meter, does not.
bool IdentificationReads(std::string_view reply);

// The firmware generation from identification field 4: the two characters at
// positions 3 and 4 read as a number Y (leading blanks skipped, stops at the
// first non-digit, no digit is 0). Y = 97: true when the characters at 1 and 2
// read as a month >= 4. Y > 97 or Y < 50: true. Else false.
bool ComputeExtendedFirmware(std::string_view idn4);
// Sets identity.extendedFirmware from its idn4.
void UpdateExtendedFirmware(MeterIdentity& identity);

// The output-cycling option: exactly one argument whose first five characters
// are "messe" regardless of letter case. args excludes the program name.
bool OutputCyclingOption(const std::vector<std::string>& args);

}  // namespace dlv
