// Measurement settings, ranges, math and display; "IN", "AB", "FE?".

#include "command_table.h"

namespace metersim {

namespace {

// Automatic state and the range in use: "1,20OHM".
int autoGet(Engine& e, Call& c) {
    // The first field reports whether automatic ranging is on. The range part is always
    // currentRange, the range in use, whichever mode is active.
    c.answer(std::string(e.s.autoRange ? "1," : "0,") + rangeWord(e.m.currentRange));
    return 0;
}
int rangeGet(Engine& e, Call& c) {
    // With automatic ranging on, this answers the range in use. Otherwise it answers the stored
    // manual range.
    c.answer(rangeWord(e.s.autoRange ? e.m.currentRange : e.s.manualRange));
    return 0;
}
int resSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    double v = 0.0;
    SIM_CHECK(realParam(c, 0, 0.0, 1.0, v));
    // The parsed number is compared exactly, so "0.0005" gives setting 0 and "5e-5" gives setting
    // 1. A value such as 0.001 passes the 0..1 limit but is refused as an illegal value.
    if (v == 0.0005) {
        e.s.resolution = 0;
    } else if (v == 0.00005) {
        e.s.resolution = 1;
    } else {
        return ERR_ILLEGAL_VALUE;
    }
    return 0;
}
int resGet(Engine& e, Call& c) {
    // Any resolution setting other than 0 reads back as the finer step.
    c.answer(e.s.resolution == 0 ? "0.0005" : "0.00005");
    return 0;
}

int initiate(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.initiate();
    return 0;
}
int abortCmd(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.abortMeasurement();
    return 0;
}
// The newest measured value; nothing to send before the first one, nor, for
// a meter that hands each value out once, after it was fetched. Fetching
// takes back the value-ready bit and its event.
int fetch(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    // Before the first value there is no answer at all, and no error either.
    if (!e.m.haveValue) return 0;
    // In Once mode a value that was already fetched has valueReady false, so a repeated FE? gets
    // no answer until valueReady is set again.
    if (e.opt.fetch == FetchMode::Once && !e.m.valueReady) return 0;
    c.answer(e.m.valueText);
    e.m.valueReady = false;
    // The cast is needed because & with ~ promotes the operands to int.
    e.st.operEvent = static_cast<std::uint16_t>(e.st.operEvent & ~OPER_VALUE_READY);
    return 0;
}

// This hook runs after a new average count is stored, so averaging starts again from an empty
// window under the new count.
void clearAverage(Engine& e, int) {
    e.m.window.clear();
}
void useManualRange(Engine& e, int) {
    // Switching automatic ranging off puts the manual range into use at once. Switching it on
    // leaves currentRange as it was.
    if (!e.s.autoRange) e.m.currentRange = e.s.manualRange;
}
// Choosing a range switches automatic ranging off.
void switchToManualRange(Engine& e, int) {
    e.s.autoRange = false;
    e.m.currentRange = e.s.manualRange;
}

}  // namespace

void addMeasureCommands(CommandList& l) {
    using namespace rows;
    // clang-format off
    l.properties.insert(l.properties.end(), {
        keyword("SENSe:AVERage:TCONtrol", FIELD(s.averMode), {"MOVing", "REPeat"}, {"MOV", "REP"}),
        integer("SENSe:AVERage:COUNt", FIELD(s.averCount), 0, 100).then(clearAverage),
        keyword("SENSe:FRESistance:LOAD", FIELD(s.load), {"REAL", "COMPlex"}, {"REAL", "COMP"}),
        flag("INITiate:CONTinuous", FIELD(s.continuous)),
        flag("SOURce:VOLTage:LIMit:STATe", FIELD(s.voltageLimit)),
        keyword("SENSe:FRESistance:MODE", FIELD(s.measMode),
                {"REFC", "NONC", "ONEC", "STANdard"}, {"refc", "nonc", "onec", "stan"}),
        keyword("SENSe:FRESistance:NPLCycles", FIELD(s.nplc),
                {"MINimum", "MEDium", "MAXimum", "STANdard"}, {"min", "med", "max", "stan"}),
        flag("SENSe:FRESistance:RANGe:AUTO", FIELD(s.autoRange)).setOnly().then(useManualRange),
        range("SENSe:FRESistance:RANGe:MANual", FIELD(s.manualRange)).then(switchToManualRange),
        range("SENSe:FRESistance:RANGe:LOWer", FIELD(s.autoLow)),
        range("SENSe:FRESistance:RANGe:UPPer", FIELD(s.autoHigh)),
        keyword("CALCulate:MATH:EXPRession", FIELD(s.math),
                {"OHM", "DELTa", "LIMit"}, {"OHM", "DELTA", "LIMIT"}),
        real("SENSe:FRESistance:REFerence", FIELD(s.reference), {-200000.0, 200000.0, "OHM"}, 6),
        flag("DISPlay:RANGe", FIELD(s.display[0])),
        flag("DISPlay:CURRent", FIELD(s.display[1])),
        flag("DISPlay:TEMPerature", FIELD(s.display[2])),
        flag("DISPlay:SAMPle", FIELD(s.display[3])),
        flag("DISPlay:TRIGger", FIELD(s.display[4])),
        flag("DISPlay:AUTO", FIELD(s.display[5])),
        flag("DISPlay:LOAD", FIELD(s.display[6])),
        flag("DISPlay:MEASure", FIELD(s.display[7])),
        real("DISPlay:CONTrast", FIELD(s.contrast), {0.0, 1.0}, 6),
    });
    // RANGe:AUTO is a set-only property, so its query falls to autoGet here. The range query has
    // no property at all, so rangeGet answers it.
    l.handlers.insert(l.handlers.end(), {
        {"SENSe:FRESistance:RANGe:AUTO?", autoGet},
        {"SENSe:FRESistance:RANGe?", rangeGet},
        {"SENSe:FRESistance:RESolution", resSet},
        {"SENSe:FRESistance:RESolution?", resGet},
        {"IN", initiate},
        {"AB", abortCmd},
        {"FE?", fetch},
    });
    // clang-format on
}

}  // namespace metersim
