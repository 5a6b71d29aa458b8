// Sending the model to the meter.

#include <string>

#include "hv7418/hv7418.h"
#include "platform/platform.h"
#include "config/transfer_steps.h"

namespace dlv::transfer_detail {

using namespace hv7418;

namespace {

// The driver replaces blanks in names on the caller's text, so the model
// keeps the underscored form that went to the meter.
template <std::size_t N>
MeterStatus SendName(FixedText<N>& field, MeterStatus (*op)(MeterHandle, int, std::string&),
                     MeterHandle h, int index) {
    std::string text = field.str();
    const MeterStatus status = op(h, index, text);
    field = text;
    return status;
}

MeterStatus DefineBlockName(MeterHandle h, int block, std::string& name) {
    return Meter_DefineLoggerBlockName(h, block, name);
}
MeterStatus DefineStoreName(MeterHandle h, int store, std::string& name) {
    return Meter_DefineStoreName(h, store, name);
}

}  // namespace

bool WriteLoggerPart(Run& run) {
    auto& c = run.c;
    auto& log = c.config.logger;
    const MeterHandle h = c.handle;

    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        if (!run.send("DAT:CLEAR", i, [&] { return Meter_ClearLoggerBlock(h, i); })) return false;
        run.pause(LOOP_PAUSE);
        if (!run.send("DAT:SIZE", i,
                      [&] { return Meter_SetLoggerBlockSize(h, i, log.blockSize[i]); }))
            return false;
        run.pause(LOOP_PAUSE);
        if (!run.send("DAT:STATE:DEF", i,
                      [&] { return SendName(log.blockName[i], DefineBlockName, h, i); }))
            return false;
        run.pause(LOOP_PAUSE);
        if (!run.send("DAT:FILT", i, [&] {
                return Meter_SetLoggerFilter(h, i, log.filterType[i], log.filterXval[i],
                                             log.filterYtimeHours[i], log.filterYtimeMinutes[i],
                                             log.filterYtimeSeconds[i], log.filterDelta[i]);
            }))
            return false;
        run.pause(LOOP_PAUSE);
        run.advance();
    }
    for (int n = 0; n < STORE_NAME_COUNT; ++n) {
        if (!run.send("mem:stat:def", n, [&] {
                return SendName(c.config.stores.storeName[n], DefineStoreName, h, n);
            }))
            return false;
        run.advance();
        run.pause(LOOP_PAUSE);
    }
    return true;
}

bool WriteSettingsPart(Run& run) {
    auto& c = run.c;
    auto& cfg = c.config;
    auto& log = cfg.logger;
    auto& lim = cfg.limits;
    auto& tc = cfg.tempComp;
    auto& p = cfg.printer;
    auto& m = cfg.measurement;
    auto& a = cfg.access;
    const MeterHandle h = c.handle;

    std::string noName;  // selecting by number: the name is not used
    if (!run.send("DAT:SEL:BLOCK",
                  [&] { return Meter_SelectLoggerBlock(h, 0, log.selectedBlock, noName); }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    if (!run.send("DAT:STAT", [&] { return Meter_SetLoggerState(h, log.loggerOn); })) return false;
    run.advance();
    run.pause(STEP_PAUSE);

    if (!run.send("CALC:LIM:STAT", [&] {
            return Meter_ConfigureLimitCheck(h, lim.limitCheckOn, lim.limitRel, lim.limitFault);
        }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    const std::string count = textnum::format("CALC:LIM:COUN %d", lim.limitCount);
    if (!run.send(count.c_str(), [&] { return Meter_WriteCommand(h, count); })) return false;
    run.pause(STEP_PAUSE);
    const bool four = lim.limitCount == 4;
    if (!run.send(four ? "CALC:LIM:GW1" : "CALC:LIM:LOW", [&] {
            return four ? Meter_SetFourLimits(h, lim.underLimit, lim.lowLimit, lim.highLimit,
                                              lim.overLimit)
                        : Meter_SetTwoLimits(h, lim.lowLimit, lim.highLimit);
        }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("SENS:ENV:STAT",
                  [&] { return Meter_SetEnvelopeState(h, cfg.envelope.envelopeOn); }))
        return false;
    run.advance();

    if (!run.send("SENS:TCOM:STAT", [&] {
            return Meter_ConfigureTempCompensation(h, tc.tcOn, tc.sensor, tc.referenceTemperature,
                                                   tc.manualTemperature);
        }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    for (int n = 1; n <= TEMP_COEFFICIENTS; ++n) {
        if (!run.send("SENS:TCOM:TCO", n,
                      [&] { return Meter_SetTempCoefficient(h, n, tc.coefficient[n]); }))
            return false;
        run.advance();
        run.pause(LOOP_PAUSE);
    }
    const auto& pt = tc.pt100Scaling;
    if (!run.send("SCAL:PT100", [&] { return Meter_SetPt100Scaling(h, pt[0], pt[1], pt[2]); }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    const auto& v = tc.voltageScaling;
    if (!run.send("SCAL:VOLT",
                  [&] { return Meter_SetInputScaling(h, INPUT_VOLTAGE, v[0], v[1], v[2], v[3]); }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    const auto& i = tc.currentScaling;
    if (!run.send("SCAL:CURR",
                  [&] { return Meter_SetInputScaling(h, INPUT_CURRENT, i[0], i[1], i[2], i[3]); }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("SENS:TCOM:TCO:SEL",
                  [&] { return Meter_SelectTempCoefficient(h, tc.selectedCoefficient); }))
        return false;
    run.pause(STEP_PAUSE);

    p.printing = 0;
    if (!run.send("HCOP:ITEM:TEMP:STAT", [&] {
            std::string label = p.labelText.str();
            const MeterStatus printer = Meter_ConfigurePrinter(
                h, p.printTemperature, p.printNumber, p.printLabel, p.printTime, p.printDate,
                p.header, label, p.tdstHours, p.tdstMinutes, p.tdstSeconds);
            p.labelText = label;  // the driver's blank replacement stays in the model
            return printer;
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    if (!run.send("SENSE:AVER:TCON", [&] {
            return Meter_ConfigureMeasurement(h, m.averageMode, m.averageCount, m.load,
                                              m.continuous, m.voltageLimit20mV, m.measureSequence,
                                              m.nplcSetting);
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    if (!run.send("SENSE:FRES:RANG", [&] { return Meter_SetRange(h, m.range); })) return false;
    run.pause(STEP_PAUSE);
    if (!run.send("SENSE:FRES:RANG:LOW",
                  [&] { return Meter_SetAutoRangeLimits(h, m.autoRangeLow, m.autoRangeHigh); }))
        return false;
    run.pause(STEP_PAUSE);
    if (!run.send("calc:math:expr", [&] {
            return Meter_ConfigureMath(h, m.mathExpression, m.referenceValue, m.resolution);
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    if (!run.send("acc:meas", [&] {
            return Meter_SetAccessRights(h, a.meas, a.expr, a.prin, a.comp, a.cont, a.mem, a.comm,
                                         a.stat, a.reg, a.scal, a.dat, a.cal, a.date, a.fast,
                                         a.limConf, a.limEval, a.envConf, a.envEval, a.manr);
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    return true;
}

}  // namespace dlv::transfer_detail
