// The configuration and backup entries of the menu: folders, the transmit
// question and the refresh of an open interactive panel.

#include <QAction>
#include <QStatusBar>
#include <cstdlib>
#include <filesystem>

#include "app/core/file_menu.h"
#include "app/core/measurement_session.h"
#include "app/ui/main_window.h"
#include "command_meter.h"
#include "config/config_files.h"
#include "config/transfer.h"
#include "files/file_paths.h"
#include "shell_fixture.h"
#include "simulated_meter.h"

namespace fs = std::filesystem;
using namespace dlv;

namespace {

class FileMenuTest : public dlvtest::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        LoadFilePaths(platform);
        view->showMainPanels();
        meter = dlvtest::CommandMeter::install(5);
        meter->otherReply = "0";  // a meter that answers: transfers run through
        std::string idn;
        ASSERT_EQ(hv7418::Meter_InitGpib(5, 13, 0, idn, App().session), hv7418::METER_SUCCESS);
        meter->lines.clear();
        QObject::connect(&Session(), &MeasurementSession::modelReplaced, &context,
                         [this] { ++refreshes; });
    }
    void choose(const char* entry) { mainWindow()->entry(entry)->trigger(); }
    std::string savedConfig(const char* idn3) {
        // Settings the meter takes whole (a file it would take in part is
        // not transmitted).
        DeviceConfig config;
        config.identity.idn3 = idn3;
        config.limits.limitCount = 2;
        config.measurement.autoRangeLow = 1;
        config.measurement.autoRangeHigh = 7;
        config.printer.header = 1;
        config.tempComp.selectedCoefficient = 1;
        config.logger.filterXval.fill(2);
        const std::string path = (data.parent_path() / "saved.cfg").string();
        EXPECT_EQ(SaveConfigFileTo(platform, config, path), 1);
        return path;
    }

    std::shared_ptr<dlvtest::CommandMeter> meter;
    QObject context;  // ends the connection with the test
    int refreshes = 0;
};

TEST_F(FileMenuTest, StoreStartsInTheConfigurationFolder) {
    const std::string target = GetFilePaths().path[PATH_CONFIG] + "/mine.cfg";
    platform.fileAnswers = {target};
    choose("MAINMENU_STORE_CONFIG");
    const auto dialogs = platform.ofKind("file-save");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].startFolder, GetFilePaths().path[PATH_CONFIG]);
    EXPECT_EQ(fs::file_size(target), 3900u);
    EXPECT_TRUE(meter->lines.empty());
}

TEST_F(FileMenuTest, LoadAnsweredNoLeavesTheMeterButRefreshesThePanel) {
    platform.fileAnswers = {savedConfig("FROMFILE")};
    platform.buttonAnswers = {2};
    choose("MAINMENU_LOAD_CONFIG");

    EXPECT_EQ(App().config.identity.idn3.str(), "FROMFILE");
    EXPECT_TRUE(meter->lines.empty());
    EXPECT_EQ(refreshes, 1);
    const auto questions = platform.ofKind("buttons");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text,
              "Do you want to transmit the current configuration into the device?");
    EXPECT_EQ(platform.ofKind("file-load").at(0).startFolder, GetFilePaths().path[PATH_CONFIG]);
}

TEST_F(FileMenuTest, LoadAnsweredYesWritesTheModelToTheMeter) {
    platform.fileAnswers = {savedConfig("SENT")};
    platform.buttonAnswers = {1, 2};  // transmit; not the logger blocks
    choose("MAINMENU_LOAD_CONFIG");
    EXPECT_GT(meter->lines.size(), 20u);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(FileMenuTest, CancelledLoadChangesNothing) {
    App().config.identity.idn3 = "before";
    choose("MAINMENU_LOAD_CONFIG");  // the file dialog is cancelled
    EXPECT_EQ(App().config.identity.idn3.str(), "before");
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(platform.ofKind("buttons").empty());
}

TEST_F(FileMenuTest, BackupEntriesStartInTheBackupFolder) {
    platform.buttonAnswers = {1, 1};  // go on at the note and at the question; then cancel
    choose("MAINMENU_CREATE_BACKUP");
    choose("MAINMENU_LOAD_BACKUP");
    std::vector<std::string> folders;
    for (const auto& p : platform.shown) {
        if (p.kind.rfind("file-", 0) == 0) folders.push_back(p.startFolder);
    }
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], GetFilePaths().path[PATH_BACKUP]);
    EXPECT_EQ(folders[1], GetFilePaths().path[PATH_BACKUP]);
}

// A name typed without extension gets ".cfg", so the load dialog shows it;
// the status line says what was stored, with the file's name as the system
// gives it.
TEST_F(FileMenuTest, StoreAppendsTheExtensionWhenNoneWasTypedAndSaysSo) {
    struct Case {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {{"bench1", "bench1.cfg"},
                          {"bench2.cfg", "bench2.cfg"},
                          {"bench3.setup", "bench3.setup"},
                          // The system's file name (UTF-8 here), shown as the system gives it.
                          {"Prüfling µΩ", "Prüfling µΩ.cfg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const fs::path folder = GetFilePaths().path[PATH_CONFIG];
        platform.fileAnswers = {(folder / c.typed).string()};
        choose("MAINMENU_STORE_CONFIG");
        EXPECT_EQ(fs::file_size(folder / c.written), 3900u);
        EXPECT_EQ(mainWindow()->statusBar()->currentMessage().toStdString(),
                  std::string("Configuration stored in ") + c.written + ".");
    }
    EXPECT_FALSE(fs::exists(fs::path(GetFilePaths().path[PATH_CONFIG]) / "bench1"));
}

TEST_F(FileMenuTest, LoadSaysWhetherTheConfigurationWasSent) {
    const std::string path = savedConfig("FROMFILE");
    platform.fileAnswers = {path};
    platform.buttonAnswers = {2};
    choose("MAINMENU_LOAD_CONFIG");
    EXPECT_EQ(mainWindow()->statusBar()->currentMessage().toStdString(),
              "Configuration loaded from saved.cfg, not sent to the meter.");
}

// A backup ends with the meter on store 0; the question after it sends the
// working settings from before the backup back (Yes) or leaves store 0's.
class BackupTest : public dlvtest::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        LoadFilePaths(platform);
        view->showMainPanels();
        sim = std::make_unique<dlvtest::SimulatedMeter>();
        sim->install();
        ASSERT_EQ(sim->open(dlvtest::SimLink::Gpib, App().session), 0);
        // The working settings differ from those of store 0.
        ask("*SAV 0");
        storeZeroCount = std::atoi(ask("SENS:AVER:COUN?").c_str());
        ASSERT_NE(storeZeroCount, 42);
        ask("SENS:AVER:COUN 42");
        App().config.identity.extendedFirmware = 1;  // the simulated meter's logger memory
        TransferContext context{platform, App().session, App().config, App().queryTimeEstimate};
        ASSERT_EQ(ReadDeviceState(context, 1), TRANSFER_DONE);
    }
    void TearDown() override {
        view.reset();
        sim->uninstall();
        sim.reset();
        ShellFixture::TearDown();
    }
    std::string ask(const char* command) {
        sim->meter().execute(command);
        return sim->meter().takeReply();
    }

    std::unique_ptr<dlvtest::SimulatedMeter> sim;
    int storeZeroCount = 0;
};

TEST_F(BackupTest, TheQuestionAfterABackupSendsTheWorkingSettingsBackOrLeavesStoreZero) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        ask("SENS:AVER:COUN 42");
        App().config.measurement.averageCount = 42;
        const std::string file = yes ? "yes" : "no";
        platform.shown.clear();
        platform.buttonAnswers = {1, yes ? 1 : 2};  // go on at the note; the question
        platform.fileAnswers = {(fs::path(GetFilePaths().path[PATH_BACKUP]) / file).string()};
        mainWindow()->entry("MAINMENU_CREATE_BACKUP")->trigger();

        EXPECT_TRUE(fs::exists(fs::path(GetFilePaths().path[PATH_BACKUP]) / (file + ".bak")));
        const auto questions = platform.ofKind("buttons");
        ASSERT_EQ(questions.size(), 2u);
        EXPECT_EQ(questions[1].text, BACKUP_RESTORE_QUESTION);
        const int count = std::atoi(ask("SENS:AVER:COUN?").c_str());
        EXPECT_EQ(count, yes ? 42 : storeZeroCount);
        EXPECT_EQ(App().config.measurement.averageCount, count);
        const std::string said = mainWindow()->statusBar()->currentMessage().toStdString();
        EXPECT_EQ(said.rfind("Backup of stores 0 to 31 written to " + file + ".bak", 0), 0u)
            << said;
    }
}

}  // namespace
