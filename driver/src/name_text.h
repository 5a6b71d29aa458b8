#pragma once
// Names and labels that the user types (logger block names, store names, the
// printer label) go into command lines as they are. A few characters would
// change what the line does, so such a name is refused before anything is
// sent:
//   ";"             ends the command; the rest would run as a second command
//   ","             starts the next argument ("DAT:STATE:DEF %s,%i")
//   '"' and "'"     open a quoted string that swallows the rest of the line
//   0x00..0x1F, 0x7F  control characters: line feed ends the line, STX, ETX,
//                   EOT, ACK and NAK break the RS-232 framing
// Accepted: every other byte (printable ASCII including the blank, and bytes
// 0x80 and above, which end neither a line nor a frame), at most 10 of them.
// Blanks are not refused; they are replaced by "_" before sending.

#include <string>
#include <string_view>

#include "hv7418/settings.h"

namespace hv7418::nametext {

inline constexpr size_t MAX_NAME_LENGTH = METER_NAME_MAX;

// True for a character that may stand in a name or label.
bool isAcceptedChar(char c);
// True when the text has at most MAX_NAME_LENGTH characters, all accepted.
bool isAcceptedName(std::string_view text);

// Block and store names: every blank except one in the last character
// becomes "_".
void replaceBlanksExceptLast(std::string& text);
// The printer label: every blank becomes "_".
void replaceAllBlanks(std::string& text);

}  // namespace hv7418::nametext
