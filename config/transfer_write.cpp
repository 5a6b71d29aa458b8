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
    // The driver may rewrite the text (blanks to "_"), so it works on a copy. The copy is stored
    // back into the model field whatever the status.
    std::string text = field.str();
    const MeterStatus status = op(h, index, text);
    field = text;
    return status;
}

MeterStatus DefineBlockName(MeterHandle h, int block, std::string& name) {
    return Meter_DefineLoggerBlockName(h, block, name);
}

}  // namespace

// Each block is cleared, sized, named and given its filter, and then the store names follow. The
// first send that fails or is stopped ends the part, and every earlier command stays applied on
// the meter. Progress advances once per block and once per store name.
bool WriteLoggerPart(Run& run) {
    auto& c = run.c;
    auto& log = c.config.logger;
    const MeterHandle h = c.handle;

    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        // The block index fills the step's %d, so a refused value in block 3 is named, for
        // example, "clearing logger block 3".
        if (!run.send("clearing logger block %d", i, [&] { return Meter_ClearLoggerBlock(h, i); }))
            return false;
        run.pause(LOOP_PAUSE);
        if (!run.send("size of logger block %d", i,
                      [&] { return Meter_SetLoggerBlockSize(h, i, log.blockSize[i]); }))
            return false;
        run.pause(LOOP_PAUSE);
        if (!run.send("name of logger block %d", i,
                      [&] { return SendName(log.blockName[i], DefineBlockName, h, i); }))
            return false;
        run.pause(LOOP_PAUSE);
        // The driver tests filterXval (2..9999) for every type, so even a block that keeps all
        // values needs a valid count. Hours, minutes and seconds are tested only for type 4, and
        // the delta only for type 5.
        if (!run.send("filter of logger block %d", i, [&] {
                return Meter_SetLoggerFilter(h, i, log.filterType[i], log.filterXval[i],
                                             log.filterYtimeHours[i], log.filterYtimeMinutes[i],
                                             log.filterYtimeSeconds[i], log.filterDelta[i]);
            }))
            return false;
        run.pause(LOOP_PAUSE);
        run.advance();
    }
    for (int n = 0; n < STORE_NAME_COUNT; ++n) {
        if (!run.send("name of store %d", n, [&] { return SendStoreName(c, c.config.stores, n); }))
            return false;
        run.advance();
        run.pause(LOOP_PAUSE);
    }
    return true;
}

// Sends the remaining settings in a fixed order: logger selection and switch, comparator,
// envelope, temperature compensation, printer, measurement and access rights. It stops with false
// at the first send that fails.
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
    if (!run.send("selected logger block",
                  [&] { return Meter_SelectLoggerBlock(h, 0, log.selectedBlock, noName); }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    if (!run.send("logger switch", [&] { return Meter_SetLoggerState(h, log.loggerOn); }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);

    if (!run.send("comparator switches", [&] { return SendLimitCheck(c, lim); })) return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("number of limits", [&] { return SendLimitCount(c, lim.limitCount); }))
        return false;
    // The count and the limit values make one progress step, so advance follows only the values.
    run.pause(STEP_PAUSE);
    if (!run.send("limits", [&] { return SendLimitValues(c, lim); })) return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("envelope switch",
                  [&] { return Meter_SetEnvelopeState(h, cfg.envelope.envelopeOn); }))
        return false;
    run.advance();

    if (!run.send("temperature compensation", [&] { return SendTempCompensation(c, tc); }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    // Coefficients are numbered from 1 to TEMP_COEFFICIENTS inclusive. That number is both the
    // step index and the one SendTempCoefficient gets.
    for (int n = 1; n <= TEMP_COEFFICIENTS; ++n) {
        if (!run.send("temperature coefficient %d", n,
                      [&] { return SendTempCoefficient(c, tc, n); }))
            return false;
        run.advance();
        run.pause(LOOP_PAUSE);
    }
    if (!run.send("PT100 scaling", [&] { return SendPt100Scaling(c, tc); })) return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("voltage input scaling", [&] { return SendInputScaling(c, tc, INPUT_VOLTAGE); }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("current input scaling", [&] { return SendInputScaling(c, tc, INPUT_CURRENT); }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("selected temperature coefficient",
                  [&] { return SendSelectedTempCoefficient(c, tc); }))
        return false;
    run.pause(STEP_PAUSE);

    // The model's printing flag is cleared before sending, so the meter gets printing off and the
    // model keeps 0 after the write.
    p.printing = 0;
    if (!run.send("printer settings", [&] { return SendPrinterConfig(c, p); })) return false;
    run.pause(STEP_PAUSE);
    run.advance();

    // The measurement settings as the panel sends them, but unchecked and
    // with the auto-range limits whatever the range.
    static constexpr const char* MEASUREMENT_STEPS[] = {"measurement settings", "range",
                                                        "auto-range limits", "math settings"};
    // The step text is looked up by the command's enumerator value, so each command in
    // MEASUREMENT_COMMANDS must be 0..3, in the order of MEASUREMENT_STEPS.
    for (const MeasurementCommand command : MEASUREMENT_COMMANDS) {
        if (!run.send(MEASUREMENT_STEPS[static_cast<int>(command)],
                      [&] { return SendMeasurementCommand(h, m, command); }))
            return false;
        run.pause(STEP_PAUSE);
        // The four commands count as two progress steps: one after the measurement settings and
        // one after the math settings.
        if (command == MeasurementCommand::Measurement || command == MeasurementCommand::Math)
            run.advance();
    }
    if (!run.send("access rights", [&] { return SendAccessRights(c, cfg.access); })) return false;
    run.pause(STEP_PAUSE);
    run.advance();
    return true;
}

}  // namespace dlv::transfer_detail
