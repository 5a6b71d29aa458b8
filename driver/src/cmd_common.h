#pragma once
// Small pieces shared by the command operations: the entry sequence, argument
// checks that return their code, sending a list of commands in order, and the
// splitting of comma-separated replies.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "hv7418/session.h"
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

// A real that has no range of its own and goes on the wire as "%f": it must
// be finite, and at most 1e15 in magnitude (beyond that its six decimals, and
// soon its last digits, hold nothing a double carries, and the text outgrows
// the command buffer).
inline constexpr double WIRE_REAL_MAX = 1e15;
inline MeterStatus checkWireReal(double value, MeterStatus code) {
    return checkReal(value, -WIRE_REAL_MAX, WIRE_REAL_MAX, code);
}

// Entry of every operation: last status := 0, then the handle check (-1).
inline MeterStatus enter(MeterHandle handle) {
    Meter_SetLastStatus(0);
    return checkInt(handle, 1, METER_MAX_SESSIONS, -1);
}

// Sends the commands in order and stops at the first failure.
inline MeterStatus sendAll(MeterHandle handle, std::initializer_list<std::string> commands) {
    for (const std::string& command : commands) {
        if (MeterStatus s = Meter_WriteCommand(handle, command); s != 0) return s;
    }
    return 0;
}

// A query whose reply is read as a leading integer / real into out; out is
// written only when the query succeeded.
inline MeterStatus queryInt(MeterHandle handle, const std::string& command, int& out) {
    std::string reply;
    if (MeterStatus s = Meter_Query(handle, command, reply)) return s;
    out = textnum::leadingInt(reply);
    return 0;
}
inline MeterStatus queryReal(MeterHandle handle, const std::string& command, double& out) {
    std::string reply;
    if (MeterStatus s = Meter_Query(handle, command, reply)) return s;
    out = textnum::leadingReal(reply);
    return 0;
}

// The reply split at every comma (a reply without comma is one field).
std::vector<std::string_view> splitFields(std::string_view reply);

// Reads field i of fields as a leading integer / real into out; a missing
// field leaves out unwritten.
void fieldInt(const std::vector<std::string_view>& fields, size_t i, int& out);
void fieldReal(const std::vector<std::string_view>& fields, size_t i, double& out);

}  // namespace hv7418::cmd
