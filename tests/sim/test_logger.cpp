// The data logger: block settings, filters, records with the meter's date
// and time, chunk layouts for both firmware generations, statistics, and a
// full 20000-value block.

#include "sim_fixture.h"

namespace simtest {
namespace {

using metersim::Firmware;

// Checks the meter's data logger entirely through text commands. sequence installs a scripted list
// of readings that the tests expect to repeat from its start. measureContinuously starts
// continuous mode, advances the fixture clock by n measurement times and aborts, so exactly n
// values reach the logger. The tests then read counts, records, chunks and statistics back with
// DAT queries. Table-driven tests call make() before each row so that no setting carries over from
// one row to the next.
class Logger : public SimFixture {
  protected:
    void sequence(const std::string& list) {
        metersim::ResistanceUnderTest r;
        r.sequence = metersim::parseSampleList(list);
        meter->setResistance(r);
    }
    // Runs n measurements in continuous mode, 100 ms apart.
    void measureContinuously(int n) {
        send("init:cont on");
        send("IN");
        // Advancing exactly n × 100 ms lets the n-th value complete before AB stops the run, so
        // the logger sees n measurements and no more.
        clock->advance(100 * n);
        send("AB");
    }
};

TEST_F(Logger, BlockSettingsRoundTrip) {
    // Each row is a command, whether it must succeed, and the expected answer. The rows show these
    // rules: names longer than ten characters are refused; sizes above 20000 are refused; filter
    // queries answer short forms (YTIM, NOF, DELT); an XVAL of 1 and a DELT of zero are refused;
    // block 32 does not exist; and SEL:NAME matches line_a to LINE_A, selecting block 3.
    run({
        {"DAT:STATE:DEF LINE_A,3", true, ""},
        {"DAT:STATE:NAME? 3", true, "LINE_A"},
        {"DAT:STATE:DEF ELEVENCHARS,3", false, ""},
        {"DAT:SIZE 3,500", true, ""},
        {"DAT:SIZE? 3", true, "500"},
        {"DAT:SIZE 3,20001", false, ""},
        {"DAT:FILT 2,YTIME", true, ""},
        {"DAT:FILT:YTIM 2,01,05,09", true, ""},
        {"DAT:FILT? 2", true, "YTIM"},
        {"DAT:FILT:YTIM? 2", true, "01,05,09"},
        {"DAT:FILT 2,NOFAIL", true, ""},
        {"DAT:FILT? 2", true, "NOF"},
        {"DAT:FILT 2,XVAL", true, ""},
        {"DAT:FILT:XVAL 2,25", true, ""},
        {"DAT:FILT:XVAL? 2", true, "25"},
        {"DAT:FILT:XVAL 2,1", false, ""},
        {"DAT:FILT 2,DELTA", true, ""},
        {"DAT:FILT:DELT 2,0.500000", true, ""},
        {"DAT:FILT:DELT? 2", true, "0.500000"},
        {"DAT:FILT:DELT 2,0.000000", false, ""},
        {"DAT:FILT? 2", true, "DELT"},
        {"DAT:FILT 2,FAIL", true, ""},
        {"DAT:FILT? 2", true, "FAIL"},
        {"DAT:FILT 2,ALL", true, ""},
        {"DAT:FILT? 2", true, "ALL"},
        {"DAT:FILT 32,ALL", false, ""},
        {"DAT:SEL:BLOCK 7", true, ""},
        {"DAT:SEL:BLOCK?", true, "7"},
        {"DAT:SEL:BLOC 9", true, ""},
        {"DAT:SEL:BLOCK?", true, "9"},
        {"DAT:SEL:NAME line_a", true, ""},
        {"DAT:SEL:BLOCK?", true, "3"},
        {"DAT:SEL:NAME NOSUCH", false, ""},
        {"DAT:STAT 1", true, ""},
        {"DAT:STAT?", true, "1"},
        {"DAT:COUNT? 3", true, "0"},
    });
}

TEST_F(Logger, BlockSizesShareTheTotalMemory) {
    // 40000 values in all, 32 blocks of 1250 to start with.
    EXPECT_EQ(ask("DAT:SIZE?"), "40000");
    EXPECT_FALSE(meter->execute("DAT:SIZE 0,20000"));  // 20000 + 31 * 1250 > 40000
    // Emptying blocks 1 to 15 frees 15 × 1250 = 18750 values, and blocks 16 to 31 still hold 16 ×
    // 1250 = 20000.
    for (int b = 1; b <= 15; ++b) send("DAT:SIZE " + std::to_string(b) + ",0");
    send("DAT:SIZE 0,20000");  // 20000 + 16 * 1250 = 40000
    // Memory is now fully taken, so even one more value for block 1 is refused.
    EXPECT_FALSE(meter->execute("DAT:SIZE 1,1"));
    // Shrinking block 0 by one value frees exactly the one value that block 1 then takes.
    send("DAT:SIZE 0,19999");
    send("DAT:SIZE 1,1");
}

TEST_F(Logger, RecordsCarryTheMetersDateAndTime) {
    send("DAT:SEL:BLOCK 1");
    send("DAT:STAT 1");
    sequence("1.2345");
    measureContinuously(2);
    EXPECT_EQ(ask("DAT:COUNT? 1"), "2");
    // Started 08:04:09.000 at clock 1000; first value 100 ms later.
    EXPECT_EQ(ask("dat:data:all? 1,1"), "1.2345OHM,05,03,2013,08,04,09,10");
    EXPECT_EQ(ask("DAT:DATA:FRES? 1,2"), "1.2345OHM");
    // A record number past the count answers EMPTY rather than failing.
    EXPECT_EQ(ask("DAT:DATA:FRES? 1,3"), "EMPTY");
    // Record numbers start at 1, so 0 is an invalid request.
    EXPECT_FALSE(meter->execute("DAT:DATA:FRES? 1,0"));
}

TEST_F(Logger, FiltersChooseTheMeasurementsThatAreRecorded) {
    struct Row {
        const char* setup[2];
        const char* expect;  // value texts recorded, joined by ";"
    };
    // The sequence in the 2OHM range gives 0.5, 1.5, 1.5, 1.5, an open input shown as >>>, and
    // 1.6. XVAL 2 keeps the 2nd, 4th and 6th values. DELTA 0.05 keeps a value only when it differs
    // from the last recorded value by more than 0.05: the repeated 1.5 values and the fault are
    // dropped, while 1.6 differs by 0.1 and is kept.
    const Row rows[] = {
        {{"DAT:FILT 0,ALL", ""}, "0.5000OHM;1.5000OHM;1.5000OHM;1.5000OHM;>>>;1.6000OHM"},
        {{"DAT:FILT 0,NOFAIL", ""}, "0.5000OHM;1.5000OHM;1.5000OHM;1.5000OHM;1.6000OHM"},
        {{"DAT:FILT 0,FAIL", ""}, ">>>"},
        {{"DAT:FILT 0,XVAL", "DAT:FILT:XVAL 0,2"}, "1.5000OHM;1.5000OHM;1.6000OHM"},
        {{"DAT:FILT 0,DELTA", "DAT:FILT:DELT 0,0.050000"}, "0.5000OHM;1.5000OHM;1.6000OHM"},
        {{"DAT:FILT 0,YTIME", "DAT:FILT:YTIM 0,00,00,00"},
         "0.5000OHM;1.5000OHM;1.5000OHM;1.5000OHM;>>>;1.6000OHM"},
    };
    for (const Row& r : rows) {
        // A fresh meter for each row, so no filter from an earlier row is still set.
        make();
        sequence("0.5,1.5,1.5,1.5,open,1.6");
        send(":SENSE:FRES:RANG:MAN 2OHM");
        for (const char* s : r.setup) {
            // An empty second setup string means the row needs only one command.
            if (*s) send(s);
        }
        send("DAT:STAT 1");
        measureContinuously(6);
        std::string got;
        int count = std::stoi(ask("DAT:COUNT? 0"));
        for (int i = 1; i <= count; ++i) {
            if (i > 1) got += ";";
            got += ask("DAT:DATA:FRES? 0," + std::to_string(i));
        }
        // Streaming the first setup command names the failing row in the test output.
        EXPECT_EQ(got, r.expect) << r.setup[0];
    }
}

TEST_F(Logger, NoFailFollowsTheComparatorWhenItIsOn) {
    send("CALC:LIM:STAT 1");
    send("CALC:LIM:LOW 1.000000");
    send("CALC:LIM:UPP 1.550000");
    send("DAT:FILT 0,NOFAIL");
    send("DAT:STAT 1");
    // With limits 1.0 to 1.55, the values 0.5 and 1.6 fail and the two 1.5 values pass, so NOFAIL
    // keeps two records.
    sequence("0.5,1.5,1.6,1.5");
    measureContinuously(4);
    EXPECT_EQ(ask("DAT:COUNT? 0"), "2");
}

TEST_F(Logger, TimeIntervalFilterRecordsAtMostOncePerInterval) {
    send("DAT:FILT 0,YTIME");
    // The arguments are hours, minutes and seconds, so the interval here is one second.
    send("DAT:FILT:YTIM 0,00,00,01");
    send("DAT:STAT 1");
    measureContinuously(35);              // 3.5 s of values
    EXPECT_EQ(ask("DAT:COUNT? 0"), "4");  // at 0.1 s, 1.1 s, 2.1 s, 3.1 s
}

TEST_F(Logger, AFullBlockStopsTheLoggerByItself) {
    send("DAT:SIZE 0,3");
    send("DAT:STAT 1");
    // After the third record the block is full, so the fourth and fifth values are not stored and
    // the logger switches itself off.
    measureContinuously(5);
    EXPECT_EQ(ask("DAT:COUNT? 0"), "3");
    EXPECT_EQ(ask("DAT:STAT?"), "0");
    EXPECT_FALSE(meter->execute("DAT:SIZE 0,2"));  // not below the records held
    // Clearing empties the block, after which it could be resized again.
    send("DAT:CLEAR 0");
    EXPECT_EQ(ask("DAT:COUNT? 0"), "0");
}

TEST_F(Logger, ChunkLayoutsForBothGenerations) {
    for (Firmware fw : {Firmware::Older, Firmware::Extended}) {
        make(fw);
        send("DAT:STAT 1");
        sequence("1.5,1.25");
        measureContinuously(9);
        // DV answers a chunk of seven records, starting at the given record number.
        std::string dv = ask("DV? 0,1");
        std::string date = fw == Firmware::Older ? "05,03,13" : "05,03,2013";
        std::string expectStart =
            "1.5000OHM," + date + ",08,04,09,10,1.2500OHM," + date + ",08,04,09,20,";
        EXPECT_EQ(dv.substr(0, expectStart.size()), expectStart);
        // Seven records: value, fixed-width date, fixed-width time.
        std::size_t pos = 0;
        for (int i = 0; i < 7; ++i) {
            std::size_t comma = dv.find(',', pos);
            ASSERT_NE(comma, std::string::npos);
            // Each record skips past its value's comma, then the date, a comma, and the
            // 11-character time "hh,mm,ss,cc". Six records must be followed by a comma, and the
            // seventh must end the answer.
            pos = comma + 1 + date.size() + 1 + 11;
            if (i < 6) {
                ASSERT_LT(pos, dv.size());
                EXPECT_EQ(dv[pos], ',');
                ++pos;
            }
        }
        EXPECT_EQ(pos, dv.size());

        // Records past the count keep the layout.
        std::string tail = ask("DV? 0,8");
        std::string emptyDate = fw == Firmware::Older ? "00,00,00" : "00,00,0000";
        // 6 is the length of "EMPTY," and 12 is the length of ",00,00,00,00", with the empty date
        // between them.
        EXPECT_EQ(tail.substr(tail.size() - (6 + emptyDate.size() + 12)),
                  "EMPTY," + emptyDate + ",00,00,00,00");

        // DA answers 20 bare values: the nine logged values, then eleven EMPTY entries.
        std::string da = ask("DA? 0,1");
        EXPECT_EQ(da,
                  "1.5000OHM,1.2500OHM,1.5000OHM,1.2500OHM,1.5000OHM,1.2500OHM,1.5000OHM,"
                  "1.2500OHM,1.5000OHM,EMPTY,EMPTY,EMPTY,EMPTY,EMPTY,EMPTY,EMPTY,EMPTY,EMPTY,"
                  "EMPTY,EMPTY");
    }
}

TEST_F(Logger, OlderFirmwareDatesShowTheTwoDigitYear) {
    make(Firmware::Older);
    // The date is set as year, month, day, and the record shows it as day, month and a two-digit
    // year.
    send("syst:date 1997,02,01");
    send("DAT:STAT 1");
    measureContinuously(1);
    EXPECT_EQ(ask("dat:data:all? 0,1"), "1.2345OHM,01,02,97,08,04,09,10");
}

TEST_F(Logger, StatisticsOverTheValidValues) {
    // With no records, every statistic query answers BLOCK EMPTY.
    EXPECT_EQ(ask("DAT:max? 0"), "BLOCK EMPTY");
    send("DAT:STAT 1");
    sequence("1.0,2.0,open,3.0");
    measureContinuously(4);
    EXPECT_EQ(ask("DAT:MIN? 0"), "1.0000OHM");
    EXPECT_EQ(ask("DAT:max? 0"), "3.0000OHM");
    EXPECT_EQ(ask("DAT:AVER? 0"), "2.0000OHM");
    // The >>> fault is left out, so the statistics cover 1, 2 and 3. The deviation divides by n −
    // 1: sqrt((1 + 0 + 1) / 2) = 1.0.
    EXPECT_EQ(ask("DAT:DEV? 0"), "1.0000OHM");
}

TEST_F(Logger, AFullBlockOfTwentyThousandValuesIsServedInChunks) {
    // Every block except block 0 is emptied so that block 0 can hold the 20000-value maximum.
    for (int b = 1; b < 32; ++b) send("DAT:SIZE " + std::to_string(b) + ",0");
    send("DAT:SIZE 0,20000");
    send("DAT:STAT 1");
    measureContinuously(20000);
    ASSERT_EQ(ask("DAT:COUNT? 0"), "20000");
    int values = 0;
    // Stepping by 20 gives 1000 DA requests of 20 values each. Each chunk's commas plus one counts
    // its values, and none of them may be EMPTY.
    for (int r = 1; r <= 20000; r += 20) {
        std::string da = ask("DA? 0," + std::to_string(r));
        values += static_cast<int>(std::count(da.begin(), da.end(), ',')) + 1;
        ASSERT_EQ(da.find("EMPTY"), std::string::npos) << r;
    }
    EXPECT_EQ(values, 20000);
    std::string last = ask("dat:data:all? 0,20000");
    // 20000 values 100 ms apart: the last at 08:04:09 + 2000 s = 08:37:29.
    EXPECT_EQ(last, "1.2345OHM,05,03,2013,08,37,29,00");
}

}  // namespace
}  // namespace simtest
