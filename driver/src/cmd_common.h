#pragma once
// Small pieces shared by the command operations: the entry sequence, argument
// checks that return their code, sending a list of commands in order, and the
// splitting of comma-separated replies.

#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hv7418/session.h"
#include "hv7418/settings.h"
#include "hv7418/textnum.h"

namespace hv7418::cmd {

// Integer check: 0 when lowest <= value <= highest, else the code (and the
// last status holds it).
inline MeterStatus checkInt(int value, int lowest, int highest, MeterStatus code) {
    return Meter_CheckIntRange(value, lowest, highest, code) == 0 ? 0 : code;
}

// Real check: the same; a value that does not compare fails.
inline MeterStatus checkReal(double value, double lowest, double highest, MeterStatus code) {
    return Meter_CheckRealRange(value, lowest, highest, code) == 0 ? 0 : code;
}

// A value checked against its row of the settings table (limits, values of
// a choice, 0 or 1 of a switch): 0 when the row takes it, else the code (and
// the last status holds it).
inline MeterStatus checkSetting(Setting id, double value, MeterStatus code) {
    if (Meter_SettingTakes(id, value)) return 0;
    Meter_SetLastStatus(code);
    return code;
}

// A real that has no range of its own and goes on the wire as "%f": it must
// be finite, and at most 1e15 in magnitude (beyond that its six decimals, and
// soon its last digits, hold nothing a double carries, and the text outgrows
// the command buffer).
inline constexpr double WIRE_REAL_MAX = 1e15;
inline MeterStatus checkWireReal(double value, MeterStatus code) {
    return checkReal(value, -WIRE_REAL_MAX, WIRE_REAL_MAX, code);
}

// Entry of every operation: last status := 0, no unreadable reply, then the
// handle check (-1).
inline MeterStatus enter(MeterHandle handle) {
    Meter_SetLastStatus(0);
    Meter_ClearUnreadableReplies();
    return checkInt(handle, 1, METER_MAX_SESSIONS, -1);
}

// Sends the commands in order and stops at the first failure.
inline MeterStatus sendAll(MeterHandle handle, std::initializer_list<std::string> commands) {
    for (const std::string& command : commands) {
        if (MeterStatus s = Meter_WriteCommand(handle, command); s != 0) return s;
    }
    return 0;
}

// --- reading replies, lenient or strict (Meter_SetReplyReading) -----------------

// A reader takes a reply and, strict or not, stores what it reads; false when
// the strict reading finds the reply unreadable (nothing stored then).
using Reader = std::function<bool(std::string_view reply, bool strict)>;

// The queries of one getter, asked in order: the first that fails ends the
// getter with its status; a reply that does not read (strict reading) is
// noted and the next query goes out all the same.
class Replies {
  public:
    explicit Replies(MeterHandle handle)
        : handle_(handle), strict_(Meter_GetReplyReading() == ReplyReading::Strict) {}

    Replies& operator()(const std::string& query, const Reader& read);
    // The first failure, else METER_ERR_REPLY_UNREADABLE when a reply did not
    // read, else 0.
    // (also the last status).
    MeterStatus status() const;
    bool failed() const { return failure_ != 0; }

  private:
    MeterHandle handle_;
    bool strict_;
    MeterStatus failure_ = 0;
    bool unreadable_ = false;
};

// The whole text (blanks around it allowed) as a decimal int within
// [lowest, highest].
std::optional<int> wholeInt(std::string_view text, int lowest, int highest);
// A finite real, optionally followed by a unit word of letters only
// ("4.0MA", "-200.0").
std::optional<double> wholeReal(std::string_view text);

// An integer: lenient the leading integer of any text; strict a whole
// number within [lowest, highest].
Reader asInt(int& out, int lowest = std::numeric_limits<int>::min(),
             int highest = std::numeric_limits<int>::max());
// A real: lenient the leading real; strict wholeReal.
Reader asReal(double& out);
// A resistance in ohms (Meter_ParseOhmValue): lenient of the whole reply;
// strict one word, a finite number with at most a unit word, whose value
// could be sent back (WIRE_REAL_MAX).
Reader asOhms(double& out);
// Lenient the resistance of the reply's first word; strict as asOhms.
Reader asOhmsOfFirstWord(double& out);
// The index of the keyword that equals the whole reply (no regard to case);
// lenient an unknown reply leaves out alone, strict it does not read.
Reader asKeyword(int& out, std::vector<const char*> words);
// The same, the reply's first word compared.
Reader asKeywordOfFirstWord(int& out, std::vector<const char*> words);
// A choice of the settings table whose values are 0..N-1, read by the
// meter's reply words of the row (asKeyword; the first word with
// asKeywordOfFirstWord).
Reader asChoice(int& out, Setting id);
Reader asChoiceOfFirstWord(int& out, Setting id);
// A two-valued choice of the settings table read by asTwoValued: the reply
// word of value 0 gives 0.
Reader asTwoValuedChoice(int& out, Setting id);
// A two-valued setting: first gives 0; lenient every other reply 1, strict
// only second.
Reader asTwoValued(int& out, const char* first, const char* second);
// A range name (Meter_RangeIndexFromText): lenient of the first word, 0 for
// a name not known; strict a known name, blanks around it allowed.
Reader asRange(int& out);
// The text up to the first blank; always reads.
Reader asWord(std::string& out);
// Comma-separated fields, each read as a leading integer / real; lenient a
// missing field leaves its output; strict exactly as many fields as
// outputs, each read by asInt / asReal.
Reader asInts(std::initializer_list<int*> outputs);
Reader asReals(std::initializer_list<double*> outputs);

// A query whose reply is read as an integer / real into out (asInt,
// asReal); out is written only when the query succeeded and the reply read.
inline MeterStatus queryInt(MeterHandle handle, const std::string& command, int& out) {
    return Replies(handle)(command, asInt(out)).status();
}
inline MeterStatus queryReal(MeterHandle handle, const std::string& command, double& out) {
    return Replies(handle)(command, asReal(out)).status();
}

// The reply split at every comma (a reply without comma is one field).
std::vector<std::string_view> splitFields(std::string_view reply);

// Reads field i of fields as a leading integer / real into out; a missing
// field leaves out unwritten.
void fieldInt(const std::vector<std::string_view>& fields, size_t i, int& out);
void fieldReal(const std::vector<std::string_view>& fields, size_t i, double& out);

}  // namespace hv7418::cmd
