/*
 * Locale-independent text and number helpers for meter commands and replies. Formatting and the
 * strtod and strtoul parses run inside inCLocale, which switches this thread to a shared C locale
 * and back, so the decimal point is always '.' whatever setlocale chose. The leading parsers read
 * a number from the start of a text after any whitespace and return 0 when no number is found. The
 * case-insensitive helpers compare byte by byte with tolower.
 */
#include "hv7418/textnum.h"

#include <cctype>
#include <charconv>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace hv7418::textnum {

namespace {

// A C locale object, independent of what the program set with setlocale().
locale_t cLocale() {
    // Created once on first use and kept for the life of the process. It is shared by all threads
    // and never freed.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Runs fn with the C locale as this thread's locale, restoring the previous.
template <typename Fn>
auto inCLocale(Fn fn) {
    // uselocale changes only the calling thread, so other threads keep their own locale while fn
    // runs.
    locale_t previous = uselocale(cLocale());
    auto result = fn();
    uselocale(previous);
    return result;
}

size_t skipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

}  // namespace

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // The arguments are walked twice, once to measure and once to write, and a va_list can be
    // consumed only once, so the first pass uses a copy.
    va_copy(copy, args);
    std::string out = inCLocale([&] {
        // A null buffer of size 0 only counts the characters. A negative count from a format error
        // yields an empty string.
        int n = std::vsnprintf(nullptr, 0, fmt, copy);
        std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
        // Size plus one covers the terminator vsnprintf writes, which lands on the byte
        // std::string keeps after its data.
        if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, args);
        return s;
    });
    va_end(copy);
    va_end(args);
    return out;
}

// %f always gives six decimals, so 1.5 becomes "1.500000".
std::string fixed6(double value) {
    return format("%f", value);
}

int leadingInt(std::string_view text) {
    size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    bool any = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        any = true;
        // Digits past ten billion are still consumed but no longer added, which keeps value within
        // long long. The clamps below then give INT_MAX or INT_MIN; for example, "-99999999999"
        // returns INT_MIN.
        if (value < 10'000'000'000LL) value = value * 10 + (text[i] - '0');
        ++i;
    }
    // No digits after the optional blanks and sign, as in "" or "-x", yields 0.
    if (!any) return 0;
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

double leadingReal(std::string_view text, size_t& consumed) {
    // strtod needs a terminated string; replies are short.
    std::string copy(text);
    return inCLocale([&] {
        char* end = nullptr;
        double v = std::strtod(copy.c_str(), &end);
        consumed = static_cast<size_t>(end - copy.c_str());
        // consumed counts every character strtod used, including leading whitespace. When it is 0
        // there was no number, and the result is forced to 0.0.
        return consumed == 0 ? 0.0 : v;
    });
}

double leadingReal(std::string_view text) {
    size_t consumed = 0;
    return leadingReal(text, consumed);
}

int leadingHex(std::string_view text) {
    std::string copy(text);
    return inCLocale([&] {
        char* end = nullptr;
        unsigned long v = std::strtoul(copy.c_str(), &end, 16);
        // Like strtoul, this accepts an optional 0x prefix. A value above INT_MAX, including the
        // wrap-around from a leading minus, clamps to INT_MAX.
        if (end == copy.c_str()) return 0;
        if (v > static_cast<unsigned long>(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        return static_cast<int>(v);
    });
}

std::string firstWord(std::string_view text) {
    size_t start = skipBlanks(text);
    size_t end = start;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    // Returns an empty string when the text is blank.
    return std::string(text.substr(start, end - start));
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

size_t findNoCase(std::string_view text, std::string_view needle) {
    // An empty needle matches at 0, as std::string_view::find does.
    if (needle.empty()) return 0;
    if (needle.size() > text.size()) return std::string_view::npos;
    // Tries each start position in turn, so the first match from the left is returned.
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (equalsNoCase(text.substr(i, needle.size()), needle)) return i;
    }
    return std::string_view::npos;
}

}  // namespace hv7418::textnum
