#include "app/ui/screenshot.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "app/ui/info_panels.h"
#include "app/ui/main_window.h"
#include "app/ui/panels/interactive_panel.h"
#include "app/ui/panels/strip_chart.h"

namespace dlv {

bool SaveMainWindowPicture(MainWindow* window, const QString& fileName) {
    if (window == nullptr) return false;
    DeviceInfoPanel info(window);
    info.setModal(false);
    info.show();
    info.adjustSize();
    QApplication::processEvents();

    const QPixmap main = window->grab();
    const QPixmap panel = info.grab();
    QImage picture(main.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, main);
    // The pop-up centred over the window, with a thin frame.
    const QPoint at((main.width() - panel.width()) / 2, (main.height() - panel.height()) / 2);
    painter.fillRect(QRect(at - QPoint(2, 2), panel.size() + QSize(4, 4)), Qt::darkGray);
    painter.drawPixmap(at, panel);
    painter.end();
    info.hide();
    return picture.save(fileName);
}

bool SaveInteractivePanelPicture(InteractivePanel* panel, const QString& fileName) {
    if (panel == nullptr) return false;
    panel->chart()->flush();
    QApplication::processEvents();
    return panel->grab().toImage().save(fileName);
}

}  // namespace dlv
