// Measured-value fetch over both interfaces, abort, status registers and the
// error queue.
#include <clocale>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hv7418/measure_status.h"
#include "hv7418/session.h"
#include "scripted_meter.h"
#include "scripted_serial.h"
#include "simulated_meter.h"

using namespace hv7418;
using dlvtest::SimLink;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Uses the handle, scripted device, bus and record of sent lines that dlvtest::DriverFixture sets
// up, and adds nothing of its own.
class GpibFetch : public dlvtest::DriverFixture {};

// One scripted GPIB fetch: what the device answers to serial polls and queries, and what the fetch
// must return, send and leave in its text.
struct GpibFetchRow {
    const char* name;
    // Bytes the device gives to successive serial polls, used up in order. The abort test checks
    // the list is empty to see that a poll happened.
    std::vector<std::uint8_t> statusBytes;
    // How many service requests the device raises while the row runs; with 0 the fetch has nothing
    // to wait for.
    int serviceRequests;
    // Answers to the queries the fetch sends, in the order they are sent.
    std::vector<std::string> replies;
    MeterStatus expected;
    // Every line the fetch must send, in order. The "IN" from Initiate is cleared before the fetch
    // runs.
    std::vector<std::string> lines;
    const char* text;  // expected value text ("-" = left as it was)
};

// The operation condition decides the path. 256 (bit 8) leads to FE?, while 16 lacks that bit and
// the fetch waits for another request, so 272 = 256 + 16 succeeds. The questionable rows read
// :STAT:QUES? and :STAT:QUES:FRES?: the reply 08 becomes an overload with the text emptied, while
// 00 leaves the text alone. A status byte of 0 is refused before any condition read but waited out
// after one.
TEST_F(GpibFetch, ActsOnTheStatusByte) {
    const GpibFetchRow rows[] = {
        {"operation event with value ready",
         {0xC0},
         1,
         {"256", "12.345MOHM"},
         0,
         {"S:O:C?", "FE?"},
         "12.345MOHM"},
        {"condition without bit 8 waits again",
         {0xC0, 0xC0},
         2,
         {"16", "272", "1.2000OHM"},
         0,
         {"S:O:C?", "S:O:C?", "FE?"},
         "1.2000OHM"},
        {"questionable without fault bit",
         {0x48},
         1,
         {"0", "512", "00"},
         0,
         {"S:O:C?", ":STAT:QUES?", ":STAT:QUES:FRES?"},
         "-"},
        {"questionable with fault bit",
         {0xC8},
         1,
         {"0", "16", "08"},
         METER_ERR_OVERLOAD,
         {"S:O:C?", ":STAT:QUES?", ":STAT:QUES:FRES?"},
         ""},
        {"a value of another layout is taken as written",
         {0xC0},
         1,
         {"256", "1.2OHM"},
         0,
         {"S:O:C?", "FE?"},
         "1.2OHM"},
        {"status byte 0 before any condition", {0x00}, 1, {}, METER_ERR_SRQ_NOT_MEASURING, {}, "-"},
        {"status byte 0 while measuring waits",
         {0xC0, 0x00},
         2,
         {"16"},
         METER_ERR_NO_SRQ,
         {"S:O:C?"},
         "-"},
        {"0x50 is ignored until the timeout", {0x50}, 1, {}, METER_ERR_NO_SRQ, {}, "-"},
        {"no service request", {}, 0, {}, METER_ERR_NO_SRQ, {}, "-"},
    };
    for (const GpibFetchRow& r : rows) {
        SCOPED_TRACE(r.name);
        // Initiate comes before clearSent, so the "IN" it sends is left out of the lines compared
        // below.
        ASSERT_EQ(Meter_Initiate(handle), 0);  // each row a measurement of its own
        clearSent();
        // The device is rescripted whole for each row, so nothing left over from one row can
        // answer the next.
        device->replies.assign(r.replies.begin(), r.replies.end());
        device->statusBytes.assign(r.statusBytes.begin(), r.statusBytes.end());
        device->serviceRequests = r.serviceRequests;
        // Starts as "-" so a row can tell text left untouched from text emptied to "" on an error.
        std::string text = "-";
        EXPECT_EQ(Meter_FetchValueText(handle, text), r.expected);
        EXPECT_THAT(sent(), ElementsAreArray(r.lines));
        EXPECT_EQ(text, r.text);
    }
}

// A serial poll failing with ESTB becomes METER_ERR_SERIAL_POLL, both as the return value and in
// Meter_LastStatus.
TEST_F(GpibFetch, FailingPollGives304) {
    device->serviceRequests = 1;
    bus->failNext("ibrsp", hv7418::gpib::ESTB);
    std::string text;
    EXPECT_EQ(Meter_FetchValueText(handle, text), METER_ERR_SERIAL_POLL);
    EXPECT_EQ(Meter_LastStatus(), METER_ERR_SERIAL_POLL);
}

// The text "12.345 MOHM" is split at the space into 12.345 and MOHM. The value starts at -1 so
// that a result never written would show.
TEST_F(GpibFetch, FetchValueSplitsNumberAndUnit) {
    device->statusBytes = {0xC0};
    device->serviceRequests = 1;
    reply({"256", "12.345 MOHM"});
    double value = -1;
    std::string unit;
    ASSERT_EQ(Meter_FetchValue(handle, value, unit), 0);
    EXPECT_DOUBLE_EQ(value, 12.345);
    EXPECT_EQ(unit, "MOHM");
}

// Over GPIB, Abort sends AB, reads the operation condition and the questionable register, and
// polls away the pending byte 0x40, which is why the device's status list is empty afterwards.
// When that poll fails, Abort returns the bus error ESTB itself rather than a meter status.
TEST_F(GpibFetch, AbortClearsPendingStatusAndTakesBackTheRequest) {
    reply({"0", "0"});
    device->statusBytes = {0x40};
    EXPECT_EQ(Meter_Abort(handle), 0);
    EXPECT_THAT(sent(), ElementsAre("AB", "S:O:C?", ":STAT:QUES?"));
    EXPECT_TRUE(device->statusBytes.empty());

    clearSent();
    reply({"0", "0"});
    bus->failNext("ibrsp", hv7418::gpib::ESTB);
    EXPECT_EQ(Meter_Abort(handle), hv7418::gpib::ESTB);
}

// ReadErrorQueue asks until it gets a "0" entry and returns the first code: here -113, after three
// queries. CheckDeviceError reads *ESR? first. A reply of 0 ends it there, while 16 goes on to the
// queue and gives -222 after two :SYSTEM:ERROR? queries.
TEST_F(GpibFetch, ErrorQueueIsReadUntilEmptyAndReturnsTheOldest) {
    reply({"-113,\"Undefined header\"", "-222,\"Data out of range\"", "0,\"No error\""});
    EXPECT_EQ(Meter_ReadErrorQueue(handle), -113);
    EXPECT_EQ(sent().size(), 3u);

    clearSent();
    reply({"0"});
    EXPECT_EQ(Meter_CheckDeviceError(handle), 0);
    EXPECT_THAT(sent(), ElementsAre("*ESR?"));

    clearSent();
    reply({"16", "-222,\"Data out of range\"", "0,\"No error\""});
    EXPECT_EQ(Meter_CheckDeviceError(handle), -222);
    EXPECT_THAT(sent(), ElementsAre("*ESR?", ":SYSTEM:ERROR?", ":SYSTEM:ERROR?"));
}

// The resistance status arrives as hex text: "C0" is 0xC0 and maps to METER_ERR_TCOMP, "01" to
// METER_ERR_MEAS_U_OVER and "00" to 0. The other registers read as decimal: "  272" gives 272 past
// its leading blanks and "48" gives 48. Meter_GetOperationBit0 keeps only bit 0, so "3" gives 1.
// Handle 0 is refused with -1.
TEST_F(GpibFetch, StatusReads) {
    int value = 0;
    reply({"C0"});
    EXPECT_EQ(Meter_GetResistanceStatus(handle, value), METER_ERR_TCOMP);
    EXPECT_EQ(value, 0xC0);
    EXPECT_EQ(Meter_LastStatus(), METER_ERR_TCOMP);
    reply({"01"});
    EXPECT_EQ(Meter_GetResistanceStatus(handle, value), METER_ERR_MEAS_U_OVER);
    reply({"00"});
    EXPECT_EQ(Meter_GetResistanceStatus(handle, value), 0);
    reply({"  272"});
    EXPECT_EQ(Meter_GetOperationCondition(handle, value), 0);
    EXPECT_EQ(value, 272);
    reply({"3"});
    EXPECT_EQ(Meter_GetOperationBit0(handle, value), 0);
    EXPECT_EQ(value, 1);
    reply({"48"});
    EXPECT_EQ(Meter_GetEventStatus(handle, value), 0);
    EXPECT_EQ(value, 48);
    EXPECT_EQ(Meter_GetQuestionableStatus(0, value), -1);
    device->statusBytes = {0xC8};
    // SerialPoll hands back the scripted status byte as the device gave it.
    EXPECT_EQ(Meter_SerialPoll(handle, value), 0);
    EXPECT_EQ(value, 0xC8);
    clearSent();
    EXPECT_EQ(Meter_Initiate(handle), 0);
    EXPECT_THAT(sent(), ElementsAre("IN"));
}

// Opens the driver over a scripted RS-232 peer instead of GPIB. Each test starts from a reset
// driver and an empty record of the lines the peer received.
class SerialFetch : public ::testing::Test {
  protected:
    void SetUp() override {
        Meter_ResetForTests();
        backend = std::make_shared<dlvtest::ScriptedSerialBackend>();
        serial::Serial_SetBackend(backend);
        peer = backend->peer;
        // The one reply queued for the identification exchange inside Meter_InitSerial.
        peer->replies.push_back("ID");
        std::string idn;
        ASSERT_EQ(Meter_InitSerial(1, 9600, 1.0, idn, 0, handle), 0);
        // Forgets the lines sent during init, so each test compares only its own.
        peer->lines.clear();
    }
    void TearDown() override {
        Meter_ResetForTests();
        serial::Serial_SetBackend(nullptr);
    }
    std::shared_ptr<dlvtest::ScriptedSerialBackend> backend;
    std::shared_ptr<dlvtest::ScriptedRs232Peer> peer;
    MeterHandle handle = 0;
};

// Over RS-232, every fetch polls S:O:C? itself. A reply of 16 means not ready and returns
// METER_ERR_EOT without sending FE?. With no reply scripted for FE?, the fetch returns 0 and
// leaves the text alone. An overrange ">>>" leads to :STAT:QUES:FRES?, where 00 gives
// METER_ERR_OVERRANGE and 08 gives METER_ERR_OVERLOAD, both with the text emptied.
TEST_F(SerialFetch, PollsTheConditionAndFetchesWhenReady) {
    struct Row {
        const char* name;
        std::vector<std::string> replies;
        MeterStatus expected;
        std::vector<std::string> lines;
        const char* text;
    };
    const Row rows[] = {
        {"value ready", {"256", "12.345MOHM"}, 0, {"S:O:C?", "FE?"}, "12.345MOHM"},
        {"not ready", {"16"}, METER_ERR_EOT, {"S:O:C?"}, "-"},
        {"FE? answered with EOT", {"256"}, 0, {"S:O:C?", "FE?"}, "-"},
        {"overrange without fault",
         {"256", ">>>", "00"},
         METER_ERR_OVERRANGE,
         {"S:O:C?", "FE?", ":STAT:QUES:FRES?"},
         ""},
        {"overrange with fault",
         {"256", " >>> OHM", "08"},
         METER_ERR_OVERLOAD,
         {"S:O:C?", "FE?", ":STAT:QUES:FRES?"},
         ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The peer's lines and replies are reset for each row, but the session is not: no Initiate
        // runs between these rows.
        peer->lines.clear();
        peer->replies.assign(r.replies.begin(), r.replies.end());
        std::string text = "-";
        EXPECT_EQ(Meter_FetchValueText(handle, text), r.expected);
        EXPECT_THAT(peer->lines, ElementsAreArray(r.lines));
        EXPECT_EQ(text, r.text);
    }
}

// A "FE?" refused with NAK or answered with bytes that do not frame is asked
// once more, after a poll that shows the value still ready. Each row is one
// measurement: its fetches in turn.
TEST_F(SerialFetch, ARefusedOrGarbledFetchIsAskedAgainAfterThePoll) {
    // ASCII acknowledge and negative acknowledge. JUNK is a byte that is neither, so an answer
    // made of it does not frame.
    constexpr char ACK = '\x06';
    constexpr char NAK = '\x15';
    constexpr char JUNK = 'X';
    // One call to Meter_FetchValueText within a row's measurement.
    struct Fetch {
        // Frame answers the peer gives, one for each line sent, in order. In "refused once",
        // S:O:C? gets ACK and FE? gets NAK.
        std::vector<char> frameAnswers;
        std::vector<std::string> replies;
        MeterStatus expected;
        std::vector<std::string> lines;
        const char* text;  // "-": no value this time
    };
    struct Row {
        const char* name;
        std::vector<Fetch> fetches;
    };
    // The lines of a fetch that asks FE? a second time after a fresh poll.
    const std::vector<std::string> twice = {"S:O:C?", "FE?", "S:O:C?", "FE?"};
    // Refused twice returns METER_ERR_NAK. A garbled answer followed by a poll reading 16 sends no
    // second FE?, and the next fetch gets the value after 272. In two garbled fetches of one
    // measurement, the first returns 0 with no text and the second reports METER_ERR_FRAME_ANSWER.
    const Row rows[] = {
        {"refused once", {{{ACK, NAK}, {"256", "256", "1.2000OHM"}, 0, twice, "1.2000OHM"}}},
        {"refused twice: the caller sees the refusal",
         {{{ACK, NAK, ACK, NAK}, {"256", "256"}, METER_ERR_NAK, twice, "-"}}},
        {"garbled, and the value is gone: not asked for without a value ready",
         {{{ACK, JUNK}, {"256", "16"}, 0, {"S:O:C?", "FE?", "S:O:C?"}, "-"},
          {{}, {"272", "1.2001OHM"}, 0, {"S:O:C?", "FE?"}, "1.2001OHM"}}},
        {"lost on the wire in two fetches in a row: the second is the caller's to see",
         {{{ACK, JUNK, ACK, JUNK}, {"256", "256"}, 0, twice, "-"},
          {{ACK, JUNK, ACK, JUNK}, {"256", "256"}, METER_ERR_FRAME_ANSWER, twice, "-"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // One Initiate per row, so all of a row's fetches share one measurement. The last row
        // depends on this, since only its second loss is reported.
        ASSERT_EQ(Meter_Initiate(handle), 0);
        for (const Fetch& f : r.fetches) {
            peer->lines.clear();
            peer->frameAnswers.assign(f.frameAnswers.begin(), f.frameAnswers.end());
            peer->replies.assign(f.replies.begin(), f.replies.end());
            std::string text = "-";
            EXPECT_EQ(Meter_FetchValueText(handle, text), f.expected);
            EXPECT_THAT(peer->lines, ElementsAreArray(f.lines));
            EXPECT_EQ(text, f.text);
        }
    }
}

// The live fetch against the simulated meter over both links, one that
// repeats its newest value and one that hands each value out once, with
// values of several ranges and layouts: each comes as the meter wrote it,
// once, in order; over RS-232 every "FE?" follows a poll.
struct LiveCase {
    // The link the simulated meter is reached over.
    SimLink link;
    // Whether the simulator repeats its newest value or hands each value out once.
    metersim::FetchMode fetch;
};

class LiveFetch : public dlvtest::SimulatedMeterFixture,
                  public ::testing::WithParamInterface<LiveCase> {
  protected:
    // Starts from the fixture's options and changes only the fetch mode, the measurement time and
    // the sequence of values.
    metersim::MeterOptions meterOptions() const override {
        metersim::MeterOptions options = SimulatedMeterFixture::meterOptions();
        options.fetch = GetParam().fetch;
        options.measurementTimeMs = 1000;
        options.resistance.sequence = metersim::parseSampleList(
            "12.345MOHM,1.2000OHM,20.000KOHM,-1.5000OHM,19.000KOHM,150.00MOHM");
        return options;
    }
    SimLink link() const override { return GetParam().link; }
};

TEST_P(LiveFetch, EveryValueAsWrittenOnceInOrder) {
    const std::vector<std::string> written = {"12.345MOHM", "1.2000OHM",  "20.000KOHM",
                                              "-1.5000OHM", "19.000KOHM", "150.00MOHM"};
    // Continuous initiation keeps the simulator measuring after each value.
    ASSERT_TRUE(sim->meter().execute("init:cont on"));
    ASSERT_EQ(Meter_Initiate(handle), 0);
    std::vector<std::string> delivered;
    // At most 200 rounds, each moving the simulated clock 100 ms. That gives 20 s, enough for six
    // values at 1000 ms each, and the loop ends early once all six are in.
    for (int i = 0; i < 200 && delivered.size() < written.size(); ++i) {
        std::string text;
        const MeterStatus status = Meter_FetchValueText(handle, text);
        // METER_ERR_EOT is the RS-232 answer for a value not yet ready; any other error fails the
        // test at once.
        ASSERT_TRUE(status == 0 || status == METER_ERR_EOT) << status;
        // Empty text means this round gave no value. A value delivered twice in Newest mode would
        // fail the comparison below.
        if (!text.empty()) delivered.push_back(text);
        sim->clock().advance(100);
    }
    EXPECT_EQ(delivered, written);
    const std::vector<std::string>& lines = sim->serialLines();
    // Every FE? in the simulator's serial record must directly follow a poll. With no FE?
    // recorded, the loop checks nothing.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "FE?") {
            EXPECT_TRUE(i > 0 && lines[i - 1] == "S:O:C?") << i;
        }
    }
}

// All four pairs of link and fetch mode.
INSTANTIATE_TEST_SUITE_P(LinksAndMeters, LiveFetch,
                         ::testing::Values(LiveCase{SimLink::Rs232, metersim::FetchMode::Once},
                                           LiveCase{SimLink::Rs232, metersim::FetchMode::Newest},
                                           LiveCase{SimLink::Gpib, metersim::FetchMode::Once},
                                           LiveCase{SimLink::Gpib, metersim::FetchMode::Newest}),
                         [](const ::testing::TestParamInfo<LiveCase>& row) {
                             // Names each instance from its pair, such as Rs232Once or GpibNewest.
                             return std::string(row.param.link == SimLink::Rs232 ? "Rs232"
                                                                                 : "Gpib") +
                                    (row.param.fetch == metersim::FetchMode::Once ? "Once"
                                                                                  : "Newest");
                         });

// Unlike GPIB, an RS-232 abort sends AB alone, with no register reads afterwards.
TEST_F(SerialFetch, AbortOverRs232SendsOnlyAb) {
    EXPECT_EQ(Meter_Abort(handle), 0);
    EXPECT_THAT(peer->lines, ElementsAre("AB"));
}

}  // namespace
