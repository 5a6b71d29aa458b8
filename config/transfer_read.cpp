// Reading the meter's state into the model.
//
// The queries go out exactly as the driver's query operations send them, in
// the same order, but every reply is read strictly here (reply_reading.h): a
// reply that does not read as what its query asks for leaves its field as it
// was and is counted (Run::unreadable), where a lenient reading would have
// taken junk as 0. Texts (names, the envelope report) and the comparator's
// counters go through the driver's operations.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "config/reply_reading.h"
#include "config/transfer_steps.h"
#include "config/value_text.h"
#include "hv7418/hv7418.h"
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

// The queries of one step, asked in order; the first that fails ends the
// step with its status, as a driver operation does. Each reply is handed to
// a reader that stores the value and says whether the reply was readable.
class Ask {
  public:
    Ask(Run& run, MeterHandle handle) : run_(run), handle_(handle) {}

    template <typename Read>
    Ask& operator()(const std::string& query, Read read) {
        if (status != METER_SUCCESS) return *this;
        std::string reply;
        status = Meter_Query(handle_, query, reply);
        if (status == METER_SUCCESS && !read(std::string_view(reply)))
            run_.unreadable(query.c_str(), -1, reply);
        return *this;
    }

    MeterStatus status = METER_SUCCESS;

  private:
    Run& run_;
    MeterHandle handle_;
};

// Readers: store into out when the reply reads.
auto Int(int& out) {
    return [&out](std::string_view r) {
        const auto v = reply::WholeInt(r);
        if (v) out = *v;
        return v.has_value();
    };
}
auto Real(double& out) {
    return [&out](std::string_view r) {
        const auto v = reply::Real(r);
        if (v) out = *v;
        return v.has_value();
    };
}
auto Ohms(double& out) {
    return [&out](std::string_view r) {
        const auto v = reply::Ohms(textnum::firstWord(r));
        if (v) out = *v;
        return v.has_value() && textnum::firstWord(r).size() == r.size();
    };
}
auto Word(int& out, std::initializer_list<const char*> words) {
    return [&out, words](std::string_view r) {
        const auto v = reply::Word(r, words);
        if (v) out = *v;
        return v.has_value();
    };
}
auto Range(int& out) {
    return [&out](std::string_view r) {
        const auto v = reply::RangeName(r);
        if (v) out = *v;
        return v.has_value();
    };
}
auto Ints(std::initializer_list<int*> outputs) {
    return [outputs](std::string_view r) {
        return reply::Fields<int>(r, outputs,
                                  [](std::string_view f) { return reply::WholeInt(f); });
    };
}
auto Reals(std::initializer_list<double*> outputs) {
    return [outputs](std::string_view r) {
        return reply::Fields<double>(r, outputs, [](std::string_view f) { return reply::Real(f); });
    };
}

std::string Q(const char* query, int index) {
    return textnum::format("%s %d", query, index);
}

// A block size the meter reports lies in 0..20000; anything else does not
// count (the field keeps its value).
bool BlockSizeInRange(int size) {
    return size >= 0 && size <= 20000;
}

int ClampToInt(std::int64_t value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

bool ReadLoggerPart(Run& run, bool measureQueryTime) {
    auto& c = run.c;
    auto& log = c.config.logger;
    const MeterHandle h = c.handle;

    // Total logger memory; blocks are subtracted from it below. Without a
    // readable answer the total of the older firmware is assumed, so free
    // memory is never computed from a stale figure. Every number is bounded
    // to its field's range before it is used, and the sum is kept in 64 bits.
    std::int64_t freeMemory = ASSUMED_LOGGER_MEMORY;
    if (c.config.identity.extendedFirmware == 1) {
        if (!run.send("DAT:SIZE?", [&] {
                return Ask(run, h)("DAT:SIZE?",
                                   [&](std::string_view r) {
                                       const auto total =
                                           reply::WholeInt(r, 0, std::numeric_limits<int>::max());
                                       if (total) freeMemory = *total;
                                       return total.has_value();
                                   })
                    .status;
            }))
            return false;
        run.pause(STEP_PAUSE);
    }

    // The filter keywords the meter reports, by type.
    static const std::initializer_list<const char*> filterWords = {"ALL",  "NOF",  "FAIL",
                                                                   "XVAL", "YTIM", "DELT"};
    for (int i = 0; i < LOGGER_BLOCKS; ++i) {
        if (!run.send("DAT:SIZE?", i, [&] {
                return Ask(run, h)(Q("DAT:SIZE?", i),
                                   [&](std::string_view r) {
                                       const auto size = reply::WholeInt(r, 0, 20000);
                                       if (size) log.blockSize[i] = *size;
                                       return size.has_value();
                                   })
                    .status;
            }))
            return false;
        run.pause(LOOP_PAUSE);
        if (!run.send("DAT:STATE:NAME?", i,
                      [&] { return Meter_GetLoggerBlockName(h, i, Out(log.blockName[i])); }))
            return false;
        run.pause(LOOP_PAUSE);
        if (!run.send("DAT:FILT?", i, [&] {
                return Ask(run, h)(Q("DAT:FILT?", i),
                                   [&](std::string_view r) {
                                       return Word(log.filterType[i],
                                                   filterWords)(textnum::firstWord(r));
                                   })(Q("DAT:FILT:XVAL?", i), Int(log.filterXval[i]))(
                           Q("DAT:FILT:YTIM?", i),
                           Ints({&log.filterYtimeHours[i], &log.filterYtimeMinutes[i],
                                 &log.filterYtimeSeconds[i]}))(Q("DAT:FILT:DELT?", i),
                                                               Real(log.filterDelta[i]))
                    .status;
            }))
            return false;
        run.pause(LOOP_PAUSE);
        if (BlockSizeInRange(log.blockSize[i])) freeMemory -= log.blockSize[i];
        run.advance();
    }
    log.freeMemory = ClampToInt(freeMemory);

    const double t0 = measureQueryTime ? c.clockSeconds() : 0.0;
    for (int n = 0; n < STORE_NAME_COUNT; ++n) {
        if (!run.send("mem:stat:name?", n,
                      [&] { return Meter_GetStoreName(h, n, Out(c.config.stores.storeName[n])); }))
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

bool ReadLimits(Run& run) {
    auto& c = run.c;
    auto& lim = c.config.limits;
    const MeterHandle h = c.handle;

    if (!run.send("CALC:LIM:STAT?", [&] {
            return Ask(run, h)("CALC:LIM:STAT?", Int(lim.limitCheckOn))(
                       "CALC:LIM:REL?", Int(lim.limitRel))("calc:lim:faul?",
                                                           Word(lim.limitFault, {"NONE", "UPP"}))
                .status;
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    // Two or four limits; any other reply leaves the count as it was.
    if (!run.send("CALC:LIM:COUN?", [&] {
            return Ask(run, h)("CALC:LIM:COUN?",
                               [&](std::string_view r) {
                                   const auto count = reply::WholeInt(r, 2, 4);
                                   if (!count || *count == 3) return false;
                                   lim.limitCount = *count;
                                   return true;
                               })
                .status;
        }))
        return false;
    run.pause(STEP_PAUSE);

    if (lim.limitCount == 4) {
        if (!run.send("CALC:LIM:GW1?", [&] {
                return Ask(run, h)("CALC:LIM:GW1?", Ohms(lim.underLimit))("CALC:LIM:GW2?",
                                                                          Ohms(lim.lowLimit))(
                           "CALC:LIM:GW3?", Ohms(lim.highLimit))("CALC:LIM:GW4?",
                                                                 Ohms(lim.overLimit))
                    .status;
            }))
            return false;
        run.pause(STEP_PAUSE);
        if (!run.send("CALC:LIM:REP?", [&] {
                return Meter_GetFourLimitReport(h, lim.classCount1, lim.classCount2,
                                                lim.classCount3, lim.classCount4, lim.classCount5);
            }))
            return false;
        run.pause(STEP_PAUSE);
    } else {
        if (!run.send("CALC:LIM:LOW?", [&] {
                return Ask(run, h)("CALC:LIM:LOW?", Ohms(lim.lowLimit))("CALC:LIM:UPP?",
                                                                        Ohms(lim.highLimit))
                    .status;
            }))
            return false;
        run.pause(STEP_PAUSE);
        if (!run.send("CALC:LIM:REP?", [&] {
                return Meter_GetTwoLimitReport(h, lim.classCount2, lim.classCount3,
                                               lim.classCount4);
            }))
            return false;
        lim.underLimit = TWO_LIMIT_UNDER_DEFAULT;
        lim.overLimit = TWO_LIMIT_OVER_DEFAULT;
    }
    FormatLimitTexts(lim);
    run.advance();
    return true;
}

bool ReadEnvelope(Run& run) {
    auto& c = run.c;
    auto& env = c.config.envelope;
    const MeterHandle h = c.handle;

    if (!run.send("SENS:ENV:STAT?",
                  [&] { return Ask(run, h)("SENS:ENV:STAT?", Int(env.envelopeOn)).status; }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    MeterStatus status = METER_SUCCESS;
    if (!run.send("SENS:ENV:REP:DATA?", [&] {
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

    if (!run.send("SENS:TCOM:STAT?", [&] {
            Ask ask(run, h);
            ask("SENS:TCOM:STAT?", Int(tc.tcOn))("SENS:TCOM?",
                                                 Word(tc.sensor, {"MAN", "PT100", "UINP", "IINP"}))(
                "SENS:TCOM:TEMP:REF?", Real(tc.referenceTemperature));
            // The manual temperature only with the manual source (the
            // field's value when the source reply did not read).
            if (tc.sensor == 0) ask("SENS:TCOM:TEMP?", Real(tc.manualTemperature));
            return ask.status;
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    for (int n = 1; n <= TEMP_COEFFICIENTS; ++n) {
        if (!run.send("SENS:TCOM:TCO?", n, [&] {
                return Ask(run, h)(textnum::format("SENS:TCOM:TCO? %i", n), Int(tc.coefficient[n]))
                    .status;
            }))
            return false;
        run.advance();
        run.pause(LOOP_PAUSE);
    }

    auto& p = tc.pt100Scaling;
    if (!run.send("SCAL:PT100?", [&] {
            return Ask(run, h)("SCAL:PT100?", Reals({&p[0], &p[1], &p[2]})).status;
        }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    auto& v = tc.voltageScaling;
    if (!run.send("SCAL:VOLT?", [&] {
            return Ask(run, h)("SCAL:VOLT?", Reals({&v[0], &v[1], &v[2], &v[3]})).status;
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    auto& i = tc.currentScaling;
    if (!run.send("SCAL:CURR?", [&] {
            return Ask(run, h)("SCAL:CURR?", Reals({&i[0], &i[1], &i[2], &i[3]})).status;
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    // The meter names the selected coefficient by its value: the last
    // register holding that value is taken; no match keeps the field.
    bool readable = false;
    int selected = 0;
    if (!run.send("SENS:TCOM:TCO:SEL?", [&] {
            return Ask(run, h)("SENS:TCOM:TCO:SEL?",
                               [&](std::string_view r) {
                                   const auto value = reply::WholeInt(r);
                                   if (value) selected = *value;
                                   return readable = value.has_value();
                               })
                .status;
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    if (readable) {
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
    if (!run.send("HCOP:ITEM:TEMP:STAT?", [&] {
            Ask ask(run, h);
            ask("HCOP:ITEM:TEMP:STAT?", Int(p.printTemperature))("HCOP:ITEM:NUM:STAT?",
                                                                 Int(p.printNumber))(
                "HCOP:ITEM:LAB:STAT?", Int(p.printLabel))("HCOP:ITEM:TIME:STAT?", Int(p.printTime))(
                "HCOP:ITEM:DATE:STAT?", Int(p.printDate))("HCOP:HEAD?", Int(p.header))(
                "HCOP:ITEM:LAB:TEXT?", [&](std::string_view r) {
                    p.labelText = textnum::firstWord(r);
                    return true;
                })("HCOP:TDST?", Ints({&p.tdstHours, &p.tdstMinutes, &p.tdstSeconds}));
            return ask.status;
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    if (!run.send("SENSE:AVER:TCON?", [&] {
            return Ask(run, h)("SENSE:AVER:TCON?", Word(m.averageMode, {"MOV", "REP"}))(
                       "sens:aver:coun? ", Int(m.averageCount))("sens:fres:load?",
                                                                Word(m.load, {"REAL", "COMP"}))(
                       "init:cont?", Int(m.continuous))("sour:volt:lim:stat?",
                                                        Int(m.voltageLimit20mV))(
                       "sens:fres:mode?",
                       Word(m.measureSequence, {"refc", "nonc", "onec", "stan"}))(
                       "sens:fres:nplc?", Word(m.nplcSetting, {"min", "med", "max", "stan"}))
                .status;
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();
    if (!run.send("SENSE:FRES:RANG:AUTO?", [&] {
            // Automatic ranging on: range 0; off: the manual range by name.
            int automatic = -1;
            Ask ask(run, h);
            // The meter may name the range in use after the flag ("1,20OHM").
            ask("SENSE:FRES:RANG:AUTO?", [&](std::string_view r) {
                const std::size_t comma = r.find(',');
                const auto v = reply::WholeInt(r.substr(0, comma), 0, 1);
                if (!v ||
                    (comma != std::string_view::npos && !reply::RangeName(r.substr(comma + 1))))
                    return false;
                automatic = *v;
                return true;
            });
            if (automatic == 1) m.range = 0;
            if (automatic == 0) ask("SENSE:FRES:RANG:MAN?", Range(m.range));
            return ask.status;
        }))
        return false;
    run.pause(STEP_PAUSE);
    if (!run.send("SENSE:FRES:RANG:LOW?", [&] {
            return Ask(run, h)("SENSE:FRES:RANG:LOW?", Range(m.autoRangeLow))(
                       "SENSE:FRES:RANG:UPP?", Range(m.autoRangeHigh))
                .status;
        }))
        return false;
    run.pause(STEP_PAUSE);
    if (!run.send("calc:math:expr?", [&] {
            return Ask(run, h)("calc:math:expr?",
                               Word(m.mathExpression, {"OHM", "DELTA", "LIMIT"}))(
                       "sens:fres:ref?", Ohms(m.referenceValue))(
                       "sens:fres:res?", Word(m.resolution, {"0.0005", "0.00005"}))
                .status;
        }))
        return false;
    run.pause(STEP_PAUSE);
    run.advance();

    // The access flags in the order the meter is asked for them.
    static const std::pair<const char*, int AccessRights::*> accessOrder[] = {
        {"meas", &AccessRights::meas},        {"expr", &AccessRights::expr},
        {"prin", &AccessRights::prin},        {"comp", &AccessRights::comp},
        {"mem", &AccessRights::mem},          {"comm", &AccessRights::comm},
        {"cont", &AccessRights::cont},        {"stat", &AccessRights::stat},
        {"reg", &AccessRights::reg},          {"cal", &AccessRights::cal},
        {"dat", &AccessRights::dat},          {"scal", &AccessRights::scal},
        {"date", &AccessRights::date},        {"fast", &AccessRights::fast},
        {"lim:conf", &AccessRights::limConf}, {"lim:eval", &AccessRights::limEval},
        {"env:conf", &AccessRights::envConf}, {"env:eval", &AccessRights::envEval},
        {"manr", &AccessRights::manr}};
    if (!run.send("acc:meas?", [&] {
            Ask ask(run, h);
            for (const auto& [keyword, flag] : accessOrder)
                ask(textnum::format("acc:%s?", keyword), Int(a.*flag));
            return ask.status;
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

    if (!run.send("DAT:SEL:BLOCK?",
                  [&] { return Ask(run, h)("DAT:SEL:BLOCK?", Int(log.selectedBlock)).status; }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);
    if (!run.send("DAT:STAT?", [&] { return Ask(run, h)("DAT:STAT?", Int(log.loggerOn)).status; }))
        return false;
    run.advance();
    run.pause(STEP_PAUSE);

    return ReadLimits(run) && ReadEnvelope(run) && ReadTemperature(run) &&
           ReadMeasurementAndAccess(run);
}

}  // namespace dlv::transfer_detail
