// Every set/get pair of the command set against the simulator, over GPIB and
// over RS-232: set, read back, compare. This catches a reply format that the
// driver and the meter read differently (unit words, keywords, field
// separators, padding), which the scripted tables cannot.
#include "simulated_meter.h"

#include <array>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hv7418/hv7418.h"

using namespace hv7418;
using dlvtest::SimLink;

namespace {

class RoundTrip : public dlvtest::SimulatedMeterFixture,
                  public ::testing::WithParamInterface<SimLink> {
  protected:
    SimLink link() const override { return GetParam(); }
};

// Each row is passed by position to ConfigureMeasurement and read back by position, and every
// column changes between rows, so two swapped or dropped fields cannot all match. For example,
// column 1 goes 10, 100, 0 and column 5 goes 2, 0, 3.
TEST_P(RoundTrip, Measurement) {
    const std::array<std::array<int, 7>, 3> settings = {{
        {0, 10, 1, 1, 0, 2, 3},
        {1, 100, 0, 0, 1, 0, 0},
        {0, 0, 1, 0, 1, 3, 1},
    }};
    for (const auto& s : settings) {
        ASSERT_EQ(Meter_ConfigureMeasurement(handle, s[0], s[1], s[2], s[3], s[4], s[5], s[6]), 0);
        // Outputs start at -1, which no row uses, so a getter that leaves a field untouched shows
        // up as a mismatch instead of passing by chance.
        std::array<int, 7> g{-1, -1, -1, -1, -1, -1, -1};
        ASSERT_EQ(Meter_GetMeasurementConfig(handle, g[0], g[1], g[2], g[3], g[4], g[5], g[6]), 0);
        EXPECT_EQ(g, s);
    }
}

TEST_P(RoundTrip, RangeAndAutoRangeLimits) {
    // Every range from 0 to 7 is set and read back, starting at 4, so each set changes the value
    // the previous one left.
    for (int range : {4, 0, 1, 2, 3, 5, 6, 7}) {
        ASSERT_EQ(Meter_SetRange(handle, range), 0);
        int got = -1;
        ASSERT_EQ(Meter_GetRange(handle, got), 0);
        EXPECT_EQ(got, range);
    }
    // Three different pairs, each with lower below upper, so a getter that swaps the two limits or
    // returns stale ones fails.
    for (auto [lower, upper] : {std::pair{1, 7}, std::pair{2, 6}, std::pair{3, 4}}) {
        ASSERT_EQ(Meter_SetAutoRangeLimits(handle, lower, upper), 0);
        int gotLower = -1, gotUpper = -1;
        ASSERT_EQ(Meter_GetAutoRangeLimits(handle, gotLower, gotUpper), 0);
        EXPECT_EQ(gotLower, lower);
        EXPECT_EQ(gotUpper, upper);
    }
}

TEST_P(RoundTrip, Math) {
    // The references mix a small fraction, a large whole number and zero, so the number format of
    // the set command and of the reply are both exercised.
    const struct {
        int function;
        double reference;
        int resolution;
    } rows[] = {{1, 1.5, 1}, {2, 0.0125, 0}, {0, 1500.0, 1}, {1, 0.0, 0}};
    for (const auto& r : rows) {
        ASSERT_EQ(Meter_ConfigureMath(handle, r.function, r.reference, r.resolution), 0);
        int function = -1, resolution = -1;
        double reference = -1;
        ASSERT_EQ(Meter_GetMathConfig(handle, function, reference, resolution), 0);
        EXPECT_EQ(function, r.function);
        // The tolerance is 1e-9 absolute plus one part per million. For 1500.0 that allows about
        // 0.0015, for 0.0125 about 1.35e-8, and for 0.0 only 1e-9.
        EXPECT_NEAR(reference, r.reference, 1e-9 + 1e-6 * r.reference);
        EXPECT_EQ(resolution, r.resolution);
    }
}

TEST_P(RoundTrip, Display) {
    ASSERT_EQ(Meter_ConfigureDisplay(handle, 1, 0, 1, 1, 0, 0, 1, 0), 0);
    // The array is filled with -1 for the same reason as in Measurement: an untouched field cannot
    // pass.
    std::array<int, 8> g{};
    g.fill(-1);
    ASSERT_EQ(Meter_GetDisplayConfig(handle, g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]), 0);
    EXPECT_EQ(g, (std::array<int, 8>{1, 0, 1, 1, 0, 0, 1, 0}));
    ASSERT_EQ(Meter_SetDisplayContrast(handle, 0.25), 0);
    double contrast = -1;
    ASSERT_EQ(Meter_GetDisplayContrast(handle, contrast), 0);
    EXPECT_DOUBLE_EQ(contrast, 0.25);
}

TEST_P(RoundTrip, TemperatureCompensation) {
    // All four sources are tried with the same state and values. The manual temperature is checked
    // only for source 0, and for other sources its read-back value is not compared.
    for (int source : {0, 1, 2, 3}) {
        SCOPED_TRACE(source);
        ASSERT_EQ(Meter_ConfigureTempCompensation(handle, 1, source, 20.5, 23.25), 0);
        int state = -1, gotSource = -1;
        double reference = -1, manual = -1;
        ASSERT_EQ(Meter_GetTempCompensation(handle, state, gotSource, reference, manual), 0);
        EXPECT_EQ(state, 1);
        EXPECT_EQ(gotSource, source);
        EXPECT_DOUBLE_EQ(reference, 20.5);
        if (source == 0) {
            EXPECT_DOUBLE_EQ(manual, 23.25);
        }
    }
}

TEST_P(RoundTrip, Scaling) {
    // The three values are exact in binary, so EXPECT_DOUBLE_EQ can compare them without a
    // tolerance.
    ASSERT_EQ(Meter_SetPt100Scaling(handle, 100.0, 0.385, -1.5), 0);
    double a = -1, b = -1, c = -1;
    ASSERT_EQ(Meter_GetPt100Scaling(handle, a, b, c), 0);
    EXPECT_DOUBLE_EQ(a, 100.0);
    EXPECT_DOUBLE_EQ(b, 0.385);
    EXPECT_DOUBLE_EQ(c, -1.5);

    const struct {
        int input;
        double low, high, tempLow, tempHigh;
    } rows[] = {{1, 4, 20, -50, 150}, {0, 0.5, 10, -200, 800}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.input);
        ASSERT_EQ(Meter_SetInputScaling(handle, r.input, r.low, r.high, r.tempLow, r.tempHigh), 0);
        double low = -1, high = -1, tempLow = -1, tempHigh = -1;
        ASSERT_EQ(Meter_GetInputScaling(handle, r.input, low, high, tempLow, tempHigh), 0);
        EXPECT_DOUBLE_EQ(low, r.low);
        EXPECT_DOUBLE_EQ(high, r.high);
        EXPECT_DOUBLE_EQ(tempLow, r.tempLow);
        EXPECT_DOUBLE_EQ(tempHigh, r.tempHigh);
    }
}

TEST_P(RoundTrip, TemperatureCoefficients) {
    // Numbers map to 3800 + 7 × number (1 gives 3807, 7 gives 3849, 10 gives 3870), and 4 gives
    // -3850. All ten values differ and one is negative, so a reply value points to exactly one
    // number.
    auto valueOf = [](int number) { return number == 4 ? -3850 : 3800 + number * 7; };
    // All ten are set before any is read, so a set that overwrites another number's coefficient is
    // caught.
    for (int number = 1; number <= 10; ++number)
        ASSERT_EQ(Meter_SetTempCoefficient(handle, number, valueOf(number)), 0);
    for (int number = 1; number <= 10; ++number) {
        int value = 0;
        ASSERT_EQ(Meter_GetTempCoefficient(handle, number, value), 0);
        EXPECT_EQ(value, valueOf(number)) << number;
    }
    // The meter answers the selection query with the selected coefficient's
    // value, not its number; callers find the number by value.
    ASSERT_EQ(Meter_SelectTempCoefficient(handle, 7), 0);
    int selected = -1;
    ASSERT_EQ(Meter_GetSelectedTempCoefficient(handle, selected), 0);
    // Selecting 7 must read back valueOf(7) = 3849, and selecting 4 must read back the negative
    // -3850.
    EXPECT_EQ(selected, valueOf(7));
    ASSERT_EQ(Meter_SelectTempCoefficient(handle, 4), 0);
    ASSERT_EQ(Meter_GetSelectedTempCoefficient(handle, selected), 0);
    EXPECT_EQ(selected, valueOf(4));
}

TEST_P(RoundTrip, Comparator) {
    // Every field is flipped between the two calls, so a field stuck at a constant cannot pass
    // both checks.
    ASSERT_EQ(Meter_ConfigureLimitCheck(handle, 1, 0, 1), 0);
    int state = -1, relative = -1, fault = -1;
    ASSERT_EQ(Meter_GetLimitCheckConfig(handle, state, relative, fault), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(relative, 0);
    EXPECT_EQ(fault, 1);
    ASSERT_EQ(Meter_ConfigureLimitCheck(handle, 0, 1, 0), 0);
    ASSERT_EQ(Meter_GetLimitCheckConfig(handle, state, relative, fault), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(relative, 1);
    EXPECT_EQ(fault, 0);

    // The lower and upper limits differ by five orders of magnitude, so each has its own
    // tolerance.
    ASSERT_EQ(Meter_SetTwoLimits(handle, 0.0125, 1500.0), 0);
    double lower = -1, upper = -1;
    ASSERT_EQ(Meter_GetTwoLimits(handle, lower, upper), 0);
    EXPECT_NEAR(lower, 0.0125, 1e-9);
    EXPECT_NEAR(upper, 1500.0, 1e-6);

    ASSERT_EQ(Meter_SetFourLimits(handle, 0.5, 1.0, 2.0, 20000.0), 0);
    double g[4] = {-1, -1, -1, -1};
    ASSERT_EQ(Meter_GetFourLimits(handle, g[0], g[1], g[2], g[3]), 0);
    EXPECT_NEAR(g[0], 0.5, 1e-9);
    EXPECT_NEAR(g[1], 1.0, 1e-9);
    EXPECT_NEAR(g[2], 2.0, 1e-9);
    EXPECT_NEAR(g[3], 20000.0, 1e-6);

    ASSERT_EQ(Meter_SetEnvelopeState(handle, 1), 0);
    int envelope = -1;
    ASSERT_EQ(Meter_GetEnvelopeState(handle, envelope), 0);
    EXPECT_EQ(envelope, 1);
}

TEST_P(RoundTrip, LoggerBlocks) {
    ASSERT_EQ(Meter_SetLoggerState(handle, 1), 0);
    int state = -1;
    ASSERT_EQ(Meter_GetLoggerState(handle, state), 0);
    EXPECT_EQ(state, 1);

    // The name contains spaces, and the getter is expected to return them as underscores.
    std::string name = "Run 1 of 2";
    ASSERT_EQ(Meter_DefineLoggerBlockName(handle, 31, name), 0);
    std::string got;
    ASSERT_EQ(Meter_GetLoggerBlockName(handle, 31, got), 0);
    EXPECT_EQ(got, "Run_1_of_2");

    // Block 31 is used for both the name and the size, so the per-block values are checked
    // together.
    ASSERT_EQ(Meter_SetLoggerBlockSize(handle, 31, 1234), 0);
    int size = -1;
    ASSERT_EQ(Meter_GetLoggerBlockSize(handle, 31, size), 0);
    EXPECT_EQ(size, 1234);

    std::string byNumber = "x";
    // With a first argument of 0 the block is chosen by number, and the name string is not what
    // picks block 12.
    ASSERT_EQ(Meter_SelectLoggerBlock(handle, 0, 12, byNumber), 0);
    int selected = -1;
    ASSERT_EQ(Meter_GetSelectedLoggerBlock(handle, selected), 0);
    EXPECT_EQ(selected, 12);
    ASSERT_EQ(Meter_SelectLoggerBlock(handle, 1, 0, name), 0);  // by the name given to 31
    ASSERT_EQ(Meter_GetSelectedLoggerBlock(handle, selected), 0);
    EXPECT_EQ(selected, 31);
}

TEST_P(RoundTrip, LoggerFilters) {
    const struct {
        int type, everyN, hours, minutes, seconds;
        double delta;
    } rows[] = {{0, 2, 0, 0, 0, 1},   {1, 2, 0, 0, 0, 1}, {2, 2, 0, 0, 0, 1},
                {3, 250, 0, 0, 0, 1}, {4, 2, 1, 5, 9, 1}, {5, 2, 0, 0, 0, 0.125}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        ASSERT_EQ(Meter_SetLoggerFilter(handle, 2, r.type, r.everyN, r.hours, r.minutes, r.seconds,
                                        r.delta),
                  0);
        int type = -1, everyN = -1, hours = -1, minutes = -1, seconds = -1;
        double delta = -1;
        ASSERT_EQ(Meter_GetLoggerFilter(handle, 2, type, everyN, hours, minutes, seconds, delta),
                  0);
        EXPECT_EQ(type, r.type);
        if (r.type == 3) {
            EXPECT_EQ(everyN, r.everyN);
        }
        if (r.type == 4) {
            EXPECT_EQ(hours, r.hours);
            EXPECT_EQ(minutes, r.minutes);
            EXPECT_EQ(seconds, r.seconds);
        }
        if (r.type == 5) {
            EXPECT_DOUBLE_EQ(delta, r.delta);
        }
    }
}

TEST_P(RoundTrip, AccessRights) {
    // Alternate patterns, so that two exchanged positions cannot both pass.
    for (int phase = 0; phase < 2; ++phase) {
        std::array<int, 21> f{};
        // f[p] = ((7p + phase) / 3) % 2. In phase 0, p=2 gives 14/3=4, so 0, and p=3 gives 21/3=7,
        // so 1. In phase 1 these become 5 and 7, so 1 and 1. The two phases differ, and any
        // positions swapped in one phase show up in the other.
        for (int p = 2; p <= 20; ++p) f[p] = ((p * 7 + phase) / 3) % 2;
        ASSERT_EQ(Meter_SetAccessRights(handle, f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9],
                                        f[10], f[11], f[12], f[13], f[14], f[15], f[16], f[17],
                                        f[18], f[19], f[20]),
                  0);
        std::array<int, 21> g{};
        g.fill(-1);
        // Slots 0 and 1 are not passed to either call, and f leaves them at 0. Setting them to 0
        // here lets the whole-array comparison hold.
        g[0] = g[1] = 0;
        ASSERT_EQ(Meter_GetAccessRights(handle, g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9],
                                        g[10], g[11], g[12], g[13], g[14], g[15], g[16], g[17],
                                        g[18], g[19], g[20]),
                  0);
        EXPECT_EQ(g, f);
    }
}

TEST_P(RoundTrip, PrinterAndStores) {
    std::string label = "A B";
    // The ten arguments are the five flags, 250, the label, 1, 2 and 30. v[0..5] read back the
    // values before the label and v[6..8] the values after it.
    ASSERT_EQ(Meter_ConfigurePrinter(handle, 1, 0, 1, 0, 1, 250, label, 1, 2, 30), 0);
    int v[9];
    std::string gotLabel;
    ASSERT_EQ(Meter_GetPrinterConfig(handle, v[0], v[1], v[2], v[3], v[4], v[5], gotLabel, v[6],
                                     v[7], v[8]),
              0);
    EXPECT_EQ((std::array<int, 9>{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}),
              (std::array<int, 9>{1, 0, 1, 0, 1, 250, 1, 2, 30}));
    // A space in the label comes back as an underscore, the same rule as for logger block names.
    EXPECT_EQ(gotLabel, "A_B");

    // Stores 0, 17 and 32 cover the lowest number, one in the middle and 32.
    for (int store : {0, 17, 32}) {
        std::string name = "Set " + std::to_string(store);
        ASSERT_EQ(Meter_DefineStoreName(handle, store, name), 0);
        std::string got;
        ASSERT_EQ(Meter_GetStoreName(handle, store, got), 0);
        EXPECT_EQ(got, "Set_" + std::to_string(store));
    }
}

// Gives each instantiated test a readable suffix, Gpib or Rs232, in place of a parameter index.
std::string linkName(const ::testing::TestParamInfo<SimLink>& param) {
    return param.param == SimLink::Gpib ? "Gpib" : "Rs232";
}

INSTANTIATE_TEST_SUITE_P(Links, RoundTrip, ::testing::Values(SimLink::Gpib, SimLink::Rs232),
                         linkName);

// A meter whose link misbehaves: each fault ends the exchange with a code and
// text that say what happened (a garbled answer is a framing error, not a
// time-out), and the next exchange works again.
TEST_P(RoundTrip, LinkFaultsHaveTheirOwnCodes) {
    // Each fault has its own expected status per link, because GPIB and RS-232 end a reply in
    // different ways.
    struct Row {
        const char* name;
        metersim::LinkFaults faults;
        MeterStatus rs232;
        MeterStatus gpib;
    };
    // Each LinkFaults value sets exactly one field to 1, so each row injects a single kind of
    // fault.
    metersim::LinkFaults garbage;
    garbage.garbage = 1;
    metersim::LinkFaults cut;
    cut.cut = 1;
    metersim::LinkFaults silence;
    silence.silence = 1;
    // Over GPIB junk before a reply still ends with its line feed; the text
    // then does not parse, which is the caller's to judge.
    const Row rows[] = {
        {"junk before the answer", garbage, METER_ERR_FRAME_ANSWER, 0},
        {"reply cut short", cut, METER_ERR_READ, METER_ERR_REPLY_FRAMING},
        {"no answer", silence, METER_ERR_READ, METER_ERR_READ},
    };
    const bool rs232 = GetParam() == SimLink::Rs232;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        (rs232 ? sim->rs232().faults() : sim->gpib().faults()) = r.faults;
        std::string reply;
        // Whatever the fault, the query must end with the row's status for this link, not with a
        // generic failure.
        const MeterStatus status = Meter_Query(handle, "S:O:C?", reply);
        EXPECT_EQ(status, rs232 ? r.rs232 : r.gpib);
        // A framing status must not be described as a time-out, even though the caller sees the
        // same failed exchange.
        if (status == METER_ERR_FRAME_ANSWER || status == METER_ERR_REPLY_FRAMING) {
            EXPECT_THAT(Meter_StatusText(status),
                        ::testing::Not(::testing::HasSubstr("timed out")));
        }
        // The following identification query must succeed with the fixture's identification text,
        // which shows the link recovered from the fault.
        EXPECT_EQ(Meter_Query(handle, "*IDN?", reply), 0);
        EXPECT_EQ(reply, identification);
    }
    if (rs232) {
        // The fetch from a meter that answers junk says so.
        sim->rs232().faults() = garbage;
        std::string text = "-";
        // A fetch that fails on a junk answer leaves the caller's text at "-".
        EXPECT_EQ(Meter_FetchValueText(handle, text), METER_ERR_FRAME_ANSWER);
        EXPECT_EQ(text, "-");
    }
}

// The random GPIB faults meter-sim injects, met by the driver: each one a
// failure with its own code (a late reply is only late), and the link works
// on afterwards.
class GpibRoundTrip : public dlvtest::SimulatedMeterFixture {
  protected:
    // This fixture always uses GPIB, because chaos() is only reached through the GPIB side of the
    // simulator.
    SimLink link() const override { return SimLink::Gpib; }
};

TEST_F(GpibRoundTrip, RandomGpibFaultsHaveTheirCodes) {
    using metersim::GpibFault;
    const struct {
        GpibFault fault;
        MeterStatus query;
    } rows[] = {
        {GpibFault::CutReply, METER_ERR_REPLY_FRAMING},
        {GpibFault::LateReply, 0},
        {GpibFault::Stall, METER_ERR_READ},
        {GpibFault::DroppedConnection, METER_ERR_READ},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(metersim::gpibFaultName(r.fault));
        // Arms one fault for the next exchange only. The second query in each round then runs
        // without a fault.
        sim->gpib().chaos().next = r.fault;
        std::string reply;
        // A late reply still arrives, so it ends with status 0. The other faults each end with
        // their own code.
        EXPECT_EQ(Meter_Query(handle, "*IDN?", reply), r.query);
        EXPECT_EQ(Meter_Query(handle, "*IDN?", reply), 0);
        EXPECT_EQ(reply, identification);
    }
    // A lost service request: the single measurement's value is never
    // announced, and the fetch says so.
    sim->gpib().chaos().next = GpibFault::LostServiceRequest;
    // Initiate starts a single measurement. Its service request is the one the armed fault drops,
    // so the fetch has nothing to wait for.
    ASSERT_EQ(Meter_Initiate(handle), 0);
    std::string text = "-";
    EXPECT_EQ(Meter_FetchValueText(handle, text), METER_ERR_NO_SRQ);
    EXPECT_EQ(text, "-");
    // Five faults were injected: one for each of the four rows plus the lost service request.
    EXPECT_EQ(sim->gpib().chaos().total(), 5);
}

}  // namespace
