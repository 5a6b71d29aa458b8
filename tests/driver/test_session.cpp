// Sessions and the two primitives: the open sequences on the wire, the slot
// table, close codes, and the RS-232 framing against a scripted peer.
#include <clocale>
#include <cmath>
#include <functional>
#include <memory>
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

TEST_F(GpibSession, RepliesLoseTheirLineEndAndAreCutAt298Characters) {
    auto dev = attach(7);
    dev->replies = {"ID"};
    std::string idn;
    MeterHandle handle = 0;
    ASSERT_EQ(Meter_InitGpib(7, 13, 0, idn, handle), 0);
    dev->replies = {std::string(400, 'x'), "NEXT", "1", ""};
    std::string reply;
    ASSERT_EQ(Meter_Query(handle, "LONG?", reply), 0);
    EXPECT_EQ(reply, std::string(298, 'x'));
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
    const Row rows[] = {{'\x06', 0}, {'\x15', METER_ERR_NAK}, {'\x04', METER_ERR_EOT}, {'Z', 0}};
    for (const Row& r : rows) {
        peer->frameAnswers.push_back(r.answer);
        EXPECT_EQ(Meter_WriteCommand(handle, "disp:rang 1"), r.expected) << int(r.answer);
        EXPECT_EQ(Meter_LastStatus(), r.expected);
    }
    EXPECT_EQ(peer->lines.size(), 4u);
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

TEST_F(SerialSession, LongReplyIsCutAt299BytesThenLosesTwoCharacters) {
    const MeterHandle handle = open();
    peer->replies.push_back(std::string(350, 'r'));
    std::string reply;
    ASSERT_EQ(Meter_Query(handle, "LONG?", reply), 0);
    EXPECT_EQ(reply, std::string(297, 'r'));
    // What is left of it is discarded before the next frame.
    peer->replies.push_back("OK");
    ASSERT_EQ(Meter_Query(handle, "NEXT?", reply), 0);
    EXPECT_EQ(reply, "OK");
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

}  // namespace
