// Comparator (two limits or four limit values, classes and counters, fault
// mode) and the envelope.

#include "command_table.h"

namespace metersim {

namespace {

constexpr double LIMIT_MAX = 200000.0;

int stateSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return boolParam(c, 0, e.s.limitOn);
}
int stateGet(Engine& e, Call& c) {
    c.answer(e.s.limitOn ? "1" : "0");
    return 0;
}
int relSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return boolParam(c, 0, e.s.limitRel);
}
int relGet(Engine& e, Call& c) {
    c.answer(e.s.limitRel ? "1" : "0");
    return 0;
}
int faultSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return keywordParam(c, 0, {"NONE", "UPPer"}, e.s.faultMode);
}
int faultGet(Engine& e, Call& c) {
    c.answer(e.s.faultMode == 0 ? "NONE" : "UPP");
    return 0;
}
int countSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    int n = 0;
    SIM_CHECK(intParam(c, 0, 2, 4, n));
    if (n == 3) return ERR_ILLEGAL_VALUE;
    e.s.limitCount = n;
    return 0;
}
int countGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.s.limitCount));
    return 0;
}
int setLimit(Call& c, double& out) {
    SIM_CHECK(paramCount(c, 1));
    return realParam(c, 0, -LIMIT_MAX, LIMIT_MAX, out, "OHM");
}
int lowSet(Engine& e, Call& c) {
    return setLimit(c, e.s.low);
}
int uppSet(Engine& e, Call& c) {
    return setLimit(c, e.s.upp);
}
int lowGet(Engine& e, Call& c) {
    c.answer(formatOhms(e.s.low));
    return 0;
}
int uppGet(Engine& e, Call& c) {
    c.answer(formatOhms(e.s.upp));
    return 0;
}
template <int N>
int gwSet(Engine& e, Call& c) {
    return setLimit(c, e.s.gw[N]);
}
template <int N>
int gwGet(Engine& e, Call& c) {
    c.answer(formatOhms(e.s.gw[N]));
    return 0;
}

// The meter takes the limits over when they are in order (lower below
// upper; GW1 < GW2 < GW3 < GW4) and answers 1; otherwise it answers 0 and
// goes back to the limits it last took over.
int acknowledge(Engine& e, Call& c) {
    bool ok = e.s.limitCount == 4
                  ? (e.s.gw[0] < e.s.gw[1] && e.s.gw[1] < e.s.gw[2] && e.s.gw[2] < e.s.gw[3])
                  : e.s.low < e.s.upp;
    LimitSet& acc = e.m.acceptedLimits;
    if (ok) {
        acc = {e.s.low, e.s.upp, e.s.gw};
    } else {
        e.s.low = acc.low;
        e.s.upp = acc.upp;
        e.s.gw = acc.gw;
    }
    c.answer(ok ? "1" : "0");
    return 0;
}
int report(Engine& e, Call& c) {
    static const char* const WORDS[5] = {"UNDER", "LOW", "PASS", "HIGH", "OVER"};
    int first = e.s.limitCount == 4 ? 0 : 1;
    int last = e.s.limitCount == 4 ? 4 : 3;
    std::string out;
    for (int i = first; i <= last; ++i) {
        if (!out.empty()) out += ",";
        out += WORDS[i];
        out += " ";
        out += std::to_string(e.m.classCount[static_cast<std::size_t>(i)]);
    }
    c.answer(out);
    return 0;
}
int clearCounters(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.m.classCount.fill(0);
    return 0;
}

int envStateSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return boolParam(c, 0, e.s.envOn);
}
int envStateGet(Engine& e, Call& c) {
    c.answer(e.s.envOn ? "1" : "0");
    return 0;
}
// Minimum, maximum and their difference; "ENVELOPE CLEARED" before the first
// value after clearing.
int envReport(Engine& e, Call& c) {
    if (!e.m.envHave) {
        c.answer("ENVELOPE CLEARED");
        return 0;
    }
    c.answer(formatOhms(e.m.envMin) + "," + formatOhms(e.m.envMax) + "," +
             formatOhms(e.m.envMax - e.m.envMin));
    return 0;
}
int envClear(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 0));
    e.m.envHave = false;
    return 0;
}

}  // namespace

void addLimitCommands(CommandList& l) {
    l.insert(l.end(), {
                          {"CALCulate:LIMit:STATe", stateSet},
                          {"CALCulate:LIMit:STATe?", stateGet},
                          {"CALCulate:LIMit:RELative", relSet},
                          {"CALCulate:LIMit:RELative?", relGet},
                          {"CALCulate:LIMit:FAULt", faultSet},
                          {"CALCulate:LIMit:FAULt?", faultGet},
                          {"CALCulate:LIMit:COUNt", countSet},
                          {"CALCulate:LIMit:COUNt?", countGet},
                          {"CALCulate:LIMit:LOWer", lowSet},
                          {"CALCulate:LIMit:LOWer?", lowGet},
                          {"CALCulate:LIMit:UPPer", uppSet},
                          {"CALCulate:LIMit:UPPer?", uppGet},
                          {"CALCulate:LIMit:GW1", gwSet<0>},
                          {"CALCulate:LIMit:GW1?", gwGet<0>},
                          {"CALCulate:LIMit:GW2", gwSet<1>},
                          {"CALCulate:LIMit:GW2?", gwGet<1>},
                          {"CALCulate:LIMit:GW3", gwSet<2>},
                          {"CALCulate:LIMit:GW3?", gwGet<2>},
                          {"CALCulate:LIMit:GW4", gwSet<3>},
                          {"CALCulate:LIMit:GW4?", gwGet<3>},
                          {"CALCulate:LIMit:ACKNowledge?", acknowledge},
                          {"CALCulate:LIMit:REPort?", report},
                          {"CALCulate:LIMit:CLEar", clearCounters},
                          {"SENSe:ENVelope:STATe", envStateSet},
                          {"SENSe:ENVelope:STATe?", envStateGet},
                          {"SENSe:ENVelope:REPort:DATA?", envReport},
                          {"SENSe:ENVelope:CLEar", envClear},
                      });
}

}  // namespace metersim
