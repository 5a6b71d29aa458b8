// The device-state transfers against a table-driven meter behind the real
// driver: command order, the fields they fill, pauses and the gauge.

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "config/config_record.h"
#include "config/transfer.h"
#include "counting_platform.h"
#include "table_meter.h"

namespace {

using dlvtest::CountingPlatform;

// The fixture's ui, config and estimate are what the transfers fill; each test reads them back
// after the call.
class TransferTest : public dlvtest::TableMeterFixture {
  protected:
    dlv::TransferContext context() {
        // The transfer writes into config and estimate. The tests inspect both afterwards, for
        // example the query-time estimate after a read-all.
        dlv::TransferContext c{ui, handle, config, estimate};
        // Each clock reading adds 0.99 s starting from 100, so any span between two readings is a
        // whole multiple of 0.99. The read-all's estimate is derived from this.
        c.clockSeconds = [this] { return clock += 0.99; };
        return c;
    }
    // Commands are the lines without '?'. This shows that a read sends none, and it gives the
    // order of the write's commands.
    std::vector<std::string> sentCommands() const {
        std::vector<std::string> out;
        for (const auto& l : meter->lines)
            if (l.find('?') == std::string::npos) out.push_back(l);
        return out;
    }

    CountingPlatform ui;
    dlv::DeviceConfig config;
    double estimate = 0.0;
    double clock = 100.0;
};

TEST_F(TransferTest, ReadAllWithLoggerFillsTheModelInOrder) {
    // With extendedFirmware set, the read asks "DAT:SIZE?" for the total memory; ReadAllVariants
    // shows the query skipped without it.
    config.identity.extendedFirmware = 1;
    // Class counters 1 and 5 are preset so the test can show that a two-limit read leaves them
    // alone.
    config.limits.classCount1 = 11;
    config.limits.classCount5 = 55;
    auto c = context();
    EXPECT_EQ(dlv::ReadDeviceState(c, 1), 0);

    // Order of the parts: total memory, blocks, store names, then settings
    // from the selected block to the access rights.
    const auto& m = *meter;
    // indexOf gives each query's first occurrence. Every entry must be non-negative (asked) and
    // the array ascending (asked in this order).
    const int order[] = {m.indexOf("DAT:SIZE?"),
                         m.indexOf("DAT:SIZE? 0"),
                         m.indexOf("DAT:STATE:NAME? 0"),
                         m.indexOf("DAT:FILT? 0"),
                         m.indexOf("DAT:FILT:DELT? 0"),
                         m.indexOf("DAT:SIZE? 1"),
                         m.indexOf("DAT:FILT:DELT? 31"),
                         m.indexOf("mem:stat:name? 0"),
                         m.indexOf("mem:stat:name? 32"),
                         m.indexOf("DAT:SEL:BLOCK?"),
                         m.indexOf("DAT:STAT?"),
                         m.indexOf("CALC:LIM:STAT?"),
                         m.indexOf("CALC:LIM:COUN?"),
                         m.indexOf("CALC:LIM:LOW?"),
                         m.indexOf("CALC:LIM:REP?"),
                         m.indexOf("SENS:ENV:STAT?"),
                         m.indexOf("SENS:ENV:REP:DATA?"),
                         m.indexOf("SENS:TCOM:STAT?"),
                         m.indexOf("SENS:TCOM:TCO? 1"),
                         m.indexOf("SENS:TCOM:TCO? 10"),
                         m.indexOf("SCAL:PT100?"),
                         m.indexOf("SCAL:VOLT?"),
                         m.indexOf("SCAL:CURR?"),
                         m.indexOf("SENS:TCOM:TCO:SEL?"),
                         m.indexOf("HCOP:ITEM:TEMP:STAT?"),
                         m.indexOf("SENSE:AVER:TCON?"),
                         m.indexOf("SENSE:FRES:RANG:AUTO?"),
                         m.indexOf("SENSE:FRES:RANG:LOW?"),
                         m.indexOf("calc:math:expr?"),
                         m.indexOf("acc:meas?"),
                         m.indexOf("acc:manr?")};
    for (int i : order) EXPECT_GE(i, 0);
    EXPECT_TRUE(std::is_sorted(std::begin(order), std::end(order)));
    // The access rights come last, and acc:manr? is the final query.
    EXPECT_EQ(m.lines.back(), "acc:manr?");
    // A read sends no commands at all; front() is only streamed to name the stray command when the
    // check fails.
    EXPECT_TRUE(sentCommands().empty()) << sentCommands().front();
    // With two limits, none of the guard-window queries GW1 to GW4 is asked.
    EXPECT_EQ(m.linesStartingWith("CALC:LIM:GW").size(), 0u);

    const auto& log = config.logger;
    // The table's block sizes 100 to 131 add up to 32 × 100 + 496 = 3696, which is subtracted from
    // the 30000 total.
    int sizes = 0;
    for (int i = 0; i < 32; ++i) sizes += 100 + i;
    EXPECT_EQ(log.freeMemory, 30000 - sizes);
    EXPECT_EQ(log.blockName[7].str(), "BLOCK7");
    // The reply "XVAL" reads as filter type 3, and the block's XVAL reply is 2 + 7 = 9.
    EXPECT_EQ(log.filterType[7], 3);
    EXPECT_EQ(log.filterXval[7], 9);
    // The YTIM reply "01,02,03" ends in the seconds field, so the seconds read as 3.
    EXPECT_EQ(log.filterYtimeSeconds[7], 3);
    EXPECT_EQ(log.filterDelta[7], 0.5);
    EXPECT_EQ(log.selectedBlock, 3);
    // There are 33 store names, so index 32 is the last.
    EXPECT_EQ(config.stores.storeName[32].str(), "PROG32");

    // Two limits: defaults for the outer limits, outer counters untouched.
    const auto& lim = config.limits;
    // The count reply 2 selects the two-limit reading. LOW and UPP fill the lower and upper
    // limits, and the outer limits take the two-limit defaults.
    EXPECT_EQ(lim.limitCount, 2);
    EXPECT_EQ(lim.lowLimit, 60.0);
    EXPECT_EQ(lim.highLimit, 150.0);
    EXPECT_EQ(lim.overLimit, dlv::TWO_LIMIT_OVER_DEFAULT);
    EXPECT_EQ(lim.underLimit, dlv::TWO_LIMIT_UNDER_DEFAULT);
    // The report "LOW 7,PASS 8,HIGH 9" fills class counters 2 to 4. Counters 1 and 5 keep their
    // presets of 11 and 55.
    EXPECT_EQ(lim.classCount2, 7);
    EXPECT_EQ(lim.classCount4, 9);
    EXPECT_EQ(lim.classCount1, 11);
    EXPECT_EQ(lim.classCount5, 55);
    EXPECT_EQ(lim.overLimitText.str(), "R>190.00 Ohm");
    // The lower text carries the lower limit 60 with two decimals and the unit written as Ohm.
    EXPECT_EQ(lim.lowLimitText.str(), "R<60.00 Ohm");

    // Envelope replies are rewritten with a space and mixed-case units: "12.345MOHM" becomes
    // "12.345 mOhm" and "20.000KOHM" becomes "20.000 kOhm".
    EXPECT_EQ(config.envelope.envelopeText1.str(), "12.345 mOhm");
    EXPECT_EQ(config.envelope.envelopeText2.str(), "1.2000 Ohm");
    EXPECT_EQ(config.envelope.envelopeText3.str(), "20.000 kOhm");

    const auto& tc = config.tempComp;
    // The sensor reply MAN makes the read ask SENS:TCOM:TEMP? and store 23.5.
    EXPECT_EQ(tc.manualTemperature, 23.5);
    // Coefficients are indexed 1 to 10, so slot 10 holds the reply 3900 + 10.
    EXPECT_EQ(tc.coefficient[10], 3910);
    // The selection reply 3903 equals coefficient 3 (3900 + 3), so 3 is selected.
    EXPECT_EQ(tc.selectedCoefficient, 3);
    EXPECT_EQ(tc.currentScaling[0], 4.0);
    EXPECT_EQ(tc.voltageScaling[3], 800.0);
    EXPECT_EQ(config.printer.labelText.str(), "LABEL_A");
    EXPECT_EQ(config.printer.tdstSeconds, 3);
    EXPECT_EQ(config.measurement.range, 5);
    EXPECT_EQ(config.measurement.autoRangeHigh, 6);
    EXPECT_EQ(config.measurement.averageMode, 1);
    // The K in "1.5KOHM" multiplies by 1000, giving 1500.
    EXPECT_EQ(config.measurement.referenceValue, 1500.0);
    EXPECT_EQ(config.access.manr, 1);

    // Gauge, pauses and the query-time measurement (33 names in 0.99 s).
    EXPECT_EQ(ui.maxima, std::vector<int>{89});
    // The gauge is set up once with maximum 89 and is advanced 90 times, ending with the value 89.
    EXPECT_EQ(ui.advances, 90);
    EXPECT_EQ(ui.s.progressValue, 89);
    EXPECT_EQ(ui.trace.back(), "hide");
    EXPECT_EQ(ui.s.progressLabels.front(), "Download the device state");
    EXPECT_EQ(ui.count("pause step"), 1 + 17);
    // Of these loop pauses, 33 and 10 match the counts of store-name and coefficient queries.
    EXPECT_EQ(ui.count("pause loop"), 96 + 33 + 10);
    // The 33 name queries are timed over one clock step: 0.99 / 33 = 0.03 s per query, and 0.03 /
    // 15 = 0.002.
    EXPECT_NEAR(estimate, (0.99 / 33.0) / 15.0, 1e-12);
}

TEST_F(TransferTest, ReadAllVariants) {
    // Older firmware: no total-memory query, 20000 assumed. Four limits,
    // sensor PT100 (no manual temperature), a cleared envelope, no
    // coefficient matching the selection.
    meter->answers["CALC:LIM:COUN?"] = "4";
    // In the five-entry report, counters 1 and 5 take the A 1 and E 5 entries.
    meter->answers["CALC:LIM:REP?"] = "A 1,B 2,C 3,D 4,E 5";
    meter->answers["SENS:TCOM?"] = "PT100";
    // A reply starting "ENVELOPE CLEARED" turns all three envelope texts into "Cleared", whatever
    // follows it.
    meter->answers["SENS:ENV:REP:DATA?"] = "ENVELOPE CLEARED,x,y";
    // 77 matches none of the coefficients 3901 to 3910, so the earlier selection 6 stays.
    meter->answers["SENS:TCOM:TCO:SEL?"] = "77";
    config.tempComp.selectedCoefficient = 6;
    // The PT100 sensor skips SENS:TCOM:TEMP?, so this preset of -1 must survive the read.
    config.tempComp.manualTemperature = -1.0;
    auto c = context();
    dlv::ReadDeviceState(c, 1);

    // extendedFirmware is left unset here, so the total query is not sent and 20000 is assumed as
    // the total.
    EXPECT_EQ(meter->indexOf("DAT:SIZE?"), -1);
    int sizes = 0;
    for (int i = 0; i < 32; ++i) sizes += 100 + i;
    EXPECT_EQ(config.logger.freeMemory, 20000 - sizes);

    const auto& lim = config.limits;
    // With four limits, GW1 fills underLimit (10) and GW4 fills overLimit (40).
    EXPECT_EQ(lim.underLimit, 10.0);
    EXPECT_EQ(lim.overLimit, 40.0);
    EXPECT_EQ(lim.classCount1, 1);
    EXPECT_EQ(lim.classCount5, 5);
    EXPECT_EQ(ui.count("pause step"), 17 + 1);  // the four-limit report has its pause

    EXPECT_EQ(meter->indexOf("SENS:TCOM:TEMP?"), -1);
    EXPECT_EQ(config.tempComp.manualTemperature, -1.0);
    EXPECT_EQ(config.tempComp.sensor, 1);
    EXPECT_EQ(config.tempComp.selectedCoefficient, 6);
    for (const auto* t : {&config.envelope.envelopeText1, &config.envelope.envelopeText2})
        EXPECT_EQ(t->str(), "Cleared");
    EXPECT_EQ(config.envelope.envelopeText3.str(), "Cleared");
}

TEST_F(TransferTest, FreeMemoryIsSummedFromFiguresInTheirRanges) {
    // A total outside 0..INT_MAX and a block size outside 0..20000 do not
    // read (the total falls back to the older firmware's, a block keeps its
    // size), so no answer can overflow the sum.
    struct Case {
        // The total and block-size replies are given as text, exactly as the meter would send
        // them.
        const char* what;
        const char* total;
        const char* blockSize;
        int freeMemory;
    };
    // Worked sums: 40000 - 32 × 1000 = 8000. The largest total minus 32 × 20000 still fits in int.
    // A refused block size keeps 0, so freeMemory equals the total.
    const Case cases[] = {
        {"plain figures", "40000", "1000", 40000 - 32 * 1000},
        {"the largest total", "2147483647", "20000", 2147483647 - 32 * 20000},
        {"the smallest total", "-2147483648", "1000", dlv::ASSUMED_LOGGER_MEMORY - 32 * 1000},
        {"the largest block size", "40000", "2147483647", 40000},
        {"a negative block size", "40000", "-2147483648", 40000},
    };
    config.identity.extendedFirmware = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Sizes are reset to 0 on every pass, so a refused size subtracts nothing and no value
        // carries over from the previous case.
        config.logger.blockSize.fill(0);
        meter->answers["DAT:SIZE?"] = k.total;
        for (int i = 0; i < 32; ++i) meter->answers["DAT:SIZE? " + std::to_string(i)] = k.blockSize;
        auto c = context();
        // ASSERT ends the case at once if the read did not complete, since freeMemory would then
        // mean nothing.
        ASSERT_EQ(dlv::ReadDeviceState(c, 1), dlv::TRANSFER_DONE);
        EXPECT_EQ(config.logger.freeMemory, k.freeMemory);
    }
}

// The selection is the last index whose coefficient equals the SEL reply.
TEST_F(TransferTest, SelectedCoefficientIsTheLastMatch) {
    // First pass: every slot except 8 answers 5, so index 10 is the last match.
    for (int n = 1; n <= 10; ++n) meter->answers["SENS:TCOM:TCO? " + std::to_string(n)] = "5";
    meter->answers["SENS:TCOM:TCO? 8"] = "7";
    meter->answers["SENS:TCOM:TCO:SEL?"] = "5";
    auto c = context();
    // Argument 0 skips the logger part, which is enough for the coefficient read; the same context
    // serves both passes.
    dlv::ReadDeviceState(c, 0);
    EXPECT_EQ(config.tempComp.selectedCoefficient, 10);
    // Second pass: slots 8, 9 and 10 now answer 7, so the last slot still answering 5 is index 7.
    meter->answers["SENS:TCOM:TCO? 9"] = "7";
    meter->answers["SENS:TCOM:TCO? 10"] = "7";
    dlv::ReadDeviceState(c, 0);
    EXPECT_EQ(config.tempComp.selectedCoefficient, 7);
}

TEST_F(TransferTest, ReadWithoutLoggerPart) {
    // This preset must stay, because the query time is measured only over the store-name queries
    // that the logger part asks.
    estimate = 0.25;
    config.logger.blockSize[0] = 4;
    auto c = context();
    dlv::ReadDeviceState(c, 0);
    // Without the logger part, the gauge is set up for 25 steps instead of 89.
    EXPECT_EQ(ui.maxima, std::vector<int>{25});
    EXPECT_EQ(ui.advances, 25);
    EXPECT_EQ(estimate, 0.25);
    EXPECT_EQ(meter->linesStartingWith("DAT:SIZE?").size(), 0u);
    EXPECT_EQ(meter->linesStartingWith("mem:stat:name?").size(), 0u);
    // Blocks are not queried, so the model's block size of 4 stays.
    EXPECT_EQ(config.logger.blockSize[0], 4);
    EXPECT_EQ(meter->lines.front(), "DAT:SEL:BLOCK?");
}

// A reply that does not read as what its query asks for (not a number, a
// number outside its field's range, a count other than 2 or 4) leaves its
// field as it was, is counted and named, and the read-all ends with one
// message. Numbers are bounded before the free-memory sum.
TEST_F(TransferTest, UnreadableRepliesLeaveTheirFieldsAndAreReported) {
    // 3696, the table's size total, used for the expected free-memory figures.
    int sizes = 0;
    for (int i = 0; i < 32; ++i) sizes += 100 + i;
    struct Case {
        std::map<std::string, std::string> replies;
        const char* named;  // in the message
        std::function<void(const dlv::DeviceConfig&)> check;
    };
    // Each case swaps in one or two bad replies and names the trouble the message must quote
    // first.
    const Case cases[] = {
        {{{"DAT:SIZE?", "abc"}},
         "\"DAT:SIZE?\" answered \"abc\"",
         [&](const dlv::DeviceConfig& c) { EXPECT_EQ(c.logger.freeMemory, 20000 - sizes); }},
        // The largest total with a block the meter reports as negative: no
        // overflow, the block keeps its size and is not subtracted.
        {{{"DAT:SIZE?", "2147483647"}, {"DAT:SIZE? 0", "-2147483647"}},
         "\"DAT:SIZE? 0\" answered \"-2147483647\"",
         [&](const dlv::DeviceConfig& c) {
             // blockSize was filled with 7 below, so block 0 keeps 7 instead of the negative
             // reply.
             EXPECT_EQ(c.logger.blockSize[0], 7);
             // The 31 other sizes add up to 3696 - 100 = 3596. Block 0 contributes its kept 7, so
             // the result is 2147483647 - 3596 - 7.
             EXPECT_EQ(c.logger.freeMemory, 2147483647 - (sizes - 100) - 7);
         }},
        {{{"DAT:SIZE? 4", "25000"}},
         "\"DAT:SIZE? 4\" answered \"25000\"",
         [](const dlv::DeviceConfig& c) { EXPECT_EQ(c.logger.blockSize[4], 7); }},
        {{{"CALC:LIM:COUN?", "3"}},
         "\"CALC:LIM:COUN?\" answered \"3\"",
         [](const dlv::DeviceConfig& c) {
             // 3 is neither 2 nor 4, so the preset count 4 stays and the rest of the read follows
             // the four-limit path.
             EXPECT_EQ(c.limits.limitCount, 4);
             EXPECT_EQ(c.limits.overLimit, 40.0);  // read as four limits
         }},
        {{{"CALC:LIM:COUN?", "4x"}},
         "\"CALC:LIM:COUN?\" answered \"4x\"",
         [](const dlv::DeviceConfig& c) { EXPECT_EQ(c.limits.limitCount, 4); }},
        {{{"sens:aver:coun? ", "250"}},
         "read measurement.averageCount = 250",
         [](const dlv::DeviceConfig& c) { EXPECT_EQ(c.measurement.averageCount, 9); }},
        {{{"acc:lim:eval?", "7"}},
         "read access.lim:eval = 7",
         [](const dlv::DeviceConfig& c) {
             // An in-range check on the model's side names the field in model terms. The field
             // keeps 0, and the later access queries are still read.
             EXPECT_EQ(c.access.limEval, 0);
             EXPECT_EQ(c.access.manr, 1);  // the others are read
         }},
        // Junk where a flag, a word, a resistance or a list belongs.
        {{{"acc:meas?", "l"}},
         "\"acc:meas?\" answered \"l\"",
         [](const dlv::DeviceConfig& c) {
             // "l" is not a flag, so meas keeps 0 while the next right, expr, still reads as 1.
             EXPECT_EQ(c.access.meas, 0);
             EXPECT_EQ(c.access.expr, 1);
         }},
        {{{"sens:fres:nplc?", "maxi"}},
         "\"sens:fres:nplc?\" answered \"maxi\"",
         [](const dlv::DeviceConfig& c) { EXPECT_EQ(c.measurement.nplcSetting, 0); }},
        {{{"calc:lim:faul?", "N0NE"}},
         "\"calc:lim:faul?\" answered \"N0NE\"",
         [](const dlv::DeviceConfig& c) { EXPECT_EQ(c.limits.limitFault, 0); }},
        {{{"CALC:LIM:COUN?", "4"}, {"CALC:LIM:GW2?", "2O.000OHM"}},
         "\"CALC:LIM:GW2?\" answered \"2O.000OHM\"",
         [](const dlv::DeviceConfig& c) {
             // GW2 is unreadable, so lowLimit keeps its default 0, while GW3 still sets highLimit
             // to 30.
             EXPECT_EQ(c.limits.lowLimit, 0.0);
             EXPECT_EQ(c.limits.highLimit, 30.0);
         }},
        {{{"SCAL:CURR?", "4.0MA,20.0MA,-50.0"}},
         "\"SCAL:CURR?\" answered \"4.0MA,20.0MA,-50.0\"",
         [](const dlv::DeviceConfig& c) { EXPECT_EQ(c.tempComp.currentScaling[0], 0.0); }},
        {{{"DAT:FILT:YTIM? 2", "01,02"}},
         "\"DAT:FILT:YTIM? 2\" answered \"01,02\"",
         [](const dlv::DeviceConfig& c) {
             // The two-field YTIM reply leaves block 2's hours at 0; block 3 reads 1 from the
             // table's "01,02,03".
             EXPECT_EQ(c.logger.filterYtimeHours[2], 0);
             EXPECT_EQ(c.logger.filterYtimeHours[3], 1);
         }},
        // A limit too large to be a resistance: not taken, so the limit
        // texts are built from the earlier value.
        {{{"CALC:LIM:COUN?", "4"}, {"CALC:LIM:GW4?", "1e300KOHM"}},
         "\"CALC:LIM:GW4?\" answered \"1e300KOHM\"",
         [](const dlv::DeviceConfig& c) {
             // The overLimit stays 0, and the text built from 0 shows "R>0.00 mOhm".
             EXPECT_EQ(c.limits.overLimit, 0.0);
             EXPECT_EQ(c.limits.overLimitText.str(), "R>0.00 mOhm");
         }},
        // Within what the driver reads but beyond what the model holds: put
        // back before the limit texts are built.
        {{{"CALC:LIM:COUN?", "4"}, {"CALC:LIM:GW4?", "5000000KOHM"}},
         "read limits.overLimit = 5e+09",
         [](const dlv::DeviceConfig& c) {
             EXPECT_EQ(c.limits.overLimit, 0.0);
             EXPECT_EQ(c.limits.overLimitText.str(), "R>0.00 mOhm");
         }},
        {{{"SCAL:PT100?", "1.0,nan,3.0"}},
         "\"SCAL:PT100?\" answered \"1.0,nan,3.0\"",
         [](const dlv::DeviceConfig& c) { EXPECT_EQ(c.tempComp.pt100Scaling[0], 0.0); }},
        {{{"SENS:TCOM:TEMP:REF?", "1e300"}},
         "read tempComp.referenceTemperature = 1e+300",
         [](const dlv::DeviceConfig& c) { EXPECT_EQ(c.tempComp.referenceTemperature, 21.0); }},
    };
    // Each pass restores the table and the line record at its end, so the cases do not affect one
    // another.
    for (const Case& k : cases) {
        const std::string label = k.named;
        SCOPED_TRACE(label);
        // A copy of the table, put back after the case.
        auto defaults = meter->answers;
        for (const auto& [query, reply] : k.replies) meter->answers[query] = reply;
        // The presets differ from the table's replies (block sizes 7, four limits, average count
        // 9, reference 21), so a refused reply shows up as its preset staying.
        config = dlv::DeviceConfig{};
        config.identity.extendedFirmware = 1;
        config.logger.blockSize.fill(7);
        config.limits.limitCount = 4;
        config.measurement.averageCount = 9;
        config.tempComp.referenceTemperature = 21.0;
        // The message list is cleared per case, so each case must produce exactly one message.
        ui.s.shown.clear();
        auto c = context();
        EXPECT_EQ(dlv::ReadDeviceState(c, 1), dlv::TRANSFER_DONE);

        k.check(config);
        // Exactly one unreadable reply is counted, and nothing is counted as refused or
        // unacknowledged.
        EXPECT_EQ(c.unreadable, 1);
        EXPECT_EQ(c.refused + c.notAcknowledged, 0);
        EXPECT_EQ(meter->lines.back(), "acc:manr?");  // the read went on to the end
        const auto messages = ui.s.ofKind("message");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "Error-Message :");
        // The message format is the count, a fixed clause, then "First: " followed by the named
        // trouble and a period.
        EXPECT_EQ(messages[0].text,
                  "1 reply of the meter could not be read; those settings keep their earlier "
                  "values.\nFirst: " +
                      label + ".");
        EXPECT_EQ(ui.trace.back(), "message Error-Message :");  // at the end
        meter->answers = defaults;
        meter->lines.clear();
    }
}

// Replies that must agree (the block sizes within the logger memory, the
// limits in order, the lower automatic range not above the upper) and do not
// are asked once more: a reply that lost a byte once is read right the
// second time and the read is whole; replies that still disagree keep their
// fields and are named, so no file is made of them. A clean read asks each
// once.
TEST_F(TransferTest, RepliesThatMustAgreeAreAskedOnceMore) {
    // Each case fixes one query's first answer and its later answers, plus the set of queries
    // expected to be asked twice.
    struct Case {
        const char* what;
        const char* query;
        const char* first;               // the answer to its first asking
        const char* then;                // from its second asking on
        std::vector<std::string> again;  // asked a second time
        const char* named;               // in the message; "" for none
        std::function<void(const dlv::DeviceConfig&)> check;
    };
    std::vector<std::string> sizes;
    for (int i = 0; i < 32; ++i) sizes.push_back("DAT:SIZE? " + std::to_string(i));
    // The memory check re-asks the total and all 32 block sizes, so these 33 queries are the
    // expected set for the memory cases.
    std::vector<std::string> totalAndSizes = {"DAT:SIZE?"};
    totalAndSizes.insert(totalAndSizes.end(), sizes.begin(), sizes.end());
    const Case cases[] = {
        {"clean",
         "DAT:SIZE?",
         "30000",
         "30000",
         {},
         "",
         [](const dlv::DeviceConfig& c) { EXPECT_EQ(c.logger.freeMemory, 30000 - 3696); }},
        {"a digit lost from the total once", "DAT:SIZE?", "3000", "30000", totalAndSizes, "",
         [](const dlv::DeviceConfig& c) {
             // 131 is the table's 100 + 31, showing that the re-read replaced the preset 7.
             EXPECT_EQ(c.logger.blockSize[31], 131);
             EXPECT_EQ(c.logger.freeMemory, 30000 - 3696);
         }},
        {"a total below the sizes twice", "DAT:SIZE?", "3000", "3000", totalAndSizes,
         "the block sizes add up to 3696 values, more than the logger memory of 3000 (asked "
         "twice)",
         [](const dlv::DeviceConfig& c) {
             // Total 3000 is below the sizes' 3696 on both askings. Every block keeps 7, and
             // freeMemory keeps its preset -5.
             EXPECT_EQ(c.logger.blockSize[31], 7);
             EXPECT_EQ(c.logger.freeMemory, -5);
         }},
        {"a lower limit that lost its point once",
         "CALC:LIM:LOW?",
         "60000OHM",
         "60.000OHM",
         {"CALC:LIM:LOW?", "CALC:LIM:UPP?"},
         "",
         [](const dlv::DeviceConfig& c) { EXPECT_EQ(c.limits.lowLimit, 60.0); }},
        {"a lower limit that lost its unit's M twice",
         "CALC:LIM:LOW?",
         "600.00OHM",
         "600.00OHM",
         {"CALC:LIM:LOW?", "CALC:LIM:UPP?"},
         "the lower limit lies above the upper (asked twice)",
         [](const dlv::DeviceConfig& c) {
             // "600.00OHM" lies above the upper 150 both times, so both limits keep their presets
             // of 1 and 2.
             EXPECT_EQ(c.limits.lowLimit, 1.0);
             EXPECT_EQ(c.limits.highLimit, 2.0);
         }},
        {"a lower automatic range above the upper twice",
         "SENSE:FRES:RANG:LOW?",
         "200KOHM",
         "200KOHM",
         {"SENSE:FRES:RANG:LOW?", "SENSE:FRES:RANG:UPP?"},
         "the lower range of automatic ranging lies above the upper (asked twice)",
         [](const dlv::DeviceConfig& c) {
             // 200 kOhm lies above the upper automatic range 20 kOhm both times, so the presets 1
             // and 7 stay.
             EXPECT_EQ(c.measurement.autoRangeLow, 1);
             EXPECT_EQ(c.measurement.autoRangeHigh, 7);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto defaults = meter->answers;
        meter->answers[k.query] = k.first;
        int asked = 0;
        // This counts the askings of the case's query and switches its table answer at the second.
        // Because the hook runs before the reply is chosen, that second asking already gets
        // "then".
        meter->onLine = [&](dlvtest::TableMeter& m, const std::string& line) {
            if (line == k.query && ++asked == 2) m.answers[k.query] = k.then;
        };
        config = dlv::DeviceConfig{};
        config.identity.extendedFirmware = 1;
        config.logger.blockSize.fill(7);
        // A preset that no consistent read could produce, so an untouched freeMemory is visible.
        config.logger.freeMemory = -5;
        config.limits.lowLimit = 1.0;
        config.limits.highLimit = 2.0;
        config.measurement.autoRangeLow = 1;
        config.measurement.autoRangeHigh = 7;
        ui.s.shown.clear();
        auto c = context();
        EXPECT_EQ(dlv::ReadDeviceState(c, 1), dlv::TRANSFER_DONE);
        k.check(config);
        std::vector<std::string> twice;
        std::map<std::string, int> seen;
        // ++seen == 2 collects each line that was sent at least twice, once. Sorting both lists
        // compares them as sets; in the clean case the set is empty.
        for (const std::string& line : meter->lines)
            if (++seen[line] == 2) twice.push_back(line);
        std::sort(twice.begin(), twice.end());
        std::vector<std::string> again = k.again;
        std::sort(again.begin(), again.end());
        EXPECT_EQ(twice, again);
        const std::string named = k.named;
        // Troubles are expected exactly when the case names one.
        EXPECT_EQ(dlv::HasTroubles(c), !named.empty());
        if (!named.empty()) {
            EXPECT_EQ(c.unreadable, 1);
            EXPECT_NE(dlv::TroublesText(c).find("First: " + named + "."), std::string::npos)
                << dlv::TroublesText(c);
        }
        meter->onLine = nullptr;
        meter->answers = defaults;
        meter->lines.clear();
    }
}

// Many unreadable replies: the count and the first three, in order.
TEST_F(TransferTest, TheReportNamesTheFirstThreeTroubles) {
    // Five access rights answer 9 and the selected block answers 40, so six replies are out of
    // range.
    for (const char* k : {"meas", "expr", "prin", "comp", "mem"})
        meter->answers[std::string("acc:") + k + "?"] = "9";
    meter->answers["DAT:SEL:BLOCK?"] = "40";
    auto c = context();
    dlv::ReadDeviceState(c, 0);
    // The selected block is read before the access rights, so the message lists it first, then
    // meas and expr, then "; ...".
    EXPECT_EQ(c.unreadable, 6);
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "6 replies of the meter could not be read; those settings keep their earlier "
              "values.\nFirst: read logger.selectedBlock = 40; read access.meas = 9; read "
              "access.expr = 9; ...");
    // Out-of-range replies leave the model's defaults in place.
    EXPECT_EQ(config.logger.selectedBlock, 0);
    EXPECT_EQ(config.access.meas, 0);
}

TEST_F(TransferTest, ATransportFailureStopsTheReadAndPutsTheModelBack) {
    // No table entry means no reply, so the driver's read of this query fails.
    meter->answers.erase("CALC:LIM:COUN?");  // no answer: the read times out
    config.identity.extendedFirmware = 1;
    config.limits.limitCount = 4;
    config.logger.blockName[4] = "KEEP";
    estimate = 0.25;
    // The encoded record is a byte image of the whole model, so any field changed by the partial
    // read would differ from it.
    const auto before = dlv::EncodeConfigRecord(config);
    auto c = context();
    EXPECT_EQ(dlv::ReadDeviceState(c, 1), dlv::TRANSFER_FAILED);

    EXPECT_EQ(meter->lines.back(), "CALC:LIM:COUN?");  // nothing asked after it
    // The failure code and the failing query are both recorded for the message.
    EXPECT_EQ(c.transportFailure, 231);
    EXPECT_EQ(c.failedCommand, "CALC:LIM:COUN?");
    // The logger part had been read and the query time measured: all put back.
    EXPECT_EQ(dlv::EncodeConfigRecord(config), before);
    EXPECT_EQ(config.logger.blockName[4].str(), "KEEP");
    EXPECT_EQ(estimate, 0.25);
    ASSERT_EQ(ui.s.shown.size(), 1u);
    EXPECT_EQ(ui.s.shown[0].title, "Error-Message :");
    EXPECT_EQ(ui.s.shown[0].text,
              "The meter does not answer (read from the meter failed or timed out) at "
              "\"CALC:LIM:COUN?\".\nThe transfer was stopped. Nothing was changed.");
    EXPECT_EQ(ui.trace.back(), "message Error-Message :");  // after the panel was hidden
    EXPECT_FALSE(ui.s.progressVisible);
}

// Cancel pressed at a gauge step of each transfer: no command after it, the
// model as before, the panel hidden and one message.
TEST_F(TransferTest, CancelStopsEveryTransferBeforeItsNextCommand) {
    // cancelAt is the gauge advance at which the platform reports Cancel, spread across the
    // different stages of each transfer.
    struct Case {
        const char* name;
        std::function<int(dlv::TransferContext&)> run;
        int cancelAt;  // gauge advance
        const char* text;
    };
    const Case cases[] = {
        {"read-all in the block loop", [](auto& c) { return dlv::ReadDeviceState(c, 1); }, 5,
         dlv::TEXT_READ_CANCELLED},
        {"read-all in the settings", [](auto& c) { return dlv::ReadDeviceState(c, 1); }, 80,
         dlv::TEXT_READ_CANCELLED},
        {"read without logger", [](auto& c) { return dlv::ReadDeviceState(c, 0); }, 1,
         dlv::TEXT_READ_CANCELLED},
        {"write-all", [](auto& c) { return dlv::WriteDeviceState(c); }, 40,
         dlv::TEXT_WRITE_CANCELLED},
        {"one store read", [](auto& c) { return dlv::ReadStoreState(c, 4); }, 12,
         dlv::TEXT_READ_CANCELLED},
        {"one store written", [](auto& c) { return dlv::WriteStoreState(c, 2, false); }, 70,
         dlv::TEXT_WRITE_CANCELLED},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CountingPlatform platform;
        // Only write-all asks a question; button 1 makes it send the logger part.
        platform.s.buttonAnswers = {1};  // write-all: send the logger part too
        platform.s.cancelAtAdvance = k.cancelAt;
        std::size_t linesAtCancel = 0;
        // Records the line count at the moment of cancel. The equality below then shows that no
        // line went out afterwards.
        platform.s.onCancel = [&] { linesAtCancel = meter->lines.size(); };
        meter->lines.clear();
        dlv::DeviceConfig model;
        model.logger.blockName[0] = "MINE";
        model.measurement.averageCount = 5;
        double queryTime = 0.5;
        const auto before = dlv::EncodeConfigRecord(model);
        // A separate model and query time, so the fixture's state does not mask a restore.
        dlv::TransferContext c{platform, handle, model, queryTime};

        EXPECT_EQ(k.run(c), dlv::TRANSFER_CANCELLED);
        EXPECT_TRUE(c.cancelled);
        // Each cancel comes after some traffic, so the restore actually has something to undo.
        EXPECT_GT(linesAtCancel, 0u);
        EXPECT_EQ(meter->lines.size(), linesAtCancel);
        // The model is byte-for-byte as before, and the query time is unchanged.
        EXPECT_EQ(dlv::EncodeConfigRecord(model), before);
        EXPECT_EQ(queryTime, 0.5);
        EXPECT_FALSE(platform.s.progressVisible);
        EXPECT_FALSE(platform.s.busy);
        const auto messages = platform.s.ofKind("message");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "Message :");
        EXPECT_EQ(messages[0].text, k.text);
    }
}

class WriteAllTest : public TransferTest {
  protected:
    // Presets for the write: block sizes 10 × i, names containing a space, filter type 0 with the
    // smallest accepted XVAL of 2, four limits 1 to 4, and printing on.
    void SetUp() override {
        TransferTest::SetUp();
        auto& log = config.logger;
        for (int i = 0; i < 32; ++i) {
            log.blockSize[i] = 10 * i;
            log.blockName[i] = "B " + std::to_string(i);
            log.filterType[i] = 0;
            log.filterXval[i] = 2;
        }
        // Block 2 uses filter type 4 with a Y time of 1:05:09, which goes out as "DAT:FILT:YTIM
        // 2,01,05,09" in two-digit fields.
        log.filterType[2] = 4;
        log.filterYtimeHours[2] = 1;
        log.filterYtimeMinutes[2] = 5;
        log.filterYtimeSeconds[2] = 9;
        // 33 store names, S0 to S32, one for each store-name definition.
        for (int n = 0; n < 33; ++n) config.stores.storeName[n] = "S" + std::to_string(n);
        config.limits.limitCount = 4;
        config.limits.underLimit = 1;
        config.limits.lowLimit = 2;
        config.limits.highLimit = 3;
        config.limits.overLimit = 4;
        config.printer.printing = 1;
        config.printer.header = 1;
        config.measurement.autoRangeLow = 1;
        config.measurement.autoRangeHigh = 7;
        config.tempComp.selectedCoefficient = 2;
    }
};

TEST_F(WriteAllTest, YesSendsLoggerBlocksAndStoreNames) {
    // Button 1 answers yes to the logger question.
    ui.s.buttonAnswers = {1};
    auto c = context();
    EXPECT_EQ(dlv::WriteDeviceState(c), 0);

    ASSERT_EQ(ui.s.shown.size(), 1u);
    EXPECT_EQ(ui.s.shown[0].title, "Question :");
    EXPECT_EQ(ui.s.shown[0].text,
              "Do you want to transmit all datalogger settings and the measure program "
              "names?\n\nAttention : The datalogger will be cleared!");
    // The panel is shown before the question is asked.
    EXPECT_EQ(ui.trace.front(), "show Download the device state");  // shown before asking

    const auto cmds = sentCommands();
    ASSERT_GE(cmds.size(), 4u);
    // Block 0 goes out as clear, size 10 × 0 = 0, its name with the space replaced by "_", then
    // the filter ALL for type 0.
    EXPECT_EQ(cmds[0], "DAT:CLEAR 0");
    EXPECT_EQ(cmds[1], "DAT:SIZE 0,0");
    EXPECT_EQ(cmds[2], "DAT:STATE:DEF B_0,0");
    EXPECT_EQ(cmds[3], "DAT:FILT 0,ALL");
    // One clear per block, 32 in all.
    EXPECT_EQ(meter->linesStartingWith("DAT:CLEAR").size(), 32u);
    EXPECT_GE(meter->indexOf("DAT:FILT:YTIM 2,01,05,09"), 0);
    EXPECT_EQ(meter->linesStartingWith("mem:stat:def").size(), 33u);
    EXPECT_GE(meter->indexOf("mem:stat:def S32,32"), 0);
    // The underscore replacement is written back into the model as well.
    EXPECT_EQ(config.logger.blockName[3].str(), "B_3");  // underscored in the model too

    // Settings after the logger part, count before the limits.
    const int count = meter->indexOf("CALC:LIM:COUN 4");
    // The settings follow the last store name, and the limit count goes out before the limit
    // values.
    EXPECT_GT(count, meter->indexOf("mem:stat:def S32,32"));
    EXPECT_GT(meter->indexOf("CALC:LIM:GW1 1.000000"), count);
    EXPECT_GT(count, meter->indexOf("DAT:SEL:BLOCK 0"));
    EXPECT_GE(meter->indexOf("SENS:TCOM:TCO:SEL 2"), 0);
    EXPECT_EQ(meter->indexOf("HCOP"), -1);        // neither a print start
    EXPECT_EQ(meter->indexOf("HCOP:ABORT"), -1);  // nor an abort
    // The printing preset is turned off in the model, while no print command is sent.
    EXPECT_EQ(config.printer.printing, 0);
    EXPECT_EQ(meter->lines.back().rfind("acc:manr", 0), 0u);
    // The write sends 19 access-right commands, one for each access query the meter answers.
    EXPECT_EQ(meter->linesStartingWith("acc:").size(), 19u);

    // A write advances the gauge 88 times against the read-all's 90, on the same maximum of 89.
    EXPECT_EQ(ui.advances, 88);
    EXPECT_EQ(ui.maxima, std::vector<int>{89});
    EXPECT_EQ(ui.trace.back(), "hide");
    EXPECT_EQ(ui.count("pause loop"), 128 + 33 + 10);
    // A write that sends the logger part asks no size queries.
    EXPECT_EQ(meter->linesStartingWith("DAT:SIZE?").size(), 0u);
}

// A write that fails (a GPIB-Ethernet controller that dropped the connection
// and is back for the second try) is sent once more and the transfer goes on.
TEST_F(WriteAllTest, AFailedWriteIsSentOnceMore) {
    // The flag arms the failure once only, so the retry succeeds.
    bool failed = false;
    meter->onLine = [&](dlvtest::TableMeter&, const std::string& line) {
        if (line != "CALC:LIM:COUN 4" || failed) return;
        // Armed while the meter takes "CALC:LIM:COUN 4", it fails a later write of that group. The
        // retry restarts the group, so COUN reaches the meter twice while GW1 and GW4 each arrive
        // once.
        bus->failNext("ibwrt", hv7418::gpib::EDVR);
        failed = true;
    };
    ui.s.buttonAnswers = {1};
    auto c = context();
    EXPECT_EQ(dlv::WriteDeviceState(c), 0);
    // The recovered write leaves no transport failure, so no error message follows the question.
    EXPECT_EQ(c.transportFailure, 0);
    ASSERT_EQ(ui.s.shown.size(), 1u);  // the question only
    // The limits' command group went out again from its start, whole.
    EXPECT_EQ(meter->linesStartingWith("CALC:LIM:COUN 4").size(), 2u);
    EXPECT_EQ(meter->linesStartingWith("CALC:LIM:GW1").size(), 1u);
    EXPECT_EQ(meter->linesStartingWith("CALC:LIM:GW4").size(), 1u);
    EXPECT_EQ(meter->lines.back().rfind("acc:manr", 0), 0u);
}

TEST_F(WriteAllTest, NoReadsTheLoggerPartInstead) {
    // extendedFirmware makes the total-memory query the first line on the no path.
    config.identity.extendedFirmware = 1;
    // Button 2 answers no, so the logger part is read from the meter instead of sent.
    ui.s.buttonAnswers = {2};
    auto c = context();
    dlv::WriteDeviceState(c);

    for (const char* never :
         {"DAT:CLEAR", "DAT:SIZE ", "DAT:STATE:DEF", "DAT:FILT ", "mem:stat:def"})
        EXPECT_EQ(meter->linesStartingWith(never).size(), 0u) << never;
    EXPECT_EQ(meter->lines.front(), "DAT:SIZE?");
    // 103 is the table's reply for block 3, replacing the preset 30.
    EXPECT_EQ(config.logger.blockSize[3], 103);
    EXPECT_EQ(config.logger.blockName[3].str(), "BLOCK3");
    EXPECT_EQ(config.stores.storeName[0].str(), "PROG0");
    EXPECT_EQ(estimate, 0.0);  // no clock readings on this path
    // The settings are still written, after the last store-name query.
    EXPECT_GT(meter->indexOf("CALC:LIM:COUN 4"), meter->indexOf("mem:stat:name? 32"));
    EXPECT_EQ(ui.advances, 88);
}

TEST_F(WriteAllTest, RejectedArgumentsAreSkipped) {
    // 1 is below the lower bound 2, so block 5's filter command is refused; block 6 shows the
    // neighbours are still sent.
    config.logger.filterXval[5] = 1;  // outside 2..9999: that filter is not sent
    // Eleven characters, which the store-name definition refuses.
    config.stores.storeName[6] = "ELEVENCHARS";
    ui.s.buttonAnswers = {1};
    auto c = context();
    dlv::WriteDeviceState(c);
    EXPECT_EQ(meter->linesStartingWith("DAT:FILT 5,").size(), 0u);
    EXPECT_EQ(meter->linesStartingWith("DAT:FILT 6,").size(), 1u);
    EXPECT_EQ(meter->linesStartingWith("mem:stat:def ELEVENCHARS").size(), 0u);
    EXPECT_EQ(meter->lines.back().rfind("acc:manr", 0), 0u);
    EXPECT_EQ(c.transportFailure, 0);

    // Counted, and named in the one message at the end.
    EXPECT_EQ(c.refused, 2);
    // Both refusals are counted as refused, not as unacknowledged or unreadable.
    EXPECT_EQ(c.notAcknowledged + c.unreadable, 0);
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error-Message :");
    // The message starts with the count and the first refused command, block 5's filter; store 6's
    // name follows.
    EXPECT_EQ(messages[0].text.rfind(
                  "2 commands were refused and not sent.\nFirst: filter of logger block 5 (", 0),
              0u)
        << messages[0].text;
    EXPECT_NE(messages[0].text.find("; name of store 6 ("), std::string::npos);
    EXPECT_EQ(ui.trace.back(), "message Error-Message :");
}

TEST_F(TransferTest, StoreVariantsSpanOnePanel) {
    // Store 0 opens the panel, stores in between keep it, and store 31 closes it, so one loop
    // shows a single panel.
    auto c = context();
    // Store 0 also reads the store names and uses the full gauge of 89.
    dlv::ReadStoreState(c, 0);
    EXPECT_EQ(ui.s.progressLabels.back(), "Load Configuration Nr. 0");
    EXPECT_TRUE(ui.s.progressVisible);
    EXPECT_EQ(ui.maxima.back(), 89);
    EXPECT_GE(meter->indexOf("mem:stat:name? 0"), 0);
    meter->lines.clear();
    // Later stores skip the names and use a gauge of 25.
    dlv::ReadStoreState(c, 1);
    EXPECT_EQ(ui.maxima.back(), 25);
    EXPECT_EQ(ui.advances, 25);
    EXPECT_TRUE(ui.s.progressVisible);
    EXPECT_EQ(meter->linesStartingWith("mem:stat:name?").size(), 0u);
    dlv::ReadStoreState(c, 31);
    EXPECT_EQ(ui.s.progressLabels.back(), "Load Configuration Nr. 31");
    // Only store 31 hides the panel: one hide across all three calls.
    EXPECT_FALSE(ui.s.progressVisible);
    EXPECT_FALSE(ui.s.busy);
    EXPECT_EQ(ui.count("hide"), 1);

    // Writing: the logger part only at 31 when asked for, and no question.
    meter->lines.clear();
    // With true, the logger part waits for store 31, and no question is asked at either end.
    dlv::WriteStoreState(c, 0, true);
    EXPECT_EQ(ui.s.progressLabels.back(), "Store Configuration Nr. 0");
    EXPECT_TRUE(ui.s.shown.empty());
    EXPECT_EQ(meter->linesStartingWith("DAT:CLEAR").size(), 0u);
    // Store 0 still reads the store names, up to the 33rd.
    EXPECT_GE(meter->indexOf("mem:stat:name? 32"), 0);
    EXPECT_TRUE(ui.s.progressVisible);
    dlv::WriteStoreState(c, 31, true);
    EXPECT_TRUE(ui.s.shown.empty());
    // Store 31 sends the logger part, with one clear per block.
    EXPECT_EQ(meter->linesStartingWith("DAT:CLEAR").size(), 32u);
    EXPECT_FALSE(ui.s.progressVisible);
}

// Inside the backup and restore loops a store transfer stops the same way,
// but leaves the model and the message to the loop.
TEST_F(TransferTest, StoreVariantInALoopStopsWithoutReporting) {
    // Going silent at this query makes its read time out in the middle of the settings.
    meter->onLine = [](dlvtest::TableMeter& m, const std::string& line) {
        if (line == "SENS:ENV:STAT?") m.silent = true;
    };
    auto c = context();
    // With reportStop false, the loop is left to restore the model and report.
    c.reportStop = false;
    EXPECT_EQ(dlv::ReadStoreState(c, 3), dlv::TRANSFER_FAILED);
    EXPECT_EQ(c.transportFailure, 231);
    EXPECT_EQ(c.failedCommand, "SENS:ENV:STAT?");
    EXPECT_EQ(meter->lines.back(), "SENS:ENV:STAT?");
    EXPECT_EQ(config.logger.selectedBlock, 3);  // read before the failure, left to the loop
    EXPECT_TRUE(ui.s.shown.empty());
    EXPECT_FALSE(ui.s.progressVisible);
    EXPECT_FALSE(ui.s.busy);
}

}  // namespace
