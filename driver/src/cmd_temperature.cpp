// Temperature compensation, input scaling and temperature coefficients.
#include "hv7418/temperature.h"

#include "cmd_common.h"
#include "command_tables.h"

namespace hv7418 {

using cmd::asChoice;
using cmd::asInt;
using cmd::asReal;
using cmd::asReals;
using cmd::checkSetting;
using cmd::enter;
using cmd::queryInt;
using cmd::queryReal;
using cmd::Replies;
using cmd::sendAll;
using textnum::format;

// State, source and reference temperature are checked with codes -2 to -4 before anything is sent.
// The manual temperature matters only for the manual source, and for any other source it is
// ignored.
MeterStatus Meter_ConfigureTempCompensation(MeterHandle handle, int state, int source,
                                            double referenceTemp, double manualTemp) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkSetting(Setting::TempCompState, state, -2)) return s;
    if (MeterStatus s = checkSetting(Setting::TempSource, source, -3)) return s;
    if (MeterStatus s = checkSetting(Setting::ReferenceTemperature, referenceTemp, -4)) return s;
    // Indexing tempSource by source is reached only after the TempSource check has passed. The
    // tables are filled at open, so each entry is a complete command text.
    const CommandTables& t = Meter_CommandTables();
    if (MeterStatus s = sendAll(handle, {format("SENS:TCOM:STAT %d", state), t.tempSource[source],
                                         format("SENS:TCOM:TEMP:REF %f", referenceTemp)}))
        return s;
    // For any other source, the call ends successfully after the three commands.
    if (source != TEMP_SOURCE_MANUAL) return 0;
    // The manual temperature is tested only now, with the first three sent.
    if (MeterStatus s = checkSetting(Setting::ManualTemperature, manualTemp, -5)) return s;
    return Meter_WriteCommand(handle, format("SENS:TCOM:TEMP %f", manualTemp));
}

// Source is read through asChoice against the TempSource choices, and the manual temperature query
// depends on that result.
MeterStatus Meter_GetTempCompensation(MeterHandle handle, int& state, int& source,
                                      double& referenceTemp, double& manualTemp) {
    if (MeterStatus s = enter(handle)) return s;
    Replies replies(handle);
    replies("SENS:TCOM:STAT?", asInt(state))("SENS:TCOM?", asChoice(source, Setting::TempSource))(
        "SENS:TCOM:TEMP:REF?", asReal(referenceTemp));
    // Decided by what the source output holds now (the caller's value when
    // the reply was not a known source).
    if (source == TEMP_SOURCE_MANUAL) replies("SENS:TCOM:TEMP?", asReal(manualTemp));
    return replies.status();
}

// Uses the same query as the manual compensation temperature.
MeterStatus Meter_ReadTemperature(MeterHandle handle, double& temperature) {
    if (MeterStatus s = enter(handle)) return s;
    return queryReal(handle, "SENS:TCOM:TEMP?", temperature);
}

// Each coefficient must pass checkWireReal (codes -2 to -4) before the command is sent; %f writes
// six decimals.
MeterStatus Meter_SetPt100Scaling(MeterHandle handle, double a, double b, double c) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = cmd::checkWireReal(a, -2)) return s;
    if (MeterStatus s = cmd::checkWireReal(b, -3)) return s;
    if (MeterStatus s = cmd::checkWireReal(c, -4)) return s;
    return Meter_WriteCommand(handle, format("SCAL:PT100 %f,%f,%f", a, b, c));
}

MeterStatus Meter_GetPt100Scaling(MeterHandle handle, double& a, double& b, double& c) {
    if (MeterStatus s = enter(handle)) return s;
    // All three values are parsed from the single reply, in the order a, b, c.
    return Replies(handle)("SCAL:PT100?", asReals({&a, &b, &c})).status();
}

// The temperatures are checked before the input values, so a bad tempLow (-5) is reported ahead of
// a bad inputLow (-3).
MeterStatus Meter_SetInputScaling(MeterHandle handle, int input, double inputLow, double inputHigh,
                                  double tempLow, double tempHigh) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = cmd::checkInt(input, INPUT_VOLTAGE, INPUT_CURRENT, -2)) return s;
    if (MeterStatus s = checkSetting(Setting::ScaledTemperature, tempLow, -5)) return s;
    if (MeterStatus s = checkSetting(Setting::ScaledTemperature, tempHigh, -6)) return s;
    // Any input other than INPUT_VOLTAGE that passes the check is limited as a current.
    const Setting signal = input == INPUT_VOLTAGE ? Setting::VoltageInput : Setting::CurrentInput;
    if (MeterStatus s = checkSetting(signal, inputLow, -3)) return s;
    if (MeterStatus s = checkSetting(signal, inputHigh, -4)) return s;
    // The current form appends MA to both input values: 4 and 20 give "SCAL:CURR
    // 4.000000MA,20.000000MA,...".
    const char* pattern =
        input == INPUT_VOLTAGE ? "SCAL:VOLT %f,%f,%f,%f" : "SCAL:CURR %fMA,%fMA,%f,%f";
    return Meter_WriteCommand(handle, format(pattern, inputLow, inputHigh, tempLow, tempHigh));
}

MeterStatus Meter_GetInputScaling(MeterHandle handle, int input, double& inputLow,
                                  double& inputHigh, double& tempLow, double& tempHigh) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = cmd::checkInt(input, INPUT_VOLTAGE, INPUT_CURRENT, -2)) return s;
    // The query is chosen the same way as in the set, and its reply fills all four outputs.
    return Replies(handle)(input == INPUT_VOLTAGE ? "SCAL:VOLT?" : "SCAL:CURR?",
                           asReals({&inputLow, &inputHigh, &tempLow, &tempHigh}))
        .status();
}

// Only the coefficient number is checked; the value is sent as given, as "SENS:TCOM:TCO n,v".
MeterStatus Meter_SetTempCoefficient(MeterHandle handle, int number, int value) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkSetting(Setting::CoefficientNumber, number, -2)) return s;
    return Meter_WriteCommand(handle, format("SENS:TCOM:TCO %i,%i", number, value));
}

MeterStatus Meter_GetTempCoefficient(MeterHandle handle, int number, int& value) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkSetting(Setting::CoefficientNumber, number, -2)) return s;
    // The number is sent with the query, and the reply is read as an integer.
    return queryInt(handle, format("SENS:TCOM:TCO? %i", number), value);
}

MeterStatus Meter_SelectTempCoefficient(MeterHandle handle, int number) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkSetting(Setting::CoefficientNumber, number, -2)) return s;
    // The number must pass the same CoefficientNumber check (-2) as the set and get.
    return Meter_WriteCommand(handle, format("SENS:TCOM:TCO:SEL %i", number));
}

MeterStatus Meter_GetSelectedTempCoefficient(MeterHandle handle, int& number) {
    if (MeterStatus s = enter(handle)) return s;
    // Takes no argument to check and reads the selected number as an integer.
    return queryInt(handle, "SENS:TCOM:TCO:SEL?", number);
}

}  // namespace hv7418
