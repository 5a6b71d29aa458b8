/*
 * Turns the property rows and handler lists into one table of compiled headers, then runs each
 * incoming message against that table. commandList fills the rows once from the six add functions.
 * compiled then builds one entry per handler, followed by one or two entries per property: its set
 * command and its query, depending on its access. Engine::execute checks the message, splits the
 * header from the comma-separated parameters, runs the first entry whose keywords match, queues
 * any nonzero result as an error and keeps an answer as the pending reply. The helpers at the end
 * check single parameters and return 0 or an error number.
 */
#include "command_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace metersim {

namespace {

struct Keyword {
    // Capitals, digits, '*' and '?' of the pattern keyword: "FRESistance" gives "FRES".
    std::string shortForm;  // capitals of the pattern
    // The whole keyword upper-cased: "FRESistance" gives "FRESISTANCE".
    std::string longForm;   // the whole keyword, in capitals
};

// A header of the table: a handler, or a property's set command or query.
struct CompiledCommand {
    std::vector<Keyword> keywords;
    bool query = false;
    Handler handler = nullptr;
    // Points into the rows held by commandList's static list, which is never changed after it is
    // built.
    const Property* property = nullptr;

    int run(Engine& e, Call& c) const {
        if (handler != nullptr) return handler(e, c);
        return query ? queryProperty(*property, e, c) : setProperty(*property, e, c);
    }
};

std::vector<Keyword> compilePattern(std::string_view pattern, bool& query) {
    // A trailing "?" marks a query. A leading colon is dropped so that ":SENS" and "SENS" compile
    // alike.
    query = !pattern.empty() && pattern.back() == '?';
    if (query) pattern.remove_suffix(1);
    if (!pattern.empty() && pattern.front() == ':') pattern.remove_prefix(1);
    std::vector<Keyword> out;
    std::size_t start = 0;
    // The <= bound also yields a keyword after a trailing colon and one keyword for an empty
    // pattern, so "*IDN" becomes one keyword and "A:B" becomes two.
    while (start <= pattern.size()) {
        std::size_t colon = pattern.find(':', start);
        if (colon == std::string_view::npos) colon = pattern.size();
        std::string_view node = pattern.substr(start, colon - start);
        Keyword k;
        for (char ch : node) {
            // Lower-case letters go only into the long form, which is what lets an input stop
            // anywhere between the short and the long form.
            if (std::isupper(static_cast<unsigned char>(ch)) ||
                std::isdigit(static_cast<unsigned char>(ch)) || ch == '*' || ch == '?') {
                k.shortForm += ch;
            }
            k.longForm += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        out.push_back(std::move(k));
        start = colon + 1;
    }
    return out;
}

bool keywordMatches(const Keyword& k, std::string_view input) {
    // The input must be at least as long as the short form and no longer than the long form, and
    // must be a beginning of the long form. With FRESistance, "fres" and "FRESIST" match, "FRE" is
    // too short and "FREQ" differs.
    if (input.size() < k.shortForm.size() || input.size() > k.longForm.size()) return false;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(input[i])) != k.longForm[i]) return false;
    }
    return true;
}

bool matches(const CompiledCommand& c, std::string_view header) {
    bool query = !header.empty() && header.back() == '?';
    // A query never matches a set command, and a set command never matches a query.
    if (query != c.query) return false;
    if (query) header.remove_suffix(1);
    if (!header.empty() && header.front() == ':') header.remove_prefix(1);
    std::size_t start = 0;
    for (std::size_t i = 0; i < c.keywords.size(); ++i) {
        // The header ran out of keywords before the pattern did.
        if (start > header.size()) return false;
        std::size_t colon = header.find(':', start);
        bool last = i + 1 == c.keywords.size();
        // The header must have exactly as many colon-separated keywords as the pattern: too few
        // colons fail before the last keyword, and an extra colon fails at it.
        if (colon == std::string_view::npos) {
            if (!last) return false;
            colon = header.size();
        } else if (last) {
            return false;
        }
        if (!keywordMatches(c.keywords[i], header.substr(start, colon - start))) return false;
        start = colon + 1;
    }
    return true;
}

const CommandList& commandList() {
    // The list is built once, on first use; C++ makes this static initialisation happen only once
    // even across threads.
    static const CommandList list = [] {
        CommandList l;
        addMeasureCommands(l);
        addTemperatureCommands(l);
        addLimitCommands(l);
        addLoggerCommands(l);
        addSystemCommands(l);
        addStatusCommands(l);
        return l;
    }();
    return list;
}

const std::vector<CompiledCommand>& compiled() {
    static const std::vector<CompiledCommand> table = [] {
        std::vector<CompiledCommand> t;
        // All handlers come before all properties, and findCommand takes the first match, so a
        // handler takes precedence over a property with the same header.
        for (const CommandSpec& spec : commandList().handlers) {
            CompiledCommand c;
            c.keywords = compilePattern(spec.pattern, c.query);
            c.handler = spec.handler;
            t.push_back(std::move(c));
        }
        for (const Property& p : commandList().properties) {
            std::string pattern = p.pattern;
            // A set entry is made unless the property is query-only.
            if (p.access != Access::QueryOnly) {
                CompiledCommand c;
                c.keywords = compilePattern(pattern, c.query);
                c.property = &p;
                t.push_back(std::move(c));
            }
            // A query entry is made unless the property is set-only.
            if (p.access != Access::SetOnly) {
                CompiledCommand c;
                c.keywords = compilePattern(pattern + "?", c.query);
                c.property = &p;
                t.push_back(std::move(c));
            }
        }
        return t;
    }();
    return table;
}

const CompiledCommand* findCommand(std::string_view header) {
    // A linear scan through the table, returning the first entry that matches in table order.
    for (const CompiledCommand& c : compiled()) {
        if (matches(c, header)) return &c;
    }
    return nullptr;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

bool Engine::execute(std::string_view message) {
    // The reply is cleared first, so a failed command or a set command leaves no answer pending.
    replyPending = false;
    reply.clear();
    message = trim(message);
    // A blank message succeeds with no reply and no error.
    if (message.empty()) return true;
    for (char ch : message) {
        // Trimming already removed surrounding blanks, CR and LF, so any control character still
        // present other than tab gives an error.
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') {
            pushError(ERR_INVALID_CHARACTER);
            return false;
        }
    }
    // The header ends at the first blank or tab, and everything after it is the parameter text.
    std::size_t blank = message.find_first_of(" \t");
    std::string_view header = message.substr(0, blank);
    std::string_view rest =
        blank == std::string_view::npos ? std::string_view{} : trim(message.substr(blank));
    const CompiledCommand* command = findCommand(header);
    if (command == nullptr) {
        pushError(ERR_UNDEFINED_HEADER);
        return false;
    }
    Call call;
    if (!rest.empty()) {
        std::size_t start = 0;
        // The text is split at every comma, so "1,,2" gives an empty middle parameter and a
        // trailing comma gives an empty last one. The helpers report empty parameters as missing.
        while (true) {
            std::size_t comma = rest.find(',', start);
            std::string_view p =
                rest.substr(start, comma == std::string_view::npos ? rest.npos : comma - start);
            call.params.emplace_back(trim(p));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    int err = command->run(*this, call);
    if (err != 0) {
        pushError(err);
        return false;
    }
    // Only a command that answered leaves a reply pending.
    if (call.replied) {
        reply = std::move(call.reply);
        replyPending = true;
    }
    return true;
}

// --- parameter helpers

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

std::string twoDigits(int v) {
    // Pads to at least two digits and keeps the sign in front: 5 gives "05", -5 gives "-05", 123
    // gives "123".
    std::string s = std::to_string(v < 0 ? -v : v);
    if (s.size() < 2) s.insert(0, 1, '0');
    return v < 0 ? "-" + s : s;
}

int paramCount(const Call& c, std::size_t n) {
    // Too few parameters report a missing parameter, and too many report a parameter not allowed.
    if (c.params.size() < n) return ERR_MISSING_PARAM;
    if (c.params.size() > n) return ERR_PARAM_NOT_ALLOWED;
    return 0;
}

int intParam(const Call& c, std::size_t i, int lo, int hi, int& out) {
    if (i >= c.params.size() || c.params[i].empty()) return ERR_MISSING_PARAM;
    const std::string& p = c.params[i];
    const char* first = p.data();
    const char* last = p.data() + p.size();
    // A leading plus is skipped by hand because std::from_chars does not accept one.
    if (*first == '+') ++first;
    long v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    // If the text is not a plain integer, or is too large for long, it is read again as a real
    // number. "5.0" gives 5, "1e2" gives 100, and "5.5" is an illegal value.
    if (ec != std::errc() || ptr != last) {
        // A real with only zeros after the point is an integer too ("5.0").
        double d = 0.0;
        auto [p2, e2] = std::from_chars(first, last, d);
        if (e2 != std::errc() || p2 != last || d != std::floor(d)) return ERR_ILLEGAL_VALUE;
        // The range is checked on the double before the cast to int, so a huge value is reported
        // out of range instead of overflowing the conversion.
        if (d < lo || d > hi) return ERR_OUT_OF_RANGE;
        out = static_cast<int>(d);
        return 0;
    }
    if (v < lo || v > hi) return ERR_OUT_OF_RANGE;
    out = static_cast<int>(v);
    return 0;
}

int realParam(const Call& c, std::size_t i, double lo, double hi, double& out,
              std::string_view allowedSuffix) {
    if (i >= c.params.size() || c.params[i].empty()) return ERR_MISSING_PARAM;
    const std::string& p = c.params[i];
    const char* first = p.data();
    const char* last = p.data() + p.size();
    if (*first == '+') ++first;
    double v = 0.0;
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc()) return ERR_ILLEGAL_VALUE;
    // Trailing text is allowed only if, upper-cased, it equals the allowed suffix: with "OHM",
    // both "20ohm" and "20OHM" are accepted.
    if (ptr != last) {
        std::string suffix = upper(std::string_view(ptr, static_cast<std::size_t>(last - ptr)));
        if (allowedSuffix.empty() || suffix != allowedSuffix) return ERR_ILLEGAL_VALUE;
    }
    // std::from_chars accepts "inf" and "nan", so these are refused here.
    if (!std::isfinite(v)) return ERR_ILLEGAL_VALUE;
    if (v < lo || v > hi) return ERR_OUT_OF_RANGE;
    out = v;
    return 0;
}

int boolParam(const Call& c, std::size_t i, bool& out) {
    if (i >= c.params.size() || c.params[i].empty()) return ERR_MISSING_PARAM;
    std::string p = upper(c.params[i]);
    // Only ON, OFF, 1 and 0 are accepted, in any letter case.
    if (p == "ON" || p == "1") {
        out = true;
    } else if (p == "OFF" || p == "0") {
        out = false;
    } else {
        return ERR_ILLEGAL_VALUE;
    }
    return 0;
}

int boolParam(const Call& c, std::size_t i, int& out) {
    bool v = false;
    SIM_CHECK(boolParam(c, i, v));
    out = v ? 1 : 0;
    return 0;
}

int keywordParam(const Call& c, std::size_t i, const std::vector<const char*>& words, int& out) {
    if (i >= c.params.size() || c.params[i].empty()) return ERR_MISSING_PARAM;
    int index = 0;
    for (const char* w : words) {
        bool q = false;
        // Each word is compiled like a header keyword, so "MOVing" accepts MOV through MOVING. A
        // word with a colon compiles to more than one keyword and never matches.
        std::vector<Keyword> k = compilePattern(w, q);
        if (k.size() == 1 && keywordMatches(k[0], c.params[i])) {
            out = index;
            return 0;
        }
        ++index;
    }
    return ERR_ILLEGAL_VALUE;
}

int rangeParam(const Call& c, std::size_t i, int& out) {
    if (i >= c.params.size() || c.params[i].empty()) return ERR_MISSING_PARAM;
    int r = rangeFromWord(c.params[i]);
    if (r == 0) return ERR_ILLEGAL_VALUE;
    out = r;
    return 0;
}

int nameParam(const Call& c, std::size_t i, std::string& out) {
    // Only an absent parameter counts as missing; an empty name is stored as given.
    if (i >= c.params.size()) return ERR_MISSING_PARAM;
    const std::string& p = c.params[i];
    if (p.size() > static_cast<std::size_t>(NAME_LEN_MAX)) return ERR_TOO_MUCH_DATA;
    // Blanks and control characters cannot be part of a name; 8-bit
    // characters can. An empty name is allowed.
    for (char ch : p) {
        if (static_cast<unsigned char>(ch) < 0x21 || ch == 0x7F) return ERR_ILLEGAL_VALUE;
    }
    out = p;
    return 0;
}

}  // namespace metersim
