// Sessions and the two primitives: the open sequences on the wire, the slot
// table, close codes, and the RS-232 framing against a scripted peer.
#include <clocale>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hv7418/measure_status.h"
#include "hv7418/session.h"
#include "hv7418/status.h"
#include "hv7418/transport/gpib_inproc.h"
#include "scripted_meter.h"
#include "scripted_serial.h"

using namespace hv7418;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class GpibSession : public ::testing::Test {
  protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "");
        Meter_ResetForTests();
        bus = std::make_shared<gpib::InProcessGpibBus>();
        gpib::Gpib_SetBackend(bus);
    }
    void TearDown() override {
        Meter_ResetForTests();
        gpib::Gpib_SetBackend(nullptr);
    }
    std::shared_ptr<dlvtest::ScriptedGpibDevice> attach(int address) {
        auto dev = std::make_shared<dlvtest::ScriptedGpibDevice>();
        bus->attach(address, dev);
        return dev;
    }
    std::shared_ptr<gpib::InProcessGpibBus> bus;
};

TEST_F(GpibSession, OpenIdentifiesAndEnablesServiceRequests) {
    auto dev = attach(7);
    dev->replies = {"HALVORN,7418,123,2012-03-01,1.0"};
    std::string idn;
    MeterHandle handle = 0;
    ASSERT_EQ(Meter_InitGpib(7, 13, 0, idn, handle), 0);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(idn, "HALVORN,7418,123,2012-03-01,1.0");
    EXPECT_THAT(dev->lines,
                ElementsAre("*IDN?", "STAT:OPER:ENAB 256", "STAT:QUES:ENAB 528", "*SRE 136"));
    EXPECT_EQ(dev->clears, 0);
    EXPECT_EQ(Meter_InterfaceKind(), InterfaceKind::Gpib);
}

TEST_F(GpibSession, ResetClearsTheDeviceThenResetsAndClearsStatus) {
    auto dev = attach(7);
    dev->replies = {"ID"};
    std::string idn;
    MeterHandle handle = 0;
    ASSERT_EQ(Meter_InitGpib(7, 13, 1, idn, handle), 0);
    EXPECT_EQ(dev->clears, 1);
    EXPECT_THAT(dev->lines, ElementsAre("*RST", "*CLS", "*IDN?", "STAT:OPER:ENAB 256",
                                        "STAT:QUES:ENAB 528", "*SRE 136"));
}

TEST_F(GpibSession, SameAddressTwiceGivesTheSameHandleAndOneCloseFreesIt) {
    auto dev = attach(7);
    dev->replies = {"A", "B"};
    std::string idn;
    MeterHandle first = 0, second = 0;
    ASSERT_EQ(Meter_InitGpib(7, 13, 0, idn, first), 0);
    const int counter = Meter_OpenCounter();
    ASSERT_EQ(Meter_InitGpib(7, 13, 0, idn, second), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Meter_OpenCounter(), counter + 1);
    EXPECT_EQ(bus->openDescriptors(), 1);
    EXPECT_EQ(Meter_Close(first), 0);
    EXPECT_EQ(bus->openDescriptors(), 0);
    EXPECT_EQ(Meter_Close(first), METER_ERR_GPIB_NOT_OPEN);
}

TEST_F(GpibSession, EleventhAddressFindsNoSlotAndSendsNothing) {
    std::string idn;
    for (int address = 1; address <= 10; ++address) {
        auto dev = attach(address);
        dev->replies = {"ID"};
        MeterHandle handle = 0;
        ASSERT_EQ(Meter_InitGpib(address, 13, 0, idn, handle), 0);
        EXPECT_EQ(handle, address);
    }
    auto extra = attach(11);
    MeterHandle handle = 0;
    EXPECT_EQ(Meter_InitGpib(11, 13, 0, idn, handle), METER_ERR_NO_SLOT);
    EXPECT_THAT(extra->lines, IsEmpty());
}

struct OpenFailure {
    const char* operation;
    MeterStatus expected;
    int descriptorsLeft;  // 237 keeps its slot, the others close it
};

TEST_F(GpibSession, LibraryFailuresDuringOpen) {
    const OpenFailure cases[] = {
        {"ibeos", METER_ERR_GPIB_EOS, 1},
        {"ibpad", METER_ERR_GPIB_ADDRESS, 1},
        {"ibclr", METER_ERR_DEVICE_CLEAR, 0},
        {"ibdev", METER_ERR_NO_SLOT, 0},
    };
    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.operation);
        Meter_ResetForTests();
        bus = std::make_shared<gpib::InProcessGpibBus>();
        gpib::Gpib_SetBackend(bus);
        auto dev = attach(7);
        dev->replies = {"ID"};
        bus->failNext(c.operation, gpib::EDVR);
        std::string idn;
        MeterHandle handle = 0;
        EXPECT_EQ(Meter_InitGpib(7, 13, 1, idn, handle), c.expected);
        EXPECT_EQ(Meter_LastStatus(), c.expected);
        EXPECT_EQ(bus->openDescriptors(), c.descriptorsLeft);
        EXPECT_THAT(dev->lines, IsEmpty());
    }
}

TEST_F(GpibSession, SilentMeterFailsTheIdentificationAndClosesTheSlot) {
    attach(7);  // no reply queued: the read times out
    std::string idn;
    MeterHandle handle = 0;
    EXPECT_EQ(Meter_InitGpib(7, 13, 0, idn, handle), METER_ERR_READ);
    EXPECT_EQ(bus->openDescriptors(), 0);
    EXPECT_EQ(handle, 0);
}

TEST_F(GpibSession, ArgumentChecksSendNothing) {
    auto dev = attach(7);
    std::string idn;
    MeterHandle handle = 0;
    EXPECT_EQ(Meter_InitGpib(31, 13, 0, idn, handle), -1);
    EXPECT_EQ(Meter_InitGpib(7, 13, 2, idn, handle), -2);
    EXPECT_EQ(Meter_Close(0), -1);
    EXPECT_EQ(Meter_Close(11), -1);
    EXPECT_EQ(Meter_GoToLocal(11), -1);
    EXPECT_EQ(Meter_GoToLocal(3), METER_ERR_GPIB_NOT_OPEN);
    EXPECT_THAT(dev->lines, IsEmpty());
    EXPECT_EQ(bus->openDescriptors(), 0);
}

TEST_F(GpibSession, RepliesLoseTheirLineEndAndLongerOnesAreFramingErrors) {
    auto dev = attach(7);
    dev->replies = {"ID"};
    std::string idn;
    MeterHandle handle = 0;
    ASSERT_EQ(Meter_InitGpib(7, 13, 0, idn, handle), 0);
    dev->replies = {std::string(298, 'x'), std::string(400, 'x'), "NEXT", "1", ""};
    std::string reply;
    ASSERT_EQ(Meter_Query(handle, "FULL?", reply), 0);
    EXPECT_EQ(reply, std::string(298, 'x'));
    // 300 bytes without END or line feed: the reply does not fit.
    reply = "before";
    EXPECT_EQ(Meter_Query(handle, "LONG?", reply), METER_ERR_REPLY_FRAMING);
    EXPECT_EQ(reply, "before");
    // The rest of the long reply does not leak into the next one.
    ASSERT_EQ(Meter_Query(handle, "NEXT?", reply), 0);
    EXPECT_EQ(reply, "NEXT");
    // A reply shorter than its line end gives an empty text.
    dev->replies = {};
    dev->replies.push_back("");
    ASSERT_EQ(Meter_Query(handle, "X?", reply), 0);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(Meter_GoToLocal(handle), 0);
    EXPECT_EQ(dev->locals, 1);
}

// A device that hands out scripted reads as they are: the bytes of each read
// and whether it ends with END; every read takes readMs of virtual time.
class RawGpibDevice final : public gpib::GpibDeviceModel {
  public:
    struct Read {
        std::string bytes;
        bool end;
    };
    std::deque<Read> reads;
    bool endless = false;  // after the script: 300 bytes without END, for ever
    long long readMs = 0;
    long long now = 0;
    int readCount = 0;

    void write(const std::string&) override {}
    bool read(std::string& out, std::size_t maxBytes, int, bool& end) override {
        ++readCount;
        now += readMs;
        if (reads.empty()) {
            if (!endless) return false;
            out.assign(maxBytes, 'x');
            end = false;
            return true;
        }
        out = reads.front().bytes;
        end = reads.front().end;
        reads.pop_front();
        return true;
    }
    std::uint8_t serialPoll() override { return 0; }
    bool waitForServiceRequest(int) override { return false; }
    void deviceClear() override {}
    void goToLocal() override {}
};

// A read must end with END or with the line feed; a reply cut without either
// is a framing error, as is one longer than the 300-byte buffer.
TEST_F(GpibSession, ReadsEndedByNeitherEndNorLineFeedAreFramingErrors) {
    struct Row {
        const char* name;
        std::vector<RawGpibDevice::Read> reads;
        MeterStatus expected;
        std::string reply;
    };
    const Row rows[] = {
        {"line feed and END", {{"12.5OHM\r\n", true}}, 0, "12.5OHM"},
        {"line feed without END", {{"12.5OHM\r\n", false}}, 0, "12.5OHM"},
        {"END without line feed", {{"12.5OHM..", true}}, 0, "12.5OHM"},
        {"cut: neither", {{"12.5O", false}}, METER_ERR_REPLY_FRAMING, "before"},
        {"300 bytes, then the rest",
         {{std::string(300, 'x'), false}, {"xx\r\n", true}},
         METER_ERR_REPLY_FRAMING,
         "before"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Meter_ResetForTests();
        bus = std::make_shared<gpib::InProcessGpibBus>();
        gpib::Gpib_SetBackend(bus);
        auto dev = std::make_shared<RawGpibDevice>();
        bus->attach(7, dev);
        dev->reads.push_back({"ID\r\n", true});
        std::string idn;
        MeterHandle handle = 0;
        ASSERT_EQ(Meter_InitGpib(7, 13, 0, idn, handle), 0);
        dev->reads.assign(r.reads.begin(), r.reads.end());
        std::string reply = "before";
        EXPECT_EQ(Meter_Query(handle, "Q?", reply), r.expected);
        EXPECT_EQ(reply, r.reply);
        // Nothing of the reply is left for the next query.
        EXPECT_TRUE(dev->reads.empty());
    }
}

// A reply that never ends is taken off the bus only for as long as the
// session's timeout lasts (10 s, each read taking 4 s of virtual time).
TEST_F(GpibSession, TimeoutBoundsTheWholeOfAnEndlessReply) {
    auto dev = std::make_shared<RawGpibDevice>();
    bus->attach(7, dev);
    bus->setClock([dev] { return dev->now; });
    dev->reads.push_back({"ID\r\n", true});
    std::string idn;
    MeterHandle handle = 0;
    ASSERT_EQ(Meter_InitGpib(7, gpib::T10s, 0, idn, handle), 0);
    dev->endless = true;
    dev->readMs = 4000;
    dev->readCount = 0;
    const long long start = dev->now;
    std::string reply;
    EXPECT_EQ(Meter_Query(handle, "Q?", reply), METER_ERR_REPLY_FRAMING);
    EXPECT_EQ(dev->readCount, 3);  // 4 s, 8 s, 12 s: no read starts after 10 s
    EXPECT_LE(dev->now - start, 12000);
}

// --- RS-232 -----------------------------------------------------------------------

class SerialSession : public ::testing::Test {
  protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "");
        Meter_ResetForTests();
        backend = std::make_shared<dlvtest::ScriptedSerialBackend>();
        serial::Serial_SetBackend(backend);
        peer = backend->peer;
    }
    void TearDown() override {
        Meter_ResetForTests();
        serial::Serial_SetBackend(nullptr);
    }
    MeterHandle open() {
        peer->replies.push_back("HALVORN,7418,1,2012,1");
        std::string idn;
        MeterHandle handle = 0;
        EXPECT_EQ(Meter_InitSerial(2, 9600, 1.0, idn, 0, handle), 0);
        peer->lines.clear();
        return handle;
    }
    std::shared_ptr<dlvtest::ScriptedSerialBackend> backend;
    std::shared_ptr<dlvtest::ScriptedRs232Peer> peer;
};

TEST_F(SerialSession, OpenSendsOnlyTheIdentificationQuery) {
    peer->replies.push_back("HALVORN,7418,1,2012,1");
    std::string idn;
    MeterHandle handle = 0;
    ASSERT_EQ(Meter_InitSerial(2, 9600, 1.0, idn, 0, handle), 0);
    EXPECT_EQ(idn, "HALVORN,7418,1,2012,1");
    EXPECT_THAT(peer->lines, ElementsAre("*IDN?"));
    EXPECT_EQ(Meter_InterfaceKind(), InterfaceKind::Rs232);
}

TEST_F(SerialSession, ResetSendsRstBeforeIdentifying) {
    peer->replies.push_back("ID");
    std::string idn;
    MeterHandle handle = 0;
    ASSERT_EQ(Meter_InitSerial(2, 9600, 1.0, idn, 1, handle), 0);
    EXPECT_THAT(peer->lines, ElementsAre("*RST", "*IDN?"));
}

TEST_F(SerialSession, ArgumentChecksInOrderSendNothingButSetTheInterface) {
    gpib::Gpib_SetBackend(std::make_shared<gpib::InProcessGpibBus>());
    std::string idn;
    MeterHandle handle = 0;
    struct Row {
        int port, baud;
        double timeout;
        int reset;
        MeterStatus expected;
    };
    const Row rows[] = {
        {0, 9600, 1, 0, -1},   {17, 9600, 1, 0, -1},   {1, 1199, 1, 0, -2},
        {1, 38401, 1, 0, -2},  {1, 9600, -0.1, 0, -3}, {1, 9600, 72000.5, 0, -3},
        {1, 9600, NAN, 0, -3}, {1, 9600, 1, 2, -7},    {0, 1, -1, 5, -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Meter_InitSerial(r.port, r.baud, r.timeout, idn, r.reset, handle), r.expected);
        EXPECT_EQ(Meter_InterfaceKind(), InterfaceKind::Rs232);
    }
    EXPECT_EQ(backend->opens, 0);
    EXPECT_THAT(peer->lines, IsEmpty());
    gpib::Gpib_SetBackend(nullptr);
}

TEST_F(SerialSession, ReopeningAPortKeepsTheHandleAndTakesOnlyTheNewTimeout) {
    const MeterHandle first = open();
    peer->replies.push_back("ID");
    std::string idn;
    MeterHandle second = 0;
    ASSERT_EQ(Meter_InitSerial(2, 19200, 3.5, idn, 0, second), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(backend->opens, 1);
    EXPECT_EQ(backend->lastBaud, 9600);
    EXPECT_DOUBLE_EQ(backend->lastTimeout, 3.5);
    EXPECT_EQ(Meter_Close(first), 0);
    EXPECT_EQ(Meter_Close(first), METER_ERR_PORT_NOT_OPEN);
}

TEST_F(SerialSession, FrameAnswersDecideTheCommandStatus) {
    const MeterHandle handle = open();
    struct Row {
        char answer;
        MeterStatus expected;
    };
    // Anything but ACK, NAK and EOT is a framing error, not an acceptance.
    const Row rows[] = {{'\x06', 0},
                        {'\x15', METER_ERR_NAK},
                        {'\x04', METER_ERR_EOT},
                        {'Z', METER_ERR_FRAME_ANSWER},
                        {'\x00', METER_ERR_FRAME_ANSWER},
                        {'\x02', METER_ERR_FRAME_ANSWER},
                        {'\xC6', METER_ERR_FRAME_ANSWER}};
    for (const Row& r : rows) {
        peer->frameAnswers.push_back(r.answer);
        EXPECT_EQ(Meter_WriteCommand(handle, "disp:rang 1"), r.expected) << int(r.answer);
        EXPECT_EQ(Meter_LastStatus(), r.expected);
        // A query whose frame is not acknowledged asks for no reply.
        peer->frameAnswers.push_back(r.answer);
        peer->replies.push_back("1");
        std::string reply = "before";
        const MeterStatus query = Meter_Query(handle, "S:O:C?", reply);
        EXPECT_EQ(query, r.expected) << int(r.answer);
        EXPECT_EQ(reply, r.expected == 0 ? "1" : "before");
        peer->replies.clear();
    }
    EXPECT_EQ(peer->lines.size(), 14u);
}

TEST_F(SerialSession, QueryRejectedByNakSendsNoEot) {
    const MeterHandle handle = open();
    peer->frameAnswers.push_back('\x15');
    peer->replies.push_back("UNUSED");
    std::string reply = "before";
    EXPECT_EQ(Meter_Query(handle, "BAD?", reply), METER_ERR_NAK);
    EXPECT_EQ(reply, "before");
    EXPECT_EQ(peer->replies.size(), 1u);  // the reply was never asked for
}

TEST_F(SerialSession, QueryAnsweredWithEotHasNothingToSend) {
    const MeterHandle handle = open();
    std::string reply;
    EXPECT_EQ(Meter_Query(handle, "FE?", reply), METER_ERR_EOT);
}

// The answer to EOT, byte for byte: STX, then a text that must end with
// CR LF ETX within the 299 bytes of the reply buffer.
TEST_F(SerialSession, ReplyFraming) {
    const MeterHandle handle = open();
    peer->rawReplies = true;
    struct Row {
        const char* name;
        std::string answer;  // what the meter sends after EOT
        MeterStatus expected;
        std::string reply;  // the caller's text afterwards
    };
    const Row rows[] = {
        {"text, CR LF, ETX", "\x02OK\r\n\x03", 0, "OK"},
        {"bytes before STX are dropped (a late ACK, noise)", "\x06Z\x02OK\r\n\x03", 0, "OK"},
        {"an ETX before any STX: the start byte was lost", "OK\r\n\x03", METER_ERR_REPLY_FRAMING,
         "before"},
        {"eight bytes of noise before STX are dropped", "ZZZZZZZZ\x02OK\r\n\x03", 0, "OK"},
        {"nine are a framing error", "ZZZZZZZZZ\x02OK\r\n\x03", METER_ERR_REPLY_FRAMING, "before"},
        {"empty text", "\x02\r\n\x03", 0, ""},
        {"297 characters fill the buffer", "\x02" + std::string(297, 'r') + "\r\n\x03", 0,
         std::string(297, 'r')},
        {"298 characters leave no room for ETX", "\x02" + std::string(298, 'r') + "\r\n\x03",
         METER_ERR_REPLY_FRAMING, "before"},
        {"no ETX within the buffer", "\x02" + std::string(350, 'r') + "\r\n\x03",
         METER_ERR_REPLY_FRAMING, "before"},
        {"no line end", "\x02OK\x03", METER_ERR_REPLY_FRAMING, "before"},
        {"line feed alone", "\x02OK\n\x03", METER_ERR_REPLY_FRAMING, "before"},
        {"carriage return alone", "\x02OK\r\x03", METER_ERR_REPLY_FRAMING, "before"},
        {"nothing before ETX", "\x02\x03", METER_ERR_REPLY_FRAMING, "before"},
        {"nothing to send", "\x04", METER_ERR_EOT, "before"},
        {"cut: no ETX before the meter falls silent", "\x02OK\r\n", METER_ERR_READ, "before"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        peer->replies.push_back(r.answer);
        std::string reply = "before";
        EXPECT_EQ(Meter_Query(handle, "Q?", reply), r.expected);
        EXPECT_EQ(Meter_LastStatus(), r.expected);
        EXPECT_EQ(reply, r.reply);
        // Whatever is left of a bad reply is discarded before the next frame.
        peer->replies.push_back("\x02NEXT\r\n\x03");
        ASSERT_EQ(Meter_Query(handle, "NEXT?", reply), 0);
        EXPECT_EQ(reply, "NEXT");
    }
}

// The port timeout bounds the whole answer to a frame and the whole reply,
// however the bytes are spread over it (virtual time).
TEST_F(SerialSession, TimeoutIsADeadlineForTheWholeReply) {
    struct Row {
        const char* name;
        long long byteDelayMs;
        std::string reply;
        MeterStatus expected;
        long long elapsedMs;  // virtual time of the query
    };
    // Each row: a 2 s timeout. The query takes the acknowledge (one byte),
    // then start byte, text, CR LF, ETX and the closing byte.
    const Row rows[] = {
        {"bytes every 10 ms", 10, "1.234OHM", 0, 10 * 14},
        {"a byte every 1.5 s", 1500, "1.234OHM", METER_ERR_READ, 1500 + 2000},
        {"a long reply that needs more than 2 s", 10, std::string(290, '7'), METER_ERR_READ,
         10 + 2000},
        {"the acknowledge comes after the timeout", 2500, "1", METER_ERR_READ, 2000},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Meter_ResetForTests();
        backend = std::make_shared<dlvtest::ScriptedSerialBackend>();
        serial::Serial_SetBackend(backend);
        peer = backend->peer;
        peer->replies.push_back("ID");
        std::string idn;
        MeterHandle handle = 0;
        ASSERT_EQ(Meter_InitSerial(2, 9600, 2.0, idn, 0, handle), 0);
        peer->byteDelayMs = r.byteDelayMs;
        peer->replies.push_back(r.reply);
        const long long start = backend->now;
        std::string reply;
        EXPECT_EQ(Meter_Query(handle, "FE?", reply), r.expected);
        EXPECT_EQ(backend->now - start, r.elapsedMs);
        // The port keeps its own timeout for the next exchange.
        EXPECT_DOUBLE_EQ(backend->lastTimeout, 2.0);
    }
}

TEST_F(SerialSession, InputIsDiscardedBeforeEachFrameAndBeforeEot) {
    const MeterHandle handle = open();
    const int before = peer->discards;
    peer->replies.push_back("1");
    std::string reply;
    ASSERT_EQ(Meter_Query(handle, "S:O:C?", reply), 0);
    EXPECT_EQ(peer->discards - before, 2);
    ASSERT_EQ(Meter_WriteCommand(handle, "IN"), 0);
    EXPECT_EQ(peer->discards - before, 3);
}

TEST_F(SerialSession, ClosedPortFailsEveryWrite) {
    const MeterHandle handle = open();
    serial::Serial_SetBackend(std::make_shared<dlvtest::ScriptedSerialBackend>());
    // The port of the session is gone with the old back end: writes fail.
    EXPECT_EQ(Meter_WriteCommand(handle, "IN"), METER_ERR_WRITE);
    std::string reply;
    EXPECT_EQ(Meter_Query(handle, "FE?", reply), METER_ERR_WRITE);
    // An unknown handle is not range-checked by the primitives.
    EXPECT_EQ(Meter_WriteCommand(99, "IN"), METER_ERR_WRITE);
}

// --- sessions over both links ------------------------------------------------------

// A GPIB meter at address 7 and an RS-232 meter on port 2, side by side.
class MixedLinks : public ::testing::Test {
  protected:
    void SetUp() override {
        std::setlocale(LC_ALL, "");
        Meter_ResetForTests();
        bus = std::make_shared<gpib::InProcessGpibBus>();
        gpib::Gpib_SetBackend(bus);
        gpibMeter = std::make_shared<dlvtest::ScriptedGpibDevice>();
        bus->attach(7, gpibMeter);
        serialBackend = std::make_shared<dlvtest::ScriptedSerialBackend>();
        serial::Serial_SetBackend(serialBackend);
        serialMeter = serialBackend->peer;
    }
    void TearDown() override {
        Meter_ResetForTests();
        gpib::Gpib_SetBackend(nullptr);
        serial::Serial_SetBackend(nullptr);
    }
    MeterHandle open(InterfaceKind link) {
        std::string idn;
        MeterHandle handle = 0;
        if (link == InterfaceKind::Gpib) {
            gpibMeter->replies.push_back("GPIB METER");
            EXPECT_EQ(Meter_InitGpib(7, gpib::T10s, 0, idn, handle), 0);
        } else {
            serialMeter->replies.push_back("SERIAL METER");
            EXPECT_EQ(Meter_InitSerial(2, 9600, 1.0, idn, 0, handle), 0);
        }
        return handle;
    }
    std::vector<std::string>& linesOf(InterfaceKind link) {
        return link == InterfaceKind::Gpib ? gpibMeter->lines : serialMeter->lines;
    }
    void clearLines() {
        gpibMeter->lines.clear();
        serialMeter->lines.clear();
    }
    // Queries, aborts and closes a session: every step goes over its own link
    // and reaches only its own meter.
    void expectWorkingSession(MeterHandle handle, InterfaceKind link, const std::string& idn) {
        const InterfaceKind other =
            link == InterfaceKind::Gpib ? InterfaceKind::Rs232 : InterfaceKind::Gpib;
        clearLines();
        std::string reply;
        if (link == InterfaceKind::Gpib) {
            gpibMeter->replies.insert(gpibMeter->replies.end(), {idn, "0", "0"});
        } else {
            serialMeter->replies.push_back(idn);
        }
        EXPECT_EQ(Meter_Query(handle, "*IDN?", reply), 0);
        EXPECT_EQ(reply, idn);
        // Abort reads the status registers back only over GPIB.
        EXPECT_EQ(Meter_Abort(handle), 0);
        if (link == InterfaceKind::Gpib) {
            EXPECT_THAT(linesOf(link), ElementsAre("*IDN?", "AB", "S:O:C?", ":STAT:QUES?"));
        } else {
            EXPECT_THAT(linesOf(link), ElementsAre("*IDN?", "AB"));
        }
        EXPECT_THAT(linesOf(other), IsEmpty());
        EXPECT_EQ(Meter_Close(handle), 0);
        EXPECT_EQ(Meter_Close(handle),
                  link == InterfaceKind::Gpib ? METER_ERR_GPIB_NOT_OPEN : METER_ERR_PORT_NOT_OPEN);
    }

    std::shared_ptr<gpib::InProcessGpibBus> bus;
    std::shared_ptr<dlvtest::ScriptedGpibDevice> gpibMeter;
    std::shared_ptr<dlvtest::ScriptedSerialBackend> serialBackend;
    std::shared_ptr<dlvtest::ScriptedRs232Peer> serialMeter;
};

TEST_F(MixedLinks, AFailedOpenOverTheOtherLinkLeavesAWorkingSessionWorking) {
    struct Row {
        const char* name;
        InterfaceKind working;                 // the link of the open session
        std::function<MeterStatus()> attempt;  // an open over the other link
        MeterStatus expected;
    };
    std::string idn;
    MeterHandle ignored = 0;
    const Row rows[] = {
        {"serial port out of range", InterfaceKind::Gpib,
         [&] { return Meter_InitSerial(99, 9600, 1.0, idn, 0, ignored); }, -1},
        // Takes a slot, then the meter does not answer "*IDN?".
        {"silent serial meter", InterfaceKind::Gpib,
         [&] { return Meter_InitSerial(2, 9600, 1.0, idn, 0, ignored); }, METER_ERR_EOT},
        {"GPIB address out of range", InterfaceKind::Rs232,
         [&] { return Meter_InitGpib(31, gpib::T10s, 0, idn, ignored); }, -1},
        // Takes a slot and a device, then nobody listens at the address.
        {"nobody at the GPIB address", InterfaceKind::Rs232,
         [&] { return Meter_InitGpib(8, gpib::T10s, 0, idn, ignored); }, METER_ERR_WRITE},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Meter_ResetForTests();
        const MeterHandle handle = open(r.working);
        EXPECT_EQ(r.attempt(), r.expected);
        EXPECT_NE(Meter_InterfaceKind(), r.working);  // the kind of the last attempt
        expectWorkingSession(handle, r.working, "STILL HERE");
    }
    EXPECT_EQ(bus->openDescriptors(), 0);
}

TEST_F(MixedLinks, ASecondSessionOverTheOtherLinkTakesItsOwnSlot) {
    for (const InterfaceKind first : {InterfaceKind::Gpib, InterfaceKind::Rs232}) {
        SCOPED_TRACE(first == InterfaceKind::Gpib ? "GPIB first" : "RS-232 first");
        const InterfaceKind second =
            first == InterfaceKind::Gpib ? InterfaceKind::Rs232 : InterfaceKind::Gpib;
        Meter_ResetForTests();
        const MeterHandle older = open(first);
        const MeterHandle newer = open(second);
        EXPECT_NE(older, newer);
        // Both work; closing the older one, as the program does after a
        // switch, leaves the newer one working.
        expectWorkingSession(older, first, "OLDER");
        expectWorkingSession(newer, second, "NEWER");
    }
    EXPECT_EQ(bus->openDescriptors(), 0);
}

// A command text with a control byte (which would end or break the frame)
// or longer than the command buffer is refused on either link, and nothing
// goes on the wire.
TEST_F(MixedLinks, CommandTextsThatWouldBreakTheFramingAreRefused) {
    struct Row {
        const char* name;
        std::string text;
        MeterStatus expected;
    };
    const Row rows[] = {
        {"ETX inside",
         "DAT:SEL:NAME A\x03"
         "B",
         METER_ERR_COMMAND_CONTROL},
        {"line feed inside", "IN\nAB", METER_ERR_COMMAND_CONTROL},
        {"tab", "DAT:SEL:NAME\tA", METER_ERR_COMMAND_CONTROL},
        {"NUL", std::string("IN\0", 3), METER_ERR_COMMAND_CONTROL},
        {"DEL", "IN\x7F", METER_ERR_COMMAND_CONTROL},
        {"line longer than the buffer", std::string(300, 'A'), METER_ERR_COMMAND_LENGTH},
        {"299 characters fit", std::string(299, 'A'), 0},
        {"8-bit text passes", "DAT:SEL:NAME M\xE4ssung", 0},
    };
    for (const InterfaceKind link : {InterfaceKind::Gpib, InterfaceKind::Rs232}) {
        Meter_ResetForTests();
        const MeterHandle handle = open(link);
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(link == InterfaceKind::Gpib ? "GPIB: " : "RS-232: ") + r.name);
            clearLines();
            const std::size_t written = serialBackend->written;
            EXPECT_EQ(Meter_WriteCommand(handle, r.text), r.expected);
            EXPECT_EQ(Meter_LastStatus(), r.expected);
            if (link == InterfaceKind::Gpib) {
                gpibMeter->replies.push_back("1");
            } else {
                serialMeter->replies.push_back("1");
            }
            std::string reply = "before";
            EXPECT_EQ(Meter_Query(handle, r.text, reply), r.expected);
            if (r.expected != 0) {
                EXPECT_EQ(reply, "before");
                EXPECT_THAT(linesOf(link), IsEmpty());
                EXPECT_EQ(serialBackend->written, written);
                gpibMeter->replies.clear();
                serialMeter->replies.clear();
            } else {
                EXPECT_THAT(linesOf(link), ElementsAre(r.text, r.text));
            }
        }
    }
}

// Each failure has a text of its own: the framing errors, the refused
// command texts, and the serial port's errors (which no longer share numbers
// with argument codes, apart from -3 for a port that is not open).
TEST(StatusTexts, EveryFailureSaysWhatHappened) {
    struct Row {
        MeterStatus status;
        const char* saying;  // a part of the text
    };
    const Row rows[] = {
        {METER_ERR_FRAME_ANSWER, "other than ACK"},
        {METER_ERR_REPLY_FRAMING, "line end"},
        {METER_ERR_COMMAND_CONTROL, "control character"},
        {METER_ERR_COMMAND_LENGTH, "longer than the command buffer"},
        {METER_ERR_REPLY_UNREADABLE, "could not be read"},
        {SERIAL_ERR_OPEN_FAILED, "could not be opened"},
        {SERIAL_ERR_BAD_PORT, "no device"},
        {SERIAL_ERR_CONFIG, "baud rate"},
        {SERIAL_ERR_TIMEOUT, "in time"},
        {SERIAL_ERR_IO, "I/O error"},
        {SERIAL_ERR_GONE, "vanished"},
        {SERIAL_ERR_GENERIC, "serial port error"},
        {SERIAL_ERR_NOT_OPEN, "not open"},
        {-4, "argument out of range"},
        // Texts shown as they are, unchanged.
        {METER_ERR_READ, "read from the meter failed or timed out"},
        {METER_ERR_TCOMP, "T-Comp.Error"},
        {METER_ERR_MEAS_U_OVER, "Meas.U-Over"},
    };
    std::set<std::string> texts;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.status);
        const std::string text = Meter_StatusText(r.status);
        EXPECT_THAT(text, ::testing::HasSubstr(r.saying));
        EXPECT_TRUE(texts.insert(text).second) << "shared text: " << text;
    }
    for (const Row& r : rows) {
        if (r.status < -20) {
            EXPECT_THAT(Meter_StatusText(r.status),
                        ::testing::Not(::testing::HasSubstr("argument")));
        }
    }
    // A status belongs to at most one failure class, so a caller that asks
    // one class after another never counts an exchange twice.
    for (MeterStatus status = -120; status <= 400; ++status) {
        const int classes = int(Meter_IsLinkFailure(status)) + int(Meter_IsFramingError(status)) +
                            int(Meter_IsRefusal(status)) + int(Meter_IsReplyUnreadable(status));
        EXPECT_LE(classes, 1) << status;
    }
}

// A port that cannot be opened fails the open with the serial error of its
// own, which reads as such and guesses at no cause (the serial layer's open
// problem names the one the system reported).
TEST_F(SerialSession, APortThatCannotBeOpenedFailsTheOpenWithItsOwnText) {
    backend->openError = SERIAL_ERR_OPEN_FAILED;
    std::string idn;
    MeterHandle handle = 0;
    const MeterStatus status = Meter_InitSerial(2, 9600, 1.0, idn, 0, handle);
    EXPECT_EQ(status, SERIAL_ERR_OPEN_FAILED);
    EXPECT_LT(status, -20);
    EXPECT_STREQ(Meter_StatusText(status), "the serial port could not be opened");
    EXPECT_EQ(backend->written, 0u);
}

}  // namespace
