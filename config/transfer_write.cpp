// Sending the model to the meter.

#include <string>

#include "config/send_access.h"
#include "config/send_comparator.h"
#include "config/send_measurement.h"
#include "config/send_printer.h"
#include "config/send_stores.h"
#include "config/send_temperature.h"
#include "config/transfer_steps.h"
#include "hv7418/hv7418.h"
#include "platform/platform.h"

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
        if (!run.send("mem:stat:def", n, [&] { return SendStoreName(c, c.config.stores, n); }))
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

    if (!run.send("CALC:LIM:STAT", [&] { return SendLimitCheck(c, lim); })) return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("CALC:LIM:COUN", [&] { return SendLimitCount(c, lim.limitCount); })) return false;
    run.pause(STEP_PAUSE);
    if (!run.send(lim.limitCount == 4 ? "CALC:LIM:GW1" : "CALC:LIM:LOW",
                  [&] { return SendLimitValues(c, lim); }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("SENS:ENV:STAT",
                  [&] { return Meter_SetEnvelopeState(h, cfg.envelope.envelopeOn); }))
        return false;
    run.advance();

    if (!run.send("SENS:TCOM:STAT", [&] { return SendTempCompensation(c, tc); })) return false;
    run.advance();
    run.pause(STEP_PAUSE);
    for (int n = 1; n <= TEMP_COEFFICIENTS; ++n) {
        if (!run.send("SENS:TCOM:TCO", n, [&] { return SendTempCoefficient(c, tc, n); }))
            return false;
        run.advance();
        run.pause(LOOP_PAUSE);
    }
    if (!run.send("SCAL:PT100", [&] { return SendPt100Scaling(c, tc); })) return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("SCAL:VOLT", [&] { return SendInputScaling(c, tc, INPUT_VOLTAGE); }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("SCAL:CURR", [&] { return SendInputScaling(c, tc, INPUT_CURRENT); }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("SENS:TCOM:TCO:SEL", [&] { return SendSelectedTempCoefficient(c, tc); }))
        return false;
    run.pause(STEP_PAUSE);

    p.printing = 0;
    if (!run.send("HCOP:ITEM:TEMP:STAT", [&] { return SendPrinterConfig(c, p); })) return false;
    run.pause(STEP_PAUSE);
    run.advance();

    // The measurement settings as the panel sends them, but unchecked and
    // with the auto-range limits whatever the range.
    static constexpr const char* MEASUREMENT_HEADERS[] = {"SENSE:AVER:TCON", "SENSE:FRES:RANG",
                                                          "SENSE:FRES:RANG:LOW", "calc:math:expr"};
    for (const MeasurementCommand command : MEASUREMENT_COMMANDS) {
        const char* header = MEASUREMENT_HEADERS[static_cast<int>(command)];
        if (!run.send(header, [&] { return SendMeasurementCommand(h, m, command); })) return false;
        run.pause(STEP_PAUSE);
        if (command == MeasurementCommand::Measurement || command == MeasurementCommand::Math)
            run.advance();
    }
    if (!run.send("acc:meas", [&] { return SendAccessRights(c, cfg.access); })) return false;
    run.pause(STEP_PAUSE);
    run.advance();
    return true;
}

}  // namespace dlv::transfer_detail
