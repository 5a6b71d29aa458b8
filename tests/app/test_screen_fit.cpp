// Every window and dialog on the screens people have: whole on 1366x768 at
// scale 1 and on 1920x1080 at scale 1.5; on a smaller screen (1280x800 at
// 1.5) it can be made small enough and keeps OK, Cancel and Close on the
// screen while its content scrolls. A scale factor enlarges every pixel
// alike, so the screen is measured in device-independent pixels.

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <memory>

#include "app/core/connection.h"
#include "app/ui/main_window.h"
#include "app/ui/screenshot.h"
#include "settings_fixture.h"

using namespace dlv;

namespace {

struct Screen {
    const char* name;
    QSize pixels;
    double scale;
    bool whole;  // the window shows all of its content without scrolling
};

// The room a window has: the screen less a task bar and the window's frame.
QSize room(const Screen& s) {
    return QSize(static_cast<int>(s.pixels.width() / s.scale),
                 static_cast<int>(s.pixels.height() / s.scale)) -
           QSize(10, 60);
}

// The buttons that end or leave a window: those of its button boxes and its
// OK, Cancel and Close buttons.
std::vector<QAbstractButton*> leavingButtons(QWidget* window) {
    std::vector<QAbstractButton*> found;
    for (auto* box : window->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons()) found.push_back(b);
    for (auto* b : window->findChildren<QPushButton*>()) {
        const QString name = b->objectName();
        if (name.endsWith("_OK") || name.endsWith("_CANCEL") || name.endsWith("_CLOSE"))
            found.push_back(b);
    }
    return found;
}

void expectFits(QWidget* window, const Screen& screen) {
    SCOPED_TRACE(window->objectName().toStdString() + " on " + screen.name);
    const QSize space = room(screen);
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(least.width(), space.width());
    EXPECT_LE(least.height(), space.height());
    if (screen.whole) {
        EXPECT_LE(window->sizeHint().width(), space.width());
        EXPECT_LE(window->sizeHint().height(), space.height());
    }
    window->resize(window->sizeHint().boundedTo(space).expandedTo(least));
    QApplication::processEvents();
    EXPECT_LE(window->width(), space.width());
    EXPECT_LE(window->height(), space.height());
    for (QAbstractButton* b : leavingButtons(window)) {
        if (!b->isVisibleTo(window)) continue;
        const QRect at(b->mapTo(window, QPoint(0, 0)), b->size());
        EXPECT_TRUE(window->rect().contains(at))
            << b->objectName().toStdString() << " " << b->text().toStdString();
    }
}

class ScreenFitTest : public dlvtest::SettingsPanelTest {};

TEST_F(ScreenFitTest, EveryWindowFitsTheCommonScreensAndScrollsOnSmallerOnes) {
    const Screen screens[] = {
        {"1366x768 at 1", {1366, 768}, 1.0, true},
        {"1920x1080 at 1.5", {1920, 1080}, 1.5, true},
        {"1280x800 at 1.5", {1280, 800}, 1.5, false},
    };
    // The model with every optional row shown: four limits, compensation on.
    App().config.limits.limitCount = 4;
    App().config.limits.limitCheckOn = 1;
    App().config.tempComp.tcOn = 1;
    view->showMainPanels();
    std::filesystem::create_directories(programDir / "format.for");
    dlvtest::writeBytes(programDir / "format.for" / "export.exp",
                        "Text_Tab text_tab.for\r\n<ende>\r\n");
    for (const Screen& screen : screens) expectFits(mainWindow(), screen);

    TransferContext context = ProgramTransferContext();
    for (const PanelPicture& picture : PanelPictures()) {
        std::unique_ptr<QWidget> window = picture.make(mainWindow(), context);
        if (auto* dialog = qobject_cast<QDialog*>(window.get())) dialog->setModal(false);
        window->show();
        QApplication::processEvents();
        for (const Screen& screen : screens) expectFits(window.get(), screen);
        window->hide();
    }
}

}  // namespace
