// Temperature compensation, sources, scaling and coefficients.

#include "command_table.h"

namespace metersim {

namespace {

// The present temperature from the chosen source; a source without a valid
// temperature (input outside its scaling) gives no value.
int tempGet(Engine& e, Call& c) {
    double t = 0.0;
    if (!e.temperature(t)) return ERR_DATA_STALE;
    c.answer(formatFixed(t, 2));
    return 0;
}
// The value of the selected coefficient (not its number).
int selGet(Engine& e, Call& c) {
    c.answer(std::to_string(e.s.coeff[static_cast<std::size_t>(e.s.selCoeff - 1)]));
    return 0;
}

}  // namespace

void addTemperatureCommands(CommandList& l) {
    using namespace rows;
    const Limits celsius{-9999.9, 9999.9};
    const Limits volts{0.0, 10.0, "V"};
    const Limits milliamps{0.0, 20.0, "MA"};
    const Limits scaled{-200.0, 800.0};
    auto coefficient = [](Engine & e, int n) -> auto& {
        return e.s.coeff[static_cast<std::size_t>(n - 1)];
    };
    // clang-format off
    l.properties.insert(l.properties.end(), {
        flag("SENSe:TCOMpensation:STATe", FIELD(s.tcOn)),
        keyword("SENSe:TCOMpensation", FIELD(s.tcSource),
                {"MANual", "PT100", "UINPut", "IINPut"}, {"MAN", "PT100", "UINP", "IINP"}),
        real("SENSe:TCOMpensation:TEMPerature:REFerence", FIELD(s.tcReference), celsius, 2),
        real("SENSe:TCOMpensation:TEMPerature", FIELD(s.manualTemp), celsius, 2).setOnly(),
        reals("SCALe:PT100", FIELD(s.pt100), {{-1e6, 1e6}, {-1e6, 1e6}, {-1e6, 1e6}}),
        reals("SCALe:VOLTage", FIELD(s.voltScale), {volts, volts, scaled, scaled}),
        reals("SCALe:CURRent", FIELD(s.currScale), {milliamps, milliamps, scaled, scaled}),
        integer("SENSe:TCOMpensation:TCOefficient", coefficient, -99999, 99999).of(Index::Coefficient),
        integer("SENSe:TCOMpensation:TCOefficient:SELect", FIELD(s.selCoeff), 1, COEFF_COUNT).setOnly(),
    });
    l.handlers.insert(l.handlers.end(), {
        {"SENSe:TCOMpensation:TEMPerature?", tempGet},
        {"SENSe:TCOMpensation:TCOefficient:SELect?", selGet},
    });
    // clang-format on
}

}  // namespace metersim
