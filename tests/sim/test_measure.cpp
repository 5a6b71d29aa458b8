// The measurement engine: start, ready, fetch; value texts by range and
// resolution; automatic ranging; math functions; comparator; envelope;
// faults; temperature compensation; timing by integration time.

#include "sim_fixture.h"

namespace simtest {
namespace {

using metersim::ResistanceUnderTest;
using metersim::Sample;

// Tests the measurement engine through text commands and the fixture's manual clock. resistance
// installs a fixed noise-free value, and sequence installs a scripted list, which the limit tests
// rely on starting over after its last entry. In the status answer to S:O:C?, 16 marks a
// measurement in progress and 256 a value ready, so 272 means both. Some tests build their own
// Meter from quietOptions to change the fetch mode, timing or seed; the new meter uses the same
// clock object and replaces the fixture's meter for the rest of that test.
class Measure : public SimFixture {
  protected:
    void resistance(double ohms) {
        ResistanceUnderTest r;
        r.nominalOhms = ohms;
        r.noiseOhms = 0.0;
        meter->setResistance(r);
    }
    void sequence(const std::string& list) {
        ResistanceUnderTest r;
        r.sequence = metersim::parseSampleList(list);
        meter->setResistance(r);
    }
};

TEST_F(Measure, SingleMeasurementSetsMeasuringThenValueReady) {
    EXPECT_EQ(ask("S:O:C?"), "0");
    EXPECT_EQ(ask("FE?"), "<none>");  // nothing measured yet
    send("IN");
    EXPECT_EQ(ask("S:O:C?"), "16");
    // A measurement takes exactly 100 ms: at 99 ms it is still running, and at 100 ms the ready
    // bit replaces the measuring bit.
    clock->advance(99);
    EXPECT_EQ(ask("S:O:C?"), "16");
    clock->advance(1);
    EXPECT_EQ(ask("S:O:C?"), "256");
    EXPECT_EQ(ask("FE?"), "1.2345OHM");
    // Fetching the value clears the ready bit.
    EXPECT_EQ(ask("S:O:C?"), "0");
}

TEST_F(Measure, ContinuousMeasuringGoesOnUntilAbort) {
    send("init:cont on");
    send("IN");
    clock->advance(350);
    EXPECT_EQ(ask("S:O:C?"), "272");  // measuring and a value ready
    EXPECT_EQ(ask("FE?"), "1.2345OHM");
    send("AB");
    EXPECT_EQ(ask("S:O:C?"), "0");
    // After the abort, time passing starts no further measurement.
    clock->advance(1000);
    EXPECT_EQ(ask("S:O:C?"), "0");
}

// After a fetch, a second "FE?" before the next value is complete answers
// that value again (newest), or has nothing to send (once); the next value
// comes either way, and the value-ready bit is gone after each fetch.
TEST_F(Measure, ARepeatedFetchAnswersTheNewestValueOrNothing) {
    for (const metersim::FetchMode mode :
         {metersim::FetchMode::Newest, metersim::FetchMode::Once}) {
        const bool once = mode == metersim::FetchMode::Once;
        SCOPED_TRACE(once ? "once" : "newest");
        // Each mode gets a fresh meter scripted with 1.5 then 1.6, so both passes start from the
        // same state.
        metersim::MeterOptions options = quietOptions(metersim::Firmware::Extended, clock);
        options.fetch = mode;
        options.resistance.sequence = metersim::parseSampleList("1.5,1.6");
        meter = std::make_unique<metersim::Meter>(options);
        send("init:cont on");
        send("IN");
        clock->advance(100);
        EXPECT_EQ(ask("FE?"), "1.5000OHM");
        // Only the measuring bit is left after the fetch, because continuous mode is still
        // running.
        EXPECT_EQ(ask("S:O:C?"), "16");
        EXPECT_EQ(ask("FE?"), once ? "<none>" : "1.5000OHM");
        clock->advance(100);
        EXPECT_EQ(ask("S:O:C?"), "272");
        EXPECT_EQ(ask("FE?"), "1.6000OHM");
    }
}

// A scripted reading written with its own text is answered so, and its value
// counts for ranging; a text with another unit word is no reading.
TEST_F(Measure, AReadingWrittenAsTextIsAnsweredAsWritten) {
    bool ok = false;
    const auto samples = metersim::parseSampleList("12.345MOHM, 1.2000ohm,20.000KOHM", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(samples.size(), 3u);
    // Unit words scale the value: MOHM is thousandths and KOHM is thousands.
    EXPECT_DOUBLE_EQ(samples[0].ohms, 0.012345);
    EXPECT_DOUBLE_EQ(samples[2].ohms, 20000.0);
    metersim::parseSampleList("1.5VOLT", &ok);
    EXPECT_FALSE(ok);

    sequence("12.345MOHM,1.2000ohm,20.000KOHM");
    send(":SENSE:FRES:RANG:AUTO ON");
    EXPECT_EQ(measureOnce(), "12.345MOHM");
    // The unit word is answered in the case it was written with, not in the meter's own form.
    EXPECT_EQ(measureOnce(), "1.2000ohm");
    EXPECT_EQ(ask("SENSE:FRES:RANG?"), "2OHM");
    EXPECT_EQ(measureOnce(), "20.000KOHM");
    // Ranging uses the parsed value: 1.2 Ω selects 2OHM, and 20000 Ω selects 200KOHM.
    EXPECT_EQ(ask("SENSE:FRES:RANG?"), "200KOHM");
}

TEST_F(Measure, ValueTextsFollowRangeAndResolution) {
    struct Row {
        double ohms;
        const char* range;
        const char* res;
        const char* text;
    };
    // A resolution of 0.0005 gives five significant digits, as in 1.2000OHM, and 0.00005 adds one
    // more, as in 1.20000OHM. The 200KOHM range shows only 20.00KOHM. Values beyond a range's full
    // scale, such as 2.5 Ω in 2OHM or 0.2 Ω in 200MOHM, answer >>>.
    const Row rows[] = {
        {0.15, "200MOHM", "0.0005", "150.00MOHM"},   {0.012345, "200MOHM", "0.00005", "12.345MOHM"},
        {1.2, "2OHM", "0.0005", "1.2000OHM"},        {1.2, "2OHM", "0.00005", "1.20000OHM"},
        {12.345, "20OHM", "0.0005", "12.345OHM"},    {150.0, "200OHM", "0.0005", "150.00OHM"},
        {1999.9, "2KOHM", "0.0005", "1.9999KOHM"},   {20000.0, "200KOHM", "0.0005", "20.00KOHM"},
        {12000.0, "20KOHM", "0.0005", "12.000KOHM"}, {2.5, "2OHM", "0.0005", ">>>"},
        {0.2, "200MOHM", "0.0005", ">>>"},
    };
    for (const Row& r : rows) {
        resistance(r.ohms);
        send(std::string(":SENSE:FRES:RANG:MAN ") + r.range);
        send(std::string("sens:fres:res ") + r.res);
        EXPECT_EQ(measureOnce(), r.text) << r.ohms << " in " << r.range;
    }
}

TEST_F(Measure, AutomaticRangingStaysWithinItsLimits) {
    send(":SENSE:FRES:RANG:AUTO ON");
    resistance(15.0);
    EXPECT_EQ(measureOnce(), "15.000OHM");
    EXPECT_EQ(ask("SENSE:FRES:RANG?"), "20OHM");
    resistance(1.5);
    EXPECT_EQ(measureOnce(), "1.5000OHM");
    EXPECT_EQ(ask("SENSE:FRES:RANG?"), "2OHM");
    send(":SENSE:FRES:RANG:LOW 20OHM");
    send(":SENSE:FRES:RANG:UPP 200OHM");
    // With the lower limit at 20OHM, the 1.5 Ω value is measured in 20OHM and loses one digit.
    EXPECT_EQ(measureOnce(), "1.500OHM");
    EXPECT_EQ(ask("SENSE:FRES:RANG?"), "20OHM");
    resistance(500.0);
    // 500 Ω is above the 200OHM upper limit, and ranging cannot go past it, so the answer is >>>.
    EXPECT_EQ(measureOnce(), ">>>");
}

TEST_F(Measure, DeltaTakesAReferenceMeasurementFirst) {
    send(":SENSE:FRES:RANG:MAN 200MOHM");
    send("calc:math:expr DELT");
    resistance(0.100);
    // The first measurement after DELT is selected becomes the reference and answers 000.
    EXPECT_EQ(measureOnce(), "000");
    EXPECT_EQ(ask("sens:fres:ref?"), "0.100000OHM");
    resistance(0.10012);
    // 0.10012 − 0.100 = 0.00012 Ω, which is answered as a signed 0.12 milliohm.
    EXPECT_EQ(measureOnce(), "+0.12MOHM");
    resistance(0.09988);
    EXPECT_EQ(measureOnce(), "-0.12MOHM");
}

TEST_F(Measure, LimitClassesCountersAndFaultMode) {
    send("CALC:LIM:STAT 1");
    send("CALC:LIM:COUN 2");
    send("CALC:LIM:LOW 1.000000");
    send("CALC:LIM:UPP 2.000000");
    send("calc:math:expr LIM");
    // With limits 1 and 2, the values give LOW, PASS, PASS and HIGH, and the open input gives >>>.
    // The sequence then starts again for the later measurements.
    sequence("0.5,1.5,1.5,2.5,open");
    EXPECT_EQ(measureOnce(), "LOW");
    EXPECT_EQ(measureOnce(), "PASS");
    EXPECT_EQ(measureOnce(), "PASS");
    EXPECT_EQ(measureOnce(), "HIGH");
    EXPECT_EQ(measureOnce(), ">>>");  // a fault is not counted with fault mode NONE
    EXPECT_EQ(ask("CALC:LIM:REP?"), "LOW 1,PASS 2,HIGH 1");
    send("calc:lim:faul upp");
    EXPECT_EQ(measureOnce(), "LOW");
    EXPECT_EQ(measureOnce(), "PASS");
    // These two measurements are the second pass's 1.5 (PASS) and 2.5 (HIGH).
    measureOnce();
    measureOnce();
    EXPECT_EQ(measureOnce(), "HIGH");  // the fault counts as upper class
    // The second pass adds LOW 1, PASS 2 and HIGH 2 (2.5 and the fault) to the first pass's 1, 2
    // and 1.
    EXPECT_EQ(ask("CALC:LIM:REP?"), "LOW 2,PASS 4,HIGH 3");
    send("CALC:LIM:CLE");
    EXPECT_EQ(ask("CALC:LIM:REP?"), "LOW 0,PASS 0,HIGH 0");

    // Four limits give five classes. With bounds 1.0, 1.4, 1.6 and 2.0, the value 0.5 is UNDER,
    // 1.5 is PASS, and 2.5 is OVER. With the fault mode still set to upp, the open input also
    // counts as OVER.
    send("CALC:LIM:COUN 4");
    send("CALC:LIM:GW1 1.000000");
    send("CALC:LIM:GW2 1.400000");
    send("CALC:LIM:GW3 1.600000");
    send("CALC:LIM:GW4 2.000000");
    EXPECT_EQ(ask("CALC:LIM:ACKNOWLEDGE?"), "1");
    EXPECT_EQ(measureOnce(), "UNDER");
    EXPECT_EQ(measureOnce(), "PASS");
    EXPECT_EQ(measureOnce(), "PASS");
    EXPECT_EQ(measureOnce(), "OVER");
    EXPECT_EQ(measureOnce(), "OVER");
    EXPECT_EQ(ask("CALC:LIM:REP?"), "UNDER 1,LOW 0,PASS 2,HIGH 0,OVER 2");
}

TEST_F(Measure, RelativeLimitsCompareTheDifferenceToTheReference) {
    send("CALC:LIM:STAT 1");
    send("CALC:LIM:REL 1");
    send("sens:fres:ref  1.000000");
    send("CALC:LIM:LOW -0.010000");
    send("CALC:LIM:UPP 0.010000");
    send("calc:math:expr LIM");
    // Against the 1.0 Ω reference, the differences are +0.005 (PASS), +0.02 (HIGH) and −0.02
    // (LOW), each compared with the ±0.01 limits.
    sequence("1.005,1.02,0.98");
    EXPECT_EQ(measureOnce(), "PASS");
    EXPECT_EQ(measureOnce(), "HIGH");
    EXPECT_EQ(measureOnce(), "LOW");
}

TEST_F(Measure, EnvelopeReportsMinimumMaximumAndSpan) {
    send("SENS:ENV:STAT 1");
    sequence("1.2,1.5,>>>,1.1");
    for (int i = 0; i < 4; ++i) measureOnce();
    // The >>> reading is left out, so the minimum is 1.1 and the maximum 1.5. The 0.4 Ω span is
    // shown in milliohms.
    EXPECT_EQ(ask("SENS:ENV:REP:DATA?"), "1.1000OHM,1.5000OHM,400.00MOHM");
    send("SENS:ENV:CLE");
    EXPECT_EQ(ask("SENS:ENV:REP:DATA?"), "ENVELOPE CLEARED");
}

TEST_F(Measure, FaultsSetTheResistanceStatusAndTheQuestionableRegister) {
    sequence("open,fault:08,fault:C0,1.0");
    EXPECT_EQ(measureOnce(), ">>>");
    // The resistance status is answered as two hex digits: an open input gives 40, and the
    // questionable register shows 512.
    EXPECT_EQ(ask(":STAT:QUES:FRES?"), "40");
    EXPECT_EQ(ask(":STAT:QUES?"), "512");
    EXPECT_EQ(ask(":STAT:QUES?"), "0");  // reading clears the event register
    EXPECT_EQ(measureOnce(), ">>>");
    EXPECT_EQ(ask(":STAT:QUES:FRES?"), "08");
    EXPECT_EQ(measureOnce(), ">>>");
    EXPECT_EQ(ask(":STAT:QUES:FRES?"), "C0");
    EXPECT_EQ(ask(":STAT:QUES?"), "528");  // the temperature bit comes with bit 7
    EXPECT_EQ(measureOnce(), "1.0000OHM");
    // A good value clears the resistance status again.
    EXPECT_EQ(ask(":STAT:QUES:FRES?"), "00");
    EXPECT_EQ(ask(":STAT:QUES:COND?"), "0");
}

TEST_F(Measure, OverrangeWithoutAFaultBitLeavesTheStatusClear) {
    sequence(">>>");
    EXPECT_EQ(measureOnce(), ">>>");
    EXPECT_EQ(ask(":STAT:QUES:FRES?"), "00");
}

TEST_F(Measure, TemperatureCompensationRefersTheValueToTheReferenceTemperature) {
    // Dividing by 1 + 0.003930 × (30 − 20) = 1.0393 gives 1.0000 Ω at the reference temperature.
    resistance(1.0393);  // copper at 30 degC, 3930 ppm/K, 1.0000 at 20 degC
    send("SENS:TCOM:STAT 1");
    send("sens:tcom MAN");
    send("SENS:TCOM:TEMP 30.000000");
    send("SENS:TCOM:TEMP:REF 20.000000");
    // Coefficient slot 1 is set to 3930 ppm/K, and the next line selects that slot for
    // compensation.
    send("SENS:TCOM:TCO 1,3930");
    send("SENS:TCOM:TCO:SEL 1");
    EXPECT_EQ(measureOnce(), "1.0000OHM");
    // A source without a valid temperature is a compensation fault.
    send("SCAL:VOLT 5.000000,10.000000,0.000000,100.000000");
    send("sens:tcom UINP");
    // With the source switched to UINP, no valid temperature is available, so the value becomes
    // >>> with resistance status 80.
    EXPECT_EQ(measureOnce(), ">>>");
    EXPECT_EQ(ask(":STAT:QUES:FRES?"), "80");
}

TEST_F(Measure, AveragingRepeatsAndTakesLonger) {
    metersim::MeterOptions o = quietOptions(metersim::Firmware::Extended, clock);
    // -1 makes the meter take its measuring time from its settings rather than from a fixed value.
    o.measurementTimeMs = -1;  // from integration time and averaging
    meter = std::make_unique<metersim::Meter>(o);
    send("sens:fres:nplc min");
    send("sens:fres:mode nonc");
    send("IN");
    clock->advance(19);
    // The minimum integration time in this mode takes 20 ms per measurement.
    EXPECT_EQ(ask("S:O:C?"), "16");
    clock->advance(1);
    EXPECT_EQ(ask("S:O:C?"), "256");
    send("SENSE:AVER:TCON REP");
    send("sens:aver:coun 10");
    send("IN");
    // Ten repeated readings of 20 ms each take 200 ms before the value is ready.
    clock->advance(199);
    EXPECT_EQ(ask("S:O:C?"), "16");
    clock->advance(1);
    EXPECT_EQ(ask("S:O:C?"), "256");
}

TEST_F(Measure, NoiseAndDriftAreRepeatableForOneSeed) {
    // Each call builds a new meter with the given seed and 1 mΩ of noise, and joins five readings.
    auto readings = [&](std::uint64_t seed) {
        metersim::MeterOptions o = quietOptions(metersim::Firmware::Extended, clock);
        o.seed = seed;
        o.resistance.noiseOhms = 0.001;
        meter = std::make_unique<metersim::Meter>(o);
        std::string all;
        for (int i = 0; i < 5; ++i) all += measureOnce() + ";";
        return all;
    };
    std::string a = readings(7);
    EXPECT_EQ(a, readings(7));
    EXPECT_NE(a, readings(8));
}

TEST_F(Measure, DriftFollowsTheMetersClockFromPowerOn) {
    ResistanceUnderTest r;
    r.nominalOhms = 1.0;
    r.noiseOhms = 0.0;
    r.driftOhmsPerSecond = 0.001;
    meter->setResistance(r);
    EXPECT_EQ(measureOnce(), "1.0001OHM");  // 0.1 s after power-on
    // The clock reads 0.1 s after the first measurement, then 9.9 s more, plus the next 0.1 s
    // measurement, making 10.1 s. At 0.001 Ω/s that is 0.0101 Ω of drift.
    clock->advance(9900);
    EXPECT_EQ(measureOnce(), "1.0101OHM");  // 10.1 s
}

}  // namespace
}  // namespace simtest
