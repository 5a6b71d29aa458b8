// After a backup or a restore the meter works with a store's settings: the
// file entries say which and offer the working settings from before back, at
// once, or once the meter answers again when the loop stopped on a lost link.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/core/connection.h"
#include "app/core/file_menu.h"
#include "app/core/identification.h"
#include "app/core/link_recovery.h"
#include "app/core/measurement_session.h"
#include "config/config_files.h"
#include "config/transfer.h"
#include "files/file_paths.h"
#include "shell_fixture.h"
#include "simulated_meter.h"

namespace fs = std::filesystem;
using namespace dlv;

namespace {

constexpr int WORKING_COUNT = 42;  // the average count of the working settings
constexpr int STORE_COUNT = 7;     // that of every store

class StoreLoopOfferTest : public dlvtest::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        LoadFilePaths(platform);
        sim = std::make_unique<dlvtest::SimulatedMeter>();
        sim->install();
        App().interface = gpibAt(5);
        std::string identification;
        ASSERT_EQ(sim->open(dlvtest::SimLink::Gpib, App().session, &identification), 0);
        SplitIdentification(identification, App().config.identity);
        UpdateExtendedFirmware(App().config.identity);
        // Every store holds other settings than the working ones.
        ask("SENS:AVER:COUN " + std::to_string(STORE_COUNT));
        for (int n = 0; n < 32; ++n) ask("*SAV " + std::to_string(n));
        TransferContext context = ProgramTransferContext();
        ASSERT_EQ(CreateBackupFileAt(context, backupPath()), 1)
            << (platform.shown.empty() ? "" : platform.shown.back().text);
        working();
    }
    void TearDown() override {
        ForgetSendBack();
        view.reset();
        sim->uninstall();
        sim.reset();
        ShellFixture::TearDown();
    }
    // The meter and the model on the working settings.
    void working() {
        ask("SENS:AVER:COUN " + std::to_string(WORKING_COUNT));
        TransferContext context{platform, App().session, App().config, App().queryTimeEstimate};
        ASSERT_EQ(ReadDeviceState(context, 1), TRANSFER_DONE);
        platform.shown.clear();
    }
    std::string ask(const std::string& command) {
        sim->meter().execute(command);
        return sim->meter().takeReply();
    }
    int meterCount() { return std::atoi(ask("SENS:AVER:COUN?").c_str()); }
    std::string backupPath() const {
        return (fs::path(GetFilePaths().path[PATH_BACKUP]) / "stores.bak").string();
    }
    std::vector<std::string> questions() const {
        std::vector<std::string> texts;
        for (const auto& p : platform.ofKind("buttons")) texts.push_back(p.text);
        return texts;
    }

    std::unique_ptr<dlvtest::SimulatedMeter> sim;
};

// A backup that stops leaves the meter on the store it recalled last: a
// cancel asks at once; a pulled cable says which store and asks once the
// meter answers again. Yes sends the working settings back, No keeps the
// store's.
TEST_F(StoreLoopOfferTest, AStoppedBackupSaysWhichStoreTheMeterHoldsAndOffersTheSettingsBack) {
    const std::string held = "The meter now holds the settings of store number 3.";
    const std::string question = held + " Send back the settings it had before the backup?";
    struct Case {
        const char* what;
        bool pull;  // the cable, else Cancel, right after "*RCL 3"
        bool yes;
    };
    const Case cases[] = {
        {"cancelled, Yes", false, true},
        {"cancelled, No", false, false},
        {"cable pulled, Yes once back", true, true},
        {"cable pulled, No once back", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        working();
        sim->afterGpibLine = [&](const std::string& line) {
            if (line != "*RCL 3") return;
            if (c.pull) {
                sim->gpibCable(false);
            } else {
                platform.cancelRequested = true;
            }
        };
        platform.buttonAnswers = {1, c.yes ? 1 : 2};  // go on at the note; the offer
        platform.fileAnswers = {(fs::path(GetFilePaths().path[PATH_BACKUP]) / "b.bak").string()};
        EXPECT_EQ(MenuCreateBackup(), -1);
        sim->afterGpibLine = nullptr;

        if (c.pull) {
            EXPECT_TRUE(Session().linkLost());
            EXPECT_EQ(questions().size(), 1u);  // the note only: nothing is asked yet
            const auto messages = platform.ofKind("message");
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.back().text.rfind(held + "\nOnce the meter answers again", 0), 0u)
                << messages.back().text;
            EXPECT_NE(FileMenuReport().find("; the meter holds the settings of store 3."),
                      std::string::npos)
                << FileMenuReport();
            EXPECT_TRUE(SendBackPending());
            EXPECT_EQ(meterCount(), STORE_COUNT);
            sim->gpibCable(true);
            ASSERT_TRUE(ReconnectNow());
        }
        EXPECT_FALSE(SendBackPending());
        ASSERT_EQ(questions().size(), 2u);
        EXPECT_EQ(questions()[1], question);
        const int expected = c.yes ? WORKING_COUNT : STORE_COUNT;
        EXPECT_EQ(meterCount(), expected);
        EXPECT_EQ(App().config.measurement.averageCount, expected);  // model and meter agree
    }
}

// Another meter after the loss: its settings are read afresh and nothing is
// offered to it.
TEST_F(StoreLoopOfferTest, AnotherMeterAfterTheLossGetsNoOffer) {
    sim->afterGpibLine = [&](const std::string& line) {
        if (line == "*RCL 3") sim->gpibCable(false);
    };
    platform.buttonAnswers = {1};
    platform.fileAnswers = {(fs::path(GetFilePaths().path[PATH_BACKUP]) / "b.bak").string()};
    EXPECT_EQ(MenuCreateBackup(), -1);
    sim->afterGpibLine = nullptr;
    ASSERT_TRUE(SendBackPending());
    App().config.identity.idn3 = "SN0001";  // the one that answers now is another
    sim->gpibCable(true);
    ASSERT_TRUE(ReconnectNow());
    EXPECT_FALSE(SendBackPending());
    EXPECT_EQ(questions().size(), 1u);
    EXPECT_EQ(meterCount(), STORE_COUNT);
}

// A restore asks its logger question before anything is sent and ends with
// the meter on store 0 of the file: the working settings are offered back.
TEST_F(StoreLoopOfferTest, ARestoreAsksFirstAndOffersTheWorkingSettingsBack) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        working();
        sim->clearLog();
        std::size_t linesAtLoggerQuestion = 0;
        platform.onPopUp = [&](const ShownPopUp& p) {
            if (p.text == QUESTION_SEND_LOGGER) linesAtLoggerQuestion = sim->gpibLines().size();
        };
        // Transmit; not the logger blocks; the offer.
        platform.buttonAnswers = {1, 2, yes ? 1 : 2};
        platform.fileAnswers = {backupPath()};
        EXPECT_EQ(MenuLoadBackup(), 1);
        platform.onPopUp = nullptr;

        ASSERT_EQ(questions().size(), 3u);
        EXPECT_EQ(questions()[1], QUESTION_SEND_LOGGER);
        EXPECT_EQ(linesAtLoggerQuestion, 0u);
        EXPECT_EQ(questions()[2],
                  "The meter now holds the settings of store number 0 from the backup file. Send "
                  "back the settings it had before the restore?");
        EXPECT_EQ(meterCount(), yes ? WORKING_COUNT : STORE_COUNT);
        EXPECT_EQ(App().config.measurement.averageCount, meterCount());
        const std::string expected =
            yes ? "; the settings from before the restore were sent back"
                : "; the meter keeps the settings of store 0 from the file";
        EXPECT_NE(FileMenuReport().find(expected), std::string::npos) << FileMenuReport();
    }
}

}  // namespace
