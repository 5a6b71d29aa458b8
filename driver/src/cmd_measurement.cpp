// Measurement settings, range, math and display.
#include "hv7418/measure_status.h"
#include "hv7418/measurement.h"

#include "cmd_common.h"
#include "command_tables.h"

namespace hv7418 {

using cmd::checkInt;
using cmd::checkReal;
using cmd::enter;
using cmd::queryReal;
using cmd::sendAll;
using textnum::equalsNoCase;
using textnum::firstWord;
using textnum::format;
using textnum::leadingInt;

namespace {

// A reply matched against keywords: the index of the first that equals the
// whole reply (no regard to case) is written to out; no match leaves out.
template <size_t N>
void keyword(const std::string& reply, const char* const (&words)[N], int& out) {
    for (size_t i = 0; i < N; ++i) {
        if (equalsNoCase(reply, words[i])) {
            out = static_cast<int>(i);
            return;
        }
    }
}

// Two-valued settings: the keyword gives 0, any other reply 1.
int zeroIf(const std::string& reply, const char* word) {
    return equalsNoCase(reply, word) ? 0 : 1;
}

}  // namespace

MeterStatus Meter_ConfigureMeasurement(MeterHandle handle, int averagingMode, int averagingCount,
                                       int loadType, int continuous, int voltageLimit,
                                       int measuringMode, int integrationTime) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(averagingMode, 0, 1, -2)) return s;
    if (MeterStatus s = checkInt(averagingCount, 0, 100, -3)) return s;
    if (MeterStatus s = checkInt(loadType, 0, 1, -4)) return s;
    if (MeterStatus s = checkInt(continuous, 0, 1, -5)) return s;
    if (MeterStatus s = checkInt(voltageLimit, 0, 1, -6)) return s;
    if (MeterStatus s = checkInt(measuringMode, 0, 3, -7)) return s;
    if (MeterStatus s = checkInt(integrationTime, 0, 3, -8)) return s;

    const CommandTables& t = Meter_CommandTables();
    return sendAll(handle,
                   {t.averagingMode[averagingMode], format("sens:aver:coun %d", averagingCount),
                    t.continuous[continuous], t.voltageLimit[voltageLimit], t.loadType[loadType],
                    t.measuringMode[measuringMode], t.integrationTime[integrationTime]});
}

MeterStatus Meter_GetMeasurementConfig(MeterHandle handle, int& averagingMode, int& averagingCount,
                                       int& loadType, int& continuous, int& voltageLimit,
                                       int& measuringMode, int& integrationTime) {
    if (MeterStatus s = enter(handle)) return s;
    static const char* const modes[] = {"refc", "nonc", "onec", "stan"};
    static const char* const times[] = {"min", "med", "max", "stan"};
    std::string reply;
    if (MeterStatus s = Meter_Query(handle, "SENSE:AVER:TCON?", reply)) return s;
    averagingMode = zeroIf(reply, "MOV");
    if (MeterStatus s = Meter_Query(handle, "sens:aver:coun? ", reply)) return s;
    averagingCount = leadingInt(reply);
    if (MeterStatus s = Meter_Query(handle, "sens:fres:load?", reply)) return s;
    loadType = zeroIf(reply, "REAL");
    if (MeterStatus s = Meter_Query(handle, "init:cont?", reply)) return s;
    continuous = leadingInt(reply);
    if (MeterStatus s = Meter_Query(handle, "sour:volt:lim:stat?", reply)) return s;
    voltageLimit = leadingInt(reply);
    if (MeterStatus s = Meter_Query(handle, "sens:fres:mode?", reply)) return s;
    keyword(reply, modes, measuringMode);
    if (MeterStatus s = Meter_Query(handle, "sens:fres:nplc?", reply)) return s;
    keyword(reply, times, integrationTime);
    return 0;
}

MeterStatus Meter_SetRange(MeterHandle handle, int rangeIndex) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(rangeIndex, 0, 7, -2)) return s;
    const CommandTables& t = Meter_CommandTables();
    if (rangeIndex == 0) return sendAll(handle, {t.range[0]});
    return sendAll(handle, {"SENSE:FRES:RANG:AUTO OFF", t.range[rangeIndex]});
}

MeterStatus Meter_GetRange(MeterHandle handle, int& rangeIndex) {
    if (MeterStatus s = enter(handle)) return s;
    std::string reply;
    if (MeterStatus s = Meter_Query(handle, "SENSE:FRES:RANG:AUTO?", reply)) return s;
    if (leadingInt(reply) == 1) {
        rangeIndex = 0;
        return 0;
    }
    if (MeterStatus s = Meter_Query(handle, "SENSE:FRES:RANG:MAN?", reply)) return s;
    rangeIndex = Meter_RangeIndexFromText(firstWord(reply));
    return 0;
}

MeterStatus Meter_SetAutoRangeLimits(MeterHandle handle, int lower, int upper) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(lower, 1, 7, -2)) return s;
    if (MeterStatus s = checkInt(upper, 1, 7, -3)) return s;
    if (lower >= upper) {
        Meter_SetLastStatus(-4);
        return -4;
    }
    const CommandTables& t = Meter_CommandTables();
    return sendAll(handle, {t.autoRangeLower[lower], t.autoRangeUpper[upper]});
}

MeterStatus Meter_GetAutoRangeLimits(MeterHandle handle, int& lower, int& upper) {
    if (MeterStatus s = enter(handle)) return s;
    std::string reply;
    if (MeterStatus s = Meter_Query(handle, "SENSE:FRES:RANG:LOW?", reply)) return s;
    lower = Meter_RangeIndexFromText(firstWord(reply));
    if (MeterStatus s = Meter_Query(handle, "SENSE:FRES:RANG:UPP?", reply)) return s;
    upper = Meter_RangeIndexFromText(firstWord(reply));
    return 0;
}

MeterStatus Meter_ConfigureMath(MeterHandle handle, int mathFunction, double referenceOhms,
                                int resolution) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkInt(mathFunction, 0, 2, -2)) return s;
    // The reference value's own position is 3, the code the resolution has too.
    if (MeterStatus s = cmd::checkWireReal(referenceOhms, -3)) return s;
    if (MeterStatus s = checkInt(resolution, 0, 1, -3)) return s;
    std::string discarded;
    if (MeterStatus s = Meter_Query(handle, "SENSE:FRES:RANG:MAN?", discarded)) return s;
    const CommandTables& t = Meter_CommandTables();
    return sendAll(handle, {t.mathFunction[mathFunction],
                            format("sens:fres:ref  %f", referenceOhms), t.resolution[resolution]});
}

MeterStatus Meter_GetMathConfig(MeterHandle handle, int& mathFunction, double& referenceOhms,
                                int& resolution) {
    if (MeterStatus s = enter(handle)) return s;
    static const char* const functions[] = {"OHM", "DELTA", "LIMIT"};
    std::string reply;
    if (MeterStatus s = Meter_Query(handle, "calc:math:expr?", reply)) return s;
    keyword(reply, functions, mathFunction);
    if (MeterStatus s = Meter_Query(handle, "sens:fres:ref?", reply)) return s;
    referenceOhms = Meter_ParseOhmValue(firstWord(reply));
    if (MeterStatus s = Meter_Query(handle, "sens:fres:res?", reply)) return s;
    resolution = zeroIf(reply, "0.0005");
    return 0;
}

namespace {
const char* const displayItems[] = {"rang", "curr", "temp", "samp", "trig", "auto", "load", "meas"};
}

MeterStatus Meter_ConfigureDisplay(MeterHandle handle, int range, int current, int temperature,
                                   int samples, int trigger, int autoRange, int load,
                                   int measuringMode) {
    if (MeterStatus s = enter(handle)) return s;
    const int flags[] = {range,   current,   temperature, samples,
                         trigger, autoRange, load,        measuringMode};
    for (int i = 0; i < 8; ++i) {
        if (MeterStatus s = checkInt(flags[i], 0, 1, -2 - i)) return s;
    }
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
    std::string reply;
    for (int i = 0; i < 8; ++i) {
        if (MeterStatus s = Meter_Query(handle, format("disp:%s?", displayItems[i]), reply))
            return s;
        *outputs[i] = leadingInt(reply);
    }
    return 0;
}

MeterStatus Meter_SetDisplayContrast(MeterHandle handle, double contrast) {
    if (MeterStatus s = enter(handle)) return s;
    if (MeterStatus s = checkReal(contrast, 0.0, 1.0, -2)) return s;
    return Meter_WriteCommand(handle, format(":DISP:CONT %f", contrast));
}

MeterStatus Meter_GetDisplayContrast(MeterHandle handle, double& contrast) {
    if (MeterStatus s = enter(handle)) return s;
    return queryReal(handle, ":DISP:CONT?", contrast);
}

}  // namespace hv7418
