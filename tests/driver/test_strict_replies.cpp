// Strict reply reading: a reply that does not read as its query asks leaves
// its output as it was, the getter goes on with its next query, returns 240
// at the end and names the reply; lenient reading (the default) takes what
// the command set describes.
#include "cmd_conversation.h"

using namespace hv7418;
using cmdtest::getMath;
using cmdtest::getMeasurement;
using cmdtest::getRange;
using cmdtest::measurementQueries;
using cmdtest::Row;
using cmdtest::show;

namespace {

MeterStatus getFilter(MeterHandle h, std::string& out) {
    int type = -99, every = -99, hours = -99, minutes = -99, seconds = -99;
    double delta = -99;
    MeterStatus s = Meter_GetLoggerFilter(h, 3, type, every, hours, minutes, seconds, delta);
    out = show(type, every, hours, minutes, seconds, delta);
    return s;
}

MeterStatus getScaling(MeterHandle h, std::string& out) {
    double v[4] = {-99, -99, -99, -99};
    MeterStatus s = Meter_GetInputScaling(h, INPUT_CURRENT, v[0], v[1], v[2], v[3]);
    out = show(v[0], v[1], v[2], v[3]);
    return s;
}

MeterStatus getFourLimits(MeterHandle h, std::string& out) {
    double v[4] = {-99, -99, -99, -99};
    MeterStatus s = Meter_GetFourLimits(h, v[0], v[1], v[2], v[3]);
    out = show(v[0], v[1], v[2], v[3]);
    return s;
}

MeterStatus getInt(MeterStatus (*op)(MeterHandle, int&), MeterHandle h, std::string& out) {
    int value = -99;
    MeterStatus s = op(h, value);
    out = show(value);
    return s;
}

const std::vector<std::string> fourLimitQueries = {"CALC:LIM:GW1?", "CALC:LIM:GW2?",
                                                   "CALC:LIM:GW3?", "CALC:LIM:GW4?"};
const std::vector<std::string> filterQueries = {"DAT:FILT? 3", "DAT:FILT:XVAL? 3",
                                                "DAT:FILT:YTIM? 3", "DAT:FILT:DELT? 3"};

constexpr MeterStatus UNREADABLE = METER_ERR_REPLY_UNREADABLE;

std::vector<Row> rows() {
    // clang-format off
    return {
        // Good replies read as the lenient reading reads them (blanks around allowed).
        {"Measurement_Good", {"REP", " 12 ", "comp", "1", "0", "NONC", "max"}, getMeasurement, measurementQueries, 0, "1|12|1|1|0|1|2"},
        // Every reply that does not read keeps its output; the others are read.
        {"Measurement_Junk", {"XYZ", "12x", "", "1", "0.5", "refc2", "MED"}, getMeasurement, measurementQueries, UNREADABLE, "-99|-99|-99|1|-99|-99|1"},
        // A failing query still ends the getter with its own status.
        {"Measurement_JunkThenSilence", {"XYZ", "7"}, getMeasurement, {"SENSE:AVER:TCON?", "sens:aver:coun? ", "sens:fres:load?"}, METER_ERR_READ, "-99|7|-99|-99|-99|-99|-99"},
        {"Range_AutoWithName", {"1,20OHM"}, getRange, {"SENSE:FRES:RANG:AUTO?"}, 0, "0"},
        {"Range_ManualByName", {"0", " 2kohm "}, getRange, {"SENSE:FRES:RANG:AUTO?", "SENSE:FRES:RANG:MAN?"}, 0, "5"},
        // An unreadable flag asks nothing more.
        {"Range_FlagJunk", {"1,2 OHM"}, getRange, {"SENSE:FRES:RANG:AUTO?"}, UNREADABLE, "-99"},
        {"Range_FlagTwo", {"2"}, getRange, {"SENSE:FRES:RANG:AUTO?"}, UNREADABLE, "-99"},
        {"Range_NameWithWordAfter", {"0", "20kohm 1"}, getRange, {"SENSE:FRES:RANG:AUTO?", "SENSE:FRES:RANG:MAN?"}, UNREADABLE, "-99"},
        {"Math_Good", {"DELTA", "1.5KOHM", "0.00005"}, getMath, {"calc:math:expr?", "sens:fres:ref?", "sens:fres:res?"}, 0, "1|1500|1"},
        {"Math_Junk", {"DELT", "1.5KOHM 1", "x"}, getMath, {"calc:math:expr?", "sens:fres:ref?", "sens:fres:res?"}, UNREADABLE, "-99|-99|-99"},
        {"Limits_Good", {"1.5MOHM", "2", "-3.5KOHM", "4OHM"}, getFourLimits, fourLimitQueries, 0, "0.0015|2|-3500|4"},
        // Not a number, and a value too large to go back on the wire.
        {"Limits_Junk", {"2O.000OHM", "2", "1e300KOHM", "nan"}, getFourLimits, fourLimitQueries, UNREADABLE, "-99|2|-99|-99"},
        {"Filter_Good", {"YTIM 1", "12", "01,02,03", "0.5"}, getFilter, filterQueries, 0, "4|12|1|2|3|0.5"},
        {"Filter_WrongFieldCount", {"ALLE", "12", "01,02", "0.5MOHM"}, getFilter, filterQueries, UNREADABLE, "-99|12|-99|-99|-99|0.5"},
        {"Scaling_UnitWordsRead", {"4.0MA,20.0MA,-50.0,150"}, getScaling, {"SCAL:CURR?"}, 0, "4|20|-50|150"},
        {"Scaling_ThreeFields", {"4.0MA,20.0MA,-50.0"}, getScaling, {"SCAL:CURR?"}, UNREADABLE, "-99|-99|-99|-99"},
        {"Scaling_InfiniteField", {"4.0,inf,-50.0,150"}, getScaling, {"SCAL:CURR?"}, UNREADABLE, "-99|-99|-99|-99"},
        // Counts the meter cannot hold.
        {"LimitCount_Four", {"4"}, [](MeterHandle h, std::string& o) { return getInt(Meter_GetLimitCount, h, o); }, {"CALC:LIM:COUN?"}, 0, "4"},
        {"LimitCount_Three", {"3"}, [](MeterHandle h, std::string& o) { return getInt(Meter_GetLimitCount, h, o); }, {"CALC:LIM:COUN?"}, UNREADABLE, "-99"},
        {"MemorySize_Negative", {"-1"}, [](MeterHandle h, std::string& o) { return getInt(Meter_GetLoggerMemorySize, h, o); }, {"DAT:SIZE?"}, UNREADABLE, "-99"},
        {"BlockSize_AboveMemory", {"20001"}, [](MeterHandle h, std::string& o) { int v = -99; MeterStatus s = Meter_GetLoggerBlockSize(h, 4, v); o = show(v); return s; }, {"DAT:SIZE? 4"}, UNREADABLE, "-99"},
        {"BlockSize_Largest", {"20000"}, [](MeterHandle h, std::string& o) { int v = -99; MeterStatus s = Meter_GetLoggerBlockSize(h, 4, v); o = show(v); return s; }, {"DAT:SIZE? 4"}, 0, "20000"},
        {"PresentRange_Name", {" 20OHM "}, [](MeterHandle h, std::string& o) { return getInt(Meter_GetPresentRange, h, o); }, {"SENSE:FRES:RANG?"}, 0, "3"},
        {"PresentRange_Unknown", {"20OHM x"}, [](MeterHandle h, std::string& o) { return getInt(Meter_GetPresentRange, h, o); }, {"SENSE:FRES:RANG?"}, UNREADABLE, "-99"},
        {"OperationEvent_Empty", {""}, [](MeterHandle h, std::string& o) { return getInt(Meter_GetOperationEvent, h, o); }, {"STAT:OPER?"}, UNREADABLE, "-99"},
        {"SelectedBlock_Overflow", {"99999999999"}, [](MeterHandle h, std::string& o) { return getInt(Meter_GetSelectedLoggerBlock, h, o); }, {"DAT:SEL:BLOCK?"}, UNREADABLE, "-99"},
    };
    // clang-format on
}

class StrictReading : public cmdtest::ConversationTest {
  protected:
    void SetUp() override {
        ConversationTest::SetUp();
        Meter_SetReplyReading(ReplyReading::Strict);
    }
};
TEST_P(StrictReading, Conversation) {
    run();
}
INSTANTIATE_TEST_SUITE_P(Table, StrictReading, ::testing::ValuesIn(rows()), cmdtest::rowName);

class ReplyReadingTest : public dlvtest::DriverFixture {};

// The unreadable replies of the last operation are named with their query
// as sent; the next operation starts with none.
TEST_F(ReplyReadingTest, NamesTheUnreadableRepliesOfTheLastOperation) {
    Meter_SetReplyReading(ReplyReading::Strict);
    reply({"7", "l", "1", "9"});
    int state = -99, relative = -99, fault = -99;
    EXPECT_EQ(Meter_GetLimitCheckConfig(handle, state, relative, fault), UNREADABLE);
    EXPECT_EQ(Meter_LastStatus(), UNREADABLE);
    EXPECT_EQ(show(state, relative, fault), "7|-99|-99");
    ASSERT_EQ(Meter_UnreadableReplies().size(), 2u);
    EXPECT_EQ(Meter_UnreadableReplies()[0].query, "CALC:LIM:REL?");
    EXPECT_EQ(Meter_UnreadableReplies()[0].reply, "l");
    EXPECT_EQ(Meter_UnreadableReplies()[1].query, "calc:lim:faul?");
    EXPECT_EQ(Meter_UnreadableReplies()[1].reply, "1");

    int coefficient = -99;
    EXPECT_EQ(Meter_GetTempCoefficient(handle, 2, coefficient), 0);
    EXPECT_EQ(coefficient, 9);
    EXPECT_TRUE(Meter_UnreadableReplies().empty());
}

// Lenient is the default: the same junk reads as the command set describes.
TEST_F(ReplyReadingTest, LenientReadingIsTheDefault) {
    EXPECT_EQ(Meter_GetReplyReading(), ReplyReading::Lenient);
    reply({"7", "l", "1"});
    int state = -99, relative = -99, fault = -99;
    EXPECT_EQ(Meter_GetLimitCheckConfig(handle, state, relative, fault), 0);
    EXPECT_EQ(show(state, relative, fault), "7|0|1");
    EXPECT_TRUE(Meter_UnreadableReplies().empty());
}

// The scope switches strict reading on and puts back what was set, also
// when scopes nest.
TEST_F(ReplyReadingTest, StrictRepliesLastsForItsScope) {
    {
        const StrictReplies outer;
        EXPECT_EQ(Meter_GetReplyReading(), ReplyReading::Strict);
        {
            const StrictReplies inner;
            EXPECT_EQ(Meter_GetReplyReading(), ReplyReading::Strict);
        }
        EXPECT_EQ(Meter_GetReplyReading(), ReplyReading::Strict);
    }
    EXPECT_EQ(Meter_GetReplyReading(), ReplyReading::Lenient);
}

// The last text the driver wrote names a failed step; a value refused before
// the wire leaves it empty after forgetting.
TEST_F(ReplyReadingTest, TheLastCommandIsTheTextThatWentOut) {
    reply({"7", "l", "1"});
    int state = 0, relative = 0, fault = 0;
    Meter_GetLimitCheckConfig(handle, state, relative, fault);
    EXPECT_EQ(Meter_LastCommand(), "calc:lim:faul?");
    Meter_ForgetLastCommand();
    EXPECT_EQ(Meter_SetLimitCheckState(handle, 3), -2);
    EXPECT_EQ(Meter_LastCommand(), "");
    EXPECT_EQ(Meter_SetLimitCheckState(handle, 1), 0);
    EXPECT_EQ(Meter_LastCommand(), "CALC:LIM:STAT 1");
}

}  // namespace
