// Transfers, backup and restore against the simulated meter behind the
// driver (in process, virtual clock).

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "config/config_files.h"
#include "config/config_record.h"
#include "config/transfer.h"
#include "counting_platform.h"
#include "simulated_meter.h"

namespace {

std::string S(int i) {
    return std::to_string(i);
}

// Fixture for transfers over the simulated meter: sim, handle and link() come from the base
// fixture, while ui, config and estimate are the per-test state that context() hands to each dlv
// transfer call.
class SimTransferTest : public dlvtest::SimulatedMeterFixture {
  protected:
    // Builds the argument every dlv transfer call takes; tests read counters such as
    // transportFailure and notAcknowledged from the returned object after a write.
    dlv::TransferContext context() { return dlv::TransferContext{ui, handle, config, estimate}; }
    // Runs one message on the meter directly and gives its answer.
    std::string meterSays(const std::string& message) {
        // Goes to the simulated meter directly, past the driver. A message the meter refuses fails
        // the test, but the reply is still taken so the next call starts clean.
        EXPECT_TRUE(sim->meter().execute(message)) << message;
        return sim->meter().takeReply();
    }
    // The lines on the wire of the fixture's link.
    const std::vector<std::string>& wireLines() const {
        // Picks the log that matches the fixture's link, so the parameterised cancel test can
        // check either wire with the same code.
        return link() == dlvtest::SimLink::Gpib ? sim->gpibLines() : sim->serialLines();
    }
    // One query through the driver: the link must be idle for a right answer.
    std::string driverAsks(const std::string& query) {
        // Unlike meterSays this goes through the driver, so a reply left over from a cut-off
        // exchange would show up here as the wrong answer.
        std::string reply;
        EXPECT_EQ(hv7418::Meter_Query(handle, query, reply), hv7418::METER_SUCCESS) << query;
        return reply;
    }
    // Sum of the model's logger block sizes; the free-memory checks compare against a total minus
    // this sum.
    int blockSizes() const {
        return std::accumulate(config.logger.blockSize.begin(), config.logger.blockSize.end(), 0);
    }

    // Counts gauge advances and ranges, answers button questions from buttonAnswers, can cancel at
    // a chosen advance, and records what was shown.
    dlvtest::CountingPlatform ui;
    dlv::DeviceConfig config;
    // Starts at 0.0; a cancelled read-all must leave it there, while a finished one sets it.
    double estimate = 0.0;
};

// The queries of a read-all, in order, for a meter with two limits, the
// manual temperature source and automatic ranging.
std::vector<std::string> ExpectedReadAll(bool totalMemoryQuery) {
    // The lines are compared one for one with the wire log, so lower-case spellings and trailing
    // spaces are exactly what the driver sends.
    std::vector<std::string> q;
    // Only the newer firmware is asked for total memory; OlderFirmwareTest expects the sequence
    // without it.
    if (totalMemoryQuery) q.push_back("DAT:SIZE?");
    // Six queries for each of the 32 logger blocks, each suffixed with the block index.
    for (int i = 0; i < 32; ++i)
        for (const char* f : {"DAT:SIZE? ", "DAT:STATE:NAME? ", "DAT:FILT? ", "DAT:FILT:XVAL? ",
                              "DAT:FILT:YTIM? ", "DAT:FILT:DELT? "})
            q.push_back(f + S(i));
    // Inclusive bound: 33 store names, 0 to 32.
    for (int n = 0; n <= 32; ++n) q.push_back("mem:stat:name? " + S(n));
    for (const char* s :
         {"DAT:SEL:BLOCK?", "DAT:STAT?", "CALC:LIM:STAT?", "CALC:LIM:REL?", "calc:lim:faul?",
          "CALC:LIM:COUN?", "CALC:LIM:LOW?", "CALC:LIM:UPP?", "CALC:LIM:REP?", "SENS:ENV:STAT?",
          "SENS:ENV:REP:DATA?", "SENS:TCOM:STAT?", "SENS:TCOM?", "SENS:TCOM:TEMP:REF?",
          "SENS:TCOM:TEMP?"})
        q.push_back(s);
    // Ten temperature coefficients, numbered from 1.
    for (int n = 1; n <= 10; ++n) q.push_back("SENS:TCOM:TCO? " + S(n));
    for (const char* s : {"SCAL:PT100?",          "SCAL:VOLT?",
                          "SCAL:CURR?",           "SENS:TCOM:TCO:SEL?",
                          "HCOP:ITEM:TEMP:STAT?", "HCOP:ITEM:NUM:STAT?",
                          "HCOP:ITEM:LAB:STAT?",  "HCOP:ITEM:TIME:STAT?",
                          "HCOP:ITEM:DATE:STAT?", "HCOP:HEAD?",
                          "HCOP:ITEM:LAB:TEXT?",  "HCOP:TDST?",
                          "SENSE:AVER:TCON?",     "sens:aver:coun? ",
                          "sens:fres:load?",      "init:cont?",
                          "sour:volt:lim:stat?",  "sens:fres:mode?",
                          "sens:fres:nplc?",      "SENSE:FRES:RANG:AUTO?",
                          "SENSE:FRES:RANG:LOW?", "SENSE:FRES:RANG:UPP?",
                          "calc:math:expr?",      "sens:fres:ref?",
                          "sens:fres:res?"})
        q.push_back(s);
    // One access query per key, sent last; a write-all also ends on acc:manr.
    for (const char* k :
         {"meas", "expr", "prin", "comp", "mem", "comm", "cont", "stat", "reg", "cal", "dat",
          "scal", "date", "fast", "lim:conf", "lim:eval", "env:conf", "env:eval", "manr"})
        q.push_back(std::string("acc:") + k + "?");
    return q;
}

// Gives the meter two limits, a cleared envelope, a duplicate coefficient and a 1000-sized block
// 3, then checks both the query order and the model built from the answers.
TEST_F(SimTransferTest, ReadAllSequenceAndModel) {
    meterSays("CALC:LIM:COUN 2");
    meterSays("SENS:ENV:CLE");
    meterSays("SENS:TCOM:TCO 4,3930");  // same value as coefficient 1, which is selected
    meterSays("DAT:SIZE 3,1000");
    config.identity.extendedFirmware = 1;
    // Preset so the test can see a two-limit read replace these with the two-limit defaults, while
    // the class counts below stay as set.
    config.limits.overLimit = 7.0;
    config.limits.underLimit = 3.0;
    config.limits.classCount1 = 11;
    config.limits.classCount5 = 55;
    auto c = context();
    dlv::ReadDeviceState(c, 1);

    EXPECT_EQ(sim->gpibLines(), ExpectedReadAll(true));
    EXPECT_EQ(config.limits.limitCount, 2);
    EXPECT_EQ(config.limits.overLimit, dlv::TWO_LIMIT_OVER_DEFAULT);
    EXPECT_EQ(config.limits.underLimit, dlv::TWO_LIMIT_UNDER_DEFAULT);
    EXPECT_EQ(config.limits.classCount1, 11);
    EXPECT_EQ(config.limits.classCount5, 55);
    for (const auto* t : {&config.envelope.envelopeText1, &config.envelope.envelopeText2})
        EXPECT_EQ(t->str(), "Cleared");
    EXPECT_EQ(config.envelope.envelopeText3.str(), "Cleared");
    // Expected 4 although coefficient 1 holds the same value, so the selection cannot come from
    // matching values.
    EXPECT_EQ(config.tempComp.selectedCoefficient, 4);
    EXPECT_EQ(config.logger.blockSize[3], 1000);
    // The block sizes sum to 39750 here, so 40000 - 39750 = 250.
    EXPECT_EQ(config.logger.freeMemory, 40000 - blockSizes());
    EXPECT_EQ(config.logger.freeMemory, 250);
    EXPECT_EQ(ui.maxima, std::vector<int>{89});
    EXPECT_EQ(ui.advances, 90);
    EXPECT_GT(estimate, 0.0);  // measured on the real monotonic clock
}

TEST_F(SimTransferTest, ManualTemperatureOnlyForManualSource) {
    auto c = context();
    config.tempComp.manualTemperature = -5.0;
    meterSays("SENS:TCOM:TEMP 31.5");
    // Mode 0 reads less: its gauge range is 25, against 89 for mode 1.
    dlv::ReadDeviceState(c, 0);
    EXPECT_EQ(config.tempComp.manualTemperature, 31.5);
    EXPECT_EQ(ui.maxima, std::vector<int>{25});

    meterSays("SENS:TCOM PT100");
    meterSays("SENS:TCOM:TEMP 12.0");
    // Clears the log so the loop below sees only the second read.
    sim->clearLog();
    dlv::ReadDeviceState(c, 0);
    EXPECT_EQ(config.tempComp.sensor, 1);
    // With the PT100 source the meter's 12.0 is never asked for, so the model keeps 31.5.
    EXPECT_EQ(config.tempComp.manualTemperature, 31.5);
    for (const auto& l : sim->gpibLines()) EXPECT_NE(l, "SENS:TCOM:TEMP?");
}

// A meter with the older firmware, which is not asked for total memory; free memory then comes
// from an assumed total of 20000.
class OlderFirmwareTest : public SimTransferTest {
  protected:
    metersim::MeterOptions meterOptions() const override {
        metersim::MeterOptions o;
        o.firmware = metersim::Firmware::Older;
        return o;
    }
};

TEST_F(OlderFirmwareTest, FreeMemoryFromTheAssumedTotal) {
    meterSays("DAT:SIZE 0,500");
    auto c = context();
    dlv::ReadDeviceState(c, 1);
    EXPECT_EQ(sim->gpibLines(), ExpectedReadAll(false));
    EXPECT_EQ(config.logger.blockSize[0], 500);
    EXPECT_EQ(config.logger.freeMemory, 125);
    // Here the blocks sum to 19875: 20000 - 19875 = 125.
    EXPECT_EQ(config.logger.freeMemory, 20000 - blockSizes());
}

TEST_F(SimTransferTest, WriteAllYesAndNo) {
    config.identity.extendedFirmware = 1;
    auto c = context();
    // Reads first so the model matches the meter before only the changed fields are altered.
    dlv::ReadDeviceState(c, 1);

    // Yes: the model's logger blocks and store names reach the meter.
    config.logger.blockName[2] = "AB CD";
    config.logger.blockSize[2] = 500;
    // Filter type 4 reads back as YTIM, with its Y time of 1 h 5 min 9 s.
    config.logger.filterType[2] = 4;
    config.logger.filterYtimeHours[2] = 1;
    config.logger.filterYtimeMinutes[2] = 5;
    config.logger.filterYtimeSeconds[2] = 9;
    config.stores.storeName[5] = "MY PROG";
    config.limits.limitCount = 4;
    config.limits.underLimit = 10.0;
    config.limits.lowLimit = 20.0;
    config.limits.highLimit = 30.0;
    config.limits.overLimit = 40.0;
    config.measurement.averageCount = 42;
    // Answer 1 is Yes to the question about sending the logger part.
    ui.s.buttonAnswers = {1};
    dlv::WriteDeviceState(c);
    EXPECT_EQ(ui.advances, 88);
    EXPECT_EQ(meterSays("DAT:STATE:NAME? 2"), "AB_CD");
    EXPECT_EQ(meterSays("DAT:SIZE? 2"), "500");
    EXPECT_EQ(meterSays("DAT:FILT? 2"), "YTIM");
    EXPECT_EQ(meterSays("mem:stat:name? 5"), "MY_PROG");
    EXPECT_EQ(meterSays("CALC:LIM:COUN?"), "4");
    EXPECT_EQ(meterSays("sens:aver:coun?"), "42");

    // A separate model read back from the meter shows the written values took hold there, not just
    // in config.
    dlv::DeviceConfig fresh;
    dlv::TransferContext again{ui, handle, fresh, estimate};
    fresh.identity.extendedFirmware = 1;
    dlv::ReadDeviceState(again, 1);
    EXPECT_EQ(fresh.limits.overLimit, 40.0);
    EXPECT_EQ(fresh.logger.filterYtimeMinutes[2], 5);
    EXPECT_EQ(fresh.measurement.averageCount, 42);

    // No: nothing of the logger part is sent; the model takes the meter's.
    config.logger.blockName[2] = "OTHER";
    config.stores.storeName[5] = "CHANGED";
    sim->clearLog();
    ui.s.buttonAnswers = {2};
    dlv::WriteDeviceState(c);
    for (const auto& l : sim->gpibLines())
        for (const char* never :
             {"DAT:CLEAR", "DAT:SIZE ", "DAT:STATE:DEF", "DAT:FILT ", "DAT:FILT:", "mem:stat:def"})
            if (l.rfind(never, 0) == 0 && l.find('?') == std::string::npos)
                ADD_FAILURE() << "sent after No: " << l;
    // Holds the meter's names from the Yes pass, not OTHER or CHANGED.
    EXPECT_EQ(config.logger.blockName[2].str(), "AB_CD");
    EXPECT_EQ(config.stores.storeName[5].str(), "MY_PROG");
}

// Cancel in the middle of a read-all, over either link.
class SimCancelTest : public SimTransferTest,
                      public ::testing::WithParamInterface<dlvtest::SimLink> {
  protected:
    // Takes the link from the test parameter, so wireLines() follows it.
    dlvtest::SimLink link() const override { return GetParam(); }
};

TEST_P(SimCancelTest, CancelledReadAllLeavesModelAndMeterAsTheyWere) {
    meterSays("sens:aver:coun 21");
    config.identity.extendedFirmware = 1;
    config.measurement.averageCount = 4;
    config.stores.storeName[3] = "MINE";
    // Encoded record taken before the run; an identical encoding afterwards shows the cancel left
    // every field of the model alone.
    const auto before = dlv::EncodeConfigRecord(config);
    ui.s.cancelAtAdvance = 40;  // in the store-name loop
    std::size_t linesAtCancel = 0;
    // Records the wire length at the moment of cancelling; an equal length afterwards shows
    // nothing more was sent.
    ui.s.onCancel = [&] { linesAtCancel = wireLines().size(); };
    auto c = context();
    EXPECT_EQ(dlv::ReadDeviceState(c, 1), dlv::TRANSFER_CANCELLED);

    ASSERT_GT(linesAtCancel, 0u);
    EXPECT_EQ(wireLines().size(), linesAtCancel);
    EXPECT_EQ(wireLines().back(), "mem:stat:name? 7");
    EXPECT_EQ(dlv::EncodeConfigRecord(config), before);
    EXPECT_EQ(estimate, 0.0);
    EXPECT_FALSE(ui.s.progressVisible);
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Message :");
    EXPECT_EQ(messages[0].text, "Transfer cancelled. Nothing was changed.");

    // The meter is idle: the next exchange gets its own answer, and a whole
    // read-all goes through.
    EXPECT_EQ(driverAsks("sens:aver:coun?"), "21");
    EXPECT_EQ(dlv::ReadDeviceState(c, 1), dlv::TRANSFER_DONE);
    // The completed read replaces the model's 4 with the meter's 21.
    EXPECT_EQ(config.measurement.averageCount, 21);
}

INSTANTIATE_TEST_SUITE_P(Links, SimCancelTest,
                         ::testing::Values(dlvtest::SimLink::Gpib, dlvtest::SimLink::Rs232),
                         [](const ::testing::TestParamInfo<dlvtest::SimLink>& p) {
                             // Gives the instances readable suffixes instead of indices.
                             return p.param == dlvtest::SimLink::Gpib ? "Gpib" : "Rs232";
                         });

class SimRs232Test : public SimTransferTest {
  protected:
    dlvtest::SimLink link() const override { return dlvtest::SimLink::Rs232; }
};

// A meter that falls silent in the middle of a write-all over RS-232 (each
// command waits for its ACK) ends the write-all at that command.
TEST_F(SimRs232Test, WriteAllStopsAtTheFirstTransportFailure) {
    config.identity.extendedFirmware = 1;
    auto c = context();
    // A first fault-free pass finds where "SENS:TCOM:TCO 3," falls in a write-all; the second
    // write sends the same sequence, so the index still holds.
    ASSERT_EQ(dlv::ReadDeviceState(c, 1), dlv::TRANSFER_DONE);
    ui.s.buttonAnswers = {1};
    sim->clearLog();
    ASSERT_EQ(dlv::WriteDeviceState(c), dlv::TRANSFER_DONE);
    const auto& whole = sim->serialLines();
    const auto failing = std::find_if(whole.begin(), whole.end(), [](const std::string& l) {
        return l.rfind("SENS:TCOM:TCO 3,", 0) == 0;
    });
    ASSERT_NE(failing, whole.end());
    // Index of that command in the log, which is also the number of lines before it.
    const auto sentBefore = static_cast<int>(failing - whole.begin());

    // Changes the model so the comparison below shows a failed write does not alter it.
    config.measurement.averageCount = 12;
    const auto before = dlv::EncodeConfigRecord(config);
    sim->clearLog();
    ui.s.shown.clear();
    sim->rs232().faults().dropAfter = sentBefore;  // silent from that command on
    ui.s.buttonAnswers = {1};
    EXPECT_EQ(dlv::WriteDeviceState(c), dlv::TRANSFER_FAILED);

    // The unanswered command is sent once more, then the write stops.
    const auto& lines = sim->serialLines();
    // All lines before the silent command, plus the command itself and its one resend.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(sentBefore) + 2);
    EXPECT_EQ(lines[lines.size() - 2].rfind("SENS:TCOM:TCO 3,", 0), 0u);
    EXPECT_EQ(lines.back(), lines[lines.size() - 2]);
    EXPECT_EQ(c.transportFailure, 231);
    EXPECT_EQ(dlv::EncodeConfigRecord(config), before);
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error-Message :");
    // The error names the command the write stopped at.
    EXPECT_NE(messages[0].text.find("at \"" + lines.back() + "\""), std::string::npos)
        << messages[0].text;
    EXPECT_NE(messages[0].text.find("Only part of the settings reached the meter"),
              std::string::npos);
    EXPECT_FALSE(ui.s.progressVisible);
}

// A command the meter answers with NAK is sent once more; one NAKed twice
// does not stop a write-all: counted, named, reported once at the end.
TEST_F(SimRs232Test, WriteAllCountsCommandsTheMeterDidNotAcknowledge) {
    config.identity.extendedFirmware = 1;
    auto c = context();
    ASSERT_EQ(dlv::ReadDeviceState(c, 1), dlv::TRANSFER_DONE);
    ASSERT_TRUE(ui.s.ofKind("message").empty()) << ui.s.ofKind("message").front().text;
    // A single NAK: the resend is acknowledged, so nothing is counted and DAT:CLEAR 0 is on the
    // wire twice.
    sim->rs232().faults().nak = 1;
    sim->clearLog();
    ui.s.buttonAnswers = {1};
    EXPECT_EQ(dlv::WriteDeviceState(c), dlv::TRANSFER_DONE);
    EXPECT_EQ(c.notAcknowledged, 0);
    EXPECT_TRUE(ui.s.ofKind("message").empty());
    EXPECT_EQ(std::count(sim->serialLines().begin(), sim->serialLines().end(), "DAT:CLEAR 0"), 2);

    sim->rs232().faults().nak = 4;  // both tries of the next two commands
    ui.s.buttonAnswers = {1};
    EXPECT_EQ(dlv::WriteDeviceState(c), dlv::TRANSFER_DONE);

    // Each of the next two commands is NAKed on both tries and counted, but the write still goes
    // on to its end.
    EXPECT_EQ(c.notAcknowledged, 2);
    EXPECT_EQ(c.refused + c.unreadable, 0);
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error-Message :");
    const std::string nak = hv7418::Meter_StatusText(hv7418::METER_ERR_NAK);
    EXPECT_EQ(messages[0].text,
              "2 commands were not acknowledged by the meter (NAK).\nFirst: "
              "\"DAT:CLEAR 0\" (" +
                  nak + "); \"DAT:SIZE 0,1250\" (" + nak + ").");
    EXPECT_EQ(sim->serialLines().back().rfind("acc:manr", 0), 0u);  // went on to the end
}

// Whole file as raw bytes; a missing file gives an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Little-endian signed 32-bit value at offset at; bytes 07 00 00 00 give 7. at() throws if the
// four bytes run past the end.
std::int32_t IntAt(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<std::int32_t>(v);
}

class SimBackupTest : public SimTransferTest {
  protected:
    // Stores 0 to 31 each get average count n, store name NAMEn and block name BLKn, so every
    // record in a backup can be told apart.
    void SetUp() override {
        SimTransferTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Every store a setting of its own, every name and block its own.
        for (int n = 0; n < 32; ++n) {
            meterSays("sens:aver:coun " + S(n));
            meterSays("*SAV " + S(n));
            meterSays("mem:stat:def NAME" + S(n) + "," + S(n));
            meterSays("DAT:STATE:DEF BLK" + S(n) + "," + S(n));
        }
        // The working setting 77 differs from every store, so a recall shows up in the average
        // count.
        meterSays("sens:aver:coun 77");  // working settings of no store
        config.identity.extendedFirmware = 1;
    }
    // Overwrites every store with 99, Xn and Yn, so a restore has to put each value back.
    void scramble() {
        for (int n = 0; n < 32; ++n) {
            meterSays("sens:aver:coun 99");
            meterSays("*SAV " + S(n));
            meterSays("mem:stat:def X" + S(n) + "," + S(n));
            meterSays("DAT:STATE:DEF Y" + S(n) + "," + S(n));
        }
    }
    // Lies inside the temporary folder, which is removed with the fixture.
    std::string path() const { return dir.path().toStdString() + "/all.bak"; }

    QTemporaryDir dir;
};

TEST_F(SimBackupTest, BackupAndRestoreRoundTrip) {
    auto c = context();
    ASSERT_EQ(dlv::CreateBackupFileAt(c, path()), 1);
    const std::string bytes = ReadBytes(path());
    // 32 records of 3900 bytes: 32 × 3900 = 124800.
    ASSERT_EQ(bytes.size(), 124800u);
    // Record n, at 3900 × n, holds n at offset 152 within it.
    for (int n = 0; n < 32; ++n) EXPECT_EQ(IntAt(bytes, 3900u * n + 132 + 20), n);
    // Names and blocks as read at store 0, in the first record.
    EXPECT_EQ(bytes.substr(2828 + 4 + 30 * 7, 6), std::string("NAME7\0", 6));
    EXPECT_EQ(config.measurement.averageCount, 0);  // store 0 recalled at the end
    EXPECT_EQ(meterSays("sens:aver:coun?"), "0");
    EXPECT_TRUE(ui.s.ofKind("message").empty());

    scramble();
    ui.s.buttonAnswers = {1};  // Yes at store 31
    ASSERT_EQ(dlv::LoadBackupFileFrom(c, path()), 1);
    // One question for the whole restore, not one per store.
    EXPECT_EQ(ui.s.ofKind("buttons").size(), 1u);
    for (int n = 0; n < 32; ++n) {
        // Each recalled store must give back its own count and names, in spite of scramble().
        meterSays("*RCL " + S(n));
        EXPECT_EQ(meterSays("sens:aver:coun?"), S(n)) << "store " << n;
        EXPECT_EQ(meterSays("mem:stat:name? " + S(n)), "NAME" + S(n));
        EXPECT_EQ(meterSays("DAT:STATE:NAME? " + S(n)), "BLK" + S(n));
    }
    EXPECT_EQ(config.measurement.averageCount, 0);
    EXPECT_FALSE(ui.s.progressVisible);
}

TEST_F(SimBackupTest, CancelledBackupWritesNothingAndStopsAtOnce) {
    // An earlier file of a backup's full size must come through a cancelled backup byte for byte.
    const std::string earlier(124800, 'e');
    {
        std::ofstream out(path(), std::ios::binary);
        out << earlier;
    }
    config.measurement.averageCount = 55;
    const auto before = dlv::EncodeConfigRecord(config);
    // Store 0 advances the gauge 90 times, every other store 25 times: this
    // is in the middle of store 3.
    ui.s.cancelAtAdvance = 90 + 25 + 25 + 10;
    std::size_t linesAtCancel = 0;
    ui.s.onCancel = [&] { linesAtCancel = sim->gpibLines().size(); };
    auto c = context();
    EXPECT_EQ(dlv::CreateBackupFileAt(c, path()), -1);

    EXPECT_EQ(sim->gpibLines().size(), linesAtCancel);
    EXPECT_EQ(sim->gpibLines().back(), "SENS:TCOM:TCO? 3");
    EXPECT_EQ(ReadBytes(path()), earlier);
    // Hidden files are listed too, so a temporary left beside the file would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary
    EXPECT_EQ(dlv::EncodeConfigRecord(config), before);
    EXPECT_FALSE(ui.s.progressVisible);
    EXPECT_FALSE(ui.s.busy);
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Message :");
    EXPECT_EQ(messages[0].text,
              "Transfer cancelled at Store Number 3. No backup file was written.");
    EXPECT_EQ(driverAsks("sens:aver:coun?"), "3");  // idle, with store 3 recalled
}

TEST_F(SimBackupTest, RestoreAnsweredNoKeepsNamesAndBlocks) {
    auto c = context();
    ASSERT_EQ(dlv::CreateBackupFileAt(c, path()), 1);
    scramble();
    sim->clearLog();
    // Answer 2 is No: the store settings are restored, but names and logger blocks are not.
    ui.s.buttonAnswers = {2};  // No at store 31
    ASSERT_EQ(dlv::LoadBackupFileFrom(c, path()), 1);
    for (const auto& l : sim->gpibLines()) {
        EXPECT_NE(l.rfind("mem:stat:def", 0), 0u) << l;
        EXPECT_NE(l.rfind("DAT:STATE:DEF", 0), 0u) << l;
        EXPECT_NE(l.rfind("DAT:CLEAR", 0), 0u) << l;
    }
    meterSays("*RCL 9");
    EXPECT_EQ(meterSays("sens:aver:coun?"), "9");
    // Store 9 is back at average count 9 but keeps the scrambled names X9 and Y9.
    EXPECT_EQ(meterSays("mem:stat:name? 9"), "X9");
    EXPECT_EQ(meterSays("DAT:STATE:NAME? 9"), "Y9");
}

// A meter that answers every command with NAK: the restore runs to its end
// and says that no store number was restored.
class SimRs232BackupTest : public SimBackupTest {
  protected:
    dlvtest::SimLink link() const override { return dlvtest::SimLink::Rs232; }
};

TEST_F(SimRs232BackupTest, RestoreThroughAMeterThatAcknowledgesNothingSaysSo) {
    auto c = context();
    ASSERT_EQ(dlv::CreateBackupFileAt(c, path()), 1);
    scramble();
    // A count far beyond the number of commands in a restore, so every command is NAKed.
    sim->rs232().faults().nak = 1000000;
    ui.s.buttonAnswers = {1};
    EXPECT_EQ(dlv::LoadBackupFileFrom(c, path()), 1);
    // More than one per store, since each store's restore sends several commands.
    EXPECT_GT(c.notAcknowledged, 32);
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    const std::string& text = messages[0].text;
    EXPECT_NE(text.find("were not acknowledged by the meter (NAK)"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "No store number was restored.");
    // Reset so the check below reads the meter without NAKs.
    sim->rs232().faults().reset();
    meterSays("*RCL 9");
    // Nothing was restored, so store 9 still holds the 99 from scramble().
    EXPECT_EQ(meterSays("sens:aver:coun?"), "99");  // the store as it was
}

}  // namespace
