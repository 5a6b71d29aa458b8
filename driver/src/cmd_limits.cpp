// Comparator limits, class counters and the envelope function.
#include <limits>

#include "hv7418/limits_logger.h"
#include "hv7418/measure_status.h"

#include "cmd_common.h"
#include "command_tables.h"

namespace hv7418 {

using cmd::checkSetting;
using cmd::enter;
using cmd::queryInt;
using cmd::sendAll;
using cmd::splitFields;
using textnum::equalsNoCase;
using textnum::format;
using textnum::leadingInt;

namespace {

// Asks the meter whether it took the new limits. A leading 0 gives 330,
// returned only: the last status keeps the 0 of the successful query.
MeterStatus acknowledgeLimits(MeterHandle handle) {
    // A transport failure is returned before the reply is read. Otherwise a reply whose leading
    // integer is 0 becomes the refusal code, and any other leading integer counts as taken.
    std::string reply;
    if (MeterStatus s = Meter_Query(handle, "CALC:LIM:ACKNOWLEDGE?", reply)) return s;
    return leadingInt(reply) == 0 ? METER_ERR_LIMIT_NOT_ACK : 0;
}

// Queries each command in turn and converts the reply to ohms.
template <size_t N>
MeterStatus queryOhms(MeterHandle handle, const char* const (&commands)[N],
                      double* const (&outputs)[N]) {
    // One Replies object runs all the queries, so status() gives the combined result. Both array
    // parameters share N, so a query list and an output list of different lengths will not
    // compile.
    cmd::Replies replies(handle);
    // Query i always fills output i, so the order of commands must match the order of outputs.
    for (size_t i = 0; i < N; ++i) replies(commands[i], cmd::asOhms(*outputs[i]));
    return replies.status();
}

// The comparator report "label n,label n,...": each item's label word is
// dropped and the integer after it is written; a missing item leaves its
// output unwritten.
template <size_t N>
MeterStatus queryReport(MeterHandle handle, int* const (&counters)[N]) {
    std::string reply;
    if (MeterStatus s = Meter_Query(handle, "CALC:LIM:REP?", reply)) return s;
    // Items past N are ignored. With fewer than N items, the later counters keep whatever the
    // caller had in them.
    const auto items = splitFields(reply);
    for (size_t i = 0; i < N && i < items.size(); ++i) {
        std::string_view item = items[i];
        // Leading blanks are skipped before the label is found. For the item "LOW 3", labelStart
        // is 0, labelEnd is 3, and " 3" goes to leadingInt.
        const size_t labelStart = item.find_first_not_of(' ');
        const size_t labelEnd =
            labelStart == std::string_view::npos ? item.size() : item.find(' ', labelStart);
        *counters[i] = labelEnd == std::string_view::npos ? 0 : leadingInt(item.substr(labelEnd));
    }
    // Success is reported even when no item could be parsed. Only the query itself can fail here.
    return 0;
}

}  // namespace

MeterStatus Meter_ConfigureLimitCheck(MeterHandle handle, int state, int relative, int faultMode) {
    if (MeterStatus s = enter(handle)) return s;
    // All three values are checked before anything is sent, so one bad argument leaves the meter
    // unchanged. The error code is the argument's position, negated.
    if (MeterStatus s = checkSetting(Setting::LimitCheckState, state, -2)) return s;
    if (MeterStatus s = checkSetting(Setting::LimitRelative, relative, -3)) return s;
    if (MeterStatus s = checkSetting(Setting::FaultMode, faultMode, -4)) return s;
    // faultMode is used as an index into the fault-mode command table only after checkSetting has
    // accepted it.
    return sendAll(handle, {format("CALC:LIM:STAT %i", state), format("CALC:LIM:REL %i", relative),
                            Meter_CommandTables().faultMode[faultMode]});
}

MeterStatus Meter_SetLimitCount(MeterHandle handle, int count) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkSetting(Setting::LimitCount, count, -2)) return s;
    return Meter_WriteCommand(handle, format("CALC:LIM:COUN %i", count));
}

MeterStatus Meter_GetLimitCheckConfig(MeterHandle handle, int& state, int& relative,
                                      int& faultMode) {
    if (MeterStatus s = enter(handle)) return s;
    // Three queries are chained on one Replies object. The fault mode must be one of two valid
    // choices, and status() reports the combined result.
    return cmd::Replies(handle)("CALC:LIM:STAT?", cmd::asInt(state))("CALC:LIM:REL?",
                                                                     cmd::asInt(relative))(
               "calc:lim:faul?", cmd::asTwoValuedChoice(faultMode, Setting::FaultMode))
        .status();
}

MeterStatus Meter_GetLimitCount(MeterHandle handle, int& count) {
    if (MeterStatus s = enter(handle)) return s;
    // Strict: two or four limits, nothing else.
    return cmd::Replies(handle)("CALC:LIM:COUN?",
                                [&count](std::string_view reply, bool strict) {
                                    // In lenient mode any reply is taken, and its leading integer
                                    // is stored unchecked.
                                    if (!strict) {
                                        count = textnum::leadingInt(reply);
                                        return true;
                                    }
                                    // The whole reply must be one integer, and that integer must
                                    // be a value LimitCount accepts. A reply of "4" is stored; "3"
                                    // or "4x" returns false and leaves count unwritten.
                                    const auto value =
                                        cmd::wholeInt(reply, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max());
                                    if (!value || !Meter_SettingTakes(Setting::LimitCount, *value))
                                        return false;
                                    count = *value;
                                    return true;
                                })
        .status();
}

MeterStatus Meter_SetTwoLimits(MeterHandle handle, double lower, double upper) {
    if (MeterStatus s = enter(handle)) return s;
    // Each limit is checked before anything is sent. Lower reports -2 and upper reports -3.
    if (MeterStatus s = cmd::checkWireReal(lower, -2)) return s;
    if (MeterStatus s = cmd::checkWireReal(upper, -3)) return s;
    // The count command goes first in the same batch as the two limit values. The first failing
    // send stops the batch, and then no acknowledgement is asked for.
    if (MeterStatus s = sendAll(handle, {"CALC:LIM:COUN 2", format("CALC:LIM:LOW %f", lower),
                                         format("CALC:LIM:UPP %f", upper)}))
        return s;
    // The acknowledgement is asked for only after all three commands were sent, and its result is
    // the function's result.
    return acknowledgeLimits(handle);
}

MeterStatus Meter_GetTwoLimits(MeterHandle handle, double& lower, double& upper) {
    if (MeterStatus s = enter(handle)) return s;
    // The query order matches outputs, so lower gets the LOW reply and upper gets the UPP reply.
    static const char* const queries[] = {"CALC:LIM:LOW?", "CALC:LIM:UPP?"};
    double* const outputs[] = {&lower, &upper};
    return queryOhms(handle, queries, outputs);
}

MeterStatus Meter_SetFourLimits(MeterHandle handle, double gw1, double gw2, double gw3,
                                double gw4) {
    if (MeterStatus s = enter(handle)) return s;
    const double values[] = {gw1, gw2, gw3, gw4};
    for (int i = 0; i < 4; ++i) {
        // The error code follows the argument position: gw1 gives -2 and gw4 gives -2 - 3 = -5.
        if (MeterStatus s = cmd::checkWireReal(values[i], -2 - i)) return s;
    }
    // Four limit values are set only after the count command switches to four, all in one batch
    // that stops at the first failing send.
    if (MeterStatus s =
            sendAll(handle, {"CALC:LIM:COUN 4", format("CALC:LIM:GW1 %f", gw1),
                             format("CALC:LIM:GW2 %f", gw2), format("CALC:LIM:GW3 %f", gw3),
                             format("CALC:LIM:GW4 %f", gw4)}))
        return s;
    return acknowledgeLimits(handle);
}

MeterStatus Meter_GetFourLimits(MeterHandle handle, double& gw1, double& gw2, double& gw3,
                                double& gw4) {
    if (MeterStatus s = enter(handle)) return s;
    static const char* const queries[] = {"CALC:LIM:GW1?", "CALC:LIM:GW2?", "CALC:LIM:GW3?",
                                          "CALC:LIM:GW4?"};
    double* const outputs[] = {&gw1, &gw2, &gw3, &gw4};
    return queryOhms(handle, queries, outputs);
}

MeterStatus Meter_GetTwoLimitReport(MeterHandle handle, int& count1, int& count2, int& count3) {
    if (MeterStatus s = enter(handle)) return s;
    // The two-limit report fills three counters; the four-limit report below fills five.
    int* const counters[] = {&count1, &count2, &count3};
    return queryReport(handle, counters);
}

MeterStatus Meter_GetFourLimitReport(MeterHandle handle, int& count1, int& count2, int& count3,
                                     int& count4, int& count5) {
    if (MeterStatus s = enter(handle)) return s;
    int* const counters[] = {&count1, &count2, &count3, &count4, &count5};
    return queryReport(handle, counters);
}

MeterStatus Meter_ClearLimitReport(MeterHandle handle) {
    if (MeterStatus s = enter(handle)) return s;
    // The command is sent as is, with no arguments to check.
    return Meter_WriteCommand(handle, "CALC:LIM:CLE");
}

MeterStatus Meter_SetLimitCheckState(MeterHandle handle, int state) {
    if (MeterStatus s = enter(handle)) return s;
    // This applies the same check and command as the state part of Meter_ConfigureLimitCheck,
    // without touching the relative or fault-mode settings.
    if (MeterStatus s = checkSetting(Setting::LimitCheckState, state, -2)) return s;
    return Meter_WriteCommand(handle, format("CALC:LIM:STAT %i", state));
}

MeterStatus Meter_SetEnvelopeState(MeterHandle handle, int state) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkSetting(Setting::EnvelopeState, state, -2)) return s;
    return Meter_WriteCommand(handle, format("SENS:ENV:STAT %i", state));
}

MeterStatus Meter_GetEnvelopeState(MeterHandle handle, int& state) {
    if (MeterStatus s = enter(handle)) return s;
    return queryInt(handle, "SENS:ENV:STAT?", state);
}

MeterStatus Meter_GetEnvelopeReport(MeterHandle handle, std::string& field1, std::string& field2,
                                    std::string& rest) {
    if (MeterStatus s = enter(handle)) return s;
    std::string reply;
    // The reply is split only after the query succeeded. On failure the three outputs are left
    // unwritten.
    if (MeterStatus s = Meter_Query(handle, "SENS:ENV:REP:DATA?", reply)) return s;
    // First field up to the first comma, second up to the next, third the
    // rest of the reply (commas included); missing fields are empty.
    const size_t first = reply.find(',');
    // With no comma, substr(0, npos) copies the whole reply into field1.
    field1 = reply.substr(0, first);
    if (first == std::string::npos) {
        field2.clear();
        rest.clear();
        return 0;
    }
    // Tracing "a,b,c,d": first is 1, second is 3, field2 is substr(2, 1) = "b", and rest is "c,d".
    // For "a,b", second is npos, field2 is "b" and rest is empty.
    const size_t second = reply.find(',', first + 1);
    field2 = reply.substr(first + 1,
                          second == std::string::npos ? std::string::npos : second - first - 1);
    rest = second == std::string::npos ? std::string() : reply.substr(second + 1);
    return 0;
}

MeterStatus Meter_ClearEnvelope(MeterHandle handle) {
    if (MeterStatus s = enter(handle)) return s;
    // The command is sent as is, with no arguments to check.
    return Meter_WriteCommand(handle, "SENS:ENV:CLE");
}

}  // namespace hv7418
