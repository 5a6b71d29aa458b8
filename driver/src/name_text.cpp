/*
 * Validates user-typed names with a length cap and a per-byte check that refuses control bytes,
 * semicolon, comma and both quote marks, and turns blanks into underscores.
 */
#include "name_text.h"

namespace hv7418::nametext {

bool isAcceptedChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    return c != ';' && c != ',' && c != '"' && c != '\'';
}

bool isAcceptedName(std::string_view text) {
    if (text.size() > MAX_NAME_LENGTH) return false;
    for (char c : text) {
        if (!isAcceptedChar(c)) return false;
    }
    return true;
}

void replaceBlanksExceptLast(std::string& text) {
    if (text.empty()) return;
    // Stops before the last index, so "a b " becomes "a_b ".
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == ' ') text[i] = '_';
    }
}

void replaceAllBlanks(std::string& text) {
    for (char& c : text) {
        if (c == ' ') c = '_';
    }
}

}  // namespace hv7418::nametext
