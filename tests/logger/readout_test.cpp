// The data-logger read-out: the query plan, the chunk parsers, the year
// widening, the estimate, and whole read-outs against the simulated meter,
// with link faults and a cancel.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "logger/readout.h"
#include "logger_fixture.h"
#include "metersim/link_faults.h"
#include "metersim/rs232_link.h"

namespace {

using dlv::ReadoutQuery;
using Kind = dlv::ReadoutQuery::Kind;

// The plan as the queries the driver sends for it.
std::vector<std::string> Commands(const std::vector<ReadoutQuery>& plan, int block) {
    static const std::map<Kind, const char*> sent = {{Kind::DatedChunk, "DV?"},
                                                     {Kind::ValueChunk, "DA?"},
                                                     {Kind::DatedRecord, "dat:data:all?"},
                                                     {Kind::ValueRecord, "DAT:DATA:FRES?"}};
    std::vector<std::string> out;
    for (const ReadoutQuery& q : plan)
        out.push_back(std::string(sent.at(q.kind)) + " " + std::to_string(block) + "," +
                      std::to_string(q.first));
    return out;
}

TEST(ReadoutPlan, ChunksFirstThenOneQueryPerRemainingRecord) {
    struct Case {
        int from, to;
        bool valuesOnly;
        std::vector<std::string> commands;
    };
    // clang-format off
    const Case cases[] = {
        {12, 12, false, {"dat:data:all? 4,12"}},
        {12, 12, true, {"DAT:DATA:FRES? 4,12"}},
        {3, 17, false, {"DV? 4,3", "DV? 4,10", "dat:data:all? 4,17"}},
        {1, 45, true, {"DA? 4,1", "DA? 4,21", "DAT:DATA:FRES? 4,41", "DAT:DATA:FRES? 4,42", "DAT:DATA:FRES? 4,43", "DAT:DATA:FRES? 4,44", "DAT:DATA:FRES? 4,45"}},
        {1, 14, false, {"DV? 4,1", "DV? 4,8"}},
        {5, 4, false, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " " << c.valuesOnly);
        EXPECT_EQ(Commands(dlv::PlanReadout(c.from, c.to, c.valuesOnly), 4), c.commands);
    }
    // The records each query fills cover the range once.
    const auto plan = dlv::PlanReadout(3, 17, false);
    EXPECT_EQ(plan[1], (ReadoutQuery{Kind::DatedChunk, 10, 7}));
    EXPECT_EQ(plan[2], (ReadoutQuery{Kind::DatedRecord, 17, 1}));
}

TEST(ReadoutEstimate, ChunksTimesOneHundredTwentyQueries) {
    struct Case {
        int allValues, valuesOnly, from, to, count;
        double queryTime, seconds;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 700, 0.0, 0.0},    // before the first full read
        {1, 0, 0, 0, 700, 0.01, 84.0},  // 100 chunks x 120 x 0.01 x 0.7
        {1, 1, 0, 0, 700, 0.01, 29.4},  // 35 chunks of 20
        {0, 0, 1, 15, 700, 0.01, 2.4},  // to - from = 14: two chunks
        {0, 1, 1, 20, 700, 0.01, 0.0},  // 19 values: no whole chunk
        {0, 1, 1, 21, 700, 0.01, 1.2},  // 20 values: one chunk
        {0, 0, 9, 9, 700, 0.01, 0.0},   // from = to
    };
    for (const Case& c : cases) {
        dlv::ReadoutSelection s{c.allValues, c.valuesOnly, 0, c.from, c.to};
        EXPECT_NEAR(dlv::EstimateReadoutSeconds(s, c.count, c.queryTime), c.seconds, 1e-9)
            << c.allValues << c.valuesOnly << " " << c.from << ".." << c.to;
    }
}

std::string DatedRecordText(const std::string& value, const std::string& date, int centi) {
    return value + "," + date + ",09,30,00," + (centi < 10 ? "0" : "") + std::to_string(centi);
}

std::string DatedChunk(const std::string& date, int records) {
    std::string out;
    for (int i = 0; i < records; ++i) {
        if (i) out += ",";
        out += DatedRecordText(i % 2 ? "2.5000OHM" : "1.5000OHM", date, i);
    }
    return out;
}

TEST(ReadoutParse, DatedChunksAreTakenByTheirFixedWidths) {
    struct Case {
        const char* what;
        std::string reply;
        bool extended;
        int complete;
    };
    const std::string older = DatedChunk("13,12,97", 7);
    const std::string extended = DatedChunk("13,12,2026", 7);
    const Case cases[] = {
        {"older firmware", older, false, 7},
        {"extended firmware", extended, true, 7},
        {"cut inside the fourth record", extended.substr(0, 3 * 32 + 3 + 20), true, 3},
        {"cut right after a record", extended.substr(0, 2 * 32 + 1), true, 2},
        {"two-digit years read as four", older, true, 0},
        {"empty reply", "", true, 0},
        {"a letter in the time", DatedChunk("13,12,2026", 2) + ",1.5000OHM,13,12,2026,09,3x,00,00",
         true, 2},
        {"a value that begins with a zero byte",
         DatedChunk("13,12,2026", 2) + "," + std::string(1, '\0') +
             "1.5000OHM,13,12,2026,09,30,00,00",
         true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<dlv::ReadoutRecord> records(7);
        EXPECT_EQ(dlv::ParseDatedChunk(c.reply, c.extended, records.data(), 7), c.complete);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(records[i].read, i < c.complete) << i;
            if (i >= c.complete) {
                EXPECT_TRUE(records[i].value.empty() && records[i].date.empty() &&
                            records[i].time.empty())
                    << i;
            }
        }
    }
    std::vector<dlv::ReadoutRecord> records(7);
    dlv::ParseDatedChunk(older, false, records.data(), 7);
    EXPECT_EQ(records[1].value, "2.5000OHM");
    EXPECT_EQ(records[1].date, "13.12.97");
    EXPECT_EQ(records[1].time, "09:30:00:01");
    dlv::ParseDatedChunk(extended, true, records.data(), 7);
    EXPECT_EQ(records[6].date, "13.12.2026");
}

TEST(ReadoutParse, ValueChunksCountOnlyValuesThatEndWithTheirComma) {
    std::string full;
    for (int i = 0; i < 20; ++i) full += (i ? "," : "") + std::string("1.2345OHM");
    struct Case {
        const char* what;
        std::string reply;
        int complete;
    };
    const Case cases[] = {
        {"twenty values", full, 20},
        {"cut inside the tenth value", full.substr(0, 9 * 10 + 4), 9},
        {"cut after a comma", full.substr(0, 5 * 10), 5},
        {"an empty value", "1.2345OHM,,1.2345OHM", 1},
        {"a value that begins with a zero byte",
         "1.2345OHM," + std::string(1, '\0') + "1.2345OHM,1.2345OHM", 1},
        {"empty reply", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<dlv::ReadoutRecord> records(20);
        EXPECT_EQ(dlv::ParseValueChunk(c.reply, records.data(), 20), c.complete);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(records[i].read, i < c.complete) << i;
            EXPECT_EQ(records[i].value, i < c.complete ? "1.2345OHM" : "") << i;
        }
    }
}

TEST(ReadoutParse, TwoDigitYearsAreWidened) {
    const std::pair<const char*, const char*> cases[] = {
        {"01.02.97", "01.02.1997"},   {"01.02.03", "01.02.2003"},
        {"01.02.2003", "01.02.2003"}, {"", ""},
        {"01.02.9", "01.02.9"},
    };
    for (const auto& [before, after] : cases) {
        dlv::FixedText<11> date(before);
        dlv::WidenYear(date);
        EXPECT_EQ(date, after) << before;
    }
}

// --- against the simulated meter -------------------------------------------

class ReadoutTest : public dlvtest::LoggerFixture {
  protected:
    dlv::ReadoutOutcome readOut(int from, int to, bool valuesOnly, bool statistics = false,
                                int block = 2) {
        auto c = context();
        return dlv::RunReadout(c, {block, from, to, valuesOnly, statistics}, buffer,
                               [this](int memory) { progress.push_back(memory); });
    }
    std::vector<std::string> unreadNumbers() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < buffer.records.size(); ++i)
            if (!buffer.records[i].read) out.push_back(std::to_string(buffer.fromMemory + i));
        return out;
    }

    dlv::ReadoutBuffer buffer;
    std::vector<int> progress;
};

TEST_F(ReadoutTest, FifteenDatedValuesComeInTwoChunksAndOneSingleQuery) {
    record(2, 20);
    const auto outcome = readOut(3, 17, false, true);
    EXPECT_EQ(outcome.result, dlv::ReadoutOutcome::Result::Done);
    EXPECT_EQ(outcome.unread, 0);
    EXPECT_EQ(sim->gpibLines(),
              (std::vector<std::string>{"DAT:MIN? 2", "DAT:max? 2", "DAT:AVER? 2", "DAT:DEV? 2",
                                        "DV? 2,3", "DV? 2,10", "dat:data:all? 2,17"}));
    EXPECT_EQ(ui.s.pauses, (std::vector<double>{0.05, 0.01, 0.01, 0.01}));
    EXPECT_EQ(progress, (std::vector<int>{10, 17, 18}));
    EXPECT_EQ(ui.s.progressMaximum, 3);
    EXPECT_FALSE(ui.s.progressVisible);
    EXPECT_FALSE(ui.s.busy);
    EXPECT_TRUE(ui.s.shown.empty());

    ASSERT_EQ(buffer.records.size(), 15u);
    EXPECT_TRUE(buffer.allocated);
    EXPECT_FALSE(buffer.partial);
    EXPECT_EQ(buffer.fromMemory, 3);
    EXPECT_EQ(buffer.toMemory, 17);
    // Record 3 is the third value: 1.5, 2.5, 1.5, ...; 100 ms apart from 09:30:00.10.
    EXPECT_EQ(buffer.records[0].value, "1.5000 Ohm");
    EXPECT_EQ(buffer.records[0].date, "13.12.2026");
    EXPECT_EQ(buffer.records[0].time, "09:30:00:30");
    EXPECT_EQ(buffer.records[14].value, "1.5000 Ohm");
    EXPECT_EQ(buffer.records[14].time, "09:30:01:70");
    EXPECT_FLOAT_EQ(buffer.plotValues[1], 2.5f);
    EXPECT_EQ(buffer.statistics.minimum, "1.5000 Ohm");
    EXPECT_EQ(buffer.statistics.maximum, "2.5000 Ohm");
    EXPECT_DOUBLE_EQ(buffer.statistics.averageOhms, 2.0);
    EXPECT_EQ(config.logger.statMaximum, "2.5000 Ohm");
}

TEST_F(ReadoutTest, FortyFiveValuesOnlyComeInTwoChunksAndFiveSingleQueries) {
    record(2, 45);
    const auto outcome = readOut(1, 45, true);
    EXPECT_EQ(outcome.unread, 0);
    std::vector<std::string> expected{"DA? 2,1", "DA? 2,21"};
    for (int r = 41; r <= 45; ++r) expected.push_back("DAT:DATA:FRES? 2," + std::to_string(r));
    EXPECT_EQ(sim->gpibLines(), expected);
    ASSERT_EQ(buffer.records.size(), 45u);
    for (const auto& r : buffer.records) {
        EXPECT_TRUE(r.date.empty() && r.time.empty());
        EXPECT_TRUE(r.read);
    }
    EXPECT_EQ(buffer.records[44].value, "1.5000 Ohm");
    EXPECT_EQ(buffer.records[43].value, "2.500 Ohm");  // the 20 Ohm range
}

TEST_F(ReadoutTest, OneValueReadsWithTheSingleQuery) {
    record(2, 3);
    readOut(2, 2, false);
    EXPECT_EQ(sim->gpibLines(), (std::vector<std::string>{"dat:data:all? 2,2"}));
    ASSERT_EQ(buffer.records.size(), 1u);
    EXPECT_EQ(buffer.records[0].value, "2.500 Ohm");
    EXPECT_EQ(buffer.records[0].date, "13.12.2026");
}

TEST_F(ReadoutTest, ACutChunkReplyCountsItsValuesAsUnread) {
    record(2, 41);
    // Over GPIB a reply cut without its end is a framing error of the
    // driver: the chunk is asked for once more; cut again, none of its
    // values is taken, and the next chunk is read.
    sim->gpib().faults().cut = 2;
    const auto outcome = readOut(1, 41, true);
    EXPECT_EQ(sim->gpibLines(),
              (std::vector<std::string>{"DA? 2,1", "DA? 2,1", "DA? 2,21", "DAT:DATA:FRES? 2,41"}));
    std::vector<std::string> unread;
    for (int r = 1; r <= 20; ++r) unread.push_back(std::to_string(r));
    EXPECT_EQ(unreadNumbers(), unread);
    EXPECT_EQ(outcome.unread, 20);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(buffer.records[i].value.empty()) << i;
    EXPECT_FALSE(buffer.records[20].value.empty());
    EXPECT_TRUE(std::isnan(buffer.plotValues[9]));
    ASSERT_EQ(ui.s.shown.size(), 1u);
    EXPECT_EQ(ui.s.shown[0].title, "Error-Message :");
    EXPECT_EQ(ui.s.shown[0].text, "20 of 41 values could not be read.");
}

// Statistics replies cut short (a framing error over GPIB) are asked for
// once more, as the chunks are; cut again, the read-out has no statistics
// and says so, instead of blank ones that pass for the block's.
TEST_F(ReadoutTest, StatisticsThatDoNotReadAreLeftOutWithAMessage) {
    record(2, 5);
    struct Case {
        int cut;  // replies cut from the first statistics query on
        bool read;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.cut);
        config.logger.statMinimum = "earlier";
        ui.s.shown.clear();
        sim->clearLog();
        sim->gpib().faults().cut = c.cut;
        const auto outcome = readOut(1, 5, true, true);
        EXPECT_EQ(outcome.statisticsRead, c.read);
        EXPECT_EQ(outcome.unread, 0);  // the values came all the same
        EXPECT_EQ(buffer.withStatistics, c.read);
        EXPECT_EQ(sim->gpibLines().front(), "DAT:MIN? 2");
        if (c.read) {
            EXPECT_EQ(buffer.statistics.maximum, "2.5000 Ohm");
            EXPECT_EQ(config.logger.statMinimum, "1.5000 Ohm");
            EXPECT_TRUE(ui.s.shown.empty());
        } else {
            EXPECT_EQ(config.logger.statMinimum, "earlier");
            ASSERT_EQ(ui.s.shown.size(), 1u);
            EXPECT_EQ(ui.s.shown[0].title, "Error-Message :");
            EXPECT_EQ(ui.s.shown[0].text,
                      "The block statistics could not be read; they are left out.");
        }
    }
}

// A value text the meter cannot have written (no point, another unit,
// digits after junk, too long for its field) is not taken even when the
// same text comes again: its chunk (or single value) stays unread, and so do
// the records a chunk cut short by an empty value holds before it.
TEST_F(ReadoutTest, AValueWithoutItsPointOrUnitIsNeverTaken) {
    const std::string tooLong = std::string(27, '0') + "1.2345OHM";
    struct Case {
        std::map<int, std::string> texts;  // record index -> text, else "1.2345OHM"
        int unread;
        int chunkSends;
    };
    const Case cases[] = {
        {{{4, "1#2345OHM"}}, 20, 2},          {{{4, "12345OHM"}}, 20, 2},
        {{{4, "1.2345QHM"}}, 20, 2},          {{{4, "X1.2345OHM"}}, 20, 2},
        {{{4, "&2345OHM"}}, 20, 2},           {{{20, tooLong}}, 1, 1},
        {{{3, "12345OHM"}, {10, ""}}, 20, 2},  // cut short at record 11
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.begin()->second);
        std::string stores;
        for (int n = 0; n < 33; ++n)
            stores += std::string(n ? "," : "") + R"({"name":"","settings":[]})";
        std::string blocks;
        for (int b = 0; b < 32; ++b) {
            std::string records;
            for (int i = 0; b == 2 && i < 21; ++i) {
                const auto text = c.texts.find(i);
                records += std::string(i ? "," : "") + "[1.2345,\"" +
                           (text != c.texts.end() ? text->second : "1.2345OHM") + "\"," +
                           std::to_string(1386927000000LL + 100LL * i) + "]";
            }
            blocks += std::string(b ? "," : "") + R"({"name":"","size":1250,"filter":0,"xval":2,)" +
                      R"("ytime":[0,0,0],"delta":0.001,"records":[)" + records + "]}";
        }
        ASSERT_TRUE(
            sim->meter().loadState(R"({"stores":[)" + stores + R"(],"blocks":[)" + blocks + "]}"));
        sim->clearLog();
        const auto outcome = readOut(1, 21, true);
        EXPECT_EQ(outcome.unread, c.unread);
        EXPECT_EQ(std::count(sim->gpibLines().begin(), sim->gpibLines().end(), "DA? 2,1"),
                  c.chunkSends);
        for (const auto& [index, text] : c.texts) EXPECT_FALSE(buffer.records[index].read) << index;
        for (const dlv::ReadoutRecord& r : buffer.records) {
            if (r.read) {
                EXPECT_EQ(r.value, "1.2345 Ohm");
            }
        }
    }
}

TEST_F(ReadoutTest, ACancelKeepsWhatWasReadMarkedPartial) {
    record(2, 30);
    ui.cancelAfter = 2;  // two queries, then the cancel button
    const auto outcome = readOut(1, 30, false);
    EXPECT_EQ(outcome.result, dlv::ReadoutOutcome::Result::Cancelled);
    EXPECT_EQ(sim->gpibLines(), (std::vector<std::string>{"DV? 2,1", "DV? 2,8"}));
    EXPECT_TRUE(buffer.partial);
    EXPECT_TRUE(buffer.allocated);
    EXPECT_EQ(buffer.records.size(), 30u);
    EXPECT_EQ(outcome.unread, 16);
    EXPECT_TRUE(buffer.records[13].read);
    EXPECT_FALSE(buffer.records[14].read);
    EXPECT_FALSE(ui.s.progressVisible);
    ASSERT_EQ(ui.s.shown.size(), 1u);
    EXPECT_EQ(ui.s.shown[0].title, "Message :");
    EXPECT_EQ(ui.s.shown[0].text,
              "The read-out was cancelled.\n\n14 of 30 values were read; the data are "
              "incomplete.");
}

// A meter that stops answering ends the read-out after three unanswered
// queries in a row, not one timeout per remaining query; one that answers
// again before that lets it go on.
TEST_F(ReadoutTest, AMeterThatStopsAnsweringEndsTheReadout) {
    record(2, 100);
    struct Case {
        const char* what;
        int backAfter;  // queries that fail before the cable is in again (0: never)
        int stoppedAt;
        std::vector<int> progress;
        std::string message;
    };
    const Case cases[] = {
        {"pulled for good",
         0,
         81,
         {21, 41, 61, 81},
         "The meter stopped answering: 3 queries in a row went unanswered, and the read-out "
         "stopped before memory number 81.\n\n80 of 100 values could not be read."},
        {"back after two", 2, 0, {21, 41, 61, 81, 101}, "40 of 100 values could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->gpibCable(true);
        ui.s.shown.clear();
        progress.clear();
        auto ctx = context();
        const auto outcome = dlv::RunReadout(ctx, {2, 1, 100, true, false}, buffer, [&](int m) {
            progress.push_back(m);
            if (m == 21) sim->gpibCable(false);
            if (c.backAfter > 0 && m == 21 + 20 * c.backAfter) sim->gpibCable(true);
        });
        EXPECT_EQ(outcome.stoppedAt, c.stoppedAt);
        // The link's failure is noted where the read-out stopped for it.
        EXPECT_EQ(ctx.transportFailure != 0, c.stoppedAt > 0);
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(outcome.unread, c.stoppedAt > 0 ? 80 : 40);
        ASSERT_EQ(ui.s.shown.size(), 1u);
        EXPECT_EQ(ui.s.shown[0].text, c.message);
        EXPECT_TRUE(buffer.records[0].read);
        EXPECT_FALSE(ui.s.progressVisible);
    }
}

TEST_F(ReadoutTest, ABadRangeSendsNothing) {
    record(2, 3);
    for (auto [from, to] : {std::pair{3, 2}, std::pair{0, 2}, std::pair{1, 20001}}) {
        EXPECT_EQ(readOut(from, to, false).result, dlv::ReadoutOutcome::Result::BadRange);
        EXPECT_FALSE(buffer.allocated);
    }
    EXPECT_TRUE(sim->gpibLines().empty());
}

class OlderFirmwareReadoutTest : public ReadoutTest {
  protected:
    dlvtest::LoggerMeterOptions loggerOptions() const override {
        return {metersim::Firmware::Older, 1997};
    }
};

TEST_F(OlderFirmwareReadoutTest, TwoDigitYearsAreListedWithTheCentury) {
    record(2, 8);
    readOut(1, 8, false);  // one chunk and one single query
    ASSERT_EQ(buffer.records.size(), 8u);
    for (const auto& r : buffer.records) EXPECT_EQ(r.date, "13.12.1997");
    EXPECT_EQ(buffer.records[7].time, "09:30:00:80");
}

// Link faults on RS-232, one at a time, each placed on one query of a
// read-out of 15 dated records (queries "DV? 2,1", "DV? 2,8" and
// "dat:data:all? 2,15"). A NAK or a framing error is asked again once; a
// timeout is not. What stays unread is exactly what the failed query held,
// and every record read carries the value and time the meter logged for its
// memory number.
class Rs232ReadoutTest : public ReadoutTest {
  protected:
    dlvtest::SimLink link() const override { return dlvtest::SimLink::Rs232; }
};

TEST_F(Rs232ReadoutTest, TheRetryRulePerFaultClass) {
    using metersim::ChaosFault;
    const std::vector<std::string> second = {"8", "9", "10", "11", "12", "13", "14"};
    struct Case {
        const char* what;
        std::function<void(metersim::Rs232Link&)> fault;
        int atQuery;  // 0-based index of the query that meets the fault
        int sends;    // how often that query went out
        std::vector<std::string> unread;
    };
    auto chaos = [](ChaosFault f) { return [f](metersim::Rs232Link& l) { l.chaos().next = f; }; };
    const Case cases[] = {
        {"NAK: asked again", chaos(ChaosFault::Nak), 1, 2, {}},
        {"NAK twice: not read", [](metersim::Rs232Link& l) { l.faults().nak = 2; }, 1, 2, second},
        {"NAK on a single query", chaos(ChaosFault::Nak), 2, 2, {}},
        {"junk before the acknowledge: asked again", chaos(ChaosFault::JunkByte), 1, 2, {}},
        {"junk twice: not read", [](metersim::Rs232Link& l) { l.faults().garbage = 2; }, 1, 2,
         second},
        {"late reply within the timeout", chaos(ChaosFault::LateReply), 1, 1, {}},
        // A reply cut without its end leaves the driver waiting for the
        // rest: a timeout, asked again.
        {"cut reply", chaos(ChaosFault::CutReply), 1, 2, {}},
        {"missing acknowledge: a timeout, asked again", chaos(ChaosFault::MissingAck), 1, 2, {}},
        {"missing acknowledge on a single query", chaos(ChaosFault::MissingAck), 2, 2, {}},
        {"timeouts twice: not read", [](metersim::Rs232Link& l) { l.faults().silence = 2; }, 1, 2,
         second},
        {"stall past the timeout", chaos(ChaosFault::Stall), 1, 2, {}},
        // Out for three seconds: both tries of the chunk meet it; the next
        // query is asked again and gets through.
        {"pulled cable", chaos(ChaosFault::PulledCable), 1, 2, second},
    };
    const std::string queries[] = {"DV? 2,1", "DV? 2,8", "dat:data:all? 2,15"};
    record(2, 15);
    ASSERT_EQ(readOut(1, 15, false).unread, 0);
    const std::vector<dlv::ReadoutRecord> reference = buffer.records;
    // Records that differ from one another, so a record under the wrong
    // memory number shows.
    ASSERT_NE(reference[0].value, reference[1].value);
    ASSERT_NE(reference[0].time, reference[1].time);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->rs232().faults().reset();
        sim->rs232().chaos() = metersim::Chaos{};
        sim->rs232().chaos().timeoutMs = 1000;  // the session's timeout
        sim->clearLog();
        ui.s.shown.clear();
        int done = 0;
        auto inject = [&] {
            if (done++ == c.atQuery) c.fault(sim->rs232());
        };
        inject();
        auto ctx = context();
        const auto outcome =
            dlv::RunReadout(ctx, {2, 1, 15, false, false}, buffer, [&](int) { inject(); });
        EXPECT_EQ(
            std::count(sim->serialLines().begin(), sim->serialLines().end(), queries[c.atQuery]),
            c.sends);
        EXPECT_EQ(unreadNumbers(), c.unread);
        EXPECT_EQ(outcome.unread, static_cast<int>(c.unread.size()));
        for (std::size_t i = 0; i < buffer.records.size(); ++i) {
            const dlv::ReadoutRecord& r = buffer.records[i];
            if (!r.read) {
                EXPECT_TRUE(r.value.empty() && r.date.empty() && r.time.empty()) << i;
                continue;
            }
            // As a read-out without faults has it for the same memory number.
            EXPECT_EQ(r.value, reference[i].value) << i + 1;
            EXPECT_EQ(r.date, reference[i].date) << i + 1;
            EXPECT_EQ(r.time, reference[i].time) << i + 1;
        }
        if (c.unread.empty()) {
            EXPECT_TRUE(ui.s.shown.empty());
        } else {
            ASSERT_EQ(ui.s.shown.size(), 1u);
            EXPECT_EQ(ui.s.shown[0].text,
                      std::to_string(c.unread.size()) + " of 15 values could not be read.");
        }
    }
}

// A byte lost inside a chunk's text leaves a well-framed reply. Wherever it
// falls, no record arrives with another value or time: the fixed-width
// fields, the comma count and the shape of the values (point, decimals,
// unit) show it and the chunk is read again.
TEST_F(Rs232ReadoutTest, AByteLostInsideAChunkNeverGivesAnotherValue) {
    record(2, 45);
    for (const bool valuesOnly : {false, true}) {
        const int last = valuesOnly ? 45 : 15;  // two chunks and singles each
        ASSERT_EQ(readOut(1, last, valuesOnly).unread, 0);
        const std::vector<dlv::ReadoutRecord> reference = buffer.records;
        int inText = 0;
        for (int run = 0; run < 40; ++run) {
            sim->rs232().chaos() = metersim::Chaos{};
            sim->rs232().chaos().next = metersim::ChaosFault::DroppedByte;
            sim->rs232().chaos().nextOn = valuesOnly ? "DA? 2,1" : "DV? 2,1";
            sim->clearLog();
            const auto outcome = readOut(1, last, valuesOnly);
            for (const metersim::ServedValue& v : sim->rs232().takeServed())
                inText += v.note.find(" text ") != std::string::npos;
            EXPECT_EQ(outcome.unread, 0) << run;  // the second reading is whole
            for (std::size_t i = 0; i < reference.size(); ++i) {
                EXPECT_EQ(buffer.records[i].value, reference[i].value) << run << " " << i;
                EXPECT_EQ(buffer.records[i].time, reference[i].time) << run << " " << i;
            }
        }
        EXPECT_GT(inText, 20) << valuesOnly;  // most drops fell inside the text
    }
}

}  // namespace
