// The shared block operations against the simulated meter: the count text,
// selection, rename, the size prompt with its two messages, the statistics
// with "Cleared", clearing, and the filter controls' visibility.

#include <gtest/gtest.h>

#include "logger/block_ops.h"
#include "logger_fixture.h"
#include "scripted_meter.h"

namespace {

// Each test starts with 12 values recorded in block 3, block 0 selected on the meter and an empty
// command log, so the expected GPIB lines are only those the tested call sends.
class BlockOpsTest : public dlvtest::LoggerFixture {
  protected:
    void SetUp() override {
        LoggerFixture::SetUp();
        record(3, 12);
        meterDoes("DAT:SEL:BLOCK 0");
        sim->clearLog();
        // The model as a read-all leaves it: 32 blocks of 1250 out of 40000.
        config.logger.blockSize.fill(1250);
        config.logger.freeMemory = 0;
    }
    // Asks the simulated meter directly and returns its reply, to check what the meter now holds
    // rather than what the driver sent.
    std::string meterSays(const std::string& query) {
        EXPECT_TRUE(sim->meter().execute(query)) << query;
        return sim->meter().takeReply();
    }
};

TEST_F(BlockOpsTest, SelectingABlockSendsItOnceAndShowsItsCount) {
    auto c = context();
    EXPECT_TRUE(dlv::SelectLoggerBlock(c, 3));
    EXPECT_EQ(config.logger.selectedBlock, 3);
    EXPECT_EQ(config.logger.selectedCount, 12);
    // The count text joins the block size and the stored count: 1250 and 12 give "1250(12)".
    EXPECT_EQ(config.logger.countText, "1250(12)");
    EXPECT_EQ(sim->gpibLines(), (std::vector<std::string>{"DAT:SEL:BLOCK 3", "DAT:COUNT? 3"}));
    EXPECT_EQ(meterSays("DAT:SEL:BLOCK?"), "3");

    sim->clearLog();
    EXPECT_FALSE(dlv::SelectLoggerBlock(c, 3));  // already selected: nothing
    EXPECT_TRUE(sim->gpibLines().empty());

    // The read-out panel's own selection: its command, then a pause.
    EXPECT_TRUE(dlv::SelectReadoutBlock(c, 5));
    // This panel spells the command "DAT:SEL:BLOC", unlike the "BLOCK" of SelectLoggerBlock, and
    // block 5 holds no values, hence "1250(0)".
    EXPECT_EQ(sim->gpibLines(), (std::vector<std::string>{"DAT:SEL:BLOC 5", "DAT:COUNT? 5"}));
    EXPECT_EQ(ui.s.pauses, (std::vector<double>{0.05}));
    EXPECT_EQ(config.logger.countText, "1250(0)");
}

TEST_F(BlockOpsTest, RenameTrimsTheAnswerAndShowsTheNameAsTheMeterReturnsIt) {
    config.logger.blockName[0] = "OLD";
    auto c = context();
    ui.s.promptAnswers = {"  A B  "};
    EXPECT_TRUE(dlv::RenameSelectedBlock(c));
    ASSERT_EQ(ui.s.shown.size(), 1u);
    EXPECT_EQ(ui.s.shown[0].title, "Change Label");
    EXPECT_EQ(ui.s.shown[0].text,
              "The current name of this memory block is: \n\nOLD\n\nTo change the name, type in "
              "the new label \nbelow without Space. \n\nPress <ESC> to cancel.");
    EXPECT_EQ(sim->gpibLines(),
              (std::vector<std::string>{"DAT:STATE:DEF A_B,0", "DAT:STATE:NAME? 0"}));
    // The answer "  A B  " is trimmed to "A B" and its inner blank becomes an underscore before it
    // is sent; the model then takes the name the meter reports back.
    EXPECT_EQ(config.logger.blockName[0], "A_B");
    EXPECT_EQ(dlv::BlockEntryText(config.logger, 0), "0,A_B");

    sim->clearLog();
    for (const char* answer : {"", "   "}) {  // Esc, or only blanks
        ui.s.promptAnswers = {answer};
        EXPECT_FALSE(dlv::RenameSelectedBlock(c));
    }
    // An empty or blank-only answer returns false, sends nothing and leaves the stored name as it
    // was.
    EXPECT_TRUE(sim->gpibLines().empty());
    EXPECT_EQ(config.logger.blockName[0], "A_B");
}

TEST_F(BlockOpsTest, SizePromptAcceptsUpToTheFreeMemoryAndDownToTheStoredCount) {
    config.logger.selectedBlock = 3;
    config.logger.selectedCount = 12;
    // Shrinking block 4 from 1250 to 1000 frees 250 values; block 3 may therefore grow to 1250 +
    // 250 = 1500 and shrink no lower than its 12 stored values.
    meterDoes("DAT:SIZE 4,1000");  // 250 values free on the meter
    config.logger.blockSize[4] = 1000;
    config.logger.freeMemory = 250;
    struct Case {
        const char* answer;
        const char* message;  // nullptr: accepted
        int size, free;       // the model afterwards
    };
    // The cases run in order on one model, each starting where the last left it: free memory
    // becomes old free plus old size minus new size, so 250 + 1250 - 1500 = 0, then 0 + 1500 - 12
    // = 1488.
    const Case cases[] = {
        {"1501", "No memory avaible\n\nNo changes were made.", 1250, 250},
        {" 1500 ", nullptr, 1500, 0},
        {"11", "Value too small\n\nNo changes were made.", 1500, 0},
        {"12", nullptr, 12, 1488},
        {"12x", nullptr, 12, 1488},  // not a number: like Esc
        {"", nullptr, 12, 1488},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ui.s.shown.clear();
        sim->clearLog();
        ui.s.promptAnswers = {c.answer};
        auto ctx = context();
        // The size before the call decides whether a change is expected; "12x" and "" leave 12 as
        // it was, so they count as unchanged.
        const int before = config.logger.blockSize[3];
        const bool changed = dlv::ChangeSelectedBlockSize(ctx);
        EXPECT_EQ(config.logger.blockSize[3], c.size);
        EXPECT_EQ(config.logger.freeMemory, c.free);
        // The prompt is always the first message; a rejected value adds its error as a second one
        // and sends nothing.
        EXPECT_EQ(ui.s.shown[0].title, "Change Block Size");
        if (c.message != nullptr) {
            ASSERT_EQ(ui.s.shown.size(), 2u);
            EXPECT_EQ(ui.s.shown[1].title, "Error-Message :");
            EXPECT_EQ(ui.s.shown[1].text, c.message);
            EXPECT_TRUE(sim->gpibLines().empty());
        } else {
            EXPECT_EQ(ui.s.shown.size(), 1u);
        }
        EXPECT_EQ(changed, before != c.size);
        if (changed) {
            EXPECT_EQ(
                sim->gpibLines(),
                (std::vector<std::string>{"DAT:SIZE 3," + std::to_string(c.size), "DAT:COUNT? 3"}));
            EXPECT_EQ(meterSays("DAT:SIZE? 3"), std::to_string(c.size));
            EXPECT_EQ(config.logger.countText, std::to_string(c.size) + "(12)");
        }
    }
    // The prompt opened by the last case shows the model at that point: size 12 and 1488 free.
    EXPECT_EQ(ui.s.shown.front().text,
              "The size of the current block is: \n\n12\n\nAvailable memory is:\n\n1488\n\nTo "
              "change the size, enter a value below. \n\nPress <ESC> to cancel.");
}

TEST_F(BlockOpsTest, StatisticsShowValuesOrClearedForAnEmptyBlock) {
    auto c = context();
    dlv::RefreshBlockStatistics(c);  // block 0 is empty
    for (const auto* text : {&config.logger.statMinimum, &config.logger.statMaximum,
                             &config.logger.statAverage, &config.logger.statDeviation}) {
        EXPECT_EQ(*text, "Cleared");
    }
    // The busy indicator is switched on for the queries and off again afterwards.
    EXPECT_EQ(ui.s.busyChanges, (std::vector<bool>{true, false}));

    config.logger.selectedBlock = 3;
    dlv::RefreshBlockStatistics(c);
    // Block 3 holds 12 values alternating 1.5 and 2.5 Ohm, so the average is 2.0; the deviation
    // divides by n - 1: sqrt(12 x 0.25 / 11) = 0.52223 Ohm, shown as 522.23 mOhm.
    EXPECT_EQ(config.logger.statMinimum, "1.5000 Ohm");
    EXPECT_EQ(config.logger.statMaximum, "2.5000 Ohm");
    EXPECT_EQ(config.logger.statAverage, "2.0000 Ohm");
    EXPECT_EQ(config.logger.statDeviation, "522.23 mOhm");
}

TEST_F(BlockOpsTest, DecliningTheClearStillRefreshesCountAndStatistics) {
    config.logger.selectedBlock = 3;
    auto c = context();
    // The refusal runs first, while block 3 still holds its 12 values; after the confirmed clear
    // the block is empty.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        sim->clearLog();
        ui.s.confirmAnswers = {yes};
        dlv::ClearSelectedBlock(c);
        EXPECT_EQ(ui.s.shown.back().title, "Confirm Clear");
        EXPECT_EQ(ui.s.shown.back().text, "Clear Block?");
        // Count and all four statistics are queried whether or not the clear was confirmed;
        // "DAT:max?" is matched in lower case exactly as it goes out.
        std::vector<std::string> expected{"DAT:COUNT? 3", "DAT:MIN? 3", "DAT:max? 3", "DAT:AVER? 3",
                                          "DAT:DEV? 3"};
        if (yes) expected.insert(expected.begin(), "DAT:CLEAR 3");
        EXPECT_EQ(sim->gpibLines(), expected);
        // After the clear the count drops to 0 and every statistic reads "Cleared".
        EXPECT_EQ(config.logger.countText, yes ? "1250(0)" : "1250(12)");
        EXPECT_EQ(config.logger.statMaximum, yes ? "Cleared" : "2.5000 Ohm");
    }
}

TEST_F(BlockOpsTest, FilterAndStateGoToTheMeterAsTheModelHoldsThem) {
    auto c = context();
    config.logger.filterType[6] = 4;
    config.logger.filterXval[6] = 2;
    config.logger.filterYtimeHours[6] = 1;
    config.logger.filterYtimeMinutes[6] = 5;
    config.logger.filterYtimeSeconds[6] = 9;
    dlv::SendBlockFilter(c, 6);
    config.logger.loggerOn = 1;
    dlv::SendLoggerState(c);
    // Type 4 goes out as "YTIME" plus the interval with hours, minutes and seconds each padded to
    // two digits; the logger state goes out as "DAT:STAT" with the model's value.
    EXPECT_EQ(sim->gpibLines(), (std::vector<std::string>{
                                    "DAT:FILT 6,YTIME", "DAT:FILT:YTIM 6,01,05,09", "DAT:STAT 1"}));
    // Type 0 with an every-n count outside 2..9999: the driver sends nothing.
    sim->clearLog();
    config.logger.filterType[6] = 0;
    config.logger.filterXval[6] = 1;
    dlv::SendBlockFilter(c, 6);
    EXPECT_TRUE(sim->gpibLines().empty());
}

// Cancel in the configuration panel: the meter keeps every parameter of a
// block's filter, also those of the types not chosen, and gets each back as
// it was at the opening.
TEST_F(BlockOpsTest, RestoringTheFilterPutsBackEveryParameterTheMeterKeeps) {
    struct Filter {
        int type, n, h, min, s;
        // type is the filter type, n the every-n count, h, min and s the interval, delta the
        // difference value.
        double delta;
    };
    struct Case {
        const char* what;
        Filter opening;
        std::vector<Filter> edits;  // each sent as the panel sends a commit
    };
    const Filter opening{0, 2, 1, 2, 3, 0.5};
    const Case cases[] = {
        {"every-n changed, then the type of the opening again",
         opening,
         {{3, 2, 1, 2, 3, 0.5}, {3, 5, 1, 2, 3, 0.5}, {0, 5, 1, 2, 3, 0.5}}},
        {"interval and difference changed under their types",
         {5, 2, 1, 2, 3, 0.5},
         {{4, 2, 1, 2, 3, 0.5}, {4, 2, 7, 30, 45, 0.5}, {5, 2, 7, 30, 45, 12.25}}},
        {"the type alone", {4, 2, 1, 2, 3, 0.5}, {{0, 2, 1, 2, 3, 0.5}}},
    };
    const std::vector<std::string> queries = {"DAT:FILT? 6", "DAT:FILT:XVAL? 6", "DAT:FILT:YTIM? 6",
                                              "DAT:FILT:DELT? 6"};
    auto c = context();
    // Writes one filter into block 6 of the model and sends it; a result of 0 means the send went
    // through.
    auto put = [&](const Filter& f) {
        config.logger.filterType[6] = f.type;
        config.logger.filterXval[6] = f.n;
        config.logger.filterYtimeHours[6] = f.h;
        config.logger.filterYtimeMinutes[6] = f.min;
        config.logger.filterYtimeSeconds[6] = f.s;
        config.logger.filterDelta[6] = f.delta;
        return dlv::SendBlockFilter(c, 6);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The meter holds every parameter of the opening, under each type.
        for (const int type : {3, 4, 5, k.opening.type}) {
            Filter f = k.opening;
            f.type = type;
            ASSERT_EQ(put(f), 0);
        }
        std::vector<std::string> held;
        for (const auto& q : queries) held.push_back(meterSays(q));
        // This model snapshot is what the panel's cancel hands back to RestoreLoggerSettings.
        const dlv::LoggerSettings before = config.logger;
        for (const Filter& f : k.edits) ASSERT_EQ(put(f), 0);

        EXPECT_EQ(dlv::RestoreLoggerSettings(c, before), 0);
        std::vector<std::string> now;
        for (const auto& q : queries) now.push_back(meterSays(q));
        // The four replies must equal those taken before the edits, so every parameter, also those
        // of unselected types, is back on the meter.
        EXPECT_EQ(now, held);
        EXPECT_EQ(config.logger.filterXval, before.filterXval);
        EXPECT_EQ(config.logger.filterDelta, before.filterDelta);
        EXPECT_EQ(config.logger.filterType, before.filterType);
    }
}

TEST(FilterVisibility, EachTypeShowsItsOwnParameters) {
    using V = dlv::FilterParameterVisibility;
    struct Case {
        int type;
        bool known, interval, everyN, delta;
    };
    // Types 0 to 5 are known; only 3, 4 and 5 show a parameter, one each (every-n, interval,
    // difference), while 6 and -1 give no value.
    const Case cases[] = {{0, true, false, false, false},  {1, true, false, false, false},
                          {2, true, false, false, false},  {3, true, false, true, false},
                          {4, true, true, false, false},   {5, true, false, false, true},
                          {6, false, false, false, false}, {-1, false, false, false, false}};
    for (const Case& c : cases) {
        const std::optional<V> v = dlv::FilterParametersShown(c.type);
        ASSERT_EQ(v.has_value(), c.known) << c.type;
        if (!v) continue;
        EXPECT_EQ(v->interval, c.interval) << c.type;
        EXPECT_EQ(v->everyN, c.everyN) << c.type;
        EXPECT_EQ(v->delta, c.delta) << c.type;
    }
}

}  // namespace

namespace {

// The count a read-out starts from, against a scripted meter: a reply that
// does not read as a count is asked once more and then fails; it never reads
// as an empty block.
class BlockCountTest : public dlvtest::DriverFixture {};

// An unreadable reply is asked once more, so failing rows send two queries; a good second reply,
// as in the noise row, still gives its count.
TEST_F(BlockCountTest, ACountThatDoesNotReadIsAFailureNotAnEmptyBlock) {
    struct Row {
        const char* name;
        std::vector<std::string> replies;
        hv7418::MeterStatus status;
        int count;  // -1: left as it was
        const char* reply;
        std::size_t queries;
    };
    const Row rows[] = {
        {"a count", {"12"}, 0, 12, "", 1},
        {"an empty block", {"0"}, 0, 0, "", 1},
        {"commas", {",,,,", ",,,,"}, hv7418::METER_ERR_REPLY_UNREADABLE, -1, ",,,,", 2},
        {"noise, then the count", {"#\x7f", "7"}, 0, 7, "", 2},
        {"below zero", {"-5", "-5"}, hv7418::METER_ERR_REPLY_UNREADABLE, -1, "-5", 2},
        {"beyond any block",
         {"40000", "40000"},
         hv7418::METER_ERR_REPLY_UNREADABLE,
         -1,
         "40000",
         2},
        {"no answer", {}, hv7418::METER_ERR_READ, -1, "", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        clearSent();
        device->replies.assign(r.replies.begin(), r.replies.end());
        // reply keeps the last text that did not read, and stays empty when the count read or
        // nothing came back.
        int count = -1;
        std::string reply;
        EXPECT_EQ(dlv::ReadBlockCount(handle, 4, count, reply), r.status);
        EXPECT_EQ(count, r.count);
        EXPECT_EQ(reply, r.reply);
        EXPECT_EQ(sent(), std::vector<std::string>(r.queries, "DAT:COUNT? 4"));
    }
    // After all rows the driver's reply reading is still set to Lenient.
    EXPECT_EQ(hv7418::Meter_GetReplyReading(), hv7418::ReplyReading::Lenient);
}

}  // namespace
