#pragma once
// Reading the meter's replies strictly, for the transfers: a reply counts
// only when all of it is what the query asks for (a whole number, a word of
// its list, a number with at most a unit word after it, a list of exactly so
// many fields). The values are then taken the way the driver takes them
// (textnum, Meter_ParseOhmValue, Meter_RangeIndexFromText), so a good reply
// gives the same value either way. Internal to config/.

#include <initializer_list>
#include <optional>
#include <string_view>

namespace dlv::reply {

// The whole text (blanks around it allowed) as a decimal int within
// [lowest, highest].
std::optional<int> WholeInt(std::string_view text, int lowest, int highest);
// The whole text as an int of the int range.
std::optional<int> WholeInt(std::string_view text);
// A finite real number, optionally followed by a unit word of letters only
// ("4.0MA", "60.000OHM", "-200.0"); "nan" and "inf" do not count.
std::optional<double> Real(std::string_view text);
// A resistance with its unit word, in ohms ("12.345MOHM" is 0.012345),
// within MAX_REAL_MAGNITUDE.
std::optional<double> Ohms(std::string_view text);
// The index of the word (compared without regard to case) in words.
std::optional<int> Word(std::string_view text, std::initializer_list<const char*> words);
// A range name ("2KOHM") as its range index 1..7.
std::optional<int> RangeName(std::string_view text);
// Exactly count comma-separated fields, each read by field(); false when the
// count differs or one does not read (then nothing is written).
template <typename T, typename Read>
bool Fields(std::string_view text, std::initializer_list<T*> outputs, Read field) {
    std::optional<T> values[8];
    std::size_t n = 0;
    for (;;) {
        const std::size_t comma = text.find(',');
        if (n == outputs.size()) return false;
        values[n] = field(text.substr(0, comma));
        if (!values[n]) return false;
        ++n;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (n != outputs.size()) return false;
    std::size_t i = 0;
    for (T* out : outputs) *out = *values[i++];
    return true;
}

}  // namespace dlv::reply
