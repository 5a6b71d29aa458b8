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

    // One command refused for as long as the fault is set, the others taken.
    ASSERT_TRUE(metersim::parseLinkFaults("nak-on=reg:outp?", link->faults()));
    EXPECT_EQ(link->receive(frame("REG:OUTP?")), NAK);
    EXPECT_EQ(link->receive(frame("reg:outp?")), NAK);
    EXPECT_EQ(link->receive(frame("REG:OUTP 4")), ACK);
    EXPECT_FALSE(metersim::parseLinkFaults("nak-on=", link->faults()));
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

// Each random fault class placed on one query frame: what the PC sees, what
// the meter did, and how long the front end is told to hold the answer back.
TEST_F(Rs232, EachRandomFaultClassOnAQuery) {
    using metersim::ChaosFault;
    constexpr int TIMEOUT = 2000;
    struct Row {
        ChaosFault fault;
        std::string ack;   // the answer to the frame
        int ackDelayMs;    // the front end holds it back this long
        bool executed;     // the meter ran the frame
        int replyDelayMs;  // the reply held back this long
        bool pulled;       // the front end is asked to pull the cable
    };
    const Row rows[] = {
        {ChaosFault::Nak, NAK, 0, false, 0, false},
        {ChaosFault::MissingAck, "", 0, false, 0, false},
        {ChaosFault::LateReply, ACK, 0, true, TIMEOUT * 6 / 10, false},
        {ChaosFault::CutReply, ACK, 0, true, 0, false},
        {ChaosFault::JunkByte, "<junk>" + ACK, 0, true, 0, false},
        {ChaosFault::DroppedByte, ACK, 0, true, 0, false},
        {ChaosFault::Stall, ACK, TIMEOUT * 3 / 2, true, 0, false},
        {ChaosFault::PulledCable, "", 0, false, 0, true},
    };
    const std::string whole = replyFrame("5");
    for (const Row& r : rows) {
        const char* name = metersim::chaosFaultName(r.fault);
        SetUp();
        link->chaos().timeoutMs = TIMEOUT;
        EXPECT_EQ(link->receive(frame("REG:OUTP 5")), ACK);
        link->chaos().next = r.fault;
        std::string ack = link->receive(frame("REG:OUTP?"));
        if (r.ack.rfind("<junk>", 0) == 0) {
            ASSERT_GE(ack.size(), 2u) << name;
            EXPECT_GE(static_cast<unsigned char>(ack[0]), 0x80u) << name;
            ack = "<junk>" + ack.substr(ack.size() - 1);
        }
        EXPECT_EQ(ack, r.ack) << name;
        EXPECT_EQ(link->takeDelayMs(), r.ackDelayMs) << name;
        EXPECT_EQ(link->takePullRequest(), r.pulled) << name;
        EXPECT_FALSE(link->takePullRequest()) << name;  // taken once

        const std::string reply = link->receive(EOT);
        if (!r.executed) {
            EXPECT_EQ(reply, EOT) << name;  // nothing to send
        } else if (r.fault == ChaosFault::CutReply) {
            EXPECT_EQ(reply, whole.substr(0, whole.size() / 2)) << name;
        } else if (r.fault == ChaosFault::DroppedByte) {
            ASSERT_EQ(reply.size(), whole.size() - 1) << name;
            std::size_t i = 0;  // the rest of the bytes in order
            while (i < reply.size() && reply[i] == whole[i]) ++i;
            EXPECT_EQ(reply.substr(i), whole.substr(i + 1)) << name;
        } else {
            EXPECT_EQ(reply, whole) << name;
        }
        EXPECT_EQ(link->takeDelayMs(), r.replyDelayMs) << name;
        link->receive(ACK);

        // The class was counted once, and only it.
        EXPECT_EQ(link->chaos().injected[static_cast<std::size_t>(r.fault)], 1) << name;
        EXPECT_EQ(link->chaos().total(), 1) << name;
        // The link works normally afterwards.
        EXPECT_EQ(link->receive(frame("REG:OUTP?") + EOT), ACK + whole) << name;
    }
}

// A reply fault drawn for a frame without a reply waits for the next frame
// that has one, so every class is served however the traffic looks.
TEST_F(Rs232, AReplyFaultWaitsForAFrameWithAReply) {
    link->chaos().next = metersim::ChaosFault::CutReply;
    EXPECT_EQ(link->receive(frame("REG:OUTP 5")), ACK);
    EXPECT_EQ(link->chaos().total(), 0);
    EXPECT_EQ(link->receive(frame("REG:OUTP?")), ACK);
    EXPECT_EQ(link->receive(EOT), STX + "5");  // half of the five bytes
    EXPECT_EQ(link->chaos().injected[static_cast<std::size_t>(metersim::ChaosFault::CutReply)], 1);
}

TEST_F(Rs232, RandomFaultsAreSeededAndFollowTheRate) {
    struct Row {
        const char* option;
        bool ok;
        int rate;
    };
    const Row rows[] = {{"7", true, 50}, {"7:20", true, 20},  {"7:1", false, 0}, {"7:", false, 0},
                        {"x", false, 0}, {"7:20x", false, 0}, {"", false, 0}};
    for (const Row& r : rows) {
        metersim::Chaos c;
        EXPECT_EQ(metersim::parseChaos(r.option, c), r.ok) << r.option;
        if (r.ok) {
            EXPECT_EQ(c.rate, r.rate) << r.option;
        }
        EXPECT_EQ(c.on, r.ok) << r.option;
    }

    // Ten thousand query transactions at one fault per 20: the same seed
    // gives the same faults, another seed others, and every class comes up.
    auto run = [&](const char* option) {
        SetUp();
        EXPECT_TRUE(metersim::parseChaos(option, link->chaos()));
        std::string wire;
        for (int i = 0; i < 10000; ++i) {
            wire += link->receive(frame("REG:OUTP?"));
            wire += link->receive(EOT);
            wire += link->receive(ACK);
            if (link->takePullRequest()) wire += "<pulled>";
        }
        return std::make_pair(wire, link->chaos().injected);
    };
    const auto a = run("11:20");
    const auto b = run("11:20");
    const auto c = run("12:20");
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
    EXPECT_NE(a.first, c.first);
    long total = 0;
    for (long n : a.second) {
        EXPECT_GE(n, 20);  // about 62 each
        total += n;
    }
    EXPECT_GT(total, 400);  // about 500
    EXPECT_LT(total, 600);
}

// What a client could record: every fetched value with its running number,
// every logger record with block, memory number, date and time; a reply the
// PC did not acknowledge is not served.
TEST_F(Rs232, ServedValuesAreThoseThePcTook) {
    metersim::ResistanceUnderTest r;
    r.sequence = metersim::parseSampleList("1.5,1.25");
    meter->setResistance(r);
    auto query = [&](const std::string& q) {
        std::string out = link->receive(frame(q));
        out += link->receive(EOT);
        return out + link->receive(ACK);
    };
    EXPECT_EQ(link->receive(frame("DAT:STAT 1") + frame("IN")), ACK + ACK);
    clock->advance(100);
    EXPECT_EQ(query("FE?"), ACK + replyFrame("1.5000OHM") + EOT);
    // Fetched again before the next value is complete: the same value again.
    EXPECT_EQ(query("fe?"), ACK + replyFrame("1.5000OHM") + EOT);
    link->chaos().next = metersim::ChaosFault::CutReply;
    query("FE?");  // cut: the PC does not acknowledge it
    EXPECT_EQ(query("REG:OUTP?"), ACK + replyFrame("0") + EOT);  // not a served value
    EXPECT_EQ(link->receive(frame("IN")), ACK);
    clock->advance(100);
    EXPECT_EQ(query("DV? 0,1"), ACK +
                                    replyFrame("1.5000OHM,05,03,2013,08,04,09,10,"
                                               "1.2500OHM,05,03,2013,08,04,09,20,"
                                               "EMPTY,00,00,0000,00,00,00,00,"
                                               "EMPTY,00,00,0000,00,00,00,00,"
                                               "EMPTY,00,00,0000,00,00,00,00,"
                                               "EMPTY,00,00,0000,00,00,00,00,"
                                               "EMPTY,00,00,0000,00,00,00,00") +
                                    EOT);
    EXPECT_EQ(link->receive(frame("DAT:DATA:FRES? 0,2") + EOT + ACK),
              ACK + replyFrame("1.2500OHM") + EOT);

    const std::vector<metersim::ServedValue> served = link->takeServed();
    ASSERT_EQ(served.size(), 2u + 7u + 1u);
    EXPECT_TRUE(served[0].fetch);
    EXPECT_EQ(served[0].sequence, 1);
    EXPECT_EQ(served[0].value, "1.5000OHM");
    EXPECT_EQ(served[0].meterMs, 1100);
    EXPECT_TRUE(served[1].fetch);
    EXPECT_EQ(served[1].sequence, 2);
    EXPECT_EQ(served[1].value, "1.5000OHM");
    for (int i = 0; i < 7; ++i) {
        const metersim::ServedValue& v = served[2 + static_cast<std::size_t>(i)];
        EXPECT_FALSE(v.fetch);
        EXPECT_EQ(v.block, 0);
        EXPECT_EQ(v.memory, 1 + i);
    }
    EXPECT_EQ(served[2].value, "1.5000OHM");
    EXPECT_EQ(served[2].date, "05,03,2013");
    EXPECT_EQ(served[2].time, "08,04,09,10");
    EXPECT_EQ(served[3].value, "1.2500OHM");
    EXPECT_EQ(served[3].time, "08,04,09,20");
    EXPECT_EQ(served[8].value, "EMPTY");
    EXPECT_EQ(served[9].memory, 2);
    EXPECT_EQ(served[9].value, "1.2500OHM");
    EXPECT_TRUE(served[9].date.empty());
    EXPECT_TRUE(link->takeServed().empty());

    // A byte dropped from a reply is noted with its place: the framing or
    // the text.
    link->chaos().next = metersim::ChaosFault::DroppedByte;
    const std::string spoilt = query("FE?");
    const std::vector<metersim::ServedValue> noted = link->takeServed();
    ASSERT_EQ(noted.size(), 2u);
    const std::string& note = noted[0].note;
    const std::string& meant = noted[1].value;  // what the meter meant to send
    EXPECT_EQ(note.rfind("dropped-byte ", 0), 0u) << note;
    // STX, the text, CR LF ETX.
    EXPECT_NE(note.find("/" + std::to_string(meant.size() + 4) + " FE?"), std::string::npos)
        << note;
    const bool textIntact = spoilt.find(meant) != std::string::npos;
    EXPECT_EQ(note.find(" text ") != std::string::npos, !textIntact) << note;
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

// Each random GPIB fault on a query: what the reads give, how long the
// controller holds them, whether the meter ran it, and what was served.
TEST_F(Gpib, EachRandomFaultClassOnAQuery) {
    using metersim::GpibFault;
    constexpr int TIMEOUT = 2000;
    struct Row {
        GpibFault fault;
        std::string read;  // what the reads give ("<none>": nothing)
        bool end;          // the last byte carried END
        int delayMs;       // the controller holds the read this long
        bool dropped;      // the front end is asked to drop the connection
        bool served;       // the value counts as taken
    };
    const Row rows[] = {
        {GpibFault::CutReply, "1.234", false, 0, false, false},
        {GpibFault::LateReply, "1.2345OHM\r\n", true, TIMEOUT * 6 / 10, false, true},
        {GpibFault::Stall, "<none>", false, TIMEOUT * 3 / 2, false, false},
        {GpibFault::DroppedConnection, "<none>", false, 0, true, false},
    };
    for (const Row& r : rows) {
        const char* name = metersim::gpibFaultName(r.fault);
        SetUp();
        open();
        dev->chaos().timeoutMs = TIMEOUT;
        dev->write("IN\n");
        ASSERT_TRUE(dev->waitForServiceRequest(10000)) << name;
        dev->chaos().next = r.fault;
        dev->write("FE?\n");
        EXPECT_EQ(dev->takeDropRequest(), r.dropped) << name;
        EXPECT_FALSE(dev->takeDropRequest()) << name;  // taken once
        std::string got, part;
        bool end = false, ended = false;
        while (dev->read(part, 300, '\n', end)) {
            got += part;
            ended = end;
        }
        EXPECT_EQ(got.empty() ? "<none>" : got, r.read) << name;
        EXPECT_EQ(ended, r.end) << name;
        EXPECT_EQ(dev->takeDelayMs(), r.delayMs) << name;
        EXPECT_EQ(dev->takeServed().size(), r.served ? 1u : 0u) << name;
        EXPECT_EQ(dev->chaos().injected[static_cast<std::size_t>(r.fault)], 1) << name;
        EXPECT_EQ(dev->chaos().total(), 1) << name;
        // The device works normally afterwards; a message the dropped
        // connection lost never reached the meter.
        EXPECT_EQ(query("S:O:C?"), r.dropped ? "256" : "0") << name;
        EXPECT_EQ(query("FE?"), "1.2345OHM") << name;
    }
}

// A lost service request is taken back unseen; the value stays ready, and
// the next value asks again.
TEST_F(Gpib, ALostServiceRequestIsTakenBackUnseen) {
    open();
    dev->chaos().next = metersim::GpibFault::LostServiceRequest;
    dev->write("init:cont on\n");
    dev->write("IN\n");
    EXPECT_FALSE(dev->waitForServiceRequest(150));  // the first value's request is lost
    EXPECT_EQ(dev->serialPoll(), 0x80);
    EXPECT_EQ(
        dev->chaos().injected[static_cast<std::size_t>(metersim::GpibFault::LostServiceRequest)],
        1);
    EXPECT_EQ(query("S:O:C?"), "272");
    ASSERT_TRUE(dev->waitForServiceRequest(10000));
    EXPECT_EQ(dev->serialPoll(), 0xC0);
}

TEST_F(Gpib, RandomFaultsAreSeededAndComeInEveryClass) {
    auto run = [&](const char* option) {
        SetUp();
        open();
        EXPECT_TRUE(metersim::parseChaos(option, dev->chaos()));
        std::string wire;
        for (int i = 0; i < 5000; ++i) {
            dev->write("REG:OUTP?\n");
            std::string part;
            bool end = false;
            while (dev->read(part, 300, '\n', end)) wire += part;
            wire += std::to_string(dev->takeDelayMs());
            if (dev->takeDropRequest()) wire += "<dropped>";
            dev->write("IN\n");
            if (dev->waitForServiceRequest(1000))
                dev->serialPoll();
            else
                wire += "<no request>";
        }
        return std::make_pair(wire, dev->chaos().injected);
    };
    const auto a = run("11:20");
    const auto b = run("11:20");
    const auto c = run("12:20");
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
    EXPECT_NE(a.first, c.first);
    for (long n : a.second) EXPECT_GE(n, 30);  // about 100 each
}

}  // namespace
}  // namespace simtest
