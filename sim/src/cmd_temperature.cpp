// Temperature compensation, sources, scaling and coefficients.

#include "command_table.h"

namespace metersim {

namespace {

const char* const SOURCE_WORDS[] = {"MAN", "PT100", "UINP", "IINP"};

std::string joinReals(const double* v, int n, const char* const* suffix) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i) out += ",";
        out += formatFixed(v[i], 6);
        if (suffix && suffix[i]) out += suffix[i];
    }
    return out;
}

int stateSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return boolParam(c, 0, e.s.tcOn);
}
int stateGet(Engine& e, Call& c) {
    c.answer(e.s.tcOn ? "1" : "0");
    return 0;
}
int sourceSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return keywordParam(c, 0, {"MANual", "PT100", "UINPut", "IINPut"}, e.s.tcSource);
}
int sourceGet(Engine& e, Call& c) {
    c.answer(SOURCE_WORDS[e.s.tcSource]);
    return 0;
}
int refSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return realParam(c, 0, -9999.9, 9999.9, e.s.tcReference);
}
int refGet(Engine& e, Call& c) {
    c.answer(formatFixed(e.s.tcReference, 2));
    return 0;
}
int tempSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return realParam(c, 0, -9999.9, 9999.9, e.s.manualTemp);
}
// The present temperature from the chosen source; a source without a valid
// temperature (input outside its scaling) gives no value.
int tempGet(Engine& e, Call& c) {
    double t = 0.0;
    if (!e.temperature(t)) return ERR_DATA_STALE;
    c.answer(formatFixed(t, 2));
    return 0;
}
int pt100Set(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 3));
    std::array<double, 3> v{};
    for (std::size_t i = 0; i < 3; ++i) SIM_CHECK(realParam(c, i, -1e6, 1e6, v[i]));
    e.s.pt100 = v;
    return 0;
}
int pt100Get(Engine& e, Call& c) {
    c.answer(joinReals(e.s.pt100.data(), 3, nullptr));
    return 0;
}
int scaleSet(Call& c, double inHigh, const char* unit, std::array<double, 4>& out) {
    SIM_CHECK(paramCount(c, 4));
    std::array<double, 4> v{};
    SIM_CHECK(realParam(c, 0, 0.0, inHigh, v[0], unit));
    SIM_CHECK(realParam(c, 1, 0.0, inHigh, v[1], unit));
    SIM_CHECK(realParam(c, 2, -200.0, 800.0, v[2]));
    SIM_CHECK(realParam(c, 3, -200.0, 800.0, v[3]));
    out = v;
    return 0;
}
int voltSet(Engine& e, Call& c) {
    return scaleSet(c, 10.0, "V", e.s.voltScale);
}
int currSet(Engine& e, Call& c) {
    return scaleSet(c, 20.0, "MA", e.s.currScale);
}
int voltGet(Engine& e, Call& c) {
    const char* const sfx[] = {"V", "V", nullptr, nullptr};
    c.answer(joinReals(e.s.voltScale.data(), 4, sfx));
    return 0;
}
int currGet(Engine& e, Call& c) {
    const char* const sfx[] = {"MA", "MA", nullptr, nullptr};
    c.answer(joinReals(e.s.currScale.data(), 4, sfx));
    return 0;
}
int tcoSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 2));
    int n = 0;
    int v = 0;
    SIM_CHECK(intParam(c, 0, 1, COEFF_COUNT, n));
    SIM_CHECK(intParam(c, 1, -99999, 99999, v));
    e.s.coeff[static_cast<std::size_t>(n - 1)] = v;
    return 0;
}
int tcoGet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    int n = 0;
    SIM_CHECK(intParam(c, 0, 1, COEFF_COUNT, n));
    c.answer(std::to_string(e.s.coeff[static_cast<std::size_t>(n - 1)]));
    return 0;
}
int selSet(Engine& e, Call& c) {
    SIM_CHECK(paramCount(c, 1));
    return intParam(c, 0, 1, COEFF_COUNT, e.s.selCoeff);
}
// The value of the selected coefficient (not its number).
int selGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.s.coeff[static_cast<std::size_t>(e.s.selCoeff - 1)]));
    return 0;
}

}  // namespace

void addTemperatureCommands(CommandList& l) {
    l.insert(l.end(), {
                          {"SENSe:TCOMpensation:STATe", stateSet},
                          {"SENSe:TCOMpensation:STATe?", stateGet},
                          {"SENSe:TCOMpensation", sourceSet},
                          {"SENSe:TCOMpensation?", sourceGet},
                          {"SENSe:TCOMpensation:TEMPerature:REFerence", refSet},
                          {"SENSe:TCOMpensation:TEMPerature:REFerence?", refGet},
                          {"SENSe:TCOMpensation:TEMPerature", tempSet},
                          {"SENSe:TCOMpensation:TEMPerature?", tempGet},
                          {"SCALe:PT100", pt100Set},
                          {"SCALe:PT100?", pt100Get},
                          {"SCALe:VOLTage", voltSet},
                          {"SCALe:VOLTage?", voltGet},
                          {"SCALe:CURRent", currSet},
                          {"SCALe:CURRent?", currGet},
                          {"SENSe:TCOMpensation:TCOefficient", tcoSet},
                          {"SENSe:TCOMpensation:TCOefficient?", tcoGet},
                          {"SENSe:TCOMpensation:TCOefficient:SELect", selSet},
                          {"SENSe:TCOMpensation:TCOefficient:SELect?", selGet},
                      });
}

}  // namespace metersim
