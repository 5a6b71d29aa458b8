// The demo's panel pictures: one PNG per panel, named after the panel, built
// from the model without a word to the meter.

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
    const QString folder = QString::fromStdString((data.parent_path() / "pictures").string());

    EXPECT_TRUE(SavePanelPictures(mainWindow(), folder).empty());

    std::vector<QString> names{"PANEL_MAIN"};
    for (const PanelPicture& p : PanelPictures()) names.push_back(p.name);
    for (const char* settings :
         {"PANEL_TEMP_COMP", "PANEL_COMPARATOR", "PANEL_STORE_ACTIVATE", "PANEL_STORE_SAVE",
          "PANEL_METER_PRINTER", "PANEL_PRINT_SETUP", "PANEL_ACCESS"})
        EXPECT_NE(std::find(names.begin(), names.end(), settings), names.end()) << settings;
    for (const QString& name : names) {
        const QImage picture(QDir(folder).filePath(name + ".png"));
        EXPECT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_GT(picture.width(), 100) << name.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList({"*.png"}).size(), static_cast<qsizetype>(names.size()));
    EXPECT_TRUE(wire().empty());
    EXPECT_TRUE(platform.shown.empty());
}

}  // namespace
