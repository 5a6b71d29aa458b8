// The two links from the meter's side: RS-232 framing with its faults, and
// the GPIB device with the status byte and service request sequences the
// driver's fetch relies on.

#include "metersim/gpib_device.h"
#include "metersim/rs232_link.h"
#include "sim_fixture.h"

namespace simtest {
namespace {

const std::string STX = "\x02", ETX = "\x03", EOT = "\x04", ACK = "\x06", NAK = "\x15";

std::string frame(const std::string& text) {
    return STX + text + "\n" + ETX;
}
std::string replyFrame(const std::string& text) {
    return STX + text + "\r\n" + ETX;
}

class Rs232 : public SimFixture {
  protected:
    void SetUp() override {
        SimFixture::SetUp();
        link = std::make_unique<metersim::Rs232Link>(*meter);
    }
    std::unique_ptr<metersim::Rs232Link> link;
};

TEST_F(Rs232, QueryExchangeFromFrameToClosingByte) {
    struct Row {
        std::string in;
        std::string out;
    };
    const Row rows[] = {
        {frame("*IDN?"), ACK},
        {EOT, replyFrame("DELVAMETRA,7418 MILLIOHMMETER,741800123,F0905-V2.10,HW 3.1")},
        {ACK, EOT},                  // the closing byte
        {EOT, EOT},                  // nothing more to send
        {frame("REG:OUTP 5"), ACK},  // a command: accepted, no reply
        {EOT, EOT},
        {frame("NO:SUCH:COMMAND"), NAK},  // rejected
        {frame("REG:OUTP 9"), NAK},       // parameter out of range
        {frame("FE?"), ACK},              // accepted, but no value yet
        {EOT, EOT},
        {"\x17junk\x7f", ""},  // noise between frames is ignored
        {frame("REG:OUTP?"), ACK},
        {EOT, replyFrame("5")},
        {NAK, replyFrame("5")},  // asked again after a bad reception
        {ACK, EOT},
        {ACK, ""},  // a stray ACK gets nothing
    };
    for (const Row& r : rows) EXPECT_EQ(link->receive(r.in), r.out) << r.in;
}

TEST_F(Rs232, AFrameSplitAcrossReadsAndABrokenFrame) {
    EXPECT_EQ(link->receive("\x02*ID"), "");
    EXPECT_EQ(link->receive("N?"), "");
    EXPECT_EQ(link->receive("\n"), "");
    EXPECT_EQ(link->receive(ETX + EOT),
              ACK + replyFrame(meter->execute("*IDN?") ? meter->takeReply() : ""));
    // A new STX inside a frame starts the frame again.
    EXPECT_EQ(link->receive("\x02REG:OU\x02REG:OUTP 3\n\x03"), ACK);
    EXPECT_EQ(ask("REG:OUTP?"), "3");
    // A reply not asked for is gone when the next frame comes.
    EXPECT_EQ(link->receive(frame("REG:OUTP?") + frame("REG:OUTP 2") + EOT), ACK + ACK + EOT);
}

TEST_F(Rs232, InjectedFaults) {
    link->faults().nak = 1;
    EXPECT_EQ(link->receive(frame("REG:OUTP 6")), NAK);
    EXPECT_EQ(ask("REG:OUTP?"), "0");  // not executed
    link->faults().eot = 1;
    EXPECT_EQ(link->receive(frame("REG:OUTP 6")), EOT);
    link->faults().silence = 1;
    EXPECT_EQ(link->receive(frame("REG:OUTP 6")), "");
    EXPECT_EQ(ask("REG:OUTP?"), "0");
    EXPECT_EQ(link->receive(frame("REG:OUTP 6")), ACK);  // the faults were used up

    link->faults().garbage = 1;
    std::string out = link->receive(frame("REG:OUTP 1"));
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out.back(), '\x06');
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        EXPECT_GE(static_cast<unsigned char>(out[i]), 0x80u);
    }

    link->faults().cut = 1;
    EXPECT_EQ(link->receive(frame("*IDN?")), ACK);
    std::string cut = link->receive(EOT);
    EXPECT_EQ(cut.find('\x03'), std::string::npos);
    EXPECT_EQ(cut.substr(0, 5), STX + "DELV");
    EXPECT_EQ(link->receive(ACK), "");  // no closing byte after a cut reply

    link->faults().dropAfter = 2;
    EXPECT_EQ(link->receive(frame("REG:OUTP 1")), ACK);
    EXPECT_EQ(link->receive(frame("REG:OUTP 2")), ACK);
    EXPECT_EQ(link->receive(frame("REG:OUTP 3")), "");
    EXPECT_EQ(link->receive(EOT), "");
    EXPECT_TRUE(link->faults().dropped);
    link->faults().reset();
    EXPECT_EQ(link->receive(frame("REG:OUTP?") + EOT), ACK + replyFrame("2"));
}

TEST_F(Rs232, PolledFetchAsTheDriverDoesIt) {
    metersim::ResistanceUnderTest r;
    r.sequence = metersim::parseSampleList("1.5,open");
    meter->setResistance(r);
    auto query = [&](const std::string& q) {
        EXPECT_EQ(link->receive(frame(q)), ACK) << q;
        std::string out = link->receive(EOT);
        link->receive(ACK);
        if (out == EOT) return std::string("<EOT>");
        return out.substr(1, out.size() - 4);
    };
    EXPECT_EQ(link->receive(frame("IN")), ACK);
    EXPECT_EQ(query("S:O:C?"), "16");
    clock->advance(100);
    EXPECT_EQ(query("S:O:C?"), "256");
    EXPECT_EQ(query("FE?"), "1.5000OHM");
    EXPECT_EQ(link->receive(frame("IN")), ACK);
    clock->advance(100);
    EXPECT_EQ(query("S:O:C?"), "256");
    EXPECT_EQ(query("FE?"), ">>>");
    EXPECT_EQ(query(":STAT:QUES:FRES?"), "40");
}

class Gpib : public SimFixture {
  protected:
    void SetUp() override {
        SimFixture::SetUp();
        dev = std::make_unique<metersim::GpibDevice>(*meter);
    }
    // Write a query, read the reply up to LF with END, line end removed.
    std::string query(const std::string& q) {
        dev->write(q + "\n");
        std::string out;
        bool end = false;
        if (!dev->read(out, 300, '\n', end)) return "<timeout>";
        EXPECT_TRUE(end) << q;
        EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
        return out.substr(0, out.size() - 2);
    }
    void open() {
        EXPECT_EQ(query("*IDN?").substr(0, 10), "DELVAMETRA");
        dev->write("STAT:OPER:ENAB 256\n");
        dev->write("STAT:QUES:ENAB 528\n");
        dev->write("*SRE 136\n");
    }
    std::unique_ptr<metersim::GpibDevice> dev;
};

TEST_F(Gpib, ReadEndsAtLineFeedWithEnd) {
    dev->write("REG:OUTP 5\n");
    std::string out;
    bool end = true;
    EXPECT_FALSE(dev->read(out, 300, '\n', end));  // nothing to send
    dev->write("REG:OUTP?\r\n");
    EXPECT_TRUE(dev->read(out, 2, -1, end));
    EXPECT_EQ(out, "5\r");
    EXPECT_FALSE(end);
    EXPECT_TRUE(dev->read(out, 300, '\n', end));
    EXPECT_EQ(out, "\n");
    EXPECT_TRUE(end);
}

TEST_F(Gpib, ValueReadyRequestsServiceAndThePollTakesItBack) {
    open();
    EXPECT_EQ(dev->serialPoll(), 0x00);
    dev->write("IN\n");
    EXPECT_TRUE(dev->waitForServiceRequest(10000));
    EXPECT_EQ(clock->nowMs(), 1100);  // the measurement took 100 ms
    EXPECT_EQ(dev->serialPoll(), 0xC0);
    EXPECT_EQ(dev->serialPoll(), 0x80);  // request taken back, summary still set
    EXPECT_FALSE(dev->waitForServiceRequest(0));
    EXPECT_EQ(query("S:O:C?"), "256");
    EXPECT_EQ(query("FE?"), "1.2345OHM");
    EXPECT_EQ(dev->serialPoll(), 0x00);  // fetching took the event back
}

TEST_F(Gpib, EveryValueOfAContinuousMeasurementRequestsServiceAgain) {
    open();
    dev->write("init:cont on\n");
    dev->write("IN\n");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(dev->waitForServiceRequest(10000)) << i;
        EXPECT_EQ(dev->serialPoll(), 0xC0) << i;
        EXPECT_EQ(query("S:O:C?"), "272");
        EXPECT_EQ(query("FE?"), "1.2345OHM");
    }
    EXPECT_EQ(clock->nowMs(), 1300);
    // Not fetched: the next value asks again all the same.
    ASSERT_TRUE(dev->waitForServiceRequest(10000));
    EXPECT_EQ(dev->serialPoll(), 0xC0);
    ASSERT_TRUE(dev->waitForServiceRequest(10000));
    EXPECT_EQ(dev->serialPoll(), 0xC0);
}

TEST_F(Gpib, AFaultedMeasurementShowsTheQuestionableSummary) {
    metersim::ResistanceUnderTest r;
    r.sequence = metersim::parseSampleList("fault:08,1.0");
    meter->setResistance(r);
    open();
    dev->write("IN\n");
    ASSERT_TRUE(dev->waitForServiceRequest(10000));
    EXPECT_EQ(dev->serialPoll(), 0xC8);
    EXPECT_EQ(query("S:O:C?"), "256");
    EXPECT_EQ(query(":STAT:QUES?"), "512");
    EXPECT_EQ(query(":STAT:QUES:FRES?"), "08");
    EXPECT_EQ(dev->serialPoll(), 0x80);
    // The abort path: "AB", both registers read, a poll to take back a request.
    dev->write("AB\n");
    query("S:O:C?");
    query(":STAT:QUES?");
    dev->serialPoll();
    dev->write("IN\n");
    ASSERT_TRUE(dev->waitForServiceRequest(10000));
    EXPECT_EQ(dev->serialPoll(), 0xC0);
    EXPECT_EQ(query("FE?"), "1.0000OHM");
}

TEST_F(Gpib, WaitingWithoutAMeasurementTimesOutOnTheMetersClock) {
    open();
    EXPECT_FALSE(dev->waitForServiceRequest(250));
    EXPECT_EQ(clock->nowMs(), 1250);
    // Without the service request enable nothing is requested.
    dev->write("*SRE 0\n");
    dev->write("IN\n");
    EXPECT_FALSE(dev->waitForServiceRequest(1000));
    EXPECT_EQ(query("S:O:C?"), "256");
}

TEST_F(Gpib, MessageAvailableEventStatusAndDeviceClear) {
    open();
    dev->write("*IDN?\n");
    EXPECT_EQ(dev->serialPoll(), 0x10);
    dev->deviceClear();
    EXPECT_EQ(dev->serialPoll(), 0x00);
    std::string out;
    bool end = false;
    EXPECT_FALSE(dev->read(out, 300, '\n', end));
    // An error with the event status enable set shows ESB and asks for service.
    dev->write("*ESE 32\n");
    dev->write("*SRE 32\n");
    dev->write("BAD:HEADER\n");
    EXPECT_TRUE(dev->waitForServiceRequest(0));
    EXPECT_EQ(dev->serialPoll(), 0x60);
    EXPECT_EQ(query("*ESR?"), "32");
    EXPECT_EQ(dev->serialPoll(), 0x00);
    dev->goToLocal();
    EXPECT_FALSE(meter->remote());
}

TEST_F(Gpib, InjectedFaults) {
    dev->faults().silence = 1;
    EXPECT_EQ(query("*IDN?"), "<timeout>");
    dev->faults().cut = 1;
    dev->write("*IDN?\n");
    std::string out;
    bool end = true;
    ASSERT_TRUE(dev->read(out, 300, '\n', end));
    EXPECT_FALSE(end);
    EXPECT_EQ(out.find('\n'), std::string::npos);
    EXPECT_FALSE(dev->read(out, 300, '\n', end));
    dev->faults().garbage = 1;
    dev->write("REG:OUTP?\n");
    ASSERT_TRUE(dev->read(out, 300, '\n', end));
    EXPECT_NE(out, "0\r\n");
    EXPECT_EQ(out.substr(out.size() - 3), "0\r\n");
    dev->faults().dropAfter = 1;
    EXPECT_EQ(query("REG:OUTP?"), "0");
    EXPECT_EQ(query("REG:OUTP?"), "<timeout>");
    dev->write("IN\n");
    EXPECT_FALSE(dev->waitForServiceRequest(1000));
}

}  // namespace
}  // namespace simtest
