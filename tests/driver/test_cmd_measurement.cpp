// Measurement settings on the wire: command texts and their order, argument
// checks, and how the read-back operations read the replies.
#include <cmath>

#include "cmd_conversation.h"

using namespace hv7418;
using cmdtest::getMath;
using cmdtest::getMeasurement;
using cmdtest::getRange;
using cmdtest::measurementQueries;
using cmdtest::Row;
using cmdtest::show;

namespace {

const double NaN = std::nan("");

std::vector<Row> rows() {
    // clang-format off
    return {
        // Configure: sent in its own order (continuous and voltage limit before load type).
        {"Configure_SendOrder", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 0, 10, 1, 1, 0, 2, 3)),
         {"SENSE:AVER:TCON MOV", "sens:aver:coun 10", "init:cont on", "sour:volt:lim:stat off",
          "sens:fres:load comp", "sens:fres:mode onec", "sens:fres:nplc stan"}},
        {"Configure_OtherEnds", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 1, 100, 0, 0, 1, 0, 0)),
         {"SENSE:AVER:TCON REP", "sens:aver:coun 100", "init:cont off", "sour:volt:lim:stat on",
          "sens:fres:load real", "sens:fres:mode refc", "sens:fres:nplc min"}},
        {"Configure_Mode1Time2", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 0, 0, 0, 0, 0, 1, 2)),
         {"SENSE:AVER:TCON MOV", "sens:aver:coun 0", "init:cont off", "sour:volt:lim:stat off",
          "sens:fres:load real", "sens:fres:mode nonc", "sens:fres:nplc max"}},
        {"Configure_Mode3Time1", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 0, 0, 0, 0, 0, 3, 1)),
         {"SENSE:AVER:TCON MOV", "sens:aver:coun 0", "init:cont off", "sour:volt:lim:stat off",
          "sens:fres:load real", "sens:fres:mode stan", "sens:fres:nplc med"}},
        {"Configure_BadAveraging", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 2, 101, 0, 0, 0, 0, 0)), {}, -2},
        {"Configure_Count101", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 0, 101, 0, 0, 0, 0, 0)), {}, -3},
        {"Configure_CountNegative", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 0, -1, 0, 0, 0, 0, 0)), {}, -3},
        {"Configure_BadLoad", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 0, 0, 2, 0, 0, 0, 0)), {}, -4},
        {"Configure_BadContinuous", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 0, 0, 0, -1, 0, 0, 0)), {}, -5},
        {"Configure_BadVoltageLimit", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 0, 0, 0, 0, 2, 0, 0)), {}, -6},
        {"Configure_BadMode", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 0, 0, 0, 0, 0, 4, 0)), {}, -7},
        {"Configure_BadIntegration", {}, CMD_CALL(Meter_ConfigureMeasurement(h, 0, 0, 0, 0, 0, 0, 4)), {}, -8},

        // Read-back: queried in its own order, keywords without regard to case.
        {"Get_AllKeywords", {"REP", "12", "REAL", "1", "0", "NONC", "max"}, getMeasurement,
         measurementQueries, 0, "1|12|0|1|0|1|2"},
        {"Get_OtherKeywords", {"mov", "0", "COMP", "0", "1", "stan", "MED"}, getMeasurement,
         measurementQueries, 0, "0|0|1|0|1|3|1"},
        {"Get_TwoValuedTakeAnyOtherAsOne", {"XYZ", "5", "", "0", "0", "refc", "min"},
         getMeasurement, measurementQueries, 0, "1|5|1|0|0|0|0"},
        {"Get_UnknownModeAndTimeUnwritten", {"MOV", "5", "REAL", "0", "0", "refc2", "minimum"},
         getMeasurement, measurementQueries, 0, "0|5|0|0|0|-99|-99"},
        {"Get_StopsAtSilentMeter", {"MOV", "7 "}, getMeasurement,
         {"SENSE:AVER:TCON?", "sens:aver:coun? ", "sens:fres:load?"}, METER_ERR_READ,
         "0|7|-99|-99|-99|-99|-99"},

        // Range.
        {"SetRange_Auto", {}, CMD_CALL(Meter_SetRange(h, 0)), {":SENSE:FRES:RANG:AUTO ON"}},
        {"SetRange_200mOhm", {}, CMD_CALL(Meter_SetRange(h, 1)),
         {"SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 200MOHM"}},
        {"SetRange_200Ohm", {}, CMD_CALL(Meter_SetRange(h, 4)),
         {"SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 200OHM"}},
        {"SetRange_200kOhm", {}, CMD_CALL(Meter_SetRange(h, 7)),
         {"SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 200KOHM"}},
        {"SetRange_8", {}, CMD_CALL(Meter_SetRange(h, 8)), {}, -2},
        {"SetRange_Negative", {}, CMD_CALL(Meter_SetRange(h, -1)), {}, -2},
        {"GetRange_AutoStopsEarly", {"1"}, getRange, {"SENSE:FRES:RANG:AUTO?"}, 0, "0"},
        {"GetRange_Manual2k", {"0,200MOHM", "2KOHM"}, getRange,
         {"SENSE:FRES:RANG:AUTO?", "SENSE:FRES:RANG:MAN?"}, 0, "5"},
        {"GetRange_FirstWordOnly", {"0", "20kohm 1"}, getRange,
         {"SENSE:FRES:RANG:AUTO?", "SENSE:FRES:RANG:MAN?"}, 0, "6"},
        {"GetRange_UnknownWordIsZero", {"0", "2 OHM"}, getRange,
         {"SENSE:FRES:RANG:AUTO?", "SENSE:FRES:RANG:MAN?"}, 0, "0"},

        // Automatic-range limits.
        {"SetAutoLimits_2to6", {}, CMD_CALL(Meter_SetAutoRangeLimits(h, 2, 6)),
         {":SENSE:FRES:RANG:LOW 2OHM", ":SENSE:FRES:RANG:UPP 20KOHM"}},
        {"SetAutoLimits_1to7", {}, CMD_CALL(Meter_SetAutoRangeLimits(h, 1, 7)),
         {":SENSE:FRES:RANG:LOW 200MOHM", ":SENSE:FRES:RANG:UPP 200KOHM"}},
        {"SetAutoLimits_3to4", {}, CMD_CALL(Meter_SetAutoRangeLimits(h, 3, 4)),
         {":SENSE:FRES:RANG:LOW 20OHM", ":SENSE:FRES:RANG:UPP 200OHM"}},
        {"SetAutoLimits_4to5", {}, CMD_CALL(Meter_SetAutoRangeLimits(h, 4, 5)),
         {":SENSE:FRES:RANG:LOW 200OHM", ":SENSE:FRES:RANG:UPP 2KOHM"}},
        {"SetAutoLimits_Equal", {}, CMD_CALL(Meter_SetAutoRangeLimits(h, 3, 3)), {}, -4},
        {"SetAutoLimits_Reversed", {}, CMD_CALL(Meter_SetAutoRangeLimits(h, 5, 2)), {}, -4},
        {"SetAutoLimits_8and9", {}, CMD_CALL(Meter_SetAutoRangeLimits(h, 8, 9)), {}, -2},
        {"SetAutoLimits_Lower0", {}, CMD_CALL(Meter_SetAutoRangeLimits(h, 0, 3)), {}, -2},
        {"SetAutoLimits_Upper8", {}, CMD_CALL(Meter_SetAutoRangeLimits(h, 1, 8)), {}, -3},
        {"GetAutoLimits", {"200MOHM", "200kohm extra"},
         [](MeterHandle h, std::string& out) {
             // Each reply's first word is matched to a range number without regard to case:
             // "200MOHM" gives 1 and "200kohm extra" gives 7. This follows the order SetRange
             // uses: 1 is 200MOHM, then 2OHM, 20OHM, 200OHM, 2KOHM, 20KOHM and 200KOHM at 7. When
             // setting, a lower limit outside 1..7 gives -2, an upper above 7 gives -3, and an
             // upper not above the lower gives -4.
             int lower = -99, upper = -99;
             MeterStatus s = Meter_GetAutoRangeLimits(h, lower, upper);
             out = show(lower, upper);
             return s;
         },
         {"SENSE:FRES:RANG:LOW?", "SENSE:FRES:RANG:UPP?"}, 0, "1|7"},

        // Math: the manual range is queried (and ignored) first; two blanks before the value.
        {"Math_Delta", {"2OHM"}, CMD_CALL(Meter_ConfigureMath(h, 1, 1.5, 1)),
         {"SENSE:FRES:RANG:MAN?", "calc:math:expr DELT", "sens:fres:ref  1.500000",
          "sens:fres:res 0.00005"}},
        {"Math_OhmAndLimit", {"x"}, CMD_CALL(Meter_ConfigureMath(h, 2, -0.0001, 0)),
         {"SENSE:FRES:RANG:MAN?", "calc:math:expr LIM", "sens:fres:ref  -0.000100",
          "sens:fres:res 0.0005"}},
        {"Math_Ohm", {"x"}, CMD_CALL(Meter_ConfigureMath(h, 0, 0, 0)),
         {"SENSE:FRES:RANG:MAN?", "calc:math:expr OHM", "sens:fres:ref  0.000000",
          "sens:fres:res 0.0005"}},
        {"Math_BadFunction", {}, CMD_CALL(Meter_ConfigureMath(h, 3, 1.0, 0)), {}, -2},
        {"Math_BadResolution", {}, CMD_CALL(Meter_ConfigureMath(h, 0, 1.0, 2)), {}, -3},
        {"Math_RangeQueryFails", {}, CMD_CALL(Meter_ConfigureMath(h, 0, 1.0, 0)),
         {"SENSE:FRES:RANG:MAN?"}, METER_ERR_READ},
        {"GetMath_Delta", {"DELTA", "1.5KOHM", "0.0005"}, getMath,
         {"calc:math:expr?", "sens:fres:ref?", "sens:fres:res?"}, 0, "1|1500|0"},
        {"GetMath_Limit", {"limit", "12.5MOHM 1", "0.00005"}, getMath,
         {"calc:math:expr?", "sens:fres:ref?", "sens:fres:res?"}, 0, "2|0.0125|1"},
        {"GetMath_OhmPlainNumber", {"OHM", "2.25", "x"}, getMath,
         {"calc:math:expr?", "sens:fres:ref?", "sens:fres:res?"}, 0, "0|2.25|1"},
        {"GetMath_SetTextIsNotAReply", {"DELT", "1", "0.0005"}, getMath,
         {"calc:math:expr?", "sens:fres:ref?", "sens:fres:res?"}, 0, "-99|1|0"},

        // Display.
        {"Display_Flags", {}, CMD_CALL(Meter_ConfigureDisplay(h, 1, 0, 1, 1, 0, 0, 1, 0)),
         {"disp:rang 1", "disp:curr 0", "disp:temp 1", "disp:samp 1", "disp:trig 0",
          "disp:auto 0", "disp:load 1", "disp:meas 0"}},
        {"Display_BadFirst", {}, CMD_CALL(Meter_ConfigureDisplay(h, 2, 0, 0, 0, 0, 0, 0, 0)), {}, -2},
        {"Display_BadFifth", {}, CMD_CALL(Meter_ConfigureDisplay(h, 0, 0, 0, 0, -1, 0, 0, 0)), {}, -6},
        {"Display_BadLast", {}, CMD_CALL(Meter_ConfigureDisplay(h, 0, 0, 0, 0, 0, 0, 0, 2)), {}, -9},
        {"GetDisplay", {"1", "0", "1", "1", "0", "0", "1", "0"},
         [](MeterHandle h, std::string& out) {
             // Eight flags are read in the order ConfigureDisplay sends them, one query each;
             // starting at -99 shows that every one was written.
             int v[8] = {-99, -99, -99, -99, -99, -99, -99, -99};
             // On the set side each flag must be 0 or 1, and the first bad one gives -2 plus its
             // position counted from zero: the fifth gives -6 and the eighth gives -9.
             MeterStatus s = Meter_GetDisplayConfig(h, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
             out = show(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
             return s;
         },
         {"disp:rang?", "disp:curr?", "disp:temp?", "disp:samp?", "disp:trig?", "disp:auto?",
          "disp:load?", "disp:meas?"},
         0, "1|0|1|1|0|0|1|0"},
        {"Contrast_One", {}, CMD_CALL(Meter_SetDisplayContrast(h, 1.0)), {":DISP:CONT 1.000000"}},
        {"Contrast_Zero", {}, CMD_CALL(Meter_SetDisplayContrast(h, 0.0)), {":DISP:CONT 0.000000"}},
        {"Contrast_1_01", {}, CMD_CALL(Meter_SetDisplayContrast(h, 1.01)), {}, -2},
        {"Contrast_Negative", {}, CMD_CALL(Meter_SetDisplayContrast(h, -0.01)), {}, -2},
        {"Contrast_NaN", {}, CMD_CALL(Meter_SetDisplayContrast(h, NaN)), {}, -2},
        {"GetContrast", {"0.75"},
         [](MeterHandle h, std::string& out) {
             // The contrast must lie in 0..1 inclusive and is sent with six decimals; the reply
             // "0.75" is read back as a plain number.
             double c = -99;
             MeterStatus s = Meter_GetDisplayContrast(h, c);
             out = show(c);
             return s;
         },
         {":DISP:CONT?"}, 0, "0.75"},
    };
    // clang-format on
}

// Each row from rows() becomes one test case named by cmdtest::rowName, and run() carries out that
// row's conversation.
class Measurement : public cmdtest::ConversationTest {};
TEST_P(Measurement, Conversation) {
    // The row comes from the test parameter, so this body is the same for every case.
    run();
}
INSTANTIATE_TEST_SUITE_P(Table, Measurement, ::testing::ValuesIn(rows()), cmdtest::rowName);

}  // namespace
