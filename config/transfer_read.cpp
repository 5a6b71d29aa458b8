// Reading the meter's state into the model.
//
// Every step is a driver getter, read strictly (the run sets the driver's
// strict reply reading): a reply that does not read as what its query asks
// for leaves its field as it was and is counted (Run::unreadable), where a
// lenient reading would have taken junk as 0.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "config/model_rules.h"
#include "config/transfer_steps.h"
#include "config/value_text.h"
#include "hv7418/hv7418.h"
#include "hv7418/settings.h"
#include "platform/platform.h"

namespace dlv::transfer_detail {

using namespace hv7418;

namespace {

// A text field read through a driver output: the output starts with the
// field's text, so a query that fails leaves the field as it was.
template <std::size_t N>
class TextOut {
  public:
    explicit TextOut(FixedText<N>& field) : field_(field), text_(field.str()) {}
    ~TextOut() { field_ = text_; }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;
    operator std::string&() { return text_; }  // NOLINT: passed straight to the driver

  private:
    FixedText<N>& field_;
    std::string text_;
};

template <std::size_t N>
TextOut<N> Out(FixedText<N>& field) {
    return TextOut<N>(field);
}

// A block size the meter reports lies in 0..20000; anything else does not
// count (the field keeps its value).
bool BlockSizeInRange(int size) {
    return size >= 0 && size <= 20000;
}

// The logger memory the blocks may take: the meter's total, and what the
// block sizes that count take of it.
std::int64_t SizesSum(const LoggerSettings& log) {
    std::int64_t sum = 0;
    for (int size : log.blockSize)
        if (BlockSizeInRange(size)) sum += size;
    return sum;
}

int ClampToInt(std::int64_t value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The total logger memory: the meter's answer with the extended firmware,
// the older firmware's own figure without it. Without a readable answer that
// figure is assumed, so free memory is never computed from a stale one;
// known tells whether the meter said it. False when the transfer stops.
bool ReadTotalMemory(Run& run, std::int64_t& total, bool& known) {
    auto& c = run.c;
    total = ASSUMED_LOGGER_MEMORY;
    known = c.config.identity.extendedFirmware != 1;
    if (known) return true;
    int answer = 0;
    MeterStatus status = METER_SUCCESS;
    if (!run.send([&] { return status = Meter_GetLoggerMemorySize(c.handle, answer); }))
        return false;
    known = status == METER_SUCCESS;
    if (known) total = answer;
    return true;
}

// The block sizes share the logger memory: their sum never exceeds a total
// the meter said. RS-232 replies carry no check, so replies that break this
// (a digit lost from the total) are asked once more, the total and every
// size; when they still disagree the sizes and the free memory keep their
// earlier values and the read names it as a reply that could not be read.
// False when the transfer stops.
bool CheckSizesAgainstMemory(Run& run, std::int64_t& total, bool known,
                             const std::array<int, LOGGER_BLOCKS>& sizesBefore) {
    auto& c = run.c;
    auto& log = c.config.logger;
    if (!known || SizesSum(log) <= total) return true;
    if (!ReadTotalMemory(run, total, known)) return false;
    if (c.config.identity.extendedFirmware == 1) run.pause(STEP_PAUSE);
    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        if (!run.send([&] { return Meter_GetLoggerBlockSize(c.handle, i, log.blockSize[i]); }))
            return false;
        run.pause(LOOP_PAUSE);
    }
    const std::int64_t sum = SizesSum(log);
    if (!known || sum <= total) return true;
    NoteTrouble(c, c.unreadable,
                textnum::format("the block sizes add up to %lld values, more than the logger "
                                "memory of %lld (asked twice)",
                                static_cast<long long>(sum), static_cast<long long>(total)));
    log.blockSize = sizesBefore;
    total = SizesSum(log) + log.freeMemory;  // the free memory as it was
    return true;
}

}  // namespace

bool ReadLoggerPart(Run& run, bool measureQueryTime) {
    auto& c = run.c;
    auto& log = c.config.logger;
    const MeterHandle h = c.handle;
    const std::array<int, LOGGER_BLOCKS> sizesBefore = log.blockSize;

    // Total logger memory; blocks are subtracted from it below. Every number
    // is bounded to its field's range before it is used, and the sum is kept
    // in 64 bits.
    std::int64_t total = ASSUMED_LOGGER_MEMORY;
    bool known = false;
    if (!ReadTotalMemory(run, total, known)) return false;
    if (c.config.identity.extendedFirmware == 1) run.pause(STEP_PAUSE);

    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        if (!run.send([&] { return Meter_GetLoggerBlockSize(h, i, log.blockSize[i]); }))
            return false;
        run.pause(LOOP_PAUSE);
        if (!run.send([&] { return Meter_GetLoggerBlockName(h, i, Out(log.blockName[i])); }))
            return false;
        run.pause(LOOP_PAUSE);
        if (!run.send([&] {
                return Meter_GetLoggerFilter(h, i, log.filterType[i], log.filterXval[i],
                                             log.filterYtimeHours[i], log.filterYtimeMinutes[i],
                                             log.filterYtimeSeconds[i], log.filterDelta[i]);
            }))
            return false;
        run.pause(LOOP_PAUSE);
        run.advance();
    }
    if (!CheckSizesAgainstMemory(run, total, known, sizesBefore)) return false;
    log.freeMemory = ClampToInt(total - SizesSum(log));

    const double t0 = measureQueryTime ? c.clockSeconds() : 0.0;
    for (int n = 0; n < STORE_NAME_COUNT; ++n) {
        if (!run.send([&] { return Meter_GetStoreName(h, n, Out(c.config.stores.storeName[n])); }))
            return false;
        run.advance();
        run.pause(LOOP_PAUSE);
    }
    if (measureQueryTime) {
        const double t1 = c.clockSeconds();
        c.queryTimeEstimate = ((t1 - t0) / 33.0) / 15.0;
    }
    return true;
}

namespace {

// A limit the model cannot hold (beyond what the meter takes as a limit,
// which the driver's reading lets through up to what it could send) is put
// back at once, so the limit texts are never built from it, and named as the
// model's rules name it.
void KeepLimitInModel(Run& run, double& limit, double before, const char* name) {
    if (Meter_SettingTakes(Setting::LimitValue, limit)) return;
    NoteTrouble(run.c, run.c.unreadable, textnum::format("read limits.%s = %g", name, limit));
    limit = before;
}

// The meter takes limits only in order: with four, GW1 <= GW2 <= GW3 <= GW4;
// with two, the lower not above the upper.
bool LimitsInOrder(const LimitSettings& lim) {
    if (lim.limitCount == 4)
        return lim.underLimit <= lim.lowLimit && lim.lowLimit <= lim.highLimit &&
               lim.highLimit <= lim.overLimit;
    return lim.lowLimit <= lim.highLimit;
}

// Replies that must agree and do not (a byte lost on the wire turns
// "150.00MOHM" into "150.00OHM"): asked once more by `again`; when they still
// disagree, `putBack` restores the fields they fill and the read names them
// as replies that could not be read. Replies that did not read at all are
// not judged (they are named already). False when the transfer stops.
template <typename Agree, typename Again, typename PutBack>
bool AskAgainUnlessAgreed(Run& run, const char* what, Agree agree, Again again, PutBack putBack) {
    if (agree()) return true;
    if (!run.send(again)) return false;
    run.pause(STEP_PAUSE);
    if (agree()) return true;
    NoteTrouble(run.c, run.c.unreadable, std::string(what) + " (asked twice)");
    putBack();
    return true;
}

bool ReadLimits(Run& run) {
    auto& c = run.c;
    auto& lim = c.config.limits;
    const MeterHandle h = c.handle;
    const LimitSettings before = lim;
    const auto putBackLimits = [&] {
        lim.underLimit = before.underLimit;
        lim.lowLimit = before.lowLimit;
        lim.highLimit = before.highLimit;
        lim.overLimit = before.overLimit;
    };

    if (!run.send([&] {
            return Meter_GetLimitCheckConfig(h, lim.limitCheckOn, lim.limitRel, lim.limitFault);
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    // Two or four limits; any other reply leaves the count as it was.
    if (!run.send([&] { return Meter_GetLimitCount(h, lim.limitCount); })) return false;
    run.pause(STEP_PAUSE);

    if (lim.limitCount == 4) {
        MeterStatus status = METER_SUCCESS;
        const auto getFour = [&] {
            return status = Meter_GetFourLimits(h, lim.underLimit, lim.lowLimit, lim.highLimit,
                                                lim.overLimit);
        };
        if (!run.send(getFour)) return false;
        run.pause(STEP_PAUSE);
        if (!AskAgainUnlessAgreed(
                run, "the four limits are not in order",
                [&] { return status != METER_SUCCESS || LimitsInOrder(lim); }, getFour,
                putBackLimits))
            return false;
        if (!run.send([&] {
                return Meter_GetFourLimitReport(h, lim.classCount1, lim.classCount2,
                                                lim.classCount3, lim.classCount4, lim.classCount5);
            }))
            return false;
        run.pause(STEP_PAUSE);
    } else {
        MeterStatus status = METER_SUCCESS;
        const auto getTwo = [&] {
            return status = Meter_GetTwoLimits(h, lim.lowLimit, lim.highLimit);
        };
        if (!run.send(getTwo)) return false;
        run.pause(STEP_PAUSE);
        if (!AskAgainUnlessAgreed(
                run, "the lower limit lies above the upper",
                [&] { return status != METER_SUCCESS || LimitsInOrder(lim); }, getTwo,
                putBackLimits))
            return false;
        if (!run.send([&] {
                return Meter_GetTwoLimitReport(h, lim.classCount2, lim.classCount3,
                                               lim.classCount4);
            }))
            return false;
        lim.underLimit = TWO_LIMIT_UNDER_DEFAULT;
        lim.overLimit = TWO_LIMIT_OVER_DEFAULT;
    }
    KeepLimitInModel(run, lim.underLimit, before.underLimit, "underLimit");
    KeepLimitInModel(run, lim.lowLimit, before.lowLimit, "lowLimit");
    KeepLimitInModel(run, lim.highLimit, before.highLimit, "highLimit");
    KeepLimitInModel(run, lim.overLimit, before.overLimit, "overLimit");
    FormatLimitTexts(lim);
    run.advance();
    return true;
}

bool ReadEnvelope(Run& run) {
    auto& c = run.c;
    auto& env = c.config.envelope;
    const MeterHandle h = c.handle;

    if (!run.send([&] { return Meter_GetEnvelopeState(h, env.envelopeOn); })) return false;
    run.pause(STEP_PAUSE);
    run.advance();

    MeterStatus status = METER_SUCCESS;
    if (!run.send([&] {
            auto t1 = Out(env.envelopeText1);
            auto t2 = Out(env.envelopeText2);
            auto t3 = Out(env.envelopeText3);
            return status = Meter_GetEnvelopeReport(h, t1, t2, t3);
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    // Without an answer the texts keep what they showed (already in display
    // form; converting them again would spoil them).
    if (status != METER_SUCCESS) return true;
    ApplyEnvelopeReport(env);
    return true;
}

bool ReadTemperature(Run& run) {
    auto& c = run.c;
    auto& tc = c.config.tempComp;
    const MeterHandle h = c.handle;

    // The manual temperature only with the manual source (the field's value
    // when the source reply did not read).
    if (!run.send([&] {
            return Meter_GetTempCompensation(h, tc.tcOn, tc.sensor, tc.referenceTemperature,
                                             tc.manualTemperature);
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    for (int n = 1; n <= TEMP_COEFFICIENTS; ++n) {
        if (!run.send([&] { return Meter_GetTempCoefficient(h, n, tc.coefficient[n]); }))
            return false;
        run.advance();
        run.pause(LOOP_PAUSE);
    }

    auto& p = tc.pt100Scaling;
    if (!run.send([&] { return Meter_GetPt100Scaling(h, p[0], p[1], p[2]); })) return false;
    run.advance();
    run.pause(STEP_PAUSE);
    auto& v = tc.voltageScaling;
    if (!run.send([&] { return Meter_GetInputScaling(h, INPUT_VOLTAGE, v[0], v[1], v[2], v[3]); }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    auto& i = tc.currentScaling;
    if (!run.send([&] { return Meter_GetInputScaling(h, INPUT_CURRENT, i[0], i[1], i[2], i[3]); }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    // The meter names the selected coefficient by its value: the last
    // register holding that value is taken; no match keeps the field.
    MeterStatus status = METER_SUCCESS;
    int selected = 0;
    if (!run.send([&] { return status = Meter_GetSelectedTempCoefficient(h, selected); }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    if (status == METER_SUCCESS) {
        for (int n = 1; n <= TEMP_COEFFICIENTS; ++n)
            if (tc.coefficient[n] == selected) tc.selectedCoefficient = n;
    }
    return true;
}

bool ReadMeasurementAndAccess(Run& run) {
    auto& c = run.c;
    auto& p = c.config.printer;
    auto& m = c.config.measurement;
    auto& a = c.config.access;
    const MeterHandle h = c.handle;

    p.printing = 0;
    if (!run.send([&] {
            return Meter_GetPrinterConfig(h, p.printTemperature, p.printNumber, p.printLabel,
                                          p.printTime, p.printDate, p.header, Out(p.labelText),
                                          p.tdstHours, p.tdstMinutes, p.tdstSeconds);
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    if (!run.send([&] {
            return Meter_GetMeasurementConfig(h, m.averageMode, m.averageCount, m.load,
                                              m.continuous, m.voltageLimit20mV, m.measureSequence,
                                              m.nplcSetting);
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    if (!run.send([&] { return Meter_GetRange(h, m.range); })) return false;
    run.pause(STEP_PAUSE);
    const int lowBefore = m.autoRangeLow;
    const int highBefore = m.autoRangeHigh;
    MeterStatus status = METER_SUCCESS;
    const auto getAutoRange = [&] {
        return status = Meter_GetAutoRangeLimits(h, m.autoRangeLow, m.autoRangeHigh);
    };
    if (!run.send(getAutoRange)) return false;
    run.pause(STEP_PAUSE);
    // Automatic ranging runs from its lower range up to its upper one.
    if (!AskAgainUnlessAgreed(
            run, "the lower range of automatic ranging lies above the upper",
            [&] { return status != METER_SUCCESS || m.autoRangeLow <= m.autoRangeHigh; },
            getAutoRange,
            [&] {
                m.autoRangeLow = lowBefore;
                m.autoRangeHigh = highBefore;
            }))
        return false;
    if (!run.send([&] {
            return Meter_GetMathConfig(h, m.mathExpression, m.referenceValue, m.resolution);
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    if (!run.send([&] {
            return Meter_GetAccessRights(h, a.meas, a.expr, a.prin, a.comp, a.cont, a.mem, a.comm,
                                         a.stat, a.reg, a.scal, a.dat, a.cal, a.date, a.fast,
                                         a.limConf, a.limEval, a.envConf, a.envEval, a.manr);
        }))
        return false;
    run.advance();
    return true;
}

}  // namespace

bool ReadSettingsPart(Run& run) {
    auto& c = run.c;
    auto& log = c.config.logger;
    const MeterHandle h = c.handle;

    if (!run.send([&] { return Meter_GetSelectedLoggerBlock(h, log.selectedBlock); })) return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send([&] { return Meter_GetLoggerState(h, log.loggerOn); })) return false;
    run.advance();
    run.pause(STEP_PAUSE);

    return ReadLimits(run) && ReadEnvelope(run) && ReadTemperature(run) &&
           ReadMeasurementAndAccess(run);
}

}  // namespace dlv::transfer_detail
