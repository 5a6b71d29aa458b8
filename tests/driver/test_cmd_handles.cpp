// Every operation of the command set checks its handle (1..10) first: a bad
// handle gives -1, leaves -1 as the last status, and sends nothing, even when
// the other arguments are valid.
#include <functional>
#include <string>
#include <vector>

#include "cmd_conversation.h"

using namespace hv7418;

namespace {

// Pairs each operation's name with a call that takes only the handle and fills in fixed arguments.
// The second test needs every one of these calls to put at least one line on the wire when the
// handle is good. So the arguments must pass each operation's own checks, and the handle check is
// the only thing the first test exercises.
std::vector<std::pair<const char*, std::function<MeterStatus(MeterHandle)>>> everyOperation() {
    // Static so the capture-free lambdas can bind them as output references. One int, one double
    // and one string are shared by every getter and by both tests, and what the driver writes into
    // them is never looked at.
    static int i;
    static double d;
    // t is also the input text for the name-taking calls, so those lambdas set it to "A" first. A
    // getter run earlier in the list may have left a longer text in t, and the logger-block rows
    // show that names over ten characters are refused, which would keep the call off the wire in
    // the second test.
    static std::string t;
    // clang-format off
    return {
        {"ConfigureMeasurement", [](MeterHandle h) { return Meter_ConfigureMeasurement(h, 0, 0, 0, 0, 0, 0, 0); }},
        {"GetMeasurementConfig", [](MeterHandle h) { return Meter_GetMeasurementConfig(h, i, i, i, i, i, i, i); }},
        {"SetRange", [](MeterHandle h) { return Meter_SetRange(h, 0); }},
        {"GetRange", [](MeterHandle h) { return Meter_GetRange(h, i); }},
        {"SetAutoRangeLimits", [](MeterHandle h) { return Meter_SetAutoRangeLimits(h, 1, 2); }},
        {"GetAutoRangeLimits", [](MeterHandle h) { return Meter_GetAutoRangeLimits(h, i, i); }},
        {"ConfigureMath", [](MeterHandle h) { return Meter_ConfigureMath(h, 0, 1.0, 0); }},
        {"GetMathConfig", [](MeterHandle h) { return Meter_GetMathConfig(h, i, d, i); }},
        {"ConfigureDisplay", [](MeterHandle h) { return Meter_ConfigureDisplay(h, 0, 0, 0, 0, 0, 0, 0, 0); }},
        {"GetDisplayConfig", [](MeterHandle h) { return Meter_GetDisplayConfig(h, i, i, i, i, i, i, i, i); }},
        {"SetDisplayContrast", [](MeterHandle h) { return Meter_SetDisplayContrast(h, 0.5); }},
        {"GetDisplayContrast", [](MeterHandle h) { return Meter_GetDisplayContrast(h, d); }},
        {"ConfigureTempCompensation", [](MeterHandle h) { return Meter_ConfigureTempCompensation(h, 0, 0, 20, 20); }},
        {"GetTempCompensation", [](MeterHandle h) { return Meter_GetTempCompensation(h, i, i, d, d); }},
        {"ReadTemperature", [](MeterHandle h) { return Meter_ReadTemperature(h, d); }},
        {"SetPt100Scaling", [](MeterHandle h) { return Meter_SetPt100Scaling(h, 1, 2, 3); }},
        {"GetPt100Scaling", [](MeterHandle h) { return Meter_GetPt100Scaling(h, d, d, d); }},
        {"SetInputScaling", [](MeterHandle h) { return Meter_SetInputScaling(h, 0, 0, 10, 0, 100); }},
        {"GetInputScaling", [](MeterHandle h) { return Meter_GetInputScaling(h, 0, d, d, d, d); }},
        {"SetTempCoefficient", [](MeterHandle h) { return Meter_SetTempCoefficient(h, 1, 1); }},
        {"GetTempCoefficient", [](MeterHandle h) { return Meter_GetTempCoefficient(h, 1, i); }},
        {"SelectTempCoefficient", [](MeterHandle h) { return Meter_SelectTempCoefficient(h, 1); }},
        {"GetSelectedTempCoefficient", [](MeterHandle h) { return Meter_GetSelectedTempCoefficient(h, i); }},
        {"ConfigureLimitCheck", [](MeterHandle h) { return Meter_ConfigureLimitCheck(h, 0, 0, 0); }},
        {"GetLimitCheckConfig", [](MeterHandle h) { return Meter_GetLimitCheckConfig(h, i, i, i); }},
        {"SetTwoLimits", [](MeterHandle h) { return Meter_SetTwoLimits(h, 1, 2); }},
        {"GetTwoLimits", [](MeterHandle h) { return Meter_GetTwoLimits(h, d, d); }},
        {"SetFourLimits", [](MeterHandle h) { return Meter_SetFourLimits(h, 1, 2, 3, 4); }},
        {"GetFourLimits", [](MeterHandle h) { return Meter_GetFourLimits(h, d, d, d, d); }},
        {"GetTwoLimitReport", [](MeterHandle h) { return Meter_GetTwoLimitReport(h, i, i, i); }},
        {"GetFourLimitReport", [](MeterHandle h) { return Meter_GetFourLimitReport(h, i, i, i, i, i); }},
        {"ClearLimitReport", [](MeterHandle h) { return Meter_ClearLimitReport(h); }},
        {"SetLimitCheckState", [](MeterHandle h) { return Meter_SetLimitCheckState(h, 0); }},
        {"SetEnvelopeState", [](MeterHandle h) { return Meter_SetEnvelopeState(h, 0); }},
        {"GetEnvelopeState", [](MeterHandle h) { return Meter_GetEnvelopeState(h, i); }},
        {"GetEnvelopeReport", [](MeterHandle h) { return Meter_GetEnvelopeReport(h, t, t, t); }},
        {"ClearEnvelope", [](MeterHandle h) { return Meter_ClearEnvelope(h); }},
        {"SetLoggerState", [](MeterHandle h) { return Meter_SetLoggerState(h, 0); }},
        {"GetLoggerState", [](MeterHandle h) { return Meter_GetLoggerState(h, i); }},
        {"DefineLoggerBlockName", [](MeterHandle h) { t = "A"; return Meter_DefineLoggerBlockName(h, 0, t); }},
        {"GetLoggerBlockName", [](MeterHandle h) { return Meter_GetLoggerBlockName(h, 0, t); }},
        {"SetLoggerBlockSize", [](MeterHandle h) { return Meter_SetLoggerBlockSize(h, 0, 1); }},
        {"GetLoggerBlockSize", [](MeterHandle h) { return Meter_GetLoggerBlockSize(h, 0, i); }},
        {"SetLoggerFilter", [](MeterHandle h) { return Meter_SetLoggerFilter(h, 0, 0, 2, 0, 0, 0, 1); }},
        {"GetLoggerFilter", [](MeterHandle h) { return Meter_GetLoggerFilter(h, 0, i, i, i, i, i, d); }},
        {"ClearLoggerBlock", [](MeterHandle h) { return Meter_ClearLoggerBlock(h, 0); }},
        {"SelectLoggerBlock", [](MeterHandle h) { t = "A"; return Meter_SelectLoggerBlock(h, 0, 0, t); }},
        {"GetSelectedLoggerBlock", [](MeterHandle h) { return Meter_GetSelectedLoggerBlock(h, i); }},
        {"GetLoggerCount", [](MeterHandle h) { return Meter_GetLoggerCount(h, 0, i); }},
        {"ReadLoggerRecord", [](MeterHandle h) { return Meter_ReadLoggerRecord(h, 0, 1, t, t, t); }},
        {"GetLoggerStatistics", [](MeterHandle h) { return Meter_GetLoggerStatistics(h, 0, t, t, t, t); }},
        {"SetAccessRights", [](MeterHandle h) { return Meter_SetAccessRights(h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
        {"GetAccessRights", [](MeterHandle h) { return Meter_GetAccessRights(h, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i); }},
        {"Print", [](MeterHandle h) { return Meter_Print(h, 0); }},
        {"AbortPrintout", [](MeterHandle h) { return Meter_AbortPrintout(h); }},
        {"ConfigurePrinter", [](MeterHandle h) { t = "A"; return Meter_ConfigurePrinter(h, 0, 0, 0, 0, 0, 1, t, 0, 0, 0); }},
        {"GetPrinterConfig", [](MeterHandle h) { return Meter_GetPrinterConfig(h, i, i, i, i, i, i, t, i, i, i); }},
        {"ResetPrintNumber", [](MeterHandle h) { return Meter_ResetPrintNumber(h); }},
        {"GetStoreName", [](MeterHandle h) { return Meter_GetStoreName(h, 0, t); }},
        {"DefineStoreName", [](MeterHandle h) { t = "A"; return Meter_DefineStoreName(h, 0, t); }},
        {"SaveSetup", [](MeterHandle h) { return Meter_SaveSetup(h, 0); }},
        {"RecallSetup", [](MeterHandle h) { return Meter_RecallSetup(h, 0); }},
        {"SetOutputRegister", [](MeterHandle h) { return Meter_SetOutputRegister(h, 0, 0, 0); }},
        {"GetInputRegister", [](MeterHandle h) { return Meter_GetInputRegister(h, i, i, i, i); }},
        {"SetDateTime", [](MeterHandle h) { return Meter_SetDateTime(h, 0, 0, 0, 1, 1, 2000); }},
        {"SetKeyLock", [](MeterHandle h) { return Meter_SetKeyLock(h, 0); }},
        {"SetCalibrationState", [](MeterHandle h) { return Meter_SetCalibrationState(h, 0); }},
        {"CalibrateRange", [](MeterHandle h) { return Meter_CalibrateRange(h, 0, 1); }},
        {"Calibrate20mVPoint", [](MeterHandle h) { return Meter_Calibrate20mVPoint(h, 0); }},
        {"Init20mVCalibration", [](MeterHandle h) { return Meter_Init20mVCalibration(h); }},
        {"Set20mVCalibration", [](MeterHandle h) { return Meter_Set20mVCalibration(h, 1, 2, 3); }},
        {"CalibrateVoltagePoint", [](MeterHandle h) { return Meter_CalibrateVoltagePoint(h, 0); }},
        {"InitVoltageCalibration", [](MeterHandle h) { return Meter_InitVoltageCalibration(h); }},
        {"SetVoltageCalibration", [](MeterHandle h) { return Meter_SetVoltageCalibration(h, 1, 2); }},
        {"SetCurrentCalibration", [](MeterHandle h) { return Meter_SetCurrentCalibration(h, 1); }},
        {"CalibratePt100Point", [](MeterHandle h) { return Meter_CalibratePt100Point(h, 0, 1); }},
        {"CalibratePt100", [](MeterHandle h) { return Meter_CalibratePt100(h); }},
    };
    // clang-format on
}

// Empty subclass; it only gives DriverFixture's setup a suite name of its own.
class Handles : public dlvtest::DriverFixture {};

// Tries every operation with three handles outside 1..10 and expects each call to return -1 and to
// leave -1 as the last status. The wire is checked once at the end, so a single stray line from
// any call fails the test.
TEST_F(Handles, EveryOperationRefusesAHandleOutside1To10) {
    // The list is built once here and reused for all three handles; each call to everyOperation
    // builds fresh lambdas, but they all share the same static i, d and t.
    const auto operations = everyOperation();
    for (const auto& [name, call] : operations) {
        // 0 and 11 sit just outside each end of 1..10; -1 covers a negative handle, which a check
        // on the upper end alone would let through.
        for (MeterHandle bad : {0, 11, -1}) {
            // A failure names the operation and the handle, e.g. "SetRange with handle 11", since
            // one loop covers them all.
            SCOPED_TRACE(std::string(name) + " with handle " + std::to_string(bad));
            // Any value other than -1 works here: it makes the next check fail unless the refused
            // call itself stored -1.
            Meter_SetLastStatus(77);
            EXPECT_EQ(call(bad), -1);
            EXPECT_EQ(Meter_LastStatus(), -1);
        }
    }
    // Holds across all refused calls together; sent() is not cleared in this test, so it has
    // gathered every line from the whole loop.
    EXPECT_TRUE(sent().empty());
}

// A valid handle gets past the check: the same calls reach the wire.
TEST_F(Handles, TheSameCallsSendWithAGoodHandle) {
    // Runs the same list with the fixture's valid handle, to show that the first test's -1 came
    // from the handle alone.
    for (const auto& [name, call] : everyOperation()) {
        SCOPED_TRACE(name);
        // Cleared before each call so that an operation sending nothing cannot pass on lines left
        // by the one before it.
        clearSent();
        // The status is not checked; this test asks only whether at least one line went out.
        call(handle);
        EXPECT_FALSE(sent().empty());
    }
}

}  // namespace
