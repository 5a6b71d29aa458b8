// Comparator (two limits or four limit values, classes and counters, fault
// mode) and the envelope.

#include "command_table.h"

namespace metersim {

namespace {

constexpr double LIMIT_MAX = 200000.0;

int countSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    int n = 0;
    SIM_CHECK(intParam(c, 0, 2, 4, n));
    if (n == 3) return ERR_ILLEGAL_VALUE;
    e.s.limitCount = n;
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
    using namespace rows;
    // clang-format off
    l.properties.insert(l.properties.end(), {
        flag("CALCulate:LIMit:STATe", FIELD(s.limitOn)),
        flag("CALCulate:LIMit:RELative", FIELD(s.limitRel)),
        keyword("CALCulate:LIMit:FAULt", FIELD(s.faultMode), {"NONE", "UPPer"}, {"NONE", "UPP"}),
        integer("CALCulate:LIMit:COUNt", FIELD(s.limitCount), 2, 4).queryOnly(),  // set: 2 or 4
        ohms("CALCulate:LIMit:LOWer", FIELD(s.low), LIMIT_MAX),
        ohms("CALCulate:LIMit:UPPer", FIELD(s.upp), LIMIT_MAX),
        ohms("CALCulate:LIMit:GW1", FIELD(s.gw[0]), LIMIT_MAX),
        ohms("CALCulate:LIMit:GW2", FIELD(s.gw[1]), LIMIT_MAX),
        ohms("CALCulate:LIMit:GW3", FIELD(s.gw[2]), LIMIT_MAX),
        ohms("CALCulate:LIMit:GW4", FIELD(s.gw[3]), LIMIT_MAX),
        flag("SENSe:ENVelope:STATe", FIELD(s.envOn)),
    });
    l.handlers.insert(l.handlers.end(), {
        {"CALCulate:LIMit:COUNt", countSet},
        {"CALCulate:LIMit:ACKNowledge?", acknowledge},
        {"CALCulate:LIMit:REPort?", report},
        {"CALCulate:LIMit:CLEar", clearCounters},
        {"SENSe:ENVelope:REPort:DATA?", envReport},
        {"SENSe:ENVelope:CLEar", envClear},
    });
    // clang-format on
}

}  // namespace metersim
