// PANEL_DIRS, driven by control name.

#include <QAction>
#include <QLineEdit>
#include <filesystem>

#include "app/ui/dirs_panel.h"
#include "app/ui/main_window.h"
#include "files/file_paths.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;
using namespace dlv;

namespace {

class DirsPanelTest : public dlvtest::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Loading before GetFilePaths makes stored the set read from the platform's data, which
        // each test compares against at its end.
        LoadFilePaths(platform);
        stored = GetFilePaths();
        // The raw file bytes are kept as well, so a test can prove that no save happened at all,
        // not just that the loaded set is equal.
        storedBytes = dlvtest::readBytes(data / "paths.stp");
    }
    // Opens the panel from the menu and runs act on it.
    void withPanel(std::function<void(QWidget*)> act) {
        // The modal handler is registered before the menu entry is triggered, since the panel only
        // comes up during that trigger; every caller's act ends by clicking DIRS_OK or
        // DIRS_CANCEL.
        view->showMainPanels();
        dlvtest::whenModal([act](QWidget* panel) {
            // ASSERT_EQ here only returns from the lambda, so act is skipped when any other panel
            // opens and the test fails without touching it.
            ASSERT_EQ(panel->objectName(), "PANEL_DIRS");
            act(panel);
        });
        mainWindow()->entry("MAINMENU_DIRECTORIES")->trigger();
    }
    static QLineEdit* text(QWidget* panel, const char* name) {
        return dlvtest::control<QLineEdit>(panel, name);
    }

    FilePathSet stored;
    std::vector<unsigned char> storedBytes;
};

TEST_F(DirsPanelTest, OkStoresEachTextAtItsIndexAndSaves) {
    // The base folder sits beside the data folder and is never created, so the final exists check
    // shows that OK only stores the texts and makes no folder.
    const fs::path base = data.parent_path() / "chosen";
    withPanel([&](QWidget* panel) {
        EXPECT_EQ(text(panel, "DIRS_CONFIG_PATH")->text().toStdString(), stored.path[PATH_CONFIG]);
        EXPECT_EQ(text(panel, "DIRS_DATALOGGER_PATH")->text().toStdString(),
                  stored.path[PATH_DATALOGGER]);
        // All four fields get a distinct leaf name ("c", "b", "m", "d"), so a text stored at the
        // wrong index would make the expected set differ.
        text(panel, "DIRS_CONFIG_PATH")->setText(QString::fromStdString((base / "c").string()));
        text(panel, "DIRS_BACKUP_PATH")->setText(QString::fromStdString((base / "b").string()));
        text(panel, "DIRS_MEASVAL_PATH")->setText(QString::fromStdString((base / "m").string()));
        text(panel, "DIRS_DATALOGGER_PATH")->setText(QString::fromStdString((base / "d").string()));
        dlvtest::click(panel, "DIRS_OK");
    });

    // Built index by index in a different order than the fields were filled; only the index each
    // control maps to matters.
    FilePathSet expected;
    expected.path[PATH_BACKUP] = (base / "b").string();
    expected.path[PATH_CONFIG] = (base / "c").string();
    expected.path[PATH_MEASVAL] = (base / "m").string();
    expected.path[PATH_DATALOGGER] = (base / "d").string();
    EXPECT_EQ(GetFilePaths(), expected);
    // The saved file must equal EncodeFilePaths of the expected set byte for byte, not merely load
    // back to the same paths.
    const auto image = EncodeFilePaths(expected);
    EXPECT_EQ(dlvtest::readBytes(data / "paths.stp"),
              std::vector<unsigned char>(image.begin(), image.end()));
    EXPECT_FALSE(fs::exists(base));  // OK creates no folder
}

TEST_F(DirsPanelTest, DefaultButtonThenCancelChangesNothingStored) {
    // Removing the Config folder first lets the test prove that the Default button itself creates
    // the default folder.
    fs::remove_all(data / "Config");
    withPanel([&](QWidget* panel) {
        text(panel, "DIRS_CONFIG_PATH")->setText("/elsewhere");
        dlvtest::click(panel, "DIRS_CONFIG_DEFAULT");
        EXPECT_EQ(text(panel, "DIRS_CONFIG_PATH")->text().toStdString(),
                  (data / "Config").string());
        EXPECT_TRUE(fs::is_directory(data / "Config"));  // the default exists now
        // Cancel must leave the loaded set and paths.stp unchanged even though the folder made by
        // Default stays on disk.
        dlvtest::click(panel, "DIRS_CANCEL");
    });
    EXPECT_EQ(GetFilePaths(), stored);
    EXPECT_EQ(dlvtest::readBytes(data / "paths.stp"), storedBytes);
}

TEST_F(DirsPanelTest, SelectCreatesTheShownFolderAndShowsTheChosenOne) {
    // Three levels that do not exist yet, to show that Select creates the whole chain and not only
    // the last folder.
    const fs::path typed = data.parent_path() / "typed" / "two" / "levels";
    const std::string chosen = (data.parent_path() / "picked").string();
    // The folder dialog answers in order: the first Select gets chosen, the second gets an empty
    // answer, which counts as a cancelled dialog.
    platform.folderAnswers = {chosen, ""};
    withPanel([&](QWidget* panel) {
        text(panel, "DIRS_MEASVAL_PATH")->setText(QString::fromStdString(typed.string()));
        dlvtest::click(panel, "DIRS_MEASVAL_SELECT");
        EXPECT_EQ(text(panel, "DIRS_MEASVAL_PATH")->text().toStdString(), chosen);
        // A cancelled folder dialog keeps the text.
        dlvtest::click(panel, "DIRS_BACKUP_SELECT");
        EXPECT_EQ(text(panel, "DIRS_BACKUP_PATH")->text().toStdString(), stored.path[PATH_BACKUP]);
        dlvtest::click(panel, "DIRS_CANCEL");
    });
    // The typed folder exists after Cancel, so it is created on Select, before the dialog opens
    // with it as the start folder.
    EXPECT_TRUE(fs::is_directory(typed));
    const auto dialogs = platform.ofKind("folder");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].title, "Please select directory path...");
    EXPECT_EQ(dialogs[0].startFolder, typed.string());
    EXPECT_EQ(GetFilePaths(), stored);
}

}  // namespace
