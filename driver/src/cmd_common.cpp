/*
 * Runs a getter's queries and reads their replies. Replies sends each query through Meter_Query in
 * order and hands the reply to a Reader. The reading mode is fixed when Replies is built: lenient
 * readers store whatever leads the text and always succeed, while strict readers store only when
 * the whole text matches. The strict checks are wholeInt, wholeReal and strictOhms, and fields()
 * builds the comma-separated multi-value readers from them. splitFields, fieldInt and fieldReal
 * serve callers that pick replies apart by hand.
 */
#include "cmd_common.h"

#include <cmath>
#include <cstdint>

#include "hv7418/measure_status.h"

namespace hv7418::cmd {

namespace {

// Only blanks are trimmed; a tab or line end left in the reply makes strict reads fail.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Empty text counts as letters, so a bare number with no unit word passes wholeReal.
bool letters(std::string_view text) {
    for (const char ch : text)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return false;
    return true;
}

// The index is the word's position in the list, and the first match wins.
std::optional<int> keywordIndex(std::string_view text,
                                const std::initializer_list<const char*>& words) {
    int index = 0;
    for (const char* word : words) {
        if (textnum::equalsNoCase(text, word)) return index;
        ++index;
    }
    return std::nullopt;
}

// A resistance read strictly: the whole text one number with at most a unit
// word, whose value in ohms could go back on the wire.
std::optional<double> strictOhms(std::string_view text) {
    // Requiring firstWord to cover the whole text rejects any blank inside it after trimming.
    text = trimmed(text);
    if (!wholeReal(text) || textnum::firstWord(text).size() != text.size()) return std::nullopt;
    const double ohms = Meter_ParseOhmValue(std::string(text));
    // The negated test also rejects NaN, since fabs(NaN) <= x is false. The value is checked again
    // here because the ohm value can differ from the number wholeReal read.
    if (!(std::fabs(ohms) <= WIRE_REAL_MAX)) return std::nullopt;
    return ohms;
}

// The pointers are copied into a vector because the initializer_list's array does not outlive the
// call, while the lambda does. Take the reply "1,2" with three outputs: lenient sets the first two
// and leaves the third, while strict fails on the count. Strict collects all values before
// storing, so a bad later field leaves every output untouched.
template <typename T, typename Strict, typename Lenient>
Reader fields(std::initializer_list<T*> outputs, Strict strictField, Lenient lenientField) {
    std::vector<T*> outs(outputs);
    return [outs, strictField, lenientField](std::string_view reply, bool strict) {
        const auto parts = splitFields(reply);
        if (!strict) {
            for (std::size_t i = 0; i < outs.size() && i < parts.size(); ++i)
                *outs[i] = lenientField(parts[i]);
            return true;
        }
        if (parts.size() != outs.size()) return false;
        std::vector<T> values;
        for (const std::string_view part : parts) {
            const std::optional<T> value = strictField(part);
            if (!value) return false;
            values.push_back(*value);
        }
        for (std::size_t i = 0; i < outs.size(); ++i) *outs[i] = values[i];
        return true;
    };
}

}  // namespace

// After a failure, later queries are not sent at all. An unreadable reply is only noted, and the
// next query still goes out.
Replies& Replies::operator()(const std::string& query, const Reader& read) {
    if (failure_ != 0) return *this;
    std::string reply;
    failure_ = Meter_Query(handle_, query, reply);
    if (failure_ == 0 && !read(reply, strict_)) {
        unreadable_ = true;
        Meter_NoteUnreadableReply(query, reply);
    }
    return *this;
}

MeterStatus Replies::status() const {
    if (failure_ != 0) return failure_;
    if (!unreadable_) return METER_SUCCESS;
    // Only the unreadable case records its status here.
    Meter_SetLastStatus(METER_ERR_REPLY_UNREADABLE);
    return METER_ERR_REPLY_UNREADABLE;
}

std::optional<int> wholeInt(std::string_view text, int lowest, int highest) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // At most 10 digits keeps the int64 sum from overflowing, since 9999999999 fits easily. The
    // range check then bounds the result to int; "-2147483648" passes. A blank after the sign
    // fails, because the blank is not a digit.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
    }
    if (negative) value = -value;
    if (value < lowest || value > highest) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> wholeReal(std::string_view text) {
    text = trimmed(text);
    std::size_t consumed = 0;
    const double value = textnum::leadingReal(text, consumed);
    // "4.0MA" passes, while "4.0 MA" and "4.0MA2" fail because the text after the number must be
    // letters only.
    if (consumed == 0 || !letters(text.substr(consumed)) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

Reader asInt(int& out, int lowest, int highest) {
    return [&out, lowest, highest](std::string_view reply, bool strict) {
        if (!strict) {
            // The lenient read ignores lowest and highest.
            out = textnum::leadingInt(reply);
            return true;
        }
        const auto value = wholeInt(reply, lowest, highest);
        if (value) out = *value;
        return value.has_value();
    };
}

Reader asReal(double& out) {
    return [&out](std::string_view reply, bool strict) {
        if (!strict) {
            out = textnum::leadingReal(reply);
            return true;
        }
        const auto value = wholeReal(reply);
        if (value) out = *value;
        return value.has_value();
    };
}

Reader asOhms(double& out) {
    return [&out](std::string_view reply, bool strict) {
        if (!strict) {
            // Lenient parses the whole reply here, unlike asOhmsOfFirstWord.
            out = Meter_ParseOhmValue(std::string(reply));
            return true;
        }
        const auto value = strictOhms(reply);
        if (value) out = *value;
        return value.has_value();
    };
}

Reader asOhmsOfFirstWord(double& out) {
    return [&out](std::string_view reply, bool strict) {
        if (!strict) {
            out = Meter_ParseOhmValue(textnum::firstWord(reply));
            return true;
        }
        const auto value = strictOhms(reply);
        if (value) out = *value;
        return value.has_value();
    };
}

Reader asKeyword(int& out, std::vector<const char*> list) {
    return [&out, list](std::string_view reply, bool strict) {
        int index = 0;
        for (const char* word : list) {
            // Lenient compares the untrimmed reply, so " OFF " matches only when strict. An
            // unknown reply in lenient mode returns true without writing out.
            if (textnum::equalsNoCase(strict ? trimmed(reply) : reply, word)) {
                out = index;
                return true;
            }
            ++index;
        }
        return !strict;
    };
}

Reader asKeywordOfFirstWord(int& out, std::vector<const char*> words) {
    Reader keyword = asKeyword(out, std::move(words));
    return [keyword](std::string_view reply, bool strict) {
        // The first word is taken before either mode, so strict trimming applies to that word
        // only.
        return keyword(textnum::firstWord(reply), strict);
    };
}

namespace {
// The reply words of a choice row whose values are 0..N-1, by value.
std::vector<const char*> choiceReplies(Setting id) {
    std::vector<const char*> replies;
    for (const SettingChoice& choice : Meter_Setting(id).choices) {
        // The list stops at the first value that breaks 0,1,2,..., so a list's index always equals
        // its choice value. A row with values 0,1,5 yields two words.
        if (choice.value != static_cast<int>(replies.size())) break;
        replies.push_back(choice.reply);
    }
    return replies;
}
}  // namespace

Reader asChoice(int& out, Setting id) {
    return asKeyword(out, choiceReplies(id));
}

Reader asChoiceOfFirstWord(int& out, Setting id) {
    return asKeywordOfFirstWord(out, choiceReplies(id));
}

Reader asTwoValuedChoice(int& out, Setting id) {
    const std::vector<const char*> replies = choiceReplies(id);
    // at() throws std::out_of_range when the row gives fewer than two words.
    return asTwoValued(out, replies.at(0), replies.at(1));
}

Reader asTwoValued(int& out, const char* first, const char* second) {
    return [&out, first, second](std::string_view reply, bool strict) {
        if (!strict) {
            // Any reply not exactly equal to first, blanks included, reads as 1.
            out = textnum::equalsNoCase(reply, first) ? 0 : 1;
            return true;
        }
        const auto index = keywordIndex(trimmed(reply), {first, second});
        if (index) out = *index;
        return index.has_value();
    };
}

Reader asRange(int& out) {
    return [&out](std::string_view reply, bool strict) {
        if (!strict) {
            out = Meter_RangeIndexFromText(textnum::firstWord(reply));
            return true;
        }
        // Strict reads the whole trimmed reply rather than its first word; index 0 means an
        // unknown name.
        const int index = Meter_RangeIndexFromText(std::string(trimmed(reply)));
        if (index != 0) out = index;
        return index != 0;
    };
}

Reader asWord(std::string& out) {
    // The strict flag is ignored, so this reader never reports a reply as unreadable.
    return [&out](std::string_view reply, bool) {
        out = textnum::firstWord(reply);
        return true;
    };
}

Reader asInts(std::initializer_list<int*> outputs) {
    // Each strict field may hold any int.
    return fields<int>(
        outputs, [](std::string_view f) { return wholeInt(f, INT32_MIN, INT32_MAX); },
        [](std::string_view f) { return textnum::leadingInt(f); });
}

Reader asReals(std::initializer_list<double*> outputs) {
    return fields<double>(
        outputs, [](std::string_view f) { return wholeReal(f); },
        [](std::string_view f) { return textnum::leadingReal(f); });
}

// "a,,b" gives "a", "", "b", and an empty reply gives one empty field. The views point into reply,
// so the reply must outlive them.
std::vector<std::string_view> splitFields(std::string_view reply) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        size_t comma = reply.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(reply.substr(start));
            return fields;
        }
        fields.push_back(reply.substr(start, comma - start));
        start = comma + 1;
    }
}

void fieldInt(const std::vector<std::string_view>& fields, size_t i, int& out) {
    // An index past the end leaves out as it was.
    if (i < fields.size()) out = textnum::leadingInt(fields[i]);
}

void fieldReal(const std::vector<std::string_view>& fields, size_t i, double& out) {
    if (i < fields.size()) out = textnum::leadingReal(fields[i]);
}

}  // namespace hv7418::cmd
