// Access rights, printer, setting stores, registers, date and time, key lock.
#include "hv7418/system.h"

#include "cmd_common.h"
#include "name_text.h"

namespace hv7418 {

using cmd::checkInt;
using cmd::enter;
using cmd::fieldInt;
using cmd::sendAll;
using cmd::splitFields;
using textnum::firstWord;
using textnum::format;
using textnum::leadingInt;

namespace {

// The 19 access rights in the order sent and queried: the function's
// keyword, its argument position (handle = 1) and its check code.
struct AccessRight {
    // The text placed after "acc:" in both the set command and the query.
    const char* keyword;
    // Index into the flags array of the set and the outputs array of the get.
    int position;
    // The status returned when this flag fails its check; it is not always the negative position
    // (comm sits at position 8 but reports -6).
    int code;
};
// Array order is the order in which commands are sent and queries asked; each position 2..20 and
// each code -2..-20 appears exactly once.
constexpr AccessRight accessRights[19] = {
    {"meas", 2, -2},       {"expr", 3, -3},       {"prin", 4, -4},       {"comp", 5, -5},
    {"mem", 7, -7},        {"comm", 8, -6},       {"cont", 6, -8},       {"stat", 9, -9},
    {"reg", 10, -10},      {"cal", 13, -11},      {"dat", 12, -12},      {"scal", 11, -13},
    {"date", 14, -14},     {"fast", 15, -15},     {"lim:conf", 16, -16}, {"lim:eval", 17, -17},
    {"env:conf", 18, -18}, {"env:eval", 19, -19}, {"manr", 20, -20}};

// A store name or the printer label is refused (code) when too long or when
// it holds a character that would change the command line; see name_text.h.
MeterStatus checkNameText(const std::string& text, MeterStatus code) {
    // An accepted text returns 0 and leaves the last status as it was.
    if (nametext::isAcceptedName(text)) return 0;
    Meter_SetLastStatus(code);
    return code;
}

}  // namespace

// Every flag is checked before any command goes out, so a refused flag sends nothing. Checks run
// by code rather than by table order, so the first refusal reported is the one whose code is
// closest to -2. For example, if comm (code -6) and mem (code -7) are both refused, the result is
// -6.
MeterStatus Meter_SetAccessRights(MeterHandle handle, int meas, int expr, int prin, int comp,
                                  int cont, int mem, int comm, int stat, int reg, int scal, int dat,
                                  int cal, int date, int fast, int limConf, int limEval,
                                  int envConf, int envEval, int manr) {
    if (MeterStatus s = enter(handle)) return s;
    // Flags by argument position 2..20 (0 and 1 unused).
    const int flags[21] = {0,    0,    meas,    expr,    prin,    comp,    cont,
                           mem,  comm, stat,    reg,     scal,    dat,     cal,
                           date, fast, limConf, limEval, envConf, envEval, manr};
    // Checks in the order of their codes, -2 first.
    for (int code = -2; code >= -20; --code) {
        for (const AccessRight& right : accessRights) {
            if (right.code != code) continue;
            if (MeterStatus s =
                    cmd::checkSetting(Setting::AccessRight, flags[right.position], code))
                return s;
        }
    }
    // Commands go out in table order; a failed write stops the rest, and the rights already
    // written stay set.
    for (const AccessRight& right : accessRights) {
        // For example, comm = 1 gives "acc:comm 1".
        const std::string command = format("acc:%s %d", right.keyword, flags[right.position]);
        if (MeterStatus s = Meter_WriteCommand(handle, command)) return s;
    }
    return 0;
}

// Each right is queried in table order, and its reply is read as an integer into the output at
// that right's position.
MeterStatus Meter_GetAccessRights(MeterHandle handle, int& meas, int& expr, int& prin, int& comp,
                                  int& cont, int& mem, int& comm, int& stat, int& reg, int& scal,
                                  int& dat, int& cal, int& date, int& fast, int& limConf,
                                  int& limEval, int& envConf, int& envEval, int& manr) {
    if (MeterStatus s = enter(handle)) return s;
    // Outputs by argument position 2..20.
    int* const outputs[21] = {nullptr, nullptr, &meas,    &expr,    &prin,    &comp,    &cont,
                              &mem,    &comm,   &stat,    &reg,     &scal,    &dat,     &cal,
                              &date,   &fast,   &limConf, &limEval, &envConf, &envEval, &manr};
    // The result is whatever replies.status() reports once every query has been passed to it.
    cmd::Replies replies(handle);
    for (const AccessRight& right : accessRights)
        replies(format("acc:%s?", right.keyword), cmd::asInt(*outputs[right.position]));
    return replies.status();
}

// A start of 1 sends "HCOP"; any other value that passes the Printing check sends "HCOP:ABORT".
MeterStatus Meter_Print(MeterHandle handle, int start) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = cmd::checkSetting(Setting::Printing, start, -2)) return s;
    return Meter_WriteCommand(handle, start == 1 ? "HCOP" : "HCOP:ABORT");
}

// Takes no argument besides the handle, so nothing is checked before the write.
MeterStatus Meter_AbortPrintout(MeterHandle handle) {
    if (MeterStatus s = enter(handle)) return s;
    return Meter_WriteCommand(handle, "HCOP:ABOR");
}

// All arguments are checked first, with codes -2 through -11 in argument order. The label is a
// non-const reference and is rewritten in place before it is sent.
MeterStatus Meter_ConfigurePrinter(MeterHandle handle, int tempItem, int numberItem, int labelItem,
                                   int timeItem, int dateItem, int header, std::string& label,
                                   int hours, int minutes, int seconds) {
    if (MeterStatus s = enter(handle)) return s;
    const int items[] = {tempItem, numberItem, labelItem, timeItem, dateItem};
    // Item i reports -2 - i: temp -2, number -3, label -4, time -5, date -6.
    for (int i = 0; i < 5; ++i) {
        if (MeterStatus s = cmd::checkSetting(Setting::PrintItem, items[i], -2 - i)) return s;
    }
    if (MeterStatus s = cmd::checkSetting(Setting::PrintHeader, header, -7)) return s;
    if (MeterStatus s = checkNameText(label, -8)) return s;
    if (MeterStatus s = cmd::checkSetting(Setting::PrintHours, hours, -9)) return s;
    if (MeterStatus s = cmd::checkSetting(Setting::PrintMinutes, minutes, -10)) return s;
    if (MeterStatus s = cmd::checkSetting(Setting::PrintSeconds, seconds, -11)) return s;

    // The six switches go first; if any fails, the label is left unchanged and neither the label
    // nor the time is sent.
    if (MeterStatus s = sendAll(
            handle,
            {format("HCOP:ITEM:TEMP:STAT %d", tempItem),
             format("HCOP:ITEM:NUM:STAT %d", numberItem),
             format("HCOP:ITEM:LAB:STAT %d", labelItem), format("HCOP:ITEM:TIME:STAT %d", timeItem),
             format("HCOP:ITEM:DATE:STAT %d", dateItem), format("HCOP:HEAD %d", header)}))
        return s;
    // The caller's label is changed here, and the changed text is what gets formatted into the
    // command.
    nametext::replaceAllBlanks(label);
    // Each time field is zero-padded to two digits: hours 7, minutes 5, seconds 0 gives "HCOP:TDST
    // 07,05,00".
    return sendAll(handle, {format("HCOP:ITEM:LAB:TEXT %s", label.c_str()),
                            format("HCOP:TDST %02d,%02d,%02d", hours, minutes, seconds)});
}

MeterStatus Meter_GetPrinterConfig(MeterHandle handle, int& tempItem, int& numberItem,
                                   int& labelItem, int& timeItem, int& dateItem, int& header,
                                   std::string& label, int& hours, int& minutes, int& seconds) {
    if (MeterStatus s = enter(handle)) return s;
    const char* const queries[] = {"HCOP:ITEM:TEMP:STAT?", "HCOP:ITEM:NUM:STAT?",
                                   "HCOP:ITEM:LAB:STAT?",  "HCOP:ITEM:TIME:STAT?",
                                   "HCOP:ITEM:DATE:STAT?", "HCOP:HEAD?"};
    int* const outputs[] = {&tempItem, &numberItem, &labelItem, &timeItem, &dateItem, &header};
    cmd::Replies replies(handle);
    for (int i = 0; i < 6; ++i) replies(queries[i], cmd::asInt(*outputs[i]));
    // operator() returns the Replies object, so the label query and the time query chain. The
    // single TDST reply fills hours, minutes and seconds in that order.
    replies("HCOP:ITEM:LAB:TEXT?", cmd::asWord(label))("HCOP:TDST?",
                                                       cmd::asInts({&hours, &minutes, &seconds}));
    return replies.status();
}

MeterStatus Meter_ResetPrintNumber(MeterHandle handle) {
    if (MeterStatus s = enter(handle)) return s;
    return Meter_WriteCommand(handle, "HCOP:NUM:RES");
}

// The store number is checked (-2) before the query, and the reply is read as a single word into
// name.
MeterStatus Meter_GetStoreName(MeterHandle handle, int store, std::string& name) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = cmd::checkSetting(Setting::StoreNumber, store, -2)) return s;
    return cmd::Replies(handle)(format("mem:stat:name? %d", store), cmd::asWord(name)).status();
}

// The name is checked (-3) after the store and then rewritten in place by replaceBlanksExceptLast,
// so the caller sees the sent form.
MeterStatus Meter_DefineStoreName(MeterHandle handle, int store, std::string& name) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = cmd::checkSetting(Setting::StoreNumber, store, -2)) return s;
    if (MeterStatus s = checkNameText(name, -3)) return s;
    nametext::replaceBlanksExceptLast(name);
    // The name comes before the store number: name "A" with store 3 gives "mem:stat:def A,3".
    return Meter_WriteCommand(handle, format("mem:stat:def %s,%d", name.c_str(), store));
}

MeterStatus Meter_SaveSetup(MeterHandle handle, int store) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = cmd::checkSetting(Setting::StoreNumber, store, -2)) return s;
    return Meter_WriteCommand(handle, format("*SAV %i", store));
}

MeterStatus Meter_RecallSetup(MeterHandle handle, int store) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = cmd::checkSetting(Setting::StoreNumber, store, -2)) return s;
    return Meter_WriteCommand(handle, format("*RCL %i", store));
}

// The three bits are packed most significant first: bit2 = 1, bit1 = 0, bit0 = 1 gives "REG:OUTP
// 5".
MeterStatus Meter_SetOutputRegister(MeterHandle handle, int bit2, int bit1, int bit0) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(bit2, 0, 1, -2)) return s;
    if (MeterStatus s = checkInt(bit1, 0, 1, -3)) return s;
    if (MeterStatus s = checkInt(bit0, 0, 1, -4)) return s;
    return Meter_WriteCommand(handle, format("REG:OUTP %d", 4 * bit2 + 2 * bit1 + bit0));
}

MeterStatus Meter_GetInputRegister(MeterHandle handle, int& bit3, int& bit2, int& bit1, int& bit0) {
    if (MeterStatus s = enter(handle)) return s;
    std::string reply;
    // If the query fails, the four outputs are left untouched.
    if (MeterStatus s = Meter_Query(handle, "reg:inp?", reply)) return s;
    // Only the low four bits are used. A reply of "10" gives bit3 1, bit2 0, bit1 1 and bit0 0.
    const int value = leadingInt(reply);
    bit3 = (value >> 3) & 1;
    bit2 = (value >> 2) & 1;
    bit1 = (value >> 1) & 1;
    bit0 = value & 1;
    return 0;
}

// Fields are checked in argument order with codes -2 to -7. The date is sent before the time, with
// the year first and month and day zero-padded.
MeterStatus Meter_SetDateTime(MeterHandle handle, int hour, int minute, int second, int day,
                              int month, int year) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(hour, 0, 23, -2)) return s;
    if (MeterStatus s = checkInt(minute, 0, 59, -3)) return s;
    if (MeterStatus s = checkInt(second, 0, 59, -4)) return s;
    if (MeterStatus s = checkInt(day, 1, 31, -5)) return s;
    if (MeterStatus s = checkInt(month, 1, 12, -6)) return s;
    if (MeterStatus s = checkInt(year, 1900, 3000, -7)) return s;
    return sendAll(handle, {format("syst:date %d,%02d,%02d", year, month, day),
                            format("syst:time %02d,%02d,%02d", hour, minute, second)});
}

// The lock must be 0 or 1 (-2) and is written as the number itself.
MeterStatus Meter_SetKeyLock(MeterHandle handle, int lock) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(lock, 0, 1, -2)) return s;
    return Meter_WriteCommand(handle, format("syst:kloc %d", lock));
}

}  // namespace hv7418
