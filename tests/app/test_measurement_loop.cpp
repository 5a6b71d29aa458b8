// The measurement loop without widgets: start, ticks and the stop sequence
// against the simulated meter in process (virtual clock), what the view is
// told, the output cycling, the fault stop, the chart points and the
// automatic-range axis, the logger self-stop and the bounded stop poll.

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "app/core/app_state.h"
#include "app/core/measurement_loop.h"
#include "app/core/measurement_session.h"
#include "app/core/reconnect.h"
#include "config/transfer.h"
#include "config/value_text.h"
#include "hv7418/session.h"
#include "hv7418/textnum.h"
#include "metersim/link_faults.h"
#include "metersim/rs232_link.h"
#include "scripted_meter.h"
#include "scripted_platform.h"
#include "simulated_meter.h"

using namespace dlv;

namespace {

// Keeps what the loop told the panel.
struct FakeView final : MeasurementView {
    std::vector<std::string> values;
    int startStopOff = 0;
    std::vector<bool> working;
    std::vector<double> temperatures;
    bool temperatureTimer = false;
    std::vector<bool> locks;
    std::vector<std::array<bool, 3>> dims;
    int enables = 0;
    int loggerOff = 0;
    int loggerCounts = 0;
    int envelopeShows = 0;
    int classCountShows = 0;
    std::vector<std::pair<double, double>> axes;
    std::vector<ChartPoint> points;

    void showValue(const std::string& text) override { values.push_back(text); }
    void switchStartStopOff() override { ++startStopOff; }
    void setWorking(bool on) override { working.push_back(on); }
    void showTemperature(double celsius) override { temperatures.push_back(celsius); }
    void startTemperatureTimer() override { temperatureTimer = true; }
    void lockSettings(bool locked) override { locks.push_back(locked); }
    void dimResults(bool e, bool c, bool l) override { dims.push_back({e, c, l}); }
    void enableResults() override { ++enables; }
    void switchLoggerOff() override { ++loggerOff; }
    void showLoggerCount() override { ++loggerCounts; }
    void showEnvelopeTexts() override { ++envelopeShows; }
    void showClassCounts() override { ++classCountShows; }
    void setChartAxis(double minimum, double maximum) override {
        axes.emplace_back(minimum, maximum);
    }
    void appendChartPoint(const ChartPoint& point) override { points.push_back(point); }
};

class LoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hv7418::Meter_ResetForTests();
        ResetAppForTests();
        App().platform = &platform;
        Loop().setView(&view);
    }
    void TearDown() override {
        Loop().reset();
        if (sim) sim->uninstall();
        sim.reset();
        ResetAppForTests();
        hv7418::Meter_ResetForTests();
    }

    // The simulated meter with these readings, set up by the commands, its
    // state read into the model as start-up does.
    void meter(const std::string& samples, const std::vector<std::string>& commands,
               dlvtest::SimLink link = dlvtest::SimLink::Gpib, int measurementTimeMs = -1) {
        metersim::MeterOptions options;
        options.measurementTimeMs = measurementTimeMs;
        options.fetch = fetchMode;
        if (!samples.empty()) options.resistance.sequence = metersim::parseSampleList(samples);
        sim = std::make_unique<dlvtest::SimulatedMeter>(options);
        sim->install();
        ASSERT_EQ(sim->open(link, App().session), 0);
        for (const std::string& command : commands) {
            ASSERT_TRUE(sim->meter().execute(command)) << command;
        }
        TransferContext context{platform, App().session, App().config, App().queryTimeEstimate};
        ReadDeviceState(context, 0);
        sim->clearLog();
        platform.pauses.clear();
    }
    // The lines on the wire that are one of these commands, in order.
    std::vector<std::string> wire(const std::vector<std::string>& commands) const {
        std::vector<std::string> out;
        for (const auto& line : sim->gpibLines()) {
            if (std::find(commands.begin(), commands.end(), line) != commands.end()) {
                out.push_back(line);
            }
        }
        return out;
    }
    void tickUntilValues(std::size_t count) {
        for (int i = 0; i < 50 && view.values.size() < count && Loop().measuring(); ++i) {
            sim->clock().advance(MEAS_TICK_MS);
            Loop().CB_TimerInterrupt();
        }
    }

    ScriptedPlatform platform;
    FakeView view;
    std::unique_ptr<dlvtest::SimulatedMeter> sim;
    // What the next meter answers to a repeated "FE?".
    metersim::FetchMode fetchMode = metersim::FetchMode::Newest;
};

// The live tests run against a meter that repeats its newest value and one
// that hands each value out once.
const metersim::FetchMode FETCH_MODES[] = {metersim::FetchMode::Newest, metersim::FetchMode::Once};
const char* FetchModeName(metersim::FetchMode mode) {
    return mode == metersim::FetchMode::Once ? "once" : "newest";
}

TEST_F(LoopTest, StartTicksAndStopOnTheWire) {
    meter("", {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM"});

    Loop().CB_STARTorSTOP(true, false);
    EXPECT_EQ(wire({"IN", "AB"}), (std::vector<std::string>{"IN"}));
    EXPECT_TRUE(Session().measuring());
    EXPECT_EQ(view.working, (std::vector<bool>{true}));
    EXPECT_EQ(view.locks, (std::vector<bool>{true}));
    EXPECT_EQ(platform.pauses, (std::vector<double>{0.05}));

    for (int i = 0; i < 3; ++i) {
        const TickResult tick = Loop().CB_TimerInterrupt();
        EXPECT_TRUE(tick.delivered);
        ASSERT_TRUE(tick.ohms.has_value());
        EXPECT_NEAR(*tick.ohms, 1.2345, 0.001);
    }
    ASSERT_EQ(view.values.size(), 3u);
    EXPECT_EQ(view.values[0].substr(view.values[0].size() - 4), " Ohm") << view.values[0];
    EXPECT_EQ(std::count(sim->gpibLines().begin(), sim->gpibLines().end(), "FE?"), 3);
    EXPECT_TRUE(Loop().measuring());  // continuous: goes on

    sim->clearLog();
    Loop().CB_STARTorSTOP(false, false);
    const auto stop = wire({"AB", "STAT:OPER?"});
    ASSERT_GE(stop.size(), 2u);
    EXPECT_EQ(stop[0], "AB");
    EXPECT_EQ(stop[1], "STAT:OPER?");
    EXPECT_FALSE(Session().measuring());
    EXPECT_EQ(view.locks, (std::vector<bool>{true, false}));
    EXPECT_EQ(view.working, (std::vector<bool>{true, false}));
    EXPECT_EQ(Loop().CB_TimerInterrupt().ran, false);
}

TEST_F(LoopTest, SingleMeasurementStopsAfterTheFirstValueNotBefore) {
    meter("", {"init:cont off", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM"},
          dlvtest::SimLink::Rs232);
    Loop().CB_STARTorSTOP(true, false);
    // The meter needs its measurement time: the first poll finds no value.
    const TickResult early = Loop().CB_TimerInterrupt();
    EXPECT_EQ(early.status, hv7418::METER_ERR_EOT);
    EXPECT_TRUE(view.values.empty());
    EXPECT_TRUE(Loop().measuring());

    tickUntilValues(1);
    ASSERT_EQ(view.values.size(), 1u);
    EXPECT_FALSE(Loop().measuring());
    EXPECT_EQ(view.startStopOff, 1);
    EXPECT_FALSE(Session().measuring());
    EXPECT_EQ(view.working.back(), false);
}

// Values of several ranges and digits, as a meter with a layout of its own
// writes them: over either link, from a meter that repeats its newest value
// or hands each out once, every value is shown once, in order, as written.
TEST_F(LoopTest, EveryValueIsShownOnceAsTheMeterWroteIt) {
    for (const dlvtest::SimLink link : {dlvtest::SimLink::Rs232, dlvtest::SimLink::Gpib})
        for (const metersim::FetchMode mode : FETCH_MODES) {
            SCOPED_TRACE(link == dlvtest::SimLink::Rs232 ? "RS-232" : "GPIB");
            SCOPED_TRACE(FetchModeName(mode));
            TearDown();
            SetUp();
            fetchMode = mode;
            meter("12.345MOHM,1.2000OHM,20.000KOHM", {"init:cont on", ":SENSE:FRES:RANG:AUTO ON"},
                  link, 500);
            Loop().CB_STARTorSTOP(true, false);
            tickUntilValues(3);
            EXPECT_EQ(view.values,
                      (std::vector<std::string>{"12.345 mOhm", "1.2000 Ohm", "20.000 kOhm"}));
        }
}

TEST_F(LoopTest, OutputCyclingSendsPatternsOneToFiveAndCarriesOn) {
    meter("", {"init:cont off", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM"});
    Loop().CB_STARTorSTOP(true, true);
    for (int i = 0; i < 6; ++i) Loop().CB_TimerInterrupt();
    EXPECT_TRUE(Loop().measuring()) << "with output cycling a single measurement goes on";
    EXPECT_EQ(wire({"REG:OUTP 1", "REG:OUTP 2", "REG:OUTP 3", "REG:OUTP 4", "REG:OUTP 5"}),
              (std::vector<std::string>{"REG:OUTP 1", "REG:OUTP 2", "REG:OUTP 3", "REG:OUTP 4",
                                        "REG:OUTP 5", "REG:OUTP 1"}));
    // Each pattern is followed by "IN" before the fetch.
    const auto& lines = sim->gpibLines();
    const auto first = std::find(lines.begin(), lines.end(), "REG:OUTP 1");
    ASSERT_NE(first, lines.end());
    EXPECT_EQ(*(first + 1), "IN");

    Loop().CB_STARTorSTOP(false, true);
    sim->clearLog();
    Loop().CB_STARTorSTOP(true, true);
    Loop().CB_TimerInterrupt();
    EXPECT_EQ(wire({"REG:OUTP 1", "REG:OUTP 2"}), (std::vector<std::string>{"REG:OUTP 2"}));
}

TEST_F(LoopTest, FaultsShowTheirTextAndStopOnlyWithAnInductiveLoad) {
    struct Case {
        const char* sample;
        const char* load;
        const char* text;
        bool stops;
    };
    const Case cases[] = {
        {"fault:08", "sens:fres:load real", "Overload", false},
        {"fault:08", "sens:fres:load comp", "Overload", true},
        {"fault:40", "sens:fres:load real", "U-CableError", false},
        {"fault:80", "sens:fres:load real", "T-Comp.Error", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.load);
        view = FakeView{};
        Loop().reset();
        Loop().setView(&view);
        meter(c.sample,
              {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM", c.load});
        Loop().CB_STARTorSTOP(true, false);
        sim->clearLog();
        const TickResult tick = Loop().CB_TimerInterrupt();
        EXPECT_TRUE(tick.delivered);
        EXPECT_FALSE(tick.ohms.has_value());
        EXPECT_EQ(view.values, (std::vector<std::string>{c.text}));
        EXPECT_EQ(Loop().measuring(), !c.stops);
        EXPECT_EQ(view.startStopOff, c.stops ? 1 : 0);
        EXPECT_EQ(wire({"AB"}).size(), c.stops ? 1u : 0u);
        EXPECT_TRUE(view.points.empty());
        if (Loop().measuring()) Loop().StopMeasurement();
        sim->uninstall();
    }
}

TEST_F(LoopTest, DisplayTextsOfValuesAndResults) {
    struct Case {
        const char* valueText;
        int math;
        const char* display;
        double ohms;  // -1: no number
    };
    const Case cases[] = {
        {"12.345MOHM", 0, "12.345 mOhm", 0.012345}, {"20.000KOHM", 0, "20.000 kOhm", 20000.0},
        {">>>", 0, ">>> Over Range", -1},           {"000", 0, "Ref.Meas.", 0.0},
        {"PASS123", 2, "          PASS1", -1},      {"000", 2, "Ref.Meas.", -1},
        {"+0.12MOHM", 1, "+0.12mOhm", -1},          {"000", 1, "Ref.Meas.", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueText);
        const ValueDisplay d = DisplayValueText(c.valueText, c.math);
        EXPECT_EQ(d.text, c.display);
        EXPECT_EQ(d.ohms.has_value(), c.ohms >= 0);
        if (d.ohms && c.ohms >= 0) {
            EXPECT_NEAR(*d.ohms, c.ohms, 1e-9);
        }
    }
    const std::pair<int, const char*> results[] = {
        {310, "T-Comp.Error"}, {311, "U-CableError"}, {312, "I-Osiz.Error"}, {313, "Underload"},
        {314, "Overload"},     {315, "I-Over"},       {316, "Meas.I-Over"},  {317, "Meas.U-Over"},
        {302, "Error 302"},    {318, "Error 318"},    {231, "Error 231"},
    };
    for (const auto& [status, text] : results) EXPECT_EQ(FetchResultText(status), text) << status;
}

TEST_F(LoopTest, MeterTextsReachTheViewByMathExpression) {
    struct Case {
        const char* samples;
        std::vector<std::string> commands;
        const char* shown;
    };
    const Case cases[] = {
        {">>>", {}, ">>> Over Range"},
        {"1.5", {"calc:math:expr DELT", "SENS:FRES:REF 0"}, "Ref.Meas."},
        {"1.5",
         {"calc:math:expr LIM", "CALC:LIM:LOW 1", "CALC:LIM:UPP 2", "CALC:LIM:STAT 1"},
         "          PASS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        view = FakeView{};
        Loop().reset();
        Loop().setView(&view);
        std::vector<std::string> commands = {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF",
                                             ":SENSE:FRES:RANG:MAN 2OHM"};
        commands.insert(commands.end(), c.commands.begin(), c.commands.end());
        meter(c.samples, commands);
        Loop().CB_STARTorSTOP(true, false);
        Loop().CB_TimerInterrupt();
        EXPECT_EQ(view.values, (std::vector<std::string>{c.shown}));
        Loop().StopMeasurement();
        sim->uninstall();
    }
}

TEST_F(LoopTest, ChartPointsAreScaledByRangeAndCountedByLimits) {
    struct Case {
        const char* samples;
        const char* range;
        std::vector<std::string> limits;
        float value;
        int count;
        float low;
    };
    const Case cases[] = {
        {"0.15", "200MOHM", {}, 150.0f, 1, 0},
        {"12000", "20KOHM", {}, 12.0f, 1, 0},
        {"1.5",
         "2OHM",
         {"CALC:LIM:COUN 2", "CALC:LIM:LOW 1", "CALC:LIM:UPP 2", "CALC:LIM:STAT 1"},
         1.5f,
         3,
         1.0f},
        {"0.15",
         "200MOHM",
         {"CALC:LIM:COUN 4", "CALC:LIM:GW1 0.05", "CALC:LIM:GW2 0.1", "CALC:LIM:GW3 0.16",
          "CALC:LIM:GW4 0.18", "CALC:LIM:STAT 1"},
         150.0f,
         5,
         100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.samples) + " " + c.range);
        view = FakeView{};
        Loop().reset();
        Loop().setView(&view);
        std::vector<std::string> commands = {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF",
                                             std::string(":SENSE:FRES:RANG:MAN ") + c.range};
        commands.insert(commands.end(), c.limits.begin(), c.limits.end());
        meter(c.samples, commands);
        App().chartOn = true;
        Loop().CB_STARTorSTOP(true, false);
        Loop().CB_TimerInterrupt();
        ASSERT_EQ(view.points.size(), 1u);
        EXPECT_NEAR(view.points[0].values[0], c.value, 1e-3);
        EXPECT_EQ(view.points[0].count, c.count);
        if (c.count > 1) {
            EXPECT_NEAR(view.points[0].values[1], c.low, 1e-3);
        }
        EXPECT_TRUE(view.axes.empty()) << "a manual range leaves the axis to the panel";
        Loop().StopMeasurement();
        sim->uninstall();
    }
}

TEST_F(LoopTest, AutomaticRangeMovesTheAxisOnlyWhenTheRangeChanges) {
    meter("1.5,1.5,15", {"init:cont on", ":SENSE:FRES:RANG:AUTO ON", ":SENSE:FRES:RANG:LOW 200MOHM",
                         ":SENSE:FRES:RANG:UPP 200KOHM"});
    App().chartOn = true;
    Loop().CB_STARTorSTOP(true, false);
    Loop().CB_TimerInterrupt();
    Loop().CB_TimerInterrupt();
    EXPECT_EQ(view.axes, (std::vector<std::pair<double, double>>{{0.0, 2.0}}));
    EXPECT_EQ(Loop().lastRangeIndex(), 2);
    Loop().CB_TimerInterrupt();
    EXPECT_EQ(view.axes, (std::vector<std::pair<double, double>>{{0.0, 2.0}, {0.0, 20.0}}));
    ASSERT_EQ(view.points.size(), 3u);
    EXPECT_NEAR(view.points[2].values[0], 15.0f, 1e-3);  // ohms in automatic range
    EXPECT_EQ(std::count(sim->gpibLines().begin(), sim->gpibLines().end(), "SENSE:FRES:RANG?"), 3);
}

TEST_F(LoopTest, LoggerStoppingByItselfIsSwitchedOffAndReadAtTheStop) {
    meter("", {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM",
               "DAT:SEL:BLOCK 0", "DAT:CLEAR 0", "DAT:SIZE 0,2", "DAT:STAT 1"});
    ASSERT_EQ(App().config.logger.loggerOn, 1);
    App().config.logger.blockSize[0] = 2;  // the read without the logger part leaves it
    Loop().CB_STARTorSTOP(true, false);
    EXPECT_EQ(view.dims.back(), (std::array<bool, 3>{false, false, true}));
    for (int i = 0; i < 3; ++i) Loop().CB_TimerInterrupt();
    EXPECT_EQ(view.loggerOff, 1);
    EXPECT_EQ(App().config.logger.loggerOn, 0);
    EXPECT_TRUE(Loop().willRereadAtStop(StopReread::Logger));

    sim->clearLog();
    Loop().StopMeasurement();
    EXPECT_EQ(wire({"DAT:COUNT? 0"}).size(), 1u);
    EXPECT_EQ(App().config.logger.countText, "2(2)");
    EXPECT_EQ(view.loggerCounts, 1);
    EXPECT_FALSE(Loop().willRereadAtStop(StopReread::Logger));
}

TEST_F(LoopTest, RefreshFlagsReReadResultsOfFunctionsNowOff) {
    meter("", {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM"});
    Loop().CB_STARTorSTOP(true, false);
    Loop().CB_TimerInterrupt();
    Loop().rereadAtStop(StopReread::Envelope);
    Loop().rereadAtStop(StopReread::Limits);
    sim->clearLog();
    platform.pauses.clear();
    Loop().StopMeasurement();
    EXPECT_EQ(view.envelopeShows, 1);
    EXPECT_EQ(view.classCountShows, 1);
    EXPECT_EQ(view.loggerCounts, 0);
    EXPECT_EQ(std::count(platform.pauses.begin(), platform.pauses.end(), 0.5), 2);
    EXPECT_FALSE(Loop().willRereadAtStop(StopReread::Envelope));
    EXPECT_FALSE(Loop().willRereadAtStop(StopReread::Limits));
    EXPECT_EQ(App().config.envelope.envelopeText1, "Cleared");
}

TEST_F(LoopTest, ClassCountersAndEnvelopeFollowTheMeterWhileMeasuring) {
    struct Case {
        const char* name;
        std::vector<std::string> functions;
        bool counters;
        bool envelope;
        bool panel = true;
    };
    const std::vector<std::string> comparator = {"CALC:LIM:COUN 2", "CALC:LIM:LOW 1",
                                                 "CALC:LIM:UPP 2", "CALC:LIM:STAT 1"};
    std::vector<std::string> both = comparator;
    both.push_back("SENS:ENV:STAT 1");
    const Case cases[] = {
        {"comparator and envelope", both, true, true},
        {"comparator only", comparator, true, false},
        {"neither", {}, false, false},
        // Without the panel (dlv7418-cli) nobody shows them: nothing is asked.
        {"no panel", both, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view = FakeView{};
        Loop().reset();
        Loop().setView(c.panel ? &view : nullptr);
        std::vector<std::string> commands = {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF",
                                             ":SENSE:FRES:RANG:MAN 2OHM"};
        commands.insert(commands.end(), c.functions.begin(), c.functions.end());
        meter("0.5,1.5,1.6,1.9", commands);
        Loop().CB_STARTorSTOP(true, false);
        const int ticks = 3 * RESULTS_REFRESH_TICKS;
        for (int i = 0; i < ticks; ++i) {
            sim->clock().advance(MEAS_TICK_MS);
            Loop().CB_TimerInterrupt();
        }
        ASSERT_TRUE(Loop().measuring());
        const LimitSettings& limits = App().config.limits;
        const std::size_t reports = wire({"CALC:LIM:REP?"}).size();
        const std::size_t envelopeReports = wire({"SENS:ENV:REP:DATA?"}).size();
        if (c.counters) {
            // Read about once a second, and shown: one low, three passing
            // values in every four.
            EXPECT_GE(reports, 2u);
            EXPECT_LE(reports, 3u);
            EXPECT_EQ(view.classCountShows, static_cast<int>(reports));
            EXPECT_GT(limits.classCount2, 0);
            EXPECT_GE(limits.classCount3, 2 * limits.classCount2);
            EXPECT_EQ(limits.classCount4, 0);
        } else {
            EXPECT_EQ(reports, 0u);
            EXPECT_EQ(view.classCountShows, 0);
        }
        if (c.envelope) {
            EXPECT_EQ(envelopeReports, reports);
            EXPECT_EQ(view.envelopeShows, static_cast<int>(envelopeReports));
            EXPECT_NE(App().config.envelope.envelopeText1.str().find("500"), std::string::npos)
                << App().config.envelope.envelopeText1.str();
        } else {
            EXPECT_EQ(envelopeReports, 0u);
            EXPECT_EQ(view.envelopeShows, 0);
        }
        Loop().StopMeasurement();
        sim->uninstall();
    }
}

TEST_F(LoopTest, TemperatureIsReadAtStartAndByItsTick) {
    meter("", {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM",
               "SENS:TCOM:STAT 1", "SENS:TCOM PT100"});
    App().config.identity.extendedFirmware = 1;
    ASSERT_EQ(App().config.tempComp.sensor, 1);
    Loop().CB_STARTorSTOP(true, false);
    ASSERT_EQ(view.temperatures.size(), 1u);
    EXPECT_TRUE(view.temperatureTimer);
    Loop().CB_TempTimerInterrupt();
    EXPECT_EQ(view.temperatures.size(), 2u);
    Loop().StopMeasurement();
    Loop().CB_TempTimerInterrupt();  // idles while not measuring
    EXPECT_EQ(view.temperatures.size(), 2u);
}

// A meter that refuses the status query at the stop: the poll gives up with
// one message and the results are not asked for.
TEST_F(LoopTest, StopPollGivesUpWithOneMessageWhenTheMeterRefusesTheStatusQuery) {
    meter("",
          {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM",
           "CALC:LIM:STAT 1"},
          dlvtest::SimLink::Rs232);
    Loop().CB_STARTorSTOP(true, false);
    tickUntilValues(1);
    sim->rs232().faults().nak = 20;
    Loop().StopMeasurement();
    ASSERT_EQ(platform.ofKind("message").size(), 1u);
    EXPECT_EQ(platform.ofKind("message")[0].text, STOP_POLL_SILENT_TEXT);
    EXPECT_FALSE(Session().measuring());
    EXPECT_EQ(view.classCountShows, 0);
}

// The cable pulled at any moment of a measurement, on either link: the first
// exchange that fails makes the link lost and the display says so, and a stop
// at any moment ends the measurement without another wait on the dead meter
// (no status poll, no message, no results asked for). A stop clicked while a
// tick waits is not lost: the stop sequence runs when the tick is done.
TEST_F(LoopTest, ThePulledCableIsSaidAtTheFirstFailedExchangeAndStopAlwaysEnds) {
    enum class Pull { BeforeFetch, StopDuringTick, AtTheStop, None };
    const struct {
        Pull pull;
        const char* name;
    } cases[] = {{Pull::BeforeFetch, "before a fetch"},
                 {Pull::StopDuringTick, "stop clicked during the failing tick"},
                 {Pull::AtTheStop, "at the stop"},
                 {Pull::None, "stop clicked during a tick, meter answering"}};
    for (const dlvtest::SimLink link : {dlvtest::SimLink::Gpib, dlvtest::SimLink::Rs232}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (link == dlvtest::SimLink::Gpib ? " (GPIB)" : " (RS-232)"));
            TearDown();
            view = FakeView{};
            platform.cancelAtPause = 0;
            platform.onCancel = nullptr;
            SetUp();
            meter("", {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM"},
                  link);
            auto& faults =
                link == dlvtest::SimLink::Gpib ? sim->gpib().faults() : sim->rs232().faults();
            Loop().CB_STARTorSTOP(true, false);
            tickUntilValues(1);
            ASSERT_EQ(view.values.size(), 1u);
            auto lines = [&] {
                return link == dlvtest::SimLink::Gpib ? sim->gpibLines() : sim->serialLines();
            };
            // A click on Stop during the next pause of the tick.
            if (c.pull == Pull::StopDuringTick || c.pull == Pull::None) {
                platform.cancelAtPause = static_cast<int>(platform.pauses.size()) + 1;
                platform.onCancel = [] { Loop().CB_STARTorSTOP(false, false); };
            }
            std::int64_t oneExchange = 0;
            if (c.pull == Pull::BeforeFetch || c.pull == Pull::StopDuringTick) {
                faults.dropped = true;
                const std::int64_t before = sim->clock().nowMs();
                Loop().CB_TimerInterrupt();
                oneExchange = sim->clock().nowMs() - before;
                EXPECT_TRUE(Session().linkLost());
                EXPECT_EQ(view.values.back(), LinkLostDisplayText()) << view.values.back();
            }
            if (c.pull == Pull::None) {
                Loop().CB_TimerInterrupt();
                EXPECT_FALSE(Loop().measuring());
                EXPECT_EQ(view.startStopOff, 1);
                const auto sent = lines();
                EXPECT_NE(std::find(sent.begin(), sent.end(), "AB"), sent.end());
                continue;
            }
            if (c.pull == Pull::AtTheStop) faults.dropped = true;
            sim->clearLog();
            const std::int64_t before = sim->clock().nowMs();
            if (c.pull != Pull::StopDuringTick) Loop().StopMeasurement();
            const std::int64_t stopTook = sim->clock().nowMs() - before;

            EXPECT_FALSE(Loop().measuring());
            EXPECT_FALSE(Session().measuring());
            EXPECT_TRUE(Session().linkLost());
            EXPECT_TRUE(platform.ofKind("message").empty());
            ASSERT_FALSE(view.working.empty());
            EXPECT_FALSE(view.working.back());
            // The abort, and at most the one status query that found the
            // meter silent (a GPIB write needs no answer).
            const auto sent = lines();
            EXPECT_LE(sent.size(), 2u) << ::testing::PrintToString(sent);
            if (oneExchange > 0) {
                // Nothing more was sent once the link was lost.
                EXPECT_EQ(stopTook, 0);
                EXPECT_TRUE(sent.empty());
            }
        }
    }
}

// A meter that refuses or garbles every fetch: each tick shows its error and
// counts the refusals in a row (dlv7418-cli gives up at
// REFUSED_FETCHES_TO_GIVE_UP); a value sets the count back.
TEST_F(LoopTest, FetchesRefusedOrGarbledAreCountedInARow) {
    const struct {
        const char* name;
        int metersim::LinkFaults::*fault;
    } cases[] = {{"nak", &metersim::LinkFaults::nak}, {"garbage", &metersim::LinkFaults::garbage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        view = FakeView{};
        SetUp();
        meter("", {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM"},
              dlvtest::SimLink::Rs232);
        Loop().CB_STARTorSTOP(true, false);
        tickUntilValues(1);
        ASSERT_EQ(view.values.size(), 1u);
        sim->rs232().faults().*c.fault = 100000;
        std::vector<int> counts;
        for (int i = 0; i < 100 && counts.size() < 4; ++i) {
            sim->clock().advance(MEAS_TICK_MS);
            const TickResult r = Loop().CB_TimerInterrupt();
            if (r.delivered) counts.push_back(r.refusedInRow);
        }
        EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(view.values.back().rfind("Error ", 0), 0u) << view.values.back();
        EXPECT_FALSE(Session().linkLost());
        sim->rs232().faults().*c.fault = 0;
        TickResult r;
        for (int i = 0; i < 100 && !r.ohms; ++i) {
            sim->clock().advance(MEAS_TICK_MS);
            r = Loop().CB_TimerInterrupt();
        }
        ASSERT_TRUE(r.ohms);
        EXPECT_EQ(r.refusedInRow, 0);
    }
}

// The comparator's verdict by the model's limits, two and four of them,
// on and between the limits.
TEST(ComparatorVerdictTest, ClassWordsByLimits) {
    LimitSettings limits;
    limits.limitCheckOn = 1;
    limits.underLimit = 0.5;
    limits.lowLimit = 1.0;
    limits.highLimit = 1.5;
    limits.overLimit = 2.0;
    const struct {
        int count;
        double ohms;
        const char* verdict;
    } cases[] = {{2, 0.1, "LOW"},   {2, 1.0, "PASS"}, {2, 1.2, "PASS"},  {2, 1.5, "PASS"},
                 {2, 1.51, "HIGH"}, {2, 9.0, "HIGH"}, {4, 0.1, "UNDER"}, {4, 0.5, "LOW"},
                 {4, 0.9, "LOW"},   {4, 1.2, "PASS"}, {4, 1.8, "HIGH"},  {4, 2.0, "HIGH"},
                 {4, 2.1, "OVER"}};
    for (const auto& c : cases) {
        limits.limitCount = c.count;
        EXPECT_EQ(ComparatorVerdict(c.ohms, limits), c.verdict) << c.count << " " << c.ohms;
    }
    limits.limitCheckOn = 0;
    EXPECT_EQ(ComparatorVerdict(0.1, limits), "");
}

// A meter left idle with no value while the loop waits for one (another
// client aborted it, or it answers nothing readable): it is started again
// once, and when that brings nothing either the measurement ends with a
// message instead of polling for ever.
TEST_F(LoopTest, AMeterLeftIdleIsStartedOnceMoreThenTheMeasurementEnds) {
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack ? "the new start brings values" : "the meter stays idle");
        TearDown();
        view = FakeView{};
        SetUp();
        meter("", {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM"},
              dlvtest::SimLink::Rs232);
        Loop().CB_STARTorSTOP(true, false);
        tickUntilValues(1);
        ASSERT_EQ(view.values.size(), 1u);
        // Another client sends "AB".
        ASSERT_TRUE(sim->meter().execute("AB"));
        sim->clearLog();
        int ticks = 0;
        for (; ticks < 200 && Loop().measuring() && view.values.size() < 2; ++ticks) {
            sim->clock().advance(MEAS_TICK_MS);
            Loop().CB_TimerInterrupt();
            // The meter ignores the first new start in the second case.
            if (!comesBack && !sim->serialLines().empty() &&
                std::count(sim->serialLines().begin(), sim->serialLines().end(), "IN") > 0) {
                ASSERT_TRUE(sim->meter().execute("AB"));
            }
        }
        const auto& lines = sim->serialLines();
        EXPECT_GE(std::count(lines.begin(), lines.end(), "IN"), 1);
        if (comesBack) {
            EXPECT_TRUE(Loop().measuring());
            EXPECT_EQ(view.values.size(), 2u);
            EXPECT_TRUE(platform.ofKind("message").empty());
        } else {
            EXPECT_FALSE(Loop().measuring());
            EXPECT_LE(ticks, 5 * IDLE_CHECK_TICKS);
            ASSERT_EQ(platform.ofKind("message").size(), 1u);
            EXPECT_EQ(platform.ofKind("message")[0].text, METER_IDLE_TEXT);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "IN"), 1)
                << ::testing::PrintToString(lines);
        }
    }
}

// A measurement that takes longer than the idle checks (a long integration
// time with averaging) is no idle meter: the meter still says it measures,
// so it is neither started again nor given up; its value comes and shows.
TEST_F(LoopTest, ASlowMeasurementIsNotTakenForAnIdleMeter) {
    for (const dlvtest::SimLink link : {dlvtest::SimLink::Rs232, dlvtest::SimLink::Gpib}) {
        SCOPED_TRACE(link == dlvtest::SimLink::Rs232 ? "RS-232" : "GPIB");
        TearDown();
        view = FakeView{};
        SetUp();
        const int ticksPerValue = 5 * IDLE_CHECK_TICKS;
        meter("", {"init:cont off", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM"}, link,
              ticksPerValue * MEAS_TICK_MS);
        Loop().CB_STARTorSTOP(true, false);
        for (int i = 0; i < 2 * ticksPerValue && Loop().measuring(); ++i) {
            sim->clock().advance(MEAS_TICK_MS);
            Loop().CB_TimerInterrupt();
        }
        EXPECT_FALSE(Loop().measuring());
        ASSERT_EQ(view.values.size(), 1u);
        EXPECT_NE(view.values[0].find(" Ohm"), std::string::npos) << view.values[0];
        const auto& lines = link == dlvtest::SimLink::Rs232 ? sim->serialLines() : sim->gpibLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "IN"), 1)
            << ::testing::PrintToString(lines);
        EXPECT_TRUE(platform.ofKind("message").empty());
    }
}

// A fetch that succeeds without a value text (a questionable event without a
// fault bit) is no value: nothing shown or plotted, the next tick tries again.
class EmptyFetchTest : public dlvtest::DriverFixture {
  protected:
    void SetUp() override {
        DriverFixture::SetUp();
        ResetAppForTests();
        App().platform = &platform;
        App().session = handle;
        App().chartOn = true;
        App().config.measurement.continuous = 1;
        App().config.measurement.range = 2;
        Loop().setView(&view);
    }
    void TearDown() override {
        Loop().reset();
        ResetAppForTests();
        DriverFixture::TearDown();
    }
    ScriptedPlatform platform;
    FakeView view;
};

TEST_F(EmptyFetchTest, IsNoValueYet) {
    Loop().CB_STARTorSTOP(true, false);
    device->statusBytes = {0x48};
    device->serviceRequests = 1;
    reply({"0", "512", "00"});
    const TickResult empty = Loop().CB_TimerInterrupt();
    EXPECT_EQ(empty.status, hv7418::METER_ERR_EOT);
    EXPECT_FALSE(empty.delivered);
    EXPECT_TRUE(view.values.empty());
    EXPECT_TRUE(view.points.empty());

    device->statusBytes = {0xC0};
    device->serviceRequests = 1;
    reply({"256", "1.0000OHM"});
    const TickResult value = Loop().CB_TimerInterrupt();
    EXPECT_EQ(view.values, (std::vector<std::string>{"1.0000 Ohm"}));
    ASSERT_EQ(view.points.size(), 1u);
    EXPECT_FLOAT_EQ(view.points[0].values[0], 1.0f);
    EXPECT_TRUE(value.delivered);
}

// A temperature reply that is not a number shows as unreadable, not as the
// number it begins with; a good one shows as it reads.
TEST_F(EmptyFetchTest, ATemperatureThatDoesNotReadShowsAsUnreadable) {
    App().config.tempComp.tcOn = 1;
    App().config.tempComp.sensor = 1;
    App().config.identity.extendedFirmware = 1;
    reply({"2x.5"});
    Loop().CB_STARTorSTOP(true, false);
    reply({"23.50"});
    Loop().CB_TempTimerInterrupt();
    EXPECT_EQ(view.temperatures, (std::vector<double>{TEMPERATURE_UNREADABLE, 23.5}));
    EXPECT_EQ(hv7418::Meter_GetReplyReading(), hv7418::ReplyReading::Lenient);
}

// One random fault class at a time on a "FE?" of a continuous measurement
// over RS-232. A NAK is asked again after a poll and the tick still
// delivers; junk before the acknowledge is asked again only while the poll
// shows the value ready (the meter took it: not); a timeout is not asked
// again and the tick delivers nothing. Whatever the class and the meter, the
// values delivered are exactly the values the meter served (acknowledged
// fetches), each once, in the meter's order, and no "FE?" goes out without a
// poll before it.
TEST_F(LoopTest, TheLiveFetchRetryRulePerFaultClass) {
    using metersim::ChaosFault;
    struct Case {
        ChaosFault fault;
        int fetches;     // "FE?" sent in the faulted tick
        bool delivered;  // that tick delivered a value
    };
    const Case cases[] = {
        {ChaosFault::Nak, 2, true},          {ChaosFault::JunkByte, 1, false},
        {ChaosFault::LateReply, 1, true},    {ChaosFault::MissingAck, 1, false},
        {ChaosFault::CutReply, 1, false},    {ChaosFault::Stall, 1, false},
        {ChaosFault::PulledCable, 1, false},
    };
    // Readings that differ from one another: 1.01, 1.02, ... 1.60 ohms.
    std::string samples;
    for (int i = 1; i <= 60; ++i)
        samples += hv7418::textnum::format("%s1.%02d", i > 1 ? "," : "", i);
    for (const metersim::FetchMode mode : FETCH_MODES)
        for (const Case& c : cases) {
            SCOPED_TRACE(metersim::chaosFaultName(c.fault));
            SCOPED_TRACE(FetchModeName(mode));
            TearDown();
            SetUp();
            fetchMode = mode;
            meter(samples,
                  {"init:cont on", ":SENSE:FRES:RANG:AUTO OFF", ":SENSE:FRES:RANG:MAN 2OHM"},
                  dlvtest::SimLink::Rs232);
            sim->rs232().chaos().timeoutMs = 1000;  // the session's timeout
            std::vector<double> delivered;
            auto tick = [&] {
                sim->clock().advance(MEAS_TICK_MS);
                const TickResult r = Loop().CB_TimerInterrupt();
                if (r.ohms) delivered.push_back(*r.ohms);
                return r;
            };
            Loop().CB_STARTorSTOP(true, false);
            for (int i = 0; i < 20 && delivered.empty(); ++i) tick();
            ASSERT_EQ(delivered.size(), 1u);

            sim->rs232().chaos().next = c.fault;
            sim->rs232().chaos().nextOn = "FE?";
            sim->clearLog();
            // The ticks before the next value is ready send no "FE?".
            auto fetches = [&] {
                return std::count(sim->serialLines().begin(), sim->serialLines().end(), "FE?");
            };
            std::size_t before = delivered.size();
            for (int i = 0; i < 20 && fetches() == 0; ++i) {
                before = delivered.size();
                tick();
            }
            EXPECT_EQ(std::count(sim->serialLines().begin(), sim->serialLines().end(), "FE?"),
                      c.fetches);
            EXPECT_EQ(delivered.size() > before, c.delivered);
            EXPECT_EQ(sim->rs232().chaos().total(), 1);
            // A pulled cable comes back after its replug time.
            if (c.fault == ChaosFault::PulledCable)
                sim->clock().advance(sim->rs232().chaos().replugMs);
            for (int i = 0; i < 40 && delivered.size() < before + 4; ++i) tick();
            ASSERT_GE(delivered.size(), before + 4);

            std::vector<double> served;
            for (metersim::ServedValue& v : sim->rs232().takeServed()) {
                ASSERT_TRUE(v.fetch);
                served.push_back(ValueTextToOhms(v.value));
            }
            ASSERT_EQ(delivered.size(), served.size());
            for (std::size_t i = 0; i < served.size(); ++i) {
                EXPECT_NEAR(delivered[i], served[i], 1e-9) << i;
                if (i > 0) {
                    EXPECT_GT(delivered[i], delivered[i - 1]) << i;  // none twice
                }
            }
            const auto& lines = sim->serialLines();
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (lines[i] == "FE?") {
                    EXPECT_TRUE(i > 0 && lines[i - 1] == "S:O:C?") << i;
                }
            }
        }
}

// A single measurement whose "FE?" answer is lost on the wire: the meter has
// taken the value and cleared its value-ready bit, and a "FE?" without a
// poll could fetch another value in its place. The poll finds the meter
// idle, the loop starts it again, and the next value is shown; the single
// measurement then ends.
TEST_F(LoopTest, ASingleMeasurementsValueLostOnTheWireIsMeasuredAgain) {
    using metersim::ChaosFault;
    for (const metersim::FetchMode mode : FETCH_MODES)
        for (ChaosFault fault : {ChaosFault::CutReply, ChaosFault::MissingAck, ChaosFault::Stall,
                                 ChaosFault::JunkByte}) {
            SCOPED_TRACE(metersim::chaosFaultName(fault));
            SCOPED_TRACE(FetchModeName(mode));
            TearDown();
            SetUp();
            fetchMode = mode;
            meter("1.25,1.5", {"init:cont off"}, dlvtest::SimLink::Rs232);
            sim->rs232().chaos().timeoutMs = 1000;
            sim->rs232().chaos().next = fault;
            sim->rs232().chaos().nextOn = "FE?";
            Loop().CB_STARTorSTOP(true, false);
            std::vector<TickResult> ticks;
            for (int i = 0; i < 40 && (ticks.empty() || !ticks.back().ohms); ++i) {
                sim->clock().advance(MEAS_TICK_MS);
                ticks.push_back(Loop().CB_TimerInterrupt());
            }
            ASSERT_TRUE(ticks.back().ohms);
            // A missing acknowledge: the meter never saw the "FE?" and still
            // holds the first value.
            EXPECT_NEAR(*ticks.back().ohms, fault == ChaosFault::MissingAck ? 1.25 : 1.5, 1e-9);
            for (const TickResult& t : ticks) EXPECT_NE(t.status, hv7418::METER_ERR_READ);
            const auto& lines = sim->serialLines();
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (lines[i] == "FE?") {
                    EXPECT_TRUE(i > 0 && lines[i - 1] == "S:O:C?") << i;
                }
            }
            EXPECT_FALSE(Loop().measuring());  // one value, then the single measurement ends
        }
}

// A single measurement whose "IN" the meter refused, did not acknowledge or
// never saw (the cable was out): the meter neither measures nor has a value,
// and the poll takes that for "not ready yet" for ever. The "IN" is sent
// once more at once, then by every tick until it gets through, and the value
// comes; the panel is locked only from then on. A cable that stays out makes
// the link lost: the ticks send nothing until it answers again, and the
// measurement then starts.
TEST_F(LoopTest, ASingleMeasurementsLostStartIsSentAgain) {
    using metersim::ChaosFault;
    const struct {
        ChaosFault fault;
        long ins;  // "IN" sent (1 s timeout, the cable out for 3 s)
    } cases[] = {{ChaosFault::Nak, 2},
                 {ChaosFault::JunkByte, 2},
                 {ChaosFault::MissingAck, 2},
                 {ChaosFault::PulledCable, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(metersim::chaosFaultName(c.fault));
        TearDown();
        SetUp();
        meter("1.25,1.5", {"init:cont off"}, dlvtest::SimLink::Rs232);
        // The interface a reconnect opens again.
        App().interface.interfaceKind = INTERFACE_RS232;
        App().interface.comPort = 1;
        App().interface.baudRate = 9600;
        sim->rs232().chaos().timeoutMs = 1000;
        sim->rs232().chaos().replugMs = 3000;
        sim->rs232().chaos().next = c.fault;
        sim->rs232().chaos().nextOn = "IN";
        const std::size_t locks = view.locks.size();
        const std::size_t shown = view.values.size();
        Loop().CB_STARTorSTOP(true, false);
        EXPECT_EQ(view.locks.size() == locks, c.fault == ChaosFault::PulledCable);
        std::vector<TickResult> ticks;
        for (int i = 0; i < 80 && (ticks.empty() || !ticks.back().ohms); ++i) {
            sim->clock().advance(MEAS_TICK_MS);
            ticks.push_back(Loop().CB_TimerInterrupt());
        }
        EXPECT_EQ(sim->rs232().chaos().total(), 1);
        ASSERT_TRUE(ticks.back().ohms);
        EXPECT_NEAR(*ticks.back().ohms, 1.25, 1e-9);
        const auto& lines = sim->serialLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "IN"), c.ins);
        ASSERT_GT(view.locks.size(), locks);
        EXPECT_TRUE(view.locks[locks]);
        // While the cable was out the link was lost: the ticks sent nothing,
        // the display said so, and the gap was dated at the start.
        if (c.fault == ChaosFault::PulledCable) {
            EXPECT_FALSE(ticks.front().ran);
            EXPECT_EQ(Reconnector().lostStatus(), hv7418::METER_ERR_READ);
            ASSERT_GT(view.values.size(), shown);
            EXPECT_EQ(view.values[shown].rfind("Link lost ", 0), 0u);
        }
    }
}

// A measurement stopped while the link is lost leaves "Link lost" on the
// display; when the link comes back while nothing is measured (the quiet
// attempts go on), the display no longer says it.
TEST_F(LoopTest, TheDisplaySaysNoLossOnceTheLinkIsBackWhileIdle) {
    meter("1.25,1.5", {"init:cont on"}, dlvtest::SimLink::Rs232);
    App().interface.interfaceKind = INTERFACE_RS232;
    App().interface.comPort = 1;
    App().interface.baudRate = 9600;
    sim->rs232().chaos().timeoutMs = 1000;
    sim->rs232().chaos().replugMs = 3000;
    sim->rs232().chaos().next = metersim::ChaosFault::PulledCable;
    sim->rs232().chaos().nextOn = "IN";
    Loop().CB_STARTorSTOP(true, false);
    for (int i = 0; i < 20 && !Session().linkLost(); ++i) {
        sim->clock().advance(MEAS_TICK_MS);
        Loop().CB_TimerInterrupt();
    }
    ASSERT_TRUE(Session().linkLost());
    Loop().StopMeasurement();
    ASSERT_FALSE(view.values.empty());
    EXPECT_EQ(view.values.back().rfind("Link lost ", 0), 0u);

    for (int i = 0; i < 200 && Session().linkLost(); ++i) {
        sim->clock().advance(MEAS_TICK_MS);
        Loop().CB_TimerInterrupt();
    }
    ASSERT_FALSE(Session().linkLost());
    EXPECT_EQ(view.values.back(), "");
}

}  // namespace
