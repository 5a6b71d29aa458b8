// Sending the measurement settings: the four refused combinations, the
// commands and pauses of a send, the driver errors with their messages, the
// rules of the controls that edit the settings, and the measurement step of
// the write-all (which sends the same commands).

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/measurement_rules.h"
#include "config/send_measurement.h"
#include "config/transfer.h"
#include "counting_platform.h"
#include "table_meter.h"

namespace {

using dlvtest::CountingPlatform;

class MeasurementSendTest : public dlvtest::TableMeterFixture {
  protected:
    dlv::TransferContext context() { return dlv::TransferContext{ui, handle, config, estimate}; }

    // The lines of the measurement commands in the order they went out, with
    // the pauses and gauge advances between them.
    std::vector<std::string> measurementTrace() const {
        static const char* const prefixes[] = {
            "SENSE:AVER:TCON ", "sens:aver:coun ", "init:cont ",      "sour:volt:lim:stat ",
            "sens:fres:load ",  "sens:fres:mode ", "sens:fres:nplc ", ":SENSE:FRES:RANG",
            "SENSE:FRES:RANG",  "calc:math:expr ", "sens:fres:ref ",  "sens:fres:res "};
        std::vector<std::string> out;
        for (const auto& l : meter->lines) {
            for (const char* p : prefixes) {
                if (l.rfind(p, 0) == 0 && l.find('?') == std::string::npos) {
                    out.push_back(l);
                    break;
                }
            }
        }
        return out;
    }

    // Settings the meter accepts with automatic ranging.
    static dlv::MeasurementSettings automatic() {
        dlv::MeasurementSettings m;
        m.range = 0;
        m.autoRangeLow = 2;
        m.autoRangeHigh = 6;
        m.measureSequence = 3;
        m.nplcSetting = 1;
        m.averageCount = 4;
        m.referenceValue = 0.25;
        return m;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& p : ui.s.shown) {
            EXPECT_EQ(p.kind, "message");
            EXPECT_EQ(p.title, "Error-Message :");
            out.push_back(p.text);
        }
        return out;
    }

    CountingPlatform ui;
    dlv::DeviceConfig config;
    double estimate = 0.0;
};

// Combinations the meter does not accept are refused in this order before
// anything is sent; the first that applies gives the message.
TEST_F(MeasurementSendTest, RefusedCombinationsSendNothing) {
    struct Case {
        int range, load, limit20mV, sequence;
        const char* message;
    };
    const Case cases[] = {
        {0, 1, 0, 3, "Automatic Range and inductive load is not allowed"},
        {0, 1, 1, 0, "Automatic Range and inductive load is not allowed"},
        {0, 0, 1, 0, "Automatic Range and 20mV limit is not allowed"},
        {1, 1, 1, 3, "20mV Limit and inductive load is not allowed"},
        {0, 0, 0, 0, "Automatic Range and 'Measure Sequence = Reference' is not allowed"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        ui.s.shown.clear();
        ui.trace.clear();
        dlv::MeasurementSettings m = automatic();
        m.range = k.range;
        m.load = k.load;
        m.voltageLimit20mV = k.limit20mV;
        m.measureSequence = k.sequence;
        auto c = context();
        EXPECT_EQ(dlv::SendMeasurementSettings(c, m), -1);
        EXPECT_EQ(messages(), std::vector<std::string>{k.message});
        EXPECT_TRUE(meter->lines.empty()) << meter->lines.front();
        EXPECT_EQ(ui.count("pause step"), 0);
    }
}

// A manual range sends no auto-range limits (one pause fewer); the reference
// sequence is fine with a manual range, and so are the 20 mV limit and an
// inductive load on their own.
TEST_F(MeasurementSendTest, AcceptedSettingsAreSentInOrderWithAPauseAfterEachCommand) {
    struct Case {
        const char* name;
        int range, load, limit20mV, sequence;
        std::vector<std::string> rangeLines;
    };
    const Case cases[] = {
        {"automatic",
         0,
         0,
         0,
         3,
         {":SENSE:FRES:RANG:AUTO ON", ":SENSE:FRES:RANG:LOW 2OHM", ":SENSE:FRES:RANG:UPP 20KOHM"}},
        {"manual, reference sequence",
         4,
         0,
         0,
         0,
         {"SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 200OHM"}},
        {"manual, inductive",
         7,
         1,
         0,
         1,
         {"SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 200KOHM"}},
        {"20 mV limit", 1, 0, 1, 2, {"SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 200MOHM"}},
    };
    static const char* const loads[] = {"sens:fres:load real", "sens:fres:load comp"};
    static const char* const limits[] = {"sour:volt:lim:stat off", "sour:volt:lim:stat on"};
    static const char* const modes[] = {"sens:fres:mode refc", "sens:fres:mode nonc",
                                        "sens:fres:mode onec", "sens:fres:mode stan"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        meter->lines.clear();
        ui.trace.clear();
        dlv::MeasurementSettings m = automatic();
        m.range = k.range;
        m.load = k.load;
        m.voltageLimit20mV = k.limit20mV;
        m.measureSequence = k.sequence;
        const dlv::MeasurementSettings before = m;
        auto c = context();
        EXPECT_EQ(dlv::SendMeasurementSettings(c, m), 1);
        EXPECT_EQ(m, before);

        std::vector<std::string> expected = {
            "SENSE:AVER:TCON MOV", "sens:aver:coun 4", "init:cont off",     limits[k.limit20mV],
            loads[k.load],         modes[k.sequence],  "sens:fres:nplc med"};
        expected.insert(expected.end(), k.rangeLines.begin(), k.rangeLines.end());
        expected.insert(expected.end(),
                        {"calc:math:expr OHM", "sens:fres:ref  0.250000", "sens:fres:res 0.0005"});
        EXPECT_EQ(measurementTrace(), expected);
        EXPECT_EQ(meter->lines.back(), "sens:fres:res 0.0005");  // nothing else went out
        EXPECT_EQ(ui.count("pause step"), k.range == 0 ? 4 : 3);
        EXPECT_TRUE(ui.s.shown.empty());
    }
}

// A driver error ends the send with the message of its step; the steps
// before it stay in effect in the meter.
TEST_F(MeasurementSendTest, DriverErrorsShowTheirStepAndStatus) {
    struct Case {
        const char* name;
        std::function<void(dlv::MeasurementSettings&)> change;
        const char* message;
        const char* lastLine;  // the last line that reached the meter, or ""
    };
    const Case cases[] = {
        {"averaging count", [](auto& m) { m.averageCount = 101; },
         "7418-Error: Config-Measure -3 - argument out of range", ""},
        {"range", [](auto& m) { m.range = 8; },
         "7418-Error: Config-Range -2 - argument out of range", "sens:fres:nplc med"},
        {"auto-range pair", [](auto& m) { m.autoRangeLow = m.autoRangeHigh = 5; },
         "7418-Error: Config-Auto-Range -4 - argument out of range", ":SENSE:FRES:RANG:AUTO ON"},
        {"math", [](auto& m) { m.mathExpression = 3; },
         "7418-Error: Config-Display -2 - argument out of range", ":SENSE:FRES:RANG:UPP 20KOHM"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        meter->lines.clear();
        ui.s.shown.clear();
        dlv::MeasurementSettings m = automatic();
        k.change(m);
        auto c = context();
        EXPECT_EQ(dlv::SendMeasurementSettings(c, m), -1);
        EXPECT_EQ(messages(), std::vector<std::string>{k.message});
        EXPECT_EQ(meter->lines.empty() ? "" : meter->lines.back(), k.lastLine);
    }

    // A meter that stops answering: the math step's range query times out.
    meter->lines.clear();
    ui.s.shown.clear();
    meter->silent = true;
    dlv::MeasurementSettings m = automatic();
    auto c = context();
    EXPECT_EQ(dlv::SendMeasurementSettings(c, m), -1);
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "7418-Error: Config-Display 231 - the meter did not answer in time"});
}

TEST_F(MeasurementSendTest, AutoRangePairIsResetWhenLowIsNotBelowHigh) {
    struct Case {
        int low, high;
        bool kept;
    };
    for (const Case& k : {Case{3, 6, true}, Case{1, 7, true}, Case{5, 5, false}, Case{6, 2, false},
                          Case{0, 0, false}}) {
        SCOPED_TRACE(std::to_string(k.low) + "," + std::to_string(k.high));
        ui.s.shown.clear();
        dlv::MeasurementSettings m;
        m.autoRangeLow = k.low;
        m.autoRangeHigh = k.high;
        EXPECT_EQ(dlv::KeepAutoRangePair(ui, m), k.kept);
        EXPECT_EQ(m.autoRangeLow, k.kept ? k.low : 1);
        EXPECT_EQ(m.autoRangeHigh, k.kept ? k.high : 7);
        EXPECT_EQ(messages(),
                  k.kept ? std::vector<std::string>{}
                         : std::vector<std::string>{"Auto-Range Min >= Max is not allowed"});
    }
}

// The settings panel's load and 20 mV switches keep the combination valid.
TEST_F(MeasurementSendTest, PanelRulesOfLoadAndLimit) {
    struct Case {
        const char* name;
        std::function<void(dlv::MeasurementSettings&)> act;
        int range, load, limit20mV;
    };
    const Case cases[] = {
        {"inductive load", [](auto& m) { dlv::ChooseLoad(m, 1); }, 3, 1, 0},
        {"real load", [](auto& m) { dlv::ChooseLoad(m, 0); }, 3, 0, 0},
        {"20 mV on", [](auto& m) { dlv::ChooseVoltageLimit(m, 1); }, 1, 0, 1},
        {"20 mV off", [](auto& m) { dlv::ChooseVoltageLimit(m, 0); }, 0, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dlv::MeasurementSettings m;
        m.range = 3;
        m.load = 1;
        k.act(m);
        EXPECT_EQ(m.range, k.range);
        EXPECT_EQ(m.load, k.load);
        EXPECT_EQ(m.voltageLimit20mV, k.limit20mV);
    }
}

// The interactive panel's measurement controls store into the model and send.
TEST_F(MeasurementSendTest, InteractiveControlsStoreAndSend) {
    config.measurement = automatic();
    auto c = context();

    EXPECT_EQ(dlv::ChangeContinuous(c, 1), 1);
    EXPECT_EQ(config.measurement.continuous, 1);
    EXPECT_GE(meter->indexOf("init:cont on"), 0);

    meter->lines.clear();
    EXPECT_EQ(dlv::ChangeReferenceValue(c, 1.5), 1);
    EXPECT_EQ(config.measurement.referenceValue, 1.5);
    EXPECT_GE(meter->indexOf("sens:fres:ref  1.500000"), 0);

    // A refused range falls back to 200 mOhm in the model, unsent.
    meter->lines.clear();
    config.measurement.load = 1;
    config.measurement.range = 4;
    EXPECT_EQ(dlv::ChangeRange(c, 0), -1);
    EXPECT_EQ(config.measurement.range, 1);
    EXPECT_TRUE(meter->lines.empty());
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Automatic Range and inductive load is not allowed"});
    EXPECT_EQ(dlv::ChangeRange(c, 6), 1);
    EXPECT_EQ(config.measurement.range, 6);
    EXPECT_GE(meter->indexOf(":SENSE:FRES:RANG:MAN 20KOHM"), 0);

    // An invalid auto-range pair is reset and not sent.
    meter->lines.clear();
    ui.s.shown.clear();
    EXPECT_EQ(dlv::ChangeAutoRangeLimits(c, 4, 4), -1);
    EXPECT_EQ(config.measurement.autoRangeLow, 1);
    EXPECT_EQ(config.measurement.autoRangeHigh, 7);
    EXPECT_TRUE(meter->lines.empty());
    EXPECT_EQ(messages(), std::vector<std::string>{"Auto-Range Min >= Max is not allowed"});
    config.measurement.load = 0;
    config.measurement.range = 0;
    EXPECT_EQ(dlv::ChangeAutoRangeLimits(c, 3, 5), 1);
    EXPECT_GE(meter->indexOf(":SENSE:FRES:RANG:LOW 20OHM"), 0);
    EXPECT_GE(meter->indexOf(":SENSE:FRES:RANG:UPP 2KOHM"), 0);

    // LIMIT switches the comparator on before the settings go out.
    for (int expression : {1, 2}) {
        SCOPED_TRACE(expression);
        meter->lines.clear();
        config.limits.limitCheckOn = 0;
        EXPECT_EQ(dlv::ChangeMathExpression(c, expression), 1);
        EXPECT_EQ(config.measurement.mathExpression, expression);
        EXPECT_EQ(config.limits.limitCheckOn, expression == 2 ? 1 : 0);
        EXPECT_EQ(meter->indexOf("CALC:LIM:STAT 1"), expression == 2 ? 0 : -1);
        EXPECT_GE(meter->indexOf(expression == 2 ? "calc:math:expr LIM" : "calc:math:expr DELT"),
                  0);
    }
}

// The write-all sends the measurement settings as one step: all seven
// measurement settings, the range, the auto-range limits whatever the range,
// then math, reference and resolution, with a step pause after each and the
// gauge advanced after the first and the last.
TEST_F(MeasurementSendTest, WriteAllSendsTheMeasurementStepWithTheAutoRangeLimitsAlways) {
    auto& m = config.measurement;
    m.range = 3;
    m.autoRangeLow = 2;
    m.autoRangeHigh = 6;
    m.load = 1;
    m.continuous = 1;
    m.averageCount = 12;
    m.averageMode = 1;
    m.resolution = 1;
    m.voltageLimit20mV = 0;
    m.nplcSetting = 2;
    m.measureSequence = 0;  // refc with a manual range
    m.mathExpression = 1;
    m.referenceValue = 12.5;
    config.limits.limitCount = 2;
    config.tempComp.selectedCoefficient = 1;
    config.printer.header = 1;
    ui.s.buttonAnswers = {2};
    auto c = context();
    dlv::WriteDeviceState(c);

    EXPECT_EQ(measurementTrace(),
              (std::vector<std::string>{
                  "SENSE:AVER:TCON REP", "sens:aver:coun 12", "init:cont on",
                  "sour:volt:lim:stat off", "sens:fres:load comp", "sens:fres:mode refc",
                  "sens:fres:nplc max", "SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 20OHM",
                  ":SENSE:FRES:RANG:LOW 2OHM", ":SENSE:FRES:RANG:UPP 20KOHM", "calc:math:expr DELT",
                  "sens:fres:ref  12.500000", "sens:fres:res 0.00005"}));
    // Between the printer and the access rights: pause, advance after the
    // measurement settings; pause after range and limits; pause, advance
    // after math; then the access rights.
    const auto& t = ui.trace;
    std::vector<std::string> tail(t.end() - 11, t.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"pause step", "adv",         // printer
                                              "pause step", "adv",         // measurement
                                              "pause step", "pause step",  // range, limits
                                              "pause step", "adv",         // math
                                              "pause step", "adv", "hide"}));
}

}  // namespace
