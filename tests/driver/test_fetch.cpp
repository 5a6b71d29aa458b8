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

using namespace hv7418;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class GpibFetch : public dlvtest::DriverFixture {};

struct GpibFetchRow {
    const char* name;
    std::vector<std::uint8_t> statusBytes;
    int serviceRequests;
    std::vector<std::string> replies;
    MeterStatus expected;
    std::vector<std::string> lines;
    const char* text;  // expected value text ("-" = left as it was)
};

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
        {"a value that lost a byte is fetched again",
         {0xC0},
         1,
         {"256", "1.235OHM", "1.2345OHM"},
         0,
         {"S:O:C?", "FE?", "FE?"},
         "1.2345OHM"},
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
        ASSERT_EQ(Meter_Initiate(handle), 0);  // each row a measurement of its own
        clearSent();
        device->replies.assign(r.replies.begin(), r.replies.end());
        device->statusBytes.assign(r.statusBytes.begin(), r.statusBytes.end());
        device->serviceRequests = r.serviceRequests;
        std::string text = "-";
        EXPECT_EQ(Meter_FetchValueText(handle, text), r.expected);
        EXPECT_THAT(sent(), ElementsAreArray(r.lines));
        EXPECT_EQ(text, r.text);
    }
}

TEST_F(GpibFetch, FailingPollGives304) {
    device->serviceRequests = 1;
    bus->failNext("ibrsp", hv7418::gpib::ESTB);
    std::string text;
    EXPECT_EQ(Meter_FetchValueText(handle, text), METER_ERR_SERIAL_POLL);
    EXPECT_EQ(Meter_LastStatus(), METER_ERR_SERIAL_POLL);
}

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
    EXPECT_EQ(Meter_SerialPoll(handle, value), 0);
    EXPECT_EQ(value, 0xC8);
    clearSent();
    EXPECT_EQ(Meter_Initiate(handle), 0);
    EXPECT_THAT(sent(), ElementsAre("IN"));
}

class SerialFetch : public ::testing::Test {
  protected:
    void SetUp() override {
        Meter_ResetForTests();
        backend = std::make_shared<dlvtest::ScriptedSerialBackend>();
        serial::Serial_SetBackend(backend);
        peer = backend->peer;
        peer->replies.push_back("ID");
        std::string idn;
        ASSERT_EQ(Meter_InitSerial(1, 9600, 1.0, idn, 0, handle), 0);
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
        peer->lines.clear();
        peer->replies.assign(r.replies.begin(), r.replies.end());
        std::string text = "-";
        EXPECT_EQ(Meter_FetchValueText(handle, text), r.expected);
        EXPECT_THAT(peer->lines, ElementsAreArray(r.lines));
        EXPECT_EQ(text, r.text);
    }
}

// The meter writes each value with the decimals its range and resolution
// give; a reply that does not read so lost a byte on the wire and is fetched
// again. Each row is one measurement: its fetches in turn.
TEST_F(SerialFetch, AValueThatDoesNotReadAsWrittenIsFetchedAgain) {
    struct Fetch {
        std::vector<std::string> replies;
        std::vector<std::string> lines;
        const char* text;  // "-": no value this time
    };
    struct Row {
        const char* name;
        std::vector<Fetch> fetches;
    };
    const std::vector<std::string> polled = {"S:O:C?", "FE?"};
    const std::vector<std::string> again = {"S:O:C?", "FE?", "FE?"};
    const Row rows[] = {
        {"a decimal lost", {{{"256", "1.235OHM", "1.2345OHM"}, again, "1.2345OHM"}}},
        {"the point lost", {{{"256", "12345OHM", "1.2345OHM"}, again, "1.2345OHM"}}},
        {"the first digit lost", {{{"256", ".2345OHM", "1.2345OHM"}, again, "1.2345OHM"}}},
        {"a unit letter lost", {{{"256", "1.2345HM", "1.2346OHM"}, again, "1.2346OHM"}}},
        {"values of every range at either resolution are taken at once",
         {{{"256", "150.00MOHM"}, polled, "150.00MOHM"},
          {{"256", "1.2345OHM"}, polled, "1.2345OHM"},
          {{"256", "19.999KOHM"}, polled, "19.999KOHM"},
          {{"256", "+0.12MOHM"}, polled, "+0.12MOHM"},
          {{"256", "PASS"}, polled, "PASS"}}},
        {"at resolution 1 a lost decimal leaves the decimals of resolution 0",
         {{{"256", "1.23456OHM"}, polled, "1.23456OHM"},
          {{"256", "1.2346OHM", "1.23457OHM"}, again, "1.23457OHM"}}},
        {"a range set by hand: a text read twice is taken, then its shape at once",
         {{{"256", "1.23OHM", "1.23OHM"}, again, "1.23OHM"},
          {{"256", "1.25OHM"}, polled, "1.25OHM"},
          {{"256", "1.2OHM", "1.26OHM"}, again, "1.26OHM"}}},
        {"two replies that lost bytes: no value, the next fetch asks at once",
         {{{"256", "1.235OHM", "1.245OHM"}, again, "-"}, {{"1.2345OHM"}, {"FE?"}, "1.2345OHM"}}},
        {"another shape of a range set by hand, read twice, is taken",
         {{{"256", "1.23OHM", "1.23OHM"}, again, "1.23OHM"},
          {{"256", "0.0012KOHM", "0.0012KOHM"}, again, "0.0012KOHM"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(Meter_Initiate(handle), 0);
        for (const Fetch& f : r.fetches) {
            peer->lines.clear();
            peer->replies.assign(f.replies.begin(), f.replies.end());
            std::string text = "-";
            EXPECT_EQ(Meter_FetchValueText(handle, text), 0);
            EXPECT_THAT(peer->lines, ElementsAreArray(f.lines));
            EXPECT_EQ(text, f.text);
        }
    }
}

TEST_F(SerialFetch, AbortOverRs232SendsOnlyAb) {
    EXPECT_EQ(Meter_Abort(handle), 0);
    EXPECT_THAT(peer->lines, ElementsAre("AB"));
}

}  // namespace
