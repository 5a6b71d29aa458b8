// Measurement settings, ranges, math and display; "IN", "AB", "FE?".

#include "command_table.h"

namespace metersim {

namespace {

const char* const AVER_WORDS[] = {"MOV", "REP"};
const char* const LOAD_WORDS[] = {"REAL", "COMP"};
const char* const MODE_WORDS[] = {"refc", "nonc", "onec", "stan"};
const char* const NPLC_WORDS[] = {"min", "med", "max", "stan"};
const char* const MATH_WORDS[] = {"OHM", "DELTA", "LIMIT"};

std::string flag(bool v) {
    return v ? "1" : "0";
}

int rangeParam(const Call& c, std::size_t i, int& out) {
    if (i >= c.params.size() || c.params[i].empty()) return ERR_MISSING_PARAM;
    int r = rangeFromWord(c.params[i]);
    if (r == 0) return ERR_ILLEGAL_VALUE;
    out = r;
    return 0;
}

int averTconSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return keywordParam(c, 0, {"MOVing", "REPeat"}, e.s.averMode);
}
int averTconGet(Engine& e, Call& c) {
    c.answer(AVER_WORDS[e.s.averMode]);
    return 0;
}
int averCountSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    SIM_CHECK(intParam(c, 0, 0, 100, e.s.averCount));
    e.m.window.clear();
    return 0;
}
int averCountGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.s.averCount));
    return 0;
}
int loadSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return keywordParam(c, 0, {"REAL", "COMPlex"}, e.s.load);
}
int loadGet(Engine& e, Call& c) {
    c.answer(LOAD_WORDS[e.s.load]);
    return 0;
}
int contSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return boolParam(c, 0, e.s.continuous);
}
int contGet(Engine& e, Call& c) {
    c.answer(flag(e.s.continuous));
    return 0;
}
int voltLimSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return boolParam(c, 0, e.s.voltageLimit);
}
int voltLimGet(Engine& e, Call& c) {
    c.answer(flag(e.s.voltageLimit));
    return 0;
}
int modeSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return keywordParam(c, 0, {"REFC", "NONC", "ONEC", "STANdard"}, e.s.measMode);
}
int modeGet(Engine& e, Call& c) {
    c.answer(MODE_WORDS[e.s.measMode]);
    return 0;
}
int nplcSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return keywordParam(c, 0, {"MINimum", "MEDium", "MAXimum", "STANdard"}, e.s.nplc);
}
int nplcGet(Engine& e, Call& c) {
    c.answer(NPLC_WORDS[e.s.nplc]);
    return 0;
}
int autoSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    SIM_CHECK(boolParam(c, 0, e.s.autoRange));
    if (!e.s.autoRange) e.m.currentRange = e.s.manualRange;
    return 0;
}
// Automatic state and the range in use: "1,20OHM".
int autoGet(Engine& e, Call& c) {
    c.answer(flag(e.s.autoRange) + "," + rangeWord(e.m.currentRange));
    return 0;
}
int manSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    SIM_CHECK(rangeParam(c, 0, e.s.manualRange));
    e.s.autoRange = false;
    e.m.currentRange = e.s.manualRange;
    return 0;
}
int manGet(Engine& e, Call& c) {
    c.answer(rangeWord(e.s.manualRange));
    return 0;
}
int rangeGet(Engine& e, Call& c) {
    c.answer(rangeWord(e.s.autoRange ? e.m.currentRange : e.s.manualRange));
    return 0;
}
int lowSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return rangeParam(c, 0, e.s.autoLow);
}
int lowGet(Engine& e, Call& c) {
    c.answer(rangeWord(e.s.autoLow));
    return 0;
}
int uppSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return rangeParam(c, 0, e.s.autoHigh);
}
int uppGet(Engine& e, Call& c) {
    c.answer(rangeWord(e.s.autoHigh));
    return 0;
}
int mathSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return keywordParam(c, 0, {"OHM", "DELTa", "LIMit"}, e.s.math);
}
int mathGet(Engine& e, Call& c) {
    c.answer(MATH_WORDS[e.s.math]);
    return 0;
}
int refSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return realParam(c, 0, -200000.0, 200000.0, e.s.reference, "OHM");
}
int refGet(Engine& e, Call& c) {
    c.answer(formatFixed(e.s.reference, 6) + "OHM");
    return 0;
}
int resSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    double v = 0.0;
    SIM_CHECK(realParam(c, 0, 0.0, 1.0, v));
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
    c.answer(e.s.resolution == 0 ? "0.0005" : "0.00005");
    return 0;
}

template <int N>
int dispSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return boolParam(c, 0, e.s.display[N]);
}
template <int N>
int dispGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.s.display[N]));
    return 0;
}
int contrastSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return realParam(c, 0, 0.0, 1.0, e.s.contrast);
}
int contrastGet(Engine& e, Call& c) {
    c.answer(formatFixed(e.s.contrast, 6));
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
// The newest measured value; nothing to send before the first one. Fetching
// takes back the value-ready bit and its event.
int fetch(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    if (!e.m.haveValue) return 0;
    c.answer(e.m.valueText);
    e.m.valueReady = false;
    e.st.operEvent = static_cast<std::uint16_t>(e.st.operEvent & ~OPER_VALUE_READY);
    return 0;
}

}  // namespace

void addMeasureCommands(CommandList& l) {
    l.insert(l.end(), {
                          {"SENSe:AVERage:TCONtrol", averTconSet},
                          {"SENSe:AVERage:TCONtrol?", averTconGet},
                          {"SENSe:AVERage:COUNt", averCountSet},
                          {"SENSe:AVERage:COUNt?", averCountGet},
                          {"SENSe:FRESistance:LOAD", loadSet},
                          {"SENSe:FRESistance:LOAD?", loadGet},
                          {"INITiate:CONTinuous", contSet},
                          {"INITiate:CONTinuous?", contGet},
                          {"SOURce:VOLTage:LIMit:STATe", voltLimSet},
                          {"SOURce:VOLTage:LIMit:STATe?", voltLimGet},
                          {"SENSe:FRESistance:MODE", modeSet},
                          {"SENSe:FRESistance:MODE?", modeGet},
                          {"SENSe:FRESistance:NPLCycles", nplcSet},
                          {"SENSe:FRESistance:NPLCycles?", nplcGet},
                          {"SENSe:FRESistance:RANGe:AUTO", autoSet},
                          {"SENSe:FRESistance:RANGe:AUTO?", autoGet},
                          {"SENSe:FRESistance:RANGe:MANual", manSet},
                          {"SENSe:FRESistance:RANGe:MANual?", manGet},
                          {"SENSe:FRESistance:RANGe?", rangeGet},
                          {"SENSe:FRESistance:RANGe:LOWer", lowSet},
                          {"SENSe:FRESistance:RANGe:LOWer?", lowGet},
                          {"SENSe:FRESistance:RANGe:UPPer", uppSet},
                          {"SENSe:FRESistance:RANGe:UPPer?", uppGet},
                          {"CALCulate:MATH:EXPRession", mathSet},
                          {"CALCulate:MATH:EXPRession?", mathGet},
                          {"SENSe:FRESistance:REFerence", refSet},
                          {"SENSe:FRESistance:REFerence?", refGet},
                          {"SENSe:FRESistance:RESolution", resSet},
                          {"SENSe:FRESistance:RESolution?", resGet},
                          {"DISPlay:RANGe", dispSet<0>},
                          {"DISPlay:RANGe?", dispGet<0>},
                          {"DISPlay:CURRent", dispSet<1>},
                          {"DISPlay:CURRent?", dispGet<1>},
                          {"DISPlay:TEMPerature", dispSet<2>},
                          {"DISPlay:TEMPerature?", dispGet<2>},
                          {"DISPlay:SAMPle", dispSet<3>},
                          {"DISPlay:SAMPle?", dispGet<3>},
                          {"DISPlay:TRIGger", dispSet<4>},
                          {"DISPlay:TRIGger?", dispGet<4>},
                          {"DISPlay:AUTO", dispSet<5>},
                          {"DISPlay:AUTO?", dispGet<5>},
                          {"DISPlay:LOAD", dispSet<6>},
                          {"DISPlay:LOAD?", dispGet<6>},
                          {"DISPlay:MEASure", dispSet<7>},
                          {"DISPlay:MEASure?", dispGet<7>},
                          {"DISPlay:CONTrast", contrastSet},
                          {"DISPlay:CONTrast?", contrastGet},
                          {"IN", initiate},
                          {"AB", abortCmd},
                          {"FE?", fetch},
                      });
}

}  // namespace metersim
