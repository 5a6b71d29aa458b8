// Configuration and backup files through the menu procedures, with a
// scripted platform and the table-driven meter.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "config/config_files.h"
#include "config/config_record.h"
#include "files_fixture.h"
#include "hv7418/status.h"
#include "table_meter.h"

namespace {

using dlvtest::ReadBytes;
using dlvtest::WriteBytes;

// Reads a little-endian 32-bit integer from a file's bytes, starting at the highest byte and
// shifting each lower byte in. For example, bytes 04 03 02 01 give 0x01020304. The at() call
// throws if the four bytes run past the end.
std::int32_t IntAt(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<std::int32_t>(v);
}
// Copies the encoded record into a std::string so it can be compared with file contents read by
// ReadBytes and joined into backup images.
std::string Image(const dlv::DeviceConfig& c) {
    const auto img = dlv::EncodeConfigRecord(c);
    return std::string(reinterpret_cast<const char*>(img.data()), img.size());
}

class FilesTest : public dlvtest::ConfigFilesFixture {};

// The fields are set away from their defaults so the round trip shows content actually moving. The
// scripted dialogs take their answers from fileAnswers.
TEST_F(FilesTest, SaveAndLoadConfigurationFile) {
    config.identity.extendedFirmware = 1;
    config.limits.limitCount = 2;
    config.identity.idn4 = "02.10";
    config.limits.highLimit = 150.0;
    ui.s.fileAnswers = {path("a.cfg")};
    EXPECT_EQ(dlv::SaveConfigFile(ui, config, folder), 1);
    const auto& dlg = ui.s.shown.at(0);
    EXPECT_EQ(dlg.kind, "file-save");
    EXPECT_EQ(dlg.title, "Store Configuration");
    EXPECT_EQ(dlg.startFolder, folder);
    EXPECT_EQ(dlg.labels.at(0), "*.cfg");
    const std::string bytes = ReadBytes(path("a.cfg"));
    // A configuration file is exactly one 3900-byte record, the same bytes as the encoder's image.
    EXPECT_EQ(bytes.size(), 3900u);
    EXPECT_EQ(bytes, Image(config));
    // Busy is switched on for the write and off again afterwards, in that order.
    EXPECT_EQ(ui.s.busyChanges, (std::vector<bool>{true, false}));

    dlv::DeviceConfig loaded;
    // The target starts with a different idn4, so the later equality can only hold if the load
    // overwrote it.
    loaded.identity.idn4 = "01.00";
    ui.s.fileAnswers = {path("a.cfg")};
    EXPECT_EQ(dlv::LoadConfigFile(ui, loaded, folder), 1);
    EXPECT_EQ(ui.s.shown.back().title, "Load Configuration");
    EXPECT_EQ(ui.s.shown.back().kind, "file-load");
    EXPECT_TRUE(loaded == config);
    EXPECT_TRUE(meter->lines.empty());  // nothing is sent by a load

    // Cancelled dialogs change nothing.
    EXPECT_EQ(dlv::SaveConfigFile(ui, config, folder), -1);
    // No file answer is queued for these calls, so both dialogs come back without a path, return
    // -1 and show no message.
    EXPECT_EQ(dlv::LoadConfigFile(ui, loaded, folder), -1);
    EXPECT_EQ(ui.s.ofKind("message").size(), 0u);
}

TEST_F(FilesTest, ConfigurationFileFailures) {
    // Range 3 marks the model so a partial load from the range-6 file would show in the comparison
    // at the end.
    config.measurement.range = 3;
    const dlv::DeviceConfig before = config;

    // A file that cannot be opened, or one cut short: message, model unchanged.
    const std::string missing = path("missing.cfg");
    EXPECT_EQ(dlv::LoadConfigFileFrom(ui, config, missing), -1);
    EXPECT_EQ(ui.s.shown.back().title, "Error-Message :");
    EXPECT_EQ(ui.s.shown.back().text, "Can not open File : " + missing);

    dlv::DeviceConfig other;
    other.measurement.range = 6;
    // One byte short of a whole record.
    WriteBytes(path("cut.cfg"), Image(other).substr(0, 3899));
    EXPECT_EQ(dlv::LoadConfigFileFrom(ui, config, path("cut.cfg")), -1);
    EXPECT_EQ(ui.s.shown.back().title, "Error-Message :");
    // For a short file only the file's name in the message is checked, not the full wording.
    EXPECT_NE(ui.s.shown.back().text.find("cut.cfg"), std::string::npos);
    EXPECT_TRUE(config == before);

    // A file longer than the image (one byte more, or a backup file) is no
    // configuration file either.
    const std::string image = Image(other);
    // One byte too many (3901) and two whole records (7800) must both be refused with the same
    // length message.
    for (const std::string& bytes : {image + "x", image + image}) {
        SCOPED_TRACE(bytes.size());
        WriteBytes(path("long.cfg"), bytes);
        EXPECT_EQ(dlv::LoadConfigFileFrom(ui, config, path("long.cfg")), -1);
        EXPECT_EQ(ui.s.shown.back().title, "Error-Message :");
        EXPECT_EQ(ui.s.shown.back().text, "The File " + path("long.cfg") +
                                              " is no configuration file: it is longer than "
                                              "3900 bytes.\nNothing was loaded.");
        EXPECT_TRUE(config == before);
    }

    // Saving where no file can be created: the message with the path.
    const std::string nowhere = path("no/such/folder/x.cfg");
    // The intermediate folders do not exist, so the file cannot be created.
    EXPECT_EQ(dlv::SaveConfigFileTo(ui, config, nowhere), -1);
    EXPECT_EQ(ui.s.shown.back().text, "Can not open File : " + nowhere);
    // Busy is cleared on the failure path as well.
    EXPECT_FALSE(ui.s.busy);
}

TEST_F(FilesTest, LoadedConfigurationIsTransmittedOnlyOnYes) {
    dlv::DeviceConfig saved = dlvtest::SendableConfig();
    saved.limits.limitCount = 2;
    saved.limits.lowLimit = 1.0;
    saved.limits.highLimit = 2.0;
    WriteBytes(path("b.cfg"), Image(saved));

    ui.s.fileAnswers = {path("b.cfg")};
    // Button 2 declines the transmit question; the load itself still counts as done and returns 1.
    ui.s.buttonAnswers = {2};  // do not transmit
    auto c = context();
    EXPECT_EQ(dlv::LoadConfigFileAndOffer(c, folder), 1);
    EXPECT_EQ(ui.s.shown.back().title, "Question :");
    EXPECT_EQ(ui.s.shown.back().text,
              "Do you want to transmit the current configuration into the device?");
    EXPECT_TRUE(meter->lines.empty());

    ui.s.fileAnswers = {path("b.cfg")};
    // Button 1 accepts the transmit question and 2 declines the logger part that follows it.
    ui.s.buttonAnswers = {1, 2};  // transmit, without the logger part
    EXPECT_EQ(dlv::LoadConfigFileAndOffer(c, folder), 1);
    // The low limit goes out with six decimals; indexOf returns -1 when the line was never sent.
    EXPECT_GE(meter->indexOf("CALC:LIM:LOW 1.000000"), 0);
    // With the logger part declined, no logger block is cleared.
    EXPECT_EQ(meter->linesStartingWith("DAT:CLEAR").size(), 0u);
}

// The table meter answers with the recalled store number in a few places,
// as a meter whose stores hold different settings would.
void AnswerByRecalledStore(dlvtest::TableMeter& m, const std::string& line) {
    // rfind with position 0 is a prefix test, so only recall lines reach the code below.
    if (line.rfind("*RCL ", 0) != 0) return;
    // After each recall the queries answer with values derived from the store number, so each of
    // the 32 records in the backup is distinguishable.
    m.answers["DAT:SEL:BLOCK?"] = std::to_string(m.recalled);
    m.answers["sens:aver:coun? "] = std::to_string(50 + m.recalled);
}

TEST_F(FilesTest, BackupReadsEveryStoreAndEndsAtStoreZero) {
    meter->onLine = AnswerByRecalledStore;
    // The first queued button answers the note; the file dialog then takes the queued path.
    ui.s.buttonAnswers = {1};  // "Yes" at the note
    ui.s.fileAnswers = {path("all.bak")};
    auto c = context();
    EXPECT_EQ(dlv::CreateBackupFile(c, folder), 1);

    const auto& note = ui.s.shown.at(0);
    EXPECT_EQ(note.title, "Note");
    EXPECT_EQ(note.labels, (std::vector<std::string>{"Yes", "Abort"}));
    // The default button is Abort (2). Enter picks Yes (1), and Escape picks Abort.
    EXPECT_EQ(note.activeButton, 2);
    EXPECT_EQ(note.enterButton, 1);
    EXPECT_EQ(note.escapeButton, 2);
    EXPECT_EQ(ui.s.shown.at(1).title, "Create Backup-File");
    EXPECT_EQ(ui.s.shown.at(1).labels.at(0), "*.bak");
    EXPECT_EQ(ui.s.ofKind("message").size(), 0u);

    const std::string bytes = ReadBytes(path("all.bak"));
    // 32 records of 3900 bytes each.
    ASSERT_EQ(bytes.size(), 124800u);
    for (int n = 0; n < 32; ++n) {
        // Offset 188 + 904 is logger.selectedBlock and 132 + 20 is measurement.averageCount, the
        // sixth int, within record n. For n = 2 these are 7800 + 1092 and 7800 + 152.
        EXPECT_EQ(IntAt(bytes, 3900u * n + 188 + 904), n) << "selectedBlock of record " << n;
        EXPECT_EQ(IntAt(bytes, 3900u * n + 132 + 20), 50 + n) << "averageCount of record " << n;
    }
    // Recalls 0..31, then store 0 again and a read-all with the logger part.
    const auto recalls = meter->linesStartingWith("*RCL");
    // 32 recalls for stores 0 to 31, plus one more that returns the meter to store 0.
    ASSERT_EQ(recalls.size(), 33u);
    EXPECT_EQ(recalls[31], "*RCL 31");
    EXPECT_EQ(recalls[32], "*RCL 0");
    EXPECT_EQ(meter->recalled, 0);
    EXPECT_EQ(meter->linesStartingWith("mem:stat:name?").size(), 2u * 33u);  // store 0 and the end
    // The model ends holding store 0's values, since the last recall was of store 0.
    EXPECT_EQ(config.logger.selectedBlock, 0);
    EXPECT_FALSE(ui.s.progressVisible);
    EXPECT_FALSE(ui.s.busy);
    // Exactly one file shows that no temporary file is left beside the backup.
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(FilesTest, BackupDeclinedOrCancelled) {
    auto c = context();
    ui.s.buttonAnswers = {2};  // "Abort"
    // Abort at the note returns 1 and shows nothing after the note.
    EXPECT_EQ(dlv::CreateBackupFile(c, folder), 1);
    EXPECT_EQ(ui.s.shown.size(), 1u);
    ui.s.buttonAnswers = {1};
    // Yes at the note, then a file dialog with no queued path, counts as cancelled.
    EXPECT_EQ(dlv::CreateBackupFile(c, folder), -1);  // dialog cancelled
    EXPECT_TRUE(meter->lines.empty());
    EXPECT_EQ(filesInFolder(), 0u);
}

TEST_F(FilesTest, BackupStopsWhenTheMeterStopsAnswering) {
    // A complete-sized earlier backup of 'g' bytes, used to prove that a failed backup does not
    // replace it.
    const std::string good(124800, 'g');
    WriteBytes(path("old.bak"), good);
    meter->onLine = [](dlvtest::TableMeter& m, const std::string& line) {
        // The meter goes silent right after store 5 is recalled, so every later query gets no
        // answer.
        if (line == "*RCL 5") m.silent = true;
    };
    // Setting averageCount to 3 marks the model, so any overwrite by a partly read store would
    // show.
    config.measurement.averageCount = 3;
    const std::string before = Image(config);
    auto c = context();
    // The At variant writes to a given path without showing the note or a file dialog.
    EXPECT_EQ(dlv::CreateBackupFileAt(c, path("old.bak")), -1);

    EXPECT_EQ(Image(config), before);             // the model as before the backup
    EXPECT_EQ(ReadBytes(path("old.bak")), good);  // the earlier file stays
    EXPECT_EQ(filesInFolder(), 1u);               // and no temporary is left
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error-Message :");
    EXPECT_NE(messages[0].text.find("Store Number 5"), std::string::npos);
    // The loop ends at the failing store: no recall of store 6 is ever sent.
    EXPECT_EQ(meter->linesStartingWith("*RCL 6").size(), 0u);  // stopped at once
    EXPECT_FALSE(ui.s.progressVisible);
    EXPECT_FALSE(ui.s.busy);
    EXPECT_TRUE(c.reportStop);  // given back after the loop
}

// A record whose fields break the model's rules is refused whole, with the
// first bad field named; the model stays and nothing is sent.
TEST_F(FilesTest, BrokenRecordsAreRefusedWhole) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::function<void(dlv::DeviceConfig&)> breakIt;
        const char* named;
    };
    // Each case breaks one field of an otherwise sendable record, and `named` is the exact
    // field-and-value text expected in the error message.
    const Case cases[] = {
        {[](dlv::DeviceConfig& c) { c.limits.limitCount = -1; }, "limits.limitCount = -1"},
        {[](dlv::DeviceConfig& c) { c.limits.limitCount = 3; }, "limits.limitCount = 3"},
        {[&](dlv::DeviceConfig& c) { c.limits.lowLimit = nan; }, "limits.lowLimit = nan"},
        {[&](dlv::DeviceConfig& c) { c.tempComp.pt100Scaling[1] = inf; },
         "tempComp.pt100Scaling[1] = inf"},
        {[](dlv::DeviceConfig& c) { c.measurement.referenceValue = 1e300; },
         "measurement.referenceValue = 1e+300"},
        {[&](dlv::DeviceConfig& c) { c.logger.filterDelta[4] = -inf; },
         "logger.filterDelta[4] = -inf"},
        {[](dlv::DeviceConfig& c) { c.logger.filterType[5] = 6; }, "logger.filterType[5] = 6"},
        {[](dlv::DeviceConfig& c) { c.logger.blockSize[0] = -2147483647 - 1; },
         "logger.blockSize[0] = -2147483648"},
        {[](dlv::DeviceConfig& c) { c.measurement.nplcSetting = 4; },
         "measurement.nplcSetting = 4"},
        {[](dlv::DeviceConfig& c) {
             // The pair is checked as a relation, so neither value alone is out of range; the
             // message names the high value.
             c.measurement.autoRangeLow = 5;
             c.measurement.autoRangeHigh = 3;
         },
         "measurement.autoRangeHigh (not above autoRangeLow) = 3"},
        {[](dlv::DeviceConfig& c) { c.tempComp.voltageScaling[1] = 10.5; },
         "tempComp.voltageScaling[1] = 10.5"},
        {[](dlv::DeviceConfig& c) { c.stores.selectedStore = 33; }, "stores.selectedStore = 33"},
        {[](dlv::DeviceConfig& c) { c.access.manr = 2; }, "access.manr = 2"},
    };
    dlv::DeviceConfig good = dlvtest::SendableConfig();
    good.limits.limitCount = 4;
    good.measurement.averageCount = 5;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.named);
        dlv::DeviceConfig broken = good;
        k.breakIt(broken);
        WriteBytes(path("broken.cfg"), Image(broken));
        config = good;
        config.measurement.averageCount = 6;
        // Shown dialogs are cleared per case so the message count covers this case only.
        ui.s.shown.clear();
        ui.s.fileAnswers = {path("broken.cfg")};
        // Both answers would lead to a transmit if the load got past validation.
        ui.s.buttonAnswers = {1, 1};  // would transmit
        auto c = context();
        EXPECT_EQ(dlv::LoadConfigFileAndOffer(c, folder), -1);
        EXPECT_EQ(config.measurement.averageCount, 6);
        EXPECT_TRUE(meter->lines.empty());
        const auto messages = ui.s.ofKind("message");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "Error-Message :");
        EXPECT_EQ(messages[0].text, "The File " + path("broken.cfg") +
                                        " holds a value the meter cannot take: " + k.named +
                                        ".\nNothing was loaded.");
        EXPECT_TRUE(ui.s.ofKind("buttons").empty());  // no question to transmit
    }

    // A backup with one broken record restores no store number at all.
    std::string file;
    for (int n = 0; n < 32; ++n) {
        dlv::DeviceConfig r = good;
        // Only record 17 breaks a rule, so the message must name Store Number 17. Because the
        // meter saw no line, the whole file is validated before anything is sent.
        if (n == 17) r.printer.tdstMinutes = 60;
        file += Image(r);
    }
    WriteBytes(path("broken.bak"), file);
    ui.s.shown.clear();
    auto c = context();
    EXPECT_EQ(dlv::LoadBackupFileFrom(c, path("broken.bak")), -1);
    EXPECT_TRUE(meter->lines.empty());
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The File " + path("broken.bak") +
                                    " holds a value the meter cannot take in the record of Store "
                                    "Number 17: printer.tdstMinutes = 60.\nNothing was "
                                    "transmitted into the device.");
}

TEST_F(FilesTest, RestoreStopsWhenTheMeterStopsAnswering) {
    std::string file;
    for (int n = 0; n < 32; ++n) {
        // Each record carries its store number in averageCount.
        dlv::DeviceConfig r = dlvtest::SendableConfig();
        r.measurement.averageCount = n;
        file += Image(r);
    }
    WriteBytes(path("r.bak"), file);
    meter->onLine = [](dlvtest::TableMeter& m, const std::string& line) {
        // The meter goes silent once store 3 has been saved, so store 4's first query goes
        // unanswered.
        if (line == "*SAV 3") m.silent = true;
    };
    config.measurement.averageCount = 99;
    const std::string before = Image(config);
    auto c = context();
    EXPECT_EQ(dlv::LoadBackupFileFrom(c, path("r.bak")), -1);

    // Silence is reported on its own and not added to the refused, unacknowledged or unreadable
    // counters.
    EXPECT_EQ(c.refused + c.notAcknowledged + c.unreadable, 0);
    EXPECT_EQ(meter->saved, (std::vector<int>{0, 1, 2, 3}));
    // The last line sent is store 4's first query, so nothing was sent after the meter stopped
    // answering.
    EXPECT_EQ(meter->lines.back(), "DAT:SIZE? 0");  // store 4's first query, then nothing
    // An aborted restore sends no recall at its end, and the model keeps its earlier values.
    EXPECT_TRUE(meter->linesStartingWith("*RCL").empty());
    EXPECT_EQ(Image(config), before);
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error-Message :");
    EXPECT_EQ(messages[0].text,
              "The meter does not answer (read from the meter failed or timed out) at "
              "\"DAT:SIZE? 0\" (Store Number 4).\nStore Numbers 0 to 3 were restored; the "
              "settings in the program were not changed.");
    EXPECT_FALSE(ui.s.progressVisible);
}

TEST_F(FilesTest, RestoreWritesEachRecordAndAsksAtStore31) {
    std::string file;
    for (int n = 0; n < 32; ++n) {
        // These fields make a default record sendable. The per-record names let the test see which
        // record supplied the logger block and store names sent at the end.
        dlv::DeviceConfig r;
        r.measurement.averageCount = n;
        r.measurement.autoRangeLow = 1;
        r.measurement.autoRangeHigh = 7;
        r.printer.header = 1;
        r.tempComp.selectedCoefficient = 1;
        r.limits.limitCount = 2;
        r.limits.highLimit = 1.0;
        for (int i = 0; i < 32; ++i) {
            r.logger.blockName[i] = "R" + std::to_string(n);
            r.logger.filterXval[i] = 2;
        }
        for (int s = 0; s < 33; ++s) r.stores.storeName[s] = "N" + std::to_string(n);
        file += Image(r);
    }
    WriteBytes(path("r.bak"), file);

    // The first answer accepts the opening question and the second accepts the logger question
    // asked at store 31.
    ui.s.buttonAnswers = {1, 1};  // transmit; Yes to the logger question at 31
    ui.s.fileAnswers = {path("r.bak")};
    auto c = context();
    EXPECT_EQ(dlv::LoadBackupFile(c, folder), 1);

    const auto& q = ui.s.shown.at(0);
    EXPECT_EQ(q.title, "Load Backup-File");
    EXPECT_EQ(q.labels, (std::vector<std::string>{"Yes", "No", "Abort"}));
    // The default button is No (2). Enter picks Yes (1), and Escape picks Abort (3).
    EXPECT_EQ(q.activeButton, 2);
    EXPECT_EQ(q.enterButton, 1);
    EXPECT_EQ(q.escapeButton, 3);
    EXPECT_EQ(ui.s.shown.at(1).title, "Load Backup-File");
    // Two button dialogs appear: the opening question and the logger question, which is asked only
    // once.
    EXPECT_EQ(ui.s.ofKind("buttons").size(), 2u);  // the logger question only once

    std::vector<int> expected(32);
    for (int n = 0; n < 32; ++n) expected[n] = n;
    EXPECT_EQ(meter->saved, expected);
    // Each record went out before its store command.
    EXPECT_LT(meter->indexOf("sens:aver:coun 7"), meter->indexOf("*SAV 7"));
    EXPECT_GT(meter->indexOf("sens:aver:coun 7"), meter->indexOf("*SAV 6"));
    // Logger blocks and store names: those of record 31, sent once.
    EXPECT_EQ(meter->linesStartingWith("DAT:CLEAR").size(), 32u);
    EXPECT_GE(meter->indexOf("DAT:STATE:DEF R31,0"), 0);
    EXPECT_EQ(meter->linesStartingWith("mem:stat:def").size(), 33u);
    EXPECT_GE(meter->indexOf("mem:stat:def N31,32"), 0);
    // The restore ends with a recall of store 0, after the last save.
    EXPECT_EQ(meter->linesStartingWith("*RCL").back(), "*RCL 0");
    EXPECT_GT(meter->indexOf("*RCL 0"), meter->indexOf("*SAV 31"));
    EXPECT_EQ(config.measurement.averageCount, 16);  // the meter's state after the read-all
}

// Commands the meter does not take during a restore (here it does not
// acknowledge the new limits) do not stop it: counted over the whole loop
// and reported once at its end.
TEST_F(FilesTest, RestoreReportsRefusedCommandsOnce) {
    std::string file;
    // All 32 records are identical and sendable, so the only refusal per store is the
    // unacknowledged limit.
    for (int n = 0; n < 32; ++n) file += Image(dlvtest::SendableConfig());
    WriteBytes(path("r.bak"), file);
    // Every limit acknowledgement answers 0, once for each of the 32 stores, yet all 32 saves
    // still happen.
    meter->answers["CALC:LIM:ACKNOWLEDGE?"] = "0";
    // Button 2 declines the logger question at store 31. The From variant shows no opening
    // question or file dialog.
    ui.s.buttonAnswers = {2};  // no logger blocks at store 31
    auto c = context();
    EXPECT_EQ(dlv::LoadBackupFileFrom(c, path("r.bak")), 1);
    EXPECT_EQ(meter->saved.size(), 32u);
    EXPECT_EQ(c.refused + c.notAcknowledged + c.unreadable, 32);
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error-Message :");
    const std::string refused =
        "\"CALC:LIM:ACKNOWLEDGE?\" (" +
        std::string(hv7418::Meter_StatusText(hv7418::METER_ERR_LIMIT_NOT_ACK)) + ")";
    const std::string& text = messages[0].text;
    // The message starts with the total count. It then lists the first three refusals, each as the
    // command and its status text, followed by "...", and ends with the summary tail.
    EXPECT_EQ(text.rfind("32 ", 0), 0u) << text;
    EXPECT_NE(text.find("\nFirst: " + refused + "; " + refused + "; " + refused + "; ...\n"),
              std::string::npos)
        << text;
    const std::string tail = "\nThe other settings of every store number were restored.";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

// The closing report names only what is true: stores whose records had a
// setting the meter did not take hold the other settings, the rest hold all
// of theirs.
TEST_F(FilesTest, RestoreNamesTheStoresThatDidNotGetEverySetting) {
    std::string file;
    for (int n = 0; n < 32; ++n) file += Image(dlvtest::SendableConfig());
    WriteBytes(path("r.bak"), file);
    // The limits of the store after each "*SAV" are acknowledged, or not.
    meter->onLine = [](dlvtest::TableMeter& m, const std::string& line) {
        if (line.rfind("*SAV ", 0) != 0) return;
        // The answer is set for the store after the one just saved. For example, "*SAV 4" gives
        // next = 5, so store 5's limits are not acknowledged. Stores 5, 6, 7 and 9 are refused
        // this way.
        const int next = std::stoi(line.substr(5)) + 1;
        const bool refused = (next >= 5 && next <= 7) || next == 9;
        m.answers["CALC:LIM:ACKNOWLEDGE?"] = refused ? "0" : "1";
    };
    ui.s.buttonAnswers = {2};
    auto c = context();
    EXPECT_EQ(dlv::LoadBackupFileFrom(c, path("r.bak")), 1);
    // Four refused stores, one refusal each.
    EXPECT_EQ(c.refused + c.notAcknowledged + c.unreadable, 4);
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    const std::string& text = messages[0].text;
    // Store numbers are grouped into runs: 5 to 7 and 9 kept only their other settings, and every
    // remaining store number kept all of its settings.
    const std::string tail =
        "\nThe other settings of Store Numbers 5 to 7, 9 were restored. Store Numbers 0 to 4, 8, "
        "10 to 31 were restored.";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

// A backup in which a reply could not be read writes no file: that store's
// record would hold a stale value as if it were the meter's.
TEST_F(FilesTest, BackupWithAnUnreadableReplyWritesNoFile) {
    WriteBytes(path("b.bak"), "earlier");
    meter->onLine = [](dlvtest::TableMeter& m, const std::string& line) {
        // From store 10 on, the average count query answers 250, which the test treats as a reply
        // that cannot be read.
        if (line == "*RCL 10") m.answers["sens:aver:coun? "] = "250";
    };
    auto c = context();
    EXPECT_EQ(dlv::CreateBackupFileAt(c, path("b.bak")), -1);
    // The earlier file keeps its bytes even though the backup loop ran through to the final
    // recall.
    EXPECT_EQ(ReadBytes(path("b.bak")), "earlier");
    EXPECT_EQ(meter->linesStartingWith("*RCL").back(), "*RCL 0");  // the backup ran to its end
    const auto messages = ui.s.ofKind("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error-Message :");
    EXPECT_NE(messages[0].text.find("No backup file was written."), std::string::npos)
        << messages[0].text;
}

TEST_F(FilesTest, RestoreDeclinedOrOfTheWrongSize) {
    auto c = context();
    // Answer 2 (No) and answer 3 (Abort) at the opening question both return -1 before any file
    // dialog is shown.
    for (int answer : {2, 3}) {
        ui.s.buttonAnswers = {answer};
        EXPECT_EQ(dlv::LoadBackupFile(c, folder), -1);
    }
    EXPECT_EQ(ui.s.ofKind("file-load").size(), 0u);

    // Cut short, or 32 good records and a byte more.
    dlv::DeviceConfig r;
    // These fields make a default record pass validation, so only the file size can be what is
    // refused.
    r.limits.limitCount = 2;
    r.limits.highLimit = 1.0;
    r.printer.header = 1;
    r.tempComp.selectedCoefficient = 1;
    r.measurement.autoRangeLow = 1;
    r.measurement.autoRangeHigh = 7;
    std::string whole;
    for (int n = 0; n < 32; ++n) whole += Image(r);
    // 124799 zero bytes is one short of 32 records; 124801 bytes is 32 good records plus one.
    for (const std::string& bytes : {std::string(124799, '\0'), whole + "x"}) {
        SCOPED_TRACE(bytes.size());
        WriteBytes(path("odd.bak"), bytes);
        EXPECT_EQ(dlv::LoadBackupFileFrom(c, path("odd.bak")), -1);
        EXPECT_EQ(ui.s.shown.back().title, "Error-Message :");
        EXPECT_NE(ui.s.shown.back().text.find("Nothing was transmitted"), std::string::npos);
    }
    EXPECT_TRUE(meter->lines.empty());  // no store number written from a cut file
}

}  // namespace
