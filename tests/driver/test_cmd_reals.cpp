// Reals on the wire: every real argument of a setter refuses NaN and the two
// infinities with that argument's code and sends nothing; one without a range
// of its own also refuses a magnitude beyond 1e15, whose "%f" text would run
// to hundreds of digits. The limit count takes only 2 and 4.
#include <cmath>
#include <functional>
#include <limits>

#include "cmd_conversation.h"

using namespace hv7418;
using cmdtest::Row;

namespace {

// A setter with one real argument put in place of the value under test.
struct RealArgument {
    const char* name;
    MeterStatus code;
    std::function<MeterStatus(MeterHandle, double)> call;
};

const RealArgument arguments[] = {
    // No range of their own.
    {"TwoLimitsLower", -2, [](MeterHandle h, double v) { return Meter_SetTwoLimits(h, v, 2); }},
    {"TwoLimitsUpper", -3, [](MeterHandle h, double v) { return Meter_SetTwoLimits(h, 1, v); }},
    {"FourLimitsGw1", -2,
     [](MeterHandle h, double v) { return Meter_SetFourLimits(h, v, 2, 3, 4); }},
    {"FourLimitsGw4", -5,
     [](MeterHandle h, double v) { return Meter_SetFourLimits(h, 1, 2, 3, v); }},
    {"MathReference", -3, [](MeterHandle h, double v) { return Meter_ConfigureMath(h, 1, v, 0); }},
    {"Pt100ScalingA", -2,
     [](MeterHandle h, double v) { return Meter_SetPt100Scaling(h, v, 0, 0); }},
    {"Pt100ScalingC", -4,
     [](MeterHandle h, double v) { return Meter_SetPt100Scaling(h, 0, 0, v); }},
    {"CalibrateRange", -3, [](MeterHandle h, double v) { return Meter_CalibrateRange(h, 1, v); }},
    {"Calibration20mVB", -3,
     [](MeterHandle h, double v) { return Meter_Set20mVCalibration(h, 1, v, 1); }},
    {"VoltageCalibrationB", -3,
     [](MeterHandle h, double v) { return Meter_SetVoltageCalibration(h, 1, v); }},
    {"CurrentCalibration", -2,
     [](MeterHandle h, double v) { return Meter_SetCurrentCalibration(h, v); }},
    {"Pt100CalibrationPoint", -3,
     [](MeterHandle h, double v) { return Meter_CalibratePt100Point(h, 0, v); }},
    // With a range of their own.
    {"DisplayContrast", -2, [](MeterHandle h, double v) { return Meter_SetDisplayContrast(h, v); }},
    {"TempReference", -4,
     [](MeterHandle h, double v) { return Meter_ConfigureTempCompensation(h, 1, 0, v, 20); }},
    {"InputScalingLow", -3,
     [](MeterHandle h, double v) { return Meter_SetInputScaling(h, 0, v, 10, 0, 100); }},
    {"FilterDelta", -10,
     [](MeterHandle h, double v) { return Meter_SetLoggerFilter(h, 1, 5, 2, 0, 0, 0, v); }},
};

std::vector<Row> rows() {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double value;
    } bad[] = {{"NaN", std::nan("")},
               {"PlusInf", inf},
               {"MinusInf", -inf},
               {"Huge", 1e300},
               {"MinusHuge", -1e16}};
    std::vector<Row> out;
    for (const RealArgument& a : arguments) {
        for (const auto& b : bad) {
            const auto call = a.call;
            const double value = b.value;
            out.push_back(Row(
                std::string(a.name) + "_" + b.name, {},
                [call, value](MeterHandle h, std::string&) { return call(h, value); }, {}, a.code));
        }
    }
    // clang-format off
    std::vector<Row> more = {
        // The largest magnitude still sent.
        {"CurrentCalibration_1e15", {}, CMD_CALL(Meter_SetCurrentCalibration(h, -1e15)),
         {"CAL:CURR -1000000000000000.000000"}},
        {"LimitCount_Two", {}, CMD_CALL(Meter_SetLimitCount(h, 2)), {"CALC:LIM:COUN 2"}},
        {"LimitCount_Four", {}, CMD_CALL(Meter_SetLimitCount(h, 4)), {"CALC:LIM:COUN 4"}},
        {"LimitCount_Three", {}, CMD_CALL(Meter_SetLimitCount(h, 3)), {}, -2},
        {"LimitCount_MinusOne", {}, CMD_CALL(Meter_SetLimitCount(h, -1)), {}, -2},
        {"LimitCount_Zero", {}, CMD_CALL(Meter_SetLimitCount(h, 0)), {}, -2},
        {"LimitCount_BadHandle", {},
         [](MeterHandle, std::string&) { return Meter_SetLimitCount(11, 2); }, {}, -1},
    };
    // clang-format on
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

class Reals : public cmdtest::ConversationTest {};
TEST_P(Reals, Conversation) {
    run();
}
INSTANTIATE_TEST_SUITE_P(Table, Reals, ::testing::ValuesIn(rows()), cmdtest::rowName);

}  // namespace
