// The demo's panel pictures: one PNG per panel, named after the panel, built
// from the model; the meter is at most asked, never changed.

#include <QDir>
#include <QImage>
#include <algorithm>

#include "app/ui/screenshot.h"
#include "settings_fixture.h"

using namespace dlv;

namespace {

using PanelPicturesTest = dlvtest::SettingsPanelTest;

TEST_F(PanelPicturesTest, EveryPanelIsSavedUnderItsOwnNameAndNothingIsSent) {
    view->showMainPanels();
    // The export types the export panel lists.
    std::filesystem::create_directories(programDir / "format.for");
    dlvtest::writeBytes(programDir / "format.for" / "export.exp",
                        "Text_Tab text_tab.for\r\n<ende>\r\n");
    const QString folder = QString::fromStdString((data.parent_path() / "pictures").string());

    EXPECT_TRUE(SavePanelPictures(mainWindow(), folder).empty());

    std::vector<QString> names{"PANEL_MAIN"};
    for (const PanelPicture& p : PanelPictures()) names.push_back(p.name);
    for (const char* settings :
         {"PANEL_TEMP_COMP", "PANEL_COMPARATOR", "PANEL_STORE_ACTIVATE", "PANEL_STORE_SAVE",
          "PANEL_METER_PRINTER", "PANEL_PRINT_SETUP", "PANEL_ACCESS", "PANEL_MEAS_CONFIG",
          "PANEL_INTERACTIVE", "PANEL_UPLOAD", "PANEL_PLOT", "PANEL_LOGCONF", "PANEL_ASCII_EXPORT",
          "PANEL_USER_EXPORT"})
        EXPECT_NE(std::find(names.begin(), names.end(), settings), names.end()) << settings;
    for (const QString& name : names) {
        const QImage picture(QDir(folder).filePath(name + ".png"));
        EXPECT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_GT(picture.width(), 100) << name.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList({"*.png"}).size(), static_cast<qsizetype>(names.size()));
    // The data-logger panels read their counts; nothing changes the meter.
    for (const std::string& line : wire()) {
        EXPECT_NE(line.find('?'), std::string::npos) << line;
    }
    EXPECT_TRUE(platform.shown.empty());
}

}  // namespace
