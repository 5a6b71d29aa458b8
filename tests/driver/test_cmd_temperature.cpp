// Temperature compensation and scaling on the wire: the manual temperature
// tested after sending has begun, the check order of the input scaling, the
// "MA" suffix of the current scaling, and the source read-back.
#include <cmath>

#include "cmd_conversation.h"

using namespace hv7418;
using cmdtest::Row;
using cmdtest::show;

namespace {

// A quiet NaN for the reals under test: refused as reference (-4), refused with -5 as manual
// temperature for source 0 after three lines, and ignored as manual temperature for source 3.
const double NaN = std::nan("");

// Lines sent for state 0, source 0 and reference 20 before the manual temperature is checked; a
// bad one then returns -5 with these three already out.
const std::vector<std::string> firstThree = {"SENS:TCOM:STAT 0", "sens:tcom MAN",
                                             "SENS:TCOM:TEMP:REF 20.000000"};

// Runs the read-back with the source output preset to presetSource.
MeterStatus getComp(MeterHandle h, std::string& out, int presetSource) {
    // source is an in-out value: on an unknown source reply such as "BOGUS" the driver leaves it
    // as preset, and that preset decides whether the manual temperature is queried, 0 yes, 2 no.
    int state = -99, source = presetSource;
    // -99 marks outputs left unwritten, e.g. manual stays -99 unless source ends as 0.
    double reference = -99, manual = -99;
    // Reply words map to source numbers MAN 0, pt100 1, UINP 2 and IINP 3, the lower-case pt100
    // included, and only source 0 adds the fourth query.
    MeterStatus s = Meter_GetTempCompensation(h, state, source, reference, manual);
    // Doubles print in short form: the reply "23.0" appears as 23.
    out = show(state, source, reference, manual);
    return s;
}

MeterStatus getScaling(MeterHandle h, std::string& out, int input) {
    // All four start at -99, so a short reply like "1,2" shows as 1|2|-99|-99 while the status
    // stays 0.
    double v[4] = {-99, -99, -99, -99};
    // input selects the query: 0 sends SCAL:VOLT?, 1 sends SCAL:CURR?, and 2 is refused with -2
    // before anything is sent; with input 1 the reply "4MA,20MA,-50,150" still gives 4|20|-50|150,
    // the unit dropped.
    MeterStatus s = Meter_GetInputScaling(h, input, v[0], v[1], v[2], v[3]);
    out = show(v[0], v[1], v[2], v[3]);
    return s;
}

// Compensation checks state -2, source -3 and reference -4 before any line, so a bad reference
// hides a bad manual value, while the manual temperature is checked after three lines and only for
// source 0; input scaling checks kind -2, then low and high temperature -5 and -6 (-200 and 800
// pass, -201 and 800.5 do not), then the inputs -3 and -4, where a high input of 20 is refused for
// voltage and 20.01 for current.
std::vector<Row> rows() {
    // clang-format off
    return {
        // Compensation: the manual temperature only for source 0, tested after three commands.
        {"Comp_Manual", {}, CMD_CALL(Meter_ConfigureTempCompensation(h, 1, 0, 20.5, 23.25)),
         {"SENS:TCOM:STAT 1", "sens:tcom MAN", "SENS:TCOM:TEMP:REF 20.500000", "SENS:TCOM:TEMP 23.250000"}},
        {"Comp_Pt100IgnoresManual", {}, CMD_CALL(Meter_ConfigureTempCompensation(h, 1, 1, 20, 20000)),
         {"SENS:TCOM:STAT 1", "sens:tcom PT100", "SENS:TCOM:TEMP:REF 20.000000"}},
        {"Comp_VoltageInput", {}, CMD_CALL(Meter_ConfigureTempCompensation(h, 0, 2, -9999.9, 0)),
         {"SENS:TCOM:STAT 0", "sens:tcom UINP", "SENS:TCOM:TEMP:REF -9999.900000"}},
        {"Comp_CurrentInput", {}, CMD_CALL(Meter_ConfigureTempCompensation(h, 0, 3, 9999.9, NaN)),
         {"SENS:TCOM:STAT 0", "sens:tcom IINP", "SENS:TCOM:TEMP:REF 9999.900000"}},
        {"Comp_ManualOutOfRangeAfterThree", {}, CMD_CALL(Meter_ConfigureTempCompensation(h, 0, 0, 20, 20000)),
         firstThree, -5},
        {"Comp_ManualNaNAfterThree", {}, CMD_CALL(Meter_ConfigureTempCompensation(h, 0, 0, 20, NaN)),
         firstThree, -5},
        {"Comp_ManualAtBound", {}, CMD_CALL(Meter_ConfigureTempCompensation(h, 0, 0, 20, -9999.9)),
         {"SENS:TCOM:STAT 0", "sens:tcom MAN", "SENS:TCOM:TEMP:REF 20.000000", "SENS:TCOM:TEMP -9999.900000"}},
        {"Comp_BadState", {}, CMD_CALL(Meter_ConfigureTempCompensation(h, 2, 0, 20, 20)), {}, -2},
        {"Comp_BadSource", {}, CMD_CALL(Meter_ConfigureTempCompensation(h, 1, 4, 20, 20000)), {}, -3},
        {"Comp_BadReference", {}, CMD_CALL(Meter_ConfigureTempCompensation(h, 1, 1, 10000, 20)), {}, -4},
        {"Comp_NaNReference", {}, CMD_CALL(Meter_ConfigureTempCompensation(h, 1, 1, NaN, 20)), {}, -4},
        {"Comp_ManualFailsBeforeSendingWhenReferenceBad", {},
         CMD_CALL(Meter_ConfigureTempCompensation(h, 1, 0, -10000, 20000)), {}, -4},

        // Read-back of the compensation: the manual temperature only while source holds 0.
        {"GetComp_Manual", {"1", "MAN", "20.5", "23.0"},
         [](MeterHandle h, std::string& out) { return getComp(h, out, -99); },
         {"SENS:TCOM:STAT?", "SENS:TCOM?", "SENS:TCOM:TEMP:REF?", "SENS:TCOM:TEMP?"}, 0, "1|0|20.5|23"},
        {"GetComp_Pt100SkipsManual", {"0", "pt100", "20"},
         [](MeterHandle h, std::string& out) { return getComp(h, out, -99); },
         {"SENS:TCOM:STAT?", "SENS:TCOM?", "SENS:TCOM:TEMP:REF?"}, 0, "0|1|20|-99"},
        {"GetComp_CurrentInput", {"1", "IINP", "-5.5"},
         [](MeterHandle h, std::string& out) { return getComp(h, out, -99); },
         {"SENS:TCOM:STAT?", "SENS:TCOM?", "SENS:TCOM:TEMP:REF?"}, 0, "1|3|-5.5|-99"},
        {"GetComp_VoltageInput", {"1", "UINP", "7"},
         [](MeterHandle h, std::string& out) { return getComp(h, out, -99); },
         {"SENS:TCOM:STAT?", "SENS:TCOM?", "SENS:TCOM:TEMP:REF?"}, 0, "1|2|7|-99"},
        {"GetComp_UnknownSourceKeepsCallersValue", {"1", "BOGUS", "20"},
         [](MeterHandle h, std::string& out) { return getComp(h, out, 2); },
         {"SENS:TCOM:STAT?", "SENS:TCOM?", "SENS:TCOM:TEMP:REF?"}, 0, "1|2|20|-99"},
        {"GetComp_UnknownSourceCallerZeroQueriesManual", {"1", "BOGUS", "20", "21.5"},
         [](MeterHandle h, std::string& out) { return getComp(h, out, 0); },
         {"SENS:TCOM:STAT?", "SENS:TCOM?", "SENS:TCOM:TEMP:REF?", "SENS:TCOM:TEMP?"}, 0, "1|0|20|21.5"},
        {"GetComp_StopsAtSilentMeter", {"1"},
         [](MeterHandle h, std::string& out) { return getComp(h, out, -99); },
         {"SENS:TCOM:STAT?", "SENS:TCOM?"}, METER_ERR_READ, "1|-99|-99|-99"},
        {"ReadTemperature", {"23.45 C"},
         [](MeterHandle h, std::string& out) {
             double t = -99;
             // The reply "23.45 C" yields 23.45; the trailing unit is not part of the value.
             MeterStatus s = Meter_ReadTemperature(h, t);
             out = show(t);
             return s;
         },
         {"SENS:TCOM:TEMP?"}, 0, "23.45"},

        // PT100 scaling: three values passed through.
        {"Pt100_Set", {}, CMD_CALL(Meter_SetPt100Scaling(h, 100, 0.385, -1.5)),
         {"SCAL:PT100 100.000000,0.385000,-1.500000"}},
        {"Pt100_Get", {"100.0,0.385,-1.5E-3"},
         [](MeterHandle h, std::string& out) {
             double a = -99, b = -99, c = -99;
             // One reply holds all three values; "-1.5E-3" comes back as -0.0015.
             MeterStatus s = Meter_GetPt100Scaling(h, a, b, c);
             out = show(a, b, c);
             return s;
         },
         {"SCAL:PT100?"}, 0, "100|0.385|-0.0015"},

        // Input scaling: kind, temperatures, then inputs against the kind's bound.
        {"Scale_Current", {}, CMD_CALL(Meter_SetInputScaling(h, 1, 4, 20, -50, 150)),
         {"SCAL:CURR 4.000000MA,20.000000MA,-50.000000,150.000000"}},
        {"Scale_Voltage", {}, CMD_CALL(Meter_SetInputScaling(h, 0, 0, 10, -200, 800)),
         {"SCAL:VOLT 0.000000,10.000000,-200.000000,800.000000"}},
        {"Scale_VoltageHigh20", {}, CMD_CALL(Meter_SetInputScaling(h, 0, 0, 20, 0, 100)), {}, -4},
        {"Scale_CurrentHigh20_01", {}, CMD_CALL(Meter_SetInputScaling(h, 1, 0, 20.01, 0, 100)), {}, -4},
        {"Scale_NegativeInputLow", {}, CMD_CALL(Meter_SetInputScaling(h, 1, -0.1, 20, 0, 100)), {}, -3},
        {"Scale_BadKind", {}, CMD_CALL(Meter_SetInputScaling(h, 2, 0, 10, 0, 100)), {}, -2},
        {"Scale_KindBeforeTemperature", {}, CMD_CALL(Meter_SetInputScaling(h, -1, 0, 10, 900, 100)), {}, -2},
        {"Scale_TempLowBeforeInputs", {}, CMD_CALL(Meter_SetInputScaling(h, 0, -1, 11, -201, 100)), {}, -5},
        {"Scale_TempHighBeforeInputs", {}, CMD_CALL(Meter_SetInputScaling(h, 0, -1, 11, 0, 800.5)), {}, -6},
        {"Scale_NaNInput", {}, CMD_CALL(Meter_SetInputScaling(h, 0, NaN, 10, 0, 100)), {}, -3},
        {"GetScale_CurrentUnitIgnored", {"4MA,20MA,-50,150"},
         [](MeterHandle h, std::string& out) { return getScaling(h, out, 1); },
         {"SCAL:CURR?"}, 0, "4|20|-50|150"},
        {"GetScale_Voltage", {"0.5,9.5,-20.25,300"},
         [](MeterHandle h, std::string& out) { return getScaling(h, out, 0); },
         {"SCAL:VOLT?"}, 0, "0.5|9.5|-20.25|300"},
        {"GetScale_MissingFieldsUnwritten", {"1,2"},
         [](MeterHandle h, std::string& out) { return getScaling(h, out, 0); },
         {"SCAL:VOLT?"}, 0, "1|2|-99|-99"},
        {"GetScale_BadKind", {},
         [](MeterHandle h, std::string& out) { return getScaling(h, out, 2); },
         {}, -2, "-99|-99|-99|-99"},

        // Temperature coefficients.
        {"Tco_Set", {}, CMD_CALL(Meter_SetTempCoefficient(h, 3, -3850)), {"SENS:TCOM:TCO 3,-3850"}},
        {"Tco_Set10", {}, CMD_CALL(Meter_SetTempCoefficient(h, 10, 0)), {"SENS:TCOM:TCO 10,0"}},
        {"Tco_Set0", {}, CMD_CALL(Meter_SetTempCoefficient(h, 0, 1)), {}, -2},
        {"Tco_Set11", {}, CMD_CALL(Meter_SetTempCoefficient(h, 11, 1)), {}, -2},
        {"Tco_Get", {"3930"},
         [](MeterHandle h, std::string& out) {
             int v = -99;
             // Coefficient 10 is the highest accepted, as with the setter, where 0 and 11 are
             // refused with -2.
             MeterStatus s = Meter_GetTempCoefficient(h, 10, v);
             out = show(v);
             return s;
         },
         {"SENS:TCOM:TCO? 10"}, 0, "3930"},
        {"Tco_Get11", {},
         [](MeterHandle h, std::string& out) {
             int v = -99;
             // 11 is refused with -2 before any query, so v keeps its -99.
             MeterStatus s = Meter_GetTempCoefficient(h, 11, v);
             out = show(v);
             return s;
         },
         {}, -2, "-99"},
        {"Tco_Select", {}, CMD_CALL(Meter_SelectTempCoefficient(h, 1)), {"SENS:TCOM:TCO:SEL 1"}},
        {"Tco_Select11", {}, CMD_CALL(Meter_SelectTempCoefficient(h, 11)), {}, -2},
        {"Tco_GetSelected", {"7"},
         [](MeterHandle h, std::string& out) {
             int v = -99;
             // Takes no index; the reply "7" is the selected coefficient.
             MeterStatus s = Meter_GetSelectedTempCoefficient(h, v);
             out = show(v);
             return s;
         },
         {"SENS:TCOM:TCO:SEL?"}, 0, "7"},
    };
    // clang-format on
}

class Temperature : public cmdtest::ConversationTest {};
TEST_P(Temperature, Conversation) {
    run();
}
// One test instance per row of rows(), named by cmdtest::rowName.
INSTANTIATE_TEST_SUITE_P(Table, Temperature, ::testing::ValuesIn(rows()), cmdtest::rowName);

}  // namespace
