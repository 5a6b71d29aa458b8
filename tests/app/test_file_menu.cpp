// The configuration and backup entries of the menu: folders, the transmit
// question and the refresh of an open interactive panel.

#include <QAction>
#include <filesystem>

#include "app/core/measurement_session.h"
#include "app/ui/main_window.h"
#include "command_meter.h"
#include "config/config_files.h"
#include "files/file_paths.h"
#include "shell_fixture.h"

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
        DeviceConfig config;
        config.identity.idn3 = idn3;
        config.limits.limitCount = 2;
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
              "Do you want to transmit the current configuration into the devic?");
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

}  // namespace
