// Measurement settings, range, math and display.
#include "hv7418/measure_status.h"
#include "hv7418/measurement.h"

#include "cmd_common.h"
#include "command_tables.h"

namespace hv7418 {

using cmd::asChoice;
using cmd::asInt;
using cmd::asOhmsOfFirstWord;
using cmd::asRange;
using cmd::asTwoValuedChoice;
using cmd::checkSetting;
using cmd::enter;
using cmd::queryReal;
using cmd::Replies;
using cmd::sendAll;
using textnum::firstWord;
using textnum::format;
using textnum::leadingInt;

MeterStatus Meter_ConfigureMeasurement(MeterHandle handle, int averagingMode, int averagingCount,
                                       int loadType, int continuous, int voltageLimit,
                                       int measuringMode, int integrationTime) {
    if (MeterStatus s = enter(handle)) return s;
    // Each setting's error code is its argument position, -2 to -8. All seven are checked before
    // anything is sent.
    if (MeterStatus s = checkSetting(Setting::AveragingMode, averagingMode, -2)) return s;
    if (MeterStatus s = checkSetting(Setting::AveragingCount, averagingCount, -3)) return s;
    if (MeterStatus s = checkSetting(Setting::LoadType, loadType, -4)) return s;
    if (MeterStatus s = checkSetting(Setting::Continuous, continuous, -5)) return s;
    if (MeterStatus s = checkSetting(Setting::VoltageLimit, voltageLimit, -6)) return s;
    if (MeterStatus s = checkSetting(Setting::MeasuringMode, measuringMode, -7)) return s;
    if (MeterStatus s = checkSetting(Setting::IntegrationTime, integrationTime, -8)) return s;

    const CommandTables& t = Meter_CommandTables();
    // The commands go in a different order from the parameters: averaging mode, count, continuous,
    // voltage limit, load type, measuring mode, then integration time. Each table is indexed only
    // by a value its check accepted.
    return sendAll(handle,
                   {t.averagingMode[averagingMode], format("sens:aver:coun %d", averagingCount),
                    t.continuous[continuous], t.voltageLimit[voltageLimit], t.loadType[loadType],
                    t.measuringMode[measuringMode], t.integrationTime[integrationTime]});
}

MeterStatus Meter_GetMeasurementConfig(MeterHandle handle, int& averagingMode, int& averagingCount,
                                       int& loadType, int& continuous, int& voltageLimit,
                                       int& measuringMode, int& integrationTime) {
    if (MeterStatus s = enter(handle)) return s;
    // Seven queries are chained on one Replies object. Load type, averaging mode and
    // resolution-style settings must be one of two choices, and status() reports the combined
    // result.
    return Replies(handle)("SENSE:AVER:TCON?",
                           asTwoValuedChoice(averagingMode, Setting::AveragingMode))(
               "sens:aver:coun? ", asInt(averagingCount))(
               "sens:fres:load?", asTwoValuedChoice(loadType, Setting::LoadType))(
               "init:cont?", asInt(continuous))("sour:volt:lim:stat?", asInt(voltageLimit))(
               "sens:fres:mode?", asChoice(measuringMode, Setting::MeasuringMode))(
               "sens:fres:nplc?", asChoice(integrationTime, Setting::IntegrationTime))
        .status();
}

MeterStatus Meter_SetRange(MeterHandle handle, int rangeIndex) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkSetting(Setting::Range, rangeIndex, -2)) return s;
    const CommandTables& t = Meter_CommandTables();
    // Index 0 is the one Meter_GetRange reports when automatic ranging is on. It sends only its
    // table entry, without the AUTO OFF command.
    if (rangeIndex == 0) return sendAll(handle, {t.range[0]});
    // Any other index first turns automatic ranging off, then sends the chosen range, in that
    // order.
    return sendAll(handle, {"SENSE:FRES:RANG:AUTO OFF", t.range[rangeIndex]});
}

MeterStatus Meter_GetPresentRange(MeterHandle handle, int& rangeIndex) {
    if (MeterStatus s = enter(handle)) return s;
    return Replies(handle)("SENSE:FRES:RANG?", asRange(rangeIndex)).status();
}

MeterStatus Meter_GetRange(MeterHandle handle, int& rangeIndex) {
    if (MeterStatus s = enter(handle)) return s;
    // The automatic-range flag; the meter may name the range in use after it
    // ("1,20OHM"). Strict: a flag 0 or 1, and a known range name after a
    // comma; lenient: the leading integer, 1 meaning automatic.
    int automatic = -1;
    Replies replies(handle);
    replies("SENSE:FRES:RANG:AUTO?", [&automatic](std::string_view reply, bool strict) {
        if (!strict) {
            automatic = leadingInt(reply) == 1 ? 1 : 0;
            return true;
        }
        const size_t comma = reply.find(',');
        // With no comma, substr(0, npos) tests the whole reply as the flag.
        const auto flag = cmd::wholeInt(reply.substr(0, comma), 0, 1);
        int named = 0;
        // Tracing "1,20OHM": the flag is 1 and "20OHM" must parse as a range, so automatic becomes
        // 1. "0" alone gives 0, and "2" is refused.
        if (!flag ||
            (comma != std::string_view::npos && !asRange(named)(reply.substr(comma + 1), true)))
            return false;
        automatic = *flag;
        return true;
    });
    // When automatic is 1, the range index is 0 and no second query is made. When it is 0, the
    // manual range is read.
    if (automatic == 1) rangeIndex = 0;
    if (automatic == 0) replies("SENSE:FRES:RANG:MAN?", asRange(rangeIndex));
    return replies.status();
}

MeterStatus Meter_SetAutoRangeLimits(MeterHandle handle, int lower, int upper) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkSetting(Setting::AutoRangeLow, lower, -2)) return s;
    if (MeterStatus s = checkSetting(Setting::AutoRangeHigh, upper, -3)) return s;
    // Both values must be valid on their own first. Equal values are refused too; for example,
    // lower 3 and upper 3 return -4.
    if (lower >= upper) {
        Meter_SetLastStatus(-4);
        return -4;
    }
    const CommandTables& t = Meter_CommandTables();
    return sendAll(handle, {t.autoRangeLower[lower], t.autoRangeUpper[upper]});
}

MeterStatus Meter_GetAutoRangeLimits(MeterHandle handle, int& lower, int& upper) {
    if (MeterStatus s = enter(handle)) return s;
    return Replies(handle)("SENSE:FRES:RANG:LOW?", asRange(lower))("SENSE:FRES:RANG:UPP?",
                                                                   asRange(upper))
        .status();
}

MeterStatus Meter_ConfigureMath(MeterHandle handle, int mathFunction, double referenceOhms,
                                int resolution) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkSetting(Setting::MathFunction, mathFunction, -2)) return s;
    // The reference value's own position is 3, the code the resolution has too.
    if (MeterStatus s = cmd::checkWireReal(referenceOhms, -3)) return s;
    if (MeterStatus s = checkSetting(Setting::Resolution, resolution, -3)) return s;
    std::string discarded;
    // The reply is thrown away, and only a failed query matters: it stops the function before any
    // setting is sent.
    if (MeterStatus s = Meter_Query(handle, "SENSE:FRES:RANG:MAN?", discarded)) return s;
    const CommandTables& t = Meter_CommandTables();
    // mathFunction and resolution index their tables only after their checks passed.
    return sendAll(handle, {t.mathFunction[mathFunction],
                            format("sens:fres:ref  %f", referenceOhms), t.resolution[resolution]});
}

MeterStatus Meter_GetMathConfig(MeterHandle handle, int& mathFunction, double& referenceOhms,
                                int& resolution) {
    if (MeterStatus s = enter(handle)) return s;
    // Three queries are chained. The reference is read from the reply's first word as ohms.
    return Replies(handle)("calc:math:expr?", asChoice(mathFunction, Setting::MathFunction))(
               "sens:fres:ref?", asOhmsOfFirstWord(referenceOhms))(
               "sens:fres:res?", asTwoValuedChoice(resolution, Setting::Resolution))
        .status();
}

namespace {
// The order here is the parameter order of the two display functions: keyword i pairs with flag or
// output i.
const char* const displayItems[] = {"rang", "curr", "temp", "samp", "trig", "auto", "load", "meas"};
}

MeterStatus Meter_ConfigureDisplay(MeterHandle handle, int range, int current, int temperature,
                                   int samples, int trigger, int autoRange, int load,
                                   int measuringMode) {
    if (MeterStatus s = enter(handle)) return s;
    const int flags[] = {range,   current,   temperature, samples,
                         trigger, autoRange, load,        measuringMode};
    for (int i = 0; i < 8; ++i) {
        // All eight flags are checked before any is written. Range gives -2 and measuringMode
        // gives -9.
        if (MeterStatus s = checkSetting(Setting::DisplayItem, flags[i], -2 - i)) return s;
    }
    // Writes stop at the first failure, so the items before it are already changed on the meter.
    for (int i = 0; i < 8; ++i) {
        const std::string command = format("disp:%s %d", displayItems[i], flags[i]);
        if (MeterStatus s = Meter_WriteCommand(handle, command)) return s;
    }
    return 0;
}

MeterStatus Meter_GetDisplayConfig(MeterHandle handle, int& range, int& current, int& temperature,
                                   int& samples, int& trigger, int& autoRange, int& load,
                                   int& measuringMode) {
    if (MeterStatus s = enter(handle)) return s;
    int* const outputs[] = {&range,   &current,   &temperature, &samples,
                            &trigger, &autoRange, &load,        &measuringMode};
    Replies replies(handle);
    // One Replies object runs the eight queries in keyword order, and status() reports the
    // combined result.
    for (int i = 0; i < 8; ++i) replies(format("disp:%s?", displayItems[i]), asInt(*outputs[i]));
    return replies.status();
}

MeterStatus Meter_SetDisplayContrast(MeterHandle handle, double contrast) {
    if (MeterStatus s = enter(handle)) return s;
    // The contrast is checked as a real value against the DisplayContrast setting before it is
    // sent.
    if (MeterStatus s = checkSetting(Setting::DisplayContrast, contrast, -2)) return s;
    return Meter_WriteCommand(handle, format(":DISP:CONT %f", contrast));
}

MeterStatus Meter_GetDisplayContrast(MeterHandle handle, double& contrast) {
    if (MeterStatus s = enter(handle)) return s;
    return queryReal(handle, ":DISP:CONT?", contrast);
}

}  // namespace hv7418
